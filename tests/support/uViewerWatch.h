#pragma once
// Waits for the modal viewer window in tests and acts on it from inside its own event loop with real
// keys; remembers which file it showed and how.

#include "uFileView.h"
#include "uViewerForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>

// Starts a search in View and waits for its end (at most 20 s); true when the text was found.
inline bool FindAndWait(TFileView* View, const QString& Text) {
  return View->FindNext(Text) && QTest::qWaitFor([View] { return View->FindState() != fsSearching; }, 20000) &&
         View->FindState() == fsFound;
}

class TViewerWatch {
public:
  using TAct = std::function<void(TViewerForm*)>;
  // Without Act the window is closed with Escape.
  explicit TViewerWatch(TAct Act = {}) {
    FTimer.setInterval(5);
    QObject::connect(&FTimer, &QTimer::timeout, [this, Act = std::move(Act)] {
      auto* Form = dynamic_cast<TViewerForm*>(QApplication::activeModalWidget());
      if (Form && Form->isVisible()) {
        FTimer.stop();
        FActed = true;
        FFileName = Form->View()->FileName();
        FLines = Form->View()->Lines();
        FMode = Form->View()->Mode();
        Act ? Act(Form) : QTest::keyClick(Form->View(), Qt::Key_Escape);
      } else if (FWaited.elapsed() > 20000) {
        FTimer.stop();
      }
    });
    FWaited.start();
    FTimer.start();
  }
  bool Acted() const { return FActed; }
  const QString& FileName() const { return FFileName; }
  const QStringList& Lines() const { return FLines; }
  TViewMode Mode() const { return FMode; }

private:
  QTimer FTimer;
  QElapsedTimer FWaited;
  bool FActed = false;
  QString FFileName;
  QStringList FLines;
  TViewMode FMode = vmInfo;
};
