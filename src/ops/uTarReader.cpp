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
// A sparse map of more regions than this is no honest archive either; each costs 16 bytes of memory.
constexpr qsizetype MaxSparseRegions = 1 << 20;
// An old GNU header holds four regions of the sparse map, each extension block after it 21, with the
// flag that one more block follows behind them.
constexpr int OldGnuSlotsAt = 386, OldGnuSlots = 4, OldGnuExtendedAt = 482, OldGnuRealSizeAt = 483;
constexpr int ExtensionSlots = 21, ExtensionExtendedAt = 504;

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

// Adds the regions of Count slots (offset and length, 12 bytes each) to Numbers, up to the first empty
// slot.
void AddOldGnuSlots(const char* Slots, int Count, QList<qint64>& Numbers) {
  for (const char* Slot = Slots; Slot < Slots + 24 * Count && Slot[12] != 0; Slot += 24) {
    qint64 Offset = 0, Length = 0;
    if (!ParseTarNumber(Slot, 12, Offset) || !ParseTarNumber(Slot + 12, 12, Length) ||
        Numbers.size() >= 2 * MaxSparseRegions)
      Damaged();
    Numbers << Offset << Length;
  }
}

// The GNU.sparse records of a pax header (Key without "GNU.sparse.").
void ParseSparseRecord(QByteArrayView Key, QByteArrayView Value, TPaxValues& Values) {
  Values.Sparse = true;
  qint64 Number = 0;
  const bool IsNumber = ParseDecimal(Value, false, Number);
  if (Key == "name") {
    Values.SparseName = Value.toByteArray();
    Values.HasSparseName = true;
  } else if (Key == "size" || Key == "realsize") {
    Values.SparseSize = IsNumber ? Number : -1;
    Values.SparseBroken |= !IsNumber;
  } else if (Key == "offset" || Key == "numbytes") {
    // Format 0.0: each region's offset record, then its length record.
    Values.SparseBroken |= !IsNumber || (Values.SparseMap.size() % 2 == 0) != (Key == "offset");
    Values.SparseMap << Number;
  } else if (Key == "map") {
    // Format 0.1: all numbers in one record, divided by commas.
    Values.SparseMap.clear();
    for (qsizetype From = 0; From < Value.size();) {
      const qsizetype Comma = Value.indexOf(',', From), End = Comma < 0 ? Value.size() : Comma;
      Values.SparseBroken |= !ParseDecimal(Value.sliced(From, End - From), false, Number);
      Values.SparseMap << Number;
      From = Comma < 0 ? End : End + 1;
    }
  } else if (Key == "major") {
    // Format 1.0 puts the map in the data; another is a form this reader does not know.
    Values.SparseMapInData = Value == "1";
    Values.SparseBroken |= !Values.SparseMapInData;
  }
}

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
    } else if (Key.startsWith("GNU.sparse.")) {
      ParseSparseRecord(Key.sliced(11), Value, Values);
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
    TakeEntry(Header, Size, HasLongName ? &LongName : nullptr, Pax);
    return true;
  }
}

void TTarReader::TakeEntry(const char* Header, qint64 Size, const QByteArray* LongName, const TPaxValues& Pax) {
  const char Type = Header[156];
  // The name is put together in a buffer that lives as long as the reader, so an entry costs one
  // allocation: its decoded name.
  QByteArray& Name = FNameBytes;
  Name.resize(0);
  if (Pax.HasSparseName) {
    Name.append(Pax.SparseName); // the header's own is a stand-in
  } else if (Pax.HasPath) {
    Name.append(Pax.Path);
  } else if (LongName) {
    Name.append(*LongName);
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
  // a file, with an empty name, so that the extraction can say it was left out. GNU's incremental dumps
  // have folders of type 'D', whose data list the folder's names.
  FIsDir = Named && (Type == '5' || Type == 'D' || Name.endsWith('/'));
  FIsFile = !FIsDir && (Type == 0 || Type == '0' || Type == '7' || Type == 'S');
  if (FIsDir && !Name.endsWith('/'))
    Name += '/';
  FName = DecodeFileName(QByteArrayView(Name).sliced(Start));
  FSize = Size;
  FRemaining = Size;
  FPadding = int(-Size & (BlockSize - 1));
  if (!FRegions.isEmpty())
    FRegions.clear();
  if (Type == 'S')
    ReadOldGnuSparseMap(Header);
  else if (Pax.Sparse && !KeepsNoData(Type))
    ReadPaxSparseMap(Pax);
}

void TTarReader::ReadOldGnuSparseMap(const char* Header) {
  qint64 RealSize = 0;
  if (!ParseTarNumber(Header + OldGnuRealSizeAt, 12, RealSize))
    Damaged();
  QList<qint64> Numbers;
  AddOldGnuSlots(Header + OldGnuSlotsAt, OldGnuSlots, Numbers);
  char Spare[BlockSize];
  for (bool More = Header[OldGnuExtendedAt] != 0; More;) {
    const char* Block = ReadBlock(Spare);
    if (!Block)
      Truncated();
    AddOldGnuSlots(Block, ExtensionSlots, Numbers);
    More = Block[ExtensionExtendedAt] != 0;
  }
  SetRegions(Numbers, RealSize);
}

void TTarReader::ReadPaxSparseMap(const TPaxValues& Pax) {
  if (Pax.SparseBroken || Pax.SparseSize < 0)
    Damaged();
  SetRegions(Pax.SparseMapInData ? ReadSparseMapInData() : Pax.SparseMap, Pax.SparseSize);
}

// Decimal numbers, each ended by a line feed: the count of regions, then each one's offset and length;
// blocks of the data up to the one where the last ends.
QList<qint64> TTarReader::ReadSparseMapInData() {
  QList<qint64> Numbers;
  qint64 Count = -1;
  QByteArray Line;
  const auto Complete = [&] { return Count >= 0 && Numbers.size() == 2 * Count; };
  char Spare[BlockSize];
  while (!Complete()) {
    if (FRemaining < BlockSize)
      Damaged();
    const char* Block = ReadBlock(Spare);
    if (!Block)
      Truncated();
    FRemaining -= BlockSize;
    for (int I = 0; I < BlockSize && !Complete(); ++I) {
      if (Block[I] != '\n') {
        if (Line.size() > 20) // more digits than any 64-bit number has
          Damaged();
        Line += Block[I];
        continue;
      }
      qint64 Number = 0;
      if (!ParseDecimal(Line, false, Number) || (Count < 0 && Number > MaxSparseRegions))
        Damaged();
      Line.clear();
      if (Count < 0)
        Count = Number;
      else
        Numbers << Number;
    }
  }
  return Numbers;
}

void TTarReader::SetRegions(const QList<qint64>& Numbers, qint64 RealSize) {
  if (Numbers.size() % 2 != 0 || Numbers.size() > 2 * MaxSparseRegions)
    Damaged();
  qint64 End = 0, Data = 0;
  for (qsizetype I = 0; I < Numbers.size(); I += 2) {
    const qint64 Offset = Numbers[I], Length = Numbers[I + 1];
    if (Offset < End || Offset > RealSize || Length > RealSize - Offset)
      Damaged();
    if (Length > 0)
      FRegions.append({Offset, Length});
    End = Offset + Length;
    Data += Length;
  }
  if (Data != FRemaining)
    Damaged();
  FRegions.append({RealSize, 0});
  FSize = RealSize;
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
