// The main window's keys, command line, numbered commands and panel menus.
#include "uMain.h"

#include "uNameOrder.h"

#include "uAppConfig.h"
#include "uDialogs.h"
#include "uFilterForm.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uLaunchers.h"
#include "uLocalFolder.h"
#include "uPlatformCommand.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uViewerForm.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

namespace {

const QString ChangeFolderWord = QStringLiteral("cd");
const QString ChangeFolderWord3 = QStringLiteral("cd ");
const QString ChangeFolderWord4 = QStringLiteral("cd..");
const QChar InsertSeparator = QLatin1Char(' ');
const QString DialogSuffix = QString(QChar(0x2026));

QString WithoutLeadingBlanks(const QString& Text) {
  qsizetype Start = 0;
  while (Start < Text.size() && Text[Start].isSpace())
    ++Start;
  return Text.mid(Start);
}

constexpr TShiftState Modifiers(TShiftState Shift) { return Shift & (ssShift | ssAlt | ssCtrl | ssCommand); }
bool NoModifier(TShiftState S) { return Modifiers(S) == TShiftState(); }
bool ShiftOnly(TShiftState S) { return Modifiers(S) == TShiftState(ssShift); }
bool AltOnly(TShiftState S) { return Modifiers(S) == TShiftState(ssAlt); }
bool CtrlOnly(TShiftState S) { return Modifiers(S) == TShiftState(ssCtrl) || Modifiers(S) == TShiftState(ssCommand); }
bool CtrlHeld(TShiftState S) { return S.testFlag(ssCtrl) || S.testFlag(ssCommand); }
bool AltHeld(TShiftState S) { return S.testFlag(ssAlt); }
bool CommandHeld(TShiftState S) { return S.testFlag(ssCommand); }

// The name of the cursor row when it is a file of the location (not a folder, nor the parent row).
QString FileRowName(const TFilePanel* P) {
  const TFileEntry* Row = P->CursorRow();
  return Row && !Row->IsParent && P->Location().IsFileRow(*Row) ? Row->Name : QString();
}

} // namespace

// ---- Key routing ----

