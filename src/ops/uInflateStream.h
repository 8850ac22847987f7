#pragma once
// The decompressed bytes of a gzip file (members one after another, as gzip writes them), read in order.
// zlib inflates; the CRC-32 of each member is computed with libdeflate's, which is several times faster
// than zlib's own (a fifth of a listing's time went into it), and checked against the trailer with the
// length, as gzip does.

#include <QByteArray>
#include <memory>

class TRegularFile;
struct z_stream_s;

class TInflateStream {
public:
  // The compressed file is read in pieces of this size.
  static constexpr qsizetype InputPiece = 256 * 1024;

  // Reads File (which stays the caller's) from where it stands.
  explicit TInflateStream(TRegularFile& File);
  ~TInflateStream();
  TInflateStream(const TInflateStream&) = delete;
  TInflateStream& operator=(const TInflateStream&) = delete;

  // Up to Max decompressed bytes; 0 at the end of the last member. Throws Exception when the data are
  // damaged, the file cannot be read or the stream breaks off inside a member.
  qsizetype Read(char* Into, qsizetype Max);

private:
  bool FillInput();
  void CheckTrailer() const;

  TRegularFile& FFile;
  std::unique_ptr<z_stream_s> FStream;
  // The last bytes read before the current piece stand in front of it, so the member's trailer is
  // always the TrailerSize bytes before next_in when the member ends.
  QByteArray FInput;
  quint32 FCrc = 0;
  quint32 FSize = 0; // of the member, modulo 2^32 as the trailer holds it
  bool FEnded = false;    // the last member ended with the file
  bool FInMember = false; // a member has begun and not ended
  bool FMemberSeen = false;
};
