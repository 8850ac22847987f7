#include "uFtpSession.h"

#include "uLang.h"
#include "uPlatformError.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uRegularFile.h"
#include "uReplacementFile.h"
#include "uSshHostKeys.h"

#include <QDateTime>
#include <cerrno>

namespace {

constexpr int DefaultPort = 21;
// The conventional anonymous login: a fixed name and a placeholder password.
constexpr const char* AnonymousUser = "anonymous";
constexpr const char* AnonymousPassword = "anonymous@";
// Far above any folder a person lists: a server that lists without end is stopped here.
constexpr qsizetype MaxListEntries = 1'000'000;
// As the kernel's own limit on links followed for one path: a chain of links longer than that is a loop.
constexpr int MaxLinkHops = 40;
// Pieces of this size fill the local file and the data connection with fewer calls than curl's own.
constexpr long BufferBytes = 256 * 1024;

// Failures that are the server's answer to one command: the connection is fine after them.
bool IsNegativeReply(const TCurlResult& R) {
  switch (R.Code) {
  case CURLE_REMOTE_ACCESS_DENIED:
  case CURLE_REMOTE_FILE_NOT_FOUND:
  case CURLE_FTP_COULDNT_RETR_FILE:
  case CURLE_FTP_COULDNT_SET_TYPE:
  case CURLE_UPLOAD_FAILED:
  case CURLE_REMOTE_DISK_FULL:
  case CURLE_REMOTE_FILE_EXISTS:
  case CURLE_QUOTE_ERROR:
    return R.Response >= 400;
  default:
    return false;
  }
}

// The words of the server's last reply, or ours when it said nothing.
QString ReplyText(const QList<TFtpReply>& Replies, int Code) {
  const QString Text = Replies.isEmpty() ? QString() : Replies.last().Text();
  return Text.isEmpty() ? TranslateFmt(QStringLiteral("Ftp.Refused"), {QString::number(Code)}) : Text;
}

QString Chopped(const QString& Path) { return Path.size() > 1 && Path.endsWith(u'/') ? Path.chopped(1) : Path; }

bool HasControlCharacter(const QByteArray& Bytes) {
  return std::any_of(Bytes.begin(), Bytes.end(), [](char C) { return uchar(C) < 0x20 || C == 0x7F; });
}

// The login goes out in commands of its own: a line break would start another one.
void CheckLogin(const QString& Text) {
  if (HasControlCharacter(Text.toUtf8()))
    throw Exception(Translate(QStringLiteral("Ftp.ControlInLogin")));
}

QByteArray PercentEncoded(const QByteArray& Bytes) {
  return Bytes.toPercentEncoding(QByteArrayLiteral("/"));
}

} // namespace

TFtpSession::TFtpSession(const TRemoteAddress& AAddress)
    : TRemoteSession(AAddress), FCurl("ftp"),
      FServer("ftp://" + (AAddress.Host.contains(u':') ? '[' + AAddress.Host.toUtf8() + ']' : AAddress.Host.toUtf8()) +
              ':' + QByteArray::number(AAddress.Port ? AAddress.Port : DefaultPort)) {
  FCurl.SetServer(AAddress.Host, AAddress.Port ? AAddress.Port : DefaultPort);
  FCurl.SetOption(CURLOPT_USE_SSL, CURLUSESSL_TRY);
  FCurl.SetOption(CURLOPT_FTPSSLAUTH, CURLFTPAUTH_TLS);
  FCurl.SetOption(CURLOPT_FTP_FILEMETHOD, CURLFTPMETHOD_NOCWD);
  FCurl.SetOption(CURLOPT_BUFFERSIZE, BufferBytes);
  FCurl.SetOption(CURLOPT_UPLOAD_BUFFERSIZE, BufferBytes);
}

TFtpSession::~TFtpSession() { Disconnect(); }

// ---- The connection

