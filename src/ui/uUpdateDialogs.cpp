/*
 * Offers a newer version and reports the result of a check the user asked for. ShowUpdate hands
 * the tick back to its caller, whichever button was pressed; the check on demand makes no use of
 * it.
 */
#include "uUpdateDialogs.h"

#include "uDialogs.h"
#include "uLang.h"
#include "uPlatformGui.h"
#include "uUpdate.h"

#include <QUrl>

bool ShowUpdate(const TUpdateInfo& Info) {
  QString Message = TranslateFmt(QStringLiteral("Update.Available"), {Info.Version, AppVersion()});
  if (!Info.Notes.isEmpty())
    Message += QStringLiteral("\n\n") + Info.Notes;
  bool DontOffer = false;
  const bool Open = ConfirmWithCheck(Message, Translate(QStringLiteral("Update.Open")), Translate(QStringLiteral("Update.Later")),
                                     Translate(QStringLiteral("Update.DontOffer")), DontOffer);
  const QString Scheme = QUrl(Info.Url).scheme().toLower();
  if (Open && (Scheme == u"http" || Scheme == u"https"))
    ShellOpen(Info.Url);
  return DontOffer;
}

void CheckForUpdateOnDemand() {
  CheckForUpdate([](bool HasUpdate, const TUpdateInfo& Info, const QString& Error) {
    if (!Error.isEmpty())
      ShowErrorBox(TranslateFmt(QStringLiteral("Update.CheckFailed"), {Error}));
    else if (HasUpdate)
      ShowUpdate(Info);
    else
      ShowMessageBox(TranslateFmt(QStringLiteral("Update.UpToDate"), {AppVersion()}));
  });
}
