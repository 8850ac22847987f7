/*
 * Lets the user edit two sets of colour overrides and a few options on copies, which reach a
 * configuration only through WriteTo. The constructor fills the controls with FLoading set, then
 * clears it and fills the list through RefreshColors. A later change of theme, palette or slot
 * alters FEditingDark or FOverrides first and then calls RefreshColors, which rebuilds row texts,
 * swatches and preview from them. List row, slot number and TThemeColor value are the same number
 * throughout.
 */
#include "uAppearancePage.h"

#include "uAppConfig.h"
#include "uColorChooser.h"
#include "uLang.h"
#include "uThemePreview.h"
#include "uThemeStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

constexpr int TopHeight = 140;
constexpr int PreviewHeight = 134;
constexpr int SideWidth = 150;
constexpr int SlotRowHeight = 26;
constexpr int CheckWidth = 300;
// The swatch of a slot row: its margins left, top, right and bottom, and its width.
constexpr QMargins SwatchMargins(6, 4, 10, 4);
constexpr int SwatchWidth = 36;
constexpr QRgb SwatchOutline = 0xFF808080;
// The entries of the palette chooser.
constexpr int DarkEntry = 0;
// These run opposite to FOverrides, where 0 is light and 1 is dark, so an entry index must not be
// used to index the overrides.
constexpr int LightEntry = 1;

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// A slot row: its swatch in the colour of the item's decoration, then its text.
class TSwatchDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return {QStyledItemDelegate::sizeHint(Option, Index).width(), SlotRowHeight};
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem Row = Option;
    initStyleOption(&Row, Index);
    const QString Caption = Row.text;
    // With text, icon and the decoration flag gone, the style draws only the row's background and
    // selection; otherwise it would paint its own icon and caption under the ones drawn below.
    Row.text.clear();
    Row.icon = QIcon();
    Row.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* View = Option.widget;
    (View ? View->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &Row, Painter, View);

    const QRect Swatch(Row.rect.left() + SwatchMargins.left(), Row.rect.top() + SwatchMargins.top(), SwatchWidth,
                       Row.rect.height() - SwatchMargins.top() - SwatchMargins.bottom());
    Painter->save();
    Painter->fillRect(Swatch, Index.data(Qt::DecorationRole).value<QColor>());
    Painter->setPen(QColor::fromRgba(SwatchOutline));
    // drawRect with a one-pixel pen reaches one pixel past the width and height, so the outline is
    // drawn one smaller to stay on the filled area.
    Painter->drawRect(Swatch.adjusted(0, 0, -1, -1));
    const bool Selected = Row.state.testFlag(QStyle::State_Selected);
    Painter->setPen(Row.palette.color(Selected ? QPalette::HighlightedText : QPalette::Text));
    // The text starts after the swatch and its right margin, 6 + 36 + 10 = 52 pixels from the
    // row's left edge, and is cut with an ellipsis where the row ends.
    const QRect Place = Row.rect.adjusted(Swatch.right() + 1 + SwatchMargins.right() - Row.rect.left(), 0, 0, 0);
    Painter->drawText(Place, Qt::AlignLeft | Qt::AlignVCenter,
                      Row.fontMetrics.elidedText(Caption, Qt::ElideRight, Place.width()));
    Painter->restore();
  }
};

} // namespace

TAppearancePage::TAppearancePage(QWidget* Parent, const TAppConfig& Config)
    : TSettingsPage(Parent, SideWidth), FOverrides(Config.ColorOverrides), FEditingDark(Config.IsDark()) {
  BuildTopStrip(Config);
  FColorList = new QListWidget(this);
  FColorList->setItemDelegate(new TSwatchDelegate(FColorList));
  FColorList->setUniformItemSizes(true);
  // Rows start empty and get text and colour from RefreshColors; there is one per slot, in slot
  // order, so the current row is the slot to edit.
  for (int Slot = 0; Slot < ThemeColorCount; ++Slot)
    FColorList->addItem(QString());
  FColorList->setCurrentRow(0);
  connect(FColorList, &QListWidget::itemDoubleClicked, this, [this] { ChangeColor(); });
  SetMain(FColorList, QMargins(PageMargin, PageMargin, PageMargin, PageMargin));
  FPreview = new TThemePreview(this);
  FPreview->setFixedHeight(PreviewHeight);
  AddBottom(FPreview, QMargins(PageMargin, PageMargin, PageMargin, PageMargin));
  AddSideButton(Text("Settings.ChangeColor"), [this] { ChangeColor(); });
  AddSideButton(Text("Settings.ResetColor"), [this] { ResetColor(); });
  AddSideButton(Text("Settings.ResetAllColors"), [this] { ResetAllColors(); });
  // Has to come before RefreshColors, which returns at once while FLoading is set and would leave
  // the rows blank.
  FLoading = false;
  RefreshColors();
}

