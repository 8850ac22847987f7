#pragma once
// The two-line button of the header strip and the path bar: an optional accent dot, the caption
// and a dimmer secondary text (the hotkey).

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QRgb>
#include <functional>

class TLaunchButton;

using TLaunchButtonEvent = std::function<void(TLaunchButton* Sender)>;

class TLaunchButton : public QAbstractButton {
public:
  // 100 by 28, no accent colour; takes no focus and shows the hand cursor.
  explicit TLaunchButton(QWidget* Parent = nullptr);

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& Value);
  // Hidden when empty.
  const QString& SubCaption() const { return FSubCaption; }
  void SetSubCaption(const QString& Value);
  // Colour of the dot before the caption; 0 hides the dot.
  QRgb AccentColor() const { return FAccentColor; }
  void SetAccentColor(QRgb Value);
  // Hides the secondary text even when it is set.
  bool Compact() const { return FCompact; }
  void SetCompact(bool Value);

  // The width that shows caption, dot and secondary text whole.
  qreal PreferredWidth() const;

  bool DotVisible() const { return FAccentColor != 0; }
  bool SubCaptionVisible() const { return !FSubCaption.isEmpty() && !FCompact; }
  const QFont& LabelFont() const { return FFont; }

  // Where the parts go at the current size (control coordinates).
  struct TLayout {
    QRectF Dot;
    QRectF Caption;
    QRectF SubCaption;
  };
  TLayout Layout() const;

  TLaunchButtonEvent OnClick;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  void Changed();

  QString FCaption;
  QString FSubCaption;
  QRgb FAccentColor = 0;
  bool FCompact = false;
  QFont FFont;
};
