/*
 * Lays out one button per entry of ButtonCommands, in that order, and runs the entry's command on
 * a click; a new language and a new width both lead to LayoutKeyButtons, since either can change
 * what fits.
 */
#include "uKeyBar.h"

#include "uCommandTable.h"
#include "uLaunchButton.h"

#include <QFontMetrics>
#include <cmath>

namespace {

constexpr int BarHeight = 34;
constexpr std::array<TCommandId, TKeyBar::ButtonCount> ButtonCommands = {cmView,   cmEdit,      cmCopy,  cmMove,
                                                                         cmRename, cmNewFolder, cmDelete};

// The key where it would not fit beside the name: Shift as its symbol.
QString ShortKeyText(QString Key) { return Key.replace(QStringLiteral("Shift+"), QStringLiteral("\u21E7")); }

} // namespace

TKeyBar::TKeyBar(QWidget* Parent, const TCommandTable& Commands) : QWidget(Parent), FCommands(Commands) {
  setFixedHeight(BarHeight);
  for (size_t I = 0; I < FButtons.size(); ++I) {
    const TCommandId Id = ButtonCommands[I];
    FButtons[I] = new TLaunchButton(this);
    FButtons[I]->SetSubCaption(FCommands.KeyText(Id));
    FButtons[I]->OnClick = [this, Id](TLaunchButton*) { FCommands.Run(Id); };
  }
}

void TKeyBar::ApplyLanguage() {
  for (size_t I = 0; I < FButtons.size(); ++I)
    FButtons[I]->SetCaption(FCommands.ShortName(ButtonCommands[I]));
  LayoutKeyButtons();
}

// A button too narrow for its command name and key shows the key's short form, else the name alone.
void TKeyBar::LayoutKeyButtons() {
  // Margins of 8 and six gaps of 6 come off first: at width 800 a button is 748 / 7 = 106.86 wide,
  // and rounding each position from the exact value lets the last one end at 792.
  const float W = float(width() - 8 - 8 - 36) / float(ButtonCount);
  for (int I = 0; I < ButtonCount; ++I) {
    TLaunchButton* B = FButtons[size_t(I)];
    const QString Key = FCommands.KeyText(ButtonCommands[size_t(I)]);
    B->setGeometry(8 + int(std::lround(float(I) * (W + 6))), 3, int(std::lround(W)), height() - 6);
    // A former narrow layout may have left the compact form or the short key, so both are reset
    // before measuring.
    B->SetCompact(false);
    B->SetSubCaption(Key);
    const QString Short = ShortKeyText(Key);
    // When the font has no glyph for the short form's first character, the long key stays.
    if (B->PreferredWidth() > B->width() && QFontMetrics(B->LabelFont()).inFontUcs4(Short.front().unicode()))
      B->SetSubCaption(Short);
    B->SetCompact(B->PreferredWidth() > B->width());
  }
}

void TKeyBar::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  LayoutKeyButtons();
}
