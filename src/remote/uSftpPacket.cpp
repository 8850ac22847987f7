/*
 * Packs and unpacks SFTP fields in one byte array each. TPacket appends fields and, when framed,
 * writes its length last, once the size is known. TReader only moves forward, and its reads all
 * pass through the bounds check in Need, so fields must be taken in wire order and unwanted ones
 * read too.
 */
#include "uSftpPacket.h"

#include "uLang.h"
#include "uPlatformNames.h"
#include "uPlatformText.h"

#include <QStringDecoder>
#include <QtEndian>

TPacket::TPacket(quint8 Type, qsizetype Reserve) : FFramed(true) {
  FData.reserve(Reserve);
  // Four placeholder bytes that Finish overwrites with the length.
  FData.fill('\0', 4);
  AddByte(Type);
}

TPacket& TPacket::AddByte(quint8 B) {
  FData.append(char(B));
  return *this;
}

TPacket& TPacket::AddUInt32(quint32 V) {
  const quint32 Big = qToBigEndian(V);
  return AddBytes(QByteArrayView(reinterpret_cast<const char*>(&Big), sizeof(Big)));
}

TPacket& TPacket::AddUInt64(quint64 V) {
  const quint64 Big = qToBigEndian(V);
  return AddBytes(QByteArrayView(reinterpret_cast<const char*>(&Big), sizeof(Big)));
}

TPacket& TPacket::AddBytes(QByteArrayView Bytes) {
  FData.append(Bytes);
  return *this;
}

TPacket& TPacket::AddBlob(QByteArrayView Bytes) { return AddUInt32(quint32(Bytes.size())).AddBytes(Bytes); }

TPacket& TPacket::AddString(const QString& S) { return AddBlob(EncodeFileName(S)); }

// The pointer holds only until the packet next changes. EndBlob must come before any other field,
// because it cuts the packet off behind the bytes used.
char* TPacket::BlobSpace(qsizetype Max) {
  FBlobAt = FData.size();
  FData.resize(FBlobAt + 4 + Max);
  return FData.data() + FBlobAt + 4;
}

TPacket& TPacket::EndBlob(qsizetype Used) {
  FData.resize(FBlobAt + 4 + Used);
  qToBigEndian(quint32(Used), FData.data() + FBlobAt);
  return *this;
}

QByteArray TPacket::Finish() {
  // The length doesn't count its own four bytes: a type byte and one uint32 make 9 bytes in all
  // and a length of 5.
  if (FFramed)
    qToBigEndian(quint32(FData.size() - 4), FData.data());
  return FData;
}

QByteArray TPacket::Payload(std::initializer_list<QString> Strings) {
  TPacket Body;
  for (const QString& S : Strings)
    Body.AddString(S);
  return Body.Finish();
}

const char* TReader::Need(qint64 N) {
  // N is 64 bits wide so that a count of up to 2^32 - 1 from the server can't turn negative and
  // slip past the check.
  if (N < 0 || FPos + N > FData.size())
    throw ESftpError(Translate(QStringLiteral("Sftp.ShortReply")));
  const char* At = FData.constData() + FPos;
  FPos += qsizetype(N);
  return At;
}

quint32 TReader::ReadUInt32() { return qFromBigEndian<quint32>(Need(4)); }

quint64 TReader::ReadUInt64() { return qFromBigEndian<quint64>(Need(8)); }

QByteArrayView TReader::ReadBlob() {
  const quint32 Count = ReadUInt32();
  return QByteArrayView(Need(Count), Count);
}

QString TReader::ReadString() {
  const QByteArrayView Bytes = ReadBlob();
  QStringDecoder Decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  const QString Text = Decoder.decode(Bytes);
  return Decoder.hasError() ? DecodeAnsi(Bytes.toByteArray()) : Text;
}

QString TReader::ReadName() { return DecodeFileName(ReadBlob()); }

quint32 TReader::ReadAttrs(TRemoteItem& Item) {
  // The flags tell which fields follow, in this fixed order; skipping one that is present would
  // shift all later reads.
  const quint32 Flags = ReadUInt32();
  if (Flags & AttrSize)
    Item.Size = qint64(ReadUInt64());
  if (Flags & AttrOwner)
    Need(8);
  quint32 Permissions = 0;
  if (Flags & AttrPermissions)
    Permissions = ReadUInt32();
  if (Flags & AttrTimes) {
    ReadUInt32(); // access time
    Item.Time = UnixToDateTime(ReadUInt32());
  }
  // A huge count can't loop for long: each pair takes at least 8 bytes, so Need throws once the
  // reply runs out.
  if (Flags & AttrExtended)
    for (quint32 Count = ReadUInt32(); Count > 0; --Count) {
      ReadBlob();
      ReadBlob();
    }
  // Without a permission word the type bits are 0, so the item counts as no folder.
  Item.IsDir = (Permissions & TypeMask) == TypeFolder;
  // A folder's size is the server's bookkeeping, not bytes to transfer; a size past 2^63 is nonsense.
  if (Item.IsDir || Item.Size < 0)
    Item.Size = 0;
  return Permissions;
}
