// Unlocking a vault of 50 accounts against one bare PBKDF2-HMAC-SHA256 call with the same 200,000
// iterations, in the same process: the key derivation is the work, and everything else an unlock does
// (reading, the MAC, decrypting, the accounts) should cost next to nothing beside it.
#include "uBenchSupport.h"
#include "uVault.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <openssl/evp.h>

int main(int argc, char** argv) {
  QCoreApplication App(argc, argv);
  QTemporaryDir Dir;
  const QString File = Dir.filePath(QStringLiteral("vault.dat"));
  const QString Master = QStringLiteral("a master password");
  {
    TVault V(File);
    V.CreateNew(Master);
    for (int I = 0; I < 50; ++I)
      V.Put(-1, {QStringLiteral("server %1").arg(I), QStringLiteral("sftp://user@host%1.example/srv/").arg(I),
                 QStringLiteral("password %1").arg(I)});
    V.Save();
  }
  const QByteArray Password = Master.toUtf8(), Salt(16, 's');
  unsigned char Key[32];
  bool Opened = true;
  const TBenchTimes Times = InterleavedMedians(
      [&] {
        TVault V(File);
        Opened = Opened && V.Unlock(Master);
      },
      [&] {
        PKCS5_PBKDF2_HMAC(Password.constData(), int(Password.size()), reinterpret_cast<const unsigned char*>(Salt.constData()),
                          int(Salt.size()), int(TVault::DefaultIterations), EVP_sha256(), sizeof Key, Key);
      });
  if (!Opened) {
    std::printf("vault_unlock: the vault did not open MISS\n");
    return 1;
  }
  PrintBenchLine("vault_unlock", Times, "PBKDF2", 1.1);
  return 0;
}
