// What kind an archive is by its name, its base name, and how entry names are selected and checked.
#include "uArchive.h"

#include <QtTest>

// Checks the archive code's rules for names on plain strings: what kind a name stands for, what is
// left of it without its suffix, which entries a selection takes, and which targets of entries and
// links are accepted. Each function ending in _data fills a table, and Qt Test runs the slot of
// the same name once per row, which fetches its values by column name. The tests create no files
// and share no state, so a new case needs only a new row.
class TArchiveNamesTest : public QObject {
  Q_OBJECT
private slots:
  void KindOf_data();
  void KindOf();
  void BaseName_data();
  void BaseName();
  void Selection_data();
  void Selection();
  void SafeTarget_data();
  void SafeTarget();
  void LinkTargets_data();
  void LinkTargets();
};

void TArchiveNamesTest::KindOf_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<int>("Kind");
  QTest::newRow("zip") << "/a/B.ZIP" << int(akZip);
  QTest::newRow("tar") << "/a/b.tar" << int(akTar);
  QTest::newRow("tar.gz") << "/a/b.Tar.Gz" << int(akTarGzip);
  QTest::newRow("tgz") << "b.tgz" << int(akTarGzip);
  QTest::newRow("tar.xz") << "b.tar.xz" << int(akTarExternal);
  QTest::newRow("tbz2") << "b.tbz2" << int(akTarExternal);
  QTest::newRow("tar.zst") << "b.tar.zst" << int(akTarExternal);
  QTest::newRow("7z") << "b.7z" << int(akExternal);
  QTest::newRow("rar") << "b.rar" << int(akExternal);
  QTest::newRow("plain gz is no tar") << "b.gz" << int(akNone);
  QTest::newRow("text") << "b.txt" << int(akNone);
  // Only the last part of the path decides: here that is "b", whatever the folder above it is
  // called.
  QTest::newRow("a folder named like one") << "/a.zip/b" << int(akNone);
}

void TArchiveNamesTest::KindOf() {
  QFETCH(QString, Name);
  QFETCH(int, Kind);
  QCOMPARE(int(ArchiveKindOf(Name)), Kind);
  // The two shorthands must agree with the kind: "b.7z" is an archive but no ZIP, "b.gz" is
  // neither.
  QCOMPARE(IsArchiveFile(Name), Kind != akNone);
  QCOMPARE(IsZipFile(Name), Kind == akZip);
}

void TArchiveNamesTest::BaseName_data() {
  QTest::addColumn<QString>("Path");
  QTest::addColumn<QString>("Base");
  QTest::newRow("two suffixes") << "/x/Data.Tar.GZ" << "Data";
  QTest::newRow("tar.xz") << "/x/data.tar.xz" << "data";
  QTest::newRow("zip") << "/x/a.b.zip" << "a.b";
  QTest::newRow("unknown suffix: last extension") << "/x/a.b.rar" << "a.b";
  QTest::newRow("no extension") << "/x/README" << "README";
}

void TArchiveNamesTest::BaseName() {
  QFETCH(QString, Path);
  QFETCH(QString, Base);
  QCOMPARE(ArchiveBaseName(Path), Base);
}

// A trailing slash in the selection marks a folder. Prefix is the part of the entry's name above
// the selected item: "x/a/b/c.txt" selected through "x/a/" gives "x/", which leaves "a/b/c.txt".
void TArchiveNamesTest::Selection_data() {
  QTest::addColumn<QString>("Entry");
  QTest::addColumn<QStringList>("Selection");
  QTest::addColumn<bool>("Matches");
  QTest::addColumn<QString>("Prefix");
  QTest::newRow("everything") << "a/b.txt" << QStringList() << true << "";
  QTest::newRow("the file itself") << "a/b.txt" << QStringList{"a/b.txt"} << true << "a/";
  QTest::newRow("inside a selected folder") << "x/a/b/c.txt" << QStringList{"x/a/"} << true << "x/";
  QTest::newRow("the folder's own entry") << "a/" << QStringList{"a/"} << true << "";
  QTest::newRow("a folder's name as a file is not the folder") << "ab/c" << QStringList{"a/"} << false << "";
  // As text the selection does begin the entry's name, so a file has to match as a whole.
  QTest::newRow("a file selection matches no deeper entry") << "a/b.txt/c" << QStringList{"a/b.txt"} << false << "";
  QTest::newRow("other letter case is another name") << "A/b.txt" << QStringList{"a/b.txt"} << false << "";
  // The prefix tells which one matched: "a/" gives an empty one, "a/b/" would give "a/".
  QTest::newRow("the first match decides") << "a/b/c" << QStringList{"a/", "a/b/"} << true << "";
}

