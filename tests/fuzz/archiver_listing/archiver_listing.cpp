// The archiver's technical listing: any output gives entries with names and sizes that can be used.
#include "uArchiver.h"
#include "uFuzzSupport.h"

// Only entries the parser returns are judged, so input that gives no entries passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  for (const TIndexEntry& E : ParseArchiverListing(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)))) {
    FuzzCheck(!E.Name.isEmpty(), "an entry has a name");
    FuzzCheck(!E.Name.startsWith(QLatin1Char('/')), "a name has no leading slash");
    FuzzCheck(E.Size >= 0, "a size is not negative");
    // Reads as an implication: a name without a closing slash passes with any size, while "dir/"
    // with size 12 would abort.
    FuzzCheck(!E.Name.endsWith(QLatin1Char('/')) || E.Size == 0, "a folder has no size");
  }
  return 0;
}

// The seeds cover a fractional second, a negative size, a path of only a slash, a size without a
// path and a byte that is no UTF-8.
QList<QByteArray> FuzzSeeds() {
  return {
      "--\nPath = x.7z\nType = 7z\n\n----------\nPath = dir\nFolder = +\nModified = 2020-01-02 03:04:05\n\n"
      "Path = dir\\f.txt\nSize = 12\nAttributes = A -rw-r--r--\nModified = 2020-01-02 03:04:05.1234567\n",
      "----------\r\nPath = a\r\nSize = -5\r\nAttributes = D\r\n\r\nPath = /\r\n\r\nSize = 9\r\n",
      "----------\nPath = raw\xe9\nModified = 9999-99-99 99:99:99\n",
  };
}