void TMainForm::BuildKeyTable() {
  auto Panel = [this] { return FActivePanel; };
  auto Run = [this](int Index) { return [this, Index](TShiftState) { RunCommand(Index); }; };
  auto Sort = [Panel](TSortMode Mode) { return [Panel, Mode](TShiftState) { Panel()->ToggleSort(Mode); }; };
  // Commands whose windows arrive in a later version answer their keys with a notice.
  auto Later = [this](const char* Key) { return [this, Key](TShiftState) { ShowNotAvailable(QString::fromLatin1(Key)); }; };
  FKeyTable = {
      {vkF1, AltHeld, false, [this](TShiftState) { FLeftPanel->ShowDrives(); }},
      {vkF2, AltHeld, false, [this](TShiftState) { FRightPanel->ShowDrives(); }},
      {vkF2, NoModifier, false, [this](TShiftState) { FCommandEdit->setFocus(); }},
      {vkF2, ShiftOnly, true, [this](TShiftState) { CompareFolders(); }},
      {vkF2, CtrlOnly, true, [this](TShiftState) { CompareFiles(); }},
      {vkF3, NoModifier, true, Run(0)},
      {vkF9, [](TShiftState) { return true; }, false, [this](TShiftState) { ShowSettings(); }},
      {vkF3, ShiftOnly, true, [Panel](TShiftState) { Panel()->OpenCurrent(); }},
      {vkF3, CtrlOnly, true, Sort(smName)},
      {vkF4, NoModifier, true, Run(1)},
      {vkF4, ShiftOnly, true, Run(7)},
      {vkF4, CtrlOnly, true, Sort(smExt)},
      {vkF5, NoModifier, true, Run(2)},
      {vkF5, AltOnly, true, [this](TShiftState) { PackSelected(); }},
      {vkF5, CtrlOnly, true, Sort(smTime)},
      {vkF6, NoModifier, true, Run(3)},
      {vkF6, ShiftOnly, true, Run(4)},
      {vkF6, AltOnly, true, [this](TShiftState) { ExtractArchive(); }},
      {vkF6, CtrlOnly, true, Sort(smSize)},
      {vkF7, NoModifier, true, Run(5)},
      {vkF7, AltOnly, true, [this](TShiftState) { SearchFiles(); }},
      {vkF8, NoModifier, true, Run(6)},
      {vkDelete, NoModifier, true, Run(6)},
      {vkF8, ShiftOnly, true, Run(8)},
      {vkDelete, ShiftOnly, true, Run(8)},
      {vkBack, CommandHeld, true, Run(6)},
      {vkReturn, CtrlHeld, true, [this](TShiftState S) { InsertCurrentName(S.testFlag(ssShift)); }},
      {vkA, CtrlHeld, true, [Panel](TShiftState S) { Panel()->List()->MarkAll(!S.testFlag(ssShift)); }},
      {vkD, CtrlHeld, true, [this](TShiftState) { ShowFavoritesMenu(FActivePanel); }},
      {vkE, CtrlHeld, false, [this](TShiftState) { ShellOpen(ActivePath()); }},
      {vkF, CtrlHeld, true, Later("Palette.Connect")},
      {vkH, CtrlHeld, false, [this](TShiftState) { ToggleHidden(); }},
      {vkL, CtrlHeld, false, [Panel](TShiftState) { Panel()->EditPath(); }},
      {vkM, [](TShiftState S) { return S.testFlag(ssCtrl); }, true, [this](TShiftState) { MultiRename(); }},
      {vkQ, CtrlOnly, true, [this](TShiftState) { ToggleQuickView(); }},
      {vkQ, CtrlHeld, false, [this](TShiftState) { close(); }},
      {vkR, CtrlHeld, false, [Panel](TShiftState) { Panel()->Refresh(); }},
      {vkP, [](TShiftState S) { return CtrlHeld(S) && S.testFlag(ssShift); }, false,
       [this](TShiftState) { ShowCommandPalette(); }},
      {vkT, CtrlHeld, true, [Panel](TShiftState) { Panel()->NewTab(); }},
      {vkW, CtrlHeld, true, [Panel](TShiftState) { Panel()->CloseTab(); }},
  };
}

// Both panels have the one keyboard map.
bool TMainForm::IsBuiltInKey(quint16 Key, TShiftState Shift) const {
  return FLeftPanel->OwnsKey(Key, Shift) || std::any_of(FKeyTable.begin(), FKeyTable.end(), [&](const TKeyRow& Row) {
           return Row.Key == Key && Row.Applies(Shift);
         });
}

bool TMainForm::Typing() const {
  return FCommandEdit->hasFocus() || (FActivePanel && FActivePanel->PathEditFocused());
}

void TMainForm::FormKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift) {
  if (!FActivePanel || FBusy || Key == 0)
    return;
  if (LauncherHotkey(Key, Shift)) {
    Key = 0;
    KeyChar = QChar();
    return;
  }
  const bool IsTyping = Typing();
  for (const TKeyRow& Row : FKeyTable) {
    if (Row.Key != Key || !Row.Applies(Shift) || (Row.NotTyping && IsTyping))
      continue;
    Key = 0;
    KeyChar = QChar();
    Row.Action(Shift);
    return;
  }
}

void TMainForm::keyPressEvent(QKeyEvent* Event) {
  auto [Key, KeyChar, Shift] = KeyEventToKey(*Event);
  FormKeyDown(Key, KeyChar, Shift);
  if (Key == 0)
    Event->accept();
  else
    QWidget::keyPressEvent(Event);
}

// The full form of a remote row is its location on the server, never a path in the local folder the
// panel keeps.
void TMainForm::InsertCurrentName(bool FullPath) {
  const TFilePanel* P = FActivePanel;
  const QString Name = P->CurrentName();
  if (!Name.isEmpty())
    InsertIntoCommandLine(FullPath ? P->Location().FullName(Name) : Name);
}

