// An FTP server's LIST listing in the Unix and DOS forms: whatever it sends, and in whatever pieces,
// gives entries with single names, sizes and times that can be used, the same however the data are cut.
#include "uFtpListingFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  CheckFuzzListing(lfList, Data, Size);
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {
      "total 12\r\n-rw-r--r--   1 root     root            3 Dec 21 07:25 a.txt\r\n"
      "drwxr-xr-x    2 0        0            4096 Jan 05  2019 sub dir\r\n"
      "lrwxrwxrwx   1 root     root            3 Jan 05 04:35 linkdir -> sub\r\n"
      "-rw-r--r-- 1 owner 1234 Feb 29 10:00 leap\r\ndrwxr-xr-x 2 u g 4096 Jan 05 04:35 ..\r\n",
      "01-02-20  03:04PM                 1234 file.txt\r\n12-31-1999  12:00AM       <DIR>          Program Files\r\n"
      "07/04/21  23:15 <dir> x\n07-04-21  11:15 AM 5 y\n13-02-20  03:04PM 1 f\n",
      "-rw-r--r-- 1 u g 99999999999999999999 Dec 21 07:25 big\n-rw-r--r-- 1 u g 3 Feb 30 2020 f\n"
      "lrwxrwxrwx 1 u g 3 Jan 05 04:35 a -> b -> c\n-rw-r--r-- 1 u g 3 Dec 21 07:25 caf\xe9",
  };
}
