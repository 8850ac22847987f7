#pragma once
// The operation runner: a job on a worker thread, the progress window that appears when the job takes
// a while, the overwrite question carried from the worker to the user-interface thread, and the error
// report after the job.

#include "uDialogForm.h"
#include "uFileOps.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TRemoteSession;
class TRemoteTransfer;

// The window that owns the runner's windows and is told when a job starts (true) and ends (false).
// The end notice comes before the errors are shown: the place to clear the marks and refresh; Failed
// tells that errors follow, so what the refresh meets of the same fault need not be said again.
void SetRunnerOwner(QWidget* Owner, std::function<void(bool Busy, bool Failed)> OnBusyChanged);

// Runs Work on a new thread and returns when it has ended; the progress window shows when Work takes
// 400 ms or more. False when Work ended by cancel (EOperationAborted, or a failure that counts as the
// cancel: FailureIsCancel), true otherwise, also when it failed: the failure is then one more line of
// AOp's errors. User-interface thread only.
bool RunWithProgress(const QString& ATitle, TFileOperation& AOp, const std::function<void()>& Work);

// Asks the overwrite questions through AskOverwriteSync, marks the owner busy, runs Work, and after
// it reports the errors. Op is owned from the call on and freed at the end.
void RunJob(const QString& TitleKey, std::unique_ptr<TFileOperation> Op, const std::function<void()>& Work);
// RunJob with a plain TFileOperation handed to Work.
void RunOperation(const QString& TitleKey, const std::function<void(TFileOperation&)>& Work);
// RunJob with a TRemoteTransfer on ASession handed to Work; the session outlives the job.
void RunRemote(const QString& TitleKey, TRemoteSession& ASession, const std::function<void(TRemoteTransfer&)>& Work);

// The overwrite question from any thread; blocks until the user has answered.
TOverwriteAnswer AskOverwriteSync(const TOverwriteItem& Source, const TOverwriteItem& Target);
// The overwrite window: the name, then each side's full location with its size and time; user-interface
// thread only. Cancel and closing the window give oaCancel.
TOverwriteAnswer ShowOverwriteQuestion(const TOverwriteItem& Source, const TOverwriteItem& Target);
// Size and modification time of one side, as far as they are known ("" when neither is).
QString OverwriteItemDetails(const TOverwriteItem& Item);

// The first 10 error lines of Op (and an ellipsis when there are more) in one message; nothing
// when there are none.
void ShowErrors(const TFileOperation& Op);

// "45 s", "12:05" or "1:02:03".
QString FormatDuration(qint64 Secs);
// The details line of the progress window ElapsedMs after the job started; the rate and the time
// left count only the time the job was not waiting for an answer.
QString ProgressDetails(const TFileOperation& Op, qint64 ElapsedMs);

class TProgressForm : public TDialogForm {
public:
  TProgressForm(const QString& ATitle, TFileOperation& AOp, const std::atomic<bool>& ADone,
                const QElapsedTimer& AStart);

  void RequestCancel();
  void UpdateProgress();

  QLabel* ItemLabel() const { return FItemLabel; }
  QProgressBar* Bar() const { return FBar; }
  QLabel* DetailsLabel() const { return FDetailsLabel; }
  QPushButton* CancelButton() const { return FCancelButton; }

protected:
  // Closing before the job has ended only asks it to cancel.
  void reject() override;

private:
  void ShowProgress();

  TFileOperation& FOp;
  const std::atomic<bool>& FDone;
  QElapsedTimer FStart;
  QLabel* FItemLabel;
  QProgressBar* FBar;
  QLabel* FDetailsLabel;
  QPushButton* FCancelButton;
  QTimer FTimer;
};
