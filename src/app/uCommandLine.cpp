/*
 * Takes key presses from the edit through an event filter and turns a finished line into either a
 * folder change in the panel or a launcher given to OnRun. ExecuteCommandLine records the line in
 * the configuration's history, clears the edit, then tries ChangeFolderCommand and raises OnRun
 * only when that declines. FHistoryIndex follows the browsing and returns to -1 when a line is
 * executed or Escape is pressed. SetPanel has to come before typing, as the filter passes keys on
 * untouched without a panel.
 */
#include "uCommandLine.h"

#include "uAppConfig.h"
#include "uFilePanel.h"
#include "uKeyCodes.h"
#include "uLaunchers.h"
#include "uLocalFolder.h"
#include "uPlatformCommand.h"
#include "uPlatformFolders.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uRoundBox.h"
#include "uThemeStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

constexpr int BarHeight = 36;
constexpr int PromptMax = 40;
const QString PromptEllipsis = QString(QChar(0x2026));
const QString PromptSuffix = QStringLiteral(">");
const QString ChangeFolderWord = QStringLiteral("cd");
const QString ChangeFolderWord3 = QStringLiteral("cd ");
const QString ChangeFolderWord4 = QStringLiteral("cd..");
const QChar InsertSeparator = QLatin1Char(' ');

QString WithoutLeadingBlanks(const QString& Text) {
  qsizetype Start = 0;
  while (Start < Text.size() && Text[Start].isSpace())
    ++Start;
  return Text.mid(Start);
}

} // namespace

TCommandLine::TCommandLine(QWidget* Parent, TAppConfig& Config) : QWidget(Parent), FConfig(Config) {
  setFixedHeight(BarHeight);
  auto* Box = new QHBoxLayout(this);
  Box->setContentsMargins(12, 4, 8, 6);
  Box->setSpacing(6);
  FPromptText = NewUIText(this);
  FCommandBox = new TRoundBox(this);
  FCommandEdit = FCommandBox->Edit();
  FCommandEdit->installEventFilter(this);
  Box->addWidget(FPromptText);
  Box->addWidget(FCommandBox, 1);
}

void TCommandLine::SetPanel(TFilePanel* Panel) { FPanel = Panel; }

void TCommandLine::UpdatePrompt(const QString& Folder) {
  QString S = DisplayFileName(Folder);
  // Keeps the end of a long path, where the active folder's own name is: 50 characters become the
  // ellipsis and the last 39, 40 in all.
  if (S.size() > PromptMax)
    S = PromptEllipsis + S.right(PromptMax - 1);
  if (FPanel)
    S = FPanel->Location().PromptText(S);
  FPromptText->setText(S + PromptSuffix);
  FPromptText->setFixedWidth(int(std::ceil(TextWidth(FPromptText->font(), FPromptText->text()))) + 4);
}

void TCommandLine::ApplyTheme() {
  SetTextColor(FPromptText, tcTextDim);
  FCommandBox->ApplyTheme();
}

bool TCommandLine::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FCommandEdit && Event->type() == QEvent::KeyPress && FPanel) {
    // True stops the event here, so the edit does not also act on a key that was handled.
    if (CommandKeyDown(KeyEventToKey(*static_cast<QKeyEvent*>(Event)).Key))
      return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

bool TCommandLine::CommandKeyDown(quint16 Key) {
  switch (Key) {
  case vkReturn:
    ExecuteCommandLine();
    return true;
  case vkEscape:
    FCommandEdit->clear();
    FHistoryIndex = -1;
    FPanel->FocusList();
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

void TCommandLine::BrowseHistory(int Delta) {
  const int Count = int(FConfig.CommandHistory.size());
  // Up moves to higher indexes and stops at the last; Down stops at -1, which empties the edit.
  // With 3 entries Up gives 0, 1, 2, 2; with none, Count - 1 is -1 and Up stays there.
  FHistoryIndex = Delta > 0 ? std::min(FHistoryIndex + 1, Count - 1) : std::max(FHistoryIndex - 1, -1);
  FCommandEdit->setText(FHistoryIndex >= 0 ? FConfig.CommandHistory[FHistoryIndex] : QString());
  FCommandEdit->end(false);
}

void TCommandLine::ExecuteCommandLine() {
  const QString Typed = FCommandEdit->text();
  const QString S = Typed.trimmed();
  if (S.isEmpty())
    return;
  FConfig.AddCommand(S);
  FHistoryIndex = -1;
  FCommandEdit->clear();
  if (ChangeFolderCommand(Typed) || !OnRun)
    return;
  TLauncher Transient;
  Transient.Name = S;
  Transient.Command = S;
  OnRun(Transient);
}

// Typed is the command line as typed: a folder name may end with blanks.
bool TCommandLine::ChangeFolderCommand(const QString& Typed) {
  const QString S = Typed.trimmed();
  // The blank in the second form keeps a command such as "cdrom" out, while "cd.." needs none;
  // letter case does not matter.
  const bool IsChange = S.compare(ChangeFolderWord, Qt::CaseInsensitive) == 0 ||
                        S.left(3).compare(ChangeFolderWord3, Qt::CaseInsensitive) == 0 ||
                        S.left(4).compare(ChangeFolderWord4, Qt::CaseInsensitive) == 0;
  if (!IsChange)
    return false;
  // The argument keeps its trailing blanks; TypedFolder drops them when no folder has them.
  const QString Argument = ReadDisplayedFileName(WithoutLeadingBlanks(WithoutLeadingBlanks(Typed).mid(2)));
  const QString Base = FPanel->Path();
  // Strips one pair of quotes and resolves the rest against the panel's folder; an argument left
  // empty, from cd alone or from cd "", means the home folder. The length test keeps a lone quote
  // from counting as both ends.
  const QString Folder = TypedFolder(Argument, [&Base](QString A) {
    if (A.size() >= 2 && A.startsWith(QLatin1Char('"')) && A.endsWith(QLatin1Char('"')))
      A = A.mid(1, A.size() - 2);
    return A.isEmpty() ? HomeDir() : ExpandTypedPath(A, Base);
  });
  FPanel->Navigate(Folder);
  FPanel->FocusList();
  return true;
}

// The command line runs in the shell, so a name goes in as one word in the shell's single-quote
// form: in double quotes a name like "$(rm x) y" would still run its command.
void TCommandLine::InsertIntoCommandLine(const QString& T) {
  QString Text = QuoteForCommandLine(T);
  const QString Old = FCommandEdit->text();
  // After "git add" a blank is put before the name; after "git add " or in an empty edit none is
  // needed.
  if (!Old.isEmpty() && !Old.endsWith(InsertSeparator))
    Text.prepend(InsertSeparator);
  FCommandEdit->setText(Old + Text);
  FCommandEdit->setFocus();
  FCommandEdit->end(false);
}
