// The credential vault's file: what unlocks, what is refused, what a save leaves behind, and the bytes
// checked against the openssl command line.
// labels: remote
#include "uVault.h"

#include "uChildFaults.h"
#include "uRemote.h"
#include "uTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/stat.h>

namespace {

// The quote and the backslash in the password both have to be escaped in JSON.
const TVaultAccount Ann{QStringLiteral("work"), QStringLiteral("sftp://ann@h.example/srv/"), QStringLiteral("s\"e\\cret")};
// The name mixes a Latin letter beyond ASCII, a CJK character and a line end; the password holds a
// control character. By name this account sorts before "work", which several tests rely on for
// their indices.
const TVaultAccount Bob{QString::fromUtf8("Bj\xc3\xb6rn \xe4\xb8\x96\n"), QStringLiteral("ftp://bob@f.example/"),
                        QString::fromUtf8("p\xc3\xa4ss\x01")};

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray ReadAll(const QString& Path) {
  QFile F(Path);
  return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// A check that fails here marks the test as failed but returns only from this helper; the caller
// goes on. Truncating matters when the new content is shorter than the old.
void WriteAll(const QString& Path, const QByteArray& Data) {
  QFile F(Path);
  QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(F.write(Data), Data.size());
}

// A vault saved at Path with Accounts under Master.
void MakeVault(const QString& Path, const QString& Master, const QList<TVaultAccount>& Accounts) {
  // The index -1 in Put() adds an account; an index from 0 on replaces the one there.
  TVault V(Path);
  V.CreateNew(Master);
  for (const TVaultAccount& A : Accounts)
    V.Put(-1, A);
  V.Save();
}

// 1 unlocked, 0 refused as a wrong password, -1 refused as no vault.
int UnlockResult(const QString& Path, const QString& Master) {
  TVault V(Path);
  try {
    // Unlock() has two ways to refuse: false for a password that does not fit, EVaultError for a
    // file that is no vault.
    return V.Unlock(Master) ? 1 : 0;
  } catch (const EVaultError&) {
    return -1;
  }
}

// A timeout, a failed start and an exit code other than 0 all give an empty result, which then
// fails the caller's comparison. The arguments go over as a list without a shell, so a master
// password with a blank needs no quoting.
QByteArray RunOpenssl(const QStringList& Args) {
  QProcess P;
  P.start(SystemProgram(QStringLiteral("openssl")), Args);
  if (!P.waitForFinished(60000) || P.exitCode() != 0)
    return {};
  return P.readAllStandardOutput();
}

// HMAC-SHA256 of Data under the hex key HexKey, by the openssl command line in Folder.
QByteArray OpensslHmac(const QString& Folder, const QByteArray& HexKey, const QByteArray& Data) {
  const QString In = Folder + QStringLiteral("/hmac-in");
  WriteAll(In, Data);
  // With -binary the result is the 32 raw bytes, as they stand in the vault, not hex text.
  QByteArray Out = RunOpenssl({"dgst", "-sha256", "-mac", "HMAC", "-macopt", "hexkey:" + QString::fromLatin1(HexKey), "-binary", In});
  QFile::remove(In);
  return Out;
}

// The vault's two keys (hex) for Master and the salt of File, derived by the openssl command line.
QPair<QByteArray, QByteArray> OpensslKeys(const QString& Folder, const QString& Master, const QByteArray& File) {
  // The iteration count is read from byte 8 and the salt from bytes 12 to 27, so the start of a
  // vault is enough as File. The tool prints 32 bytes as "AB:CD:..." with a line end; without that
  // and the colons, 64 hex digits remain.
  const QByteArray K = RunOpenssl({"kdf", "-keylen", "32", "-kdfopt", "digest:SHA256", "-kdfopt", "pass:" + Master,
                                   "-kdfopt", "hexsalt:" + QString::fromLatin1(File.mid(12, 16).toHex()), "-kdfopt",
                                   "iter:" + QString::number(qFromLittleEndian<quint32>(File.constData() + 8)), "PBKDF2"})
                           .trimmed()
                           .replace(':', "");
  // The derived key K is not used on the vault directly. Each of the two keys is an HMAC under K
  // over a different label, so the labels must match those of the vault byte for byte.
  return {OpensslHmac(Folder, K, "parlane vault encryption key").toHex(),
          OpensslHmac(Folder, K, "parlane vault authentication key").toHex()};
}

// Hidden entries are listed too, so a temporary file left behind shows even if its name starts
// with a dot.
QStringList Siblings(const QString& Folder) {
  return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The offsets in these tests follow the file's layout: signature 0 to 7, iteration count 8 to 11,
// salt 12 to 27, counter block 28 to 43, then the ciphertext, and the MAC in the last 32 bytes.
// The smallest vault has no ciphertext: 44 + 32 = 76 bytes.
class TVaultTest : public QObject {
  Q_OBJECT
  QTemporaryDir FDir;
  QString VaultPath() const { return FDir.filePath(QStringLiteral("vault.dat")); }

private Q_SLOTS:
  void cleanup() {
    // The folder is shared by all tests and is removed as a whole here, so it has to be made again
    // under the same path.
    QDir(FDir.path()).removeRecursively();
    QDir().mkpath(FDir.path());
  }

  void a_76_byte_vault_unlocks_empty() {
    MakeVault(VaultPath(), QStringLiteral("m"), {Ann});
    // Everything before the ciphertext is kept. The old MAC covered the ciphertext as well, so a
    // new one is computed over these 44 bytes alone.
    const QByteArray Head = ReadAll(VaultPath()).left(44);
    const QByteArray MacKey = OpensslKeys(FDir.path(), QStringLiteral("m"), Head).second;
    WriteAll(VaultPath(), Head + OpensslHmac(FDir.path(), MacKey, Head)); // no document at all
    QCOMPARE(QFileInfo(VaultPath()).size(), 76);
    TVault V(VaultPath());
    QVERIFY(V.Exists());
    QVERIFY(V.Unlock(QStringLiteral("m")));
    QVERIFY(V.Unlocked());
    // No document means no accounts; it is not taken for damage, as the MAC fits.
    QVERIFY(V.Accounts().isEmpty());
    QCOMPARE(V.Iterations(), TVault::DefaultIterations);
  }

  void accounts_come_back_sorted_by_name() {
    // If this account were kept, its name would sort first and show up at index 0.
    const TVaultAccount NoUrl{QStringLiteral("a first"), QString(), QStringLiteral("x")};
    const TVaultAccount Carl{QStringLiteral("Carl"), QStringLiteral("davs://c.example/"), QString()};
    MakeVault(VaultPath(), QStringLiteral("m"), {Ann, NoUrl, Carl, Bob});
    TVault V(VaultPath());
    QVERIFY(V.Unlock(QStringLiteral("m")));
    QCOMPARE(V.Accounts().size(), 3); // the one without a location is dropped
    QCOMPARE(V.Accounts()[0].Name, Bob.Name);
    QCOMPARE(V.Accounts()[0].Password, Bob.Password);
    QCOMPARE(V.Accounts()[1].Name, Carl.Name);
    QCOMPARE(V.Accounts()[2].Url, Ann.Url);
    QCOMPARE(V.Accounts()[2].Password, Ann.Password);
    // No password or name stands in the file as it is.
    const QByteArray File = ReadAll(VaultPath());
    // Only the end of the password is searched for: the quote and the backslash before it would
    // look different in JSON, while "cret" would stand there unchanged.
    QVERIFY(!File.contains("cret"));
    QVERIFY(!File.contains("work"));
  }

  void a_wrong_password_changes_nothing() {
    MakeVault(VaultPath(), QStringLiteral("right"), {Ann});
    TVault V(VaultPath());
    QVERIFY(!V.Unlock(QStringLiteral("wrong")));
    QVERIFY(!V.Unlocked());
    QVERIFY(V.Accounts().isEmpty());
    QVERIFY(V.Unlock(QStringLiteral("right")));
    // A wrong password on a vault that is already open must neither lock it nor drop its accounts.
    QVERIFY(!V.Unlock(QStringLiteral("wrong")));
    QVERIFY(V.Unlocked());
    QCOMPARE(V.Accounts().size(), 1);
  }

  void a_flipped_byte_is_refused_data() {
    QTest::addColumn<int>("at"); // from the start; negative from the end
    // True where the flipped byte is one that tells whether the file is a vault at all: the
    // signature or the iteration count. Such a file may be refused either way. Damage elsewhere
    // has to look like a wrong password.
    QTest::addColumn<bool>("maybeNoVault");
    QTest::newRow("signature") << 0 << true;
    QTest::newRow("iteration count, low byte") << 8 << true;
    // The lowest bit of this byte is worth 16,777,216 iterations, as the count is stored with its
    // low byte first.
    QTest::newRow("iteration count, high byte") << 11 << true;
    QTest::newRow("salt") << 12 << false;
    QTest::newRow("salt, last byte") << 27 << false;
    QTest::newRow("counter block") << 28 << false;
    QTest::newRow("counter block, last byte") << 43 << false;
    QTest::newRow("ciphertext, first byte") << 44 << false;
    // The MAC takes the last 32 bytes, so the byte before it is the 33rd from the end.
    QTest::newRow("ciphertext, last byte") << -33 << false;
    QTest::newRow("MAC, first byte") << -32 << false;
    QTest::newRow("MAC, last byte") << -1 << false;
  }
  void a_flipped_byte_is_refused() {
    QFETCH(int, at);
    QFETCH(bool, maybeNoVault);
    MakeVault(VaultPath(), QStringLiteral("m"), {Ann});
    QByteArray Data = ReadAll(VaultPath());
    // Flipping one bit makes sure that the byte really changes, whatever it was. A negative
    // position counts from the end: -1 is the last byte, at size - 1.
    Data[at < 0 ? Data.size() + at : at] ^= 0x01;
    WriteAll(VaultPath(), Data);
    const int Result = UnlockResult(VaultPath(), QStringLiteral("m"));
    QVERIFY2(Result == 0 || (maybeNoVault && Result == -1), qPrintable(QString::number(Result)));
    QCOMPARE(ReadAll(VaultPath()), Data); // never damaged further
  }

  void what_is_no_vault_is_refused_data() {
    // The rows only name the damage, because the good vault is made anew for each of them in the
    // test.
    QTest::addColumn<QByteArray>("change"); // how the good file is spoiled
    QTest::newRow("missing") << QByteArray("remove");
    QTest::newRow("75 bytes") << QByteArray("short");
    QTest::newRow("empty") << QByteArray("empty");
    QTest::newRow("another signature") << QByteArray("signature");
    QTest::newRow("iteration count 0") << QByteArray("count 0");
    QTest::newRow("iteration count over 100,000,000") << QByteArray("count big");
    QTest::newRow("a folder") << QByteArray("folder");
  }
  void what_is_no_vault_is_refused() {
    QFETCH(QByteArray, change);
    MakeVault(VaultPath(), QStringLiteral("m"), {});
    QByteArray Data = ReadAll(VaultPath());
    // Writes four bytes from offset 8, so Data must still have its full length. The limit plus 1,
    // used below, is the smallest count that is too large.
    const auto SetCount = [&](quint32 N) { qToLittleEndian<quint32>(N, Data.data() + 8); };
    if (change == "short")
      Data.truncate(75);
    else if (change == "empty")
      Data.clear();
    else if (change == "signature")
      Data[3] = 'X';
    else if (change == "count 0")
      SetCount(0);
    else if (change == "count big")
      SetCount(TVault::MaxIterations + 1);
    // The good file goes first in every case: a folder cannot be made where a file stands, and for
    // "remove" this is the whole change.
    QFile::remove(VaultPath());
    if (change == "folder")
      QVERIFY(QDir().mkdir(VaultPath()));
    else if (change != "remove")
      WriteAll(VaultPath(), Data);
    TVault V(VaultPath());
    try {
      V.Unlock(QStringLiteral("m"));
      QFAIL("no error");
    } catch (const EVaultError& E) {
      // The message has to name the file, so that the user knows which one was refused.
      QVERIFY2(E.Message().contains(VaultPath()), qPrintable(E.Message()));
    }
    QVERIFY(!V.Unlocked());
  }

  void two_saves_differ_and_both_unlock() {
    TVault V(VaultPath());
    V.CreateNew(QStringLiteral("m"));
    V.Put(-1, Ann);
    V.Save();
    const QByteArray First = ReadAll(VaultPath());
    V.Save();
    const QByteArray Second = ReadAll(VaultPath());
    QCOMPARE(First.size(), Second.size());
    // The same accounts under the same password must still give different bytes. In counter mode,
    // a counter block used again under the same key would repeat the key stream, so each save
    // needs something fresh.
    QVERIFY(First != Second);
    WriteAll(VaultPath(), First);
    QCOMPARE(UnlockResult(VaultPath(), QStringLiteral("m")), 1);
    WriteAll(VaultPath(), Second);
    QCOMPARE(UnlockResult(VaultPath(), QStringLiteral("m")), 1);
  }

  void a_new_master_password_rekeys_the_vault() {
    MakeVault(VaultPath(), QStringLiteral("old"), {Ann});
    TVault V(VaultPath());
    QVERIFY(V.Unlock(QStringLiteral("old")));
    const QByteArray Salt = ReadAll(VaultPath()).mid(12, 16);
    V.ChangeMaster(QStringLiteral("new"));
    V.Save();
    // A new password also has to bring a new salt, which is the 16 bytes from offset 12.
    QVERIFY(ReadAll(VaultPath()).mid(12, 16) != Salt);
    QCOMPARE(UnlockResult(VaultPath(), QStringLiteral("old")), 0);
    // A second object is used so that the answer comes from the file and not from what V still
    // holds.
    TVault W(VaultPath());
    QVERIFY(W.Unlock(QStringLiteral("new")));
    QCOMPARE(W.Accounts().size(), 1);
  }

  void the_file_is_private_and_replaced_whole() {
    WriteAll(VaultPath(), "an old file others could read");
    // The old file can be read by others, so a save that took over its permissions would fail the
    // check below.
    QFile::setPermissions(VaultPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    MakeVault(VaultPath(), QStringLiteral("m"), {Ann});
    struct stat St;
    QCOMPARE(::stat(QFile::encodeName(VaultPath()).constData(), &St), 0);
    // The mask cuts off the bits for the file type and keeps the permissions with the three
    // special bits, so none of those may be set either.
    QCOMPARE(St.st_mode & 07777, mode_t(0600));
    QCOMPARE(Siblings(FDir.path()), QStringList{QStringLiteral("vault.dat")});
  }

  void a_failed_save_leaves_the_old_vault() {
    MakeVault(VaultPath(), QStringLiteral("m"), {Ann});
    const QByteArray Old = ReadAll(VaultPath());
    // The new vault is larger than the process may write: the disk is full for it.
    const QStringList Lines = RunInChild([&] { LimitFileSize(rlim_t(Old.size() + 16)); }, [&] {
      TVault V(VaultPath());
      // Unlocking only reads, so the limit on written bytes does not touch it; the save is the
      // first step that can run into it.
      if (!V.Unlock(QStringLiteral("m")))
        return QStringList{QStringLiteral("no unlock")};
      V.Put(-1, Bob);
      try {
        V.Save();
      } catch (const EVaultError& E) {
        return QStringList{QStringLiteral("error"), E.Message()};
      }
      return QStringList{QStringLiteral("saved")};
    });
    // value() gives an empty string if the child returned no lines, so the comparison fails
    // instead of reaching past the list.
    QCOMPARE(Lines.value(0), QStringLiteral("error"));
    QVERIFY2(Lines.value(1).contains(VaultPath()), qPrintable(Lines.join('|')));
    // The vault has to be the same byte for byte, and no half-written file may stay beside it.
    QCOMPARE(ReadAll(VaultPath()), Old);
    QCOMPARE(Siblings(FDir.path()), QStringList{QStringLiteral("vault.dat")});
    QCOMPARE(UnlockResult(VaultPath(), QStringLiteral("m")), 1);
  }

  void a_failed_rename_leaves_no_sibling() {
    // A folder with something in it stands where the vault goes: the last step, the rename, fails.
    QVERIFY(QDir().mkpath(VaultPath() + QStringLiteral("/inside")));
    TVault V(VaultPath());
    V.CreateNew(QStringLiteral("m"));
    QVERIFY_THROWS_EXCEPTION(EVaultError, V.Save());
    // The one entry left is the folder that stood in the way; the file written for the rename has
    // to be gone.
    QCOMPARE(Siblings(FDir.path()), QStringList{QStringLiteral("vault.dat")});
    QVERIFY(QFileInfo(VaultPath()).isDir());
  }

  void the_file_matches_an_independent_computation() {
    const QString Master = QStringLiteral("correct horse");
    MakeVault(VaultPath(), Master, {Ann});
    const QByteArray File = ReadAll(VaultPath());
    QCOMPARE(File.left(8), QByteArray("PRLVAULT"));
    QCOMPARE(qFromLittleEndian<quint32>(File.constData() + 8), TVault::DefaultIterations);
    const QByteArray Counter = File.mid(28, 16);
    const auto [EncKey, MacKey] = OpensslKeys(FDir.path(), Master, File);
    // 64 hex digits are 32 bytes, the key length of AES-256. A failed openssl run would already
    // show here.
    QCOMPARE(EncKey.size(), 64);
    // The MAC covers all that comes before it: signature, count, salt, counter block and
    // ciphertext.
    QCOMPARE(OpensslHmac(FDir.path(), MacKey, File.chopped(32)), File.right(32));
    const QString Cipher = FDir.filePath(QStringLiteral("cipher"));
    // Cuts out what lies between the 44 bytes at the start and the MAC. Counter mode needs no
    // padding, so the ciphertext is as long as the document: 88 bytes here, in a file of 164.
    WriteAll(Cipher, File.mid(44, File.size() - 44 - 32));
    const QByteArray Plain = RunOpenssl({"enc", "-d", "-aes-256-ctr", "-K", QString::fromLatin1(EncKey), "-iv",
                                         QString::fromLatin1(Counter.toHex()), "-in", Cipher});
    QFile::remove(Cipher);
    // The comparison is byte for byte, so the order of the fields and the absence of blanks are
    // part of the format checked here.
    QCOMPARE(Plain, QByteArray("{\"accounts\":[{\"name\":\"work\",\"url\":\"sftp://ann@h.example/srv/\",\"password\":\"s\\\"e\\\\cret\"}]}"));
  }

  void the_document_is_plain_ascii() {
    MakeVault(VaultPath(), QStringLiteral("m"), {Bob});
    TVault V(VaultPath());
    QVERIFY(V.Unlock(QStringLiteral("m")));
    // value() gives an empty account for an empty list, so a lost account fails the comparison
    // instead of stopping the program.
    QCOMPARE(V.Accounts().value(0).Name, Bob.Name); // control, Latin and CJK characters as escapes and back
    QCOMPARE(V.Accounts().value(0).Password, Bob.Password);
  }

  void unlocking_fills_the_password_memory() {
    const TVaultAccount Dave{QStringLiteral("d"), QStringLiteral("sftp://dave@memory.example:2222/x/"), QStringLiteral("pw")};
    MakeVault(VaultPath(), QStringLiteral("m"), {Dave});
    TRemoteAddress Address;
    // The host in capitals and the other folder are meant to lead to the same session key as
    // Dave's location: the key depends on neither.
    QVERIFY(ParseRemoteAddress(QStringLiteral("sftp://dave@MEMORY.example:2222/elsewhere/"), Address));
    // Clears what may be remembered for this key, so the password found later can only come from
    // unlocking.
    RememberPassword(SessionKey(Address), QString());
    TVault V(VaultPath());
    QVERIFY(V.Unlock(QStringLiteral("m")));
    QCOMPARE(RememberedPassword(SessionKey(Address)), QStringLiteral("pw"));
    QCOMPARE(V.IndexOf(SessionKey(Address)), 0);
    QCOMPARE(V.IndexOf(QStringLiteral("sftp://nobody@memory.example:2222")), -1);
  }

  void put_replaces_and_delete_removes() {
    TVault V(VaultPath());
    V.CreateNew(QStringLiteral("m"));
    V.Put(-1, Ann);
    V.Put(-1, Bob);
    // By now the accounts are sorted, so index 1 is Ann although she was added first. Changed is a
    // copy; the vault learns of the new password only through Put().
    TVaultAccount Changed = V.Accounts()[1];
    Changed.Password = QStringLiteral("new");
    V.Put(1, Changed);
    QCOMPARE(V.Accounts().size(), 2);
    QCOMPARE(V.Accounts()[1].Name, Ann.Name);
    QCOMPARE(V.Accounts()[1].Password, QStringLiteral("new"));
    // An index holds only until the next change: deleting Bob at 0 moves Ann there from 1.
    V.Delete(0);
    QCOMPARE(V.Accounts().size(), 1);
    QCOMPARE(V.Accounts()[0].Name, Ann.Name);
  }

  void captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no name") << "" << "sftp://h/" << "sftp://h/";
    // A name that differs from the location only in case adds nothing, so the location is shown
    // once, in its own spelling.
    QTest::newRow("the name is the location in other case") << "SFTP://H/" << "sftp://h/" << "sftp://h/";
    QTest::newRow("a name of its own") << "Home" << "sftp://h/" << QString::fromUtf8("Home \xe2\x80\x94 sftp://h/");
  }
  void captions() {
    QFETCH(QString, name);
    QFETCH(QString, url);
    // The braces fill the account in the order name, location, password; the password plays no
    // part in the caption.
    QTEST(AccountCaption({name, url, QString()}), "caption");
  }
};

QTEST_GUILESS_MAIN(TVaultTest)
#include "tst_vault.moc"
