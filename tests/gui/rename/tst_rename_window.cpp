// The multi-rename window opened with Ctrl+M on the marked files of the running main window: a mask
// typed key by key, the live preview and counts, the rename button pressed with the mouse, the files on
// disk and the marks afterwards; a name taken while the window is open; the refusal inside an archive;
// the window as painted in both themes and languages. With PARLANE_SHOT_DIR set the shots are kept
// there as PNG files to look at.
// labels: window commands theme
#include "../commands/tst_window_commands.h"

#include "uArchivePack.h"
#include "uPlatformPaths.h"
#include "uLookSupport.h"
#include "uNameOrder.h"
#include "uRenameForm.h"

#include <QListWidget>

namespace {

bool IsRenameForm(TDialogForm* D) { return dynamic_cast<TRenameForm*>(D) != nullptr; }

QStringList PreviewLines(const TRenameForm* Form) {
  QStringList Lines;
  for (int I = 0; I < Form->PreviewList()->count(); ++I)
    Lines << Form->PreviewList()->item(I)->text();
  return Lines;
}

// The window with a.txt, b.txt and c.txt in the left panel, a.txt and b.txt marked.
class TRenameWindow : public TCommandWindow {
public:
  TRenameWindow() : LeftDir(Dir(QStringLiteral("left"))) {
    for (const char* Name : {"a.txt", "b.txt", "c.txt"})
      WriteTestFile(JoinPath(LeftDir, QString::fromLatin1(Name)), Name);
    WriteSettings(LeftDir, Dir(QStringLiteral("right")));
  }
  bool StartMarked() {
    if (!Start())
      return false;
    for (const char* Name : {"a.txt", "b.txt"}) {
      if (!MoveTo(QString::fromLatin1(Name)))
        return false;
      Press(Qt::Key_Insert);
    }
    return MarkedRowNames(List()->Entries()) == QStringList{"a.txt", "b.txt"};
  }
  const QString LeftDir;
};

// The window as it opens: the mask edit has the focus with the default mask selected, so typing
// replaces it.
bool OpensOnTheMask(TRenameForm* Form) {
  return Form->focusWidget() == Form->MaskEdit() && Form->MaskEdit()->selectedText() == DefaultMask;
}

} // namespace

class TRenameWindowTest : public QObject {
  Q_OBJECT

private slots:
  void previewsAndRenames_data();
  void previewsAndRenames();
  void nameTakenWhileTheWindowIsOpen();
  void refusedInAnArchive();
  void counterFollowsTheNumberOrder();
  void paintsBordersAndProblems_data();
  void paintsBordersAndProblems();
};

void TRenameWindowTest::previewsAndRenames_data() {
  QTest::addColumn<QString>("Mask");
  QTest::addColumn<QStringList>("Lines");
  QTest::addColumn<QString>("Status");
  QTest::addColumn<bool>("Renames");
  QTest::addColumn<QList<QByteArray>>("After");
  const QList<QByteArray> Before{"a.txt", "b.txt", "c.txt"};
  QTest::newRow("counter") << "[N]_[C].[E]" << QStringList{"a.txt → a_1.txt", "b.txt → b_2.txt"}
                           << "2 items · 2 to rename · 0 problems" << true
                           << QList<QByteArray>{"a_1.txt", "b_2.txt", "c.txt"};
  QTest::newRow("one name twice") << "x.[E]" << QStringList{"a.txt → x.txt", "✖ b.txt → x.txt ✖ This name occurs twice"}
                                  << "2 items · 1 to rename · 1 problem" << false << Before;
  QTest::newRow("extension dropped") << "[N]" << QStringList{"a.txt → a", "b.txt → b"}
                                     << "2 items · 2 to rename · 0 problems" << true
                                     << QList<QByteArray>{"a", "b", "c.txt"};
  QTest::newRow("an unselected file's name")
      << "c.[E]"
      << QStringList{"✖ a.txt → c.txt ✖ A file or folder of this name already exists",
                     "✖ b.txt → c.txt ✖ This name occurs twice"}
      << "2 items · 0 to rename · 2 problems" << false << Before;
  QTest::newRow("nothing changes") << "[N].[E]" << QStringList{"a.txt → a.txt", "b.txt → b.txt"}
                                   << "2 items · 0 to rename · 0 problems" << false << Before;
}

