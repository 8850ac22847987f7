#pragma once
// The custom-drawn tab strip above a file panel's list: captions, close boxes, the remote dot.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <functional>

class TTabStrip;

using TTabClickEvent = std::function<void(TTabStrip* Sender, int Index, Qt::MouseButton Button)>;
using TTabCloseEvent = std::function<void(TTabStrip* Sender, int Index)>;

class TTabStrip : public QWidget {
public:
  // The height the panel gives the strip.
  static constexpr int StripHeight = 28;

  explicit TTabStrip(QWidget* Parent = nullptr);

  // Stores the captions, their remote flags and the active index, clears the hot close box and repaints.
  void SetTabs(const QStringList& ACaptions, const QList<bool>& ARemote, int AIndex);

  const QStringList& Captions() const { return FCaptions; }
  int ActiveIndex() const { return FActiveIndex; }
  int HotCloseIndex() const { return FHotClose; }

  // Geometry in control coordinates.
  qreal TabWidth() const;
  QRectF TabRect(int Index) const;
  // The tab under x (only x is tested), -1 when none.
  int TabAt(qreal X) const;
  // More than one tab, or a lone remote tab: a lone local tab cannot be closed.
  bool HasCloseButton(int Index) const;
  QRectF CloseBoxRect(int Index) const;
  // The tab whose close box contains the point, -1 when none.
  int CloseHitTest(const QPointF& P) const;

  TTabClickEvent OnTabClick;
  TTabCloseEvent OnTabClose;

  QSize sizeHint() const override;

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

private:
  void SetHotClose(int Index);

  QFont FFont;
  QStringList FCaptions;
  QList<bool> FRemote;
  int FActiveIndex = 0;
  int FHotClose = -1;
};
