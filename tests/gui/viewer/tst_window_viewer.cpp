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

// QImage::pixel gives opaque pixels an alpha of 0xFF, so the theme colour gets the same before the
// two are compared. The palette is read at the call, so the result follows the theme in use at
// that time.
QRgb Opaque(TThemeColor C) { return Palette[C] | 0xFF000000u; }

// The keys go to the inner view, not to the form, so a key that closes the window must find its
// way from the view to the form.
void Key(TViewerForm* Form, Qt::Key K, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QTest::keyClick(Form->View(), K, Mods);
}

// Waits inside the viewer's own event loop; the test looks at the outcome once the viewer is closed.
void Await(const std::function<bool()>& Done) { static_cast<void>(QTest::qWaitFor(Done, 20000)); }

void WaitForSearch(TFileView* View) {
  Await([View] { return View->FindState() != fsSearching; });
}

// The texts the footer's labels show.
QStringList FooterTexts(const TViewerForm* Form) {
  QStringList Texts;
  for (const QLabel* Label : Form->findChildren<QLabel*>())
    if (Label->isVisible() && !Label->text().isEmpty())
      Texts << Label->text();
  return Texts;
}

// The window in Theme on its folder with the cursor on the file Name; the viewer it opens then
// speaks Language.
bool StartOn(TCommandWindow& F, const QString& Name, const QString& Theme, const QString& Language) {
  F.TWindowFixture::WriteSettings(TPanelSettings{{F.Root}}, TPanelSettings{{F.Root}}, QString(), Theme);
  const bool Ready = F.Start() && F.MoveTo(Name);
  SetLanguage(Language);
  return Ready;
}

