// The main window's launchers: header buttons, hotkeys, resuming assistant sessions, folder launcher files.
#include "uMain.h"

#include "uAiSessions.h"
#include "uAppConfig.h"
#include "uDialogs.h"
#include "uFilePanel.h"
#include "uFilterForm.h"
#include "uGit.h"
#include "uLang.h"
#include "uLaunchButton.h"
#include "uLaunchRun.h"
#include "uLocalFolder.h"
#include "uPlatformEntries.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uShortcuts.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QMenu>

namespace {

constexpr int FolderTagBase = 1000;
const QString SessionRowSeparator = QStringLiteral(" \u00B7 ");
const QString PromptPrefix = QStringLiteral("\u203A ");

// The launcher file that Dir itself holds, '' when none.
QString OwnLauncherFile(const QString& Dir) {
  for (const QString& Name : LauncherFileNames())
    if (IsFile(JoinPath(Dir, Name)))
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

QList<int> TMainForm::UserLauncherTags() const {
  QList<int> Tags;
  for (int I = 0; I < FConfig->Launchers.size(); ++I)
    Tags << I;
  return Tags;
}

QList<int> TMainForm::FolderLauncherTags() const {
  QList<int> Tags;
  for (int J = 0; J < FFolderLaunchers.Launchers.size(); ++J)
    Tags << J + FolderTagBase;
  return Tags;
}

QList<int> TMainForm::LauncherTags() const { return UserLauncherTags() + FolderLauncherTags(); }

// ---- Hotkeys ----

// The launcher of Tags that answers Key with Shift: the first whose hotkey it is, else, with Shift
// held, the first with a resume form whose hotkey it is without Shift (then Resume). -1 when none.
int TMainForm::HotkeyLauncher(const QList<int>& Tags, quint16 Key, TShiftState Shift, bool& Resume) const {
  Resume = false;
  for (int Tag : Tags)
    if (MatchShortcut(HotkeyOf(Tag), Key, QChar(), Shift))
      return Tag;
  if (!Shift.testFlag(ssShift))
    return -1;
  const TShiftState Unshifted = Shift & ~TShiftState(ssShift);
  for (int Tag : Tags)
    if (HasResumeForm(LauncherByTag(Tag)->Command) && MatchShortcut(HotkeyOf(Tag), Key, QChar(), Unshifted)) {
      Resume = true;
      return Tag;
    }
  return -1;
}

// A launcher file comes along with a folder (a cloned repository, an unpacked archive), so its
// hotkeys may only take keys nobody has given a meaning: they must carry Ctrl, Alt or Meta (not
// Enter or F5), and neither the program's keys nor the user's own launchers may answer them.
bool TMainForm::FolderHotkeyAllowed(const QString& Hotkey) const {
  quint16 Key = 0;
  TShiftState Shift;
  bool Resume = false;
  return ParseShortcut(Hotkey, Key, Shift) && (Shift & (ssCtrl | ssAlt | ssCommand)) && !IsBuiltInKey(Key, Shift) &&
         HotkeyLauncher(UserLauncherTags(), Key, Shift, Resume) < 0;
}

// The hotkey the window answers for launcher Tag; '' for a folder launcher's hotkey it ignores.
QString TMainForm::HotkeyOf(int Tag) const {
  const QString& Hotkey = LauncherByTag(Tag)->Hotkey;
  return Tag < FolderTagBase || FolderHotkeyAllowed(Hotkey) ? Hotkey : QString();
}

// Launcher hotkeys come before every built-in key, also while typing; with Shift added they resume.
bool TMainForm::LauncherHotkey(quint16 Key, TShiftState Shift) {
  bool Resume = false;
  int Tag = HotkeyLauncher(UserLauncherTags(), Key, Shift, Resume);
  // The Shift form of a folder launcher's hotkey may be a key of the program's own.
  if (Tag < 0 && !IsBuiltInKey(Key, Shift))
    Tag = HotkeyLauncher(FolderLauncherTags(), Key, Shift, Resume);
  if (Tag < 0)
    return false;
  StartLauncher(Tag, ActivePath(), SelectedFiles(), Resume);
  return true;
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
  B->SetSubCaption(HotkeyOf(Tag));
  B->SetAccentColor(LauncherColor(L.Command, L.ShellKind == skPowerShell));
  QString Hint = L.Command.isEmpty() ? Translate(QStringLiteral("Launch.NoCommand"))
                                     : TranslateFmt(QStringLiteral("Launch.Hint"), {L.Command});
  if (HasResumeForm(L.Command))
    Hint += QLatin1Char('\n') + Translate(QStringLiteral("Launch.ResumeNote"));
  if (HotkeyOf(Tag).isEmpty() && !L.Hotkey.isEmpty())
    Hint += QLatin1Char('\n') + TranslateFmt(QStringLiteral("Launch.HotkeyIgnored"), {L.Hotkey});
  if (Tag >= FolderTagBase)
    Hint += QLatin1Char('\n') + DisplayFileName(FFolderLaunchers.FileName);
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
  const TApproveRun Approve = Tag >= FolderTagBase ? LauncherFileApproval() : TApproveRun();
  if (!Resume) {
    RunLauncher(L, Dir, Files, Approve);
    return;
  }
  const QString Kind = AssistantProgramOf(L.Command);
  if (!SupportsSessions(Kind)) {
    RunLauncher(ResumeLauncher(L, QString()), Dir, Files, Approve);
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
    RunLauncher(ResumeLauncher(L, Sessions[Chosen].Id), Dir, Files, Approve);
}

// The commands of a folder launcher file run only once the user has seen one and said yes to the
// file; the yes holds for these exact contents of the file.
TApproveRun TMainForm::LauncherFileApproval() const {
  return [this, File = FFolderLaunchers.FileName, Digest = FFolderLaunchers.Digest](const QString& Command) {
    if (FConfig->IsTrustedLauncherFile(File, Digest))
      return true;
    const QString Shown = Command.isEmpty() ? Translate(QStringLiteral("Launch.NoCommand")) : Command;
    const QString Question =
        TranslateFmt(QStringLiteral("Launch.TrustFile"), {DisplayFileName(Shown), DisplayFileName(File)});
    if (!Confirm(Question, true))
      return false;
    FConfig->TrustLauncherFile(File, Digest);
    return true;
  };
}

bool TMainForm::ApproveGitRunners(const QString& Root, const TGitRunners& Runners) {
  if (const std::optional<bool> Answer = FConfig->GitRunnersAnswer(Runners.Repository, Runners.Digest))
    return *Answer;
  QStringList Lines;
  for (const QString& Hook : Runners.Hooks)
    Lines << TranslateFmt(QStringLiteral("Panel.GitRunsHook"), {DisplayFileName(Hook)});
  Lines << Runners.Filters;
  const QString Question =
      TranslateFmt(QStringLiteral("Panel.GitTrustRunners"), {DisplayFileName(Root), Lines.join(u'\n')});
  const bool Allowed = Confirm(Question, true);
  FConfig->AnswerGitRunners(Runners.Repository, Runners.Digest, Allowed);
  return Allowed;
}

bool TMainForm::RunLauncher(const TLauncher& L, const QString& Dir, const QStringList& Files,
                            const TApproveRun& Approve) {
  TFilePanel* Other = OtherPanel();
  const QString OtherDir = Other->Location().Can(laLocalFiles) ? Other->Path() : QString();
  try {
    return RunWithPrompts(L, Dir, FConfig->TerminalHost, Files, OtherDir,
                          [](const QString& Title, const QStringList& Labels, QStringList& Answers) {
                            return InputQueryMulti(Title, Labels, Answers, false);
                          },
                          Approve);
  } catch (const Exception& E) {
    ShowErrorBox(TranslateFmt(QStringLiteral("Launch.RunFailed"), {L.Name, QuotedName(Dir), E.Message()}));
    return false;
  }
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
  for (int Tag : Tags)
    Add(TranslateFmt(QStringLiteral("Palette.RunLauncher"), {LauncherByTag(Tag)->Name}), HotkeyOf(Tag),
        LaunchAction(Tag, false));
  for (int Tag : Tags) {
    const TLauncher& L = *LauncherByTag(Tag);
    if (HasResumeForm(L.Command))
      Add(TranslateFmt(QStringLiteral("Palette.ResumeLauncher"), {L.Name}), ShiftedHotkey(HotkeyOf(Tag)),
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
