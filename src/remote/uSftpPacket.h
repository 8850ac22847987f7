#pragma once
// SFTP version 3 on the wire: building one outgoing packet, reading the fields of one reply. Every
// integer is big-endian; a string is a uint32 byte count and the bytes. Names and paths are bytes
// (EncodeFileName / DecodeFileName), so a name that is not UTF-8 goes back exactly as it came.

#include "uRemote.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>

enum TSftpPacketType : quint8 {
  ptInit = 1,
  ptVersion = 2,
  ptOpen = 3,
  ptClose = 4,
  ptRead = 5,
  ptWrite = 6,
  ptLStat = 7,
  ptSetStat = 9,
  ptOpenDir = 11,
  ptReadDir = 12,
  ptRemove = 13,
  ptMkDir = 14,
  ptRmDir = 15,
  ptRealPath = 16,
  ptStat = 17,
  ptRename = 18,
  ptStatus = 101,
  ptHandle = 102,
  ptData = 103,
  ptName = 104,
  ptAttrs = 105,
  ptExtended = 200,
  ptExtendedReply = 201,
};

enum TSftpStatus : quint32 { fxOk = 0, fxEof = 1, fxNoSuchFile = 2, fxPermissionDenied = 3 };

// Open flags.
inline constexpr quint32 OpenRead = 0x01;
inline constexpr quint32 OpenWriteCreateTruncate = 0x02 | 0x08 | 0x10;

// Attribute flags.
inline constexpr quint32 AttrSize = 0x01;
inline constexpr quint32 AttrOwner = 0x02;
inline constexpr quint32 AttrPermissions = 0x04;
inline constexpr quint32 AttrTimes = 0x08;
inline constexpr quint32 AttrExtended = 0x80000000;

// The file-type bits of a permission word.
inline constexpr quint32 TypeMask = 0xF000;
inline constexpr quint32 TypeFolder = 0x4000;
inline constexpr quint32 TypeFile = 0x8000;
inline constexpr quint32 TypeLink = 0xA000;

// A failure the server reported (Code: its status code) or a reply the client cannot use (Code 0).
class ESftpError : public Exception {
public:
  explicit ESftpError(QString Message, int ACode = 0) : Exception(std::move(Message)), Code(ACode) {}
  int Code;
};

// One outgoing packet, or (default-constructed) the fields of a request body without the frame.
class TPacket {
public:
  TPacket() = default;
  // A packet of Type: room for the length, which Finish fills in, then the type byte.
  explicit TPacket(quint8 Type, qsizetype Reserve = 256);

  TPacket& AddByte(quint8 B);
  TPacket& AddUInt32(quint32 V);
  TPacket& AddUInt64(quint64 V);
  TPacket& AddBytes(QByteArrayView Bytes);
  // A string field of raw bytes (handles, file data).
  TPacket& AddBlob(QByteArrayView Bytes);
  // A string field holding a name or path.
  TPacket& AddString(const QString& S);
  // Room for a string field of at most Max bytes, to be filled in place (file data read straight into
  // the packet); EndBlob gives the bytes used.
  char* BlobSpace(qsizetype Max);
  TPacket& EndBlob(qsizetype Used);

  // The bytes; a framed packet gets its length first.
  QByteArray Finish();

  // The string fields of a path request.
  static QByteArray Payload(std::initializer_list<QString> Strings);

private:
  QByteArray FData;
  bool FFramed = false;
  qsizetype FBlobAt = 0; // where the length of the field in BlobSpace goes
};

// The fields of one reply, read in order. Every read past the end throws ESftpError: a short reply
// from a server is an error, never a read of memory beyond it.
class TReader {
public:
  TReader() = default;
  // The fields of Data from Start on.
  TReader(const QByteArray& Data, qsizetype Start) : FData(Data), FPos(Start) {}

  quint32 ReadUInt32();
  quint64 ReadUInt64();
  // The bytes of a string field; valid while this reader lives.
  QByteArrayView ReadBlob();
  // A message: UTF-8, or Windows-1252 where the bytes are not UTF-8.
  QString ReadString();
  // A name or path.
  QString ReadName();
  // Attributes into Item (Size, IsDir, Time); returns the permission word, 0 when absent.
  quint32 ReadAttrs(TRemoteItem& Item);
  bool AtEnd() const { return FPos >= FData.size(); }

private:
  const char* Need(qint64 N);

  QByteArray FData;
  qsizetype FPos = 0;
};
