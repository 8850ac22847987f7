#include "uSftpSession.h"

#include "uLang.h"
#include "uPlatformError.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uRegularFile.h"
#include "uReplacementFile.h"
#include "uSshHostKeys.h"
#include "uSshReaper.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>

namespace {

constexpr quint32 ProtocolVersion = 3;
// A reply larger than this is refused: it bounds what one packet of a server can make us allocate.
constexpr quint32 MaxPacketLength = 4 * 1024 * 1024;

// Request sizes: what a server without the limits extension is sure to take, and the most we ask
// for even when a server offers more.
constexpr quint32 DefaultRequestSize = 32 * 1024;
constexpr quint32 MaxRequestSize = 256 * 1024;
constexpr const char* LimitsExtension = "limits@openssh.com";
// A RENAME that replaces its target, as rename(2) does; plain SFTP version 3 refuses an existing one.
constexpr const char* PosixRenameExtension = "posix-rename@openssh.com";
// Far above any real folder: a server that lists without end is stopped here, not by the memory.
constexpr qsizetype MaxListEntries = 10'000'000;
// Requests in flight: the window starts at the first and grows by one with every full reply.
constexpr qsizetype InitialWindow = 16;
constexpr qsizetype MaxWindow = 64;

quint32 RequestSize(quint64 Offered) {
  return Offered == 0 ? DefaultRequestSize : quint32(std::min<quint64>(Offered, MaxRequestSize));
}

bool IsTextByte(char C) {
  const auto B = uchar(C);
  return (B >= 0x20 && B < 0x7F) || C == '\t' || C == '\r' || C == '\n';
}

// Text a login shell printed before the SFTP stream: its first bytes read as a length of gigabytes.
bool LooksLikeText(QByteArrayView Bytes) { return std::all_of(Bytes.begin(), Bytes.end(), IsTextByte); }

// The text up to where the binary stream begins, on one line.
QString LeadingText(QByteArrayView Bytes) {
  const qsizetype N = std::find_if_not(Bytes.begin(), Bytes.end(), IsTextByte) - Bytes.begin();
  return QString::fromLatin1(Bytes.first(N)).simplified().left(80);
}

QByteArray OpenBody(const QString& Path, quint32 Flags) {
  return TPacket().AddString(Path).AddUInt32(Flags).AddUInt32(0).Finish();
}

} // namespace

QString StatusMessage(quint32 Code, const QString& ServerText) {
  const QString Text = Code >= 2 && Code <= 8 ? Translate(QStringLiteral("Sftp.Status%1").arg(Code)) : ServerText;
  return Text.isEmpty() ? TranslateFmt(QStringLiteral("Sftp.StatusError"), {QString::number(Code)}) : Text;
}

TSftpSession::~TSftpSession() { Disconnect(); }

// ---- The connection

std::unique_ptr<TSshProcess> TSftpSession::StartProcess(const QStringList& Args) {
  const QString Exe = FindSshExecutable();
  if (Exe.isEmpty())
    throw Exception(Translate(QStringLiteral("Sftp.NoSshClient")));
  return std::make_unique<TSshProcess>(Exe, Args, FAddress.Password);
}

