#include "uInflateStream.h"

#include "uLang.h"
#include "uRegularFile.h"
#include "uTypes.h"

#include <cstring>
#include <libdeflate.h>
#include <zlib.h>

namespace {

constexpr int GzipWindowBits = 31; // 15 bits of window, gzip header and trailer
constexpr qsizetype TrailerSize = 8; // CRC-32 and length, little-endian

quint32 LittleEndian32(const unsigned char* P) {
  return quint32(P[0]) | quint32(P[1]) << 8 | quint32(P[2]) << 16 | quint32(P[3]) << 24;
}

[[noreturn]] void Damaged() { throw Exception(Translate(QStringLiteral("Archive.Damaged"))); }

} // namespace

TInflateStream::TInflateStream(TRegularFile& File) : FFile(File), FStream(std::make_unique<z_stream_s>()) {
  *FStream = {};
  if (inflateInit2(FStream.get(), GzipWindowBits) != Z_OK)
    throw Exception(Translate(QStringLiteral("Archive.Damaged")));
  inflateValidate(FStream.get(), 0); // the check is ours, see CheckTrailer
  FInput.fill('\0', TrailerSize + InputPiece);
}

TInflateStream::~TInflateStream() { inflateEnd(FStream.get()); }

bool TInflateStream::FillInput() {
  // All of the piece before was used: its last bytes (with the ones before it) move to the front.
  if (FStream->next_in)
    std::memmove(FInput.data(), FStream->next_in - TrailerSize, TrailerSize);
  char* Piece = FInput.data() + TrailerSize;
  const qsizetype Got = FFile.Read(Piece, InputPiece);
  if (Got < 0)
    throw Exception(Translate(QStringLiteral("Archive.ReadFailed")));
  FStream->next_in = reinterpret_cast<Bytef*>(Piece);
  FStream->avail_in = uInt(Got);
  return Got > 0;
}

void TInflateStream::CheckTrailer() const {
  const unsigned char* Trailer = FStream->next_in - TrailerSize;
  if (LittleEndian32(Trailer) != FCrc || LittleEndian32(Trailer + 4) != FSize)
    Damaged();
}

qsizetype TInflateStream::Read(char* Into, qsizetype Max) {
  FStream->next_out = reinterpret_cast<Bytef*>(Into);
  FStream->avail_out = uInt(std::min<qsizetype>(Max, 1 << 30));
  while (!FEnded && FStream->avail_out > 0) {
    if (FStream->avail_in == 0 && !FillInput()) {
      if (FInMember)
        throw Exception(Translate(QStringLiteral("Archive.Truncated")));
      if (!FMemberSeen) // an empty file is no gzip file
        Damaged();
      FEnded = true;
      break;
    }
    FInMember = FMemberSeen = true;
    const Bytef* Out = FStream->next_out;
    const int Rc = inflate(FStream.get(), Z_NO_FLUSH);
    const size_t Produced = size_t(FStream->next_out - Out);
    FCrc = quint32(libdeflate_crc32(FCrc, Out, Produced));
    FSize += quint32(Produced);
    if (Rc == Z_STREAM_END) {
      CheckTrailer();
      // Another member may follow; what comes after the last one ends the data.
      FInMember = false;
      FCrc = 0;
      FSize = 0;
      inflateReset(FStream.get());
    } else if (Rc != Z_OK && Rc != Z_BUF_ERROR) {
      Damaged();
    }
    if (FStream->avail_out < uInt(std::min<qsizetype>(Max, 1 << 30)))
      break; // hand out what there is rather than wait for a full buffer
  }
  return std::min<qsizetype>(Max, 1 << 30) - FStream->avail_out;
}
