#pragma once
// The running main window with its settings window opened by F9 and driven with the mouse and keys:
// pages by their tabs, grid cells by double clicks and typing, lists and boxes by clicks.

#include "../commands/tst_window_commands.h"

#include "uAppearancePage.h"
#include "uConfigSupport.h"
#include "uLanguagePage.h"
#include "uSettingsForm.h"
#include "uSettingsGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QTabBar>
#include <QTabWidget>

inline bool IsSettings(TDialogForm* D) { return dynamic_cast<TSettingsForm*>(D) != nullptr; }

// Where a key typed into the settings window goes: its focus widget (the offscreen platform does not
// make a dialog the active window, so the application's focus widget stays in the main window).
inline QWidget* KeyTarget(const QWidget* Form) { return Form->window()->focusWidget(); }

// The window on two folders of its own, with the language folder of the program made private too.
class TSettingsWindow : public TCommandWindow {
public:
  TSettingsWindow()
      : LeftDir(Dir(QStringLiteral("left"))), FLanguages("PARLANE_LANG_DIR", QFile::encodeName(Dir("lang-app"))) {
    WriteSettings(LeftDir, Dir(QStringLiteral("right")));
  }
  ~TSettingsWindow() { Form.reset(); }

  QByteArray SettingsBytes() const { return ReadTestFile(SettingsFile()); }
  // The configuration as a fresh reading of the settings file finds it.
  static TAppConfig Saved() {
    TAppConfig C;
    C.Load();
    return C;
  }

  const QString LeftDir;

private:
  TEnvVar FLanguages;
};

inline void ShowPage(TSettingsForm* F, TSettingsForm::TPage Page) {
  QTabBar* Tabs = F->Pages()->tabBar();
  QTest::mouseClick(Tabs, Qt::LeftButton, Qt::NoModifier, Tabs->tabRect(Page).center());
}

// The button of the page shown with this caption.
inline void ClickOnPage(TSettingsForm* F, const char* CaptionKey) {
  ClickButton(F->Pages()->currentWidget(), Tr(CaptionKey));
}

inline QPoint CellPoint(const TSettingsGrid* G, int Row, int Column) {
  return G->visualItemRect(G->item(Row, Column)).center();
}

inline void ClickCell(TSettingsGrid* G, int Row, int Column) {
  QTest::mouseClick(G->viewport(), Qt::LeftButton, Qt::NoModifier, CellPoint(G, Row, Column));
}

// A double click as the window sees one: a click, then the second press that QTest sends as the
// double click.
inline void DoubleClick(QWidget* W, QPoint At) {
  QTest::mouseClick(W, Qt::LeftButton, Qt::NoModifier, At);
  QTest::mouseDClick(W, Qt::LeftButton, Qt::NoModifier, At);
}

// Opens the cell's editor with a double click, replaces its text and ends with Enter; the editor
// hands its text over on the next turn of the event loop.
inline void TypeIntoCell(TSettingsGrid* G, int Row, int Column, const QString& Text) {
  DoubleClick(G->viewport(), CellPoint(G, Row, Column));
  QWidget* Editor = KeyTarget(G);
  QTest::keyClick(Editor, Qt::Key_A, Qt::ControlModifier);
  if (Text.isEmpty())
    QTest::keyClick(Editor, Qt::Key_Delete);
  else
    QTest::keyClicks(Editor, Text);
  QTest::keyClick(Editor, Qt::Key_Return);
  QCoreApplication::processEvents();
}

// A grid's rows, one text per cell, the cells joined by '|'.
inline QStringList GridRows(const TSettingsGrid* G) {
  QStringList Rows;
  for (int Row = 0; Row < G->rowCount(); ++Row) {
    QStringList Cells;
    for (int Column = 0; Column < G->columnCount(); ++Column)
      Cells << G->Cell(Row, Column);
    Rows << Cells.join(u'|');
  }
  return Rows;
}

// Picks entry Index of Box as the user does: a click opens its list, the arrow keys move through it
// and Enter takes the entry.
inline void ChooseEntry(QComboBox* Box, int Index) {
  QTest::mouseClick(Box, Qt::LeftButton);
  QAbstractItemView* List = Box->view();
  QVERIFY(QTest::qWaitForWindowExposed(List->window()));
  for (int I = List->currentIndex().row(); I < Index; ++I)
    QTest::keyClick(List, Qt::Key_Down);
  for (int I = List->currentIndex().row(); I > Index; --I)
    QTest::keyClick(List, Qt::Key_Up);
  QTest::keyClick(List, Qt::Key_Return);
}
