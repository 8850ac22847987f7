// The mount table: any text gives each mount point once.
#include "uFuzzSupport.h"
#include "uPlatformMounts.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QSet<QString> Seen;
  for (const TMountInfo& M : ParseMountInfo(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)))) {
    // The first seed lists one mount point twice, so this check is put to use before any mutation.
    FuzzCheck(!Seen.contains(M.MountPoint), "a mount point is listed once");
    Seen.insert(M.MountPoint);
  }
  return 0;
}

// The second seed holds malformed lines and octal escapes, among them \377, a byte that is not
// valid UTF-8 on its own.
QList<QByteArray> FuzzSeeds() {
  return {
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "25 22 0:21 / /proc rw,nosuid - proc proc rw\n"
      "30 22 8:2 / /media/usb\\040stick rw master:2 - vfat /dev/sdb1 rw\n"
      "31 22 0:40 / /mnt/share rw - cifs //server/share rw\n"
      "32 22 8:2 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n",
      "1 2 3 4 5 6 - \n- - - - - - - - -\n40 1 0:5 /x /tmp/\\377\\101 rw - tmpfs none rw\n",
  };
}
