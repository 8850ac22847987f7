/*
 * Builds small modal dialogs from two areas. Content controls are placed by hand at the running
 * offset FY, which Place moves down after each one, while the buttons sit in a layout of their
 * own. A caller adds controls and buttons, calls FitHeight once the content is complete, and then
 * ShowModal. Clicks, a double click in a list and closing the frame all end in done, whose code
 * ShowModal returns.
 */
#include "uDialogForm.h"

#include "uDialogButton.h"

#include "uTheme.h"
#include "uThemeStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

namespace {

// A QPointer turns null when the widget is destroyed, and DialogOwner then falls back to the
// active window.
QPointer<QWidget> Owner;

constexpr int MinButtonWidth = 110;
constexpr int ButtonPadding = 44;
constexpr int ButtonGap = 6;

// A caption shown as it is: '&' would otherwise mark a mnemonic and vanish.
QString PlainCaption(const QString& Text) {
  // "Save & quit" becomes "Save && quit", which Qt draws with a single '&'.
  QString Result = Text;
  return Result.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

constexpr int RowHeight = 24;
constexpr int SecondTextMargin = 8;
constexpr int SecondTextGap = 16;

// Rows of RowHeight; the second text stands right-aligned, dimmed unless the row is selected, and
// takes at most half the row; the first text is cut short before it.
class TRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), RowHeight};
  }

  // The style draws the background, the selection and the shortened first text in one call; the
  // second text is then painted on top. Rows without a second text take the standard path.
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const QString Second = Index.data(SecondTextRole).toString();
    if (Second.isEmpty()) {
      QStyledItemDelegate::paint(Painter, Option, Index);
      return;
    }
    // A copy, because the text is shortened for drawing only; the model's data stays whole.
    QStyleOptionViewItem Row = Option;
    initStyleOption(&Row, Index);
    const QFontMetrics Metrics(Row.font);
    // Rounded up plus one pixel, so that a text that fits is not elided through rounding: 40.2
    // gives 42.
    const int Natural = int(std::ceil(QFontMetricsF(Row.font).horizontalAdvance(Second))) + 1;
    const int Width = std::min(Natural, Row.rect.width() / 2);
    // With a row from 0 to 299 and a width of 42, the second text starts at 299 - 8 - 42 = 249,
    // and the first gets 249 - 16 = 233 pixels.
    const QRect SecondRect(Row.rect.right() - SecondTextMargin - Width, Row.rect.top(), Width, Row.rect.height());
    Row.text = Metrics.elidedText(Row.text, Qt::ElideRight, SecondRect.left() - SecondTextGap - Row.rect.left());
    const QWidget* View = Option.widget;
    (View ? View->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &Row, Painter, View);
    const bool Selected = Row.state.testFlag(QStyle::State_Selected);
    // The same painter goes on to draw other rows, so the font and pen must not leak into them.
    Painter->save();
    Painter->setFont(Row.font);
    Painter->setPen(Row.palette.color(Selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    Painter->drawText(SecondRect, Qt::AlignRight | Qt::AlignVCenter,
                      Metrics.elidedText(Second, Qt::ElideRight, SecondRect.width()));
    Painter->restore();
  }
};

QPalette DialogColors(QPalette Colors) {
  const auto Slot = [](TThemeColor C) { return QColor::fromRgba(Palette[C]); };
  Colors.setColor(QPalette::Window, Slot(tcAppBg));
  Colors.setColor(QPalette::WindowText, Slot(tcTextMain));
  Colors.setColor(QPalette::Base, Slot(tcEditBg));
  Colors.setColor(QPalette::Text, Slot(tcTextMain));
  Colors.setColor(QPalette::PlaceholderText, Slot(tcTextDim));
  // Has to follow the WindowText line above: setColor without a group sets all groups and would
  // overwrite the disabled colour.
  Colors.setColor(QPalette::Disabled, QPalette::WindowText, Slot(tcTextDim));
  // A list draws its selection as inactive whenever it lacks the focus, and in a dialog the focus is
  // often elsewhere (the palette's filter edit): the chosen row still is the active choice.
  for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
    Colors.setColor(Group, QPalette::Highlight, Slot(tcSelActive));
    Colors.setColor(Group, QPalette::HighlightedText, Slot(tcSelText));
  }
  return Colors;
}

} // namespace

void SetDialogOwner(QWidget* AOwner) { Owner = AOwner; }

// A dialog opened from a modal window (the viewer, a dialog) belongs to it: owned by the main window it
// would bring that window up over the modal one.
QWidget* DialogOwner() {
  if (QWidget* Modal = QApplication::activeModalWidget())
    return Modal;
  return Owner ? Owner.data() : QApplication::activeWindow();
}