void ThemeAndLanguageRows() {
  QTest::addColumn<QString>("theme");
  QTest::addColumn<QString>("language");
  for (const char* Theme : {"dark", "light"})
    for (const char* Language : {"en", "nl"})
      QTest::addRow("%s, %s", Theme, Language) << QString::fromLatin1(Theme) << QString::fromLatin1(Language);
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
    TViewerWatch Viewer([&Seen, &Dialogs](TViewerForm* Form) {
      TFileView* V = Form->View();
      Seen << Form->windowTitle() << Form->StatusLabel()->toolTip();
      Key(Form, Qt::Key_F4);
      Seen << QString::number(V->Mode());
      Key(Form, Qt::Key_H);
      Seen << QString::number(V->Mode());
      Key(Form, Qt::Key_D); // no git here: a beep, still text
      Seen << QString::number(V->Mode());
      Key(Form, Qt::Key_F7, Qt::ShiftModifier); // nothing searched yet: asks
      WaitForSearch(V);
      Seen << QString::number(V->HitLine());
      Key(Form, Qt::Key_F7, Qt::ShiftModifier);
      WaitForSearch(V);
      Seen << QString::number(V->HitLine());
      Key(Form, Qt::Key_F7, Qt::ShiftModifier); // no more: the message
      WaitForSearch(V);
      Await([&Dialogs] { return Dialogs.Finished(); });
      Seen << QString::number(V->HitLine());
      Key(Form, Qt::Key_PageDown);
      Seen << QString::number(V->TopLine() > 0);
      Key(Form, Qt::Key_Q);
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    QVERIFY(Dialogs.Finished());
    QCOMPARE(Seen.value(0), Path);
    QVERIFY2(Seen.value(1).startsWith(Path + QStringLiteral(" \u00B7 ")), qPrintable(Seen.value(1)));
    QVERIFY(Seen.value(1).contains(QStringLiteral("120 lines")));
    QCOMPARE(Seen.mid(2), (QStringList{"1", "0", "0", "3", "70", "70", "1"}));
    QCOMPARE(Dialogs.Texts.value(1),
             TranslateFmt(QStringLiteral("Viewer.NotFound"), {QuotedName(QStringLiteral("NEEDLE"))}));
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
    // The literal is split because E is a hex digit and would become part of the escape \x7F. The
    // length 7 keeps the zero bytes and what follows them.
    WriteTestFile(F.Root + QStringLiteral("/data.bin"), QByteArray("\x7F" "ELF\0\0\x01", 7));
    F.Dir(QStringLiteral("sub"));
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("data.bin")));
    // No callback is needed here, as the test asks for nothing but the mode.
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
    QCOMPARE(Status, Path);
  }

  void footerShowsItAll_data() { ThemeAndLanguageRows(); }

  // At the window's first size the whole status and the whole key hint stand in the footer, in
  // either language. Narrower, the file's name gives way first, in its middle, so that the counts
  // stay; only a really narrow window cuts the hint too, and the two never overlap.
  void footerShowsItAll() {
    QFETCH(QString, theme);
    QFETCH(QString, language);
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/notes.txt"), Lines(1234, {}));
    QVERIFY(StartOn(F, QStringLiteral("notes.txt"), theme, language));
    const QString Hint = Translate(QStringLiteral("Viewer.KeyHint"));
    QString Status, Details;
    QStringList Full, Narrow, Tiny;
    QList<bool> Apart;
    TViewerWatch Viewer([&](TViewerForm* Form) {
      Status = Form->View()->StatusText();
      Details = Form->View()->StatusDetails();
      Full = FooterTexts(Form);
      for (const int Width : {800, 260}) {
        Form->resize(Width, 700);
        Await([Form, Width] { return Form->width() == Width; });
        QCoreApplication::processEvents();
        (Width == 800 ? Narrow : Tiny) = FooterTexts(Form);
        Apart << (Form->StatusLabel()->geometry().right() < Form->HintLabel()->geometry().left() &&
                  Form->HintLabel()->geometry().right() < Width);
      }
      Form->reject();
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    SetLanguage(QStringLiteral("en"));
    QVERIFY2(Full.contains(Status) && Full.contains(Hint), qPrintable(Full.join(QStringLiteral(" | "))));
    QVERIFY2(Narrow.contains(Hint), qPrintable(Narrow.join(QStringLiteral(" | "))));
    QVERIFY2(Narrow.size() == 2 && Narrow.first().contains(u'\u2026') && Narrow.first().endsWith(Details),
             qPrintable(Narrow.join(QStringLiteral(" | "))));
    QVERIFY2(Tiny.size() == 2 && Tiny.last().endsWith(u'\u2026'), qPrintable(Tiny.join(QStringLiteral(" | "))));
    QCOMPARE(Apart, (QList<bool>{true, true}));
  }

  void searchRunsInTheWindow_data() { ThemeAndLanguageRows(); }

  // While a search runs, its progress and a cancel button stand in the footer in place of the hint;
  // the button, or Escape, calls it off without a message, and Escape then closes the window.
  void searchRunsInTheWindow() {
    QFETCH(QString, theme);
    QFETCH(QString, language);
    TCommandWindow F;
    // So large that its search is far from its end when the cancel comes; nothing to find.
    WriteSparseTestFile(F.Root + QStringLiteral("/huge.bin"), qint64(64) << 30, {});
    QVERIFY(StartOn(F, QStringLiteral("huge.bin"), theme, language));
    TDialogScript Dialogs({{IsInput, TypeValues({QStringLiteral("needle")})}});
    TStrayDialogs Messages(IsMessage);
    QList<bool> Running, Stopped;
    QStringList Shown;
    const QString Finding = TranslateFmt(QStringLiteral("Viewer.Finding"), {QuotedName(QStringLiteral("needle")), "0"});
    bool Closed = false;
    TViewerWatch Viewer([&](TViewerForm* Form) {
      TFileView* V = Form->View();
      Key(Form, Qt::Key_F7);
      Running << (V->FindState() == fsSearching) << Form->FindBox()->isVisible() << Form->HintLabel()->isHidden();
      Shown = FooterTexts(Form);
      if (const QString Dir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !Dir.isEmpty())
        Form->grab().save(Dir + QStringLiteral("/viewer-finding-%1-%2.png").arg(theme, language));
      QTest::mouseClick(Form->CancelFindButton(), Qt::LeftButton);
      Stopped << (V->FindState() == fsIdle) << Form->FindBox()->isHidden() << Form->HintLabel()->isVisible();
      Key(Form, Qt::Key_F7, Qt::ShiftModifier);
      Running << (V->FindState() == fsSearching);
      Key(Form, Qt::Key_Escape);
      Stopped << (V->FindState() == fsIdle) << Form->isVisible();
      QCoreApplication::processEvents();
      Key(Form, Qt::Key_Escape);
      Closed = !Form->isVisible();
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    SetLanguage(QStringLiteral("en"));
    QVERIFY(Dialogs.Finished());
    QCOMPARE(Running, (QList<bool>{true, true, true, true}));
    QCOMPARE(Stopped, (QList<bool>{true, true, true, true, true}));
    QVERIFY(Closed);
    QCOMPARE(Messages.Count(), 0);
    QVERIFY2(Shown.size() == 2 && Shown.last() == Finding, qPrintable(Shown.join(QStringLiteral(" | "))));
  }

  void look_data() { ThemeAndLanguageRows(); }

  // The viewer takes the theme's colours: the text area, the footer, the dim offsets of the dump,
  // the marked hit in both.
  void look() {
    QFETCH(QString, theme);
    QFETCH(QString, language);
    TCommandWindow F;
    WriteTestFile(F.Root + QStringLiteral("/look.txt"), Lines(80, {5}) + "\ttabbed\tline\n");
    QVERIFY(StartOn(F, QStringLiteral("look.txt"), theme, language));
    QCOMPARE(PaletteIsDark, theme == QLatin1String("dark"));
    QImage Text, Hex;
    TViewerWatch Viewer([&](TViewerForm* Form) {
      FindAndWait(Form->View(), QStringLiteral("needle"));
      QCoreApplication::processEvents(); // the footer's layout
      Text = Form->grab().toImage();
      Key(Form, Qt::Key_F4);
      FindAndWait(Form->View(), QStringLiteral("needle"));
      QCoreApplication::processEvents();
      Hex = Form->grab().toImage();
      Form->reject();
    });
    F.Press(Qt::Key_F3);
    QVERIFY(Viewer.Acted());
    SetLanguage(QStringLiteral("en"));
    if (const QString Dir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !Dir.isEmpty()) {
      QVERIFY(Text.save(Dir + QStringLiteral("/viewer-text-%1-%2.png").arg(theme, language)));
      QVERIFY(Hex.save(Dir + QStringLiteral("/viewer-hex-%1-%2.png").arg(theme, language)));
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
