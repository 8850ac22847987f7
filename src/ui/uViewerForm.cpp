#include "uViewerForm.h"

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
#include <QVBoxLayout>

namespace {

constexpr int FooterHeight = 28;
const QString HintSeparator = QStringLiteral("    ");

} // namespace

TViewerForm::TViewerForm(const QString& FileName, QWidget* Owner)
    : QDialog(Owner, Qt::Window), FView(new TFileView(this)), FStatus(nullptr) {
  setWindowTitle(DisplayFileName(FileName));
  setModal(true);
  resize(1000, 700);
  if (Owner)
    move(Owner->frameGeometry().center() - rect().center());
  QPalette Colors = palette();
  Colors.setColor(QPalette::Window, SlotColor(tcAppBg));
  setPalette(Colors);
  setAutoFillBackground(true);

  auto* Footer = new QWidget(this);
  Footer->setFixedHeight(FooterHeight);
  QPalette FooterColors = Footer->palette();
  FooterColors.setColor(QPalette::Window, SlotColor(tcHeaderBg));
  Footer->setPalette(FooterColors);
  Footer->setAutoFillBackground(true);
  auto* FooterBox = new QHBoxLayout(Footer);
  FooterBox->setContentsMargins(10, 0, 10, 0);
  FStatus = NewUIText(Footer);
  SetTextColor(FStatus, tcTextDim);
  FooterBox->addWidget(FStatus, 1);

  auto* Box = new QVBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  Box->addWidget(FView, 1);
  Box->addWidget(Footer);

  FView->OnChange = [this](TFileView*) { UpdateStatus(); };
  FView->LoadFile(FileName);
}

// The status is cut with an ellipsis where the window is too narrow for it.
void TViewerForm::UpdateStatus() {
  const QString Text = FView->StatusText() + HintSeparator + Translate(QStringLiteral("Viewer.KeyHint"));
  FStatus->setToolTip(Text);
  FStatus->setText(QFontMetrics(FStatus->font()).elidedText(Text, Qt::ElideRight, qMax(0, FStatus->width())));
}

void TViewerForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  SetDarkTitleBar(this, PaletteIsDark);
  FView->setFocus();
  UpdateStatus();
}

void TViewerForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  UpdateStatus();
}

void TViewerForm::AskAndFind() {
  if (InputQuery(Translate(QStringLiteral("Viewer.FindTitle")), Translate(QStringLiteral("Viewer.FindPrompt")),
                 FSearchText))
    Find();
}

void TViewerForm::Find() {
  if (!FView->FindNext(FSearchText))
    ShowMessage(TranslateFmt(QStringLiteral("Viewer.NotFound"), {FSearchText}));
}

bool TViewerForm::ViewerKeyDown(quint16 Key, TShiftState Shift) {
  // Letters act in either case: an uppercase one (with Shift) as the lowercase one.
  if (Key >= vkA && Key <= vkZ)
    Shift.setFlag(ssShift, false);
  const bool Plain = !(Shift & (ssCtrl | ssAlt | ssCommand | ssShift));
  const bool CtrlOnly = (Shift.testFlag(ssCtrl) || Shift.testFlag(ssCommand)) && !(Shift & (ssAlt | ssShift));
  if (Plain && (Key == vkEscape || Key == vkF3 || Key == vkF10 || Key == vkQ))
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
  quint16 Key = 0;
  QChar KeyChar;
  TShiftState Shift;
  KeyEventToKey(*Event, Key, KeyChar, Shift);
  if (ViewerKeyDown(Key, Shift))
    Event->accept();
  else
    QDialog::keyPressEvent(Event);
}

void ShowViewer(const QString& FileName, bool StartInDiff) {
  TViewerForm Form(FileName, DialogOwner());
  if (StartInDiff)
    Form.View()->ToggleDiff();
  Form.exec();
}
