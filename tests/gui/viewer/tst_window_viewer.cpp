// The viewer window opened with F3 from the running main window and driven with its own keys.
// labels: window
#include "../commands/tst_window_commands.h"

#include "uTheme.h"
#include "uViewerWatch.h"

#include <QLabel>
#include <QWindow>

namespace {

// Lines "line 0" ... with "a needle" in the marked ones.
QByteArray Lines(int Count, const QList<int>& Needles) {
  QByteArray Text;
  for (int I = 0; I < Count; ++I)
    Text += (Needles.contains(I) ? "a needle in line " : "line ") + QByteArray::number(I) + '\n';
  return Text;
}

QRgb Opaque(TThemeColor C) { return Palette[C] | 0xFF000000u; }

void Key(TViewerForm* Form, Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QTest::keyClick(Form->View(), K, Mods);
}

// Waits inside the viewer's own event loop; the test looks at the outcome once the viewer is closed.
void Await(const std::function<bool()>& Done) { static_cast<void>(QTest::qWaitFor(Done, 20000)); }

// The window in Theme on its folder with the cursor on the file Name; the viewer it opens then
// speaks Language.
bool StartOn(TCommandWindow& F, const QString& Name, const QString& Theme, const QString& Language) {
  F.TWindowFixture::WriteSettings(TPanelSettings{{F.Root}}, TPanelSettings{{F.Root}}, QString(), Theme);
  const bool Ready = F.Start() && F.MoveTo(Name);
  SetLanguage(Language);
  return Ready;
}

} // namespace

class TWindowViewerTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { SetLanguage(QStringLiteral("en")); }

  // F3 shows the file under the cursor; the window's keys switch modes and search, Q closes it and
  // the list has the keyboard again.
  void viewAndUseTheKeys() {
    TCommandWindow F;
    const QString Path = F.File(QStringLiteral("notes.txt"));
    WriteTestFile(Path, Lines(120, {3, 70}));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("notes.txt")));
    QStringList Seen;
    TDialogScript Dialogs({{IsInput, TypeValues({QStringLiteral("NEEDLE")})}, {IsMessage, PressReturn}});
    TViewerWatch Viewer([&Seen](TViewerForm* Form) {
      TFileView* V = Form->View();
      Seen << Form->windowTitle() << Form->StatusLabel()->toolTip();
      Key(Form, Qt::Key_F4);
      Seen << QString::number(V->Mode());
      Key(Form, Qt::Key_H);
      Seen << QString::number(V->Mode());
      Key(Form, Qt::Key_D); // no git here: a beep, still text
      Seen << QString::number(V->Mode());
      Key(Form, Qt::Key_F7, Qt::ShiftModifier); // nothing searched yet: asks
      Seen << QString::number(V->HitLine());
      Key(Form, Qt::Key_F7, Qt::ShiftModifier);
      Seen << QString::number(V->HitLine());
      Key(Form, Qt::Key_F7, Qt::ShiftModifier); // no more: the message
      Seen << QString::number(V->HitLine());
      Key(Form, Qt::Key_PageDown);
      Seen << QString::number(V->TopLine() > 0);
      Key(Form, Qt::Key_Q);
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    QVERIFY(Dialogs.Finished());
    QCOMPARE(Seen.value(0), Path);
    QVERIFY2(Seen.value(1).startsWith(Path + QStringLiteral("  \u00B7  ")), qPrintable(Seen.value(1)));
    QVERIFY(Seen.value(1).contains(QStringLiteral("120 lines")));
    QCOMPARE(Seen.mid(2), (QStringList{"1", "0", "0", "3", "70", "70", "1"}));
    QCOMPARE(Dialogs.Texts.value(1), TranslateFmt(QStringLiteral("Viewer.NotFound"), {QStringLiteral("NEEDLE")}));
    QVERIFY(F.WaitActive());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(F.Focus(), F.List());
  }

  // The find dialog and the not-found message belong to the viewer: they stand over it (the window
  // manager keeps a dialog in front of the window it belongs to, and that one in front of the rest),
  // and the viewer stays shown while they are open.
  void dialogsBelongToTheViewer() {
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/notes.txt"), Lines(10, {}));
    QVERIFY(StartOn(F, QStringLiteral("notes.txt"), QStringLiteral("dark"), QStringLiteral("en")));
    // Addresses only: the windows are gone when the test compares them.
    quintptr Viewer = 0, ViewerWindow = 0;
    QList<quintptr> Parents, Transients;
    QList<bool> ViewerShown;
    const auto Note = [&](TDialogForm* D) {
      Parents << quintptr(D->parentWidget());
      Transients << quintptr(D->windowHandle()->transientParent());
      ViewerShown << reinterpret_cast<QWidget*>(Viewer)->isVisible();
    };
    TDialogScript Dialogs({{IsInput,
                            [&](TDialogForm* D) {
                              Note(D);
                              TypeValues({QStringLiteral("absent")})(D);
                            }},
                           {IsMessage, [&](TDialogForm* D) {
                              Note(D);
                              PressReturn(D);
                            }}});
    TViewerWatch Watch([&](TViewerForm* Form) {
      Viewer = quintptr(static_cast<QWidget*>(Form));
      ViewerWindow = quintptr(Form->windowHandle());
      Key(Form, Qt::Key_F7);
      Await([&Dialogs] { return Dialogs.Finished(); });
      Key(Form, Qt::Key_Escape);
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Watch.Acted());
    QVERIFY(Dialogs.Finished());
    QCOMPARE(Parents, (QList<quintptr>{Viewer, Viewer}));
    QCOMPARE(Transients, (QList<quintptr>{ViewerWindow, ViewerWindow}));
    QCOMPARE(ViewerShown, (QList<bool>{true, true}));
  }

  // One key on a text file: it closes the window or turns the text into the hex dump. Letters act
  // in either case.
  void singleKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
    QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << true;
    QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << true;
    QTest::newRow("Q") << int(Qt::Key_Q) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+Q") << int(Qt::Key_Q) << int(Qt::ShiftModifier) << true;
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << false;
    QTest::newRow("H") << int(Qt::Key_H) << int(Qt::NoModifier) << false;
    QTest::newRow("Shift+H") << int(Qt::Key_H) << int(Qt::ShiftModifier) << false;
  }

  void singleKeys() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, closes);
    TCommandWindow F;
    F.File(QStringLiteral("a.txt"), 10);
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
    bool Closed = false;
    TViewMode Mode = vmText;
    TViewerWatch Viewer([&](TViewerForm* Form) {
      Key(Form, Qt::Key(key), Qt::KeyboardModifiers(mods));
      Closed = !Form->isVisible();
      Mode = Form->View()->Mode();
      if (!Closed)
        Form->reject();
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    QCOMPARE(Closed, closes);
    QCOMPARE(Mode, closes ? vmText : vmHex);
  }

  // F3 on a binary file shows the hex dump; on a folder it enters the folder.
  void binaryAndFolder() {
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/data.bin"), QByteArray("\x7F" "ELF\0\0\x01", 7));
    F.Dir(QStringLiteral("sub"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("data.bin")));
    TViewerWatch Viewer;
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    QCOMPARE(int(Viewer.Mode()), int(vmHex));
    QVERIFY(F.WaitActive());
    QVERIFY(F.MoveTo(QStringLiteral("sub")));
    F.Press(Qt::Key_F3);
    QTRY_COMPARE(F.Active()->Path(), F.Root + QStringLiteral("/sub"));
  }

  // A file that cannot be shown still has its name in the status line; the view says why.
  void failedLoadNamesTheFile() {
    TCommandWindow F;
    const QString Path = F.Root + QStringLiteral("/broken.png");
    WriteTestFile(Path, "not a picture");
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("broken.png")));
    QString Status;
    TViewerWatch Viewer([&Status](TViewerForm* Form) {
      Status = Form->StatusLabel()->toolTip();
      Form->reject();
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    QCOMPARE(Viewer.Mode(), vmInfo);
    QCOMPARE(Viewer.Lines().value(0), Path);
    QVERIFY2(Status.startsWith(Path + u' '), qPrintable(Status));
  }

  void look_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
  }

  // The viewer takes the theme's colours: the text area, the footer, the dim offsets of the dump.
  void look() {
    QFETCH(QString, theme);
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/look.txt"), Lines(80, {5}) + "\ttabbed\tline\n");
    F.TWindowFixture::WriteSettings(TPanelSettings{{F.Root}}, TPanelSettings{{F.Root}}, QString(), theme);
    QVERIFY(F.Start());
    QCOMPARE(PaletteIsDark, theme == QLatin1String("dark"));
    QVERIFY(F.MoveTo(QStringLiteral("look.txt")));
    QImage Text, Hex;
    TViewerWatch Viewer([&](TViewerForm* Form) {
      Form->View()->FindNext(QStringLiteral("needle"));
      Text = Form->grab().toImage();
      Key(Form, Qt::Key_F4);
      Hex = Form->grab().toImage();
      Form->reject();
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    if (const QString Dir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !Dir.isEmpty()) {
      QVERIFY(Text.save(Dir + QStringLiteral("/viewer-text-%1.png").arg(theme)));
      QVERIFY(Hex.save(Dir + QStringLiteral("/viewer-hex-%1.png").arg(theme)));
    }
    QCOMPARE(Text.size(), QSize(1000, 700));
    QCOMPARE(Text.pixel(996, 690), Opaque(tcHeaderBg));
    QCOMPARE(Text.pixel(500, 2), Opaque(tcGridBg));
    QCOMPARE(Text.pixel(500, 600), Opaque(tcGridBg));
    QCOMPARE(Hex.pixel(996, 690), Opaque(tcHeaderBg));
  }
};

QTEST_MAIN(TWindowViewerTest)
#include "tst_window_viewer.moc"
