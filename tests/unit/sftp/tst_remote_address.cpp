// Remote locations as typed, written back, keyed and split into folders and names.
// labels: remote
#include "uRemote.h"

#include "uPlatformNames.h"

#include <QTest>
#include <thread>
#include <vector>

// Feeds typed locations to ParseRemoteAddress and checks the resulting fields, then the way back
// through ToUrl, the session key and the path helpers. Most tests are tables: a _data slot fills
// the rows, and QTEST compares a result with the named column of the current row. Several tests
// parse what ToUrl wrote, so parser and writer must change together. The last test shares the
// remembered passwords between threads.
class TRemoteAddressTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void passwordsAreLeftOutOfMessages_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("user and password") << "sftp://u:50%off@h/" << "sftp://u@h/";
    // The user ends at the first colon and the login at the last @, so the password is a:b@c;
    // stopping at the first @ would leave c@ in the message.
    QTest::newRow("a colon and an @ in the password") << "ftp://u:a:b@c@h:21" << "ftp://u@h:21";
    QTest::newRow("no user, a password") << "dav://:pw@h" << "dav://@h";
    // The login is looked for only in front of the first slash after the scheme, so the colon and
    // the @ of the path stay.
    QTest::newRow("an @ in the path is no login") << "sftp://h:22/a:b@c" << "sftp://h:22/a:b@c";
    QTest::newRow("no password") << "sftp://u@h/x" << "sftp://u@h/x";
    // Without a scheme the text is no location, and it comes back unchanged.
    QTest::newRow("no scheme") << "u:p@h" << "u:p@h";
  }
  void passwordsAreLeftOutOfMessages() {
    QFETCH(QString, typed);
    QTEST(WithoutPassword(typed), "shown");
  }

  void parses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("path");
    // Port 0 means that none was typed, and an empty path differs from "/": the first names no
    // folder, the second the root.
    QTest::newRow("scheme and host only") << "sftp://example.org" << int(rkSftp) << "example.org" << 0 << ""
                                          << "" << "";
    // The scheme is matched in either case, but the host keeps its spelling; ignoring its case is
    // left to SessionKey.
    QTest::newRow("blanks around, scheme in capitals") << "  SFTP://Example.org/  " << int(rkSftp)
                                                       << "Example.org" << 0 << "" << "" << "/";
    QTest::newRow("path gets its trailing slash") << "ftp://h/pub/files" << int(rkFtp) << "h" << 0 << "" << ""
                                                  << "/pub/files/";
    QTest::newRow("percent-decoded path") << "sftp://h/a%20b/%C3%A9" << int(rkSftp) << "h" << 0 << "" << ""
                                          << QString::fromUtf8("/a b/\xc3\xa9/");
    // E9 alone is not valid UTF-8. The expected value goes through DecodeFileName, so the byte
    // must come out in the same form as a file name read from disk.
    QTest::newRow("a path escape that is not UTF-8 stays that byte")
        << "sftp://h/caf%E9" << int(rkSftp) << "h" << 0 << "" << "" << DecodeFileName("/caf\xe9") + "/";
    QTest::newRow("a raw byte read back from the display form stays that byte")
        << DecodeFileName("sftp://h/caf\xe9") << int(rkSftp) << "h" << 0 << "" << "" << DecodeFileName("/caf\xe9/");
    QTest::newRow("user, password, port") << "sftp://ann:se%40cret@h:2222/x" << int(rkSftp) << "h" << 2222
                                          << "ann" << "se@cret" << "/x/";
    QTest::newRow("@ twice splits at the last") << "sftp://ann:p@ss@h" << int(rkSftp) << "h" << 0 << "ann"
                                                << "p@ss" << "";
    QTest::newRow("password holds a colon") << "sftp://ann:a:b@h" << int(rkSftp) << "h" << 0 << "ann" << "a:b"
                                            << "";
    QTest::newRow("bracketed IPv6 with port") << "sftp://[::1]:22/" << int(rkSftp) << "::1" << 22 << "" << ""
                                              << "/";
    QTest::newRow("bracketed IPv6 without port") << "davs://[fe80::1]" << int(rkDavs) << "fe80::1" << 0 << ""
                                                 << "" << "";
    QTest::newRow("highest port") << "ftp://h:65535" << int(rkFtp) << "h" << 65535 << "" << "" << "";
    // An explicit 0 can't be told apart from a port left out; both give 0.
    QTest::newRow("port 0 is the default") << "ftp://h:0" << int(rkFtp) << "h" << 0 << "" << "" << "";
    QTest::newRow("dav") << "dav://h" << int(rkDav) << "h" << 0 << "" << "" << "";
    QTest::newRow("webdav") << "WebDav://h" << int(rkDav) << "h" << 0 << "" << "" << "";
    QTest::newRow("webdavs") << "webdavs://h" << int(rkDavs) << "h" << 0 << "" << "" << "";
    // The two characters after the % are "of", and o is no hex digit, so the % stays as typed
    // instead of making the location invalid.
    QTest::newRow("a % before no hex pair is itself, in a password") << "sftp://u:50%off@h/" << int(rkSftp) << "h" << 0 << "u"
                                                                   << "50%off" << "/";
    QTest::newRow("a % before no hex pair is itself, in a path") << "sftp://u@h/100% done/" << int(rkSftp) << "h" << 0
                                                                << "u" << "" << "/100% done/";
    // One digit is not enough for an escape, and the parser must not read past the end to look for
    // the second.
    QTest::newRow("a % at the end") << "sftp://h/a%4" << int(rkSftp) << "h" << 0 << "" << "" << "/a%4/";
    // Both spellings are the byte 4A, the letter J.
    QTest::newRow("escapes in either case") << "sftp://h/%4a%4A" << int(rkSftp) << "h" << 0 << "" << "" << "/JJ/";
    QTest::newRow("user in UTF-8 escapes") << "sftp://j%C3%B6rg@h" << int(rkSftp) << "h" << 0
                                           << QString::fromUtf8("j\xc3\xb6rg") << "" << "";
  }
  void parses() {
    QFETCH(QString, text);
    TRemoteAddress A;
    QVERIFY(ParseRemoteAddress(text, A));
    QTEST(int(A.Kind), "kind");
    QTEST(A.Host, "host");
    QTEST(A.Port, "port");
    QTEST(A.User, "user");
    QTEST(A.Password, "password");
    QTEST(A.Path, "path");
  }

  void refuses_data() {
    QTest::addColumn<QString>("text");
    // The rows cover a missing host, bad ports, IPv6 brackets that are absent or unclosed, names
    // that a command line would read as options, and blanks or quotes, also as escapes. The last
    // one starts with U+017F, a long s whose capital is S, so Unicode case folding could take it
    // for sftp. Its literal is split because the f would otherwise extend the hex escape.
    for (const char* T : {"example.org", "sftp:/h", "gopher://h", "sftp://", "sftp://u@", "sftp://h:", "sftp://h:x",
                          "sftp://h:65536", "sftp://h:-1", "sftp://::1/", "sftp://[::1", "sftp://[::1]x",
                          "sftp://-oProxyCommand=x", "sftp://-l@h", "sftp://a b", "sftp://a\"b", "sftp://a'b",
                          "sftp://a\\b", "sftp://u%20v@h", "sftp://u%22v@h", "\xc5\xbf" "ftp://h"})
      QTest::newRow(T) << QString::fromUtf8(T);
  }
  void refuses() {
    QFETCH(QString, text);
    TRemoteAddress A;
    // A value from before shows that a refusal also clears the address, so no old host is left in
    // it.
    A.Host = QStringLiteral("left over");
    QVERIFY(!ParseRemoteAddress(text, A));
    QCOMPARE(A.Host, QString());
  }

  void writes_urls_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("withoutPath");
    QTest::addColumn<QString>("withPath");
    QTest::newRow("password never written") << "sftp://ann:secret@h:2222/x" << "sftp://ann@h:2222"
                                            << "sftp://ann@h:2222/x/";
    QTest::newRow("IPv6 gets its brackets back") << "sftp://[::1]:22" << "sftp://[::1]:22" << "sftp://[::1]:22";
    // The escapes must survive the round trip: a bare %3A turned into a colon would end the user
    // there and make the rest a password.
    QTest::newRow("reserved characters of the user escaped") << "ftp://a%3Ab%2Fc%25%C3%A9@h" << "ftp://a%3Ab%2Fc%25%C3%A9@h"
                                                             << "ftp://a%3Ab%2Fc%25%C3%A9@h";
    // webdavs is accepted as input but written as davs, so both spellings give one form.
    QTest::newRow("canonical scheme") << "WEBDAVS://h/d" << "davs://h" << "davs://h/d/";
  }
  void writes_urls() {
    QFETCH(QString, text);
    TRemoteAddress A;
    QVERIFY(ParseRemoteAddress(text, A));
    QTEST(A.ToUrl(false), "withoutPath");
    QTEST(A.ToUrl(true), "withPath");
    TRemoteAddress Again;
    QVERIFY(ParseRemoteAddress(A.ToUrl(true), Again));
    // Only the user is compared here; the password can't come back because ToUrl leaves it out.
    QCOMPARE(Again.User, A.User);
  }

  void paths_read_back_data() {
    QTest::addColumn<QString>("name");    // one folder name
    QTest::addColumn<QString>("written"); // as a location string holds it
    // clang-format off
    QTest::newRow("an escape's look-alike") << "x%41" << "x%2541";
    // The escape sign itself has to be escaped. Otherwise a folder named x%41, as in the row
    // above, would read back as xA.
    QTest::newRow("a lone percent sign") << "%" << "%25";
    QTest::newRow("a blank") << "a b" << "a%20b";
    // Left bare at the end of a location, this blank could be lost, as blanks around a typed
    // location are dropped.
    QTest::newRow("a trailing blank") << "end " << "end%20";
    QTest::newRow("number sign") << "#" << "%23";
    QTest::newRow("question mark") << "?" << "%3F";
    QTest::newRow("controls") << "tab\tline\n" << "tab%09line%0A";
    // U+200F is invisible, so it is written as its three UTF-8 bytes E2 80 8F.
    QTest::newRow("a direction mark") << QString::fromUtf8("a\u200Fb") << "a%E2%80%8Fb";
    QTest::newRow("non-ASCII stays readable") << QString::fromUtf8("caf\u00E9 \U0001F600")
                                              << QString::fromUtf8("caf\u00E9%20\U0001F600");
    // U+200D is invisible too but stays as it is, since it holds the two emoji together as one
    // sign.
    QTest::newRow("the joiner of an emoji sequence stays") << QString::fromUtf8("\U0001F469\u200D\U0001F4BB")
                                                          << QString::fromUtf8("\U0001F469\u200D\U0001F4BB");
    QTest::newRow("a byte that is not UTF-8") << DecodeFileName("dir\xfe") << "dir%FE";
    QTest::newRow("characters a path takes as they are") << "@:;=&+$,'!()*[]\\~" << "@:;=&+$,'!()*[]\\~";
    // clang-format on
  }
  // The location of a folder reads back as that folder, byte for byte: escapes are decoded once.
  void paths_read_back() {
    QFETCH(QString, name);
    QFETCH(QString, written);
    QCOMPARE(PercentEncodedPath(name), written);
    TRemoteAddress A;
    QVERIFY(ParseRemoteAddress(QStringLiteral("sftp://u@h"), A));
    // The path is set directly, without parsing, so it holds the plain name; ToUrl alone has to do
    // the escaping.
    A.Path = QStringLiteral("/d/") + name + u'/';
    QCOMPARE(A.ToUrl(true), QStringLiteral("sftp://u@h/d/") + written + u'/');
    TRemoteAddress Again;
    QVERIFY(ParseRemoteAddress(A.ToUrl(true), Again));
    // Compared as file name bytes, since these decide which folder is meant on the server.
    QCOMPARE(EncodeFileName(Again.Path), EncodeFileName(A.Path));
  }

  void session_keys_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("host case") << "sftp://u@Example.ORG" << "sftp://u@example.org" << true;
    // One session serves a login whatever the folder, and a password typed differently doesn't
    // make it another one.
    QTest::newRow("password and path") << "sftp://u:x@h/a" << "sftp://u:y@h/b" << true;
    QTest::newRow("user case") << "sftp://U@h" << "sftp://u@h" << false;
    // The key uses the port as parsed, 0 against 22, and fills in no default, so these count as
    // two sessions.
    QTest::newRow("default port written out") << "sftp://u@h" << "sftp://u@h:22" << false;
    QTest::newRow("kind") << "ftp://u@h" << "sftp://u@h" << false;
  }
  void session_keys() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    TRemoteAddress A, B;
    QVERIFY(ParseRemoteAddress(a, A));
    QVERIFY(ParseRemoteAddress(b, B));
    QTEST(SessionKey(A) == SessionKey(B), "same");
    // The first address of one row has the password x; a key that contained the login as typed
    // would hold "x@".
    QVERIFY(!SessionKey(A).contains(QLatin1String("x@")));
  }

  void recognises_locations() {
    for (const char* T : {"sftp://h", " FTP://h", "dav://h", "davs://h", "webdav://h", "WebDavs://h"})
      QVERIFY2(IsRemoteUrl(QString::fromUtf8(T)), T);
    for (const char* T : {"/home", "sftp:/h", "http://h", "sftpx://h", "", "\xc5\xbf" "ftp://h", "/tmp/a://b"})
      QVERIFY2(!IsRemoteUrl(QString::fromUtf8(T)), T);
  }

  void path_helpers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("base");
    QTest::newRow("folder") << "/a/b/" << "/a/" << "b";
    // The same results as for the folder above: a trailing slash does not change what counts as
    // the last part.
    QTest::newRow("file") << "/a/b" << "/a/" << "b";
    QTest::newRow("top-level entry") << "/a" << "/" << "a";
    // The root has no parent and no name. As "/a" gives "/" and "/" gives an empty string, going
    // upwards comes to an end.
    QTest::newRow("root") << "/" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
  }
  void path_helpers() {
    QFETCH(QString, path);
    QTEST(RemoteParentDir(path), "parent");
    QTEST(RemoteBaseName(path), "base");
  }

  void joins_and_checks_names() {
    QCOMPARE(JoinRemotePath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    QCOMPARE(JoinRemotePath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
    // None of these names exactly one entry in a folder: the empty name, the folder itself, its
    // parent, a path of two parts, and a name that a C string would cut at the NUL.
    for (const QString& Bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("a") + QChar(0) + QStringLiteral("b")})
      QVERIFY(!IsSafeRemoteName(Bad));
    // Three dots are an ordinary name, and a byte that isn't UTF-8 is no reason to refuse one.
    for (const QString& Good : {QStringLiteral("..."), QStringLiteral(".hidden"), DecodeFileName("caf\xe9")})
      QVERIFY(IsSafeRemoteName(Good));
  }

  void remembers_passwords_across_threads() {
    // An address that was never stored gives an empty string, not an error.
    QCOMPARE(RememberedPassword(QStringLiteral("sftp://nobody@h")), QString());
    std::vector<std::thread> Threads;
    // Each thread writes 500 passwords under its own key, so the threads compete for the shared
    // store but not for an entry. T is captured by value because the loop goes on changing it.
    for (int T = 0; T < 8; ++T)
      Threads.emplace_back([T] {
        for (int I = 0; I < 500; ++I)
          RememberPassword(QStringLiteral("sftp://u%1@h").arg(T), QStringLiteral("pw%1-%2").arg(T).arg(I));
      });
    // Joining first makes sure that all writes are done before the values are read; destroying a
    // thread that is still joinable would end the program.
    for (std::thread& T : Threads)
      T.join();
    for (int T = 0; T < 8; ++T)
      QCOMPARE(RememberedPassword(QStringLiteral("sftp://u%1@h").arg(T)), QStringLiteral("pw%1-499").arg(T));
  }
};

QTEST_GUILESS_MAIN(TRemoteAddressTest)
#include "tst_remote_address.moc"