void TFtpSession::Connect() {
  Disconnect();
  FAborted = false;
  FCurl.ClearAbort();
  FFeatures.clear();
  FListOptions = loUntried;
  FMlsdShowsLinks = false;
  FLinkTargets.clear();
  FMade.clear();
  const bool Anonymous = FAddress.User.isEmpty();
  const QString User = Anonymous ? QLatin1String(AnonymousUser) : FAddress.User;
  const QString Password = Anonymous ? QLatin1String(AnonymousPassword) : FAddress.Password;
  CheckLogin(User);
  CheckLogin(Password);
  FCurl.SetLogin(User, Password);
  TCurlRequest Login;
  Login.Url = FServer + '/';
  Login.NoBody = true;
  Login.Quote = {"*FEAT", "*OPTS UTF8 ON"};
  const TCurlResult Result = PerformOrDrop(Login);
  if (!Result.Ok()) {
    Disconnect();
    Fail(Result);
  }
  for (const TFtpReply& Reply : FtpReplies(Result.HeaderLines))
    if (Reply.Code == 211)
      FFeatures = FtpFeatures(Reply);
  QString Home = DecodeFileName(QByteArray(FCurl.Info<const char*>(CURLINFO_FTP_ENTRY_PATH)));
  if (!Home.endsWith(u'/'))
    Home += u'/';
  FHome = Home.startsWith(u'/') ? Home : QStringLiteral("/");
  FEncrypted = Result.Encrypted;
  FState = csConnected;
}

void TFtpSession::TrustHost(const TUnknownHost& Host) { TrustHostKeys(Host); }

void TFtpSession::Disconnect() {
  FState = csDisconnected;
  FCurl.CloseConnections();
}

bool TFtpSession::IsConnected() const { return FState == csConnected && !FAborted; }

void TFtpSession::Abort() {
  FAborted = true;
  FCurl.Abort();
}

void TFtpSession::Fail(const TCurlResult& Result) {
  const QList<TFtpReply> Replies = FtpReplies(Result.HeaderLines);
  // Only the server's own refusal of the login asks for another password; a password cannot help
  // an anonymous login, which needs a user in the address instead.
  if (Result.Code == CURLE_LOGIN_DENIED && Result.Response == 530 && FAddress.User.isEmpty())
    throw Exception(TranslateFmt(QStringLiteral("Ftp.AnonymousRefused"), {ReplyText(Replies, 530)}));
  if (Result.Code == CURLE_LOGIN_DENIED && Result.Response == 530)
    throw ERemoteAuthError(ReplyText(Replies, 530));
  throw Exception(TCurlEasy::FailureText(Result));
}

TCurlResult TFtpSession::PerformOrDrop(const TCurlRequest& Request) {
  try {
    return FCurl.Perform(Request);
  } catch (...) {
    Disconnect();
    throw;
  }
}

TCurlResult TFtpSession::Run(const TCurlRequest& Request) {
  EnsureConnected();
  const TCurlResult Result = PerformOrDrop(Request);
  if (!Result.HeaderLines.isEmpty())
    FEncrypted = Result.Encrypted;
  if (Result.Ok())
    return Result;
  if (IsNegativeReply(Result))
    throw Exception(ReplyText(FtpReplies(Result.HeaderLines), int(Result.Response)));
  Disconnect();
  Fail(Result);
}

// The commands follow the login (on a new connection) and nothing follows them: the last replies are theirs.
QList<TFtpReply> TFtpSession::Commands(const QList<QByteArray>& Lines) {
  TCurlRequest Request;
  Request.Url = FServer + '/';
  Request.NoBody = true;
  for (const QByteArray& Line : Lines)
    Request.Quote << '*' + Line;
  const QList<TFtpReply> Replies = FtpReplies(Run(Request).HeaderLines);
  if (Replies.size() < Lines.size()) {
    Disconnect();
    throw Exception(Translate(QStringLiteral("Curl.BadReply")));
  }
  return Replies.mid(Replies.size() - Lines.size());
}

void TFtpSession::Command(const QList<QByteArray>& Lines) {
  for (const TFtpReply& Reply : Commands(Lines))
    if (!Reply.Positive())
      throw Exception(ReplyText({Reply}, Reply.Code));
}

QByteArray TFtpSession::PathBytes(const QString& Path) {
  const QByteArray Bytes = EncodeFileName(Path);
  if (HasControlCharacter(Bytes))
    throw Exception(TranslateFmt(QStringLiteral("Ftp.ControlInName"), {QuotedName(RemoteBaseName(Path))}));
  return Bytes;
}

// The path is absolute: its first '/' is written %2F, which curl sends as part of the path.
QByteArray TFtpSession::UrlOf(const QString& Path) const {
  const QByteArray Bytes = PathBytes(Path);
  return FServer + "/%2F" + PercentEncoded(Bytes.startsWith('/') ? Bytes.mid(1) : Bytes);
}

