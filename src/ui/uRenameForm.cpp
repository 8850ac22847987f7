/*
 * Lets the user set up the renaming of many files and see the outcome before a file is touched. A
 * change to any of the controls runs Replan, which reads them through Options, gets a new plan
 * from PlanRenames and writes it into the preview rows, the status line and the enabled state of
 * the rename button. The rows are made once, one per file, and matched to the plan by index.
 * MultiRename shows the window, copies the plan out of it on mrOk and applies that copy through
 * RunWithProgress.
 */
#include "uRenameForm.h"

#include "uDialogs.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uProgressForm.h"
#include "uTheme.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace {

constexpr int TopHeight = 124;
constexpr int RowLabelHeight = 22;
constexpr int EditHeight = 28;
constexpr int PreviewRowHeight = 24;
constexpr int LeftX = 12;
constexpr int RowLabelWidth = 130;
constexpr int EditX = 150;
constexpr QRgb HintColor = 0xFF808080;
// The order has to follow the values of TCaseMode: Options casts the index of the chosen entry
// straight to that type.
const char* const CaseKeys[] = {"Rename.CaseKeep", "Rename.CaseLower", "Rename.CaseUpper", "Rename.CaseTitle"};

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

QLabel* NewLabel(QWidget* Parent, const QString& Caption, QRect Place) {
  auto* Label = new QLabel(Caption, Parent);
  Label->setTextFormat(Qt::PlainText);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label->setGeometry(Place);
  return Label;
}

// Blanks around the number are ignored, so " 5 " gives 5. Empty text, "abc" or a number too large
// for an int gives 1, but "0" and "-2" are numbers and come back as they are.
int NumberOr1(const QLineEdit* Edit) {
  bool Ok = false;
  const int Value = Edit->text().trimmed().toInt(&Ok);
  return Ok ? Value : 1;
}

} // namespace

TRenameForm::TRenameForm(const QStringList& AFiles, QWidget* Owner)
    : TDialogForm(TranslateCount(AFiles.size(), QStringLiteral("Rename.TitleOne"), QStringLiteral("Rename.Title"),
                                 {QString::number(AFiles.size())}),
                  Owner),
      FFiles(AFiles) {
  setMinimumWidth(FormWidth);
  setMaximumWidth(QWIDGETSIZE_MAX);
  resize(FormWidth, FormHeight);

  auto* Middle = new QVBoxLayout(Content());
  Middle->setContentsMargins(LeftX, 0, LeftX, 0);
  Middle->setSpacing(0);
  Middle->addWidget(BuildTopArea());
  FPreviewList = new QListWidget(Content());
  FPreviewList->setSelectionMode(QAbstractItemView::NoSelection);
  FPreviewList->setUniformItemSizes(true);
  // A long name is cut in its middle: the old name's start and the problem at the end stay in sight.
  FPreviewList->setTextElideMode(Qt::ElideMiddle);
  // The rows have to exist before the first Replan, which looks them up by index and only fills
  // them.
  for (qsizetype I = 0; I < FFiles.size(); ++I) {
    auto* Row = new QListWidgetItem(FPreviewList);
    Row->setSizeHint({0, PreviewRowHeight});
  }
  Middle->addWidget(FPreviewList, 1);

  FStatusLabel = NewLabel(ButtonBar(), QString(), {});
  // With stretch 1 at position 0 the status text takes the free width to the left of the buttons.
  // The cast needs the button bar to have a box layout.
  static_cast<QBoxLayout*>(ButtonBar()->layout())->insertWidget(0, FStatusLabel, 1);
  AddButton(Text("Dialog.Cancel"), mrCancel, false, true);
  FRenameButton = AddButton(Text("Rename.Ok"), mrOk, true, false);

  // Connected only now, when the controls hold their first values and the list, the status label
  // and the button exist: Replan uses all of them. The first plan comes from the direct call
  // below.
  for (QLineEdit* Edit :
       {FMaskEdit, FSearchEdit, FReplaceEdit, FCounterStartEdit, FCounterStepEdit, FCounterDigitsEdit})
    connect(Edit, &QLineEdit::textChanged, this, [this] { Replan(); });
  connect(FRegexBox, &QCheckBox::toggled, this, [this] { Replan(); });
  connect(FCaseBox, &QComboBox::currentIndexChanged, this, [this] { Replan(); });
  Replan();
}

QLineEdit* TRenameForm::AddRow(QWidget* Area, const char* LabelKey, int LabelX, int LabelW, int Y, int EditLeft,
                               int EditWidth, const QString& Value) {
  // The label is lower than the edit and starts 4 pixels further down, which brings their middles
  // to about the same height: for Y = 46 the edit covers 46 to 74 and the label 50 to 72.
  NewLabel(Area, Text(LabelKey), {LabelX, Y + 4, LabelW, RowLabelHeight});
  auto* Edit = new QLineEdit(Value, Area);
  Edit->setGeometry(EditLeft, Y, EditWidth, EditHeight);
  return Edit;
}

