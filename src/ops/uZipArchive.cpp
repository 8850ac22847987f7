#include "uZipArchive.h"

#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformNames.h"

#include <zip.h>

#include <algorithm>
#include <limits>

namespace {

// The library's own texts are English only; the user reads ours, with the system's words for an I/O fault.
QString ZipErrorText(zip_error_t* Error) {
  const int Code = zip_error_code_zip(Error);
  const int System = zip_error_system_type(Error) == ZIP_ET_SYS ? zip_error_code_system(Error) : 0;
  const auto WithCause = [System](const char* Key) {
    const QString Text = Translate(QLatin1String(Key));
    return System ? Text + QLatin1Char(' ') + SystemErrorText(System) : Text;
  };
  switch (Code) {
  case ZIP_ER_NOZIP:
    return Translate(QStringLiteral("Archive.ZipNotZip"));
  case ZIP_ER_INCONS:
  case ZIP_ER_ZLIB:
  case ZIP_ER_COMPRESSED_DATA:
  case ZIP_ER_EOF:
    return Translate(QStringLiteral("Archive.Damaged"));
  case ZIP_ER_CRC:
    return Translate(QStringLiteral("Archive.ZipChecksum"));
  case ZIP_ER_MULTIDISK:
    return Translate(QStringLiteral("Archive.ZipMultiDisk"));
  case ZIP_ER_COMPNOTSUPP:
    return Translate(QStringLiteral("Archive.ZipMethod"));
  case ZIP_ER_ENCRNOTSUPP:
  case ZIP_ER_NOPASSWD:
  case ZIP_ER_WRONGPASSWD:
    return Translate(QStringLiteral("Archive.ZipEncrypted"));
  case ZIP_ER_MEMORY:
    return Translate(QStringLiteral("Archive.ZipMemory"));
  case ZIP_ER_OPEN:
    return WithCause("Archive.OpenFailed");
  case ZIP_ER_READ:
  case ZIP_ER_SEEK:
  case ZIP_ER_TELL:
    return WithCause("Archive.ReadFailed");
  case ZIP_ER_WRITE:
  case ZIP_ER_CLOSE:
  case ZIP_ER_TMPOPEN:
  case ZIP_ER_RENAME:
  case ZIP_ER_REMOVE:
  case ZIP_ER_CHANGED:
    return WithCause("Archive.ZipWriteFailed");
  case ZIP_ER_CANCELLED:
    return Translate(QStringLiteral("Ops.Cancelled"));
  default:
    return TranslateFmt(QStringLiteral("Archive.ZipFailed"), {QString::number(Code)});
  }
}

[[noreturn]] void ThrowZipError(zip_error_t* Error) { throw Exception(ZipErrorText(Error)); }

QString ZipCodeText(int Code) {
  zip_error_t Error;
  zip_error_init_with_code(&Error, Code);
  const QString Text = ZipErrorText(&Error);
  zip_error_fini(&Error);
  return Text;
}

// The Unix mode a writer keeps in the high 16 bits of the external attributes: its type bits.
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixFolder = 0040000;
constexpr quint32 UnixLink = 0120000;
constexpr quint32 DosFolderBit = 0x10;

// The systems whose writers keep DOS attributes in the low byte, as unzip and 7-Zip read them: FAT,
// HPFS, NTFS (11 in Info-ZIP's numbering, which they follow) and VFAT.
bool HasDosAttributes(zip_uint8_t System) { return System == 0 || System == 6 || System == 11 || System == 14; }

} // namespace

TZipArchive::TZipArchive(const QString& Path, bool Write) {
  // Opening a FIFO would wait for a writer; a device is no archive either.
  if (PathExists(Path) && !IsFile(Path))
    throw Exception(Translate(QStringLiteral("Archive.OpenFailed")));
  const int Flags = Write ? (PathExists(Path) ? 0 : ZIP_CREATE | ZIP_EXCL) : ZIP_RDONLY;
  int Code = 0;
  FArchive = zip_open(EncodeFileName(Path).constData(), Flags, &Code);
  if (FArchive)
    return;
  // libzip wants the central directory where the archive's end says and well-formed extra fields;
  // self-extracting archives and padded fields are neither, yet other readers take them.
  if (Code == ZIP_ER_NOZIP || Code == ZIP_ER_INCONS)
    throw ERefused(ZipCodeText(Code));
  throw Exception(ZipCodeText(Code));
}

