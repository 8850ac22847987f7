// The main window's launchers: header buttons, hotkeys, resuming assistant sessions, folder launcher files.
#include "uMain.h"

#include "uAiSessions.h"
#include "uAppConfig.h"
#include "uDialogs.h"
#include "uFilePanel.h"
#include "uFilterForm.h"
#include "uLang.h"
#include "uLaunchButton.h"
#include "uLaunchRun.h"
#include "uLocalFolder.h"
#include "uPlatformGui.h"
#include "uShortcuts.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QFileInfo>
#include <QMenu>

namespace {

constexpr int FolderTagBase = 1000;
const QString SessionRowSeparator = QStringLiteral(" \u00B7 ");
const QString PromptPrefix = QStringLiteral("\u203A ");

// A hotkey from a folder launcher file must carry Ctrl, Alt or Meta: a file that came with a cloned
// or unpacked folder may not take Enter, Space or F5 and run its command on an ordinary key press.
bool FolderHotkeyAllowed(const QString& Hotkey) {
  quint16 Key = 0;
  TShiftState Shift;
  return ParseShortcut(Hotkey, Key, Shift) && (Shift & (ssCtrl | ssAlt | ssCommand));
}

// The launcher file that Dir itself holds, '' when none.
QString OwnLauncherFile(const QString& Dir) {
  for (const QString& Name : LauncherFileNames())
    if (QFileInfo(JoinPath(Dir, Name)).isFile())
      return JoinPath(Dir, Name);
  return {};
}

} // namespace

const TLauncher* TMainForm::LauncherByTag(int Tag) const {
  if (Tag >= 0 && Tag < FolderTagBase && Tag < FConfig->Launchers.size())
    return &FConfig->Launchers[Tag];
  const int J = Tag - FolderTagBase;
  if (J >= 0 && J < FFolderLaunchers.Launchers.size())
    return &FFolderLaunchers.Launchers[J];
  return nullptr;
}

QList<int> TMainForm::LauncherTags() const {
  QList<int> Tags;
  for (int I = 0; I < FConfig->Launchers.size(); ++I)
    Tags << I;
  for (int J = 0; J < FFolderLaunchers.Launchers.size(); ++J)
    Tags << J + FolderTagBase;
  return Tags;
}

// ---- Header strip ----

