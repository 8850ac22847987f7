// An FTP server's MLSD listing: whatever it sends, and in whatever pieces, gives entries with single
// names, sizes and times that can be used, the same entries however the data are cut.
#include "uFtpListing.h"
#include "uFuzzSupport.h"

namespace {

QList<TFtpEntry> Read(QByteArrayView Data, qsizetype Cut) {
  TFtpListing Listing(lfMlsd, QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
  Listing.Feed(Data.first(Cut));
  Listing.Feed(Data.sliced(Cut));
  return Listing.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArrayView Input(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const QList<TFtpEntry> Whole = Read(Input, 0);
  const QList<TFtpEntry> Cut = Read(Input, Input.size() / 3);
  FuzzCheck(Whole.size() == Cut.size(), "cutting the data changes nothing");
  for (qsizetype I = 0; I < Whole.size(); ++I) {
    const TRemoteItem& E = Whole[I].Item;
    FuzzCheck(E.Name == Cut[I].Item.Name, "cutting the data changes no name");
    FuzzCheck(IsSafeRemoteName(E.Name), "an entry's name is a single name");
    FuzzCheck(E.Size >= 0, "a size is not negative");
    FuzzCheck(!E.IsDir || E.Size == 0, "a folder has no size");
    FuzzCheck(E.Time == 0 || DateTimeToQDateTime(E.Time).isValid(), "a time is a real time");
    FuzzCheck(Whole[I].KindKnown || E.IsLink, "only a link's kind is unknown");
  }
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {
      "modify=20200102030405;perm=r;size=156;type=file;unique=8012; music.mp3\r\n"
      "type=dir;size=4096;modify=20200102030405.5; ebooks\r\ntype=cdir; .\r\ntype=pdir; ..\r\n",
      "type=OS.unix=slink:/srv/data;size=9; data\ntype=OS.unix=symlink; l\ntype=OS.unix=chr-13/29; tty\n",
      "type=file;size=99999999999999999999; big\ntype=file;size=-1; neg\n type=file; lead\ntype=file;perm; x\n"
      "type=file;size=1; a/b\ntype=file;size=1; caf\xe9\ntype=file;size=1;  two  blanks; x",
  };
}
