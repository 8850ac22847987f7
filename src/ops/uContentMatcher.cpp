#include "uContentMatcher.h"

#include "uPlatformNames.h"
#include "uPlatformText.h"
#include "uRegularFile.h"

#include <algorithm>
#include <cstring>

namespace {

// U+0130 and U+212A in UTF-8: they lower-case to 'i' (with a combining dot) and 'k'. No other letter
// beyond ASCII lower-cases to ASCII, and no Windows-1252 byte does.
const TCaselessFinder DottedCapitalI(QByteArrayView("\xC4\xB0"));
const TCaselessFinder KelvinSign(QByteArrayView("\xE2\x84\xAA"));

bool IsAscii(const QString& Text) {
  return std::all_of(Text.cbegin(), Text.cend(), [](QChar C) { return C.unicode() < 0x80; });
}

bool HasUtf16Mark(QByteArrayView Data) { return Data.startsWith("\xFF\xFE") || Data.startsWith("\xFE\xFF"); }

} // namespace

TContentMatcher::TContentMatcher(const QString& LowerText, std::function<bool()> Cancelled, qsizetype BlockSize)
    : FText(LowerText), FCancelled(std::move(Cancelled)), FAscii(IsAscii(LowerText)),
      FFinder(FAscii ? LowerText.toLatin1() : QByteArray()),
      FWatchDottedI(FAscii && LowerText.contains(QLatin1Char('i'))),
      FWatchKelvin(FAscii && LowerText.contains(QLatin1Char('k'))), FBlockSize(BlockSize),
      FOverlap(std::max<qsizetype>(FFinder.Size() - 1, KelvinSign.Size() - 1)) {}

bool TContentMatcher::Contains(const QByteArray& NativePath, QByteArray& Buffer) const {
  TRegularFile File(NativePath);
  if (!File.IsOpen())
    return false;
  switch (ScanBlocks(File, Buffer)) {
  case scHit:
    return true;
  case scDecode:
    return DecodedContains(NativePath);
  default:
    return false;
  }
}

// Each window is the block just read after the last bytes of the one before.
TContentMatcher::TScan TContentMatcher::ScanBlocks(TRegularFile& File, QByteArray& Buffer) const {
  if (Buffer.size() < FBlockSize + FOverlap)
    Buffer.resize(FBlockSize + FOverlap);
  qint64 Start = 0; // the window's offset in the file
  qsizetype Kept = 0;
  for (;;) {
    if (FCancelled && FCancelled())
      return scMiss;
    const qsizetype Read = File.Read(Buffer.data() + Kept, FBlockSize);
    if (Read <= 0) // an empty file holds the empty text
      return Read == 0 && Start + Kept == 0 && FText.isEmpty() ? scHit : scMiss;
    const qsizetype End = Kept + Read;
    if (const TScan Scan = ScanWindow(QByteArrayView(Buffer.constData(), End), Start == 0); Scan != scMiss)
      return Scan;
    Kept = std::min(FOverlap, End);
    Start += End - Kept;
    std::memmove(Buffer.data(), Buffer.constData() + End - Kept, size_t(Kept));
  }
}

// For an ASCII text in a file without a UTF-16 mark, every decoding turns the ASCII bytes into those
// very characters and the other bytes into characters that stay beyond ASCII when lower-cased, but for
// the two watched ones; so the bytes decide. Anything else needs the decoded text.
TContentMatcher::TScan TContentMatcher::ScanWindow(QByteArrayView Window, bool AtFileStart) const {
  if (!FAscii)
    return HasNonAscii(Window) ? scDecode : scMiss; // lower-cased ASCII is ASCII
  if (AtFileStart && HasUtf16Mark(Window))
    return scDecode;
  if (FFinder.IndexIn(Window) >= 0)
    return scHit;
  if ((FWatchDottedI || FWatchKelvin) && HasNonAscii(Window) &&
      ((FWatchDottedI && DottedCapitalI.IndexIn(Window) >= 0) || (FWatchKelvin && KelvinSign.IndexIn(Window) >= 0)))
    return scDecode;
  return scMiss;
}

// The whole text at once, so the 32 MiB limit holds here.
bool TContentMatcher::DecodedContains(const QByteArray& NativePath) const {
  QByteArray Data;
  return ReadRegularFile(DecodeFileName(NativePath), MaxContentSearchSize, Data) &&
         DecodeText(Data).toLower().contains(FText);
}

bool FileContains(const QString& Path, const QString& LowerText) {
  QByteArray Buffer;
  return TContentMatcher(LowerText).Contains(EncodeFileName(Path), Buffer);
}
