#include "uTarReader.h"

#include "uInflateStream.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uRegularFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int BlockSize = 512;
// A long name or a pax header longer than this is no honest archive; reading it would only cost memory.
constexpr qint64 MaxExtensionSize = 1 << 20;

[[noreturn]] void Truncated() { throw Exception(Translate(QStringLiteral("Archive.Truncated"))); }
[[noreturn]] void Damaged() { throw Exception(Translate(QStringLiteral("Archive.Damaged"))); }

// The bytes of a field up to its first NUL.
QByteArrayView FieldText(const char* Field, qsizetype Length) {
  const void* Nul = std::memchr(Field, 0, size_t(Length));
  return {Field, Nul ? static_cast<const char*>(Nul) - Field : Length};
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// The value of the eight octal digits at P, or -1 when one of them is none. Digit by digit, the two
// numbers of every header were the reader's largest own cost.
qint64 EightOctalDigits(const char* P) {
  quint64 X = qFromLittleEndian<quint64>(P); // the first digit in the lowest byte
  if ((X & 0xF8F8F8F8F8F8F8F8) != 0x3030303030303030)
    return -1;
  X -= 0x3030303030303030;
  X = ((X & 0x00FF00FF00FF00FF) << 3) + ((X >> 8) & 0x00FF00FF00FF00FF);  // pairs of digits
  X = ((X & 0x0000FFFF0000FFFF) << 6) + ((X >> 16) & 0x0000FFFF0000FFFF); // fours
  return qint64(((X & 0xFFFFFFFF) << 12) + (X >> 32));
}

// Decimal digits (an optional '-' first with Signed); false for anything else or an overflow.
bool ParseDecimal(QByteArrayView Text, bool Signed, qint64& Value) {
  const bool Negative = Signed && Text.startsWith('-');
  if (Negative)
    Text = Text.sliced(1);
  if (Text.isEmpty())
    return false;
  qint64 V = 0;
  for (const char C : Text) {
    if (!IsDigit(C) || V > (std::numeric_limits<qint64>::max() - (C - '0')) / 10)
      return false;
    V = V * 10 + (C - '0');
  }
  Value = Negative ? -V : V;
  return true;
}

// The end of the archive: a block of zeros (the first byte alone is not enough: it also starts a
// header whose name is empty).
bool IsEndBlock(const char* Block) {
  return std::all_of(Block, Block + BlockSize, [](char C) { return C == 0; });
}

// The sum of a block's bytes, unsigned. Every header is summed, so where the processor has it, one
// instruction sums sixteen bytes (a sum of absolute differences from zero).
int ByteSum(const char* Block) {
#if defined(__SSE2__)
  __m128i Sum = _mm_setzero_si128();
  for (int I = 0; I < BlockSize; I += 16)
    Sum = _mm_add_epi64(
        Sum, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + I)), _mm_setzero_si128()));
  return _mm_cvtsi128_si32(Sum) + _mm_cvtsi128_si32(_mm_srli_si128(Sum, 8));
#else
  int Sum = 0;
  for (int I = 0; I < BlockSize; ++I)
    Sum += static_cast<unsigned char>(Block[I]);
  return Sum;
#endif
}

// The header's checksum, as every tar reader checks it before believing a header: the sum of its bytes
// with the checksum field taken as blanks, unsigned, or signed as some old writers made it.
bool HasValidChecksum(const char* Header) {
  constexpr int Field = 148, FieldSize = 8;
  qint64 Stored = 0;
  if (!ParseTarNumber(Header + Field, FieldSize, Stored))
    return false;
  int Unsigned = ByteSum(Header) + FieldSize * ' ';
  for (int I = Field; I < Field + FieldSize; ++I)
    Unsigned -= static_cast<unsigned char>(Header[I]);
  if (Stored == Unsigned)
    return true;
  // Signed, each byte from 128 up counts 256 less.
  int High = 0;
  for (int I = 0; I < BlockSize; ++I)
    High += (I < Field || I >= Field + FieldSize) && static_cast<unsigned char>(Header[I]) >= 0x80;
  return Stored == Unsigned - 256 * High;
}

// Turns backslashes into '/' and gives where the name starts after leading "./" pairs and then '/'.
qsizetype NormalizeTarName(QByteArray& Name) {
  for (qsizetype I = Name.indexOf('\\'); I >= 0; I = Name.indexOf('\\', I + 1))
    Name[I] = '/';
  qsizetype Start = 0;
  while (Name.size() - Start >= 2 && Name[Start] == '.' && Name[Start + 1] == '/')
    Start += 2;
  while (Start < Name.size() && Name[Start] == '/')
    ++Start;
  return Start;
}

// Links, devices, folders and FIFOs keep no data in the archive, whatever their size field says.
bool KeepsNoData(char Type) { return Type >= '1' && Type <= '6'; }

} // namespace

