// Walking a ZIP as folders against `unzip -l`, on an archive of 100,000 small files in 100 folders that
// the bench writes with libzip in its own temporary folder, warm cache, C.UTF-8: our listing of the
// root and then of every folder, as a user visiting them all makes it, against one `unzip -l` of the
// archive, its output to the null device. The file's time is changed before each round, so the first level reads the archive again.
#include "uArchive.h"
#include "uBenchSupport.h"
#include "uPlatformNames.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <zip.h>

namespace {

constexpr int Folders = 100, FilesPerFolder = 1000;

// Stored entries with times a minute apart per folder, so that entries share times as packed trees do.
bool WriteZip(const QString& Path) {
  int Error = 0;
  zip_t* Z = zip_open(EncodeFileName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &Error);
  if (!Z)
    return false;
  static const char Data[] = "line of text ";
  for (int D = 0; D < Folders; ++D) {
    const QByteArray Folder = "folder" + QByteArray::number(D);
    if (zip_dir_add(Z, Folder.constData(), ZIP_FL_ENC_UTF_8) < 0)
      return false;
    for (int F = 0; F < FilesPerFolder; ++F) {
      const QByteArray Name = Folder + "/file" + QByteArray::number(F) + ".txt";
      zip_source_t* S = zip_source_buffer(Z, Data, std::strlen(Data), 0);
      const zip_int64_t Index = S ? zip_file_add(Z, Name.constData(), S, ZIP_FL_ENC_UTF_8) : -1;
      if (Index < 0 || zip_set_file_compression(Z, zip_uint64_t(Index), ZIP_CM_STORE, 0) != 0 ||
          zip_file_set_mtime(Z, zip_uint64_t(Index), time_t(1600000000 + 60 * D), 0) != 0)
        return false;
    }
  }
  return zip_close(Z) == 0;
}

// unzip's own cost: its output goes to the null device.
bool ListWithUnzip(const QString& Path) {
  QProcess Unzip;
  Unzip.setStandardOutputFile(QProcess::nullDevice());
  Unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), Path});
  return Unzip.waitForFinished(-1) && Unzip.exitStatus() == QProcess::NormalExit && Unzip.exitCode() == 0;
}

// A new modification time for the file, so that the next listing reads it again.
void Touch(const QString& Path) {
  static QDateTime Next = QDateTime::fromSecsSinceEpoch(1600000000);
  Next = Next.addSecs(1);
  QFile File(Path);
  if (!File.open(QIODevice::ReadWrite) || !File.setFileTime(Next, QFileDevice::FileModificationTime))
    std::abort();
}

void VisitAllLevels(const QString& Path) {
  const QList<TArchiveItem> Root = ListArchiveLevel(Path, QString());
  if (Root.size() != Folders)
    std::abort();
  for (const TArchiveItem& Folder : Root)
    if (ListArchiveLevel(Path, Folder.Name + QLatin1Char('/')).size() != FilesPerFolder)
      std::abort();
}

} // namespace

int main(int argc, char** argv) {
  qputenv("LC_ALL", "C.UTF-8"); // for unzip as well
  setlocale(LC_ALL, "");
  QCoreApplication App(argc, argv);
  const QTemporaryDir Dir;
  const QString Zip = Dir.filePath(QStringLiteral("files.zip"));
  const char* Fault = !WriteZip(Zip)           ? "cannot write the test archive"
                      : !ListWithUnzip(Zip)    ? "unzip is missing (scripts/install-deps --bench)"
                                               : nullptr;
  if (Fault) {
    std::fprintf(stderr, "bench_zip_levels: %s\n", Fault);
    return 1;
  }
  const TBenchTimes Levels = InterleavedMedians([&] { VisitAllLevels(Zip); }, [&] { ListWithUnzip(Zip); },
                                                [&] { Touch(Zip); });
  PrintBenchLine("zip_all_levels", Levels, "unzip -l", 1.0);
  return 0;
}
