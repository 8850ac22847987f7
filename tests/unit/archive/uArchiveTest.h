#pragma once
// What the archive tests share: a tar writer that puts any header bytes down (hostile ones too), a ZIP
// writer through libzip that takes any entry name, one that writes every byte itself for what no tool
// here writes, and running a job the way the runner does.

#include "uArchive.h"
#include "uArchiveExtract.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uTestSupport.h"

#include <QByteArray>
#include <QtTest>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

struct TTarEntry {
  TTarEntry(QByteArray Name, char Type, QByteArray Body, qint64 SizeField = -1, QByteArray Prefix = {},
            qint64 MTime = 1600000000, QByteArray LinkName = {}, bool Base256 = false)
      : Name(std::move(Name)), Type(Type), Body(std::move(Body)), SizeField(SizeField), Prefix(std::move(Prefix)),
        MTime(MTime), LinkName(std::move(LinkName)), Base256(Base256) {}
  QByteArray Name;
  char Type;
  QByteArray Body;
  qint64 SizeField; // -1: the body's size
  QByteArray Prefix; // the ustar prefix field
  qint64 MTime;
  QByteArray LinkName;
  bool Base256;
};

class TTarBuilder {
public:
  TTarBuilder& Add(const TTarEntry& E) {
    QByteArray H(512, 0);
    const auto Put = [&H](int At, const QByteArray& Bytes, int Max) { std::memcpy(H.data() + At, Bytes.constData(), size_t(std::min<qsizetype>(Bytes.size(), Max))); };
    const auto Octal = [&Put](int At, qint64 V, int Len) { Put(At, QByteArray::number(V, 8).rightJustified(Len - 1, '0'), Len - 1); };
    Put(0, E.Name, 100);
    Octal(100, 0644, 8);
    Octal(108, 0, 8);
    Octal(116, 0, 8);
    const qint64 Size = E.SizeField >= 0 ? E.SizeField : E.Body.size();
    if (E.Base256) {
      H[124] = char(0x80);
      for (int I = 0; I < 8; ++I)
        H[135 - I] = char((Size >> (8 * I)) & 0xFF);
    } else {
      Octal(124, Size, 12);
    }
    Octal(136, E.MTime, 12);
    H[156] = E.Type;
    Put(157, E.LinkName, 100);
    Put(257, QByteArray("ustar\0" "00", 8), 8);
    Put(345, E.Prefix, 155);
    std::memset(H.data() + 148, ' ', 8);
    unsigned Sum = 0;
    for (const char C : H)
      Sum += static_cast<unsigned char>(C);
    Put(148, QByteArray::number(Sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2), 8);
    FData += H + E.Body + QByteArray(int(-E.Body.size() & 511), 0);
    return *this;
  }
  TTarBuilder& File(const QByteArray& Name, const QByteArray& Body) { return Add({Name, '0', Body}); }
  TTarBuilder& Folder(const QByteArray& Name) { return Add({Name, '5', {}}); }
  // A pax extended header with these records, each written with its true length.
  TTarBuilder& Pax(const QList<QPair<QByteArray, QByteArray>>& Records) {
    QByteArray Data;
    for (const auto& [Key, Value] : Records) {
      const QByteArray Tail = ' ' + Key + '=' + Value + '\n';
      qsizetype Length = Tail.size() + 1;
      while (QByteArray::number(Length).size() + Tail.size() != Length)
        ++Length;
      Data += QByteArray::number(Length) + Tail;
    }
    return Add({"PaxHeader", 'x', Data});
  }
  TTarBuilder& Raw(const QByteArray& Bytes) {
    FData += Bytes;
    return *this;
  }
  QByteArray Bytes() const { return FData + QByteArray(1024, 0); }
  QByteArray Unended() const { return FData; }

private:
  QByteArray FData;
};

// A ZIP archive holding these entries under exactly these names (a name ending with '/' is a folder).
// Cp437 stores the names as they are, without the UTF-8 flag, as a DOS or Windows writer does.
inline void WriteTestZip(const QString& Path, const QList<QPair<QByteArray, QByteArray>>& Entries, bool Cp437 = false) {
  int Error = 0;
  zip_t* Z = zip_open(EncodeFileName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &Error);
  QVERIFY(Z);
  for (const auto& [Name, Body] : Entries) {
    const zip_flags_t Flags = Cp437 ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8;
    if (Name.endsWith('/')) {
      QVERIFY(zip_dir_add(Z, Name.chopped(1).constData(), Flags) >= 0);
      continue;
    }
    void* Copy = std::malloc(size_t(std::max<qsizetype>(Body.size(), 1)));
    std::memcpy(Copy, Body.constData(), size_t(Body.size()));
    zip_source_t* S = zip_source_buffer(Z, Copy, zip_uint64_t(Body.size()), 1);
    const zip_int64_t Index = zip_file_add(Z, Name.constData(), S, Flags);
    QVERIFY(Index >= 0);
    zip_file_set_mtime(Z, zip_uint64_t(Index), 1600000000, 0);
    // Names in CP437 or with backslashes for separators come from DOS and Windows writers.
    if (Cp437 || Name.contains('\\'))
      QCOMPARE(zip_file_set_external_attributes(Z, zip_uint64_t(Index), 0, ZIP_OPSYS_DOS, 0), 0);
  }
  QCOMPARE(zip_close(Z), 0);
}

