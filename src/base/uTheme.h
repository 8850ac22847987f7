#pragma once
// The colour scheme: 20 named palette slots in a dark and a light variant, the theme modes, and
// whether the system prefers dark. Core only; the toolkit style and the fonts are in uThemeStyle.

#include <QString>
#include <QtGui/qrgb.h> // the QRgb type alone: header-only, nothing of QtGui is linked
#include <array>

enum TThemeMode { tmSystem, tmDark, tmLight };

enum TThemeColor {
  tcAppBg,
  tcHeaderBg,
  tcPanelBg,
  tcGridBg,
  tcGridHeader,
  tcTextMain,
  tcTextDim,
  tcDirText,
  tcFileText,
  tcAccent,
  tcSelActive,
  tcSelText,
  tcSelInactive,
  tcSelInactiveText,
  tcScrollThumb,
  tcEditBorder,
  tcEditBg,
  tcMarkedText,
  tcGitChanged,
  tcGitNew,
};

constexpr int ThemeColorCount = tcGitNew + 1;

// Colours indexed by TThemeColor, 0xAARRGGBB. As an override set, 0 means "no override".
using TThemeColors = std::array<QRgb, ThemeColorCount>;

// The colours in use; every control reads them when it paints. Dark until a configuration is applied.
extern TThemeColors Palette;
extern bool PaletteIsDark;

TThemeColors DefaultPalette(bool Dark);
// DefaultPalette(Dark) with every slot whose override is not 0 replaced by the override.
TThemeColors PaletteWithOverrides(bool Dark, const TThemeColors& Overrides);
// An empty override set.
void ClearPalette(TThemeColors& Colors);
void ApplyPalette(bool Dark, const TThemeColors& Colors);

// tmDark true, tmLight false, tmSystem the system's preference.
bool IsDarkMode(TThemeMode Mode);
// The desktop's light or dark preference: the settings portal, else GNOME's setting, else light.
// Returns within a fraction of a second, so it can be polled on the UI thread.
bool SystemUsesDark();

// Stored names: "system", "dark", "light". An unknown name gives tmSystem; case is ignored.
QString ThemeModeName(TThemeMode Mode);
TThemeMode ThemeModeFromName(const QString& Name);
// The language text "ThemeMode.<stored name>".
QString ThemeModeCaption(TThemeMode Mode);
// The slot's fixed key ("AppBg" ... "GitNew") and its language text "ThemeColor.<key>".
QString ThemeColorKey(TThemeColor Slot);
QString ThemeColorCaption(TThemeColor Slot);

// The 24 RGB bits as six upper-case hex digits, alpha dropped.
QString ColorToHex(QRgb Color);
// Six hex digits, optionally behind one '#', surrounding blanks ignored, as an opaque colour;
// anything else gives Default.
QRgb HexToColor(const QString& Text, QRgb Default);

// The colour of texts that report a problem: a red that reads on the backgrounds of the installed
// variant. It is no palette slot, so custom colours leave it as it is.
QRgb ErrorTextColor();

// The accent colour of a launcher button: fixed colours for the known assistants, FF5391FE when
// Flag is set, else the palette accent, and grey for an empty name.
QRgb LauncherColor(const QString& Name, bool Flag);
