#include "uFileView.h"

#include "uFileOps.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uPlatformError.h"
#include "uPlatformGui.h"
#include "uPlatformNames.h"
#include "uRegularFile.h"
#include "uThemeStyle.h"
#include "uTypes.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int TopMargin = 4;
constexpr int TextLeft = 8;
constexpr int RightMargin = 10;
constexpr int BarWidth = 6;
constexpr int BarRight = 2;
constexpr int HorizontalStep = 8;
// Where the bytes and the characters of a hex row begin, in character widths from the left margin.
constexpr int HexBytesColumn = 10;
constexpr int HexCharsColumn = 60;
// A picture file larger than this is not read into memory.
constexpr qint64 PictureLimit = 256 * 1024 * 1024;

QString TruncatedNote(qint64 Shown) { return TranslateFmt(QStringLiteral("Viewer.Truncated"), {FormatSize(Shown)}); }

QString LineCount(const QStringList& Lines) {
  return TranslateCount(Lines.size(), QStringLiteral("Viewer.LineCountOne"), QStringLiteral("Viewer.LineCount"),
                        {FormatCount(Lines.size())});
}

// The hit stands this many rows below the top.
constexpr int HitRowsAbove = 3;

} // namespace

bool IsImageFile(const QString& FileName) {
  static const QList<QByteArray> Formats = QImageReader::supportedImageFormats();
  const qsizetype Dot = FileName.lastIndexOf(u'.');
  const qsizetype Slash = FileName.lastIndexOf(u'/');
  return Dot > Slash + 1 && Formats.contains(FileName.mid(Dot + 1).toLower().toLatin1());
}

TFileView::TFileView(QWidget* Parent) : QWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetFixedFont(FViewFont);
  FCharWidth = TextWidth(FViewFont, QStringLiteral("0123456789")) / 10;
  FLineHeight = std::ceil(TextHeight(FViewFont)) + 2;
}

TFileView::~TFileView() = default;

void TFileView::Reset() {
  FDiffRun.Cancel();
  StopFind();
  FDiffReading = false;
  FDiffTruncated = false;
  FViewStream.reset();
  FEncoding.reset();
  FPicture = QImage();
  FText = TViewText();
  FDiffLines.clear();
  FTopLine = 0;
  FLeftColumn = 0;
  FHitLine = -1;
  FHitOffset = -1;
  FHitLength = 0;
  FFileSize = 0;
  FFileName.clear();
}

void TFileView::Changed() {
  update();
  if (OnChange)
    OnChange(this);
}

void TFileView::LoadFile(const QString& AFileName) {
  Reset();
  FFileName = AFileName;
  try {
    if (IsImageFile(AFileName)) {
      LoadPicture();
      FMode = vmImage;
    } else {
      OpenStream();
      if (IsBinaryStream(*FViewStream)) {
        FMode = vmHex;
      } else {
        FMode = vmText;
        DecodeStream();
      }
    }
  } catch (const std::exception& E) {
    Reset();
    FFileName = AFileName; // the status line still names the file
    FMode = vmInfo;
    FText.Lines = SplitLines(DisplayFileName(AFileName) + QStringLiteral("\n\n") + QString::fromUtf8(E.what()));
  }
  Changed();
}

void TFileView::OpenStream() {
  FViewStream = std::make_shared<const TRegularFile>(EncodeFileName(FFileName));
  if (!FViewStream->IsOpen()) {
    const int Error = FViewStream->OpenError();
    throw Exception(Error ? SystemErrorText(Error) : Translate(QStringLiteral("Viewer.NotAFile")));
  }
  FFileSize = FViewStream->Size();
}

void TFileView::DecodeStream() {
  FText = DecodeViewText(*FViewStream);
  FEncoding = FText.Encoding;
}