TZipArchive::~TZipArchive() {
  if (FArchive)
    zip_discard(FArchive);
}

void TZipArchive::Fail() const { ThrowZipError(zip_get_error(FArchive)); }

qint64 TZipArchive::Count() const { return zip_get_num_entries(FArchive, 0); }

// The entry's name as its writer meant it. With the UTF-8 flag, or an Info-ZIP Unicode path field
// whose checksum holds (libzip takes that field in the name's place), or in plain ASCII, strict
// reading and the stored bytes agree. Otherwise the name is in the writer's own encoding: a Unix
// writer stores the file system's bytes, which keep every name exactly; others that store well-formed
// UTF-8 (macOS does, without the flag) mean UTF-8, which CP437 text hardly ever is; the rest wrote CP437.
QString TZipArchive::EntryName(quint64 Index, const char* Strict, bool FromUnix) const {
  const char* Raw = zip_get_name(FArchive, Index, ZIP_FL_ENC_RAW);
  if (!Raw)
    Fail();
  const QString Stored = DecodeFileName(Raw);
  return qstrcmp(Raw, Strict) == 0 || FromUnix || !HasRawBytes(Stored) ? Stored : DecodeFileName(Strict);
}

void TZipArchive::ReadAttributes(quint64 Index, TEntry& E) const {
  zip_uint8_t System = 0;
  zip_uint32_t Attributes = 0;
  if (zip_file_get_external_attributes(FArchive, Index, 0, &System, &Attributes) != 0)
    return;
  E.LiteralBackslash = System == ZIP_OPSYS_UNIX;
  // A mode that writers on other systems leave there (p7zip does) is not read, by bsdtar or 7-Zip either.
  const quint32 Type = System == ZIP_OPSYS_UNIX ? (Attributes >> 16) & UnixTypeMask : 0;
  E.IsLink = Type == UnixLink;
  E.IsDir = Type == UnixFolder || (HasDosAttributes(System) && (Attributes & DosFolderBit));
}

TZipArchive::TEntry TZipArchive::Entry(qint64 Index) const {
  zip_stat_t St;
  zip_stat_init(&St);
  // Strict: a name without the UTF-8 flag is CP437, which libzip hands over as UTF-8.
  if (zip_stat_index(FArchive, zip_uint64_t(Index), ZIP_FL_ENC_STRICT, &St) != 0 || !(St.valid & ZIP_STAT_NAME))
    Fail();
  TEntry E;
  ReadAttributes(quint64(Index), E);
  E.Name = EntryName(quint64(Index), St.name, E.LiteralBackslash);
  // A size past 2^63 is no size a file can have; read as the largest, it still fails as too short.
  E.Size = St.valid & ZIP_STAT_SIZE ? qint64(std::min<zip_uint64_t>(St.size, std::numeric_limits<qint64>::max())) : 0;
  E.Modified = St.valid & ZIP_STAT_MTIME ? qint64(St.mtime) : 0;
  E.Readable = !(St.valid & ZIP_STAT_COMP_METHOD) || zip_compression_method_supported(St.comp_method, 0);
  return E;
}

TZipArchive::TReader::TReader(const TZipArchive& Archive, qint64 Index) {
  FFile = zip_fopen_index(Archive.FArchive, zip_uint64_t(Index), 0);
  if (!FFile)
    Archive.Fail();
}

TZipArchive::TReader::~TReader() {
  if (FFile)
    zip_fclose(FFile);
}

qsizetype TZipArchive::TReader::Read(char* Into, qsizetype Max) {
  const zip_int64_t Got = zip_fread(FFile, Into, zip_uint64_t(Max));
  if (Got < 0)
    ThrowZipError(zip_file_get_error(FFile));
  return qsizetype(Got);
}

void TZipArchive::AddFolder(const QString& Name) {
  // libzip adds the slash itself: "docs/" is passed as "docs". Name must end with '/', or its last
  // character is lost.
  if (zip_dir_add(FArchive, EncodeFileName(Name.chopped(1)).constData(), ZIP_FL_ENC_GUESS) < 0)
    Fail();
}

