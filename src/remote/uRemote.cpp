/*
 * Turns a typed remote location into a TRemoteAddress and back into a URL, and creates the session
 * for its scheme. ParseRemoteAddress cuts the text at its separators first and percent-decodes the
 * pieces afterwards; ToUrl and PercentEncodedPath do the encoding on the way back. The
 * TRemoteSession methods here build whole-file transfers from the Download, Upload, Rename and
 * DeleteFile of the concrete session, so that a failed transfer puts back or tidies up what it
 * can. Files that an aborted upload leaves on the server wait in FLeftovers until EnsureConnected
 * makes the next connection. Remembered passwords live in one table for the whole process, reached
 * under a mutex.
 */
#include "uRemote.h"

#include "uFtpSession.h"
#include "uLang.h"
#include "uPlatformError.h"
#include "uPlatformNames.h"
#include "uPlatformWrite.h"
#include "uReplacementFile.h"
#include "uSftpSession.h"
#include "uWebDavSession.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace {

const QString SchemeSeparator = QStringLiteral("://");

struct TSchemeName {
  const char* Name;
  TRemoteKind Kind;
};
// In the order a typed scheme is compared; the first name of each kind is its canonical one.
constexpr std::array<TSchemeName, 6> SchemeNames = {{{"sftp", rkSftp},
                                                     {"ftp", rkFtp},
                                                     {"dav", rkDav},
                                                     {"webdav", rkDav},
                                                     {"davs", rkDavs},
                                                     {"webdavs", rkDavs}}};

// Schemes compare as ASCII: Unicode case folding would take "ſftp" for "sftp".
bool KindOfScheme(QStringView Scheme, TRemoteKind& Kind) {
  // Only the typed scheme is folded to lower case, so the names in the table must be lower case.
  // Kind is left untouched when nothing matches.
  for (const TSchemeName& S : SchemeNames) {
    const QLatin1String Name(S.Name);
    if (Scheme.size() == Name.size() && std::equal(Scheme.begin(), Scheme.end(), Name.begin(), [](QChar A, char B) {
          return A.unicode() < 0x80 && char(std::tolower(A.unicode())) == B;
        })) {
      Kind = S.Kind;
      return true;
    }
  }
  return false;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9')
    return C - '0';
  // Setting bit 0x20 turns 'A' to 'F' into 'a' to 'f', so one range check serves both cases.
  if ((C | 0x20) >= 'a' && (C | 0x20) <= 'f')
    return (C | 0x20) - 'a' + 10;
  return -1;
}

// "%" and two hex digits stand for that byte; any other "%" is itself, never a byte it does not name.
QByteArray PercentDecoded(const QByteArray& S) {
  QByteArray Out;
  Out.reserve(S.size());
  for (qsizetype I = 0; I < S.size(); ++I) {
    // Both digits must lie inside the text: "%41" gives "A", while "%4" at the end and "%zz" stay
    // as they are.
    const int High = S[I] == '%' && I + 2 < S.size() ? HexValue(S[I + 1]) : -1;
    const int Low = High >= 0 ? HexValue(S[I + 2]) : -1;
    if (Low < 0) {
      Out += S[I];
      continue;
    }
    Out += char(High * 16 + Low);
    I += 2;
  }
  return Out;
}

// For user names and passwords, which are text: bytes that are not UTF-8 become replacement
// characters here, unlike in PercentDecodedPath.
QString PercentDecodedText(const QString& S) { return QString::fromUtf8(PercentDecoded(S.toUtf8())); }

// A path's escapes, and the raw bytes of a displayed name read back, stand for bytes of a file name:
// one that is not UTF-8 still names that file.
QString PercentDecodedPath(const QString& S) { return DecodeFileName(PercentDecoded(EncodeFileName(S))); }

