/*
 * Builds and runs the modal window that shows one file: a file view fills it above a footer with
 * the status, the key hint and the progress of a search. The view reports back through two
 * callbacks, one refreshing the footer and one announcing the end of a search. UpdateStatus picks
 * what the footer shows, and FitFooter then places it by hand from the current width, so a change
 * of text, search state or window size has to end there. Keys go to ViewerKeyDown first, and what
 * it refuses goes on to QDialog.
 */
#include "uViewerForm.h"

#include "uDialogButton.h"
#include "uDialogForm.h"
#include "uDialogs.h"
#include "uFileView.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uThemeStyle.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int FooterHeight = 28;
constexpr int FooterMargin = 10;
constexpr int FooterGap = 12;
// Below this the status is cut no further: the hint gives way instead.
constexpr int ShortStatusWidth = 160;
// A name cut to less than this says too little: then the status is cut at its end instead.
constexpr int ShortNameWidth = 80;
constexpr int FindBarWidth = 100;
constexpr int FindBarHeight = 8;
constexpr int FindPollMs = 100;

// Rounded up, so that a label given this width is not a fraction of a pixel too narrow for its
// text.
int TextWidthOf(const QLabel* Label, const QString& Text) { return int(std::ceil(TextWidth(Label->font(), Text))); }

} // namespace

TViewerForm::TViewerForm(const QString& FileName, QWidget* Owner)
    : QDialog(Owner, Qt::Window), FView(new TFileView(this)) {
  setWindowTitle(DisplayFileName(FileName));
  setModal(true);
  resize(1000, 700);
  if (Owner)
    move(Owner->frameGeometry().center() - rect().center());
  QPalette Colors = palette();
  Colors.setColor(QPalette::Window, SlotColor(tcAppBg));
  setPalette(Colors);
  setAutoFillBackground(true);

  auto* Box = new QVBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  Box->addWidget(FView, 1);
  Box->addWidget(NewFooter());

  FFindTimer.setInterval(FindPollMs);
  connect(&FFindTimer, &QTimer::timeout, this, [this] { ShowFindProgress(); });
  // The callbacks come after NewFooter, whose labels UpdateStatus writes to, and before LoadFile,
  // so that a change reported while loading reaches the footer.
  FView->OnChange = [this](TFileView*) { UpdateStatus(); };
  // The message waits until the view has taken the result in.
  FView->OnFindEnd = [this](TFileView*) {
    // With the form as context, a call still queued when the form is destroyed is dropped.
    QMetaObject::invokeMethod(this, [this] { FindEnded(); }, Qt::QueuedConnection);
  };
  FView->LoadFile(FileName);
}

// The footer's texts are placed by FitFooter, not by a layout: cut to their room, they never ask
// the window for a width of their own.
QWidget* TViewerForm::NewFooter() {
  auto* Footer = new QWidget(this);
  Footer->setFixedHeight(FooterHeight);
  QPalette FooterColors = Footer->palette();
  FooterColors.setColor(QPalette::Window, SlotColor(tcHeaderBg));
  Footer->setPalette(FooterColors);
  Footer->setAutoFillBackground(true);
  FStatus = NewUIText(Footer);
  FHints = NewUIText(Footer);
  SetTextColor(FStatus, tcTextDim);
  SetTextColor(FHints, tcTextDim);
  NewFindBox(Footer);
  return Footer;
}

void TViewerForm::NewFindBox(QWidget* Parent) {
  FFindBox = new QWidget(Parent);
  auto* Row = new QHBoxLayout(FFindBox);
  Row->setContentsMargins(0, 0, 0, 0);
  Row->setSpacing(8);
  FFinding = NewUIText(FFindBox);
  SetTextColor(FFinding, tcTextDim);
  FFindBar = new QProgressBar(FFindBox);
  // Thousandths, the scale of FindProgress: at 456 the bar stands at 456 and the text beside it
  // says 45, the division by 10 dropping the rest.
  FFindBar->setRange(0, 1000);
  FFindBar->setTextVisible(false);
  FFindBar->setFixedSize(FindBarWidth, FindBarHeight);
  const QString Cancel = Translate(QStringLiteral("Dialog.Cancel"));
  FCancelFind = new TDialogButton(Cancel, FFindBox);
  QFont Font = FCancelFind->font();
  SetUIFont(Font);
  FCancelFind->setFont(Font);
  FCancelFind->setFixedSize(int(std::ceil(TextWidth(Font, Cancel))) + 24, FooterHeight - 6);
  FCancelFind->setFocusPolicy(Qt::NoFocus); // the keys stay with the view
  connect(FCancelFind, &QPushButton::clicked, this, [this] { FView->CancelFind(); });
  Row->addWidget(FFinding);
  Row->addWidget(FFindBar);
  Row->addWidget(FCancelFind);
  FFindBox->hide();
}

void TViewerForm::UpdateStatus() {
  FStatusText = FView->StatusText();
  const bool Searching = FView->FindState() == fsSearching;
  FHints->setVisible(!Searching);
  FFindBox->setVisible(Searching);
  if (Searching) {
    // Starting a running timer begins its interval anew, so frequent changes could keep putting
    // off the tick; the progress is therefore also shown directly.
    FFindTimer.start();
    ShowFindProgress();
  } else {
    FFindTimer.stop();
  }
  FitFooter();
}

void TViewerForm::ShowFindProgress() {
  const int Done = FView->FindProgress();
  FFindBar->setValue(Done);
  FFinding->setText(
      TranslateFmt(QStringLiteral("Viewer.Finding"), {QuotedName(FSearchText), QString::number(Done / 10)}));
  FitFooter();
}