// ---- Numbered commands ----

void TMainForm::RunCommand(int Index) {
  if (FBusy || !FActivePanel)
    return;
  TFilePanel* P = FActivePanel;
  switch (Index) {
  case 0:
    ViewCurrent();
    break;
  case 1:
    EditCurrent();
    break;
  case 2:
  case 3:
    CopyOrMove(Index == 3);
    break;
  case 4:
    RenameCurrent();
    break;
  case 5:
    MakeDir();
    break;
  case 6:
  case 8:
    DeleteSelected(Index == 8);
    break;
  case 7:
    NewFile();
    break;
  default:
    break;
  }
  if (!P->PathEditFocused())
    P->FocusList();
}

// A copy fetched under the runner may take a while: the rows may change meanwhile, the name stays.
void TMainForm::ViewCurrent() {
  TFilePanel* P = FActivePanel;
  const QString Name = FileRowName(P);
  if (Name.isEmpty())
    return P->OpenCurrent();
  const bool Changed = P->GitStateOf(Name) == gsChanged;
  const QString File = P->Location().LocalFile(Name);
  if (!File.isEmpty())
    ShowViewer(File, Changed);
}

void TMainForm::EditCurrent() {
  if (Refused(laEdit))
    return;
  const QString Name = FileRowName(FActivePanel);
  if (Name.isEmpty())
    QApplication::beep();
  else
    OpenInEditor(FActivePanel->Location().LocalFile(Name));
}

QStringList TMainForm::SelectedFiles() const { return FActivePanel ? FActivePanel->SelectedPaths() : QStringList(); }

void TMainForm::OpenInEditor(const QString& FileName) {
  try {
    if (!::OpenInEditor(FConfig->EditorAssocs, FileName))
      SystemEdit(FileName);
  } catch (const Exception& E) {
    ShowErrorBox(E.Message());
  }
}

// The settings window comes in a later version; until then the call ends in a notice.
void TMainForm::ShowSettings() {
  if (FBusy)
    return;
  ShowNotAvailable(QStringLiteral("Palette.Settings"));
  UpdateCaption();
  FActivePanel->FocusList();
}

// The panels list again, in the other order; a multi-rename counts in the order shown.
void TMainForm::ToggleNumberOrder() {
  FConfig->NumberAwareNames = !FConfig->NumberAwareNames;
  SetNumberAwareNames(FConfig->NumberAwareNames);
  FLeftPanel->Refresh();
  FRightPanel->Refresh();
}

void TMainForm::ToggleHidden() {
  FConfig->ShowHidden = !FConfig->ShowHidden;
  FLeftPanel->SetShowHidden(FConfig->ShowHidden);
  FRightPanel->SetShowHidden(FConfig->ShowHidden);
}

// ---- Command line ----

bool TMainForm::CommandKeyDown(quint16 Key) {
  switch (Key) {
  case vkReturn:
    ExecuteCommandLine();
    return true;
  case vkEscape:
    FCommandEdit->clear();
    FHistoryIndex = -1;
    FActivePanel->FocusList();
    return true;
  case vkUp:
    BrowseHistory(1);
    return true;
  case vkDown:
    BrowseHistory(-1);
    return true;
  default:
    return false;
  }
}

void TMainForm::BrowseHistory(int Delta) {
  const int Count = int(FConfig->CommandHistory.size());
  FHistoryIndex = Delta > 0 ? std::min(FHistoryIndex + 1, Count - 1) : std::max(FHistoryIndex - 1, -1);
  FCommandEdit->setText(FHistoryIndex >= 0 ? FConfig->CommandHistory[FHistoryIndex] : QString());
  FCommandEdit->end(false);
}