// One entry of a ZIP written byte by byte: stored, no extra fields, the "made by" system and the
// external attributes as given, the UTF-8 flag only when asked for.
struct THandZipEntry {
  QByteArray Name;
  QByteArray Data;
  quint8 System = 0; // 0: MS-DOS, 3: Unix, 10: Windows NTFS
  quint32 Attributes = 0;
  bool Utf8Flag = false;
};

// The Unix mode in the high bits of the external attributes, as Info-ZIP writes it.
inline quint32 UnixAttributes(quint32 Mode) { return Mode << 16; }

inline QByteArray HandMadeZip(const QList<THandZipEntry>& Entries) {
  const auto Put16 = [](QByteArray& To, quint32 V) { To.append(char(V & 0xFF)).append(char((V >> 8) & 0xFF)); };
  const auto Put32 = [&Put16](QByteArray& To, quint32 V) {
    Put16(To, V & 0xFFFF);
    Put16(To, V >> 16);
  };
  QByteArray Local, Central;
  for (const THandZipEntry& E : Entries) {
    const quint32 Crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(E.Data.constData()), uInt(E.Data.size())));
    const quint32 Offset = quint32(Local.size());
    const quint32 Flags = E.Utf8Flag ? 0x800 : 0;
    // version needed, flags, stored, DOS time 12:00:00 and date 2020-09-13, CRC, sizes, name length
    const auto Common = [&](QByteArray& To) {
      Put16(To, 20);
      Put16(To, Flags);
      Put16(To, 0);
      Put16(To, 12 << 11);
      Put16(To, (40 << 9) | (9 << 5) | 13);
      Put32(To, Crc);
      Put32(To, quint32(E.Data.size()));
      Put32(To, quint32(E.Data.size()));
      Put16(To, quint32(E.Name.size()));
      Put16(To, 0);
    };
    Local += "PK\x03\x04";
    Common(Local);
    Local += E.Name + E.Data;
    Central += "PK\x01\x02";
    Put16(Central, quint32(E.System) << 8 | 20);
    Common(Central);
    Put16(Central, 0); // comment
    Put16(Central, 0); // disk
    Put16(Central, 0); // internal attributes
    Put32(Central, E.Attributes);
    Put32(Central, Offset);
    Central += E.Name;
  }
  QByteArray End("PK\x05\x06\0\0\0\0", 8);
  Put16(End, quint32(Entries.size()));
  Put16(End, quint32(Entries.size()));
  Put32(End, quint32(Central.size()));
  Put32(End, quint32(Local.size()));
  Put16(End, 0);
  return Local + Central + End;
}

// The error lines of the job, and the failure that ended it as the runner would add it ('' when none).
struct TJobResult {
  QStringList Errors;
  QString Failure;
  int TotalItems = 0;
  int DoneItems = 0;
};

inline TJobResult RunExtract(const QString& Archive, const QStringList& Items, const QString& Dest,
                             const TOverwriteQuery& Ask = {}) {
  TArchiveExtract Job;
  Job.OnOverwrite = Ask;
  TJobResult Result;
  try {
    Job.Extract(Archive, Items, Dest);
  } catch (const Exception& E) {
    Result.Failure = E.Message();
  }
  Result.Errors = Job.Errors();
  Result.TotalItems = Job.TotalItems();
  Result.DoneItems = Job.DoneItems();
  return Result;
}

// The files, folders ("name/") and links ("name -> target") below Root, sorted.
inline QStringList TreeOf(const QString& Root, const QString& Rel = QString()) {
  QStringList Result;
  QList<TDirEntry> Entries;
  ReadFolderEntries(Rel.isEmpty() ? Root : Root + u'/' + Rel, Entries);
  for (const TDirEntry& E : Entries) {
    const QString Name = Rel.isEmpty() ? E.Name : Rel + u'/' + E.Name;
    if (E.Kind == ekFolder) {
      Result << Name + u'/';
      Result += TreeOf(Root, Name);
    } else if (E.Kind == ekLink) {
      char Target[PATH_MAX];
      const ssize_t Length = ::readlink(EncodeFileName(Root + u'/' + Name).constData(), Target, sizeof Target);
      Result << Name + QStringLiteral(" -> ") + DecodeFileName(QByteArray(Target, int(std::max<ssize_t>(Length, 0))));
    } else {
      Result << Name;
    }
  }
  Result.sort();
  return Result;
}

// The full names of an archive's index, in archive order.
inline QStringList IndexNames(const QString& Archive) {
  QString TarFile;
  QStringList Names;
  for (const TIndexEntry& E : GetArchiveIndex(Archive, TarFile))
    Names << E.Name;
  return Names;
}
