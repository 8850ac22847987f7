// The window as painted, in both themes: bars, panels, cursor rows and marks take their palette
// colours. With PARLANE_SHOT_DIR set the shots are kept there as PNG files to look at.
// labels: theme
#include "uWindowFixture.h"

#include "uAppConfig.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QImage>
#include <QLineEdit>

class TWindowLookTest : public QObject {
  Q_OBJECT

  static QRgb Opaque(TThemeColor C) { return Palette[C] | 0xFF000000u; }

  // The colour at P of the widget W, taken from the shot of the whole window.
  static QRgb At(const QImage& Shot, const QWidget* Window, const QWidget* W, QPoint P) {
    return Shot.pixel(W->mapTo(Window, P));
  }

private Q_SLOTS:
  // Every row starts from the light default style, as the program does.
  void init() { ApplyStyle(false); }

  void paintsFromThePalette_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("switchTo"); // a theme set while the window is open, as the settings do
    // clang-format off
    QTest::newRow("dark") << "dark" << "";
    QTest::newRow("light") << "light" << "";
    QTest::newRow("dark to light") << "dark" << "light";
    QTest::newRow("light to dark") << "light" << "dark";
    // clang-format on
  }

  void paintsFromThePalette() {
    QFETCH(QString, theme);
    QFETCH(QString, switchTo);
    TWindowFixture F;
    F.Dir(QStringLiteral("left/Documents"));
    F.Dir(QStringLiteral("left/a folder with a rather long name that will not fit the column at all"));
    F.File(QStringLiteral("left/readme.md"), 1234);
    F.File(QStringLiteral("left/photo.jpeg"), 3 * 1024 * 1024);
    F.File(QStringLiteral("left/notes.txt"), 12);
    F.File(QStringLiteral("left/a file with a rather long name that will not fit the column either.txt"), 99);
    F.File(QStringLiteral("left/.hidden"), 1);
    F.Dir(QStringLiteral("right/src"));
    F.Dir(QStringLiteral("right/tests"));
    F.File(QStringLiteral("right/CMakeLists.txt"), 2048);
    F.WriteSettings(TPanelSettings{{F.Root + QStringLiteral("/left")}},
                    TPanelSettings{{F.Root + QStringLiteral("/right"), F.Root + QStringLiteral("/left")}, 0}, QString(),
                    theme);
    QVERIFY(F.Start());
    if (!switchTo.isEmpty()) {
      F.Form->Config().ThemeMode = ThemeModeFromName(switchTo);
      F.Form->ApplyTheme();
      QCoreApplication::processEvents(); // the new application palette reaches the widgets
      theme = switchTo;
    }
    QCOMPARE(PaletteIsDark, theme == QLatin1String("dark"));
    QVERIFY(F.MoveTo(QStringLiteral("notes.txt")));
    F.Press(Qt::Key_Insert); // marks notes.txt, the cursor goes on
    F.Press(Qt::Key_Insert);
    F.Right()->ShowFilter();
    F.Type(QStringLiteral("s"));
    F.Press(Qt::Key_Return);
    F.Left()->FocusList();
    QCOMPARE(F.Active(), F.Left());

    const QImage Shot = F.Form->grab().toImage();
    if (const QString Dir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !Dir.isEmpty())
      QVERIFY(Shot.save(
          Dir +
          QStringLiteral("/window-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))));

    TMainForm* W = F.Form.get();
    QCOMPARE(Shot.pixel(2, 60), Opaque(tcAppBg));
    QCOMPARE(Shot.pixel(5, 5), Opaque(tcHeaderBg));
    QCOMPARE(Shot.pixel(5, Shot.height() - 5), Opaque(tcHeaderBg));
    for (TFilePanel* Panel : {F.Left(), F.Right()}) {
      const bool IsActive = Panel == F.Left();
      TFileListView* List = Panel->List();
      QCOMPARE(At(Shot, W, Panel, QPoint(Panel->width() / 2, 1)), Opaque(IsActive ? tcAccent : tcPanelBg));
      QCOMPARE(At(Shot, W, List, QPoint(List->width() - 2, 2)), Opaque(tcGridHeader));
      const int CursorY = TFileListView::HeaderHeight + List->Row() * TFileListView::RowHeight + 2;
      QCOMPARE(At(Shot, W, List, QPoint(List->ColumnWidths().Name - 4, CursorY)),
               Opaque(IsActive ? tcSelActive : tcSelInactive));
      QCOMPARE(At(Shot, W, List, QPoint(4, List->height() - 4)), Opaque(tcGridBg));
    }
    // The edits show the theme: the path edit lets its rounded box through, the filter edit has the
    // style's field colour, light in the light theme and dark in the dark one.
    const bool Dark = theme == QLatin1String("dark");
    for (TFilePanel* Panel : {F.Left(), F.Right()}) {
      QLineEdit* Path = Panel->PathEdit();
      const QPoint Empty(Path->width() - 4, Path->height() / 2); // right of the text
      QCOMPARE(At(Shot, W, Path, Empty), Opaque(tcEditBg));
    }
    QLineEdit* Filter = F.Right()->FilterEdit();
    QCOMPARE(qGray(At(Shot, W, Filter, QPoint(Filter->width() - 6, Filter->height() / 2))) < 128, Dark);
    // The mark bar at the left edge of the marked rows.
    TFileListView* List = F.Left()->List();
    for (const QString& Name : MarkedRowNames(List->Entries())) {
      const int Row = int(RowNames(List->Entries()).indexOf(Name));
      QCOMPARE(At(Shot, W, List, QPoint(1, TFileListView::HeaderHeight + Row * TFileListView::RowHeight + 12)),
               Opaque(tcMarkedText));
    }
  }
};

QTEST_MAIN(TWindowLookTest)
#include "tst_window_look.moc"