void TSftpSession::Connect() {
  Disconnect();
  FAborted = false;
  FLoggedIn = false;
  std::unique_ptr<TSshProcess> Started = StartProcess(SshArguments(FAddress));
  {
    const std::lock_guard<std::mutex> Guard(FLock);
    FProcess = std::move(Started);
  }
  try {
    Handshake();
    FProcess->EndPasswordHandOver(); // the client asks for it only before the stream starts
    QString Home = RealPath(QStringLiteral("."));
    if (!Home.endsWith(u'/'))
      Home += u'/';
    FHome = Home;
    FLoggedIn = true;
  } catch (const ERemoteUnknownHost& E) {
    Disconnect();
    throw ERemoteUnknownHost(E.Message(), LearnHostKeys(FindSshExecutable(), FAddress, [this] { return FAborted.load(); }));
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TSftpSession::TrustHost(const TUnknownHost& Host) { TrustHostKeys(Host); }

void TSftpSession::Handshake() {
  FRequestId = 0;
  SendPacket(TPacket(ptInit).AddUInt32(ProtocolVersion).Finish());
  TReply Reply = ReadPacket();
  if (Reply.Type != ptVersion)
    throw ESftpError(Translate(QStringLiteral("Sftp.NotSftpServer")));
  const quint32 Version = Reply.Payload.ReadUInt32();
  if (Version < ProtocolVersion)
    throw ESftpError(TranslateFmt(QStringLiteral("Sftp.VersionUnsupported"), {QString::number(Version)}));
  bool LimitsOffered = false;
  FPosixRename = false;
  while (!Reply.Payload.AtEnd()) {
    const QByteArray Name = Reply.Payload.ReadBlob().toByteArray();
    LimitsOffered |= Name == LimitsExtension;
    FPosixRename |= Name == PosixRenameExtension;
    Reply.Payload.ReadBlob(); // the extension's data
  }
  ReadTransferLimits(LimitsOffered);
}

void TSftpSession::ReadTransferLimits(bool Offered) {
  FReadSize = FWriteSize = DefaultRequestSize;
  if (!Offered)
    return;
  TReply Reply = Request(ptExtended, TPacket::Payload({QLatin1String(LimitsExtension)}));
  if (Reply.Type != ptExtendedReply)
    return;
  Reply.Payload.ReadUInt64(); // the longest packet
  FReadSize = RequestSize(Reply.Payload.ReadUInt64());
  FWriteSize = RequestSize(Reply.Payload.ReadUInt64());
}

void TSftpSession::Disconnect() { TSshReaper::Stop(TakeProcess()); }

bool TSftpSession::IsConnected() const {
  const std::lock_guard<std::mutex> Guard(FLock);
  return FProcess && FProcess->IsAlive();
}

void TSftpSession::Abort() {
  FAborted = true;
  const std::lock_guard<std::mutex> Guard(FLock);
  if (FProcess)
    FProcess->Terminate();
}

std::unique_ptr<TSshProcess> TSftpSession::TakeProcess() {
  const std::lock_guard<std::mutex> Guard(FLock);
  return std::move(FProcess);
}

TSshProcess* TSftpSession::Process() const {
  const std::lock_guard<std::mutex> Guard(FLock);
  return FProcess.get();
}

void TSftpSession::ConnectionLost() {
  QString Said;
  if (const std::unique_ptr<TSshProcess> Lost = TakeProcess()) {
    // Stopped first, so the client's last words are all read.
    Lost->Stop();
    Said = Lost->ErrorText();
  }
  const QString Line = LastErrorLine(Said);
  const QString Text = Line.isEmpty() ? Translate(QStringLiteral("Sftp.ConnectionClosed")) : Line;
  if (IsRefusedLogin(Text))
    throw ERemoteAuthError(Text);
  switch (HostKeyVerdict(Said)) {
  case hkChanged:
    throw Exception(ChangedHostKeyText(FAddress.Host, Said));
  case hkUnknown:
    throw ERemoteUnknownHost(TranslateFmt(QStringLiteral("Sftp.HostUnknown"), {FAddress.Host}), {});
  case hkOther:
    break;
  }
  // Once logged in, the client's own line is the detail below ours.
  if (FLoggedIn && !Line.isEmpty())
    throw Exception(TranslateFmt(QStringLiteral("Sftp.ConnectionLost"), {Line}));
  throw Exception(Text);
}

// ---- Packets

void TSftpSession::SendPacket(const QByteArray& Bytes) {
  TSshProcess* Transport = Process();
  if (!Transport || !Transport->Write(Bytes.constData(), Bytes.size()))
    ConnectionLost();
}

TSftpSession::TReply TSftpSession::ReadPacket() {
  TSshProcess* Transport = Process();
  char Head[4];
  if (!Transport || !Transport->Read(Head, sizeof(Head)))
    ConnectionLost();
  const quint32 Length = qFromBigEndian<quint32>(Head);
  if (Length == 0 || Length > MaxPacketLength)
    RefusePacket(*Transport, Head);
  FRecvBuffer.resize(Length);
  if (!Transport->Read(FRecvBuffer.data(), Length))
    ConnectionLost();
  TReply Reply;
  Reply.Type = quint8(FRecvBuffer[0]);
  if (Reply.Type == ptVersion || Length < 5) {
    Reply.Payload = TReader(FRecvBuffer, 1);
  } else {
    Reply.Id = qFromBigEndian<quint32>(FRecvBuffer.constData() + 1);
    Reply.Payload = TReader(FRecvBuffer, 5);
  }
  return Reply;
}

void TSftpSession::RefusePacket(TSshProcess& Transport, const char* Head) {
  const QByteArrayView First(Head, 4);
  QString Message = Translate(QStringLiteral("Sftp.InvalidPacket"));
  if (LooksLikeText(First)) {
    const QByteArray Text = First.toByteArray() + Transport.ReadArriving(120, 200);
    Message = TranslateFmt(QStringLiteral("Sftp.TextInsteadOfSftp"), {QuotedName(LeadingText(Text))});
  }
  Disconnect();
  throw ESftpError(Message);
}

TSftpSession::TReply TSftpSession::Request(quint8 Type, const QByteArray& Body) {
  EnsureConnected();
  const quint32 Id = NextRequestId();
  SendPacket(TPacket(Type, Body.size() + 16).AddUInt32(Id).AddBytes(Body).Finish());
  // Replies of an earlier, broken-off pipeline may still arrive: only this request's counts.
  for (;;) {
    TReply Reply = ReadPacket();
    if (Reply.Id == Id)
      return Reply;
  }
}

void TSftpSession::CheckStatus(TReply& Reply) {
  if (Reply.Type != ptStatus)
    throw ESftpError(Translate(QStringLiteral("Sftp.UnexpectedReply")));
  const quint32 Code = Reply.Payload.ReadUInt32();
  if (Code != fxOk)
    throw ESftpError(StatusMessage(Code, Reply.Payload.ReadString()), int(Code));
}

void TSftpSession::UnexpectedReply(TReply& Reply) {
  CheckStatus(Reply); // an error status says more than "unexpected"
  throw ESftpError(Translate(QStringLiteral("Sftp.UnexpectedReply")));
}

QByteArray TSftpSession::OpenHandle(quint8 Type, const QByteArray& Body) {
  TReply Reply = Request(Type, Body);
  if (Reply.Type != ptHandle)
    UnexpectedReply(Reply);
  return Reply.Payload.ReadBlob().toByteArray();
}

void TSftpSession::CloseRemoteHandle(const QByteArray& Handle) { Request(ptClose, TPacket().AddBlob(Handle).Finish()); }

void TSftpSession::UseHandle(const QByteArray& Handle, const std::function<void()>& Work) {
  try {
    Work();
  } catch (...) {
    // The failure that brought us here is the one to report, whatever the close says.
    if (IsConnected())
      try {
        CloseRemoteHandle(Handle);
      } catch (...) {
      }
    throw;
  }
  CloseRemoteHandle(Handle);
}

QString TSftpSession::RealPath(const QString& Path) {
  TReply Reply = Request(ptRealPath, TPacket::Payload({Path}));
  if (Reply.Type != ptName)
    UnexpectedReply(Reply);
  if (Reply.Payload.ReadUInt32() == 0)
    throw ESftpError(Translate(QStringLiteral("Sftp.NoPath")));
  return Reply.Payload.ReadName();
}

bool TSftpSession::StatPath(const QString& Path, TRemoteItem& Item) {
  Item = TRemoteItem();
  Item.Name = RemoteBaseName(Path);
  TReply Reply = Request(ptStat, TPacket::Payload({Path}));
  if (Reply.Type == ptStatus && TReader(Reply.Payload).ReadUInt32() == fxNoSuchFile)
    return false;
  if (Reply.Type != ptAttrs)
    UnexpectedReply(Reply);
  Reply.Payload.ReadAttrs(Item);
  return true;
}

// ---- Folders

QList<TRemoteItem> TSftpSession::List(const QString& Dir) {
  const QByteArray Handle = OpenHandle(ptOpenDir, TPacket::Payload({Dir}));
  QList<TRemoteItem> Items;
  QList<qsizetype> Links;
  UseHandle(Handle, [&] { ReadFolder(Handle, Items, Links); });
  for (const qsizetype I : Links) {
    ResolveLink(Dir, Items[I]);
    Items[I].IsLink = true;
  }
  return Items;
}

void TSftpSession::ReadFolder(const QByteArray& Handle, QList<TRemoteItem>& Items, QList<qsizetype>& Links) {
  const QByteArray Body = TPacket().AddBlob(Handle).Finish();
  for (;;) {
    TReply Reply = Request(ptReadDir, Body);
    if (Reply.Type == ptStatus && TReader(Reply.Payload).ReadUInt32() == fxEof)
      return;
    if (Reply.Type != ptName)
      UnexpectedReply(Reply);
    for (quint32 Count = Reply.Payload.ReadUInt32(); Count > 0; --Count) {
      TRemoteItem Item;
      Item.Name = Reply.Payload.ReadName();
      Reply.Payload.ReadBlob(); // the long name
      const quint32 Permissions = Reply.Payload.ReadAttrs(Item);
      // "." and "..", and anything a server sends that is not one name, never become entries.
      if (!IsSafeRemoteName(Item.Name))
        continue;
      if ((Permissions & TypeMask) == TypeLink)
        Links << Items.size();
      Items << Item;
    }
    if (Items.size() > MaxListEntries)
      throw ESftpError(Translate(QStringLiteral("Sftp.TooManyEntries")));
  }
}

void TSftpSession::ResolveLink(const QString& Dir, TRemoteItem& Item) {
  TRemoteItem Target;
  try {
    if (!StatPath(JoinRemotePath(Dir, Item.Name), Target))
      return; // dangling: it stays what the link itself is, no folder
  } catch (const ESftpError& E) {
    // A target the server may not look at is shown as the link itself, like a dangling one; a reply
    // that makes no sense still fails the listing.
    if (E.Code == 0)
      throw;
    return;
  }
  Target.Name = Item.Name;
  Item = Target;
}

void TSftpSession::DeleteFile(const QString& Path) {
  TReply Reply = Request(ptRemove, TPacket::Payload({Path}));
  CheckStatus(Reply);
}

void TSftpSession::RemoveDir(const QString& Path) {
  TReply Reply = Request(ptRmDir, TPacket::Payload({Path}));
  CheckStatus(Reply);
}

void TSftpSession::MakeDir(const QString& Path) {
  TReply Reply = Request(ptMkDir, TPacket().AddString(Path).AddUInt32(0).Finish());
  CheckStatus(Reply);
}

void TSftpSession::Rename(const QString& OldPath, const QString& NewPath) {
  TReply Reply = Request(ptRename, TPacket::Payload({OldPath, NewPath}));
  CheckStatus(Reply);
}

qint64 TSftpSession::FilePermissions(const QString& Path) {
  TReply Reply = Request(ptLStat, TPacket::Payload({Path}));
  if (Reply.Type != ptAttrs)
    return -1;
  TRemoteItem Item;
  const quint32 Permissions = Reply.Payload.ReadAttrs(Item);
  return (Permissions & TypeMask) == TypeFile ? qint64(Permissions & 0777) : -1;
}

void TSftpSession::RenameOver(const QString& From, const QString& To) {
  // The new file keeps what the old one allowed (a script stays executable); a refusal changes nothing.
  if (const qint64 Permissions = FilePermissions(To); Permissions >= 0)
    Request(ptSetStat, TPacket().AddString(From).AddUInt32(AttrPermissions).AddUInt32(quint32(Permissions)).Finish());
  if (!FPosixRename) {
    TRemoteSession::RenameOver(From, To);
    return;
  }
  TReply Reply = Request(ptExtended, TPacket::Payload({QLatin1String(PosixRenameExtension), From, To}));
  CheckStatus(Reply);
}

bool TSftpSession::Stat(const QString& Path, TRemoteItem& Item) { return StatPath(Path, Item); }

QString TSftpSession::RealFolder(const QString& Path) { return TRemoteSession::RealFolder(RealPath(Path)); }

bool TSftpSession::IsLink(const QString& Path) {
  QString P = Path;
  if (P.size() > 1 && P.endsWith(QLatin1Char('/')))
    P.chop(1);
  TReply Reply = Request(ptLStat, TPacket::Payload({P}));
  if (Reply.Type == ptStatus && TReader(Reply.Payload).ReadUInt32() == fxNoSuchFile)
    return false;
  if (Reply.Type != ptAttrs)
    UnexpectedReply(Reply);
  TRemoteItem Item;
  return (Reply.Payload.ReadAttrs(Item) & TypeMask) == TypeLink;
}

// ---- Transfers

void TSftpSession::Download(const QString& RemoteFile, TReplacementFile& Into, const TRemoteProgress& OnProgress) {
  const QByteArray Handle = OpenHandle(ptOpen, OpenBody(RemoteFile, OpenRead));
  UseHandle(Handle, [&] { ReadRemoteFile(Handle, Into, OnProgress); });
}

// Replies come in any order and each piece is written at its own offset. A short reply has the rest
// of its range asked for again; the end of the file is where the server says so.
void TSftpSession::ReadRemoteFile(const QByteArray& Handle, TReplacementFile& File, const TRemoteProgress& OnProgress) {
  struct TPending {
    quint64 Offset;
    quint32 Len;
  };
  QHash<quint32, TPending> Pending;
  std::deque<TPending> Retry;
  quint64 NextOffset = 0;
  bool AtEnd = false;
  qint64 Done = 0;
  qsizetype Window = InitialWindow;
  for (;;) {
    while (Pending.size() < Window && (!Retry.empty() || !AtEnd)) {
      TPending Piece{NextOffset, FReadSize};
      if (!Retry.empty()) {
        Piece = Retry.front();
        Retry.pop_front();
      } else {
        NextOffset += FReadSize;
      }
      const quint32 Id = NextRequestId();
      SendPacket(TPacket(ptRead, Handle.size() + 32)
                     .AddUInt32(Id)
                     .AddBlob(Handle)
                     .AddUInt64(Piece.Offset)
                     .AddUInt32(Piece.Len)
                     .Finish());
      Pending.insert(Id, Piece);
    }
    if (Pending.isEmpty())
      return;
    auto [Reply, Piece] = AwaitPending(Pending);
    if (Reply.Type == ptStatus && TReader(Reply.Payload).ReadUInt32() == fxEof) {
      AtEnd = true;
      continue;
    }
    if (Reply.Type != ptData)
      UnexpectedReply(Reply);
    const QByteArrayView Data = Reply.Payload.ReadBlob();
    if (Data.size() > qsizetype(Piece.Len))
      throw ESftpError(Translate(QStringLiteral("Sftp.DataTooLong")));
    // No data is no progress: asking again could go on for ever, so it ends the file like EOF.
    if (Data.isEmpty()) {
      AtEnd = true;
      continue;
    }
    WriteDownloaded(File, Data, qint64(Piece.Offset));
    Done += Data.size();
    if (Data.size() < qsizetype(Piece.Len))
      Retry.push_back({Piece.Offset + quint64(Data.size()), Piece.Len - quint32(Data.size())});
    else
      Window = std::min(Window + 1, MaxWindow);
    if (OnProgress)
      OnProgress(Done);
  }
}

void TSftpSession::Upload(const QString& LocalFile, const QString& RemoteFile, const TRemoteProgress& OnProgress,
                          bool& Created) {
  TRegularFile File(EncodeFileName(LocalFile));
  if (!File.IsOpen())
    throw Exception(TranslateFmt(QStringLiteral("Sftp.LocalOpenFailed"), {QuotedName(LocalFile)}));
  const QByteArray Handle = OpenHandle(ptOpen, OpenBody(RemoteFile, OpenWriteCreateTruncate));
  Created = true;
  UseHandle(Handle, [&] { WriteRemoteFile(Handle, File, LocalFile, OnProgress); });
  SetRemoteTime(LocalFile, RemoteFile);
}

void TSftpSession::WriteRemoteFile(const QByteArray& Handle, TRegularFile& File, const QString& LocalFile,
                                   const TRemoteProgress& OnProgress) {
  QHash<quint32, qint64> Pending;
  quint64 Offset = 0;
  bool AtEnd = false;
  qint64 Done = 0;
  qsizetype Window = InitialWindow;
  for (;;) {
    while (!AtEnd && Pending.size() < Window) {
      // The file's bytes go straight into the packet: one copy less per request.
      const quint32 Id = NextRequestId();
      TPacket Packet(ptWrite, Handle.size() + FWriteSize + 32);
      Packet.AddUInt32(Id).AddBlob(Handle).AddUInt64(Offset);
      const qsizetype N = File.Read(Packet.BlobSpace(FWriteSize), FWriteSize);
      if (N < 0)
        throw Exception(TranslateFmt(QStringLiteral("Sftp.LocalReadFailed"), {QuotedName(LocalFile), SystemErrorText(errno)}));
      if (N == 0) {
        AtEnd = true;
        break;
      }
      SendPacket(Packet.EndBlob(N).Finish());
      Pending.insert(Id, N);
      Offset += quint64(N);
    }
    if (Pending.isEmpty())
      return;
    auto [Reply, Written] = AwaitPending(Pending);
    Done += Written;
    CheckStatus(Reply);
    Window = std::min(Window + 1, MaxWindow);
    if (OnProgress)
      OnProgress(Done);
  }
}

// Both times become the local file's modification time. A server that refuses leaves the upload a
// success all the same, so the reply is read but not judged.
void TSftpSession::SetRemoteTime(const QString& LocalFile, const QString& RemoteFile) {
  TFolderItem Local;
  if (!ReadItemInfo(LocalFile, Local))
    return;
  const auto Time = quint32(Local.MTimeSec);
  Request(ptSetStat, TPacket().AddString(RemoteFile).AddUInt32(AttrTimes).AddUInt32(Time).AddUInt32(Time).Finish());
}
