#pragma once
// The appearance page of the settings window: the theme and the panel options, the palette slots
// with their colours (overrides of the dark and the light palette edited apart), and a preview of the
// palette being edited.

#include "uSettingsPage.h"
#include "uTheme.h"

#include <array>

class QCheckBox;
class QComboBox;
class QListWidget;
class TAppConfig;
class TThemePreview;

class TAppearancePage : public TSettingsPage {
public:
  TAppearancePage(QWidget* Parent, const TAppConfig& Config);

  // The page's choices into Config: theme, panel options, custom colours and both override sets.
  void WriteTo(TAppConfig& Config) const;

  QComboBox* ThemeBox() const { return FThemeBox; }
  QCheckBox* HiddenBox() const { return FHiddenBox; }
  QCheckBox* GitBox() const { return FGitBox; }
  QCheckBox* NumberOrderBox() const { return FNumberOrderBox; }
  QCheckBox* CustomColorsBox() const { return FCustomColorsBox; }
  QComboBox* PaletteBox() const { return FPaletteBox; }
  QListWidget* ColorList() const { return FColorList; }
  TThemePreview* Preview() const { return FPreview; }
  // Whether the colour list shows and edits the dark palette.
  bool EditingDark() const { return FEditingDark; }

  // The built-in palette being edited with the edited overrides over it.
  TThemeColors EffectiveColors() const;
  // The colour chooser (ChooseColor) starting at Color; true with the colour chosen in Color.
  bool PickColor(QRgb& Color);

private:
  void BuildTopStrip(const TAppConfig& Config);
  TThemeColors& EditedOverrides();
  const TThemeColors& EditedOverrides() const;
  int SelectedSlot() const;
  // The swatches and texts of the slots from the edited palette, and the preview.
  void RefreshColors();
  void ThemeChanged();
  void PaletteChanged();
  void ChangeColor();
  void ResetColor();
  void ResetAllColors();

  QComboBox* FThemeBox = nullptr;
  QCheckBox* FHiddenBox = nullptr;
  QCheckBox* FGitBox = nullptr;
  QCheckBox* FNumberOrderBox = nullptr;
  QCheckBox* FCustomColorsBox = nullptr;
  QComboBox* FPaletteBox = nullptr;
  QListWidget* FColorList = nullptr;
  TThemePreview* FPreview = nullptr;
  // Index 0 light, 1 dark, as the configuration keeps them; 0 in a slot is no override.
  std::array<TThemeColors, 2> FOverrides{};
  bool FEditingDark = true;
  bool FLoading = true; // the page fills itself: no change handler runs
};
