// The main window's command table and keys, its commands on the cursor row, and its panel menus.
#include "uMain.h"

#include "uNameOrder.h"

#include "uAppConfig.h"
#include "uCommandLine.h"
#include "uDialogs.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uLauncherBar.h"
#include "uLaunchers.h"
#include "uPlatformEntries.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uSettingsForm.h"
#include "uUpdateDialogs.h"
#include "uViewerForm.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

namespace {

// The single ellipsis character (U+2026), appended to the command names in the panel's context
// menu.
const QString DialogSuffix = QString(QChar(0x2026));

// Keeps the four modifier flags and drops whatever else a TShiftState carries, so the exact
// comparisons below cannot fail because of an unrelated flag.
constexpr TShiftState Modifiers(TShiftState Shift) { return Shift & (ssShift | ssAlt | ssCtrl | ssCommand); }
bool NoModifier(TShiftState S) { return Modifiers(S) == TShiftState(); }
bool ShiftOnly(TShiftState S) { return Modifiers(S) == TShiftState(ssShift); }
bool AltOnly(TShiftState S) { return Modifiers(S) == TShiftState(ssAlt); }
// Ctrl alone or Command alone. Both together match neither comparison and fail, while CtrlHeld
// accepts them.
bool CtrlOnly(TShiftState S) { return Modifiers(S) == TShiftState(ssCtrl) || Modifiers(S) == TShiftState(ssCommand); }
// Either key, whatever else is down: with this test Ctrl+Shift+T passes just as Ctrl+T does.
bool CtrlHeld(TShiftState S) { return S.testFlag(ssCtrl) || S.testFlag(ssCommand); }
bool AltHeld(TShiftState S) { return S.testFlag(ssAlt); }
bool CommandHeld(TShiftState S) { return S.testFlag(ssCommand); }
bool AnyModifiers(TShiftState) { return true; }
// The Ctrl flag itself; unlike CtrlHeld, Command does not stand in for it.
bool CtrlKeyHeld(TShiftState S) { return S.testFlag(ssCtrl); }
// This test and the next exclude each other over Shift, which lets one letter carry two actions:
// Ctrl+A marks all rows, Ctrl+Shift+A unmarks them.
bool CtrlHeldNoShift(TShiftState S) { return CtrlHeld(S) && !S.testFlag(ssShift); }
bool CtrlAndShiftHeld(TShiftState S) { return CtrlHeld(S) && S.testFlag(ssShift); }

// The name of the cursor row when it is a file of the location (not a folder, nor the parent row).
QString FileRowName(const TFilePanel* P) {
  // The cursor row may be null. An empty result covers that case together with folders and the
  // parent row, so callers need one isEmpty test.
  const TFileEntry* Row = P->CursorRow();
  return Row && !Row->IsParent && P->Location().IsFileRow(*Row) ? Row->Name : QString();
}

} // namespace

// ---- The command table ----