void TMainForm::ExecuteCommandLine() {
  const QString Typed = FCommandEdit->text();
  const QString S = Typed.trimmed();
  if (S.isEmpty())
    return;
  FConfig->AddCommand(S);
  FHistoryIndex = -1;
  FCommandEdit->clear();
  if (ChangeFolderCommand(Typed))
    return;
  TLauncher Transient;
  Transient.Name = S;
  Transient.Command = S;
  RunLauncher(Transient, ActivePath(), SelectedFiles());
}

// Typed is the command line as typed: a folder name may end with blanks.
bool TMainForm::ChangeFolderCommand(const QString& Typed) {
  const QString S = Typed.trimmed();
  const bool IsChange = S.compare(ChangeFolderWord, Qt::CaseInsensitive) == 0 ||
                        S.left(3).compare(ChangeFolderWord3, Qt::CaseInsensitive) == 0 ||
                        S.left(4).compare(ChangeFolderWord4, Qt::CaseInsensitive) == 0;
  if (!IsChange)
    return false;
  // The argument keeps its trailing blanks; TypedFolder drops them when no folder has them.
  const QString Argument = ReadDisplayedFileName(WithoutLeadingBlanks(WithoutLeadingBlanks(Typed).mid(2)));
  const QString Base = FActivePanel->Path();
  const QString Folder = TypedFolder(Argument, [&Base](QString A) {
    if (A.size() >= 2 && A.startsWith(QLatin1Char('"')) && A.endsWith(QLatin1Char('"')))
      A = A.mid(1, A.size() - 2);
    return A.isEmpty() ? HomeDir() : ExpandTypedPath(A, Base);
  });
  FActivePanel->Navigate(Folder);
  FActivePanel->FocusList();
  return true;
}

// The command line runs in the shell, so a name goes in as one word in the shell's single-quote
// form: in double quotes a name like "$(rm x) y" would still run its command.
void TMainForm::InsertIntoCommandLine(const QString& T) {
  QString Text = QuoteForCommandLine(T);
  const QString Old = FCommandEdit->text();
  if (!Old.isEmpty() && !Old.endsWith(InsertSeparator))
    Text.prepend(InsertSeparator);
  FCommandEdit->setText(Old + Text);
  FCommandEdit->setFocus();
  FCommandEdit->end(false);
}

// ---- Menus ----

void TMainForm::ShowPanelMenu(TFilePanel* Sender, QPointF ScreenPos) {
  SetActivePanel(Sender);
  FContextMenu->clear();
  FContextFolder = Sender->FolderUnderCursor();
  if (FContextFolder.isEmpty())
    FContextFolder = Sender->Path();
  const QString Title = LastComponent(FContextFolder);
  FContextMenu->addAction(DisplayFileName(Title.isEmpty() ? FContextFolder : Title))->setEnabled(false);
  FContextMenu->addSeparator();
  AddLauncherMenuItems();
  FContextMenu->addSeparator();
  FContextMenu->addAction(TranslateFmt(QStringLiteral("Menu.OpenInBrowser"), {Translate(QStringLiteral("App.FileBrowser"))}),
                          this, [this] { ShellOpen(FContextFolder); });
  FContextMenu->addAction(Translate(QStringLiteral("Menu.CopyPath")), this,
                          [this] { CopyPathToClipboard(FContextFolder); });
  FContextMenu->addAction(Translate(FFolderLaunchers.FileName.isEmpty() ? QStringLiteral("Menu.CreateLaunchers")
                                                                         : QStringLiteral("Menu.EditLaunchers")),
                          this, [this] { EditFolderLaunchers(); });
  FContextMenu->addSeparator();
  auto AddCommand = [this](const char* Key, int Index) {
    FContextMenu->addAction(Translate(QString::fromLatin1(Key)) + DialogSuffix, this, [this, Index] { RunCommand(Index); });
  };
  if (!Sender->CurrentName().isEmpty()) {
    AddCommand("Keys.Copy", 2);
    AddCommand("Keys.Move", 3);
    AddCommand("Keys.Rename", 4);
    AddCommand("Keys.Delete", 6);
  }
  AddCommand("Keys.NewFolder", 5);
  FContextMenu->addSeparator();
  FContextMenu->addAction(Translate(QStringLiteral("Menu.MarkAll")), this,
                          [this] { FActivePanel->List()->MarkAll(true); });
  FContextMenu->addAction(Translate(QStringLiteral("Menu.UnmarkAll")), this, [this] {
                  FActivePanel->List()->MarkAll(false);
                })->setEnabled(Sender->List()->AnyMarked());
  FContextMenu->popup(ScreenPos.toPoint());
}