void TMainForm::UpdateLaunchers() {
  for (QWidget* Child : FLauncherStrip->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    delete Child;
  for (int Tag : LauncherTags()) {
    if (Tag == FolderTagBase) {
      auto* Separator = new TBarSeparator(FLauncherStrip);
      Separator->show();
    }
    AddLauncherButton(Tag);
  }
  FitLaunchers();
}

void TMainForm::AddLauncherButton(int Tag) {
  const TLauncher& L = *LauncherByTag(Tag);
  auto* B = new TLaunchButton(FLauncherStrip);
  B->SetCaption(L.Name);
  B->SetSubCaption(L.Hotkey);
  B->SetAccentColor(LauncherColor(L.Command, L.ShellKind == skPowerShell));
  QString Hint = L.Command.isEmpty() ? Translate(QStringLiteral("Launch.NoCommand"))
                                     : TranslateFmt(QStringLiteral("Launch.Hint"), {L.Command});
  if (HasResumeForm(L.Command))
    Hint += QLatin1Char('\n') + Translate(QStringLiteral("Launch.ResumeNote"));
  if (Tag >= FolderTagBase)
    Hint += QLatin1Char('\n') + FFolderLaunchers.FileName;
  B->setToolTip(Hint);
  B->OnClick = [this, Tag](TLaunchButton*) { LauncherClick(Tag); };
  B->show();
}

void TMainForm::ReloadFolderLaunchers() {
  if (FFolderLaunchers.Reload(ActivePath()))
    UpdateLaunchers();
}

// ---- Starting ----

void TMainForm::LauncherClick(int Tag) {
  StartLauncher(Tag, ActivePath(), SelectedFiles(), IsShiftDown());
  if (FActivePanel)
    FActivePanel->FocusList();
}

std::function<void()> TMainForm::LaunchAction(int Tag, bool Resume) {
  return [this, Tag, Resume] { StartLauncher(Tag, ActivePath(), SelectedFiles(), Resume); };
}

void TMainForm::StartLauncher(int Tag, const QString& Dir, const QStringList& Files, bool Resume) {
  const TLauncher* Found = LauncherByTag(Tag);
  if (!Found)
    return;
  const TLauncher L = *Found;
  if (!Resume) {
    RunLauncher(L, Dir, Files);
    return;
  }
  const QString Kind = AssistantProgramOf(L.Command);
  if (!SupportsSessions(Kind)) {
    RunLauncher(ResumeLauncher(L, QString()), Dir, Files);
    return;
  }
  const QList<TAiSession> Sessions = ListAiSessions(Kind, Dir);
  if (Sessions.isEmpty()) {
    ShowMessageBox(TranslateFmt(QStringLiteral("Launch.NoSessions"), {L.Name, QuotedName(Dir)}));
    FActivePanel->FocusList();
    return;
  }
  QStringList Rows;
  QStringList Prompts;
  for (const TAiSession& S : Sessions) {
    Rows << DateTimeToQDateTime(S.Modified).toString(Translate(QStringLiteral("List.DateTimeFormat"))) +
                SessionRowSeparator + S.Title;
    Prompts << (S.LastPrompt.isEmpty() ? QString() : PromptPrefix + S.LastPrompt);
  }
  const int Chosen = ChooseFiltered(TranslateFmt(QStringLiteral("Launch.ChooseSession"), {L.Name}), Rows, Prompts);
  FActivePanel->FocusList();
  if (Chosen >= 0)
    RunLauncher(ResumeLauncher(L, Sessions[Chosen].Id), Dir, Files);
}

bool TMainForm::RunLauncher(const TLauncher& L, const QString& Dir, const QStringList& Files) {
  TFilePanel* Other = OtherPanel();
  const QString OtherDir = Other->IsRemote() || Other->IsArchive() ? QString() : Other->Path();
  try {
    return RunWithPrompts(L, Dir, FConfig->TerminalHost, Files, OtherDir,
                          [](const QString& Title, const QStringList& Labels, QStringList& Answers) {
                            return InputQueryMulti(Title, Labels, Answers, false);
                          });
  } catch (const Exception& E) {
    ShowErrorBox(TranslateFmt(QStringLiteral("Launch.RunFailed"), {L.Name, QuotedName(Dir), E.Message()}));
    return false;
  }
}

// Launcher hotkeys come before every built-in key, also while typing; with Shift added they resume.
bool TMainForm::LauncherHotkey(quint16 Key, QChar KeyChar, TShiftState Shift) {
  auto Usable = [this](int Tag) {
    const TLauncher& L = *LauncherByTag(Tag);
    return !L.Hotkey.isEmpty() && (Tag < FolderTagBase || FolderHotkeyAllowed(L.Hotkey));
  };
  const QList<int> Tags = LauncherTags();
  for (int Tag : Tags)
    if (Usable(Tag) && MatchShortcut(LauncherByTag(Tag)->Hotkey, Key, KeyChar, Shift)) {
      StartLauncher(Tag, ActivePath(), SelectedFiles(), false);
      return true;
    }
  if (!Shift.testFlag(ssShift))
    return false;
  const TShiftState Unshifted = Shift & ~TShiftState(ssShift);
  for (int Tag : Tags) {
    const TLauncher& L = *LauncherByTag(Tag);
    if (Usable(Tag) && HasResumeForm(L.Command) && MatchShortcut(L.Hotkey, Key, KeyChar, Unshifted)) {
      StartLauncher(Tag, ActivePath(), SelectedFiles(), true);
      return true;
    }
  }
  return false;
}

// ---- Menus and the palette ----

void TMainForm::AddLauncherMenuItems() {
  const QList<int> Tags = LauncherTags();
  for (int Tag : Tags)
    FContextMenu->addAction(TranslateFmt(QStringLiteral("Menu.RunLauncher"), {LauncherByTag(Tag)->Name}), this,
                            [this, Tag] { StartLauncher(Tag, FContextFolder, {}, false); });
  bool First = true;
  for (int Tag : Tags) {
    if (!HasResumeForm(LauncherByTag(Tag)->Command))
      continue;
    if (std::exchange(First, false))
      FContextMenu->addSeparator();
    FContextMenu->addAction(TranslateFmt(QStringLiteral("Menu.ResumeLauncher"), {LauncherByTag(Tag)->Name}), this,
                            [this, Tag] { StartLauncher(Tag, FContextFolder, {}, true); });
  }
}

void TMainForm::AddLauncherEntries(const TPaletteAdd& Add) {
  const QList<int> Tags = LauncherTags();
  for (int Tag : Tags) {
    const TLauncher& L = *LauncherByTag(Tag);
    Add(TranslateFmt(QStringLiteral("Palette.RunLauncher"), {L.Name}), L.Hotkey, LaunchAction(Tag, false));
  }
  for (int Tag : Tags) {
    const TLauncher& L = *LauncherByTag(Tag);
    if (HasResumeForm(L.Command))
      Add(TranslateFmt(QStringLiteral("Palette.ResumeLauncher"), {L.Name}), ShiftedHotkey(L.Hotkey),
          LaunchAction(Tag, true));
  }
}

void TMainForm::EditFolderLaunchers() {
  // The folder under the cursor may have a launcher file of its own (it applies only below the
  // active folder): that one is opened, not replaced by the template.
  QString File = FFolderLaunchers.FileName;
  if (File.isEmpty())
    File = OwnLauncherFile(FContextFolder);
  if (File.isEmpty()) {
    try {
      File = CreateLauncherFile(FContextFolder);
    } catch (const Exception& E) {
      ShowErrorBox(E.Message());
      return;
    }
  }
  OpenInEditor(File);
  FFolderLaunchers.Stamp = -1;
}