void TMainForm::BuildCommands() {
  // Wraps a file command so that key, button, menu and palette all go through the busy check and
  // focus handling of RunOnFiles.
  auto OnFiles = [this](std::function<void()> Command) {
    return [this, Command = std::move(Command)] { RunOnFiles(Command); };
  };
  // Takes a member function of the panel, but reads FActivePanel only when the command runs, so
  // the command follows later changes of the active panel.
  auto OnPanel = [this](void (TFilePanel::*Command)()) { return [this, Command] { (FActivePanel->*Command)(); }; };
  // True while names are not ordered by number value. The two number entries use this test and its
  // negation, so exactly one of them holds at a time, and both run the same toggle.
  auto NumbersByValue = [this] { return !FConfig->NumberAwareNames; };
  // clang-format off
  FCommands = std::make_unique<TCommandTable>(std::vector<TCommand>{
      {cmView, "Palette.View", "Keys.View", {"F3", NoModifier, ksNotTyping}, OnFiles([this] { ViewCurrent(); })},
      {cmEdit, "Palette.Edit", "Keys.Edit", {"F4", NoModifier, ksNotTyping}, OnFiles([this] { EditCurrent(); })},
      {cmNewFile, "Palette.NewFile", "", {"Shift+F4", ShiftOnly, ksNotTyping}, OnFiles([this] { NewFile(); })},
      {cmCopy, "Palette.Copy", "Keys.Copy", {"F5", NoModifier, ksNotTyping}, OnFiles([this] { CopyOrMove(false); })},
      {cmMove, "Palette.Move", "Keys.Move", {"F6", NoModifier, ksNotTyping}, OnFiles([this] { CopyOrMove(true); })},
      {cmRename, "Palette.Rename", "Keys.Rename", {"Shift+F6", ShiftOnly, ksNotTyping},
       OnFiles([this] { RenameCurrent(); })},
      {cmMultiRename, "Palette.MultiRename", "", {"Ctrl+M", CtrlKeyHeld, ksNotTyping}, [this] { MultiRename(); }},
      {cmNewFolder, "Palette.NewFolder", "Keys.NewFolder", {"F7", NoModifier, ksNotTyping},
       OnFiles([this] { MakeDir(); })},
      {cmDelete, "Palette.Delete", "Keys.Delete", {"F8", NoModifier, ksNotTyping},
       OnFiles([this] { DeleteSelected(false); })},
      {cmDeletePermanently, "Palette.DeletePermanently", "", {"Shift+F8", ShiftOnly, ksNotTyping},
       OnFiles([this] { DeleteSelected(true); })},
      {cmSearchFiles, "Palette.Search", "", {"Alt+F7", AltOnly, ksNotTyping}, [this] { SearchFiles(); }},
      {cmQuickFilter, "Palette.Filter", "", {"Ctrl+S"}, OnPanel(&TFilePanel::ShowFilter)},
      {cmQuickView, "Palette.QuickView", "", {"Ctrl+Q", CtrlOnly, ksNotTyping}, [this] { ToggleQuickView(); }},
      {cmCompareFolders, "Palette.CompareFolders", "", {"Shift+F2", ShiftOnly, ksNotTyping},
       [this] { CompareFolders(); }},
      {cmCompareFiles, "Palette.CompareFiles", "", {"Ctrl+F2", CtrlOnly, ksNotTyping}, [this] { CompareFiles(); }},
      {cmPack, "Palette.Pack", "", {"Alt+F5", AltOnly, ksNotTyping}, [this] { PackSelected(); }},
      {cmExtract, "Palette.Extract", "", {"Alt+F6", AltOnly, ksNotTyping}, [this] { ExtractArchive(); }},
      {cmNewTab, "Palette.NewTab", "", {"Ctrl+T", CtrlHeld, ksNotTyping}, OnPanel(&TFilePanel::NewTab)},
      {cmCloseTab, "Palette.CloseTab", "", {"Ctrl+W", CtrlHeld, ksNotTyping}, OnPanel(&TFilePanel::CloseTab)},
      {cmFavorites, "Palette.Favorites", "", {"Ctrl+D", CtrlHeld, ksNotTyping},
       [this] { ShowFavoritesMenu(FActivePanel); }},
      {cmConnectServer, "Palette.Connect", "", {"Ctrl+F", CtrlHeld, ksNotTyping}, [this] { ConnectServer(); }},
      {cmGitMenu, "Palette.Git", "", {"Ctrl+B"}, OnPanel(&TFilePanel::ShowGitMenu)},
      {cmToggleHidden, "Palette.Hidden", "", {"Ctrl+H", CtrlHeld}, [this] { ToggleHidden(); }},
      {cmNumbersByValue, "Palette.NumbersByValue", "", {}, [this] { ToggleNumberOrder(); }, NumbersByValue},
      {cmNumbersAsText, "Palette.NumbersAsText", "", {}, [this] { ToggleNumberOrder(); },
       [NumbersByValue] { return !NumbersByValue(); }},
      {cmOpenInBrowser, "Palette.Browser", "", {"Ctrl+E", CtrlHeld}, [this] { ShellOpen(ActivePath()); }},
      {cmRefresh, "Palette.Refresh", "", {"Ctrl+R", CtrlHeld}, [this] { FActivePanel->Refresh(); }},
      {cmEditPath, "Palette.EditPath", "", {"Ctrl+L", CtrlHeld}, OnPanel(&TFilePanel::EditPath)},
      {cmMarkAll, "Palette.MarkAll", "", {"Ctrl+A", CtrlHeldNoShift, ksNotTyping},
       [this] { FActivePanel->List()->MarkAll(true); }},
      {cmCommandLine, "Palette.CommandLine", "", {"F2", NoModifier}, [this] { CommandEdit()->setFocus(); }},
      {cmDrivesLeft, "Palette.DrivesLeft", "", {"Alt+F1", AltHeld}, [this] { FLeftPanel->ShowDrives(); }},
      {cmDrivesRight, "Palette.DrivesRight", "", {"Alt+F2", AltHeld}, [this] { FRightPanel->ShowDrives(); }},
      {cmSettings, "Palette.Settings", "", {"F9", AnyModifiers}, [this] { ShowSettings(); }},
      {cmCheckForUpdate, "Palette.Updates", "", {}, [] { CheckForUpdateOnDemand(); }},
  });
  // clang-format on
}