void TAppearancePage::BuildTopStrip(const TAppConfig& Config) {
  QWidget* Strip = AddTopStrip(TopHeight);
  AddRowLabel(Strip, Text("Settings.Theme"), PageMargin, 12);
  FThemeBox = AddCombo(Strip, ControlX, 10);
  // The entry's position is read back as a TThemeMode value in WriteTo and ThemeChanged, so this
  // order has to follow the values of that type.
  for (const TThemeMode Mode : {tmSystem, tmDark, tmLight})
    FThemeBox->addItem(ThemeModeCaption(Mode));
  FThemeBox->setCurrentIndex(Config.ThemeMode);
  FHiddenBox = AddCheckBox(Strip, Text("Settings.ShowHidden"), PageMargin, 46, CheckWidth);
  FHiddenBox->setChecked(Config.ShowHidden);
  FGitBox = AddCheckBox(Strip, Text("Settings.ShowGit"), 320, 46, CheckWidth);
  FGitBox->setChecked(Config.ShowGit);
  FNumberOrderBox = AddCheckBox(Strip, Text("Settings.NumberOrder"), PageMargin, 76, 2 * CheckWidth);
  FNumberOrderBox->setChecked(Config.NumberAwareNames);
  AddRowLabel(Strip, Text("Settings.PaletteToEdit"), PageMargin, 108);
  FPaletteBox = AddCombo(Strip, ControlX, 106);
  FPaletteBox->addItem(Text("Settings.PaletteDark"));
  FPaletteBox->addItem(Text("Settings.PaletteLight"));
  FPaletteBox->setCurrentIndex(FEditingDark ? DarkEntry : LightEntry);
  // Beside the palette it turns on.
  FCustomColorsBox = AddCheckBox(Strip, Text("Settings.CustomColors"), ControlX + ComboWidth + 20, 108, CheckWidth);
  FCustomColorsBox->setChecked(Config.CustomColors);
  // Connected after the controls have their first values, as the list and the preview that the
  // handlers refresh do not exist yet.
  connect(FThemeBox, &QComboBox::currentIndexChanged, this, [this] { ThemeChanged(); });
  connect(FPaletteBox, &QComboBox::currentIndexChanged, this, [this] { PaletteChanged(); });
  connect(FCustomColorsBox, &QCheckBox::toggled, this, [this] { RefreshColors(); });
}

void TAppearancePage::WriteTo(TAppConfig& Config) const {
  Config.ShowHidden = FHiddenBox->isChecked();
  Config.ShowGit = FGitBox->isChecked();
  Config.NumberAwareNames = FNumberOrderBox->isChecked();
  Config.ThemeMode = TThemeMode(FThemeBox->currentIndex());
  Config.CustomColors = FCustomColorsBox->isChecked();
  Config.ColorOverrides = FOverrides;
}

// Both overloads give the set of the palette being edited by reference, so a write to a slot lands
// directly in FOverrides.
TThemeColors& TAppearancePage::EditedOverrides() { return FOverrides[FEditingDark ? 1 : 0]; }
const TThemeColors& TAppearancePage::EditedOverrides() const { return FOverrides[FEditingDark ? 1 : 0]; }

TThemeColors TAppearancePage::EffectiveColors() const { return PaletteWithOverrides(FEditingDark, EditedOverrides()); }

int TAppearancePage::SelectedSlot() const { return FColorList->currentRow(); }

void TAppearancePage::RefreshColors() {
  if (FLoading)
    return;
  const TThemeColors Colors = EffectiveColors();
  for (int Slot = 0; Slot < ThemeColorCount; ++Slot) {
    const QStringList Args{ThemeColorCaption(TThemeColor(Slot)), ColorToHex(Colors[Slot])};
    QListWidgetItem* Row = FColorList->item(Slot);
    // A non-zero override picks the custom wording; opaque black, 0xFF000000, still counts as one.
    Row->setText(TranslateFmt(EditedOverrides()[Slot] ? QStringLiteral("Settings.ColorRowCustom")
                                                      : QStringLiteral("Settings.ColorRow"),
                              Args));
    Row->setData(Qt::DecorationRole, QColor::fromRgba(Colors[Slot]));
  }
  // The rows show the overrides even while custom colours are off, but the preview then shows the
  // built-in palette alone.
  FPreview->SetColors(FCustomColorsBox->isChecked() ? Colors : DefaultPalette(FEditingDark));
}

void TAppearancePage::ThemeChanged() {
  if (FLoading)
    return;
  FEditingDark = IsDarkMode(TThemeMode(FThemeBox->currentIndex()));
  {
    const QSignalBlocker Quiet(FPaletteBox);
    FPaletteBox->setCurrentIndex(FEditingDark ? DarkEntry : LightEntry);
  }
  RefreshColors();
}

void TAppearancePage::PaletteChanged() {
  if (FLoading)
    return;
  FEditingDark = FPaletteBox->currentIndex() == DarkEntry;
  RefreshColors();
}

void TAppearancePage::ChangeColor() {
  const int Slot = SelectedSlot();
  if (Slot < 0)
    return;
  QRgb Color = EffectiveColors()[Slot];
  if (!PickColor(Color))
    return;
  EditedOverrides()[Slot] = Color;
  // Editing a colour turns custom colours on. The toggled signal refreshes only when the box was
  // off, so the call below covers the case where it was already on.
  FCustomColorsBox->setChecked(true);
  RefreshColors();
}

void TAppearancePage::ResetColor() {
  const int Slot = SelectedSlot();
  if (Slot < 0)
    return;
  // 0 marks the slot as not overridden, so its built-in colour shows again; the custom colours box
  // stays as it is.
  EditedOverrides()[Slot] = 0;
  RefreshColors();
}

void TAppearancePage::ResetAllColors() {
  // Clears only the palette being edited; the overrides of the other one stay.
  ClearPalette(EditedOverrides());
  RefreshColors();
}

bool TAppearancePage::PickColor(QRgb& Color) { return ChooseColor(window(), Text("Settings.PickColorTitle"), Color); }
