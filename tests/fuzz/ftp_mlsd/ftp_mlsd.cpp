// An FTP server's MLSD listing: whatever it sends, and in whatever pieces, gives entries with single
// names, sizes and times that can be used, the same entries however the data are cut.
#include "uFtpListingFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  CheckFuzzListing(lfMlsd, Data, Size);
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