void TArchiveNamesTest::Selection() {
  QFETCH(QString, Entry);
  QFETCH(QStringList, Selection);
  QFETCH(bool, Matches);
  QFETCH(QString, Prefix);
  QString Got;
  QCOMPARE(MatchSelection(Entry, Selection, Got), Matches);
  QCOMPARE(Got, Prefix);
}

// An empty Target means that the name is refused.
void TArchiveNamesTest::SafeTarget_data() {
  QTest::addColumn<QString>("Rel");
  QTest::addColumn<QString>("Target");
  QTest::newRow("plain") << "a/b.txt" << "/d/a/b.txt";
  QTest::newRow("dots inside a name") << "a/..b/c.." << "/d/a/..b/c..";
  QTest::newRow("parent first") << "../x" << "";
  QTest::newRow("parent later") << "a/../../x" << "";
  // Refused although it would resolve to the destination itself: a ".." part is not worked out.
  QTest::newRow("parent last") << "a/.." << "";
  QTest::newRow("current folder") << "./x" << "";
  QTest::newRow("absolute") << "/etc/x" << "";
  QTest::newRow("empty") << "" << "";
  // The explicit length keeps the NUL in the string; without it the conversion would stop after
  // "a", a valid name.
  QTest::newRow("NUL") << QString::fromUtf8("a\0b", 3) << "";
}

void TArchiveNamesTest::SafeTarget() {
  QFETCH(QString, Rel);
  QFETCH(QString, Target);
  QCOMPARE(SafeTargetPath(QStringLiteral("/d"), Rel), Target);
}

void TArchiveNamesTest::LinkTargets_data() {
  QTest::addColumn<QString>("Rel");
  QTest::addColumn<QString>("Target");
  QTest::addColumn<bool>("Inside");
  QTest::newRow("beside it") << "link" << "a.txt" << true;
  QTest::newRow("below it") << "link" << "dir/sub/a.txt" << true;
  QTest::newRow("its own folder") << "d/link" << "." << true;
  QTest::newRow("up to the destination") << "d/link" << "../a.txt" << true;
  // The link lies two folders deep, so two steps up just reach the destination; the third one in
  // the row "further up than it lies deep" leaves it.
  QTest::newRow("up as far as it lies deep, then down") << "a/b/link" << "./../../c/d" << true;
  QTest::newRow("doubled slashes") << "a/link" << "..//b//c" << true;
  QTest::newRow("up out of the destination") << "link" << "../a.txt" << false;
  QTest::newRow("further up than it lies deep") << "a/b/link" << "../../../c" << false;
  QTest::newRow("up after a name, which may be a link") << "a/link" << "x/../../b" << false;
  // By its text this ends in "a", but if "x" is a link, ".." leads to the parent of wherever that
  // points.
  QTest::newRow("up after a name, even staying inside") << "a/link" << "x/.." << false;
  QTest::newRow("absolute") << "link" << "/etc/passwd" << false;
  QTest::newRow("empty") << "link" << "" << false;
  QTest::newRow("NUL") << "link" << QString::fromUtf8("a\0b", 3) << false;
}

void TArchiveNamesTest::LinkTargets() {
  QFETCH(QString, Rel);
  QFETCH(QString, Target);
  QFETCH(bool, Inside);
  QCOMPARE(LinkStaysInside(Rel, Target), Inside);
}

QTEST_GUILESS_MAIN(TArchiveNamesTest)
#include "tst_archive_names.moc"