// The image readers get the file's bytes from a buffer: they never open a user's path themselves.
void TFileView::LoadPicture() {
  QByteArray Data;
  if (!ReadRegularFile(FFileName, PictureLimit, Data))
    throw Exception(Translate(QStringLiteral("Viewer.PictureUnreadable")));
  FFileSize = Data.size();
  QBuffer Buffer(&Data);
  Buffer.open(QIODevice::ReadOnly);
  QImageReader Reader(&Buffer);
  Reader.setAutoTransform(true);
  FPicture = Reader.read();
  if (FPicture.isNull())
    throw Exception(TranslateFmt(QStringLiteral("Viewer.PictureInvalid"), {Reader.errorString()}));
}

void TFileView::ShowText(const QString& AText) {
  Reset();
  FMode = vmInfo;
  FText.Lines = SplitLines(AText);
  Changed();
}

void TFileView::ClearView() { ShowText(QString()); }

// A file first shown as binary is decoded now; one that can no longer be read shows that failure.
bool TFileView::SwitchToText() {
  try {
    if (FText.Lines.isEmpty())
      DecodeStream();
  } catch (const std::exception&) {
    LoadFile(FFileName);
    return false;
  }
  FMode = vmText;
  return true;
}

void TFileView::ToggleHex() {
  if (FMode == vmText)
    FMode = vmHex;
  else if (FMode != vmHex || !FViewStream || !SwitchToText())
    return;
  StopFind();
  FTopLine = 0;
  FLeftColumn = 0;
  Changed();
}

void TFileView::ToggleDiff() {
  if (FMode == vmDiff) {
    if (!FViewStream || !SwitchToText())
      return;
  } else if ((FMode == vmText || FMode == vmHex) && FDiffLines.isEmpty()) {
    RequestDiff();
    return;
  } else if (FMode == vmText || FMode == vmHex) {
    FMode = vmDiff;
  } else {
    return;
  }
  ShowFromTop();
}

// git may take long, or never end by itself (a FIFO in place of the index), so the window never
// waits for it.
void TFileView::RequestDiff() {
  if (FDiffReading) {
    FDiffRun.Cancel();
    FDiffReading = false;
  } else {
    FDiffReading = true;
    FDiffRun.Start([File = FFileName](const TLatestRun::TCancel& Cancelled) { return FileGitDiff(File, Cancelled); },
                   [this](TViewDiff Diff) { DiffArrived(std::move(Diff)); });
  }
  Changed();
}

void TFileView::DiffArrived(TViewDiff Diff) {
  FDiffReading = false;
  if (!Diff.Found) {
    QApplication::beep();
    Changed();
    return;
  }
  FDiffLines = std::move(Diff.Lines);
  FDiffTruncated = Diff.Truncated;
  FMode = vmDiff;
  ShowFromTop();
}

void TFileView::ShowFromTop() {
  StopFind();
  FTopLine = 0;
  FLeftColumn = 0;
  FHitLine = -1;
  Changed();
}

// ---- Search

bool TFileView::FindNext(const QString& Text) {
  const bool Searchable = FMode == vmDiff || ((FMode == vmText || FMode == vmHex) && FViewStream);
  if (!Searchable || Text.isEmpty())
    return false;
  auto Progress = std::make_shared<std::atomic<int>>(0);
  const qint64 Size = qMax<qint64>(1, FFileSize);
  FFindRun.Start(
      [Search = NewSearch(Text), Progress, Size](const TLatestRun::TCancel& Cancelled) {
        return RunViewSearch(Search, Cancelled, [&Progress, Size](qint64 Offset) {
          Progress->store(int(std::clamp<qint64>(Offset * 1000 / Size, 0, 1000)));
        });
      },
      [this](TViewFound Found) { FindArrived(std::move(Found)); });
  FFindProgress = std::move(Progress);
  FFindText = Text;
  FFindState = fsSearching;
  FFindError.clear();
  Changed();
  return true;
}

TViewSearch TFileView::NewSearch(const QString& Needle) const {
  TViewSearch Search;
  Search.Needle = Needle;
  Search.Mode = FMode;
  Search.File = FViewStream;
  Search.Encoding = FEncoding;
  if (FMode == vmDiff)
    Search.Text.Lines = FDiffLines;
  else
    Search.Text = FText; // shares the lines: the worker copies only what it changes
  Search.FromLine = FHitLine < 0 ? FTopLine : FHitLine + 1;
  Search.FromOffset = FHitOffset < 0 ? FTopLine * HexRowBytes : FHitOffset + 1;
  return Search;
}

