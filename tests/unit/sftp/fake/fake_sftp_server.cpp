// An SFTP server for the protocol tests that misbehaves on request. It stands in for the ssh client
// itself (PARLANE_SSH names it; the arguments are ignored) and serves local files by their absolute
// paths. FAKE_SFTP_MODE picks the misbehaviour:
//   version=N      VERSION N instead of 3          notversion   a STATUS where VERSION belongs
//   emptyversion   a VERSION without its number    hugefirst    a first packet of 5 MiB
//   text           a login banner before VERSION   limits=R/W   offers limits@openssh.com, R and W
//   short          DATA of half the asked length   long         DATA longer than asked
//   emptydata      an empty DATA at the end of a file instead of EOF
//   zerostat       a packet of length 0 for STAT   hugestat     a 5 MiB packet header for STAT
//   attrsnosize    ATTRS that lack their size      latin1status a STATUS 99 with a Latin-1 message
//   badnames       a listing with names that are no single names
//   links          a listing of links: to a folder, to a target it may not look at, to nothing, and "."
//   hugesizes      STAT gives every file the size 2^63 - 1
//   endless        READDIR never ends: every reply names another thousand entries
//   dropread       the connection ends right after the first DATA reply
//   dropwrite      the connection ends at the first WRITE, before it is done
// REMOVE, RENAME (never over an existing name, as version 3 says), LSTAT and SETSTAT act on the files.
// FAKE_SFTP_LOG names a file that gets one line per READ and WRITE: "READ offset length".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string Mode;

bool Has(const char* Flag) { return Mode.find(Flag) != std::string::npos; }

std::string Value(const char* Flag) {
  const size_t At = Mode.find(Flag);
  return At == std::string::npos ? std::string() : Mode.substr(At + strlen(Flag));
}

bool ReadFully(void* Into, size_t N) {
  auto* P = static_cast<char*>(Into);
  while (N > 0) {
    const ssize_t Got = read(0, P, N);
    if (Got <= 0)
      return false;
    P += Got;
    N -= size_t(Got);
  }
  return true;
}

void WriteFully(const std::string& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = write(1, Bytes.data() + Done, Bytes.size() - Done);
    if (N <= 0)
      std::exit(1);
    Done += size_t(N);
  }
}

void Log(const char* Kind, uint64_t Offset, size_t Length) {
  if (const char* Path = getenv("FAKE_SFTP_LOG"))
    if (FILE* F = fopen(Path, "a")) {
      fprintf(F, "%s %llu %zu\n", Kind, static_cast<unsigned long long>(Offset), Length);
      fclose(F);
    }
}

struct TOut {
  std::string Data;
  TOut& U8(uint8_t V) {
    Data += char(V);
    return *this;
  }
  TOut& U32(uint32_t V) {
    for (int Shift = 24; Shift >= 0; Shift -= 8)
      Data += char((V >> Shift) & 0xFF);
    return *this;
  }
  TOut& U64(uint64_t V) { return U32(uint32_t(V >> 32)).U32(uint32_t(V)); }
  TOut& Str(const std::string& S) {
    U32(uint32_t(S.size()));
    Data += S;
    return *this;
  }
};

void Send(const TOut& Body) { WriteFully(TOut().U32(uint32_t(Body.Data.size())).Data + Body.Data); }

struct TIn {
  std::string Data;
  size_t Pos = 0;
  uint8_t U8() { return uint8_t(Data.at(Pos++)); }
  uint32_t U32() {
    uint32_t V = 0;
    for (int I = 0; I < 4; ++I)
      V = V << 8 | U8();
    return V;
  }
  uint64_t U64() {
    const uint64_t High = U32();
    return High << 32 | U32();
  }
  std::string Str() {
    const uint32_t N = U32();
    std::string S = Data.substr(Pos, N);
    Pos += N;
    return S;
  }
};

TOut Reply(uint8_t Type, uint32_t Id) { return TOut().U8(Type).U32(Id); }

