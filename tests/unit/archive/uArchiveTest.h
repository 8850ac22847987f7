#pragma once
// What the archive tests share: a tar writer that puts any header bytes down (hostile ones too), a ZIP
// writer through libzip that takes any entry name, and running a job the way the runner does.

#include "uArchive.h"
#include "uArchiveExtract.h"
#include "uPlatformNames.h"
#include "uTestSupport.h"

#include <QByteArray>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <zip.h>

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

// The full names of an archive's index, in archive order.
inline QStringList IndexNames(const QString& Archive) {
  QString TarFile;
  QStringList Names;
  for (const TIndexEntry& E : GetArchiveIndex(Archive, TarFile))
    Names << E.Name;
  return Names;
}
