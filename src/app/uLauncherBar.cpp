#include "uLauncherBar.h"

#include "uAiSessions.h"
#include "uAppConfig.h"
#include "uDialogs.h"
#include "uFilePanel.h"
#include "uFilterForm.h"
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
#include <QPainter>
#include <cmath>

namespace {

constexpr int FolderTagBase = 1000;
const QString SessionRowSeparator = QStringLiteral(" \u00B7 ");
const QString PromptPrefix = QStringLiteral("\u203A ");
// The strip: gaps after buttons and around the rule, and the narrowest a button gets.
constexpr int LauncherSpacing = 6;
constexpr int MinLauncherWidth = 36;
constexpr int SeparatorSpacing = 14;
constexpr int SeparatorLeft = 4;
constexpr int SeparatorInset = 4;

// The thin rule between the launchers of the settings and those of a folder's launcher file.
class TBarSeparator : public QWidget {
public:
  explicit TBarSeparator(QWidget* Parent) : QWidget(Parent) { setFixedWidth(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter P(this);
    P.fillRect(rect(), SlotColor(tcEditBorder));
  }
};

// The launcher file that Dir itself holds, '' when none.
QString OwnLauncherFile(const QString& Dir) {
  for (const QString& Name : LauncherFileNames())
    if (IsFile(JoinPath(Dir, Name)))
      return JoinPath(Dir, Name);
  return {};
}

} // namespace

QString ShiftedHotkey(const QString& H) {
  if (H.isEmpty() || H.contains(QStringLiteral("shift"), Qt::CaseInsensitive))
    return {};
  const qsizetype Last = H.lastIndexOf(QLatin1Char('+'));
  return Last < 0 ? QStringLiteral("Shift+") + H : H.left(Last + 1) + QStringLiteral("Shift+") + H.mid(Last + 1);
}

TLauncherBar::TLauncherBar(QWidget* Parent, TAppConfig& Config) : QWidget(Parent), FConfig(Config) {}

void TLauncherBar::SetPanels(TFilePanel* Active, TFilePanel* Other) {
  FActive = Active;
  FOther = Other;
}

void TLauncherBar::FocusList() const {
  if (FActive)
    FActive->FocusList();
}

const TLauncher* TLauncherBar::LauncherByTag(int Tag) const {
  if (Tag >= 0 && Tag < FolderTagBase && Tag < FConfig.Launchers.size())
    return &FConfig.Launchers[Tag];
  const int J = Tag - FolderTagBase;
  if (J >= 0 && J < FFolderLaunchers.Launchers.size())
    return &FFolderLaunchers.Launchers[J];
  return nullptr;
}

QList<int> TLauncherBar::UserLauncherTags() const {
  QList<int> Tags;
  for (int I = 0; I < FConfig.Launchers.size(); ++I)
    Tags << I;
  return Tags;
}

QList<int> TLauncherBar::FolderLauncherTags() const {
  QList<int> Tags;
  for (int J = 0; J < FFolderLaunchers.Launchers.size(); ++J)
    Tags << J + FolderTagBase;
  return Tags;
}

QList<int> TLauncherBar::LauncherTags() const { return UserLauncherTags() + FolderLauncherTags(); }

// ---- Hotkeys ----

// The launcher of Tags that answers Key with Shift: the first whose hotkey it is, else, with Shift
// held, the first with a resume form whose hotkey it is without Shift (then Resume). -1 when none.
int TLauncherBar::HotkeyLauncher(const QList<int>& Tags, quint16 Key, TShiftState Shift, bool& Resume) const {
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

bool TLauncherBar::IsBuiltInKey(quint16 Key, TShiftState Shift) const {
  return OnBuiltInKey && OnBuiltInKey(Key, Shift);
}

// A launcher file comes along with a folder (a cloned repository, an unpacked archive), so its
// hotkeys may only take keys nobody has given a meaning: they must carry Ctrl, Alt or Meta (not
// Enter or F5), and neither the program's keys nor the user's own launchers may answer them.
bool TLauncherBar::FolderHotkeyAllowed(const QString& Hotkey) const {
  quint16 Key = 0;
  TShiftState Shift;
  bool Resume = false;
  return ParseShortcut(Hotkey, Key, Shift) && (Shift & (ssCtrl | ssAlt | ssCommand)) && !IsBuiltInKey(Key, Shift) &&
         HotkeyLauncher(UserLauncherTags(), Key, Shift, Resume) < 0;
}

// The hotkey the window answers for launcher Tag; '' for a folder launcher's hotkey it ignores.
QString TLauncherBar::HotkeyOf(int Tag) const {
  const QString& Hotkey = LauncherByTag(Tag)->Hotkey;
  return Tag < FolderTagBase || FolderHotkeyAllowed(Hotkey) ? Hotkey : QString();
}

bool TLauncherBar::LauncherHotkey(quint16 Key, TShiftState Shift) {
  bool Resume = false;
  int Tag = HotkeyLauncher(UserLauncherTags(), Key, Shift, Resume);
  // The Shift form of a folder launcher's hotkey may be a key of the program's own.
  if (Tag < 0 && !IsBuiltInKey(Key, Shift))
    Tag = HotkeyLauncher(FolderLauncherTags(), Key, Shift, Resume);
  if (Tag < 0)
    return false;
  StartLauncher(Tag, FActive->Path(), SelectedFiles(), Resume);
  return true;
}

// ---- The strip ----

void TLauncherBar::UpdateLaunchers() {
  for (QWidget* Child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    delete Child;
  for (int Tag : LauncherTags()) {
    if (Tag == FolderTagBase) {
      auto* Separator = new TBarSeparator(this);
      Separator->show();
    }
    AddLauncherButton(Tag);
  }
  FitLaunchers();
}

void TLauncherBar::AddLauncherButton(int Tag) {
  const TLauncher& L = *LauncherByTag(Tag);
  auto* B = new TLaunchButton(this);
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

// Launch buttons share the strip: first all at full width, then all compact, then all shrunk by
// one factor, never below 36; other children keep their width.
void TLauncherBar::FitLaunchers() {
  const QList<QWidget*> Children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  const qreal Avail = width() - 8;
  if (Avail <= 0 || Children.isEmpty())
    return;
  auto Need = [&] {
    qreal Sum = 0;
    for (QWidget* C : Children)
      if (auto* B = dynamic_cast<TLaunchButton*>(C))
        Sum += B->PreferredWidth() + LauncherSpacing;
      else
        Sum += C->width() + SeparatorSpacing;
    return Sum;
  };
  auto SetCompact = [&](bool Value) {
    for (QWidget* C : Children)
      if (auto* B = dynamic_cast<TLaunchButton*>(C))
        B->SetCompact(Value);
  };
  SetCompact(false);
  qreal Needed = Need();
  if (Needed > Avail) {
    SetCompact(true);
    Needed = Need();
  }
  // Only the buttons shrink: gaps and the separator keep their size, so the scaled buttons fit.
  qreal Gaps = 0;
  for (QWidget* C : Children)
    Gaps += dynamic_cast<TLaunchButton*>(C) ? LauncherSpacing : C->width() + SeparatorSpacing;
  const qreal Scale = Avail < Needed ? std::max<qreal>(0, Avail - Gaps) / (Needed - Gaps) : 1;
  int X = 0;
  const int H = height();
  for (QWidget* C : Children) {
    if (auto* B = dynamic_cast<TLaunchButton*>(C)) {
      const int W = std::max(MinLauncherWidth, int(std::floor(B->PreferredWidth() * Scale)));
      B->setGeometry(X, 0, W, H);
      X += W + LauncherSpacing;
    } else {
      C->setGeometry(X + SeparatorLeft, SeparatorInset, C->width(), H - 2 * SeparatorInset);
      X += C->width() + SeparatorSpacing;
    }
  }
}

void TLauncherBar::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FitLaunchers();
}

void TLauncherBar::ReloadFolderLaunchers(const QString& Folder) {
  if (FFolderLaunchers.Reload(Folder))
    UpdateLaunchers();
}

// ---- Starting ----

QStringList TLauncherBar::SelectedFiles() const { return FActive ? FActive->SelectedPaths() : QStringList(); }

void TLauncherBar::LauncherClick(int Tag) {
  StartLauncher(Tag, FActive->Path(), SelectedFiles(), IsShiftDown());
  FocusList();
}

std::function<void()> TLauncherBar::LaunchAction(int Tag, bool Resume) {
  return [this, Tag, Resume] { StartLauncher(Tag, FActive->Path(), SelectedFiles(), Resume); };
}

bool TLauncherBar::RunHere(const TLauncher& L) { return RunLauncher(L, FActive->Path(), SelectedFiles()); }

void TLauncherBar::StartLauncher(int Tag, const QString& Dir, const QStringList& Files, bool Resume) {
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
    FocusList();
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
  FocusList();
  if (Chosen >= 0)
    RunLauncher(ResumeLauncher(L, Sessions[Chosen].Id), Dir, Files, Approve);
}

// The commands of a folder launcher file run only once the user has seen one and said yes to the
// file; the yes holds for these exact contents of the file.
TApproveRun TLauncherBar::LauncherFileApproval() const {
  return [this, File = FFolderLaunchers.FileName, Digest = FFolderLaunchers.Digest](const QString& Command) {
    if (FConfig.IsTrustedLauncherFile(File, Digest))
      return true;
    const QString Shown = Command.isEmpty() ? Translate(QStringLiteral("Launch.NoCommand")) : Command;
    const QString Question =
        TranslateFmt(QStringLiteral("Launch.TrustFile"), {DisplayFileName(Shown), DisplayFileName(File)});
    if (!Confirm(Question, true))
      return false;
    FConfig.TrustLauncherFile(File, Digest);
    return true;
  };
}

bool TLauncherBar::RunLauncher(const TLauncher& L, const QString& Dir, const QStringList& Files,
                               const TApproveRun& Approve) {
  const QString OtherDir = FOther->Location().Can(laLocalFiles) ? FOther->Path() : QString();
  try {
    return RunWithPrompts(L, Dir, FConfig.TerminalHost, Files, OtherDir,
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

void TLauncherBar::AddLauncherMenuItems(QMenu* Menu, const QString& Folder) {
  const QList<int> Tags = LauncherTags();
  for (int Tag : Tags)
    Menu->addAction(TranslateFmt(QStringLiteral("Menu.RunLauncher"), {LauncherByTag(Tag)->Name}), this,
                    [this, Tag, Folder] { StartLauncher(Tag, Folder, {}, false); });
  bool First = true;
  for (int Tag : Tags) {
    if (!HasResumeForm(LauncherByTag(Tag)->Command))
      continue;
    if (std::exchange(First, false))
      Menu->addSeparator();
    Menu->addAction(TranslateFmt(QStringLiteral("Menu.ResumeLauncher"), {LauncherByTag(Tag)->Name}), this,
                    [this, Tag, Folder] { StartLauncher(Tag, Folder, {}, true); });
  }
}

QList<TPaletteEntry> TLauncherBar::PaletteEntries() {
  QList<TPaletteEntry> Entries;
  const QList<int> Tags = LauncherTags();
  for (int Tag : Tags)
    Entries.append({TranslateFmt(QStringLiteral("Palette.RunLauncher"), {LauncherByTag(Tag)->Name}), HotkeyOf(Tag),
                    LaunchAction(Tag, false)});
  for (int Tag : Tags) {
    const TLauncher& L = *LauncherByTag(Tag);
    if (HasResumeForm(L.Command))
      Entries.append({TranslateFmt(QStringLiteral("Palette.ResumeLauncher"), {L.Name}), ShiftedHotkey(HotkeyOf(Tag)),
                      LaunchAction(Tag, true)});
  }
  return Entries;
}

void TLauncherBar::EditFolderLaunchers(const QString& Folder) {
  // The folder under the cursor may have a launcher file of its own (it applies only below the
  // active folder): that one is opened, not replaced by the template.
  QString File = FFolderLaunchers.FileName;
  if (File.isEmpty())
    File = OwnLauncherFile(Folder);
  if (File.isEmpty()) {
    try {
      File = CreateLauncherFile(Folder);
    } catch (const Exception& E) {
      ShowErrorBox(E.Message());
      return;
    }
  }
  if (OnEditFile)
    OnEditFile(File);
  FFolderLaunchers.Stamp = -1;
}