void Status(uint32_t Id, uint32_t Code, const std::string& Message = std::string()) {
  Send(Reply(101, Id).U32(Code).Str(Message).Str(""));
}

void Version() {
  if (Has("text"))
    WriteFully("Welcome to the server!\r\nLast login: yesterday\n");
  if (Has("hugefirst"))
    WriteFully(TOut().U32(5 * 1024 * 1024).U8(2).U32(3).Data);
  else if (Has("notversion"))
    Status(0, 4);
  else if (Has("emptyversion"))
    Send(TOut().U8(2));
  else {
    TOut Out = TOut().U8(2).U32(Has("version=") ? uint32_t(std::stoul(Value("version="))) : 3);
    if (Has("limits="))
      Out.Str("limits@openssh.com").Str("1");
    Send(Out.Str("other@example.org").Str("x"));
  }
}

void Limits(uint32_t Id) {
  const std::string Sizes = Value("limits=");
  const uint64_t Read = std::stoull(Sizes), Write = std::stoull(Sizes.substr(Sizes.find('/') + 1));
  Send(Reply(201, Id).U64(4 * 1024 * 1024).U64(Read).U64(Write).U64(0));
}

bool EndsWith(const std::string& S, const char* End) {
  return S.size() >= strlen(End) && S.compare(S.size() - strlen(End), std::string::npos, End) == 0;
}

TOut Attrs(TOut Out, const struct stat& St) {
  return Out.U32(0x1 | 0x4 | 0x8).U64(uint64_t(St.st_size)).U32(St.st_mode).U32(uint32_t(St.st_atime)).U32(
      uint32_t(St.st_mtime));
}

void StatPath(uint32_t Id, const std::string& Path) {
  struct stat St {};
  if (Has("zerostat"))
    WriteFully(TOut().U32(0).Data);
  else if (Has("hugestat"))
    WriteFully(TOut().U32(5 * 1024 * 1024).U8(105).U32(Id).Data);
  else if (Has("attrsnosize"))
    Send(Reply(105, Id).U32(0x1));
  else if (Has("links") && EndsWith(Path, "/to-dir"))
    Send(Reply(105, Id).U32(0x4).U32(040755));
  else if (Has("links") && EndsWith(Path, "/denied"))
    Status(Id, 3, "Permission denied");
  else if (Has("latin1status"))
    Status(Id, 99, "Zugriff f\xfcr M\xfcller verweigert");
  else if (stat(Path.c_str(), &St) != 0)
    Status(Id, 2, "No such file");
  else if (Has("hugesizes"))
    Send(Reply(105, Id).U32(0x1 | 0x4).U64(0x7FFFFFFFFFFFFFFF).U32(St.st_mode));
  else
    Send(Attrs(Reply(105, Id), St));
}

void ListNames(uint32_t Id) {
  const bool Links = Has("links");
  const std::vector<std::string> Names =
      Links ? std::vector<std::string>{".", "to-dir", "denied", "gone"}
            : std::vector<std::string>{".", "..", "good", "a/b", "..", std::string("nul\0x", 5), "", "fine\xff"};
  TOut Out = Reply(104, Id).U32(uint32_t(Names.size()));
  for (const std::string& Name : Names)
    Out.Str(Name).Str(Name).U32(0x4).U32(Links ? 0120777 : 0100644);
  Send(Out);
}

void EndlessNames(uint32_t Id) {
  static uint64_t Next = 0;
  TOut Out = Reply(104, Id).U32(1000);
  for (int I = 0; I < 1000; ++I) {
    const std::string Name = "e" + std::to_string(Next++);
    Out.Str(Name).Str(Name).U32(0x4).U32(0100644);
  }
  Send(Out);
}

std::string ReadData(int Fd, uint64_t Offset, uint32_t Length) {
  std::string Data(Length + (Has("long") ? 10 : 0), '\0');
  const ssize_t N = pread(Fd, Data.data(), Data.size(), off_t(Offset));
  Data.resize(N > 0 ? size_t(N) : 0);
  if (Has("short") && Data.size() > 1)
    Data.resize(Data.size() / 2);
  return Data;
}

} // namespace