TDialogForm::TDialogForm(const QString& ACaption, QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      FButtonBar(new QWidget(this)), FContent(new QWidget(this)) {
  setWindowTitle(ACaption);
  setModal(true);
  // Set before any control is added: the children inherit this font, and AddButton and AddLabel
  // measure with it.
  QFont Font = font();
  SetUIFont(Font);
  setFont(Font);
  setPalette(DialogColors(palette()));
  setAutoFillBackground(true);

  auto* Bar = new QHBoxLayout(FButtonBar);
  // The right margin of 10 + 6 equals Margin, so the last button ends 16 pixels from the edge. The
  // stretch pushes the buttons to the right.
  Bar->setContentsMargins(Margin, 12, 10 + ButtonGap, 12);
  Bar->setSpacing(ButtonGap);
  Bar->addStretch(1);
  FButtonBar->setFixedHeight(ButtonBarHeight);

  auto* Frame = new QVBoxLayout(this);
  Frame->setContentsMargins(0, 0, 0, 0);
  Frame->setSpacing(0);
  Frame->addWidget(FContent, 1);
  Frame->addWidget(FButtonBar);
  // Only the width is fixed here; the height is left to FitHeight.
  setFixedWidth(ClientWidth);
}

QPushButton* TDialogForm::AddButton(const QString& ACaption, TModalResult AResult, bool IsDefault, bool IsCancel) {
  auto* Button = new TDialogButton(PlainCaption(ACaption), FButtonBar);
  // Measured on the caption as given, since a doubled '&' shows as one. A text 100 pixels wide
  // gives a button of 144; one of 20 gets the minimum of 110.
  const int TextW = int(std::ceil(TextWidth(Button->font(), ACaption)));
  Button->setFixedSize(std::max(MinButtonWidth, TextW + ButtonPadding), ButtonBarHeight - 24);
  FButtonBar->layout()->addWidget(Button);
  if (AResult != mrNone)
    connect(Button, &QPushButton::clicked, this, [this, AResult] { done(AResult); });
  if (IsDefault) {
    Button->setDefault(true);
    FDefaultButton = Button;
  }
  if (IsCancel)
    FCancelButton = Button;
  // Repeated for each button, because the default one may be added after others.
  OrderButtonTabs();
  return Button;
}

// The default button comes first in the tab order, the others follow in the order they were added.
void TDialogForm::OrderButtonTabs() {
  if (!FDefaultButton)
    return;
  QWidget* Previous = FDefaultButton;
  // Children are found in the order they were added. With Yes, No and Cancel, where No is the
  // default, the tab order becomes No, Yes, Cancel.
  for (QPushButton* Button : FButtonBar->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    if (Button == FDefaultButton)
      continue;
    setTabOrder(Previous, Button);
    Previous = Button;
  }
}

// The box is 100000 high so that only its width limits the text. An empty text has no height of
// its own and gets that of one line.
int TDialogForm::LabelHeight(const QFont& Font, const QString& AText) {
  const QFontMetrics Metrics(Font);
  const QRect Box = Metrics.boundingRect(QRect(0, 0, ContentWidth, 100000), Qt::TextWordWrap, AText);
  return std::max(Box.height(), Metrics.height()) + 4;
}

QLabel* TDialogForm::AddLabel(const QString& AText, bool Bold) {
  auto* Label = new QLabel(FContent);
  QFont Font = Label->font();
  // Bold before measuring: wider letters can wrap into more lines.
  Font.setBold(Bold);
  Label->setFont(Font);
  // Plain text keeps '<' or a tag in a caption or file name from being read as markup.
  Label->setTextFormat(Qt::PlainText);
  Label->setWordWrap(true);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label->setText(AText);
  Place(Label, ContentWidth, LabelHeight(Font, AText), 6);
  return Label;
}

QLineEdit* TDialogForm::AddEdit(const QString& AText) {
  auto* Edit = new QLineEdit(AText, FContent);
  Place(Edit, ContentWidth, 28, 10);
  return Edit;
}

QCheckBox* TDialogForm::AddCheckBox(const QString& ACaption, bool AChecked) {
  auto* Box = new QCheckBox(PlainCaption(ACaption), FContent);
  Box->setChecked(AChecked);
  Place(Box, ContentWidth, 24, 8);
  return Box;
}

void TDialogForm::AddSpace(qreal H) { FY += H; }

QListWidget* TDialogForm::AddListBox(int Width, int Height, qreal After) {
  auto* List = new QListWidget(FContent);
  List->setItemDelegate(new TRowDelegate(List));
  List->setUniformItemSizes(true);
  connect(List, &QListWidget::itemDoubleClicked, this, [this, List] {
    // A double click can leave the row unselected, for instance where the selection is toggled or
    // switched off; the window then stays open.
    if (SelectedRow(List) >= 0)
      done(mrOk);
  });
  Place(List, Width, Height, After);
  return List;
}

// The current item can exist without being selected, so both are checked.
int TDialogForm::SelectedRow(const QListWidget* List) {
  const QListWidgetItem* Item = List->currentItem();
  return Item && Item->isSelected() ? List->row(Item) : -1;
}

// FY keeps its fraction and only the position is rounded, so rounding errors do not add up. An
// edit placed first stands at 16 and moves FY to 16 + 28 + 10 = 54.
void TDialogForm::Place(QWidget* Control, int Width, int Height, qreal After) {
  Control->setGeometry(Margin, int(std::lround(FY)), Width, Height);
  FY += Height + After;
}

// That single edit gives a height of 54 + 54 = 108. This also resets the width to ClientWidth, so
// SetClientWidth takes effect only when called afterwards.
void TDialogForm::FitHeight() { setFixedSize(ClientWidth, int(std::ceil(FY)) + ButtonBarHeight); }

void TDialogForm::SetClientWidth(int Width) { setFixedWidth(Width); }

// The cast holds because the closing paths here pass a TModalResult to done. The reject override
// matters for this: QDialog's own would return 0, which is mrNone.
TModalResult TDialogForm::ShowModal() { return TModalResult(exec()); }

void TDialogForm::keyPressEvent(QKeyEvent* Event) {
  // Without a cancel button Escape is swallowed, as QDialog would otherwise close the window.
  // Going through click means a disabled cancel button blocks Escape too.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
    if (FCancelButton)
      FCancelButton->click();
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

void TDialogForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // The palette does not reach the window frame, so its title bar is set separately at each show.
  SetDarkTitleBar(this, PaletteIsDark);
}

// Closing the window by its frame.
void TDialogForm::reject() { done(mrCancel); }
