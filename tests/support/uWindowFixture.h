#pragma once
// The main window started on folders of a private home and with a search path of its own, driven
// with real key and mouse events.

#include "uArchiveLocation.h"
#include "uFileListView.h"
#include "uFilePanel.h"
#include "uMain.h"
#include "uRemoteLocation.h"
#include "uResultLocation.h"
#include "uTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>

// One panel section of the settings file.
struct TPanelSettings {
  QStringList Tabs;
  int ActiveTab = 0;
  QString SortMode = QStringLiteral("name");
  bool Descending = false;
};

inline QString PanelSectionText(const char* Section, const TPanelSettings& P) {
  QString Text =
      QStringLiteral("[%1]\nSortMode=%2\nDescending=%3\nTab=%4\nTabCount=%5\n")
          .arg(QLatin1String(Section), P.SortMode, P.Descending ? QStringLiteral("true") : QStringLiteral("false"))
          .arg(P.ActiveTab)
          .arg(P.Tabs.size());
  for (int I = 0; I < P.Tabs.size(); ++I)
    Text += QStringLiteral("Tab%1=%2\n").arg(I).arg(P.Tabs[I]);
  return Text;
}

// Where a panel is, for the tests that check it.
template <typename TLocation> const TLocation* ShownAs(const TFilePanel* P) {
  return dynamic_cast<const TLocation*>(&P->Location());
}
inline bool IsRemote(const TFilePanel* P) { return ShownAs<TRemoteLocation>(P) != nullptr; }
inline bool IsArchive(const TFilePanel* P) { return ShownAs<TArchiveLocation>(P) != nullptr; }
inline bool InResults(const TFilePanel* P) { return ShownAs<TResultLocation>(P) != nullptr; }
// The remote folder shown ('' unless remote) and its location.
inline QString RemoteDir(const TFilePanel* P) { return IsRemote(P) ? P->Location().Dir() : QString(); }
inline QString RemoteUrl(const TFilePanel* P) { return IsRemote(P) ? ShownAs<TRemoteLocation>(P)->Url() : QString(); }
// The archive shown and the folder inside it ('' unless an archive).
inline QString ArchiveFile(const TFilePanel* P) { return P->Location().ArchiveFile(); }
inline QString ArchiveDir(const TFilePanel* P) { return IsArchive(P) ? P->Location().Dir() : QString(); }
// The rows of a result list, the parent row not counted.
inline int ResultCount(const TFilePanel* P) {
  return InResults(P) ? int(P->List()->AllEntries().size()) - 1 : 0;
}
// Waits until P's listing has arrived whole (or failed).
inline bool WaitListed(const TFilePanel* P) {
  return QTest::qWaitFor([P] { return !P->ListingPending(); }, 20000);
}

class TWindowFixture {
public:
  TWindowFixture() : Root(Home.Path() + QStringLiteral("/tree")) { QDir().mkpath(Root); }

  QString SettingsFile() const { return Home.ConfigDir() + QStringLiteral("/parlane/parlane.ini"); }

  // Folders and files below Root; a file gets Size bytes.
  QString Dir(const QString& Rel) const {
    const QString P = Root + u'/' + Rel;
    QDir().mkpath(P);
    return P;
  }
  QString File(const QString& Rel, qint64 Size = 0) const {
    const QString P = Root + u'/' + Rel;
    WriteTestFile(P, QByteArray(Size, 'x'));
    return P;
  }

  // A settings file that starts the panels as given, in English, in the given theme; Extra (whole
  // sections) goes at the end.
  void WriteSettings(const TPanelSettings& Left, const TPanelSettings& Right, const QString& Extra = QString(),
                     const QString& Theme = QStringLiteral("dark")) const {
    const QString Text = QStringLiteral("[General]\nLanguage=en\n[Theme]\nMode=%1\n").arg(Theme) +
                         PanelSectionText("LeftPanel", Left) + PanelSectionText("RightPanel", Right) + Extra;
    WriteTestFile(SettingsFile(), Text.toUtf8());
  }
  void WriteSettings(const QString& LeftFolder, const QString& RightFolder) const {
    WriteSettings(TPanelSettings{{LeftFolder}}, TPanelSettings{{RightFolder}});
  }

  // Creates, shows and activates the window; the start-up tasks have run when this returns.
  bool Start() {
    Form = std::make_unique<TMainForm>();
    Form->show();
    if (!QTest::qWaitForWindowActive(Form.get()))
      return false;
    QCoreApplication::processEvents();
    return QTest::qWaitFor([this] { return QApplication::focusWidget() == Form->ActivePanel()->List(); }, 2000);
  }
  // Closes the window the way the user does, so it saves its state.
  bool Close() { return Form->close(); }

  TFilePanel* Left() const { return Form->LeftPanel(); }
  TFilePanel* Right() const { return Form->RightPanel(); }
  TFilePanel* Active() const { return Form->ActivePanel(); }
  TFileListView* List() const { return Active()->List(); }

  QWidget* Focus() const { return QApplication::focusWidget(); }
  // Keys go where the keyboard focus is, as they do for the user.
  void Press(Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) const { QTest::keyClick(Focus(), Key, Mods); }
  void Type(const QString& Text) const { QTest::keyClicks(Focus(), Text); }

  QString CursorName() const {
    const int Row = List()->Row();
    return Row >= 0 && Row < List()->Entries().size() ? List()->Entries()[Row].Name : QString();
  }
  // Puts the cursor on Name with the arrow keys.
  bool MoveTo(const QString& Name) const {
    Press(Qt::Key_Home);
    for (int I = 0; I < List()->Entries().size() && CursorName() != Name; ++I)
      Press(Qt::Key_Down);
    return CursorName() == Name;
  }

  // Clicks into the path edit, replaces its text, presses Enter and waits until the location it led
  // to is listed, as the user does.
  void TypePath(const QString& Text) const {
    QLineEdit* Edit = Active()->PathEdit();
    QTest::mouseClick(Edit, Qt::LeftButton);
    QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Edit, Text);
    QTest::keyClick(Edit, Qt::Key_Return);
    WaitListed(Active());
  }

  TTestHome Home;
  // No programs at first: the window finds none of the machine's terminals, editors or xdg-open.
  TTestPath Programs;
  const QString Root;
  std::unique_ptr<TMainForm> Form; // last, so it goes before the home folder it reads
};
