#pragma once
// The custom-drawn viewer control: a file as text, hex dump, picture or git diff, or an info text.
// Hex rows are read from the open file when they are painted, so a file of any size opens at once.

#include "uLatestRun.h"
#include "uViewer.h"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class TRegularFile;

class TFileView : public QWidget {
public:
  using TNotifyEvent = std::function<void(TFileView* Sender)>;

  explicit TFileView(QWidget* Parent = nullptr);
  ~TFileView() override;

  void LoadFile(const QString& AFileName);
  void ShowText(const QString& AText);
  void ClearView();
  void ToggleHex();
  // The diff is read by git on a worker, and shown when it arrives unless the view moved on; the
  // toggle pressed again while it is on its way calls it off.
  void ToggleDiff();
  // Case-insensitive search from after the last hit to the end; true when a line was found.
  bool FindNext(const QString& Text);
  // One line for a status bar: '' without a file; only the name after a file failed to load.
  QString StatusText() const;
  void ScrollTo(qint64 Line);
  int VisibleRows() const;
  qint64 RowCount() const;
  // The view's key handling in the program's key numbers; true when the key was used.
  bool KeyDown(quint16 Key);

  // The file shown, also one that failed to load (the info text says why); '' for a text or nothing.
  const QString& FileName() const { return FFileName; }
  TViewMode Mode() const { return FMode; }
  const QStringList& Lines() const { return FLines; }
  const QString& EncodingName() const { return FEncodingName; }
  bool Truncated() const { return FTruncated; }
  // A diff was asked for and has not arrived yet.
  bool DiffReading() const { return FDiffReading; }
  // The diff shown is only the start of git's.
  bool DiffTruncated() const { return FDiffTruncated; }
  qint64 FileSize() const { return FFileSize; }
  qint64 TopLine() const { return FTopLine; }
  int LeftColumn() const { return FLeftColumn; }
  int HitLine() const { return FHitLine; }
  const QImage& Picture() const { return FPicture; }

  TNotifyEvent OnChange;

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

private:
  void Reset();
  void Changed();
  void LoadPicture();
  void OpenStream();
  void DecodeStream();
  bool SwitchToText();
  void RequestDiff();
  void DiffArrived(TViewDiff Diff);
  // The shown rows from their start, after a change of mode.
  void ShowFromTop();
  void SetLeftColumn(int Value);
  // The rows of text, info and diff modes.
  const QStringList& ShownLines() const;
  void PaintLines(QPainter& P) const;
  void PaintHex(QPainter& P) const;
  void PaintPicture(QPainter& P) const;
  void PaintScrollBar(QPainter& P) const;
  QColor LineColor(const QString& Line) const;

  QFont FViewFont;
  QString FFileName;
  TViewMode FMode = vmInfo;
  QStringList FLines;
  QStringList FDiffLines;
  bool FDiffReading = false;
  bool FDiffTruncated = false;
  QString FEncodingName;
  bool FTruncated = false;
  std::unique_ptr<TRegularFile> FViewStream;
  qint64 FFileSize = 0;
  QImage FPicture;
  qint64 FTopLine = 0;
  int FLeftColumn = 0;
  qreal FCharWidth = 8;
  qreal FLineHeight = 16;
  int FHitLine = -1;
  TLatestRun FDiffRun; // last: it goes first, before anything its delivery touches
};