// The keys of the window beyond those of its commands, tried after them.
void TMainForm::BuildKeyTable() {
  // Read at each key press, not captured as a pointer: the table is built once while the active
  // panel changes.
  auto Panel = [this] { return FActivePanel; };
  auto Sort = [Panel](TSortMode Mode) { return [Panel, Mode](TShiftState) { Panel()->ToggleSort(Mode); }; };
  // Dereferences the table, so BuildCommands must have created it before this runs.
  TCommandTable& T = *FCommands;
  T.AddKey(vkDelete, NoModifier, ksNotTyping, cmDelete);
  T.AddKey(vkDelete, ShiftOnly, ksNotTyping, cmDeletePermanently);
  // Tests the Command flag alone, so Ctrl+Backspace does not delete.
  T.AddKey(vkBack, CommandHeld, ksNotTyping, cmDelete);
  T.AddKey(vkF3, ShiftOnly, ksNotTyping, [Panel](TShiftState) { Panel()->OpenCurrent(); });
  T.AddKey(vkF3, CtrlOnly, ksNotTyping, Sort(smName));
  T.AddKey(vkF4, CtrlOnly, ksNotTyping, Sort(smExt));
  T.AddKey(vkF5, CtrlOnly, ksNotTyping, Sort(smTime));
  T.AddKey(vkF6, CtrlOnly, ksNotTyping, Sort(smSize));
  // CtrlHeld lets Shift through on purpose: Ctrl+Return inserts the bare name, Ctrl+Shift+Return
  // the full one.
  T.AddKey(vkReturn, CtrlHeld, ksNotTyping, [this](TShiftState S) { InsertCurrentName(S.testFlag(ssShift)); });
  T.AddKey(vkA, CtrlAndShiftHeld, ksNotTyping, [Panel](TShiftState) { Panel()->List()->MarkAll(false); });
  // After the quick view's Ctrl+Q: this one also while typing and with other modifiers.
  T.AddKey(vkQ, CtrlHeld, ksAlways, [this](TShiftState) { close(); });
  T.AddKey(vkP, CtrlAndShiftHeld, ksAlways, [this](TShiftState) { ShowCommandPalette(); });
}

// Both panels have the one keyboard map.
bool TMainForm::IsBuiltInKey(quint16 Key, TShiftState Shift) const {
  return FLeftPanel->OwnsKey(Key, Shift) || FCommands->HasKey(Key, Shift);
}

// FActivePanel starts out null, hence the guard. FormKeyDown hands the answer to the table, which
// needs it for the ksNotTyping keys.
bool TMainForm::Typing() const {
  return CommandEdit()->hasFocus() || (FActivePanel && FActivePanel->PathEditFocused());
}

// Launcher hotkeys come before every key of the table, also while typing.
void TMainForm::FormKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift) {
  // A Key of 0 means the press has already been used up. While a job runs the key is left as it
  // is, so keyPressEvent passes it on to QWidget.
  if (!FActivePanel || FBusy || Key == 0)
    return;
  // The || stops at the first taker: a key used by a launcher never reaches the table, so one
  // press cannot run two actions.
  if (FLauncherBar->LauncherHotkey(Key, Shift) || FCommands->KeyDown(Key, Shift, Typing())) {
    // Zeroing both by reference is how the caller learns that the key was consumed.
    Key = 0;
    KeyChar = QChar();
  }
}

void TMainForm::keyPressEvent(QKeyEvent* Event) {
  // These are local copies that FormKeyDown may change; the event itself stays intact for the base
  // class call below.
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
    FCommandLine->InsertIntoCommandLine(FullPath ? P->Location().FullName(Name) : Name);
}

// ---- Commands ----

void TMainForm::RunCommand(TCommandId Id) { FCommands->Run(Id); }

void TMainForm::RunOnFiles(const std::function<void()>& Command) {
  if (FBusy || !FActivePanel)
    return;
  // Remembered before the command runs, so the focus returns to the panel it started in even if
  // the command makes another one active.
  TFilePanel* P = FActivePanel;
  Command();
  // A path edit that has the focus keeps it, otherwise the user would be thrown out of the typing.
  if (!P->PathEditFocused())
    P->FocusList();
}

