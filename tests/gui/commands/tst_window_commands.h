#pragma once
// The running main window with stand-in outside programs, and a script that answers its dialogs in
// order through the real dialog objects.

#include "tst_dialogs_answer.h"
#include "uAppConfig.h"
#include "uFilterForm.h"
#include "uLang.h"
#include "uLaunchButton.h"
#include "uLaunchers.h"
#include "uProgressForm.h"
#include "uWindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

// Every stand-in writes its working folder and its arguments (each ended by NUL) to the file its
// variable names. Only with TERMINAL_RUNS set does it run what follows -e, as a terminal would.
inline constexpr char RecorderScript[] = "#!/bin/sh\n"
                                         "{ pwd; printf '%s\\0' \"$@\"; } > \"$%1.part\"\n"
                                         "/bin/mv \"$%1.part\" \"$%1\"\n"
                                         "[ -n \"$TERMINAL_RUNS\" ] && [ \"$1\" = -e ] && shift && exec \"$@\" </dev/null\n";

inline QString Tr(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// The window on a private home whose search path holds nothing but stand-ins for the terminal
// (xterm), the editor and xdg-open; the trash and the assistants' session stores lie inside the home
// too.
class TCommandWindow : public TWindowFixture {
public:
  TCommandWindow()
      : Bin(Programs.Folder()), TerminalRecord(Bin + QStringLiteral("/terminal.rec")),
        EditorRecord(Bin + QStringLiteral("/editor.rec")), OpenRecord(Bin + QStringLiteral("/open.rec")),
        Editor(Bin + QStringLiteral("/edit-standin")), FShell("SHELL", "/bin/sh"),
        FTerminal("TERMINAL_RECORD", QFile::encodeName(TerminalRecord)),
        FEditor("EDITOR_RECORD", QFile::encodeName(EditorRecord)), FOpen("OPEN_RECORD", QFile::encodeName(OpenRecord)),
        FData("XDG_DATA_HOME", QFile::encodeName(Home.Path() + QStringLiteral("/.local/share"))),
        FCodex("CODEX_HOME", QFile::encodeName(Home.Path() + QStringLiteral("/.codex"))) {
    AddRecorder(QStringLiteral("xterm"), "TERMINAL_RECORD");
    AddRecorder(QStringLiteral("edit-standin"), "EDITOR_RECORD");
    AddRecorder(QStringLiteral("xdg-open"), "OPEN_RECORD");
  }
  ~TCommandWindow() { Form.reset(); } // before the environment goes back

  // After a dialog: the offscreen platform does not hand the activation back to the window the way
  // a window manager does, so the window asks for it; the keyboard then goes to its focus widget.
  bool WaitActive() const {
    if (QApplication::activeWindow() != Form.get())
      Form->activateWindow();
    return QTest::qWaitFor([this] { return QApplication::activeWindow() == Form.get() && Focus(); }, 5000);
  }

  QString TrashFolder() const { return Home.Path() + QStringLiteral("/.local/share/Trash/files"); }

  // Settings in English with the xterm host and .txt files opening in the stand-in editor (or in
  // EditorCommand); Extra holds whole sections.
  void WriteSettings(const QString& LeftFolder, const QString& RightFolder, const QString& Extra = QString(),
                     const QString& EditorCommand = QString()) const {
    const QString Text = QStringLiteral("[General]\nLanguage=en\nTerminalHost=xterm\n[Theme]\nMode=dark\n"
                                        "[Editors]\nCount=1\n[Editor0]\nExtensions=txt\nCommand=%1\n")
                             .arg(EditorCommand.isEmpty() ? Editor : EditorCommand) +
                         PanelSectionText("LeftPanel", TPanelSettings{{LeftFolder}}) +
                         PanelSectionText("RightPanel", TPanelSettings{{RightFolder}}) + Extra;
    WriteTestFile(SettingsFile(), Text.toUtf8());
  }

  static QString LaunchersSection(const QList<TLauncher>& Launchers) {
    QString Text = QStringLiteral("[Launchers]\nCount=%1\n").arg(Launchers.size());
    for (qsizetype I = 0; I < Launchers.size(); ++I)
      Text += QStringLiteral("[Launcher%1]\nName=%2\nShell=%3\nCommand=%4\nHotkey=%5\n")
                  .arg(I)
                  .arg(Launchers[I].Name, ShellKindName(Launchers[I].ShellKind), Launchers[I].Command,
                       Launchers[I].Hotkey);
    return Text;
  }

  // The folder names listed in a panel, the parent entry left out.
  static QStringList Names(const TFilePanel* P) {
    QStringList Result = RowNames(P->List()->Entries());
    Result.removeAll(ParentEntry().Name);
    return Result;
  }

  const QString Bin, TerminalRecord, EditorRecord, OpenRecord, Editor;

private:
  void AddRecorder(const QString& Name, const char* Variable) const {
    Programs.AddScript(Name, QString::fromLatin1(RecorderScript).arg(QLatin1String(Variable)).toUtf8());
  }

  TEnvVar FShell, FTerminal, FEditor, FOpen, FData, FCodex;
};

// ---- Menus and the launcher strip ----

inline QAction* ActionOf(const QMenu* Menu, const QString& Text) {
  for (QAction* A : Menu->actions())
    if (A->text() == Text)
      return A;
  return nullptr;
}

inline QList<TLaunchButton*> StripButtons(const TMainForm& Form) {
  return Form.LauncherStrip()->findChildren<TLaunchButton*>(Qt::FindDirectChildrenOnly);
}

// ---- Dialogs ----

inline bool IsProgress(TDialogForm* D) { return dynamic_cast<TProgressForm*>(D) != nullptr; }
inline bool IsFilter(TDialogForm* D) { return dynamic_cast<TFilterForm*>(D) != nullptr; }
inline bool AnyDialog(TDialogForm* D) { return !IsProgress(D); }
inline bool IsInput(TDialogForm* D) { return !IsFilter(D) && !D->findChildren<QLineEdit*>().isEmpty(); }
// The password prompt: one edit, which shows nothing typed.
inline bool IsPasswordPrompt(TDialogForm* D) {
  const QList<QLineEdit*> Edits = D->findChildren<QLineEdit*>();
  return Edits.size() == 1 && Edits.first()->echoMode() == QLineEdit::Password;
}
inline bool IsOverwrite(TDialogForm* D) { return D->windowTitle() == Tr("Overwrite.Title"); }
inline bool IsQuestion(TDialogForm* D) {
  return !IsOverwrite(D) && ButtonOf(D, Tr("Dialog.Yes")) && ButtonOf(D, Tr("Dialog.No"));
}
inline bool IsMessage(TDialogForm* D) {
  return !IsProgress(D) && !IsInput(D) && !IsFilter(D) && D->findChildren<QPushButton*>().size() == 1;
}

inline QString DialogText(const QWidget* D) {
  QStringList Lines;
  for (const QLabel* L : D->findChildren<QLabel*>())
    if (!L->text().isEmpty())
      Lines << L->text();
  return Lines.join(u'\n');
}

inline QString DefaultButtonText(const QWidget* D) {
  for (const QPushButton* B : D->findChildren<QPushButton*>())
    if (B->isDefault())
      return B->text();
  return {};
}

// Replaces the text of each edit of D in turn as the user does (click, select all, type) and
// presses Enter in the last one.
inline std::function<void(TDialogForm*)> TypeValues(const QStringList& Values) {
  return [Values](TDialogForm* D) {
    const QList<QLineEdit*> Edits = D->findChildren<QLineEdit*>();
    QLineEdit* Last = nullptr;
    for (qsizetype I = 0; I < Values.size() && I < Edits.size(); ++I) {
      Last = Edits[I];
      QTest::mouseClick(Last, Qt::LeftButton);
      QTest::keyClick(Last, Qt::Key_A, Qt::ControlModifier);
      if (Values[I].isEmpty())
        QTest::keyClick(Last, Qt::Key_Backspace);
      else
        QTest::keyClicks(Last, Values[I]);
    }
    QTest::keyClick(Last ? static_cast<QWidget*>(Last) : D, Qt::Key_Return);
  };
}
inline void PressReturn(TDialogForm* D) { PressKey(D, Qt::Key_Return); }
inline void PressEscape(TDialogForm* D) { PressKey(D, Qt::Key_Escape); }
inline std::function<void(TDialogForm*)> Click(const char* CaptionKey) {
  return [CaptionKey](TDialogForm* D) { ClickButton(D, Tr(CaptionKey)); };
}

// A choice list (ChooseFromList).
inline bool IsChoice(TDialogForm* D) { return D->findChild<QListWidget*>() != nullptr; }

inline QStringList ChoiceRows(TDialogForm* D) {
  QStringList Rows;
  const QListWidget* List = D->findChild<QListWidget*>();
  for (int I = 0; I < List->count(); ++I)
    Rows << RowText(List->item(I));
  return Rows;
}

// Notes the rows and the preselected one, then picks the row that begins with Prefix with the keys.
inline std::function<void(TDialogForm*)> Choose(QStringList& Rows, int& Preselected, const QString& Prefix) {
  return [&Rows, &Preselected, Prefix](TDialogForm* D) {
    Rows = ChoiceRows(D);
    Preselected = D->findChild<QListWidget*>()->currentRow();
    PressKey(D, Qt::Key_Home);
    for (int I = 0; I < Rows.size() && !Rows[I].startsWith(Prefix); ++I)
      PressKey(D, Qt::Key_Down);
    PressKey(D, Qt::Key_Return);
  };
}

struct TDialogStep {
  TDialogMatch Match;
  std::function<void(TDialogForm*)> Act;
};

// Acts on the shown dialogs step by step: each step waits for the next visible modal dialog its
// Match accepts and acts on it from inside the dialog's own event loop. Texts holds what each
// acted-on dialog said, Defaults its default button. After 20 s without the awaited dialog it
// closes whatever modal window is open, so a wrong turn fails the test instead of hanging it.
// The rename dialog: notes the preselected text in Selected, then types Typed and confirms.
inline TDialogStep RenameStep(QString& Selected, const QString& Typed) {
  return {IsInput, [&Selected, Typed](TDialogForm* D) {
            Selected = D->findChild<QLineEdit*>()->selectedText();
            TypeValues({Typed})(D);
          }};
}

class TDialogScript {
public:
  explicit TDialogScript(QList<TDialogStep> Steps) : FSteps(std::move(Steps)) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FWaited.start();
    FTimer.start();
  }
  int Acted() const { return FNext; }
  bool Finished() const { return FNext == FSteps.size(); }
  QStringList Texts;
  QStringList Titles;
  QStringList Defaults;

private:
  void Tick() {
    if (FNext >= FSteps.size()) {
      FTimer.stop();
      return;
    }
    auto* Form = dynamic_cast<TDialogForm*>(QApplication::activeModalWidget());
    if (Form && Form->isVisible() && FSteps[FNext].Match(Form)) {
      Texts << DialogText(Form);
      Titles << Form->windowTitle();
      Defaults << DefaultButtonText(Form);
      const TDialogStep Step = FSteps[FNext++];
      FWaited.restart();
      Step.Act(Form);
    } else if (FWaited.elapsed() > 20000) {
      FTimer.stop();
      if (QWidget* Open = QApplication::activeModalWidget())
        if (auto* Dialog = qobject_cast<QDialog*>(Open))
          Dialog->reject();
    }
  }

  QList<TDialogStep> FSteps;
  qsizetype FNext = 0;
  QTimer FTimer;
  QElapsedTimer FWaited;
};

// Closes (as Cancel) every dialog that Match accepts (all but the progress window) while it lives;
// Count tells how many.
class TStrayDialogs {
public:
  explicit TStrayDialogs(TDialogMatch Match = AnyDialog) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this, Match = std::move(Match)] {
      auto* Form = dynamic_cast<TDialogForm*>(QApplication::activeModalWidget());
      if (Form && Form->isVisible() && Match(Form)) {
        ++FCount;
        Texts << DialogText(Form);
        static_cast<QDialog*>(Form)->reject();
      }
    });
    FTimer.start();
  }
  int Count() const { return FCount; }
  QStringList Texts;

private:
  QTimer FTimer;
  int FCount = 0;
};