void TMainForm::ShowRecentMenu(TFilePanel* P) {
  SetActivePanel(P);
  QStringList Items;
  for (const QString& Folder : FConfig->RecentFolders)
    if (Folder != P->Path() && IsFolder(Folder))
      Items << Folder;
  ShowFolderMenu(P, Items, P->RecentMenuPoint(), false);
}

void TMainForm::ShowFavoritesMenu(TFilePanel* P) {
  SetActivePanel(P);
  ShowFolderMenu(P, FConfig->Bookmarks, P->FavoritesMenuPoint(), true);
}

void TMainForm::ShowFolderMenu(TFilePanel* P, const QStringList& Items, QPointF Point, bool Favorites) {
  FContextMenu->clear();
  for (const QString& Folder : Items)
    FContextMenu->addAction(DisplayFileName(Folder), this, [this, Folder] {
      FActivePanel->Navigate(Folder);
      FActivePanel->FocusList();
    });
  if (!Favorites && Items.isEmpty())
    FContextMenu->addAction(Translate(QStringLiteral("Menu.NoRecent")))->setEnabled(false);
  if (Favorites) {
    if (!Items.isEmpty())
      FContextMenu->addSeparator();
    const bool Known = FConfig->Bookmarks.contains(P->Path());
    FContextMenu->addAction(
        TranslateFmt(Known ? QStringLiteral("Menu.RemoveFavorite") : QStringLiteral("Menu.AddFavorite"),
                     {DisplayFileName(P->Path())}),
        this, [this] {
          const QString Path = FActivePanel->Path();
          if (FConfig->Bookmarks.contains(Path))
            FConfig->Bookmarks.removeAll(Path);
          else
            FConfig->Bookmarks << Path;
          FActivePanel->FocusList();
        });
  }
  FContextMenu->popup(Point.toPoint());
  // The first entry is highlighted from the start, so Enter takes it at once.
  for (QAction* Action : FContextMenu->actions())
    if (Action->isEnabled() && !Action->isSeparator()) {
      FContextMenu->setActiveAction(Action);
      break;
    }
}

// ---- Command palette ----

QString ShiftedHotkey(const QString& H) {
  if (H.isEmpty() || H.contains(QStringLiteral("shift"), Qt::CaseInsensitive))
    return {};
  const qsizetype Last = H.lastIndexOf(QLatin1Char('+'));
  return Last < 0 ? QStringLiteral("Shift+") + H : H.left(Last + 1) + QStringLiteral("Shift+") + H.mid(Last + 1);
}

void TMainForm::ShowNotAvailable(const QString& CaptionKey) {
  ShowMessageBox(TranslateFmt(QStringLiteral("Cmd.NotAvailable"), {Translate(CaptionKey)}));
}

