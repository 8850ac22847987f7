// The menus the window opens on a panel (context menu, recent folders, favourites), the launchers
// in the header (those of a folder's launcher file too, and how they share the strip) and the splitter.
#include "tst_window_commands.h"

#include "uLaunchFiles.h"

#include <QSplitter>

namespace {

QStringList MenuTexts(const QMenu* Menu) {
  QStringList Texts;
  for (const QAction* A : Menu->actions())
    Texts << (A->isSeparator() ? QStringLiteral("-") : A->text());
  return Texts;
}

} // namespace

class TWindowMenusTest : public QObject {
  Q_OBJECT

private slots:
  void contextMenu() {
    TCommandWindow F;
    F.Dir(QStringLiteral("work/sub"));
    const QString Work = F.Root + QStringLiteral("/work");
    F.WriteSettings(Work, Work, TCommandWindow::LaunchersSection({{"Gem", skDefault, "gemini", ""}}));
    QVERIFY(F.Start());
    QVERIFY(F.MoveTo(QStringLiteral("sub")));
    F.Form->ShowPanelMenu(F.Right(), QPointF(100, 100));
    QCOMPARE(F.Form->ActivePanel(), F.Right());
    QMenu* Menu = F.Form->ContextMenu();
    const QStringList Texts = MenuTexts(Menu);
    Menu->hide();
    const QString Dots = QString(QChar(0x2026));
    // The right panel's cursor is on the parent entry: the menu acts on its folder and offers no
    // commands on an entry.
    QCOMPARE(Texts, (QStringList{QStringLiteral("work"), "-", QStringLiteral("Run Gem here"), "-",
                                 QStringLiteral("Resume a session of Gem here"), "-",
                                 TranslateFmt(QStringLiteral("Menu.OpenInBrowser"), {Tr("App.FileBrowser")}),
                                 Tr("Menu.CopyPath"), Tr("Menu.CreateLaunchers"), "-", Tr("Keys.NewFolder") + Dots,
                                 "-", Tr("Menu.MarkAll"), Tr("Menu.UnmarkAll")}));
    QVERIFY(!ActionOf(Menu, QStringLiteral("work"))->isEnabled());
    QVERIFY(!ActionOf(Menu, Tr("Menu.UnmarkAll"))->isEnabled());

    F.Left()->FocusList();
    F.Left()->List()->MarkAll(true);
    F.Form->ShowPanelMenu(F.Left(), QPointF(100, 100));
    QCOMPARE(MenuTexts(Menu).first(), QStringLiteral("sub"));
    QVERIFY(ActionOf(Menu, Tr("Keys.Copy") + Dots) && ActionOf(Menu, Tr("Keys.Delete") + Dots));
    QVERIFY(ActionOf(Menu, Tr("Menu.UnmarkAll"))->isEnabled());
    ActionOf(Menu, Tr("Menu.UnmarkAll"))->trigger();
    Menu->hide();
    QVERIFY(!F.Left()->List()->AnyMarked());
  }

  // With no launcher file for the active folder the menu offers to create one for the folder under
  // the cursor; a file that folder already has is opened as it is, not replaced by the template.
  void launcherFileOfAFolderIsKept() {
    TCommandWindow F;
    const QString Sub = F.Dir(QStringLiteral("work/sub")), Empty = F.Dir(QStringLiteral("work/empty"));
    const QString File = Sub + u'/' + LauncherFileNames().first();
    const QByteArray Own = "[Launchers]\nCount=1\n[Launcher0]\nName=Mine\nCommand=make\n";
    WriteTestFile(File, Own);
    const QString Work = F.Root + QStringLiteral("/work");
    F.WriteSettings(Work, Work);
    QVERIFY(F.Start());
    QVERIFY(F.Form->FolderLaunchers().FileName.isEmpty());
    QVERIFY(F.MoveTo(QStringLiteral("sub")));
    F.Form->ShowPanelMenu(F.Left(), QPointF(100, 100));
    QMenu* Menu = F.Form->ContextMenu();
    ActionOf(Menu, Tr("Menu.CreateLaunchers"))->trigger();
    Menu->hide();
    QCOMPARE(ReadTestFile(File), Own);

    // A folder without one gets the template.
    QVERIFY(F.MoveTo(QStringLiteral("empty")));
    F.Form->ShowPanelMenu(F.Left(), QPointF(100, 100));
    ActionOf(Menu, Tr("Menu.CreateLaunchers"))->trigger();
    Menu->hide();
    QVERIFY(!ReadTestFile(Empty + u'/' + LauncherFileNames().first()).isEmpty());
  }

