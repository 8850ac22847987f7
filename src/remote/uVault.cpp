/*
 * Holds the accounts in memory and turns them into an encrypted file and back. Unlock checks the
 * file's HMAC, decrypts, loads the JSON and hands on the passwords; Save goes the other way,
 * encrypting first and then authenticating header and ciphertext. Salt and iteration count stay
 * beside the keys between saves, because the file must carry the values its keys came from.
 * CreateNew, ChangeMaster, Put and Delete leave the file alone, so their changes last only after a
 * Save.
 */
#include "uVault.h"

#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformFolders.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"
#include "uRegularFile.h"
#include "uRemote.h"
#include "uReplacementFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

namespace {

constexpr char Signature[] = "PRLVAULT";
// Each offset is the end of the field before it: 8 + 4 = 12, 12 + 16 = 28, and 28 + 16 = 44 for
// the ciphertext. With the 32 bytes of the HMAC the smallest file has 76 bytes. Existing vaults
// depend on these numbers.
constexpr int SignatureSize = 8, CountAt = 8, SaltAt = 12, SaltSize = 16, CounterAt = 28, CounterSize = 16;
constexpr int DataAt = CounterAt + CounterSize, KeySize = 32, MacSize = 32;
constexpr int MinFileSize = DataAt + MacSize; // an empty document
// A vault holds a few hundred accounts at most: anything far larger is no vault of ours.
constexpr qint64 MaxFileSize = 16 << 20;
// Both labels go into the key derivation: with either one changed, existing vaults no longer open.
const char EncryptionLabel[] = "parlane vault encryption key";
const char MacLabel[] = "parlane vault authentication key";
const char AccountsMember[] = "accounts";

QByteArray Hmac(const QByteArray& Key, QByteArrayView Data) {
  QByteArray Out(MacSize, Qt::Uninitialized);
  unsigned Length = 0;
  HMAC(EVP_sha256(), Key.constData(), int(Key.size()), reinterpret_cast<const unsigned char*>(Data.data()),
       size_t(Data.size()), reinterpret_cast<unsigned char*>(Out.data()), &Length);
  return Out;
}

// AES-256 in counter mode, the counter one 128-bit big-endian number: the same call both ways.
QByteArray Ctr(const QByteArray& Key, QByteArrayView Counter, QByteArrayView Data) {
  const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> Ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  QByteArray Out(Data.size(), Qt::Uninitialized);
  int Length = 0;
  if (!Ctx ||
      EVP_EncryptInit_ex(Ctx.get(), EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char*>(Key.constData()),
                         reinterpret_cast<const unsigned char*>(Counter.data())) != 1 ||
      EVP_EncryptUpdate(Ctx.get(), reinterpret_cast<unsigned char*>(Out.data()), &Length,
                        reinterpret_cast<const unsigned char*>(Data.data()), int(Data.size())) != 1)
    throw Exception(Translate(QStringLiteral("Vault.CryptoFailed")));
  // Counter mode has no padding: the output is as long as the input and no final call is needed.
  return Out;
}

QByteArray RandomBytes(int Count) {
  QByteArray Out(Count, Qt::Uninitialized);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(Out.data()), Count) != 1)
    throw Exception(Translate(QStringLiteral("Vault.RandomFailed")));
  return Out;
}

// A JSON string in plain ASCII: every character below 32 or above 127 as an escape.
void AppendJsonString(QByteArray& Out, const QString& Text) {
  Out += '"';
  for (const QChar C : Text) {
    const char16_t U = C.unicode();
    if (U == '"' || U == '\\') {
      Out += '\\';
      Out += char(U);
    } else if (U < 32 || U > 127) {
      // Works on UTF-16 units: 233 is e9 in hex and is padded to 00e9, while a character beyond 16
      // bits becomes two escapes, its surrogate pair.
      Out += "\\u" + QByteArray::number(U, 16).rightJustified(4, '0');
    } else {
      Out += char(U);
    }
  }
  Out += '"';
}

QString StringMember(const QJsonObject& Object, const char* Key) { return Object.value(QLatin1String(Key)).toString(); }

} // namespace

TVault::TVault() = default;

TVault::TVault(const QString& FileName) : FFileName(FileName) {}

TVault::~TVault() { FKeys.Clear(); }

QString TVault::FileName() const {
  return FFileName.isEmpty() ? JoinPath(SettingsDir(), QStringLiteral("vault.dat")) : FFileName;
}

bool TVault::Exists() const { return PathExists(FileName()); }

void TVault::Fail(const QString& Cause) const {
  throw EVaultError(TranslateFmt(QStringLiteral("Vault.FileError"), {QuotedName(FileName()), Cause}));
}

