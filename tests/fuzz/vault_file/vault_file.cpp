// The vault reader: any file ends in an unlocked vault, a refusal or a message, never a crash; it
// unlocks only when the file's MAC holds under the master password's keys (so a wrong MAC never
// decrypts), and an unlocked vault holds only accounts with a location.
#include "uFuzzSupport.h"
#include "uVault.h"

#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

const QString Master = QStringLiteral("fuzz");
constexpr int Header = 44, MacSize = 32;
// First bytes no vault file starts with.
constexpr char SignedMode = 1, EncryptedMode = 2;

QByteArray Hmac(const QByteArray& Key, const QByteArray& Data) {
  QByteArray Out(MacSize, 0);
  unsigned Length = 0;
  HMAC(EVP_sha256(), Key.constData(), int(Key.size()), reinterpret_cast<const unsigned char*>(Data.constData()),
       size_t(Data.size()), reinterpret_cast<unsigned char*>(Out.data()), &Length);
  return Out;
}

// A key the vault's rules derive from Master for File's salt and count.
QByteArray Key(const QByteArray& File, const char* Label) {
  const QByteArray Password = Master.toUtf8();
  QByteArray K(32, 0);
  PKCS5_PBKDF2_HMAC(Password.constData(), int(Password.size()), reinterpret_cast<const unsigned char*>(File.constData() + 12),
                    16, int(qFromLittleEndian<quint32>(File.constData() + 8)), EVP_sha256(), 32,
                    reinterpret_cast<unsigned char*>(K.data()));
  return Hmac(K, Label);
}
QByteArray MacKey(const QByteArray& File) { return Key(File, "parlane vault authentication key"); }

// Plain encrypted as the vault does, under the encryption key of Head (the first 44 bytes of a file).
QByteArray Encrypted(const QByteArray& Head, const QByteArray& Plain) {
  const QByteArray K = Key(Head, "parlane vault encryption key");
  EVP_CIPHER_CTX* Ctx = EVP_CIPHER_CTX_new();
  QByteArray Out(Plain.size(), 0);
  int Length = 0;
  EVP_EncryptInit_ex(Ctx, EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char*>(K.constData()),
                     reinterpret_cast<const unsigned char*>(Head.constData() + 28));
  EVP_EncryptUpdate(Ctx, reinterpret_cast<unsigned char*>(Out.data()), &Length,
                    reinterpret_cast<const unsigned char*>(Plain.constData()), int(Plain.size()));
  EVP_CIPHER_CTX_free(Ctx);
  return Out;
}

// A count the reader takes stays small, so one input costs little; 0 and too large stay as they are.
QByteArray Cheap(QByteArray File) {
  if (File.size() >= 12) {
    const quint32 Count = qFromLittleEndian<quint32>(File.constData() + 8);
    if (Count >= 1 && Count <= TVault::MaxIterations)
      qToLittleEndian<quint32>(Count % 8 + 1, File.data() + 8);
  }
  return File;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A first byte Signed signs the rest with the right key; Encrypted also encrypts what follows the
  // header first, so the reading of the document behind a valid MAC is reached.
  QByteArray File(reinterpret_cast<const char*>(Data), qsizetype(Size));
  const char Mode = File.isEmpty() ? 0 : File[0];
  const bool Sign = (Mode == SignedMode || Mode == EncryptedMode) && File.size() >= 1 + Header;
  File = Cheap(Sign ? File.mid(1) : File);
  const quint32 Count = Sign ? qFromLittleEndian<quint32>(File.constData() + 8) : 0;
  if (Sign && Count >= 1 && Count <= 8) {
    if (Mode == EncryptedMode)
      File = File.left(Header) + Encrypted(File.left(Header), File.mid(Header));
    File += Hmac(MacKey(File), File);
  }
  const QString Path = FuzzFile(QStringLiteral("vault.dat"), reinterpret_cast<const uint8_t*>(File.constData()), size_t(File.size()));
  TVault V(Path);
  try {
    const bool Opened = V.Unlock(Master);
    FuzzCheck(Opened == V.Unlocked(), "unlocked exactly when Unlock says so");
    if (Opened) {
      FuzzCheck(File.size() >= Header + MacSize, "a vault holds its header and MAC");
      FuzzCheck(Hmac(MacKey(File), File.chopped(MacSize)) == File.right(MacSize), "only a MAC that holds unlocks");
      for (const TVaultAccount& A : V.Accounts())
        FuzzCheck(!A.Url.isEmpty(), "every account has a location");
    }
  } catch (const EVaultError&) {
    FuzzCheck(!V.Unlocked(), "a refused file leaves the vault locked");
  }
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  QByteArray Head("PRLVAULT");
  char Count[4];
  qToLittleEndian<quint32>(1, Count);
  Head.append(Count, 4).append(QByteArray(16, 's')).append(QByteArray(16, 'c'));
  return {
      SignedMode + Head,                                  // an empty document behind a good MAC
      SignedMode + Head + QByteArray(40, 'x'),            // a document that is no JSON
      EncryptedMode + Head + QByteArray("{\"accounts\":[{\"name\":\"a\\u00e9\",\"url\":\"sftp://h/\",\"password\":null},"
                             "{\"url\":\"\"},[],7]}"),
      Head + QByteArray(MacSize, 0),                 // a MAC that does not hold
      Head.left(40),                                 // too short
      "XRLVAULT" + Head.mid(8) + QByteArray(32, 0), // another signature
  };
}