// A copy fetched under the runner may take a while: the rows may change meanwhile, the name stays.
void TMainForm::ViewCurrent() {
  TFilePanel* P = FActivePanel;
  const QString Name = FileRowName(P);
  // No file under the cursor: a folder or the parent row is opened instead of viewed.
  if (Name.isEmpty())
    return P->OpenCurrent();
  // Asked before LocalFile, which may take long enough for the rows, and the state with them, to
  // change.
  const bool Changed = P->GitStateOf(Name) == gsChanged;
  const QString File = P->Location().LocalFile(Name);
  if (!File.isEmpty())
    ShowViewer(File, Changed);
}

void TMainForm::EditCurrent() {
  if (Refused(laEdit))
    return;
  // Must come before the look at the cursor row: on a server the selected files are edited,
  // whatever row the cursor is on.
  if (FActivePanel->Location().ItemKind() == ikRemoteFile)
    return EditRemote();
  const QString Name = FileRowName(FActivePanel);
  if (Name.isEmpty())
    QApplication::beep();
  else
    OpenInEditor(FActivePanel->Location().LocalFile(Name));
}

void TMainForm::OpenInEditor(const QString& FileName) {
  try {
    // The leading :: selects the free function, as the plain name would find this member. When it
    // returns false the file goes to SystemEdit; an exception from either one ends in the message
    // box.
    if (!::OpenInEditor(FConfig->EditorAssocs, FileName))
      SystemEdit(FileName);
  } catch (const Exception& E) {
    ShowErrorBox(E.Message());
  }
}

// After OK the settings go to disk at once, and the window takes up what they changed.
void TMainForm::ShowSettings() {
  if (FBusy)
    return;
  if (ShowSettingsWindow(*this, *FConfig)) {
    // A failed save is only reported: the new settings still take effect in the running window.
    try {
      FConfig->Save();
    } catch (const Exception& E) {
      ShowErrorBox(E.Message());
    }
    // The language is set before ApplyLanguage, so that the window's texts are fetched in the new
    // one.
    SetLanguage(FConfig->Language);
    ApplyLanguage();
    ApplyTheme();
    ApplyPanelOptions();
  }
  // Done after a cancel as well, so the keyboard returns to the file list either way.
  UpdateCaption();
  FActivePanel->FocusList();
}

void TMainForm::ApplyPanelOptions() {
  for (TFilePanel* P : {FLeftPanel, FRightPanel}) {
    P->SetShowHidden(FConfig->ShowHidden);
    P->SetShowGit(FConfig->ShowGit);
  }
  // Compares the order in force with the configured one, so the panels are listed again only when
  // it differs. After ToggleNumberOrder flips true to false, the order in force is still true
  // here, and both panels refresh.
  if (NumberAwareNames() == FConfig->NumberAwareNames)
    return;
  // Set before the refreshes, since they have to list in the new order.
  SetNumberAwareNames(FConfig->NumberAwareNames);
  FLeftPanel->Refresh();
  FRightPanel->Refresh();
}

// The panels list again, in the other order; a multi-rename counts in the order shown.
void TMainForm::ToggleNumberOrder() {
  FConfig->NumberAwareNames = !FConfig->NumberAwareNames;
  ApplyPanelOptions();
}

void TMainForm::ToggleHidden() {
  FConfig->ShowHidden = !FConfig->ShowHidden;
  FLeftPanel->SetShowHidden(FConfig->ShowHidden);
  FRightPanel->SetShowHidden(FConfig->ShowHidden);
}

// ---- Menus ----

