/*
 * Runs a comparison of two text files in the background and shows it in a dialog. The constructor
 * starts the job through FRun; the worker only computes and returns a closure, which either passes
 * the result to Compared or puts an error text in the status bar. FStop is the one flag shared
 * with the worker, set by the timer or the destructor. The layout is done by hand in resizeEvent
 * and has to agree with the bars drawn in paintEvent.
 */
#include "uCompareForm.h"

#include "uCompare.h"
#include "uDiffView.h"
#include "uFileOps.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uThemeStyle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// Shared by paintEvent and resizeEvent, so the labels and the diff view stay lined up with the
// painted bars.
constexpr int HeaderHeight = 26;
constexpr int FooterHeight = 28;
constexpr int LabelMargin = 10;
const QChar Ellipsis(0x2026);

QLabel* NewBarLabel(QWidget* Parent) {
  QLabel* Label = NewUIText(Parent);
  SetTextColor(Label, tcTextDim);
  return Label;
}

QString SideBySide(const QString& Left, const QString& Right) {
  return Left + u' ' + Translate(QStringLiteral("Compare.CaptionSeparator")) + u' ' + Right;
}

} // namespace

// Each try cuts from the original Text, so there is never more than one ellipsis: "abcd" becomes
// "…bcd", then "…cd". When nothing fits, the last try leaves the ellipsis alone, which may still
// be wider than Room.
QString ShortenFromLeft(const QString& Text, const QFont& Font, qreal Room) {
  const QFontMetricsF Metrics(Font);
  QString Shown = Text;
  for (qsizetype Dropped = 1; Metrics.horizontalAdvance(Shown) > Room && Dropped <= Text.size(); ++Dropped)
    Shown = Ellipsis + Text.mid(Dropped);
  return Shown;
}

TCompareForm::TCompareForm(const QString& ALeftFile, const QString& ARightFile, QWidget* Owner)
    : QDialog(Owner), FDiffView(new TDiffView(this)), FStatusLabel(NewBarLabel(this)), FLeftLabel(NewBarLabel(this)),
      FRightLabel(NewBarLabel(this)), FLeftFile(ALeftFile), FRightFile(ARightFile) {
  // The title has the last path components only; the full paths go into the labels in resizeEvent.
  setWindowTitle(SideBySide(DisplayFileName(LastComponent(FLeftFile)), DisplayFileName(LastComponent(FRightFile))));
  resize(1200, 760);
  FStatusLabel->setText(Translate(QStringLiteral("Compare.Working")));
  StartComparing();
}

// The body runs before any member is destroyed, so a running search sees the stop before FRun is
// torn down.
TCompareForm::~TCompareForm() { FStop = true; }

void TCompareForm::StartComparing() {
  // Loading and the search run on a worker; the window stays usable and can be closed meanwhile.
  FRun.StartJob([this, Left = FLeftFile, Right = FRightFile](TLatestRun::TJob&) -> TLatestRun::THandOver {
    QString Failure;
    try {
      // Result is captured by value, since it must outlive the worker's call.
      return [this, Result = CompareTextFiles(Left, Right, &FStop)] { Compared(Result); };
    } catch (const EOperationAborted&) {
      Failure = TranslateFmt(QStringLiteral("Compare.TooExpensive"), {QString::number(SearchSeconds)});
    } catch (const Exception& E) {
      Failure = E.Message();
    }
    return [this, Failure] { FStatusLabel->setText(Failure); };
  });
  // Counts 10 * 1000 ms from the start of the job, loading included. With this as context the
  // timer cannot fire after the form is gone.
  QTimer::singleShot(SearchSeconds * 1000, this, [this] { FStop = true; });
}

// Called explicitly at the end, ShowCounts replaces the working text whether or not SetLines
// triggers OnChange.
void TCompareForm::Compared(const TFileComparison& Result) {
  FDiffView->OnChange = [this](TDiffView*) { ShowCounts(); };
  FDiffView->SetLines(Result.LeftLines, Result.RightLines, Result.Rows);
  ShowCounts();
}

void TCompareForm::ShowCounts() {
  const int Count = FDiffView->ChangeCount();
  const QString Counts = Count == 0 ? Translate(QStringLiteral("Compare.Identical"))
                                    : TranslateCount(Count, QStringLiteral("Compare.OneChange"),
                                                     QStringLiteral("Compare.Changes"), {QString::number(Count)});
  FStatusLabel->setText(Counts + u' ' + Translate(QStringLiteral("Compare.Separator")) + u' ' +
                        Translate(QStringLiteral("Compare.Keys")));
}

// Modifiers matter for F7 only: Shift reverses it, and with Ctrl or Alt it goes on to QDialog like
// any unhandled key.
void TCompareForm::keyPressEvent(QKeyEvent* Event) {
  auto [Key, KeyChar, Shift] = KeyEventToKey(*Event);
  switch (Key) {
  case vkEscape:
  case vkF10:
  case vkQ:
    return reject();
  case vkSpace:
  case vkN:
    return FDiffView->GoToChange(1);
  case vkP:
    return FDiffView->GoToChange(-1);
  case vkF7: // alone or with Shift only
    if (Shift == TShiftState() || Shift == TShiftState(ssShift))
      return FDiffView->GoToChange(Shift.testFlag(ssShift) ? -1 : 1);
    break;
  default:
    break;
  }
  QDialog::keyPressEvent(Event);
}

void TCompareForm::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), SlotColor(tcAppBg));
  P.fillRect(0, 0, width(), HeaderHeight, SlotColor(tcHeaderBg));
  P.fillRect(0, height() - FooterHeight, width(), FooterHeight, SlotColor(tcHeaderBg));
}

// At 1200 by 760 the labels start at 10 and 610, and the view gets 760 - 26 - 28 = 706 pixels of
// height. The paths are shortened again from their full text, so widening the window brings
// characters back.
void TCompareForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  const int Half = width() / 2;
  FLeftLabel->setGeometry(LabelMargin, 0, Half - LabelMargin, HeaderHeight);
  FRightLabel->setGeometry(Half + LabelMargin, 0, width() - Half - LabelMargin, HeaderHeight);
  FStatusLabel->setGeometry(LabelMargin, height() - FooterHeight, width() - 2 * LabelMargin, FooterHeight);
  FDiffView->setGeometry(0, HeaderHeight, width(), height() - HeaderHeight - FooterHeight);
  const QString Left = DisplayFileName(FLeftFile), Right = DisplayFileName(FRightFile);
  // Both sides have the same room: at width 1200 it is 600 - 10 - 8 = 582 here and 600 - 18 = 582
  // below.
  FLeftLabel->setText(ShortenFromLeft(Left, FLeftLabel->font(), Half - LabelMargin - 8));
  FRightLabel->setText(ShortenFromLeft(Right, FRightLabel->font(), Half - 18));
}

void TCompareForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  SetDarkTitleBar(this, PaletteIsDark);
  // Keys the view ignores travel up to keyPressEvent.
  FDiffView->setFocus();
}

void ShowFileCompare(const QString& LeftFile, const QString& RightFile) {
  TCompareForm Form(LeftFile, RightFile, QApplication::activeWindow());
  Form.exec();
}