// Three rows at fixed places: mask and the tokens; search, replace and the regular expression;
// letter case and the counter.
QWidget* TRenameForm::BuildTopArea() {
  auto* Area = new QWidget(Content());
  // The controls are placed by hand without a layout, so the area cannot work out its own height.
  // The last row ends at 82 + 28 = 110, within the 124 set here; a further row needs a larger
  // TopHeight.
  Area->setFixedHeight(TopHeight);
  const int Row1 = 10, Row2 = 46, Row3 = 82;
  FMaskEdit = AddRow(Area, "Rename.Mask", LeftX, RowLabelWidth, Row1, EditX, 300, DefaultMask);
  QLabel* Hint = NewLabel(Area, Text("Rename.Tokens"), {460, Row1 + 4, 350, RowLabelHeight});
  QPalette HintColors = Hint->palette();
  HintColors.setColor(QPalette::WindowText, QColor::fromRgba(HintColor));
  Hint->setPalette(HintColors);

  FSearchEdit = AddRow(Area, "Rename.Search", LeftX, RowLabelWidth, Row2, EditX, 200, QString());
  FReplaceEdit = AddRow(Area, "Rename.Replace", 362, 100, Row2, 466, 200, QString());
  FRegexBox = new QCheckBox(Text("Rename.Regex"), Area);
  FRegexBox->setGeometry(680, Row2 + 2, 200, 24);

  NewLabel(Area, Text("Rename.Case"), {LeftX, Row3 + 4, RowLabelWidth, RowLabelHeight});
  FCaseBox = new QComboBox(Area);
  for (const char* Key : CaseKeys)
    FCaseBox->addItem(Text(Key));
  FCaseBox->setGeometry(EditX, Row3, 200, EditHeight);
  const QString One = QStringLiteral("1");
  FCounterStartEdit = AddRow(Area, "Rename.CounterStart", 362, 100, Row3, 466, 60, One);
  FCounterStepEdit = AddRow(Area, "Rename.CounterStep", 536, 50, Row3, 588, 50, One);
  FCounterDigitsEdit = AddRow(Area, "Rename.CounterDigits", 648, 60, Row3, 710, 50, One);
  return Area;
}

TRenameOptions TRenameForm::Options() const {
  TRenameOptions O;
  O.Mask = FMaskEdit->text();
  O.Search = FSearchEdit->text();
  O.Replace = FReplaceEdit->text();
  O.Regex = FRegexBox->isChecked();
  // A combo box without a current entry reports -1, which counts as the first mode here.
  O.CaseMode = TCaseMode(std::max(FCaseBox->currentIndex(), 0));
  O.CounterStart = NumberOr1(FCounterStartEdit);
  O.CounterStep = NumberOr1(FCounterStepEdit);
  // Only the digits are limited: "0" and "-3" both become 1, and too large a number becomes
  // MaxCounterDigits. Start and step may be zero or negative.
  O.CounterDigits = std::clamp(NumberOr1(FCounterDigitsEdit), 1, MaxCounterDigits);
  return O;
}

QString TRenameForm::PreviewLine(const TRenameItem& Item) const {
  const QString Line =
      DisplayFileName(LastComponent(Item.Path)) + u' ' + Text("Rename.Arrow") + u' ' + DisplayFileName(Item.NewName);
  if (Item.Error.isEmpty())
    return Line;
  // The mark stands in front and again before the error text, so that a line cut in its middle
  // still shows it at the start.
  const QString Mark = Text("Rename.ErrorMark");
  return Mark + u' ' + Line + u' ' + Mark + u' ' + Item.Error;
}

// Nothing touches the disk here: the plan is made again from scratch and only shown.
void TRenameForm::Replan() {
  FItems = PlanRenames(FFiles, Options());
  int Changed = 0, Errors = 0;
  for (qsizetype I = 0; I < FItems.size(); ++I) {
    const TRenameItem& Item = FItems[I];
    QListWidgetItem* Row = FPreviewList->item(int(I));
    Row->setText(PreviewLine(Item));
    Row->setToolTip(Row->text());
    // No foreground at all, rather than an empty brush, which would paint the text invisible.
    Row->setData(Qt::ForegroundRole, Item.Error.isEmpty() ? QVariant() : QColor::fromRgba(ErrorTextColor()));
    // An item with a problem counts as a problem only, even if its name would change. Of five
    // items with one problem and two unchanged names, Changed is 2 and Errors is 1.
    if (!Item.Error.isEmpty())
      ++Errors;
    else if (Item.IsChanged())
      ++Changed;
  }
  FStatusLabel->setText(
      TranslateFmt(QStringLiteral("Rename.Status"),
                   {CountText(FItems.size(), QStringLiteral("Rename.ItemOne"), QStringLiteral("Rename.Items")),
                    FormatCount(Changed),
                    CountText(Errors, QStringLiteral("Rename.ProblemOne"), QStringLiteral("Rename.Problems"))}));
  // One problem blocks the whole batch, and so does a plan that changes no name.
  FRenameButton->setEnabled(Changed > 0 && Errors == 0);
}

void TRenameForm::showEvent(QShowEvent* Event) {
  TDialogForm::showEvent(Event);
  // Set after the base class has handled the event, so that the focus ends up here; with the whole
  // mask selected, typing replaces it.
  FMaskEdit->setFocus();
  FMaskEdit->selectAll();
}

bool MultiRename(const QStringList& Files) {
  if (Files.isEmpty())
    return false;
  QList<TRenameItem> Items;
  {
    // The form lives only in this block, so it is gone before the job starts; Items is a copy
    // because the form's own plan goes with it.
    TRenameForm Form(Files);
    if (Form.ShowModal() != mrOk)
      return false;
    Items = Form.Items();
  }
  QStringList Failures;
  TFileOperation Job;
  // Capturing by reference works because the call returns only when the work has ended. Failures
  // that ApplyRenames returns arrive in Failures, while an exception that ends the work becomes a
  // line in the errors of Job, hence the joining below.
  RunWithProgress(Translate(QStringLiteral("Rename.Working")), Job, [&] { Failures = ApplyRenames(Items); });
  Failures += Job.Errors();
  if (!Failures.isEmpty())
    ShowErrorBox(Translate(QStringLiteral("Rename.Failed")) + QStringLiteral("\n\n") + Failures.join(u'\n'));
  return true;
}
