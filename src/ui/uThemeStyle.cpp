#include "uThemeStyle.h"

#include <QLabel>

#include "uTheme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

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

void InstallStyle(QStyle* Style, const QPalette& Colors) {
  QApplication::setStyle(Style);
  QApplication::setPalette(Colors);
  ++StyleChanges;
}

} // namespace

void ApplyStyle(bool Dark) {
  if (StyleState == stNone)
    DefaultStyleName = QApplication::style()->name();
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