// ---- Folders

QList<TFtpEntry> TFtpSession::Fetch(const QString& Dir, TFtpListingFormat Format) {
  if (Format == lfList)
    return FetchList(Dir);
  TFtpListing Listing(Format, QDateTime::currentDateTimeUtc());
  TCurlRequest Request;
  Request.Url = UrlOf(Dir.endsWith(u'/') ? Dir : Dir + u'/');
  Request.Method = "MLSD";
  Request.Write = [&Listing](QByteArrayView Data) {
    Listing.Feed(Data);
    if (Listing.Count() > MaxListEntries)
      throw Exception(Translate(QStringLiteral("Sftp.TooManyEntries")));
  };
  Run(Request);
  return Listing.Finish();
}

// "LIST -a" shows hidden entries on servers that hide them otherwise; a server that reads the option
// as part of the path refuses it, and is then asked without.
QList<TFtpEntry> TFtpSession::FetchList(const QString& Dir) {
  for (;;) {
    TFtpListing Listing(lfList, QDateTime::currentDateTimeUtc());
    TCurlRequest Request;
    Request.Url = UrlOf(Dir.endsWith(u'/') ? Dir : Dir + u'/');
    Request.Method = FListOptions == loRefused ? "LIST" : "LIST -a";
    Request.Write = [&Listing](QByteArrayView Data) {
      Listing.Feed(Data);
      if (Listing.Count() > MaxListEntries)
        throw Exception(Translate(QStringLiteral("Sftp.TooManyEntries")));
    };
    try {
      Run(Request);
    } catch (const Exception&) {
      if (FListOptions != loUntried || !IsConnected())
        throw;
      FListOptions = loRefused;
      continue;
    }
    if (FListOptions == loUntried)
      FListOptions = loTaken;
    return Listing.Finish();
  }
}

QList<TRemoteItem> TFtpSession::List(const QString& Dir) {
  EnsureConnected();
  const bool Mlsd = Offers("MLST");
  QList<TFtpEntry> Entries = Fetch(Dir, Mlsd ? lfMlsd : lfList);
  CompleteLinks(Dir, Mlsd, Entries);
  QList<TRemoteItem> Items;
  Items.reserve(Entries.size());
  for (const TFtpEntry& E : Entries) {
    Items << E.Item;
    Touch(JoinRemotePath(Dir, E.Item.Name));
  }
  return Items;
}

void TFtpSession::CompleteLinks(const QString& Dir, bool FromMlsd, QList<TFtpEntry>& Entries) {
  const auto Any = [&Entries](auto Test) { return std::any_of(Entries.cbegin(), Entries.cend(), Test); };
  FMlsdShowsLinks |= FromMlsd && Any([](const TFtpEntry& E) { return E.Item.IsLink; });
  // An MLSD that shows links as what they lead to would have a move or a delete go through a link to
  // a folder: LIST tells them.
  if (FromMlsd && !FMlsdShowsLinks && Any([](const TFtpEntry& E) { return E.Item.IsDir; }))
    for (const TFtpEntry& Link : FetchList(Dir))
      if (Link.Item.IsLink)
        for (TFtpEntry& E : Entries)
          if (E.Item.Name == Link.Item.Name) {
            E.Item.IsLink = true;
            E.LinkTarget = Link.LinkTarget;
          }
  // What each link leads to, where the listing did not say: the server is asked about the target.
  QList<qsizetype> Unknown;
  QStringList Targets;
  for (qsizetype I = 0; I < Entries.size(); ++I)
    if (!Entries[I].KindKnown) {
      Unknown << I;
      Targets << JoinRemotePath(Dir, Entries[I].Item.Name);
    }
  const QList<std::optional<TRemoteItem>> Found = Probe(Targets);
  for (qsizetype K = 0; K < Unknown.size(); ++K)
    if (Found[K]) {
      TRemoteItem& Item = Entries[Unknown[K]].Item;
      Item.IsDir = Found[K]->IsDir;
      Item.Size = Found[K]->Size;
      if (Found[K]->Time > 0)
        Item.Time = Found[K]->Time;
    }
  const QString Base = ResolvedPath(Dir).value_or(Chopped(Dir));
  for (const TFtpEntry& E : Entries)
    if (E.Item.IsLink)
      FLinkTargets.insert(JoinRemotePath(Base, E.Item.Name), E.LinkTarget);
}