int main() {
  Mode = getenv("FAKE_SFTP_MODE") ? getenv("FAKE_SFTP_MODE") : "";
  std::map<std::string, int> Handles;
  int NextHandle = 0;
  bool ListSent = false;
  for (;;) {
    uint8_t Head[4];
    if (!ReadFully(Head, 4))
      return 0;
    TIn In;
    In.Data.resize(size_t(Head[0]) << 24 | size_t(Head[1]) << 16 | size_t(Head[2]) << 8 | Head[3]);
    if (!ReadFully(In.Data.data(), In.Data.size()))
      return 0;
    const uint8_t Type = In.U8();
    if (Type == 1) {
      Version();
      continue;
    }
    const uint32_t Id = In.U32();
    switch (Type) {
    case 3: { // OPEN
      const std::string Path = In.Str();
      const uint32_t Flags = In.U32();
      const int Fd = open(Path.c_str(), Flags & 0x02 ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY, 0644);
      if (Fd < 0) {
        Status(Id, 2, "No such file");
        break;
      }
      const std::string Handle = "h" + std::to_string(NextHandle++);
      Handles[Handle] = Fd;
      Send(Reply(102, Id).Str(Handle));
      break;
    }
    case 4: // CLOSE
      if (Handles.count(In.Str()))
        Status(Id, 0);
      else
        Status(Id, 4, "bad handle");
      break;
    case 5: { // READ
      const int Fd = Handles[In.Str()];
      const uint64_t Offset = In.U64();
      const uint32_t Length = In.U32();
      Log("READ", Offset, Length);
      const std::string Data = ReadData(Fd, Offset, Length);
      if (Data.empty() && !Has("emptydata"))
        Status(Id, 1, "EOF");
      else
        Send(Reply(103, Id).Str(Data));
      if (Has("dropread"))
        return 0;
      break;
    }
    case 6: { // WRITE
      const int Fd = Handles[In.Str()];
      const uint64_t Offset = In.U64();
      const std::string Data = In.Str();
      Log("WRITE", Offset, Data.size());
      if (Has("dropwrite"))
        return 0;
      Status(Id, pwrite(Fd, Data.data(), Data.size(), off_t(Offset)) == ssize_t(Data.size()) ? 0 : 4);
      break;
    }
    case 11: // OPENDIR
      Send(Reply(102, Id).Str("dir"));
      break;
    case 12: // READDIR
      if (Has("endless"))
        EndlessNames(Id);
      else if ((Has("badnames") || Has("links")) && !std::exchange(ListSent, true))
        ListNames(Id);
      else
        Status(Id, 1, "EOF");
      break;
    case 16: // REALPATH
      Send(Reply(104, Id).U32(1).Str("/").Str("/").U32(0));
      break;
    case 17: // STAT
      StatPath(Id, In.Str());
      break;
    case 7: { // LSTAT
      struct stat St {};
      if (lstat(In.Str().c_str(), &St) != 0)
        Status(Id, 2, "No such file");
      else
        Send(Attrs(Reply(105, Id), St));
      break;
    }
    case 13: // REMOVE
      Status(Id, unlink(In.Str().c_str()) == 0 ? 0 : 2, "remove");
      break;
    case 18: { // RENAME
      const std::string From = In.Str(), To = In.Str();
      const bool Done = link(From.c_str(), To.c_str()) == 0 && unlink(From.c_str()) == 0;
      Status(Id, Done ? 0 : 4, Done ? "" : "the target exists");
      break;
    }
    case 200: // EXTENDED
      if (In.Str() == "limits@openssh.com" && Has("limits="))
        Limits(Id);
      else
        Status(Id, 8, "Unsupported");
      break;
    default:
      Status(Id, 0);
      break;
    }
  }
}