void AppendPercentEncoded(QString& Out, QByteArrayView Bytes) {
  for (const char C : Bytes)
    Out += QLatin1Char('%') + QString::number(uchar(C), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Works on the UTF-8 bytes, so a letter outside ASCII becomes several escapes. "a b@c" gives
// "a%20b%40c": with ':' , '@' and '/' escaped, ParseRemoteAddress finds the same separators again,
// and with '%' escaped it decodes to the same name.
QString PercentEncodedUser(const QString& User) {
  static const QByteArray Reserved = "%\"#'/:;<=>?@[\\]^`{}|";
  QString Out;
  for (const char C : User.toUtf8()) {
    const auto B = static_cast<unsigned char>(C);
    if (B <= 0x20 || B >= 0x7F || Reserved.contains(C))
      AppendPercentEncoded(Out, QByteArrayView(&C, 1));
    else
      Out += QLatin1Char(C);
  }
  return Out;
}

// A character of a path that a location string holds percent-encoded: the escape character itself,
// what ends a URL's path for other programs, what a typed location loses to trimming or shows as
// nothing, and a lone surrogate (a byte that is not UTF-8, DecodeFileName).
bool EncodedInPath(char32_t C) {
  return C == U'%' || C == U'#' || C == U'?' || QChar::isSpace(C) || QChar::isSurrogate(C) || IsHiddenCharacter(C);
}

// The port after a separator: digits (a sign too) that convert to an integer.
bool ReadPort(const QString& Text, int& Port) {
  // An empty text does not convert, so "host:" with nothing after the colon is refused. The range
  // is checked by ParseRemoteAddress, which also turns away a negative number.
  bool Ok = false;
  Port = Text.toInt(&Ok);
  return Ok;
}

bool SplitHostPort(const QString& Rest, TRemoteAddress& Address) {
  // An IPv6 address needs brackets, as its own colons would read as the port separator:
  // "[::1]:2121" gives host "::1" and port 2121, while a bare "fe80::1" would leave ":1" as the
  // port and is refused.
  if (Rest.startsWith(QLatin1Char('['))) {
    const qsizetype Close = Rest.indexOf(QLatin1Char(']'));
    if (Close < 0)
      return false;
    Address.Host = Rest.mid(1, Close - 1);
    const QString After = Rest.mid(Close + 1);
    if (After.isEmpty())
      return true;
    return After.startsWith(QLatin1Char(':')) && ReadPort(After.mid(1), Address.Port);
  }
  const qsizetype Colon = Rest.indexOf(QLatin1Char(':'));
  if (Colon < 0) {
    Address.Host = Rest;
    return true;
  }
  Address.Host = Rest.left(Colon);
  return ReadPort(Rest.mid(Colon + 1), Address.Port);
}

// Host and user become separate arguments of the ssh command line: none may read as an option.
bool SafeForCommandLine(const TRemoteAddress& A) {
  // The user arrives here already decoded, so "%2Dx" is seen as "-x" and refused. The check
  // applies to addresses of every kind, not only sftp.
  static const QString HostForbidden = QStringLiteral(" \"'\\/");
  if (A.Host.isEmpty() || A.Host.startsWith(QLatin1Char('-')) || A.User.startsWith(QLatin1Char('-')))
    return false;
  for (const QChar C : A.Host)
    if (HostForbidden.contains(C))
      return false;
  return !A.User.contains(QLatin1Char(' ')) && !A.User.contains(QLatin1Char('"'));
}

// The table from Passwords() may be used only while this lock is held. Both are created at first
// use, so they do not depend on the order in which static objects are initialised.
QMutex& PasswordLock() {
  static QMutex Lock;
  return Lock;
}

QHash<QString, QString>& Passwords() {
  static QHash<QString, QString> Memory;
  return Memory;
}

} // namespace

QString RemoteSchemeName(TRemoteKind Kind) {
  for (const TSchemeName& S : SchemeNames)
    if (S.Kind == Kind)
      return QLatin1String(S.Name);
  return QString();
}

bool ParseRemoteAddress(const QString& S, TRemoteAddress& Address) {
  Address = TRemoteAddress();
  const QString T = S.trimmed();
  const qsizetype Sep = T.indexOf(SchemeSeparator);
  if (Sep < 0 || !KindOfScheme(QStringView(T).first(Sep), Address.Kind))
    return false;
  const QString R = T.mid(Sep + SchemeSeparator.size());
  const qsizetype Slash = R.indexOf(QLatin1Char('/'));
  QString Authority = Slash < 0 ? R : R.left(Slash);
  const QString Path = Slash < 0 ? QString() : R.mid(Slash);
  // The last '@' ends the user part, so a password may hold an unescaped one. The path was cut off
  // before, so an '@' in a folder name does not count. Decoding comes after the cuts, so an
  // escaped ':' or '@' is never taken for a separator.
  const qsizetype At = Authority.lastIndexOf(QLatin1Char('@'));
  if (At >= 0) {
    const QString UserInfo = Authority.left(At);
    const qsizetype Colon = UserInfo.indexOf(QLatin1Char(':'));
    Address.User = PercentDecodedText(Colon < 0 ? UserInfo : UserInfo.left(Colon));
    if (Colon >= 0)
      Address.Password = PercentDecodedText(UserInfo.mid(Colon + 1));
    Authority = Authority.mid(At + 1);
  }
  if (!SplitHostPort(Authority, Address) || Address.Port < 0 || Address.Port > 65535 || !SafeForCommandLine(Address)) {
    Address = TRemoteAddress();
    return false;
  }
  Address.Path = PercentDecodedPath(Path);
  if (!Address.Path.isEmpty() && !Address.Path.endsWith(QLatin1Char('/')))
    Address.Path += QLatin1Char('/');
  return true;
}

QString WithoutPassword(const QString& Text) {
  const qsizetype Sep = Text.indexOf(SchemeSeparator);
  if (Sep < 0)
    return Text;
  const qsizetype Start = Sep + SchemeSeparator.size();
  const qsizetype Slash = Text.indexOf(QLatin1Char('/'), Start);
  const qsizetype End = Slash < 0 ? Text.size() : Slash;
  const qsizetype At = Text.lastIndexOf(QLatin1Char('@'), End - 1);
  const qsizetype Colon = At < Start ? -1 : Text.indexOf(QLatin1Char(':'), Start);
  if (Colon < 0 || Colon > At)
    return Text;
  return Text.left(Colon) + Text.mid(At);
}

// The password is never part of the result. Port 0 means that none was named and is left out; a
// host with a colon gets its brackets back, as SplitHostPort needs them.
QString TRemoteAddress::ToUrl(bool WithPath) const {
  QString Url = RemoteSchemeName(Kind) + SchemeSeparator;
  if (!User.isEmpty())
    Url += PercentEncodedUser(User) + QLatin1Char('@');
  Url += Host.contains(QLatin1Char(':')) ? QLatin1Char('[') + Host + QLatin1Char(']') : Host;
  if (Port != 0)
    Url += QLatin1Char(':') + QString::number(Port);
  if (WithPath)
    Url += PercentEncodedPath(Path);
  return Url;
}

std::unique_ptr<TRemoteSession> TRemoteAddress::CreateSession() const {
  if (Kind == rkSftp)
    return std::make_unique<TSftpSession>(*this);
  if (Kind == rkDav || Kind == rkDavs)
    return std::make_unique<TWebDavSession>(*this);
  if (Kind == rkFtp)
    return std::make_unique<TFtpSession>(*this);
  return nullptr;
}

QString SessionKey(const TRemoteAddress& Address) {
  TRemoteAddress Key = Address;
  Key.Host = Key.Host.toLower();
  return Key.ToUrl(false);
}

bool IsRemoteUrl(const QString& S) {
  const QString T = S.trimmed();
  const qsizetype Sep = T.indexOf(SchemeSeparator);
  TRemoteKind Kind;
  return Sep > 0 && KindOfScheme(QStringView(T).first(Sep), Kind);
}

QString PercentEncodedPath(const QString& Path) {
  QString Out;
  for (qsizetype I = 0; I < Path.size();) {
    // A surrogate pair is one character and is tested as one; taken singly, each half would count
    // as a lone surrogate and be encoded. '/' is not encoded, so the path keeps its folders: "/a
    // b#" gives "/a%20b%23".
    const bool Pair = Path[I].isHighSurrogate() && I + 1 < Path.size() && Path[I + 1].isLowSurrogate();
    const QStringView Piece = QStringView(Path).sliced(I, Pair ? 2 : 1);
    if (EncodedInPath(Pair ? QChar::surrogateToUcs4(Path[I], Path[I + 1]) : Path[I].unicode()))
      AppendPercentEncoded(Out, EncodeFileName(Piece));
    else
      Out += Piece;
    I += Piece.size();
  }
  return Out;
}

QString JoinRemotePath(const QString& Dir, const QString& Name) {
  return Dir.endsWith(QLatin1Char('/')) ? Dir + Name : Dir + QLatin1Char('/') + Name;
}

// The result ends in '/': "/a/b/" and "/a/b" both give "/a/", and "/a" gives "/". The root has no
// parent and gives an empty string, which callers such as TFtpSession::IsLink test for.
QString RemoteParentDir(const QString& Path) {
  QString P = Path;
  if (P.endsWith(QLatin1Char('/')))
    P.chop(1);
  if (P.isEmpty())
    return QString();
  const QString Parent = P.left(P.lastIndexOf(QLatin1Char('/')) + 1);
  return Parent.isEmpty() ? QStringLiteral("/") : Parent;
}

// "/a/b/" gives "b"; the root gives an empty string, by which TFtpSession::Stat recognises it.
QString RemoteBaseName(const QString& Path) {
  QString P = Path;
  if (P.endsWith(QLatin1Char('/')))
    P.chop(1);
  return P.mid(P.lastIndexOf(QLatin1Char('/')) + 1);
}

// A listed name is joined to its folder's path: ".." or a name holding '/' would lead to another
// place than an entry of that folder.
bool IsSafeRemoteName(const QString& Name) {
  return !Name.isEmpty() && Name != QLatin1String(".") && Name != QLatin1String("..") &&
         !Name.contains(QLatin1Char('/')) && !Name.contains(QChar(0));
}

QString TemporaryRemoteName() {
  return QString::fromLatin1(TemporarySiblingName());
}

namespace {

[[noreturn]] void ThrowLocalError(const char* Key, const QString& LocalFile, int Code) {
  throw Exception(TranslateFmt(QString::fromLatin1(Key), {QuotedName(LocalFile), SystemErrorText(Code)}));
}

// A request that tidies up after a failure: its own failure must not hide the one that matters.
template <typename TStep> void BestEffort(TStep Step) {
  try {
    Step();
  } catch (const std::exception&) {
  }
}

} // namespace

// Offset is where Data starts in the file; the caller advances it by the size of each piece.
void WriteDownloaded(TReplacementFile& File, QByteArrayView Data, qint64 Offset) {
  if (const int Code = File.WriteAt(Data, Offset))
    ThrowLocalError("Remote.LocalWriteFailed", File.TargetName(), Code);
}

void TRemoteSession::DownloadFile(const QString& RemoteFile, const QString& LocalFile,
                                  const TRemoteProgress& OnProgress, TDateTime Time) {
  TReplacementFile File(LocalFile);
  if (const int Code = File.OpenError())
    ThrowLocalError("Remote.LocalCreateFailed", LocalFile, Code);
  Download(RemoteFile, File, OnProgress);
  // The time is set while the file is still open, but a failure to set it is reported only after
  // Commit: the content is complete and is kept. A failure of the download, of Close or of Commit
  // itself ends the method earlier.
  const int TimeCode = Time > 0 ? File.SetModifiedTimeMs(DateTimeToQDateTime(Time).toMSecsSinceEpoch()) : 0;
  if (const int Code = File.Close())
    ThrowLocalError("Remote.LocalWriteFailed", LocalFile, Code);
  if (const int Code = File.Commit())
    ThrowLocalError("Remote.LocalReplaceFailed", LocalFile, Code);
  if (TimeCode != 0)
    throw Exception(TranslateFmt(QStringLiteral("Remote.SetTimeFailed"), {SystemErrorText(TimeCode)}));
}

void TRemoteSession::UploadFile(const QString& LocalFile, const QString& RemoteFile, bool Replace,
                                const TRemoteProgress& OnProgress) {
  // A replacement is first uploaded in full under a temporary name in the same folder, so a
  // transfer that breaks off leaves the old file as it was.
  const QString Written = Replace ? JoinRemotePath(RemoteParentDir(RemoteFile), TemporaryRemoteName()) : RemoteFile;
  // Passed by reference, so that its value is still known here when Upload throws.
  bool Created = false;
  try {
    Upload(LocalFile, Written, OnProgress, Created);
    if (Replace)
      RenameOver(Written, RemoteFile);
  } catch (...) {
    // Only what this upload created goes: now, even over a connection made again for it, or after an
    // abort at the next connection.
    if (Created && FAborted)
      FLeftovers << Written;
    else if (Created)
      BestEffort([&] { DeleteFile(Written); });
    throw;
  }
}

void TRemoteSession::EnsureConnected() {
  if (IsConnected())
    return;
  Connect();
  // The list is emptied before the first delete, because DeleteFile may itself come back to
  // EnsureConnected. Each leftover is tried once; if Connect throws, the list is kept for the next
  // attempt.
  for (const QString& Path : std::exchange(FLeftovers, {}))
    BestEffort([&] { DeleteFile(Path); });
}

void TRemoteSession::RenameOver(const QString& From, const QString& To) {
  const QString Aside = JoinRemotePath(RemoteParentDir(To), TemporaryRemoteName());
  // The old file has to move away first, as Rename may refuse a name that is taken (TFtpSession
  // does). Between the two renames nothing stands at To; if the second fails, the old file is
  // moved back.
  Rename(To, Aside);
  try {
    Rename(From, To);
  } catch (...) {
    BestEffort([&] { Rename(Aside, To); });
    throw;
  }
  try {
    DeleteFile(Aside);
  } catch (const Exception& E) {
    // The new file is already in place at this point; the message names the old copy that stayed
    // behind under its temporary name.
    throw Exception(TranslateFmt(QStringLiteral("Remote.OldCopyLeft"), {QuotedName(RemoteBaseName(Aside)), E.Message()}));
  }
}

// Gives an empty string for a key that was never remembered, the same as for an empty password.
QString RememberedPassword(const QString& Key) {
  QMutexLocker Locker(&PasswordLock());
  return Passwords().value(Key);
}

// A later password for the same key replaces the earlier one.
void RememberPassword(const QString& Key, const QString& Password) {
  QMutexLocker Locker(&PasswordLock());
  Passwords().insert(Key, Password);
}
