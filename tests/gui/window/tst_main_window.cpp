// The main window opens themed and titled, in both palettes.
#include "uMain.h"
#include "uTestSupport.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QTest>

// Each test builds the whole form after a TTestHome and a TTestPath, shows it and waits for
// exposure before it measures or grabs anything. One test checks title and size limits; the other
// runs once per data row, sets palette and style, and compares two pixels of the grab with the
// global Palette.
class TMainWindowTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void opensWithSizeAndTitle() {
    TTestHome Home;
    const TTestPath Programs;
    TMainForm Form;
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QVERIFY(Form.windowTitle().startsWith(QStringLiteral("Parlane")));
    QVERIFY(Form.width() >= 700 && Form.height() >= 400);
    QCOMPARE(Form.minimumSize(), QSize(700, 400));
  }

  void paintsFromThePalette_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
  }

  void paintsFromThePalette() {
    QFETCH(bool, dark);
    TTestHome Home;
    const TTestPath Programs;
    TMainForm Form;
    ApplyPalette(dark, DefaultPalette(dark));
    ApplyStyle(dark);
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    const QImage Shot = Form.grab().toImage();
    Shot.save(Home.Path() + QStringLiteral("/window.png"));
    // rgb() reports an opaque alpha byte, so the palette entry gets 0xFF there before the two are
    // compared.
    QCOMPARE(Shot.pixelColor(2, 60).rgb(), Palette[tcAppBg] | 0xFF000000u);
    QCOMPARE(Shot.pixelColor(5, 5).rgb(), Palette[tcHeaderBg] | 0xFF000000u);
  }
};

QTEST_MAIN(TMainWindowTest)
#include "tst_main_window.moc"
