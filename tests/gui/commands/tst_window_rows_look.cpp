// Lists, menus and buttons as painted in both themes: the command palette's rows and their keys, the
// folder menus, the keyboard focus on buttons, the path bar's symbols and the function-key bar at the
// smallest window. With PARLANE_SHOT_DIR set the shots are kept there as PNG files to look at.
// labels: theme window
#include "tst_window_commands.h"

#include "uDialogs.h"
#include "uLaunchButton.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QAction>
#include <QFontMetricsF>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <cmath>

namespace {

QRgb Opaque(TThemeColor C) { return Palette[C] | 0xFF000000u; }

void KeepShot(const QImage& Shot, const QString& Name) {
  if (const QString Dir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !Dir.isEmpty())
    QVERIFY(Shot.save(QStringLiteral("%1/%2-%3.png")
                          .arg(Dir, Name, QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))));
}

void AddThemeRows() {
  QTest::addColumn<QString>("theme");
  QTest::newRow("dark") << "dark";
  QTest::newRow("light") << "light";
}

// The window in Theme, both panels on Root.
bool StartIn(TCommandWindow& F, const QString& Theme, const QString& Extra = QString()) {
  F.TWindowFixture::WriteSettings(TPanelSettings{{F.Root}}, TPanelSettings{{F.Root}}, Extra, Theme);
  return F.Start();
}

// The x of the rightmost pixel in the middle band of Row that differs from the colour at its left edge.
int RightmostInk(const QImage& Shot, const QRect& Row) {
  const QRgb Background = Shot.pixel(Row.left() + 1, Row.center().y());
  int Right = -1;
  for (int Y = Row.top() + 4; Y <= Row.bottom() - 4; ++Y)
    for (int X = Row.left(); X <= Row.right(); ++X)
      if (Shot.pixel(X, Y) != Background)
        Right = std::max(Right, X);
  return Right;
}

} // namespace

class TWindowRowsLookTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Every row starts from the light default style, as the program does.
  void init() { ApplyStyle(false); }

  // The chosen row has the cursor colour of the theme although the filter edit has the focus; the
  // keys stand right-aligned at the end of their rows.
  void paletteRows_data() { AddThemeRows(); }
  void paletteRows() {
    QFETCH(QString, theme);
    TCommandWindow F;
    QVERIFY(StartIn(F, theme));
    QImage Shot;
    QRect Chosen, Other;
    TDialogScript Script({{IsFilter, [&](TDialogForm* D) {
                             QListWidget* List = static_cast<TFilterForm*>(D)->List();
                             QCOMPARE(List->currentRow(), 0);
                             QVERIFY(!List->hasFocus());
                             Shot = List->viewport()->grab().toImage();
                             Chosen = List->visualItemRect(List->item(0));
                             Other = List->visualItemRect(List->item(1));
                             PressEscape(D);
                           }}});
    F.Press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(Script.Finished());
    KeepShot(Shot, QStringLiteral("palette"));
    QCOMPARE(Shot.pixel(Chosen.left() + 2, Chosen.center().y()), Opaque(tcSelActive));
    QCOMPARE(Shot.pixel(Other.left() + 2, Other.center().y()), Opaque(tcEditBg));
    // "View F3" and "Edit F4": the key ends within a few pixels of the row's end.
    for (const QRect& Row : {Chosen, Other})
      QVERIFY2(RightmostInk(Shot, Row) > Row.right() - 24,
               qPrintable(QStringLiteral("ink ends at %1 of %2").arg(RightmostInk(Shot, Row)).arg(Row.right())));
  }

  // Ctrl+D and Alt+Down open their menus with the first folder highlighted in the theme's cursor
  // colour, so Enter goes there at once.
  void folderMenus_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("favourites");
    QTest::newRow("favourites, dark") << "dark" << true;
    QTest::newRow("favourites, light") << "light" << true;
    QTest::newRow("recent, dark") << "dark" << false;
    QTest::newRow("recent, light") << "light" << false;
  }
  void folderMenus() {
    QFETCH(QString, theme);
    QFETCH(bool, favourites);
    TCommandWindow F;
    const QString A = F.Dir(QStringLiteral("a")), B = F.Dir(QStringLiteral("b"));
    const QString Lists = QStringLiteral("[Bookmarks]\nCount=2\nItem0=%1\nItem1=%2\n"
                                         "[RecentFolders]\nCount=2\nItem0=%1\nItem1=%2\n")
                              .arg(A, B);
    QVERIFY(StartIn(F, theme, Lists));
    if (favourites)
      F.Press(Qt::Key_D, Qt::ControlModifier);
    else
      F.Press(Qt::Key_Down, Qt::AltModifier);
    QMenu* Menu = F.Form->ContextMenu();
    QVERIFY(QTest::qWaitForWindowExposed(Menu));
    QAction* First = Menu->actions().first();
    QCOMPARE(First->text(), A);
    QCOMPARE(Menu->activeAction(), First);
    const QImage Shot = Menu->grab().toImage();
    KeepShot(Shot, QStringLiteral("menu"));
    const QRect FirstRow = Menu->actionGeometry(First);
    const QRect SecondRow = Menu->actionGeometry(Menu->actions().at(1));
    QCOMPARE(Shot.pixel(FirstRow.left() + 4, FirstRow.center().y()), Opaque(tcSelActive));
    QVERIFY(Shot.pixel(SecondRow.left() + 4, SecondRow.center().y()) != Opaque(tcSelActive));
    QTest::keyClick(Menu, Qt::Key_Return);
    QTRY_COMPARE(F.Left()->Path(), A);
  }

  // The button with the keyboard focus wears the accent ring; the others do not.
  void focusedButton_data() { AddThemeRows(); }
  void focusedButton() {
    QFETCH(QString, theme);
    TCommandWindow F;
    QVERIFY(StartIn(F, theme));
    struct TSeen {
      QString Caption;
      bool Focused;
      QRgb Edge; // the pixel just inside its left edge
    };
    QList<TSeen> Seen;
    TDialogAnswer Answer([&Seen](TDialogForm* D) {
      const QImage Shot = D->grab().toImage();
      KeepShot(Shot, QStringLiteral("buttons"));
      for (QPushButton* B : D->findChildren<QPushButton*>())
        Seen.append({B->text(), B == D->focusWidget(), Shot.pixel(B->mapTo(D, QPoint(1, B->height() / 2)))});
      PressEscape(D);
    });
    Confirm(QStringLiteral("Really?"), false);
    QVERIFY(Answer.Acted());
    QCOMPARE(Seen.size(), 2);
    for (const TSeen& B : Seen) {
      QCOMPARE(B.Focused, B.Caption == Tr("Dialog.Yes")); // the default button
      QCOMPARE(B.Edge == Opaque(tcAccent), B.Focused);
    }
  }

  // At the smallest window every function key keeps its whole command name; a key that does not
  // fit beside it goes. The roomy window shows both.
  void functionKeysAtTheSmallestWindow() {
    TCommandWindow F;
    QVERIFY(StartIn(F, QStringLiteral("dark")));
    const auto NamesWhole = [&F](bool KeysShown) {
      for (int I = 0; I < TMainForm::KeyButtonCount; ++I) {
        const TLaunchButton* B = F.Form->KeyButton(I);
        const qreal Name = std::ceil(QFontMetricsF(B->LabelFont()).horizontalAdvance(B->Caption())) + 1;
        QVERIFY2(B->Layout().Caption.width() >= Name, qPrintable(B->Caption()));
        if (KeysShown)
          QVERIFY2(B->SubCaptionVisible(), qPrintable(B->Caption()));
      }
    };
    NamesWhole(true);
    F.Form->resize(F.Form->minimumSize());
    QCOMPARE(F.Form->size(), QSize(700, 400));
    QCoreApplication::processEvents();
    KeepShot(F.Form->grab().toImage(), QStringLiteral("smallest"));
    NamesWhole(false);
    F.Form->resize(1150, 720);
    QCoreApplication::processEvents();
    NamesWhole(true);
    // Dutch names are longer: Shift+F6 beside "Hernoemen" shrinks to its symbol rather than going.
    SetLanguage(QStringLiteral("nl"));
    F.Form->ApplyLanguage();
    QCoreApplication::processEvents();
    NamesWhole(true);
    KeepShot(F.Form->grab().toImage(), QStringLiteral("keys-nl"));
    SetLanguage(QStringLiteral("en"));
  }

  // The recent-folders button shows a symbol the font has, and not an arrow in a circle, which reads
  // as "reload".
  void recentFoldersSymbol() {
    TCommandWindow F;
    QVERIFY(StartIn(F, QStringLiteral("dark")));
    TLaunchButton* Recent = nullptr;
    for (TLaunchButton* B : F.Left()->findChildren<TLaunchButton*>())
      if (B->toolTip() == Tr("Panel.RecentHint"))
        Recent = B;
    QVERIFY(Recent);
    const QList<uint> Symbol = Recent->Caption().toUcs4();
    QCOMPARE(Symbol.size(), 1);
    QVERIFY(QFontMetricsF(Recent->LabelFont()).inFontUcs4(Symbol.first()));
    const QList<uint> CircleArrows{0x21BA, 0x21BB, 0x21B6,  0x21B7,  0x27F2,  0x27F3,
                                   0x2B6E, 0x2B6F, 0x1F501, 0x1F502, 0x1F503, 0x1F504};
    QVERIFY(!CircleArrows.contains(Symbol.first()));
  }
};

QTEST_MAIN(TWindowRowsLookTest)
#include "tst_window_rows_look.moc"
