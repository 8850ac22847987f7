#pragma once
// The remote session for sftp:// locations: SFTP version 3, spoken by the program itself over the
// standard input and output of the machine's ssh client. Transfers are pipelined: many reads or writes
// are in flight at once, so a link's latency does not bound its speed.

#include "uRemote.h"
#include "uSftpPacket.h"
#include "uSshProcess.h"

#include <QHash>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class TRegularFile;

class TSftpSession : public TRemoteSession {
public:
  explicit TSftpSession(const TRemoteAddress& AAddress) : TRemoteSession(AAddress) {}
  ~TSftpSession() override;

  void Connect() override;
  void TrustHost(const TUnknownHost& Host) override;
  void Disconnect() override;
  bool IsConnected() const override;
  QList<TRemoteItem> List(const QString& Dir) override;
  bool Stat(const QString& Path, TRemoteItem& Item) override;
  bool IsLink(const QString& Path) override;
  QString RealFolder(const QString& Path) override;
  void Download(const QString& RemoteFile, TReplacementFile& Into, const TRemoteProgress& OnProgress) override;
  void Upload(const QString& LocalFile, const QString& RemoteFile, const TRemoteProgress& OnProgress,
              bool& Created) override;
  void DeleteFile(const QString& Path) override;
  void RemoveDir(const QString& Path) override;
  void MakeDir(const QString& Path) override;
  void Rename(const QString& OldPath, const QString& NewPath) override;
  // With posix-rename@openssh.com, where the server offers it, in one step.
  void RenameOver(const QString& From, const QString& To) override;
  void Abort() override;

protected:
  // The transport of a new connection; Connect gets it only here.
  virtual std::unique_ptr<TSshProcess> StartProcess(const QStringList& Args);

private:
  struct TReply {
    quint8 Type = 0;
    quint32 Id = 0;
    TReader Payload;
  };

  void Handshake();
  void ReadTransferLimits(bool Offered);
  // The permission bits of the file Path itself (a link is not followed); -1 when it is none or has none.
  qint64 FilePermissions(const QString& Path);
  void SendPacket(const QByteArray& Bytes);
  TReply ReadPacket();
  // The next reply to one of the Pending requests (ids of earlier, broken-off work are skipped),
  // taken out of Pending with what it was asked for.
  template <typename T> std::pair<TReply, T> AwaitPending(QHash<quint32, T>& Pending) {
    for (;;) {
      TReply Reply = ReadPacket();
      if (const auto It = Pending.constFind(Reply.Id); It != Pending.cend()) {
        T Asked = *It;
        Pending.erase(It);
        return {std::move(Reply), Asked};
      }
    }
  }
  [[noreturn]] void RefusePacket(TSshProcess& Process, const char* Head);
  [[noreturn]] void ConnectionLost();
  std::unique_ptr<TSshProcess> TakeProcess();
  TSshProcess* Process() const;
  quint32 NextRequestId() { return ++FRequestId; }

  TReply Request(quint8 Type, const QByteArray& Body);
  void CheckStatus(TReply& Reply);
  [[noreturn]] void UnexpectedReply(TReply& Reply);
  QByteArray OpenHandle(quint8 Type, const QByteArray& Body);
  void CloseRemoteHandle(const QByteArray& Handle);
  // Runs Work, then closes Handle; after a failure too, as far as the connection still stands.
  void UseHandle(const QByteArray& Handle, const std::function<void()>& Work);
  QString RealPath(const QString& Path);
  bool StatPath(const QString& Path, TRemoteItem& Item);

  void ReadFolder(const QByteArray& Handle, QList<TRemoteItem>& Items, QList<qsizetype>& Links);
  void ResolveLink(const QString& Dir, TRemoteItem& Item);
  void ReadRemoteFile(const QByteArray& Handle, TReplacementFile& File, const TRemoteProgress& OnProgress);
  void WriteRemoteFile(const QByteArray& Handle, TRegularFile& File, const QString& LocalFile,
                       const TRemoteProgress& OnProgress);
  void SetRemoteTime(const QString& LocalFile, const QString& RemoteFile);

  std::unique_ptr<TSshProcess> FProcess; // read and replaced under FLock
  mutable std::mutex FLock;
  quint32 FRequestId = 0;
  bool FLoggedIn = false; // the last Connect got as far as the home folder
  QByteArray FRecvBuffer;
  quint32 FReadSize = 0;  // bytes asked for by one READ
  quint32 FWriteSize = 0; // bytes sent by one WRITE
  bool FPosixRename = false; // the server offers posix-rename@openssh.com
};

// A status code as the user reads it: the text of Sftp.Status<Code> for 2 to 8, else the server's.
QString StatusMessage(quint32 Code, const QString& ServerText);