  void recentFolders() {
    TCommandWindow F;
    const QString A = F.Dir(QStringLiteral("a")), B = F.Dir(QStringLiteral("b"));
    F.WriteSettings(A, A,
                    QStringLiteral("[RecentFolders]\nCount=3\nItem0=%1\nItem1=%2\nItem2=%3\n")
                        .arg(A, F.Root + QStringLiteral("/gone"), B));
    QVERIFY(F.Start());
    F.Form->ShowRecentMenu(F.Left());
    QMenu* Menu = F.Form->ContextMenu();
    QStringList Texts = MenuTexts(Menu);
    QVERIFY(!Texts.contains(A));
    QVERIFY(Texts.contains(B));
    QVERIFY(!Texts.contains(F.Root + QStringLiteral("/gone")));
    ActionOf(Menu, B)->trigger();
    Menu->hide();
    QCOMPARE(F.Left()->Path(), B);
  }

  void favorites() {
    TCommandWindow F;
    const QString A = F.Dir(QStringLiteral("a"));
    F.WriteSettings(A, A);
    QVERIFY(F.Start());
    QMenu* Menu = F.Form->ContextMenu();
    F.Press(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(MenuTexts(Menu), QStringList{TranslateFmt(QStringLiteral("Menu.AddFavorite"), {A})});
    Menu->actions().first()->trigger();
    Menu->hide();
    QCOMPARE(F.Form->Config().Bookmarks, QStringList{A});
    F.Form->ShowFavoritesMenu(F.Left());
    QCOMPARE(MenuTexts(Menu), (QStringList{A, "-", TranslateFmt(QStringLiteral("Menu.RemoveFavorite"), {A})}));
    Menu->actions().last()->trigger();
    Menu->hide();
    QVERIFY(F.Form->Config().Bookmarks.isEmpty());
  }

  void folderLaunchersInTheHeader() {
    TCommandWindow F;
    const QString Work = F.Dir(QStringLiteral("work")), Other = F.Dir(QStringLiteral("other"));
    const QString File = Work + u'/' + LauncherFileNames().first();
    WriteTestFile(File, "[Launchers]\nCount=1\n[Launcher0]\nName=Here\nCommand=make\n");
    F.WriteSettings(Work, Other, TCommandWindow::LaunchersSection({{"Gem", skDefault, "gemini", ""}}));
    QVERIFY(F.Start());
    QList<TLaunchButton*> Buttons = StripButtons(*F.Form);
    QCOMPARE(Buttons.size(), 2);
    QCOMPARE(Buttons[1]->Caption(), QStringLiteral("Here"));
    QVERIFY(Buttons[1]->toolTip().endsWith(u'\n' + File));
    F.Form->SetActivePanel(F.Right());
    QCOMPARE(StripButtons(*F.Form).size(), 1);
  }

  // Too many launchers for the strip: all turn compact, then all shrink by one factor, never below 36.
  void launchersShareTheStrip() {
    TCommandWindow F;
    QList<TLauncher> Many;
    for (int I = 0; I < 12; ++I)
      Many << TLauncher{QStringLiteral("A rather long launcher name %1").arg(I), skDefault, "true", "Ctrl+Alt+F1"};
    F.WriteSettings(F.Root, F.Root, TCommandWindow::LaunchersSection(Many));
    QVERIFY(F.Start());
    const QList<TLaunchButton*> Buttons = StripButtons(*F.Form);
    QCOMPARE(Buttons.size(), 12);
    int Right = 0;
    for (TLaunchButton* B : Buttons) {
      QVERIFY(B->Compact());
      QVERIFY(B->width() >= 36);
      QVERIFY(B->width() <= int(B->PreferredWidth()));
      Right = std::max(Right, B->geometry().right());
    }
    QVERIFY(Right < F.Form->LauncherStrip()->width()); // the last one is not cut off
  }

  // A resize of the window puts the splitter back in the middle.
  void splitterBackInTheMiddle() {
    TCommandWindow F;
    F.WriteSettings(F.Root, F.Root);
    QVERIFY(F.Start());
    QSplitter* S = F.Form->Splitter();
    S->setSizes({200, S->width() - S->handleWidth() - 200});
    QCOMPARE(S->sizes().first(), 200);
    F.Form->resize(F.Form->width() + 100, F.Form->height());
    QTRY_VERIFY(std::abs(S->sizes().first() - S->sizes().last()) <= 1);
    QVERIFY(S->sizes().first() > 200);
  }
};

QTEST_MAIN(TWindowMenusTest)
#include "tst_window_menus.moc"
