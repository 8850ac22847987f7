#include "uProgressForm.h"

#include "uDialogs.h"
#include "uLang.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uRemoteTransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <cmath>
#include <thread>

namespace {

constexpr int GraceMs = 400;
constexpr int PollMs = 100;
constexpr int BarRange = 1000;
constexpr int MaxErrorLines = 10;

std::function<void(bool, bool)> BusyHook;

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// The separator text stands between blanks.
QString Separator() { return QLatin1Char(' ') + Text("Run.Separator") + QLatin1Char(' '); }

// What the worker reports back; the user-interface thread reads Cancelled and Failure after the join.
struct TJobState {
  std::atomic<bool> Done = false;
  bool Cancelled = false;
  QString Failure;
};

QString FailureText(const QString& Message) { return Message.isEmpty() ? Text("Run.Failed") : Message; }

void RunWork(TJobState& State, const std::function<void()>& Work) {
  try {
    Work();
  } catch (const EOperationAborted&) {
    State.Cancelled = true;
  } catch (const Exception& E) {
    State.Failure = FailureText(E.Message());
  } catch (const std::exception& E) {
    // Not one of the program's own failures, but the job has still stopped: say so.
    State.Failure = TranslateFmt(QStringLiteral("Run.InternalError"), {QString::fromLocal8Bit(E.what())});
  } catch (...) {
    State.Failure = TranslateFmt(QStringLiteral("Run.InternalError"), {QString()});
  }
}

// Serves the event loop, user input aside, until the worker has ended.
void ServeUntilDone(QEventLoop& Waiting, const TJobState& State, TFileOperation& Op) {
  while (!State.Done) {
    if (Waiting.exec(QEventLoop::ExcludeUserInputEvents) < 0) {
      // The application is quitting and no event loop runs any more: stop the job and keep
      // answering its requests until it has ended.
      Op.Cancel();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
  }
}

void SetBusy(bool Busy, bool Failed = false) {
  if (BusyHook)
    BusyHook(Busy, Failed);
}

} // namespace

void SetRunnerOwner(QWidget* Owner, std::function<void(bool Busy, bool Failed)> OnBusyChanged) {
  SetDialogOwner(Owner);
  BusyHook = std::move(OnBusyChanged);
}

bool RunWithProgress(const QString& ATitle, TFileOperation& AOp, const std::function<void()>& Work) {
  TJobState State;
  QElapsedTimer Start;
  QEventLoop Waiting;
  QPointer<TProgressForm> Window;
  // Receives the worker's end notice; destroyed before the loop and the window it refers to.
  QObject Notifier;
  Start.start();
  std::jthread Worker([&] {
    RunWork(State, Work);
    State.Done = true;
    QMetaObject::invokeMethod(
        &Notifier,
        [&] {
          Waiting.quit();
          if (Window)
            Window->UpdateProgress();
        },
        Qt::QueuedConnection);
  });

  QTimer Grace;
  Grace.setSingleShot(true);
  QObject::connect(&Grace, &QTimer::timeout, &Waiting, &QEventLoop::quit);
  Grace.start(GraceMs);
  // Short jobs end here without a window; the worker's questions are served meanwhile.
  if (!State.Done)
    Waiting.exec(QEventLoop::ExcludeUserInputEvents);
  Grace.stop();
  if (!State.Done) {
    TProgressForm Form(ATitle, AOp, State.Done, Start);
    Window = &Form;
    Form.ShowModal();
  }
  ServeUntilDone(Waiting, State, AOp);
  Worker.join();
  if (!State.Failure.isEmpty() && AOp.FailureIsCancel()) {
    State.Cancelled = true;
    State.Failure.clear();
  }

  if (!State.Failure.isEmpty())
    AOp.AddFailure(State.Failure);
  return !State.Cancelled;
}

void RunJob(const QString& TitleKey, std::unique_ptr<TFileOperation> Op, const std::function<void()>& Work) {
  Op->OnOverwrite = AskOverwriteSync;
  SetBusy(true);
  {
    const auto Idle = qScopeGuard([&Op] { SetBusy(false, !Op->Errors().isEmpty()); });
    RunWithProgress(Translate(TitleKey), *Op, Work);
  }
  ShowErrors(*Op);
}

void RunOperation(const QString& TitleKey, const std::function<void(TFileOperation&)>& Work) {
  auto Op = std::make_unique<TFileOperation>();
  TFileOperation& Job = *Op;
  RunJob(TitleKey, std::move(Op), [&Job, &Work] { Work(Job); });
}

void RunRemote(const QString& TitleKey, TRemoteSession& ASession, const std::function<void(TRemoteTransfer&)>& Work) {
  auto Op = std::make_unique<TRemoteTransfer>(ASession);
  TRemoteTransfer& Job = *Op;
  // A server that stops answering must not hold the job: Cancel breaks the connection, and the
  // session connects again at its next request.
  Job.AbortOnCancel = true;
  RunJob(TitleKey, std::move(Op), [&ASession, &Job, &Work] {
    const auto Turn = ASession.TakeTurn(); // a panel's listing on the session ends first
    Work(Job);
  });
}

// ---- Overwrite question ----

TOverwriteAnswer AskOverwriteSync(const TOverwriteItem& Source, const TOverwriteItem& Target) {
  QCoreApplication* App = QCoreApplication::instance();
  if (!App)
    return oaCancel;
  if (QThread::currentThread() == App->thread())
    return ShowOverwriteQuestion(Source, Target);
  TOverwriteAnswer Answer = oaCancel;
  QMetaObject::invokeMethod(
      App, [&] { Answer = ShowOverwriteQuestion(Source, Target); }, Qt::BlockingQueuedConnection);
  return Answer;
}

QString OverwriteItemDetails(const TOverwriteItem& Item) {
  QStringList Parts;
  if (Item.Size >= 0)
    Parts << FormatSize(Item.Size);
  if (Item.Time > 0)
    Parts << DateTimeToQDateTime(Item.Time).toString(Text("Overwrite.TimeFormat"));
  return Parts.join(QStringLiteral(", "));
}

TOverwriteAnswer ShowOverwriteQuestion(const TOverwriteItem& Source, const TOverwriteItem& Target) {
  TDialogForm Form(Text("Overwrite.Title"));
  // The name as the target's own location spells it: a remote address ends with it too.
  Form.AddLabel(TranslateFmt(QStringLiteral("Overwrite.Question"), {QuotedName(LastComponent(Target.Location))}), true);
  for (const auto& [Key, Item] : {std::pair{"Overwrite.Source", &Source}, std::pair{"Overwrite.Target", &Target}}) {
    Form.AddSpace(4);
    Form.AddLabel(TranslateFmt(QString::fromLatin1(Key), {DisplayFileName(Item->Location)}));
    Form.AddLabel(OverwriteItemDetails(*Item));
  }
  Form.AddSpace(4);
  Form.AddButton(Text("Dialog.Cancel"), mrCancel, false, true);
  Form.AddButton(Text("Overwrite.NoAll"), mrNoToAll, false, false);
  Form.AddButton(Text("Dialog.No"), mrNo, true, false);
  Form.AddButton(Text("Overwrite.YesAll"), mrYesToAll, false, false);
  Form.AddButton(Text("Dialog.Yes"), mrYes, false, false);
  Form.FitHeight();
  Form.SetClientWidth(std::max(600, Form.ButtonBar()->sizeHint().width()));
  switch (Form.ShowModal()) {
  case mrYes:
    return oaYes;
  case mrYesToAll:
    return oaYesAll;
  case mrNo:
    return oaNo;
  case mrNoToAll:
    return oaNoAll;
  default:
    return oaCancel;
  }
}

// ---- Error report and texts ----

void ShowErrors(const TFileOperation& Op) {
  const QStringList& Errors = Op.Errors();
  if (Errors.isEmpty())
    return;
  QString Lines;
  for (const QString& Line : Errors.mid(0, MaxErrorLines))
    Lines += Line + QLatin1Char('\n');
  if (Errors.size() > MaxErrorLines)
    Lines += QChar(0x2026);
  ShowErrorBox(TranslateCount(Errors.size(), QStringLiteral("Run.ErrorOne"), QStringLiteral("Run.Errors"), {Lines}));
}

QString FormatDuration(qint64 Secs) {
  Secs = std::max<qint64>(Secs, 0);
  const auto Two = [](qint64 N) { return QStringLiteral("%1").arg(N, 2, 10, QLatin1Char('0')); };
  if (Secs < 60)
    return TranslateFmt(QStringLiteral("Run.Seconds"), {QString::number(Secs)});
  if (Secs >= 3600) {
    const qint64 Hours = Secs / 3600;
    return QStringLiteral("%1:%2:%3").arg(Hours).arg(Two(Secs / 60 - Hours * 60), Two(Secs % 60));
  }
  return QStringLiteral("%1:%2").arg(Secs / 60).arg(Two(Secs % 60));
}

QString ProgressDetails(const TFileOperation& Op, qint64 ElapsedMs) {
  const QString Summary = Op.Summary();
  if (!Summary.isEmpty())
    return Summary;
  if (Op.TotalItems() == 0)
    return Text("Run.Preparing");
  const bool Entries = Op.CountsEntries();
  QString Details = TranslateCount(Op.TotalItems(), Entries ? QStringLiteral("Run.EntriesOfOne") : QStringLiteral("Run.ItemsOfOne"),
                                   Entries ? QStringLiteral("Run.Entries") : QStringLiteral("Run.Items"),
                                   {FormatCount(Op.DoneItems()), FormatCount(Op.TotalItems())});
  const qint64 Total = Op.TotalBytes();
  const qint64 Done = Op.DoneBytes();
  if (Total <= 0)
    return Details;
  Details += Separator() + TranslateFmt(QStringLiteral("Run.Bytes"), {FormatSize(Done), FormatSize(Total)});
  // Time spent waiting for an answer is no working time.
  const qint64 WorkingMs = ElapsedMs - Op.WaitedMs();
  if (WorkingMs > 1000 && Done > 0) {
    const double Rate = double(Done) / (double(WorkingMs) / 1000.0);
    Details += Separator() + TranslateFmt(QStringLiteral("Run.Rate"), {FormatSize(std::llround(Rate))});
    Details += Separator() + TranslateFmt(QStringLiteral("Run.Remaining"),
                                          {FormatDuration(std::llround(double(Total - Done) / Rate))});
  }
  return Details;
}

// ---- Progress window ----

TProgressForm::TProgressForm(const QString& ATitle, TFileOperation& AOp, const std::atomic<bool>& ADone,
                             const QElapsedTimer& AStart)
    : TDialogForm(ATitle), FOp(AOp), FDone(ADone), FStart(AStart) {
  FItemLabel = AddLabel(QString());
  FItemLabel->setWordWrap(false);
  FBar = new QProgressBar(Content());
  FBar->setRange(0, BarRange);
  FBar->setValue(0);
  FBar->setTextVisible(false);
  Place(FBar, ContentWidth, 16, 8);
  // Room for two lines: the counts, sizes, rate and time left can outgrow one in a longer language.
  FDetailsLabel = AddLabel(QStringLiteral("\n"));
  FDetailsLabel->clear();
  FCancelButton = AddButton(Text("Run.Cancel"), mrNone, false, true);
  connect(FCancelButton, &QPushButton::clicked, this, &TProgressForm::RequestCancel);
  FitHeight();
  FTimer.setInterval(PollMs);
  connect(&FTimer, &QTimer::timeout, this, &TProgressForm::UpdateProgress);
  FTimer.start();
  // Only the display here: closing before the window runs would leave it open for good.
  ShowProgress();
}

void TProgressForm::RequestCancel() {
  FOp.Cancel();
  FCancelButton->setEnabled(false);
  FCancelButton->setText(Text("Run.Cancelling"));
}

void TProgressForm::UpdateProgress() {
  if (FDone) {
    FTimer.stop();
    done(mrOk);
    return;
  }
  ShowProgress();
}

// A job that counts nothing yet, or nothing at all (a login, a search), shows a busy bar; one with
// no current item names what it does on top, where the item would stand.
void TProgressForm::ShowProgress() {
  const QString Item = DisplayFileName(FOp.Current());
  const QString Summary = FOp.Summary();
  const bool NamedOnTop = Item.isEmpty() && !Summary.isEmpty();
  FItemLabel->setText(FItemLabel->fontMetrics().elidedText(NamedOnTop ? Summary : Item, Qt::ElideRight, ContentWidth));
  const qint64 TotalBytes = FOp.TotalBytes();
  const int TotalItems = FOp.TotalItems();
  const bool Counted = Summary.isEmpty() && (TotalBytes > 0 || TotalItems > 0);
  FBar->setRange(0, Counted ? BarRange : 0);
  if (TotalBytes > 0 && Counted)
    FBar->setValue(int(std::clamp<qint64>(FOp.DoneBytes() * BarRange / TotalBytes, 0, BarRange)));
  else if (Counted)
    FBar->setValue(int(std::clamp<qint64>(qint64(FOp.DoneItems()) * BarRange / TotalItems, 0, BarRange)));
  FDetailsLabel->setText(NamedOnTop ? QString() : ProgressDetails(FOp, FStart.elapsed()));
}

void TProgressForm::reject() {
  if (FDone)
    done(mrOk);
  else
    RequestCancel();
}
