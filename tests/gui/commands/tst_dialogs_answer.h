#pragma once
// Answers the program's modal windows in tests: waits for the real dialog to be shown, then acts on
// it with real key and mouse events.

#include "uDialogForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// Acts once on the next shown modal window of type TForm that Match accepts (any, without Match), from
// inside that window's own event loop. Gives up after 20 s so that a missing window fails the test
// instead of hanging it; Acted tells whether it ever acted.
template <typename TForm> class TModalAnswer {
public:
  using TMatch = std::function<bool(TForm*)>;
  TModalAnswer(std::function<void(TForm*)> Act, TMatch Match = {}) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this, Act = std::move(Act), Match = std::move(Match)] {
      auto* Form = dynamic_cast<TForm*>(QApplication::activeModalWidget());
      if (Form && Form->isVisible() && (!Match || Match(Form))) {
        FTimer.stop();
        FActed = true;
        Act(Form);
      } else if (FWaited.elapsed() > 20000) {
        FTimer.stop();
      }
    });
    FWaited.start();
    FTimer.start();
  }
  bool Acted() const { return FActed; }

private:
  QTimer FTimer;
  QElapsedTimer FWaited;
  bool FActed = false;
};

using TDialogAnswer = TModalAnswer<TDialogForm>;
using TDialogMatch = TDialogAnswer::TMatch;

// A list row of a dialog as shown: its text, then a tab and its second text when it has one.
inline QString RowText(const QListWidgetItem* Item) {
  const QString Second = Item->data(SecondTextRole).toString();
  return Second.isEmpty() ? Item->text() : Item->text() + u'\t' + Second;
}

// The push button of Form with exactly this caption.
inline QAbstractButton* ButtonOf(QWidget* Form, const QString& Caption) {
  for (QAbstractButton* Button : Form->findChildren<QAbstractButton*>())
    if (Button->text() == Caption)
      return Button;
  return nullptr;
}

// A click on the box itself, as the user ticks it: a click beside a short caption misses the box.
inline void ClickCheckBox(QAbstractButton* Box) {
  QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2));
}

inline void ClickButton(QWidget* Form, const QString& Caption) {
  QAbstractButton* Button = ButtonOf(Form, Caption);
  QVERIFY2(Button, qPrintable(Caption));
  QTest::mouseClick(Button, Qt::LeftButton);
}

// A key as the user types it: to the widget of Form that has the keyboard focus.
inline void PressKey(QWidget* Form, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QWidget* Target = Form->focusWidget() ? Form->focusWidget() : Form;
  QTest::keyClick(Target, Key, Modifiers);
}
