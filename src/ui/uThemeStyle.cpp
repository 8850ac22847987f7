#include "uThemeStyle.h"

#include "uTheme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

TStyleState StyleState = stNone;
int StyleChanges = 0;
// The style the platform gave the application, to return to from the dark style.
QString DefaultStyleName;


// The application palette of either theme, every role from a palette slot.
QPalette ThemePalette() {
  QPalette P;
  const QColor Button = SlotColor(tcGridHeader);
  P.setColor(QPalette::Window, SlotColor(tcAppBg));
  P.setColor(QPalette::WindowText, SlotColor(tcTextMain));
  P.setColor(QPalette::Base, SlotColor(tcEditBg));
  P.setColor(QPalette::AlternateBase, SlotColor(tcPanelBg));
  P.setColor(QPalette::ToolTipBase, SlotColor(tcHeaderBg));
  P.setColor(QPalette::ToolTipText, SlotColor(tcTextMain));
  P.setColor(QPalette::PlaceholderText, SlotColor(tcTextDim));
  P.setColor(QPalette::Text, SlotColor(tcTextMain));
  P.setColor(QPalette::Button, Button);
  P.setColor(QPalette::ButtonText, SlotColor(tcTextMain));
  P.setColor(QPalette::BrightText, SlotColor(tcMarkedText));
  P.setColor(QPalette::Light, Button.lighter(150));
  P.setColor(QPalette::Midlight, Button.lighter(125));
  P.setColor(QPalette::Mid, Button.darker(130));
  P.setColor(QPalette::Dark, Button.darker(200));
  P.setColor(QPalette::Shadow, Qt::black);
  P.setColor(QPalette::Highlight, SlotColor(tcSelActive));
  P.setColor(QPalette::HighlightedText, SlotColor(tcSelText));
  P.setColor(QPalette::Link, SlotColor(tcAccent));
  P.setColor(QPalette::LinkVisited, SlotColor(tcAccent).lighter(130));
  // A selection in a window without focus looks like the cursor row of the inactive panel.
  P.setColor(QPalette::Inactive, QPalette::Highlight, SlotColor(tcSelInactive));
  P.setColor(QPalette::Inactive, QPalette::HighlightedText, SlotColor(tcSelInactiveText));
  for (const QPalette::ColorRole Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    P.setColor(QPalette::Disabled, Role, SlotColor(tcTextDim));
  P.setColor(QPalette::Disabled, QPalette::Highlight, SlotColor(tcSelInactive));
  P.setColor(QPalette::Disabled, QPalette::HighlightedText, SlotColor(tcSelInactiveText));
  return P;
}

// The borders of edits, lists and check boxes: between the edit border and the dimmed text, which
// stands out from the window fill of either built-in variant by the three to one that the borders of
// controls need.
QColor ControlBorder() {
  const QColor Border = SlotColor(tcEditBorder), Dim = SlotColor(tcTextDim);
  const auto Mix = [](int From, int To) { return From + (To - From) * 4 / 5; };
  return QColor(Mix(Border.red(), Dim.red()), Mix(Border.green(), Dim.green()), Mix(Border.blue(), Dim.blue()));
}

// A one-pixel frame just inside Rect, its corners rounded by Radius.
void DrawFrame(QPainter* P, const QRect& Rect, const QColor& Color, qreal Radius) {
  P->save();
  P->setRenderHint(QPainter::Antialiasing);
  P->setPen(QPen(Color, 1));
  P->setBrush(Qt::NoBrush);
  P->drawRoundedRect(QRectF(Rect).adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
  P->restore();
}

// The box of a check box, with its check mark or, half checked, a filled square.
void DrawCheckBox(QPainter* P, const QStyleOption& Option) {
  const bool Focus = Option.state.testFlag(QStyle::State_HasFocus) &&
                     Option.state.testFlag(QStyle::State_KeyboardFocusChange);
  const QColor Base = Option.palette.color(QPalette::Base), Mark = Option.palette.color(QPalette::Text);
  P->save();
  P->setRenderHint(QPainter::Antialiasing);
  P->setBrush(Option.state.testFlag(QStyle::State_Sunken) ? Base.darker(115) : Base);
  P->setPen(QPen(Focus ? SlotColor(tcAccent) : ControlBorder(), 1));
  const QRectF Box = QRectF(Option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
  P->drawRoundedRect(Box, 2, 2);
  if (Option.state.testFlag(QStyle::State_NoChange)) {
    P->fillRect(Box.adjusted(3, 3, -3, -3), Mark);
  } else if (Option.state.testFlag(QStyle::State_On)) {
    QPainterPath Check;
    const auto At = [&Box](qreal X, qreal Y) { return Box.topLeft() + QPointF(X * Box.width(), Y * Box.height()); };
    Check.moveTo(At(0.22, 0.52));
    Check.lineTo(At(0.42, 0.72));
    Check.lineTo(At(0.78, 0.3));
    P->setPen(QPen(Mark, std::max(1.5, Box.height() * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    P->setBrush(Qt::NoBrush);
    P->drawPath(Check);
  }
  P->restore();
}

// The installed style with borders that read in either theme: the base styles draw the frames of
// edits and lists and the boxes of check boxes in a shade of the window fill, which all but vanishes
// on a dark one. An edit with the focus is framed in the accent colour.
class TThemeStyle : public QProxyStyle {
public:
  explicit TThemeStyle(QStyle* Base) : QProxyStyle(Base) {}

  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* P,
                     const QWidget* Widget) const override {
    switch (Element) {
    case PE_FrameLineEdit: {
      const bool Focus = Option->state.testFlag(State_HasFocus);
      return DrawFrame(P, Option->rect, Focus ? SlotColor(tcAccent) : ControlBorder(), 2);
    }
    case PE_Frame:
      if (qobject_cast<const QAbstractItemView*>(Widget))
        return DrawFrame(P, Option->rect, ControlBorder(), 0);
      break;
    case PE_IndicatorCheckBox:
      return DrawCheckBox(P, *Option);
    default:
      break;
    }
    QProxyStyle::drawPrimitive(Element, Option, P, Widget);
  }
};

void InstallStyle(QStyle* Style, const QPalette& Colors) {
  QApplication::setStyle(new TThemeStyle(Style));
  QApplication::setPalette(Colors);
  ++StyleChanges;
}

} // namespace

void ApplyStyle(bool Dark) {
  if (StyleState == stNone) {
    DefaultStyleName = QApplication::style()->name();
    // The platform's style stays in light; it only takes the theme's borders.
    if (QStyle* Platform = Dark ? nullptr : QStyleFactory::create(DefaultStyleName))
      QApplication::setStyle(new TThemeStyle(Platform));
  }
  if (Dark) {
    if (StyleState != stDark) {
      QStyle* Style = QStyleFactory::create(QStringLiteral("Fusion"));
      if (!Style)
        return;
      InstallStyle(Style, ThemePalette());
      StyleState = stDark;
    } else {
      // The palette follows Palette, which custom colours may have changed since.
      QApplication::setPalette(ThemePalette());
    }
    return;
  }
  if (StyleState == stDark) {
    QStyle* Style = QStyleFactory::create(DefaultStyleName);
    if (!Style)
      Style = QStyleFactory::create(QStringLiteral("Fusion"));
    InstallStyle(Style, ThemePalette());
  } else {
    QApplication::setPalette(ThemePalette());
  }
  StyleState = stDefault;
}

TStyleState CurrentStyleState() { return StyleState; }

int StyleChangeCount() { return StyleChanges; }

// Nothing to do on Linux: the window manager draws the frame in the desktop's own theme.
void SetDarkTitleBar(QWidget*, bool) {}

void SetUIFont(QFont& Font) {
  Font.setFamily(QStringLiteral("DejaVu Sans"));
  Font.setPixelSize(13);
}

void SetFixedFont(QFont& Font) {
  Font.setFamily(QStringLiteral("DejaVu Sans Mono"));
  Font.setPixelSize(14);
}

QSizeF MeasureText(const QFont& Font, const QString& Text) {
  return QFontMetricsF(Font).size(Qt::TextSingleLine, Text);
}

qreal TextWidth(const QFont& Font, const QString& Text) { return MeasureText(Font, Text).width(); }

qreal TextHeight(const QFont& Font) { return MeasureText(Font, QStringLiteral("Wg")).height(); }

QColor SlotColor(TThemeColor Slot) { return QColor::fromRgba(Palette[Slot]); }

QLabel* NewUIText(QWidget* Parent) {
  auto* Label = new QLabel(Parent);
  QFont F = Label->font();
  SetUIFont(F);
  Label->setFont(F);
  Label->setWordWrap(false);
  Label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return Label;
}

void SetTextColor(QWidget* Widget, TThemeColor Slot) {
  QPalette Pal = Widget->palette();
  Pal.setColor(QPalette::WindowText, SlotColor(Slot));
  Pal.setColor(QPalette::Text, SlotColor(Slot));
  Widget->setPalette(Pal);
}