void TFileView::FindArrived(TViewFound Found) {
  if (!Found.Error.isEmpty()) {
    FFindState = fsFailed;
    FFindError = Found.Error;
  } else if (FMode == vmHex) {
    FEncoding = Found.Encoding;
    FFindState = Found.Bytes.Offset < 0 ? fsNotFound : fsFound;
    if (FFindState == fsFound) {
      FHitOffset = Found.Bytes.Offset;
      FHitLength = Found.Bytes.Length;
      ScrollTo(FHitOffset / HexRowBytes - HitRowsAbove);
    }
  } else {
    if (Found.Text)
      FText = std::move(*Found.Text); // read on as far as the search went
    FFindState = Found.Line.Line < 0 ? fsNotFound : fsFound;
    if (FFindState == fsFound)
      ShowHitLine(Found.Line);
  }
  FFindProgress.reset();
  Changed();
  if (OnFindEnd)
    OnFindEnd(this);
}

// The line stands a few rows below the top, and the columns shown take in the text found.
void TFileView::ShowHitLine(const TLineHit& Hit) {
  FHitLine = int(Hit.Line);
  ScrollTo(Hit.Line - HitRowsAbove);
  const int Columns = qMax(1, int((width() - RightMargin - TextLeft) / FCharWidth));
  if (Hit.Column < FLeftColumn || Hit.Column + FFindText.size() > FLeftColumn + Columns)
    SetLeftColumn(Hit.Column - HorizontalStep);
}

void TFileView::StopFind() {
  FFindRun.Cancel();
  FFindProgress.reset();
  FFindState = fsIdle;
}

void TFileView::CancelFind() {
  if (FFindState != fsSearching)
    return;
  StopFind();
  Changed();
}

QString TFileView::StatusText() const {
  if (FFileName.isEmpty())
    return {};
  const QString Details = StatusDetails();
  return DisplayFileName(FFileName) + (Details.isEmpty() ? QString() : StatusSeparator() + Details);
}

QString TFileView::StatusDetails() const {
  if (FFileName.isEmpty() || FMode == vmInfo)
    return {}; // a file that could not be shown: its size is not known
  static const char* const ModeKeys[] = {"Viewer.ModeText", "Viewer.ModeHex", "Viewer.ModeImage", nullptr,
                                         "Viewer.ModeDiff"};
  QStringList Parts{FormatSize(FFileSize)};
  if (ModeKeys[FMode])
    Parts << Translate(QString::fromLatin1(ModeKeys[FMode]));
  switch (FMode) {
  case vmText:
    Parts << FText.EncodingName << LineCount(FText.Lines);
    if (FText.Truncated)
      Parts << TruncatedNote(FText.End);
    break;
  case vmImage:
    Parts << QStringLiteral("%1 \u00D7 %2").arg(FPicture.width()).arg(FPicture.height());
    break;
  case vmDiff:
    Parts << LineCount(FDiffLines);
    if (FDiffTruncated)
      Parts << TruncatedNote(ViewTextLimit);
    break;
  default:
    break;
  }
  if (FDiffReading)
    Parts << Translate(QStringLiteral("Viewer.DiffReading"));
  return Parts.join(StatusSeparator());
}

const QString& TFileView::StatusSeparator() {
  static const QString Separator = QStringLiteral(" \u00B7 ");
  return Separator;
}

// ---- Rows and scrolling

const QStringList& TFileView::ShownLines() const { return FMode == vmDiff ? FDiffLines : FText.Lines; }

qint64 TFileView::RowCount() const {
  switch (FMode) {
  case vmHex:
    return (FFileSize + HexRowBytes - 1) / HexRowBytes;
  case vmImage:
    return 0;
  default:
    return ShownLines().size();
  }
}

