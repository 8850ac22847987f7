#include "uInflateStream.h"

#include "uLang.h"
#include "uRegularFile.h"
#include "uTypes.h"

#include <zlib.h>

namespace {

constexpr int GzipWindowBits = 31; // 15 bits of window, gzip header and trailer

[[noreturn]] void Damaged() { throw Exception(Translate(QStringLiteral("Archive.Damaged"))); }

} // namespace

TInflateStream::TInflateStream(TRegularFile& File) : FFile(File), FStream(std::make_unique<z_stream_s>()) {
  *FStream = {};
  if (inflateInit2(FStream.get(), GzipWindowBits) != Z_OK)
    throw Exception(Translate(QStringLiteral("Archive.Damaged")));
  FInput.resize(InputPiece);
}

TInflateStream::~TInflateStream() { inflateEnd(FStream.get()); }

bool TInflateStream::FillInput() {
  const qsizetype Got = FFile.Read(FInput.data(), FInput.size());
  if (Got < 0)
    throw Exception(Translate(QStringLiteral("Archive.ReadFailed")));
  FStream->next_in = reinterpret_cast<Bytef*>(FInput.data());
  FStream->avail_in = uInt(Got);
  return Got > 0;
}

qsizetype TInflateStream::Read(char* Into, qsizetype Max) {
  FStream->next_out = reinterpret_cast<Bytef*>(Into);
  FStream->avail_out = uInt(std::min<qsizetype>(Max, 1 << 30));
  while (!FEnded && FStream->avail_out > 0) {
    if (FStream->avail_in == 0 && !FillInput()) {
      if (FInMember)
        throw Exception(Translate(QStringLiteral("Archive.Truncated")));
      FEnded = true;
      break;
    }
    FInMember = true;
    const int Rc = inflate(FStream.get(), Z_NO_FLUSH);
    if (Rc == Z_STREAM_END) {
      // Another member may follow; what comes after the last one ends the data.
      FInMember = false;
      inflateReset(FStream.get());
    } else if (Rc != Z_OK && Rc != Z_BUF_ERROR) {
      Damaged();
    }
    if (FStream->avail_out < uInt(std::min<qsizetype>(Max, 1 << 30)))
      break; // hand out what there is rather than wait for a full buffer
  }
  return std::min<qsizetype>(Max, 1 << 30) - FStream->avail_out;
}
