/*
 * Paints a small picture of the main window from the colours in FColors, so that a palette can be
 * judged without applying it. SetColors stores a palette and asks for a repaint; paintEvent then
 * draws everything anew from back to front, each part over the one before. Texts are translated
 * while painting, so a repaint also picks up another language.
 */
#include "uThemePreview.h"

#include "uLang.h"
#include "uThemeStyle.h"

#include <QPainter>
#include <array>

namespace {

constexpr int HeaderHeight = 30;
constexpr int RowHeight = 18;
constexpr int FirstRowY = 38;
constexpr int TitleX = 10;
constexpr int ChipX = 120;
constexpr int ChipPadding = 12;
constexpr int RowInset = 10;
constexpr int RowTextX = 16;

struct TPreviewRow {
  TThemeColor Fill;
  TThemeColor Text;
  bool Bold;
  const char* Key;
};

// Painted from top to bottom in this order, whatever the height of the widget: the fifth row
// starts at 38 + 4 * 18 = 110 and ends at 128.
constexpr std::array<TPreviewRow, 5> Rows = {{
    {tcGridHeader, tcTextDim, false, "Settings.PreviewHeader"},
    {tcSelActive, tcSelText, true, "Settings.PreviewSelected"},
    {tcGridBg, tcDirText, true, "Settings.PreviewFolder"},
    {tcGridBg, tcFileText, false, "Settings.PreviewFile"},
    {tcSelInactive, tcSelInactiveText, false, "Settings.PreviewInactive"},
}};

} // namespace

// Starts with a copy of Palette as it is now; later changes to Palette show only when passed to
// SetColors.
TThemePreview::TThemePreview(QWidget* Parent) : QWidget(Parent), FColors(Palette) {
  QFont Font = font();
  SetUIFont(Font);
  // Set after SetUIFont so that this size holds; the places above are in pixels too.
  Font.setPixelSize(12);
  setFont(Font);
}

void TThemePreview::SetColors(const TThemeColors& Colors) {
  FColors = Colors;
  update();
}

void TThemePreview::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  // fromRgba keeps the alpha of a colour, which QColor's plain constructor from a QRgb would
  // ignore.
  const auto Color = [this](TThemeColor Slot) { return QColor::fromRgba(FColors[Slot]); };
  const int W = width(), H = height();
  QFont Plain = font(), Bold = font();
  Bold.setBold(true);
  const auto Text = [&](const QRect& Box, TThemeColor Slot, bool IsBold, const QString& S) {
    P.setFont(IsBold ? Bold : Plain);
    P.setPen(Color(Slot));
    P.drawText(Box, Qt::AlignLeft | Qt::AlignVCenter, S);
  };

  P.fillRect(rect(), Color(tcAppBg));
  P.fillRect(0, 0, W, HeaderHeight, Color(tcHeaderBg));
  Text({TitleX, 0, ChipX - TitleX, HeaderHeight}, tcTextMain, true, Translate(QStringLiteral("App.Name")));

  const QString Sample = Translate(QStringLiteral("Settings.PreviewPath"));
  // The box fits its text in the current language: a sample 80 wide gives 80 + 2 * 12 = 104.
  const QRectF Chip(ChipX, 4, TextWidth(Plain, Sample) + 2 * ChipPadding, 22);
  P.setPen(Color(tcEditBorder));
  P.setBrush(Color(tcEditBg));
  // Half a pixel inwards puts the one-pixel border on pixel centres; on the edges antialiasing
  // would smear it over two pixels.
  P.drawRoundedRect(Chip.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  Text(Chip.adjusted(ChipPadding, 0, 0, 0).toAlignedRect(), tcTextMain, false, Sample);

  // A QRect made of two points includes both: with W 300 it runs from 6 to 293, which leaves 6
  // pixels free at either side.
  const QRect Panel(QPoint(6, 34), QPoint(W - 7, H - 5));
  P.fillRect(Panel, Color(tcPanelBg));
  P.fillRect(Panel.left(), Panel.top(), Panel.width(), 2, Color(tcAccent));
  for (size_t I = 0; I < Rows.size(); ++I) {
    const TPreviewRow& Row = Rows[I];
    const QRect Box(RowInset, FirstRowY + int(I) * RowHeight, W - 2 * RowInset, RowHeight);
    P.fillRect(Box, Color(Row.Fill));
    Text(Box.adjusted(RowTextX - RowInset, 0, 0, 0), Row.Text, Row.Bold, Translate(QString::fromLatin1(Row.Key)));
  }

  // Without this the thumb would get an outline in the pen left by the last text.
  P.setPen(Qt::NoPen);
  P.setBrush(Color(tcScrollThumb));
  P.drawRoundedRect(QRectF(QPointF(W - 20, 40), QPointF(W - 14, H - 10)), 3, 3);
}