void TViewerForm::FitFooter() {
  // For example, a width of 1000 gives a room of 968; beside a hint of 300 the status may take
  // 668. At a width of 400 the room is 368: a long status keeps its 160, and the hint is cut to
  // 208.
  const int Room = width() - 2 * FooterMargin - FooterGap;
  const QString Hint = Translate(QStringLiteral("Viewer.KeyHint"));
  // The find box does not count as visible until the window itself is shown; showEvent fits the
  // footer again through UpdateStatus.
  const int Right = FFindBox->isVisible() ? FFindBox->sizeHint().width() : TextWidthOf(FHints, Hint);
  const int StatusWidth = qMin(TextWidthOf(FStatus, FStatusText), qMax(Room - Right, ShortStatusWidth));
  // In a very narrow window the status alone can exceed the room; the lower bound keeps the right
  // part's width from going negative.
  const int RightWidth = qMax(0, qMin(Right, Room - StatusWidth));
  FStatus->setToolTip(FStatusText);
  FStatus->setText(FittedStatus(StatusWidth));
  FHints->setText(FHints->fontMetrics().elidedText(Hint, Qt::ElideRight, RightWidth));
  FStatus->setGeometry(FooterMargin, 0, StatusWidth, FooterHeight);
  const QRect RightBox(width() - FooterMargin - RightWidth, 0, RightWidth, FooterHeight);
  FHints->setGeometry(RightBox);
  FFindBox->setGeometry(RightBox);
}

// The status in Width: a long name gives way first, in its middle, so the size, mode and counts stay.
QString TViewerForm::FittedStatus(int Width) const {
  if (TextWidthOf(FStatus, FStatusText) <= Width)
    return FStatusText;
  const QString Details = FView->StatusDetails();
  // Without details there is no tail to keep whole, so the entire text is cut in its middle.
  if (Details.isEmpty())
    return FStatus->fontMetrics().elidedText(FStatusText, Qt::ElideMiddle, qMax(0, Width));
  const QString Tail = TFileView::StatusSeparator() + Details;
  // With a width of 300 and a tail of 180 the name gets 120 and is cut in its middle; with a tail
  // of 240 only 60 would remain, so the whole status is cut at its end.
  const int NameWidth = Width - TextWidthOf(FStatus, Tail);
  if (NameWidth < ShortNameWidth)
    return FStatus->fontMetrics().elidedText(FStatusText, Qt::ElideRight, qMax(0, Width));
  return FStatus->fontMetrics().elidedText(DisplayFileName(FView->FileName()), Qt::ElideMiddle, NameWidth) + Tail;
}

void TViewerForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  SetDarkTitleBar(this, PaletteIsDark);
  FView->setFocus();
  UpdateStatus();
}

void TViewerForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  FitFooter();
}

void TViewerForm::AskAndFind() {
  if (InputQuery(Translate(QStringLiteral("Viewer.FindTitle")), Translate(QStringLiteral("Viewer.FindPrompt")),
                 FSearchText))
    Find();
}

// A false from FindNext is reported at once; a search that runs on reports through OnFindEnd and
// FindEnded.
void TViewerForm::Find() {
  if (!FView->FindNext(FSearchText))
    SayNotFound();
}

void TViewerForm::SayNotFound() {
  ShowMessage(TranslateFmt(QStringLiteral("Viewer.NotFound"), {QuotedName(FSearchText)}));
}

// States other than not found and failed bring no message, so a search that found its text ends
// quietly.
void TViewerForm::FindEnded() {
  if (FView->FindState() == fsNotFound)
    SayNotFound();
  else if (FView->FindState() == fsFailed)
    ShowError(TranslateFmt(QStringLiteral("Viewer.FindFailed"), {FView->FindError()}));
}

bool TViewerForm::ViewerKeyDown(quint16 Key, TShiftState Shift) {
  // Letters act in either case: an uppercase one (with Shift) as the lowercase one.
  if (Key >= vkA && Key <= vkZ)
    Shift.setFlag(ssShift, false);
  // Computed after Shift was dropped for letters: Shift+Q still closes the window, while Shift+F3
  // is refused.
  const bool Plain = !(Shift & (ssCtrl | ssAlt | ssCommand | ssShift));
  const bool CtrlOnly = (Shift.testFlag(ssCtrl) || Shift.testFlag(ssCommand)) && !(Shift & (ssAlt | ssShift));
  // Must be tested before the closing keys: during a search the first Escape only cancels it, and
  // the next one closes the window.
  if (Plain && Key == vkEscape && FView->FindState() == fsSearching)
    FView->CancelFind();
  else if (Plain && (Key == vkEscape || Key == vkF3 || Key == vkF10 || Key == vkQ))
    close();
  else if (Plain && (Key == vkF4 || Key == vkH))
    FView->ToggleHex();
  else if (Plain && Key == vkD)
    FView->ToggleDiff();
  else if ((Plain && Key == vkF7) || (CtrlOnly && Key == vkF))
    AskAndFind();
  else if (Shift == TShiftState(ssShift) && Key == vkF7)
    FSearchText.isEmpty() ? AskAndFind() : Find();
  else
    return false;
  return true;
}

void TViewerForm::keyPressEvent(QKeyEvent* Event) {
  auto [Key, KeyChar, Shift] = KeyEventToKey(*Event);
  if (ViewerKeyDown(Key, Shift))
    Event->accept();
  else
    QDialog::keyPressEvent(Event);
}

// Returns only once the window is closed, as the form lives on the stack and exec blocks. The
// constructor has already called LoadFile when the diff is asked for.
void ShowViewer(const QString& FileName, bool StartInDiff) {
  TViewerForm Form(FileName, DialogOwner());
  if (StartInDiff)
    Form.View()->ToggleDiff();
  Form.exec();
}