int TFileView::VisibleRows() const { return qMax(1, int(std::floor((height() - 8) / FLineHeight))); }

void TFileView::ScrollTo(qint64 Line) {
  FTopLine = qBound<qint64>(0, Line, qMax<qint64>(0, RowCount() - VisibleRows()));
  update();
}

void TFileView::SetLeftColumn(int Value) {
  FLeftColumn = qMax(0, Value);
  update();
}

bool TFileView::KeyDown(quint16 Key) {
  switch (Key) {
  case vkPrior:
    ScrollTo(FTopLine - VisibleRows() + 1);
    return true;
  case vkNext:
    ScrollTo(FTopLine + VisibleRows() - 1);
    return true;
  case vkHome:
    ScrollTo(0);
    return true;
  case vkEnd:
    ScrollTo(RowCount());
    return true;
  case vkUp:
    ScrollTo(FTopLine - 1);
    return true;
  case vkDown:
    ScrollTo(FTopLine + 1);
    return true;
  case vkLeft:
    SetLeftColumn(FLeftColumn - HorizontalStep);
    return true;
  case vkRight:
    if (FMode == vmHex || FMode == vmImage)
      return false;
    SetLeftColumn(FLeftColumn + HorizontalStep);
    return true;
  default:
    return false;
  }
}

void TFileView::keyPressEvent(QKeyEvent* Event) {
  auto [Key, KeyChar, Shift] = KeyEventToKey(*Event);
  if (KeyDown(Key))
    Event->accept();
  else
    QWidget::keyPressEvent(Event);
}

void TFileView::wheelEvent(QWheelEvent* Event) {
  // Some systems turn a wheel turned with Shift into a sideways turn.
  const QPoint Delta = Event->angleDelta();
  const qreal Notches = (Delta.y() != 0 ? Delta.y() : Delta.x()) / 120.0;
  if (Event->modifiers().testFlag(Qt::ShiftModifier))
    SetLeftColumn(FLeftColumn - int(std::lround(Notches * HorizontalStep)));
  else
    ScrollTo(FTopLine - std::lround(Notches * 3));
  Event->accept();
}

void TFileView::mousePressEvent(QMouseEvent* Event) {
  setFocus(Qt::MouseFocusReason);
  if (Event->position().x() >= width() - RightMargin)
    KeyDown(Event->position().y() < height() / 2.0 ? vkPrior : vkNext);
  Event->accept();
}

// ---- Painting

void TFileView::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), SlotColor(tcGridBg));
  P.setFont(FViewFont);
  switch (FMode) {
  case vmHex:
    PaintHex(P);
    break;
  case vmImage:
    return PaintPicture(P);
  default:
    PaintLines(P);
    break;
  }
  PaintScrollBar(P);
}

QColor TFileView::LineColor(const QString& Line) const {
  if (FMode == vmInfo)
    return SlotColor(tcTextDim);
  if (FMode != vmDiff)
    return SlotColor(tcFileText);
  switch (DiffLineKind(Line)) {
  case dkHunk:
    return SlotColor(tcAccent);
  case dkHeader:
    return SlotColor(tcTextDim);
  case dkAdded:
    return SlotColor(tcGitNew);
  case dkRemoved:
    return QColor::fromRgba(PaletteIsDark ? 0xFFF47067 : 0xFFCF222E);
  default:
    return SlotColor(tcFileText);
  }
}

void TFileView::PaintLines(QPainter& P) const {
  const QStringList& L = ShownLines();
  const qint64 Last = qMin<qint64>(FTopLine + VisibleRows(), L.size() - 1);
  qreal Y = TopMargin;
  for (qint64 I = FTopLine; I <= Last; ++I, Y += FLineHeight) {
    const QString& Line = L[qsizetype(I)];
    if (I == FHitLine) {
      P.fillRect(QRectF(0, Y, width() - RightMargin, FLineHeight), SlotColor(tcSelInactive));
      P.setPen(SlotColor(tcSelInactiveText));
    } else {
      P.setPen(LineColor(Line));
    }
    P.drawText(QRectF(TextLeft, Y, width() - RightMargin - TextLeft, FLineHeight),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               ExpandTabs(Line).mid(FLeftColumn, MaxLineChars));
  }
}