bool IsPlainTar(const QString& Path) {
  TRegularFile File(EncodeFileName(Path));
  char Block[BlockSize];
  return File.ReadAt(Block, BlockSize, 0) == BlockSize && !IsEndBlock(Block) && HasValidChecksum(Block);
}

bool ParseTarNumber(const char* Field, int Length, qint64& Value) {
  // Summed in a local: through the reference every digit would wait for the store of the one before.
  qint64 V = 0;
  Value = 0;
  if (Length <= 0)
    return true;
  if (static_cast<unsigned char>(Field[0]) & 0x80) {
    for (int I = 1; I < Length; ++I) {
      if (V > (std::numeric_limits<qint64>::max() >> 8))
        return false;
      V = (V << 8) | static_cast<unsigned char>(Field[I]);
    }
    Value = V;
    return true;
  }
  // The usual form, 11 digits and an end mark, in two overlapping loads of eight digits.
  if (Length == 12 && unsigned(Field[11]) - '0' > 7) {
    const qint64 High = EightOctalDigits(Field), Low = EightOctalDigits(Field + 3);
    if ((High | Low) >= 0) {
      Value = High << 9 | (Low & 0777);
      return true;
    }
  }
  int I = 0;
  while (I < Length && Field[I] == ' ')
    ++I;
  for (; I < Length; ++I) {
    const unsigned Digit = unsigned(Field[I]) - '0';
    if (Digit > 7)
      break;
    if (V > (std::numeric_limits<qint64>::max() >> 3))
      return false;
    V = (V << 3) | Digit;
  }
  Value = V;
  return true;
}

void ParsePaxRecords(QByteArrayView Data, TPaxValues& Values) {
  qsizetype Pos = 0;
  while (Pos < Data.size()) {
    qsizetype J = Pos;
    while (J < Data.size() && IsDigit(Data[J]) && J - Pos < 18)
      ++J;
    qint64 Length = 0;
    const qsizetype Digits = J - Pos;
    if (Digits == 0 || J >= Data.size() || Data[J] != ' ' || !ParseDecimal(Data.sliced(Pos, Digits), false, Length) ||
        Length <= Digits + 2 || Length > Data.size() - Pos)
      return;
    QByteArrayView Record = Data.sliced(J + 1, Pos + Length - (J + 1));
    if (Record.endsWith('\n'))
      Record.chop(1);
    Pos += Length;
    const qsizetype Equals = Record.indexOf('=');
    if (Equals < 0)
      continue;
    const QByteArrayView Key = Record.first(Equals), Value = Record.sliced(Equals + 1);
    if (Key == "path") {
      Values.Path = Value.toByteArray();
      Values.HasPath = true;
    } else if (Key == "size") {
      if (!ParseDecimal(Value, false, Values.Size))
        Values.Size = 0;
      Values.HasSize = true;
    } else if (Key == "mtime") {
      const qsizetype Dot = Value.indexOf('.');
      Values.HasModified = ParseDecimal(Dot < 0 ? Value : Value.first(Dot), true, Values.Modified);
    }
  }
}

TTarReader::TTarReader(const QString& FileName, bool Gzip)
    : FFile(std::make_unique<TRegularFile>(EncodeFileName(FileName))) {
  if (!FFile->IsOpen())
    throw Exception(Translate(QStringLiteral("Archive.OpenFailed")));
  if (Gzip)
    FInflate = std::make_unique<TInflateStream>(*FFile);
  FBuffer.resize(BufferSize);
}

TTarReader::~TTarReader() = default;

qsizetype TTarReader::ReadStream(char* Into, qsizetype Count) {
  if (FBufferPos == FBufferEnd) {
    FBufferPos = FBufferEnd = 0;
    if (Count >= FBuffer.size()) { // large data go straight to the caller
      const qsizetype Got = FInflate ? FInflate->Read(Into, Count) : FFile->Read(Into, Count);
      if (Got < 0)
        throw Exception(Translate(QStringLiteral("Archive.ReadFailed")));
      return Got;
    }
    const qsizetype Got = FInflate ? FInflate->Read(FBuffer.data(), FBuffer.size()) : FFile->Read(FBuffer.data(), FBuffer.size());
    if (Got < 0)
      throw Exception(Translate(QStringLiteral("Archive.ReadFailed")));
    FBufferEnd = Got;
  }
  const qsizetype N = std::min(Count, FBufferEnd - FBufferPos);
  std::memcpy(Into, FBuffer.constData() + FBufferPos, size_t(N));
  FBufferPos += N;
  return N;
}

bool TTarReader::ReadExactly(char* Into, qsizetype Count) {
  while (Count > 0) {
    const qsizetype Got = ReadStream(Into, Count);
    if (Got == 0)
      return false;
    Into += Got;
    Count -= Got;
  }
  return true;
}