std::optional<QString> TFtpSession::ResolvedPath(const QString& Path) const {
  QStringList Pending = Path.split(u'/', Qt::SkipEmptyParts);
  QStringList Done;
  int Hops = 0;
  while (!Pending.isEmpty()) {
    const QString Part = Pending.takeFirst();
    if (Part == QLatin1String("."))
      continue;
    if (Part == QLatin1String("..")) {
      if (!Done.isEmpty())
        Done.removeLast();
      continue;
    }
    Done << Part;
    const auto Link = FLinkTargets.constFind(u'/' + Done.join(u'/'));
    if (Link == FLinkTargets.cend())
      continue;
    if (Link->isEmpty() || ++Hops > MaxLinkHops)
      return std::nullopt;
    Done.removeLast();
    if (Link->startsWith(u'/'))
      Done.clear();
    Pending = Link->split(u'/', Qt::SkipEmptyParts) + Pending;
  }
  return u'/' + Done.join(u'/');
}

QString TFtpSession::RealFolder(const QString& Path) {
  if (const std::optional<QString> Resolved = ResolvedPath(Path))
    return *Resolved;
  const QList<TFtpReply> Replies = Commands({"CWD " + PathBytes(Path), "PWD"});
  const QString Server = Replies[0].Positive() ? FtpQuotedPath(Replies[1]) : QString();
  return Server.isEmpty() ? Chopped(Path) : Chopped(Server);
}

bool TFtpSession::IsLink(const QString& Path) {
  const QString P = Chopped(Path);
  const QString Parent = RemoteParentDir(P);
  if (Parent.isEmpty())
    return false;
  const QString Name = RemoteBaseName(P);
  for (const TRemoteItem& Item : List(Parent))
    if (Item.Name == Name)
      return Item.IsLink;
  return false;
}

// ---- Entries

bool TFtpSession::Stat(const QString& Path, TRemoteItem& Item) {
  Item = TRemoteItem();
  Item.Name = RemoteBaseName(Path);
  if (Item.Name.isEmpty()) {
    Item.IsDir = true;
    return true;
  }
  EnsureConnected();
  if (KnownMissing(Path))
    return false;
  return Offers("MLST") ? StatFacts(Path, Item) : StatProbing(Path, Item);
}

void TFtpSession::Touch(const QString& Path) {
  const QString P = Chopped(Path);
  if (const auto Folder = FMade.find(Chopped(RemoteParentDir(P))); Folder != FMade.end())
    Folder->insert(RemoteBaseName(P));
}

void TFtpSession::Forget(const QString& Folder) {
  const QString F = Chopped(Folder);
  FMade.removeIf([&F](const auto& Made) { return Made.key() == F || Made.key().startsWith(F + u'/'); });
}

bool TFtpSession::KnownMissing(const QString& Path) const {
  const QString P = Chopped(Path);
  const auto Folder = FMade.constFind(Chopped(RemoteParentDir(P)));
  return Folder != FMade.cend() && !Folder->contains(RemoteBaseName(P));
}

bool TFtpSession::StatFacts(const QString& Path, TRemoteItem& Item) {
  const TFtpReply Reply = Commands({"MLST " + PathBytes(Chopped(Path))}).first();
  if (!Reply.Positive())
    return false;
  for (qsizetype I = 1; I + 1 < Reply.Lines.size(); ++I) {
    TFtpEntry Entry;
    if (ParseMlstFacts(Reply.Lines[I], Entry)) {
      const QString Name = Item.Name;
      Item = Entry.Item;
      Item.Name = Name;
      return true;
    }
  }
  throw Exception(Translate(QStringLiteral("Curl.BadReply")));
}

bool TFtpSession::StatProbing(const QString& Path, TRemoteItem& Item) {
  const std::optional<TRemoteItem> Found = Probe({Path}).first();
  if (!Found)
    return false;
  const QString Name = Item.Name;
  Item = *Found;
  Item.Name = Name;
  return true;
}