TVault::TKeys TVault::DeriveKeys(const QString& Master, const QByteArray& Salt, quint32 Iterations) {
  QByteArray Password = Master.toUtf8();
  QByteArray Key(KeySize, Qt::Uninitialized);
  const int Done = PKCS5_PBKDF2_HMAC(Password.constData(), int(Password.size()),
                                     reinterpret_cast<const unsigned char*>(Salt.constData()), int(Salt.size()),
                                     int(Iterations), EVP_sha256(), KeySize, reinterpret_cast<unsigned char*>(Key.data()));
  // Wiped before the result is checked, so that the throw below cannot skip it.
  OPENSSL_cleanse(Password.data(), size_t(Password.size()));
  if (Done != 1)
    throw Exception(Translate(QStringLiteral("Vault.CryptoFailed")));
  // The PBKDF2 result is used only as an HMAC key. The two labels turn it into two different keys
  // of 32 bytes, so encryption and authentication do not share one.
  TKeys Keys{Hmac(Key, EncryptionLabel), Hmac(Key, MacLabel)};
  OPENSSL_cleanse(Key.data(), size_t(Key.size()));
  return Keys;
}

void TVault::TKeys::Clear() {
  // data() detaches a shared QByteArray, and the wipe would then reach only the new copy. The keys
  // must therefore have one owner; Unlock moves them into FKeys for that reason.
  OPENSSL_cleanse(Enc.data(), size_t(Enc.size()));
  OPENSSL_cleanse(Mac.data(), size_t(Mac.size()));
  Enc.clear();
  Mac.clear();
}

bool TVault::Unlock(const QString& Master) {
  QByteArray Data;
  if (!ReadRegularFile(FileName(), MaxFileSize, Data)) {
    // Opened again only to get an error code for the message; without one the file is reported as
    // no vault.
    const TRegularFile File(EncodeFileName(FileName()));
    Fail(File.OpenError() ? SystemErrorText(File.OpenError()) : Translate(QStringLiteral("Vault.NotAVault")));
  }
  if (Data.size() < MinFileSize || !Data.startsWith(QByteArrayView(Signature, SignatureSize)))
    Fail(Translate(QStringLiteral("Vault.NotAVault")));
  const quint32 Count = qFromLittleEndian<quint32>(Data.constData() + CountAt);
  // The count is read before the file is authenticated, so it is bounded before it sets the cost
  // of the derivation. The upper limit also fits the int that DeriveKeys casts it to.
  if (Count == 0 || Count > MaxIterations)
    Fail(Translate(QStringLiteral("Vault.NotAVault")));
  // Keys that do not open the file change nothing: an unlocked vault stays as it was.
  const QByteArray Salt = Data.mid(SaltAt, SaltSize);
  TKeys Keys = DeriveKeys(Master, Salt, Count);
  // The HMAC covers all but the last 32 bytes. In a file of 100 bytes that is the first 68: 44 of
  // header and 24 of ciphertext.
  const QByteArrayView Signed = QByteArrayView(Data).first(Data.size() - MacSize);
  const QByteArray Mac = Hmac(Keys.Mac, Signed);
  // Compared in constant time and before anything is decrypted. A wrong master password and an
  // altered file both end here and cannot be told apart.
  if (CRYPTO_memcmp(Mac.constData(), Data.constData() + Signed.size(), MacSize) != 0) {
    Keys.Clear();
    return false;
  }
  QByteArray Plain = Ctr(Keys.Enc, Signed.sliced(CounterAt, CounterSize), Signed.sliced(DataAt));
  LoadDocument(Plain);
  OPENSSL_cleanse(Plain.data(), size_t(Plain.size()));
  FKeys.Clear();
  FKeys = std::move(Keys);
  FIterations = Count;
  FSalt = Salt;
  FUnlocked = true;
  PushPasswords();
  return true;
}

void TVault::LoadDocument(const QByteArray& Plain) {
  FAccounts.clear();
  const QJsonDocument Doc = QJsonDocument::fromJson(Plain);
  for (const QJsonValue& Item : Doc.object().value(QLatin1String(AccountsMember)).toArray()) {
    const QJsonObject Object = Item.toObject();
    const TVaultAccount Account{StringMember(Object, "name"), StringMember(Object, "url"), StringMember(Object, "password")};
    // Also drops array items that are not objects, since all their members read as empty.
    if (!Account.Url.isEmpty())
      FAccounts << Account;
  }
  Sort();
}

