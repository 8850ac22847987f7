/*
 * Lays out a settings page from nested boxes: FBox stacks the top strip, the middle and the
 * bottom, FMiddle puts the main control left of the button column, and FSide stacks the buttons.
 * The constructor makes the frame with the empty button column, and the Add and Set methods insert
 * their parts at the right index. The static helpers place controls in a strip by coordinates,
 * outside any layout.
 */
#include "uSettingsPage.h"

#include "uDialogButton.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

constexpr int SideButtonHeight = 30;
constexpr int SideButtonGap = 6;
constexpr int RowHeight = 28;
constexpr int CheckBoxHeight = 24;
// A row's label is placed 2 below its control (12 against 10); centred in the control's height
// instead, the two texts share a line.
constexpr int LabelDrop = 2;

// A caption shown as it is: '&' would otherwise mark a mnemonic and vanish.
QString PlainCaption(QString Text) { return Text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Control with Margins of its own around it.
QLayout* WithMargins(QWidget* Control, const QMargins& Margins) {
  // The holder has no parent yet; the box layout it is added to takes ownership of it and gives
  // Control the page as its parent.
  auto* Holder = new QVBoxLayout;
  Holder->setContentsMargins(Margins);
  Holder->addWidget(Control);
  return Holder;
}

} // namespace

TSettingsPage::TSettingsPage(QWidget* Parent, int SideWidth)
    : QWidget(Parent), FBox(new QVBoxLayout(this)), FMiddle(new QHBoxLayout), FSide(new QVBoxLayout) {
  FBox->setContentsMargins(0, 0, 0, 0);
  FBox->setSpacing(0);
  FBox->addLayout(FMiddle, 1);
  FMiddle->setContentsMargins(0, 0, 0, 0);
  FMiddle->setSpacing(0);
  auto* Column = new QWidget(this);
  // The right margin lies inside the column, so it is added to the width: a SideWidth of 100 makes
  // a column of 108 and leaves the buttons their 100.
  Column->setFixedWidth(SideWidth + PageMargin);
  Column->setLayout(FSide);
  FSide->setContentsMargins(0, PageMargin, PageMargin, PageMargin);
  FSide->setSpacing(SideButtonGap);
  // Takes the spare height and so keeps the buttons at the top. It must stay the last item, as
  // AddSideButton counts on it.
  FSide->addStretch(1);
  FMiddle->addWidget(Column);
}

QWidget* TSettingsPage::AddTopStrip(int Height) {
  auto* Strip = new QWidget(this);
  Strip->setFixedHeight(Height);
  // Index 0 puts the strip above the middle, even when a bottom control was added earlier.
  FBox->insertWidget(0, Strip);
  return Strip;
}

void TSettingsPage::SetMain(QWidget* Control, const QMargins& Margins) {
  // Goes in before the button column, and as the only part with a stretch it takes the width that
  // is left.
  FMiddle->insertLayout(0, WithMargins(Control, Margins), 1);
}

void TSettingsPage::AddBottom(QWidget* Control, const QMargins& Margins) {
  FBox->addLayout(WithMargins(Control, Margins));
}

QPushButton* TSettingsPage::AddSideButton(const QString& Caption, const std::function<void()>& OnClick) {
  auto* Button = new TDialogButton(PlainCaption(Caption), FSide->parentWidget());
  Button->setFixedHeight(SideButtonHeight);
  connect(Button, &QPushButton::clicked, this, OnClick);
  // Just before the closing stretch: with two buttons there the count is 3, and the new one goes
  // in at index 2.
  FSide->insertWidget(FSide->count() - 1, Button);
  return Button;
}

QLabel* TSettingsPage::AddRowLabel(QWidget* Strip, const QString& Text, int X, int Y) {
  auto* Label = new QLabel(Text, Strip);
  Label->setTextFormat(Qt::PlainText);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A label given Y 12 beside a control given 10 lands at 10, and with the same height the two
  // centre on one line. At X 12 it is 200 - 12 - 8 = 180 wide.
  Label->setGeometry(X, Y - LabelDrop, ControlX - X - PageMargin, RowHeight);
  return Label;
}

QComboBox* TSettingsPage::AddCombo(QWidget* Strip, int X, int Y) {
  auto* Box = new QComboBox(Strip);
  Box->setGeometry(X, Y, ComboWidth, RowHeight);
  return Box;
}

QCheckBox* TSettingsPage::AddCheckBox(QWidget* Strip, const QString& Caption, int X, int Y, int Width) {
  auto* Box = new QCheckBox(PlainCaption(Caption), Strip);
  Box->setGeometry(X, Y, Width, CheckBoxHeight);
  return Box;
}

QLabel* TSettingsPage::NewWrappingLabel(QWidget* Parent, const QString& Text) {
  auto* Label = new QLabel(Text, Parent);
  // QLabel would otherwise guess the format and read a text with tags in it as markup.
  Label->setTextFormat(Qt::PlainText);
  Label->setWordWrap(true);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return Label;
}