// A file answers SIZE (and MDTM with its time), a folder CWD; what answers neither is taken as missing.
QList<std::optional<TRemoteItem>> TFtpSession::Probe(const QStringList& Paths) {
  QList<std::optional<TRemoteItem>> Found;
  if (Paths.isEmpty())
    return Found;
  QList<QByteArray> Lines{"TYPE I"}; // SIZE is refused in ASCII mode by some servers
  for (const QString& Path : Paths) {
    const QByteArray P = PathBytes(Chopped(Path));
    Lines << "SIZE " + P << "MDTM " + P << "CWD " + P;
  }
  const QList<TFtpReply> Replies = Commands(Lines);
  const auto Said = [](const TFtpReply& Reply) { return Reply.Lines.first().mid(4).trimmed(); };
  for (qsizetype I = 0; I < Paths.size(); ++I) {
    const TFtpReply& Size = Replies[1 + 3 * I];
    const TFtpReply& Time = Replies[2 + 3 * I];
    const TFtpReply& Cwd = Replies[3 + 3 * I];
    TRemoteItem Item;
    if (Size.Code == 213) {
      Item.Size = qMax<qint64>(0, Said(Size).toLongLong());
      if (const QDateTime When = Time.Code == 213 ? FtpTime(Said(Time)) : QDateTime(); When.isValid())
        Item.Time = QDateTimeToDateTime(When);
    } else {
      Item.IsDir = Cwd.Code / 100 == 2;
    }
    Found << (Size.Code == 213 || Item.IsDir ? std::optional<TRemoteItem>(Item) : std::nullopt);
  }
  return Found;
}

void TFtpSession::DeleteFile(const QString& Path) { Command({"DELE " + PathBytes(Path)}); }

void TFtpSession::RemoveDir(const QString& Path) {
  Command({"RMD " + PathBytes(Chopped(Path))});
  Forget(Path);
}

// A folder that MKD made is empty.
void TFtpSession::MakeDir(const QString& Path) {
  Touch(Path);
  Command({"MKD " + PathBytes(Chopped(Path))});
  FMade.insert(Chopped(Path), {});
}

// FTP's rename replaces what it finds at the new name: it is looked for first.
void TFtpSession::Rename(const QString& OldPath, const QString& NewPath) {
  TRemoteItem Existing;
  if (Stat(NewPath, Existing))
    throw Exception(TranslateFmt(QStringLiteral("Remote.Exists"), {QuotedName(RemoteBaseName(NewPath))}));
  Touch(NewPath);
  Forget(OldPath);
  Command({"RNFR " + PathBytes(Chopped(OldPath)), "RNTO " + PathBytes(Chopped(NewPath))});
}

// ---- Transfers

void TFtpSession::Download(const QString& RemoteFile, TReplacementFile& Into, const TRemoteProgress& OnProgress) {
  TCurlRequest Request;
  Request.Url = UrlOf(RemoteFile);
  qint64 Done = 0;
  Request.Write = [&](QByteArrayView Data) {
    WriteDownloaded(Into, Data, Done);
    Done += Data.size();
    if (OnProgress)
      OnProgress(Done);
  };
  Run(Request);
}

void TFtpSession::Upload(const QString& LocalFile, const QString& RemoteFile, const TRemoteProgress& OnProgress,
                         bool& Created) {
  TRegularFile File(EncodeFileName(LocalFile));
  if (!File.IsOpen())
    throw Exception(TranslateFmt(QStringLiteral("Sftp.LocalOpenFailed"), {QuotedName(LocalFile)}));
  TCurlRequest Request;
  Request.Url = UrlOf(RemoteFile);
  Request.UploadSize = File.Size();
  qint64 Done = 0;
  // Asked for data, the server has made the file.
  Request.Read = [&](char* Into, qsizetype Max) {
    Created = true;
    const qsizetype N = File.Read(Into, Max);
    if (N < 0)
      throw Exception(TranslateFmt(QStringLiteral("Sftp.LocalReadFailed"), {QuotedName(LocalFile), SystemErrorText(errno)}));
    Done += N;
    if (OnProgress && N > 0)
      OnProgress(Done);
    return N;
  };
  TFolderItem Local;
  if (Offers("MFMT") && ReadItemInfo(LocalFile, Local))
    Request.PostQuote << "*MFMT " + FtpTimeText(QDateTime::fromSecsSinceEpoch(Local.MTimeSec, Qt::UTC)) + ' ' +
                             PathBytes(RemoteFile);
  Touch(RemoteFile);
  Run(Request);
  Created = true;
}
