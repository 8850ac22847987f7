#pragma once
// The custom-drawn viewer control: a file as text, hex dump, picture or git diff, or an info text.
// Hex rows are read from the open file when they are painted, so a file of any size opens at once.

#include "uLatestRun.h"
#include "uViewSearch.h"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TRegularFile;

// The picture formats of the system's image readers include the file's extension.
bool IsImageFile(const QString& FileName);

// Where the last search stands: none yet, running, or how it ended.
enum TFindState { fsIdle, fsSearching, fsFound, fsNotFound, fsFailed };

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
  // Starts a case-insensitive search from after the last hit (from the top row without one) to the
  // end of the file, on a worker: text and diff modes find lines, hex mode bytes. Text that is only
  // the start of the file is read on as far as a hit past it. False when there is nothing to search;
  // otherwise OnFindEnd tells when it has ended, and a hit is marked and scrolled to.
  bool FindNext(const QString& Text);
  // Stops the search; the last hit stays.
  void CancelFind();
  TFindState FindState() const { return FFindState; }
  // How far the running search has come through the file, in thousandths.
  int FindProgress() const { return FFindProgress ? FFindProgress->load() : 0; }
  // Why the last search stopped (fsFailed).
  const QString& FindError() const { return FFindError; }
  // One line for a status bar: '' without a file; only the name after a file failed to load.
  QString StatusText() const;
  // What StatusText says after the file's name: '' without a file, or when the name is all of it.
  QString StatusDetails() const;
  // Stands between the parts of StatusText.
  static const QString& StatusSeparator();
  void ScrollTo(qint64 Line);
  int VisibleRows() const;
  qint64 RowCount() const;
  // The view's key handling in the program's key numbers; true when the key was used.
  bool KeyDown(quint16 Key);

  // The file shown, also one that failed to load (the info text says why); '' for a text or nothing.
  const QString& FileName() const { return FFileName; }
  TViewMode Mode() const { return FMode; }
  const QStringList& Lines() const { return FText.Lines; }
  const QString& EncodingName() const { return FText.EncodingName; }
  bool Truncated() const { return FText.Truncated; }
  // A diff was asked for and has not arrived yet.
  bool DiffReading() const { return FDiffReading; }
  // The diff shown is only the start of git's.
  bool DiffTruncated() const { return FDiffTruncated; }
  qint64 FileSize() const { return FFileSize; }
  qint64 TopLine() const { return FTopLine; }
  int LeftColumn() const { return FLeftColumn; }
  int HitLine() const { return FHitLine; }
  // The bytes of the last hit in hex mode; offset -1 for none.
  qint64 HitOffset() const { return FHitOffset; }
  qint64 HitLength() const { return FHitLength; }
  const QImage& Picture() const { return FPicture; }

  TNotifyEvent OnChange;
  // After a search has ended by itself, found or not (not after a cancel).
  TNotifyEvent OnFindEnd;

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
  TViewSearch NewSearch(const QString& Needle) const;
  void FindArrived(TViewFound Found);
  void ShowHitLine(const TLineHit& Hit);
  void StopFind();
  // The shown rows from their start, after a change of mode.
  void ShowFromTop();
  void SetLeftColumn(int Value);
  // The rows of text, info and diff modes.
  const QStringList& ShownLines() const;
  void PaintLines(QPainter& P) const;
  void PaintHex(QPainter& P) const;
  // Marks the bytes of the hit in the hex row at Offset, the texts drawn at HexX and CharsX.
  void PaintHexHit(QPainter& P, qint64 Offset, const THexRow& Row, qreal Y) const;
  void PaintPicture(QPainter& P) const;
  void PaintScrollBar(QPainter& P) const;
  QColor LineColor(const QString& Line) const;

  QFont FViewFont;
  QString FFileName;
  TViewMode FMode = vmInfo;
  TViewText FText; // the text, or the info text
  QStringList FDiffLines;
  bool FDiffReading = false;
  bool FDiffTruncated = false;
  // Shared with a search that reads it on a worker.
  std::shared_ptr<const TRegularFile> FViewStream;
  // The encoding the file's text is read with, once known (decoded, or found by a search in hex).
  std::optional<TTextEncoding> FEncoding;
  qint64 FFileSize = 0;
  QImage FPicture;
  qint64 FTopLine = 0;
  int FLeftColumn = 0;
  qreal FCharWidth = 8;
  qreal FLineHeight = 16;
  int FHitLine = -1;
  qint64 FHitOffset = -1;
  qint64 FHitLength = 0;
  QString FFindText;
  TFindState FFindState = fsIdle;
  QString FFindError;
  std::shared_ptr<std::atomic<int>> FFindProgress;
  // Last: they go first, before anything their deliveries touch.
  TLatestRun FDiffRun;
  TLatestRun FFindRun;
};