const char* TTarReader::ReadBlock(char* Spare) {
  if (FBufferEnd - FBufferPos >= BlockSize) {
    const char* Block = FBuffer.constData() + FBufferPos;
    FBufferPos += BlockSize;
    return Block;
  }
  qsizetype Got = 0;
  for (qsizetype N; Got < BlockSize && (N = ReadStream(Spare + Got, BlockSize - Got)) > 0;)
    Got += N;
  FTruncatedStart = !FStarted && Got > 0 && Got < BlockSize;
  return Got == BlockSize ? Spare : nullptr;
}

void TTarReader::SkipStream(qint64 Count) {
  const qsizetype Buffered = qsizetype(std::min<qint64>(Count, FBufferEnd - FBufferPos));
  FBufferPos += Buffered;
  Count -= Buffered;
  if (Count == 0)
    return;
  if (!FInflate) {
    if (!FFile->Skip(Count))
      Truncated();
    return;
  }
  while (Count > 0) {
    const qsizetype Got = FInflate->Read(FBuffer.data(), qsizetype(std::min<qint64>(Count, FBuffer.size())));
    if (Got == 0)
      Truncated();
    Count -= Got;
  }
}

QByteArray TTarReader::ReadExtension(qint64 Size) {
  if (Size > MaxExtensionSize)
    Damaged();
  QByteArray Data(qsizetype(Size), Qt::Uninitialized);
  if (!ReadExactly(Data.data(), Data.size()))
    Truncated();
  SkipStream(-Size & (BlockSize - 1));
  return Data;
}

bool TTarReader::Next() {
  SkipStream(FRemaining + FPadding);
  FRemaining = 0;
  FPadding = 0;
  QByteArray LongName;
  bool HasLongName = false;
  TPaxValues Pax;
  char Spare[BlockSize];
  for (;;) {
    // Valid until the stream is read again: each branch below reads only after its last use.
    const char* Header = ReadBlock(Spare);
    // A file that ends inside its very first header was no archive; later, that is read as the end.
    if (!Header && FTruncatedStart)
      Damaged();
    if (!Header || IsEndBlock(Header))
      return false;
    FStarted = true;
    if (!HasValidChecksum(Header))
      Damaged();
    const char Type = Header[156];
    qint64 Size = 0;
    if (!ParseTarNumber(Header + 124, 12, Size))
      Damaged();
    if (Type == 'L') {
      LongName = FieldText(ReadExtension(Size).constData(), Size).toByteArray();
      HasLongName = true;
      continue;
    }
    if (Type == 'x') {
      ParsePaxRecords(ReadExtension(Size), Pax);
      continue;
    }
    if (Type == 'g') {
      SkipStream(Size + (-Size & (BlockSize - 1)));
      continue;
    }
    // The name is put together in a buffer that lives as long as the reader, so an entry costs one
    // allocation: its decoded name.
    QByteArray& Name = FNameBytes;
    Name.resize(0);
    if (Pax.HasPath) {
      Name.append(Pax.Path);
    } else if (HasLongName) {
      Name.append(LongName);
    } else {
      // Only POSIX ustar has a name prefix there; GNU's magic "ustar  " keeps its access and change
      // times in those bytes.
      if (std::memcmp(Header + 257, "ustar\0", 6) == 0) {
        const QByteArrayView Prefix = FieldText(Header + 345, 155);
        if (!Prefix.isEmpty())
          Name.append(Prefix).append('/');
      }
      Name.append(FieldText(Header, 100));
    }
    if (Pax.HasSize)
      Size = Pax.Size;
    if (KeepsNoData(Type))
      Size = 0;
    if (Size > std::numeric_limits<qint64>::max() - BlockSize)
      Damaged();
    if (Pax.HasModified)
      FModified = Pax.Modified;
    else if (!ParseTarNumber(Header + 136, 12, FModified))
      FModified = 0;
    const qsizetype Start = NormalizeTarName(Name);
    const bool Named = Start < Name.size();
    // A folder without a name is the archive's root: nothing to list or make. A file without one stays
    // a file, with an empty name, so that the extraction can say it was left out. GNU's incremental
    // dumps have folders of type 'D', whose data list the folder's names.
    FIsDir = Named && (Type == '5' || Type == 'D' || Name.endsWith('/'));
    FIsFile = !FIsDir && Type != '5' && (Type == 0 || Type == '0' || Type == '7');
    if (FIsDir && !Name.endsWith('/'))
      Name += '/';
    FName = DecodeFileName(QByteArrayView(Name).sliced(Start));
    FSize = Size;
    FRemaining = Size;
    FPadding = int(-Size & (BlockSize - 1));
    return true;
  }
}

qsizetype TTarReader::Read(char* Buf, qsizetype Count) {
  if (FRemaining <= 0)
    return 0;
  const qsizetype Got = ReadStream(Buf, qsizetype(std::min<qint64>(Count, FRemaining)));
  if (Got == 0)
    Truncated();
  FRemaining -= Got;
  return Got;
}
