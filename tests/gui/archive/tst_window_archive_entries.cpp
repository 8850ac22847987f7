// ZIP archives of other writers in the window, in both themes: folders that only their attributes mark
// are folder rows, a link is a file row of its target's length, and an archive with a program in front
// of it opens through 7-Zip like any other. With PARLANE_SHOT_DIR set the shots are kept there as PNG
// files to look at.
// labels: theme
#include "uWindowFixture.h"

#include "../../unit/archive/uArchiveTest.h"
#include "uArchive.h"

#include <QImage>

namespace {

// Names of the rows of P, folders with their '/', the parent row left out.
QStringList Rows(const TFilePanel* P) {
  QStringList Result;
  for (const TFileEntry& E : P->List()->Entries())
    if (!E.IsParent)
      Result << E.Name + (E.IsDir ? QStringLiteral("/") : QString());
  return Result;
}

} // namespace

class TWindowArchiveEntriesTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void entriesAsTheyAre_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("stub"); // a program in front of the archive: libzip refuses it
    for (const char* Theme : {"dark", "light"})
      for (const bool Stub : {false, true})
        QTest::addRow("%s%s", Theme, Stub ? ", a stub in front" : "") << QString::fromLatin1(Theme) << Stub;
  }

  void entriesAsTheyAre() {
    QFETCH(QString, theme);
    QFETCH(bool, stub);
    TWindowFixture F;
    if (stub && !F.Programs.AddSystem(QStringLiteral("7zz")))
      QSKIP("the system has no 7zz (package 7zip)");
    const QByteArray Zip = HandMadeZip({{"Documents", {}, 0, 0x10},
                                        {"Documents/report.txt", "a report", 0, 0x20},
                                        {"Empty folder", {}, 0, 0x10},
                                        {"Unix folder", {}, 3, UnixAttributes(040755)},
                                        {"latest", "Documents/report.txt", 3, UnixAttributes(0120777)},
                                        {"notes.txt", "some notes", 3, UnixAttributes(0100644)}});
    const QString Archive = F.Dir(QStringLiteral("left")) + QStringLiteral("/other.zip");
    WriteTestFile(Archive, stub ? QByteArray("#!/bin/sh\nexit 0\n") + QByteArray(3000, '\x7f') + Zip : Zip);
    F.WriteSettings(TPanelSettings{{F.Root + QStringLiteral("/left")}}, TPanelSettings{{F.Dir(QStringLiteral("right"))}},
                    QString(), theme);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("other.zip")));
    F.Press(Qt::Key_Return);
    QVERIFY(WaitListed(F.Left()));
    QVERIFY(IsArchive(F.Left()));
    QCOMPARE(Rows(F.Left()), (QStringList{"Documents/", "Empty folder/", "Unix folder/", "latest", "notes.txt"}));
    const QList<TFileEntry> Entries = F.Left()->List()->Entries();
    const auto Link = std::find_if(Entries.cbegin(), Entries.cend(), [](const TFileEntry& E) { return E.Name == u"latest"; });
    QCOMPARE(Link->Size, qint64(qstrlen("Documents/report.txt")));
    QVERIFY(F.MoveTo(QStringLiteral("latest")));
    if (const QString Dir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !Dir.isEmpty())
      QVERIFY(F.Form->grab().save(
          Dir + QStringLiteral("/archive-entries-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-")).replace(u' ', u'-'))));
    QVERIFY(F.MoveTo(QStringLiteral("Documents")));
    F.Press(Qt::Key_Return);
    QVERIFY(WaitListed(F.Left()));
    QCOMPARE(Rows(F.Left()), QStringList{"report.txt"});
  }
};

QTEST_MAIN(TWindowArchiveEntriesTest)
#include "tst_window_archive_entries.moc"
