#include "uSshHostKeys.h"

#include "uLang.h"
#include "uPlatformError.h"
#include "uPlatformFolders.h"
#include "uPlatformRemove.h"
#include "uPlatformRun.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"
#include "uRegularFile.h"
#include "uSshProcess.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

constexpr int LearnTimeLimitMs = 30000;
constexpr qint64 MaxKnownHostsBytes = 1 << 20;

// The settings of the connection that learns the keys; ssh keeps the first value given, so these
// come before the session's own. No login method is left, so it ends right after the key exchange.
const QStringList LearnSettings = {
    "StrictHostKeyChecking=accept-new", "GlobalKnownHostsFile=/dev/null", "UpdateHostKeys=no",
    "PubkeyAuthentication=no",          "PasswordAuthentication=no",      "KbdInteractiveAuthentication=no",
    "GSSAPIAuthentication=no",          "HostbasedAuthentication=no"};

// The client's own words (OpenSSH): "No ED25519 host key is known for [h]:2222 and you have
// requested strict checking.", and for a changed key its warning banner with "Offending ED25519 key
// in /home/u/.ssh/known_hosts:3".
const QRegularExpression UnknownPattern(QStringLiteral("No \\S+ host key is known for "));
const QRegularExpression ChangedPattern(QStringLiteral("REMOTE HOST IDENTIFICATION HAS CHANGED"));
const QRegularExpression OffendingPattern(QStringLiteral("Offending \\S+ key in (.+):(\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption);
const QRegularExpression AddedPattern(QStringLiteral("Permanently added '([^']+)'"));

QStringList WithSettings(const QStringList& Settings) {
  QStringList Args;
  for (const QString& S : Settings)
    Args << QStringLiteral("-o") << S;
  return Args;
}

// The first known-hosts file of the client's settings for Address: the one it writes to.
QString KnownHostsFile(const QString& Ssh, const TRemoteAddress& Address) {
  TCaptureOptions Options;
  Options.TimeLimitMs = LearnTimeLimitMs;
  Options.SeparateErrors = true;
  const TCaptureResult Config = RunCaptured(QStringList{Ssh, QStringLiteral("-G")} + SshArguments(Address), Options);
  for (const QByteArray& Line : Config.Output.split('\n'))
    if (Line.startsWith("userknownhostsfile ")) {
      const QString File = DecodeFileName(Line.mid(19).trimmed().split(' ').first());
      return File.startsWith(QLatin1String("~/")) ? HomeDir() + File.mid(1) : File;
    }
  return HomeDir() + QStringLiteral("/.ssh/known_hosts");
}

// Whether the file at Path ends without a line break, so that what is added must start a line.
bool EndsInsideALine(const QString& Path) {
  TRegularFile File(EncodeFileName(Path));
  char Last = '\n';
  return File.IsOpen() && File.Size() > 0 && File.ReadAt(&Last, 1, File.Size() - 1) == 1 && Last != '\n';
}

} // namespace

THostKeyVerdict HostKeyVerdict(const QString& ErrorText) {
  if (ChangedPattern.match(ErrorText).hasMatch())
    return hkChanged;
  return UnknownPattern.match(ErrorText).hasMatch() ? hkUnknown : hkOther;
}

QString ChangedHostKeyText(const QString& Where, const QString& ErrorText) {
  const QRegularExpressionMatch Offending = OffendingPattern.match(ErrorText);
  if (!Offending.hasMatch())
    return TranslateFmt(QStringLiteral("Sftp.HostKeyChangedSomewhere"), {Where});
  return TranslateFmt(QStringLiteral("Sftp.HostKeyChanged"),
                      {Where, QuotedName(Offending.captured(1)), Offending.captured(2)});
}

QStringList HostKeyFingerprints(const QByteArray& KnownHostsLines) {
  QStringList Prints;
  for (const QByteArray& Line : KnownHostsLines.split('\n')) {
    const QList<QByteArray> Fields = Line.simplified().split(' ');
    if (Fields.size() < 3 || Fields[0].startsWith('#') || Fields[0].startsWith('@'))
      continue;
    const QByteArray Hash = QCryptographicHash::hash(QByteArray::fromBase64(Fields[2]), QCryptographicHash::Sha256);
    Prints << QString::fromLatin1(Fields[1]) + QStringLiteral(" SHA256:") +
                  QString::fromLatin1(Hash.toBase64(QByteArray::OmitTrailingEquals));
  }
  return Prints;
}

TUnknownHost LearnHostKeys(const QString& Ssh, const TRemoteAddress& Address, const std::function<bool()>& Cancelled) {
  const QString Folder = MakeRunTempFolder(QStringLiteral("parlane-remote-"));
  if (Folder.isEmpty())
    throw Exception(Translate(QStringLiteral("Archive.TempFailed")));
  const auto Remove = qScopeGuard([&Folder] { RemoveTree(Folder, [](TRemoveEvent, const QString&, int) {}); });
  const QString Learnt = Folder + QStringLiteral("/known_hosts");
  TRemoteAddress NoLogin = Address;
  NoLogin.Password.clear();
  const QStringList Args = WithSettings(LearnSettings + QStringList{QStringLiteral("UserKnownHostsFile=") + Learnt}) +
                           SshArguments(NoLogin);
  TCaptureOptions Options;
  Options.TimeLimitMs = LearnTimeLimitMs;
  Options.ExitWaitMs = 2000;
  Options.Cancelled = Cancelled;
  Options.SeparateErrors = true;
  const TCaptureResult Run = RunCaptured(QStringList{Ssh} + Args, Options);
  if (Run.End == ceCancelled)
    throw Exception(Translate(QStringLiteral("Ops.Cancelled")));
  TUnknownHost Host;
  ReadRegularFile(Learnt, MaxKnownHostsBytes, Host.KnownLines);
  Host.Fingerprints = HostKeyFingerprints(Host.KnownLines);
  const QString Said = QString::fromUtf8(Run.Errors);
  if (Host.Fingerprints.isEmpty())
    throw Exception(TranslateFmt(QStringLiteral("Sftp.HostKeyNotLearnt"), {Address.Host, LastErrorLine(Said)}));
  const QRegularExpressionMatch Added = AddedPattern.match(Said);
  Host.Where = Added.hasMatch() ? Added.captured(1) : Address.Host;
  Host.KnownFile = KnownHostsFile(Ssh, NoLogin);
  return Host;
}

void TrustHostKeys(const TUnknownHost& Host) {
  QByteArray Lines = Host.KnownLines;
  if (!Lines.endsWith('\n'))
    Lines += '\n';
  if (EndsInsideALine(Host.KnownFile))
    Lines.prepend('\n');
  int Code = MakeFolders(ParentFolder(Host.KnownFile), 0700);
  if (Code == 0)
    Code = AppendToFile(Host.KnownFile, Lines, 0600);
  if (Code != 0)
    throw Exception(TranslateFmt(QStringLiteral("Sftp.KnownHostsFailed"), {QuotedName(Host.KnownFile), SystemErrorText(Code)}));
}