// Writes the text that LoadDocument reads, so the member names must agree in both. Without
// accounts the result is {"accounts":[]}.
QByteArray TVault::Document() const {
  QByteArray Out = QByteArray("{\"") + AccountsMember + "\":[";
  for (qsizetype I = 0; I < FAccounts.size(); ++I) {
    const TVaultAccount& A = FAccounts[I];
    Out += I ? ",{\"name\":" : "{\"name\":";
    AppendJsonString(Out, A.Name);
    Out += ",\"url\":";
    AppendJsonString(Out, A.Url);
    Out += ",\"password\":";
    AppendJsonString(Out, A.Password);
    Out += '}';
  }
  return Out + "]}";
}

void TVault::CreateNew(const QString& Master) {
  FAccounts.clear();
  FIterations = DefaultIterations;
  // The salt must be in place before the derivation, and Save later writes this same salt and
  // count for Unlock to derive from.
  FSalt = RandomBytes(SaltSize);
  FKeys.Clear();
  FKeys = DeriveKeys(Master, FSalt, FIterations);
  FUnlocked = true;
}

// The file still opens with the old password until Save. FUnlocked is not touched, so on a locked
// vault Save still writes nothing.
void TVault::ChangeMaster(const QString& Master) {
  FIterations = DefaultIterations;
  FSalt = RandomBytes(SaltSize);
  FKeys.Clear();
  FKeys = DeriveKeys(Master, FSalt, FIterations);
}

void TVault::Save() {
  if (!FUnlocked)
    return;
  QByteArray Plain = Document();
  // The key stays the same from save to save, so each save needs a new counter block: a repeated
  // one would encrypt two documents with the same key stream, and combining the files would expose
  // their differences.
  const QByteArray Counter = RandomBytes(CounterSize);
  QByteArray Data(Signature, SignatureSize);
  char Count[4];
  qToLittleEndian<quint32>(FIterations, Count);
  Data.append(Count, 4).append(FSalt).append(Counter).append(Ctr(FKeys.Enc, Counter, Plain));
  OPENSSL_cleanse(Plain.data(), size_t(Plain.size()));
  // Computed last, over the header too: a changed count, salt or counter block fails the check
  // just as changed ciphertext does.
  Data += Hmac(FKeys.Mac, Data);
  if (const int Code = MakeFolders(ParentFolder(FileName()), 0700))
    Fail(SystemErrorText(Code));
  // The sibling is 0600 from its creation on, and on the disk before it takes the old vault's place.
  TReplacementFile File(FileName(), TReplacementFile::rmDurable);
  File.SetMode(0600);
  if (const int Code = File.OpenError() ? File.OpenError() : File.Write(Data))
    Fail(SystemErrorText(Code));
  if (const int Code = File.Commit())
    Fail(SystemErrorText(Code));
}

// Compares session keys rather than the text of the URLs; an account whose URL does not parse
// never matches. The index holds only until the list is next changed or sorted.
int TVault::IndexOf(const QString& Key) const {
  for (qsizetype I = 0; I < FAccounts.size(); ++I) {
    TRemoteAddress Address;
    if (ParseRemoteAddress(FAccounts[I].Url, Address) && SessionKey(Address) == Key)
      return int(I);
  }
  return -1;
}

// An index past the end appends as well. Sorting may move the account, so Index need not point to
// it afterwards.
void TVault::Put(int Index, const TVaultAccount& Account) {
  if (Index < 0 || Index >= FAccounts.size())
    FAccounts << Account;
  else
    FAccounts[Index] = Account;
  Sort();
  PushPasswords();
}

// An index out of range does nothing. Removal keeps the order, so no sort is needed, but later
// accounts move down by one.
void TVault::Delete(int Index) {
  if (Index >= 0 && Index < FAccounts.size())
    FAccounts.removeAt(Index);
}

void TVault::Sort() {
  // The stable sort keeps accounts with equal names, such as several without one, in their order,
  // so sorting again does not shuffle them.
  std::stable_sort(FAccounts.begin(), FAccounts.end(), [](const TVaultAccount& A, const TVaultAccount& B) {
    return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
  });
}

void TVault::PushPasswords() const {
  for (const TVaultAccount& A : FAccounts) {
    TRemoteAddress Address;
    // Without a parsed address there is no session key to store the password under.
    if (!A.Password.isEmpty() && ParseRemoteAddress(A.Url, Address))
      RememberPassword(SessionKey(Address), A.Password);
  }
}

TVault& Vault() {
  // Destroyed at normal program exit, when the destructor wipes the keys.
  static TVault Instance;
  return Instance;
}

QString AccountCaption(const TVaultAccount& Account) {
  // With the name Example.org and the location example.org only the location is shown, not the
  // same text twice.
  if (Account.Name.isEmpty() || Account.Name.compare(Account.Url, Qt::CaseInsensitive) == 0)
    return Account.Url;
  return Account.Name + QStringLiteral(" — ") + Account.Url;
}