void TFileView::PaintHex(QPainter& P) const {
  if (!FViewStream)
    return;
  const qint64 Last = qMin<qint64>(FTopLine + VisibleRows(), RowCount() - 1);
  const int Flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  const qreal W = width();
  qreal Y = TopMargin;
  for (qint64 R = FTopLine; R <= Last; ++R, Y += FLineHeight) {
    char Bytes[HexRowBytes];
    const qsizetype N = FViewStream->ReadAt(Bytes, HexRowBytes, R * HexRowBytes);
    const THexRow Row = HexRow(R * HexRowBytes, QByteArrayView(Bytes, qMax<qsizetype>(N, 0)));
    P.setPen(SlotColor(tcTextDim));
    P.drawText(QRectF(TextLeft, Y, W, FLineHeight), Flags, Row.Offset);
    P.setPen(SlotColor(tcFileText));
    P.drawText(QRectF(FCharWidth * HexBytesColumn + TextLeft, Y, W, FLineHeight), Flags, Row.Bytes);
    P.setPen(SlotColor(tcDirText));
    P.drawText(QRectF(FCharWidth * HexCharsColumn + TextLeft, Y, W, FLineHeight), Flags, Row.Chars);
    PaintHexHit(P, R * HexRowBytes, Row, Y);
  }
}

// Drawn over the row: the marked cells in the hit's colours.
void TFileView::PaintHexHit(QPainter& P, qint64 Offset, const THexRow& Row, qreal Y) const {
  const qint64 First = qMax(FHitOffset, Offset) - Offset;
  const qint64 End = qMin(FHitOffset + FHitLength, Offset + HexRowBytes) - Offset;
  if (FHitOffset < 0 || First >= End)
    return;
  // A byte takes three columns of the dump, and one more blank stands after the eighth.
  const auto HexColumn = [](qint64 I) { return int(I * 3 + (I >= HexRowBytes / 2 ? 1 : 0)); };
  const int HexFirst = HexColumn(First), HexEnd = HexColumn(End - 1) + 2;
  const struct {
    qreal Column;
    QString Text;
  } Cells[] = {{HexBytesColumn + qreal(HexFirst), Row.Bytes.mid(HexFirst, HexEnd - HexFirst)},
               {HexCharsColumn + qreal(First), Row.Chars.mid(First, End - First)}};
  P.setPen(SlotColor(tcSelInactiveText));
  for (const auto& Cell : Cells) {
    const QRectF Box(FCharWidth * Cell.Column + TextLeft, Y, FCharWidth * Cell.Text.size(), FLineHeight);
    P.fillRect(Box, SlotColor(tcSelInactive));
    P.drawText(Box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Cell.Text);
  }
}

void TFileView::PaintPicture(QPainter& P) const {
  if (FPicture.isNull())
    return;
  const qreal Scale =
      std::min({1.0, (width() - 16.0) / FPicture.width(), (height() - 16.0) / FPicture.height()});
  const QSizeF Size(FPicture.width() * Scale, FPicture.height() * Scale);
  const QRectF Target(QPointF((width() - Size.width()) / 2, (height() - Size.height()) / 2), Size);
  P.setRenderHint(QPainter::SmoothPixmapTransform, Scale >= 1.0);
  P.drawImage(Target, FPicture);
}

void TFileView::PaintScrollBar(QPainter& P) const {
  const qint64 Rows = RowCount();
  const int Visible = VisibleRows();
  if (Visible >= Rows)
    return;
  const qreal BarHeight = qMax<qreal>(24, qreal(height()) * Visible / Rows);
  const qreal Top = (height() - BarHeight) * qreal(FTopLine) / qreal(Rows - Visible);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(Qt::NoPen);
  P.setBrush(SlotColor(tcScrollThumb));
  P.drawRoundedRect(QRectF(width() - BarWidth - BarRight, Top, BarWidth, BarHeight), 3, 3);
}