// libzip reports progress per entry only and looks at a cancel between entries: the file's data
// passes through this source, so each block read counts and a cancel stops inside a large file.
struct TZipArchive::TCountingSource {
  zip_source_t* Inner;
  TZipArchive* Owner;
  zip_error_t Error;

  zip_int64_t Failed(zip_error_t* Cause) {
    zip_error_set(&Error, zip_error_code_zip(Cause), zip_error_code_system(Cause));
    return -1;
  }

  zip_int64_t Read(void* Data, zip_uint64_t Length) {
    const zip_int64_t Got = zip_source_read(Inner, Data, Length);
    if (Got < 0)
      return Failed(zip_source_error(Inner));
    Owner->FBytesRead += Got;
    if (Owner->FReadProgress && !(*Owner->FReadProgress)(Owner->FBytesRead)) {
      Owner->FCancelled = true;
      zip_error_set(&Error, ZIP_ER_CANCELLED, 0);
      return -1;
    }
    return Got;
  }

  static zip_int64_t Command(void* State, void* Data, zip_uint64_t Length, zip_source_cmd_t Cmd) {
    auto* S = static_cast<TCountingSource*>(State);
    switch (Cmd) {
    case ZIP_SOURCE_OPEN:
      return zip_source_open(S->Inner) < 0 ? S->Failed(zip_source_error(S->Inner)) : 0;
    case ZIP_SOURCE_READ:
      return S->Read(Data, Length);
    case ZIP_SOURCE_CLOSE:
      return zip_source_close(S->Inner) < 0 ? S->Failed(zip_source_error(S->Inner)) : 0;
    case ZIP_SOURCE_STAT:
      if (zip_source_stat(S->Inner, static_cast<zip_stat_t*>(Data)) < 0)
        return S->Failed(zip_source_error(S->Inner));
      return sizeof(zip_stat_t);
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES:
      if (zip_source_get_file_attributes(S->Inner, static_cast<zip_file_attributes_t*>(Data)) < 0)
        return S->Failed(zip_source_error(S->Inner));
      return sizeof(zip_file_attributes_t);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&S->Error, Data, Length);
    case ZIP_SOURCE_FREE:
      zip_source_free(S->Inner);
      zip_error_fini(&S->Error);
      delete S;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_GET_FILE_ATTRIBUTES, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&S->Error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
    }
  }
};

void TZipArchive::AddFile(const QString& Name, const QString& LocalPath) {
  zip_source_t* File = zip_source_file(FArchive, EncodeFileName(LocalPath).constData(), 0, -1);
  if (!File)
    Fail();
  auto* State = new TCountingSource{File, this, {}};
  zip_error_init(&State->Error);
  zip_source_t* Source = zip_source_function(FArchive, &TCountingSource::Command, State);
  if (!Source) {
    TCountingSource::Command(State, nullptr, 0, ZIP_SOURCE_FREE);
    Fail();
  }
  const zip_int64_t Index = zip_file_add(FArchive, EncodeFileName(Name).constData(), Source, ZIP_FL_ENC_GUESS);
  if (Index < 0) {
    zip_source_free(Source);
    Fail();
  }
  if (zip_set_file_compression(FArchive, zip_uint64_t(Index), ZIP_CM_DEFLATE, 0) != 0)
    Fail();
}

bool TZipArchive::Close(const std::function<bool(qint64 BytesRead)>& Progress) {
  FReadProgress = &Progress;
  FBytesRead = 0;
  FCancelled = false;
  // Between entries (the ones already in the archive are copied) only a cancel is looked at.
  const auto OnCancel = [](zip_t*, void* Context) {
    auto* Self = static_cast<TZipArchive*>(Context);
    Self->FCancelled = Self->FCancelled || !(*Self->FReadProgress)(Self->FBytesRead);
    return Self->FCancelled ? 1 : 0;
  };
  zip_register_cancel_callback_with_state(FArchive, OnCancel, nullptr, this);
  const bool Written = zip_close(FArchive) == 0;
  FReadProgress = nullptr;
  if (Written) {
    FArchive = nullptr;
    return true;
  }
  if (FCancelled)
    return false;
  Fail();
}