void TRenameWindowTest::previewsAndRenames() {
  QFETCH(QString, Mask);
  QFETCH(QStringList, Lines);
  QFETCH(QString, Status);
  QFETCH(bool, Renames);
  QFETCH(QList<QByteArray>, After);
  TRenameWindow F;
  QVERIFY(F.StartMarked());
  bool Opened = false, Enabled = false;
  QStringList Shown;
  QString Counts, Title;
  TDialogScript Script({{IsRenameForm, [&](TDialogForm* D) {
                           auto* Form = static_cast<TRenameForm*>(D);
                           Opened = OpensOnTheMask(Form);
                           Title = Form->windowTitle();
                           QTest::keyClicks(Form->focusWidget(), Mask);
                           Shown = PreviewLines(Form);
                           Counts = Form->StatusLabel()->text();
                           Enabled = Form->RenameButton()->isEnabled();
                           if (Enabled)
                             QTest::mouseClick(Form->RenameButton(), Qt::LeftButton);
                           else
                             ClickButton(Form, Tr("Dialog.Cancel"));
                         }}});
  F.Press(Qt::Key_M, Qt::ControlModifier);
  QVERIFY(Script.Finished());
  QVERIFY(Opened);
  QCOMPARE(Title, QStringLiteral("Multi-rename (2 items)"));
  QCOMPARE(Shown, Lines);
  QCOMPARE(Counts, Status);
  QCOMPARE(Enabled, Renames);
  QCOMPARE(EntryBytes(F.LeftDir), After);
  // After renames the marks go and the panel lists the new names; a cancel keeps both.
  QCOMPARE(MarkedRowNames(F.List()->Entries()), (Renames ? QStringList() : QStringList{"a.txt", "b.txt"}));
  QStringList Listed;
  for (const QByteArray& Name : After)
    Listed << QString::fromUtf8(Name);
  QVERIFY(QTest::qWaitFor([&] { return TCommandWindow::Names(F.Left()) == Listed; }, 5000));
}

// A file appears at a planned name before the button is pressed: it stays, the item keeps its name,
// the other one is renamed, and one message says what failed.
void TRenameWindowTest::nameTakenWhileTheWindowIsOpen() {
  TRenameWindow F;
  QVERIFY(F.StartMarked());
  TDialogScript Script({{IsRenameForm,
                         [&](TDialogForm* D) {
                           auto* Form = static_cast<TRenameForm*>(D);
                           QTest::keyClicks(Form->focusWidget(), QStringLiteral("new-[N].[E]"));
                           WriteTestFile(JoinPath(F.LeftDir, QStringLiteral("new-a.txt")), "intruder");
                           QTest::mouseClick(Form->RenameButton(), Qt::LeftButton);
                         }},
                        {IsMessage, PressReturn}});
  F.Press(Qt::Key_M, Qt::ControlModifier);
  QVERIFY(Script.Finished());
  const QString Message = Script.Texts.last();
  QVERIFY2(Message.startsWith(Tr("Rename.Failed") +
                              QStringLiteral("\n\na.txt: cannot be renamed to \u201Cnew-a.txt\u201D (")) &&
               Message.endsWith(QStringLiteral("); it keeps its old name")),
           qPrintable(Message));
  QCOMPARE(EntryBytes(F.LeftDir), (QList<QByteArray>{"a.txt", "c.txt", "new-a.txt", "new-b.txt"}));
  QCOMPARE(ReadTestFile(JoinPath(F.LeftDir, QStringLiteral("new-a.txt"))), QByteArray("intruder"));
  QCOMPARE(ReadTestFile(JoinPath(F.LeftDir, QStringLiteral("a.txt"))), QByteArray("a.txt"));
}