void TMainForm::ShowPanelMenu(TFilePanel* Sender, QPointF ScreenPos) {
  // Comes first because the entries act on the active panel, which must be the one that was
  // clicked.
  SetActivePanel(Sender);
  FContextMenu->clear();
  // Kept in a member, not a local: the entries read it when they are chosen, after this method has
  // returned.
  FContextFolder = Sender->FolderUnderCursor();
  if (FContextFolder.isEmpty())
    FContextFolder = Sender->Path();
  // A path without a last component would give an empty heading, so the whole path is shown then.
  const QString Title = LastComponent(FContextFolder);
  FContextMenu->addAction(DisplayFileName(Title.isEmpty() ? FContextFolder : Title))->setEnabled(false);
  FContextMenu->addSeparator();
  FLauncherBar->AddLauncherMenuItems(FContextMenu, FContextFolder);
  FContextMenu->addSeparator();
  FContextMenu->addAction(TranslateFmt(QStringLiteral("Menu.OpenInBrowser"), {Translate(QStringLiteral("App.FileBrowser"))}),
                          this, [this] { ShellOpen(FContextFolder); });
  FContextMenu->addAction(Translate(QStringLiteral("Menu.CopyPath")), this,
                          [this] { CopyPathToClipboard(FContextFolder); });
  FContextMenu->addAction(Translate(FolderLaunchers().FileName.isEmpty() ? QStringLiteral("Menu.CreateLaunchers")
                                                                          : QStringLiteral("Menu.EditLaunchers")),
                          this, [this] { FLauncherBar->EditFolderLaunchers(FContextFolder); });
  FContextMenu->addSeparator();
  // Id is captured by value because the action outlives this call. Going through RunCommand gives
  // the entry the same checks as the key.
  auto AddCommand = [this](TCommandId Id) {
    FContextMenu->addAction(FCommands->ShortName(Id) + DialogSuffix, this, [this, Id] { RunCommand(Id); });
  };
  // These four need a row to work on; a new folder does not, so it is offered in an empty list
  // too.
  if (!Sender->CurrentName().isEmpty())
    for (const TCommandId Id : {cmCopy, cmMove, cmRename, cmDelete})
      AddCommand(Id);
  AddCommand(cmNewFolder);
  FContextMenu->addSeparator();
  FContextMenu->addAction(Translate(QStringLiteral("Menu.MarkAll")), this,
                          [this] { FActivePanel->List()->MarkAll(true); });
  FContextMenu->addAction(Translate(QStringLiteral("Menu.UnmarkAll")), this, [this] {
                  FActivePanel->List()->MarkAll(false);
                })->setEnabled(Sender->List()->AnyMarked());
  // popup returns at once, so no handler above may hold a reference to a local of this method.
  FContextMenu->popup(ScreenPos.toPoint());
}

void TMainForm::ShowRecentMenu(TFilePanel* P) {
  SetActivePanel(P);
  QStringList Items;
  // Leaves out the panel's own folder and entries that are no folder now. The configured list
  // itself is not changed, so a folder that comes back is offered again.
  for (const QString& Folder : FConfig->RecentFolders)
    if (Folder != P->Path() && IsFolder(Folder))
      Items << Folder;
  ShowFolderMenu(P, Items, P->RecentMenuPoint(), false);
}

void TMainForm::ShowFavoritesMenu(TFilePanel* P) {
  SetActivePanel(P);
  // Unlike the recent folders, the favorites are shown unfiltered, including the current folder,
  // and the last argument adds the add/remove entry.
  ShowFolderMenu(P, FConfig->Bookmarks, P->FavoritesMenuPoint(), true);
}

void TMainForm::ShowFolderMenu(TFilePanel* P, const QStringList& Items, QPointF Point, bool Favorites) {
  FContextMenu->clear();
  // Each handler keeps its own copy of Folder, as the list may be gone when the user chooses. It
  // navigates the active panel, so callers make P active first.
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
    // Chooses only the wording; the handler looks again when it runs.
    const bool Known = FConfig->Bookmarks.contains(P->Path());
    FContextMenu->addAction(
        TranslateFmt(Known ? QStringLiteral("Menu.RemoveFavorite") : QStringLiteral("Menu.AddFavorite"),
                     {DisplayFileName(P->Path())}),
        this, [this] {
          const QString Path = FActivePanel->Path();
          // removeAll also clears duplicates, so one choice is enough to remove the folder.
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
      // Disabled entries and separators are skipped: with no favorites the add entry is
      // highlighted, with no recent folders nothing is.
      FContextMenu->setActiveAction(Action);
      break;
    }
}

// ---- Command palette ----

void TMainForm::ShowCommandPalette() {
  if (FBusy)
    return;
  // The palette returns the action instead of running it, which leaves room to move the focus
  // first.
  const std::function<void()> Chosen = FCommands->ChooseInPalette(FLauncherBar->PaletteEntries());
  // The keyboard goes back to the list first; a command that wants it elsewhere takes it from there.
  FActivePanel->FocusList();
  // Nothing chosen gives an empty function, and calling that would throw.
  if (Chosen)
    Chosen();
}
