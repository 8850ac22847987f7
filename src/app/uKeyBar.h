#pragma once
// The function-key bar: a button for each file command that has a function key, showing its name
// and its key, running it when clicked.

#include <QWidget>
#include <array>

class TCommandTable;
class TLaunchButton;

class TKeyBar : public QWidget {
public:
  static constexpr int ButtonCount = 7;

  TKeyBar(QWidget* Parent, const TCommandTable& Commands);

  TLaunchButton* KeyButton(int Index) const { return FButtons[size_t(Index)]; }
  // The names of the commands in the language now set; then LayoutKeyButtons.
  void ApplyLanguage();
  void LayoutKeyButtons();

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  const TCommandTable& FCommands;
  std::array<TLaunchButton*, ButtonCount> FButtons{};
};