// With numbers sorting by value (chosen in the command palette), doc2 stands before doc10, and a
// multi-rename counts in that order.
void TRenameWindowTest::counterFollowsTheNumberOrder() {
  TCommandWindow F;
  const QString Dir = F.Dir(QStringLiteral("docs"));
  for (const char* Name : {"doc1.txt", "doc2.txt", "doc10.txt"})
    WriteTestFile(JoinPath(Dir, QString::fromLatin1(Name)), Name);
  F.WriteSettings(Dir, Dir);
  QVERIFY(F.Start());
  QCOMPARE(TCommandWindow::Names(F.Left()), (QStringList{"doc1.txt", "doc10.txt", "doc2.txt"}));
  TDialogScript Palette({{IsFilter, [](TDialogForm* D) {
                            QTest::keyClicks(static_cast<TFilterForm*>(D)->FilterEdit(), Tr("Palette.NumbersByValue"));
                            PressKey(D, Qt::Key_Return);
                          }}});
  F.Press(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(Palette.Finished());
  QVERIFY(F.Form->Config().NumberAwareNames);
  QTRY_COMPARE(TCommandWindow::Names(F.Left()), (QStringList{"doc1.txt", "doc2.txt", "doc10.txt"}));
  QVERIFY(F.WaitActive());
  QCOMPARE(F.Focus(), F.List());

  F.Press(Qt::Key_A, Qt::ControlModifier);
  TDialogScript Script({{IsRenameForm, [](TDialogForm* D) {
                           auto* Form = static_cast<TRenameForm*>(D);
                           Form->MaskEdit()->setText(QStringLiteral("[C]-[N].[E]"));
                           QTest::mouseClick(Form->RenameButton(), Qt::LeftButton);
                         }}});
  F.Press(Qt::Key_M, Qt::ControlModifier);
  QVERIFY(Script.Finished());
  QCOMPARE(EntryBytes(Dir), (QList<QByteArray>{"1-doc1.txt", "2-doc2.txt", "3-doc10.txt"}));
  SetNumberAwareNames(false);
}

void TRenameWindowTest::refusedInAnArchive() {
  TRenameWindow F;
  const QString Zip = JoinPath(F.LeftDir, QStringLiteral("a.zip"));
  TArchivePack Pack;
  Pack.Pack(Zip, {JoinPath(F.LeftDir, QStringLiteral("a.txt"))}, QString());
  QVERIFY(Pack.Errors().isEmpty());
  QVERIFY(F.Start());
  QVERIFY(F.MoveTo(QStringLiteral("a.zip")));
  F.Press(Qt::Key_Return);
  QVERIFY(QTest::qWaitFor([&F] { return IsArchive(F.Active()) && !F.Active()->ListingPending(); }, 10000));
  QVERIFY(F.MoveTo(QStringLiteral("a.txt")));
  TDialogScript Script({{AnyDialog, PressReturn}});
  F.Press(Qt::Key_M, Qt::ControlModifier);
  QVERIFY(Script.Finished());
  QCOMPARE(Script.Texts, QStringList{Tr("Cmd.NotInArchive")});
  QCOMPARE(EntryBytes(F.LeftDir), (QList<QByteArray>{"a.txt", "a.zip", "b.txt", "c.txt"}));
}

void TRenameWindowTest::paintsBordersAndProblems_data() { AddLookRows(); }

// The edits and the check box stand out from the window by their borders, and a preview row with a
// problem is written in the theme's error colour, the others are not.
void TRenameWindowTest::paintsBordersAndProblems() {
  QFETCH(bool, Dark);
  QFETCH(QString, Language);
  ApplyLook(Dark, Language);
  const QTemporaryDir Dir;
  QStringList Files;
  for (const char* Name : {"a.txt", "b.txt", "c.txt"}) {
    Files << JoinPath(Dir.path(), QString::fromLatin1(Name));
    WriteTestFile(Files.last(), Name);
  }
  TRenameForm Form(Files, nullptr);
  Form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&Form));
  Form.MaskEdit()->setText(QStringLiteral("[N]x.[E]"));
  Form.SearchEdit()->setText(QStringLiteral("cx"));
  Form.ReplaceEdit()->setText(QStringLiteral("ax")); // c.txt becomes ax.txt as a.txt does
  Form.RegexBox()->setChecked(true);                  // which reads the same as a regular expression
  QCOMPARE(Form.Items()[2].Error, Tr("Rename.Twice"));
  const QImage Shot = Form.grab().toImage();
  if (const QString ShotDir = qEnvironmentVariable("PARLANE_SHOT_DIR"); !ShotDir.isEmpty())
    QVERIFY(Shot.save(ShotDir + QStringLiteral("/rename-%1-%2.png").arg(Dark ? "dark" : "light", Language)));
  const auto At = [&](const QWidget* W, QPoint P) { return Shot.pixel(W->mapTo(&Form, P)); };

  const QList<const QWidget*> Controls{Form.MaskEdit(),        Form.SearchEdit(),      Form.ReplaceEdit(),
                                       Form.CounterStartEdit(), Form.CounterStepEdit(), Form.CounterDigitsEdit(),
                                       Form.RegexBox()};
  for (const QWidget* Control : Controls) {
    const QRect Box = Control == Form.RegexBox() ? IndicatorOf(Form.RegexBox()) : Control->rect();
    const double Contrast = BorderContrast(Shot, &Form, Control, Box);
    QVERIFY2(Contrast >= 3, qPrintable(QString::number(Contrast)));
  }

  // The error colour appears in the painted text of the row with the problem only.
  const QListWidget* List = Form.PreviewList();
  const QRgb Error = ErrorTextColor();
  for (int Row = 0; Row < List->count(); ++Row) {
    const QRect Place = List->visualItemRect(List->item(Row));
    bool Found = false;
    for (int Y = Place.top(); Y <= Place.bottom() && !Found; ++Y)
      for (int X = Place.left(); X <= Place.right() && !Found; ++X)
        Found = At(List->viewport(), QPoint(X, Y)) == Error;
    QCOMPARE(Found, Row == 2);
  }
}

QTEST_MAIN(TRenameWindowTest)
#include "tst_rename_window.moc"