void TMainForm::ShowCommandPalette() {
  if (FBusy)
    return;
  QStringList Captions;
  QStringList Shortcuts;
  std::vector<std::function<void()>> Actions;
  auto Add = [&](const QString& Caption, const QString& Shortcut, std::function<void()> Action) {
    Captions << Caption;
    Shortcuts << Shortcut;
    Actions.push_back(std::move(Action));
  };
  auto Fixed = [&](const char* Key, const char* Shortcut, std::function<void()> Action) {
    Add(Translate(QString::fromLatin1(Key)), QString::fromLatin1(Shortcut), std::move(Action));
  };
  auto Later = [this](const char* Key) { return [this, Key] { ShowNotAvailable(QString::fromLatin1(Key)); }; };
  auto Panel = [this] { return FActivePanel; };
  Fixed("Palette.View", "F3", [this] { RunCommand(0); });
  Fixed("Palette.Edit", "F4", [this] { RunCommand(1); });
  Fixed("Palette.NewFile", "Shift+F4", [this] { RunCommand(7); });
  Fixed("Palette.Copy", "F5", [this] { RunCommand(2); });
  Fixed("Palette.Move", "F6", [this] { RunCommand(3); });
  Fixed("Palette.Rename", "Shift+F6", [this] { RunCommand(4); });
  Fixed("Palette.MultiRename", "Ctrl+M", [this] { MultiRename(); });
  Fixed("Palette.NewFolder", "F7", [this] { RunCommand(5); });
  Fixed("Palette.Delete", "F8", [this] { RunCommand(6); });
  Fixed("Palette.DeletePermanently", "Shift+F8", [this] { RunCommand(8); });
  Fixed("Palette.Search", "Alt+F7", [this] { SearchFiles(); });
  Fixed("Palette.Filter", "Ctrl+S", [Panel] { Panel()->ShowFilter(); });
  Fixed("Palette.QuickView", "Ctrl+Q", [this] { ToggleQuickView(); });
  Fixed("Palette.CompareFolders", "Shift+F2", [this] { CompareFolders(); });
  Fixed("Palette.CompareFiles", "Ctrl+F2", [this] { CompareFiles(); });
  Fixed("Palette.Pack", "Alt+F5", [this] { PackSelected(); });
  Fixed("Palette.Extract", "Alt+F6", [this] { ExtractArchive(); });
  Fixed("Palette.NewTab", "Ctrl+T", [Panel] { Panel()->NewTab(); });
  Fixed("Palette.CloseTab", "Ctrl+W", [Panel] { Panel()->CloseTab(); });
  Fixed("Palette.Favorites", "Ctrl+D", [this] { ShowFavoritesMenu(FActivePanel); });
  Fixed("Palette.Connect", "Ctrl+F", Later("Palette.Connect"));
  Fixed("Palette.Git", "Ctrl+B", [Panel] { Panel()->ShowGitMenu(); });
  Fixed("Palette.Hidden", "Ctrl+H", [this] { ToggleHidden(); });
  Fixed(FConfig->NumberAwareNames ? "Palette.NumbersAsText" : "Palette.NumbersByValue", "",
        [this] { ToggleNumberOrder(); });
  Fixed("Palette.Browser", "Ctrl+E", [this] { ShellOpen(ActivePath()); });
  Fixed("Palette.Refresh", "Ctrl+R", [Panel] { Panel()->Refresh(); });
  Fixed("Palette.EditPath", "Ctrl+L", [Panel] { Panel()->EditPath(); });
  Fixed("Palette.MarkAll", "Ctrl+A", [Panel] { Panel()->List()->MarkAll(true); });
  Fixed("Palette.CommandLine", "F2", [this] { FCommandEdit->setFocus(); });
  Fixed("Palette.DrivesLeft", "Alt+F1", [this] { FLeftPanel->ShowDrives(); });
  Fixed("Palette.DrivesRight", "Alt+F2", [this] { FRightPanel->ShowDrives(); });
  Fixed("Palette.Settings", "F9", [this] { ShowSettings(); });
  Fixed("Palette.Updates", "", Later("Palette.Updates"));
  AddLauncherEntries(Add);
  const int Index = ChooseFiltered(Translate(QStringLiteral("Palette.Title")), Captions, Shortcuts);
  // The keyboard goes back to the list first; a command that wants it elsewhere takes it from there.
  FActivePanel->FocusList();
  if (Index >= 0)
    Actions[size_t(Index)]();
}
