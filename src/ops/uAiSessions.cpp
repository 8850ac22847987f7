/*
 * Finds the saved sessions of an assistant program for one folder by matching text in its JSON
 * lines, without a JSON parser. ListAiSessions picks the store by kind, a lister gathers candidate
 * files, and a Parse function turns one file into a TAiSession or rejects it. Both parsers take
 * the folder and first prompt from the head of a file and the latest texts from its tail, then let
 * FinishSession settle Title and LastPrompt. Nothing is cached, so a listing reads the disk anew.
 */
#include "uAiSessions.h"

#include "uHex.h"
#include "uLaunchers.h"
#include "uNameMasks.h"
#include "uPlatformEntries.h"
#include "uPlatformFolders.h"
#include "uPlatformListing.h"
#include "uPlatformPaths.h"
#include "uRegularFile.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qint64 HeadBytes = 131072;
constexpr qint64 TailBytes = 262144;
// Counted in UTF-16 units with the closing ellipsis included, so a cut text keeps at most 199
// units of its own.
constexpr qsizetype MaxText = 200;
constexpr qsizetype LongNameCut = 150;
// Limits the files opened, whichever folder they belong to: a session older than the 400 newest is
// not found even if it belongs to the folder asked for.
constexpr int MaxCodexFiles = 400;
constexpr char16_t Ellipsis = u'\u2026';
const QString LongPathPrefix = QStringLiteral("\\\\?\\");

// The project-folder store (claude).
const char* const ProjectConfigVariable = "CLAUDE_CONFIG_DIR";
const QString ProjectConfigFolder = QStringLiteral(".claude");
const QString ProjectsFolder = QStringLiteral("projects");
const QString ProjectMask = QStringLiteral("*.jsonl");
// The markers are compared as raw text, so they match only JSON written without blanks around the
// colon.
const QString ProjectCwdMarker = QStringLiteral("\"cwd\":\"");
// A typed prompt; tool results are user messages too, but with a list as their content.
const QString ProjectUserMarker = QStringLiteral("\"message\":{\"role\":\"user\",\"content\":\"");
const QString ProjectTextKey = QStringLiteral("content");
// Tested with startsWith: the line must open with the type member, so a prompt that merely quotes
// such text is not taken for a summary.
const QString SummaryPrefix = QStringLiteral("{\"type\":\"summary\"");
const QString SummaryKey = QStringLiteral("summary");

// The session tree (codex).
const char* const CodexHomeVariable = "CODEX_HOME";
const QString CodexHomeFolder = QStringLiteral(".codex");
const QString CodexSessionsFolder = QStringLiteral("sessions");
const QString CodexMask = QStringLiteral("rollout-*.jsonl");
const QString CodexUserMarker = QStringLiteral("\"type\":\"user_message\"");
const QString CodexTextKey = QStringLiteral("message");
const QString IdKey = QStringLiteral("id");
const QString CwdKey = QStringLiteral("cwd");
constexpr qsizetype UuidLength = 36;

QString ProjectKind() { return AssistantProgramNames()[0]; }
QString CodexKind() { return AssistantProgramNames()[1]; }

// A variable that is set replaces the whole home part: CODEX_HOME=/x gives /x/sessions, while
// unset or empty gives .codex/sessions below the home folder.
QString StoreRoot(const char* Variable, const QString& HomeFolder, const QString& Sub) {
  QString Root = qEnvironmentVariable(Variable);
  if (Root.isEmpty())
    Root = HomeDir() + u'/' + HomeFolder;
  return Root + u'/' + Sub;
}

QStringList Lines(const QString& Text) { return Text.split(u'\n'); }

// The identifier goes onto the resume command line: one that the program could take for an
// option, or that holds anything but letters, digits, '-', '_' and '.', is not a session of its own.
bool IsSessionId(const QString& Id) {
  // The empty test is needed because all_of is true for an empty range.
  if (Id.isEmpty() || Id.startsWith(u'-'))
    return false;
  return std::all_of(Id.begin(), Id.end(), [](QChar C) {
    return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'-' || C == u'_' ||
           C == u'.';
  });
}

QString WithoutFolderEnd(QString Path) {
  // The size test keeps the root folder "/" from becoming an empty string.
  while (Path.size() > 1 && Path.endsWith(u'/'))
    Path.chop(1);
  return Path;
}

// The UTF-16 code unit of four hexadecimal digits; -1 when they are not.
int HexUnit(QStringView Digits) {
  if (Digits.size() != 4)
    return -1;
  int Unit = 0;
  for (const QChar C : Digits) {
    const int D = HexDigitValue(C);
    if (D < 0)
      return -1;
    // "00e9" runs through 0, 0, 14 and 14 * 16 + 9 = 233. Four digits give at most 65535, so the
    // result fits one char16_t.
    Unit = Unit * 16 + D;
  }
  return Unit;
}

// The message text of the first line, in the order of Range, that holds Marker and a non-empty text.
template <typename TRange> QString FirstMessage(const TRange& Range, const QString& Marker, const QString& Key) {
  // A line that has the marker but yields no text does not end the search; the next match gets its
  // turn.
  for (const QString& Line : Range)
    if (Line.contains(Marker))
      if (QString Text = JsonStringValue(Line, Key); !Text.isEmpty())
        return Text;
  return {};
}

bool IsLineBreak(QChar C) {
  return C == u'\n' || C == u'\r' || C == u'\v' || C == u'\f' || C == u'\u0085' || C == u'\u2028' ||
         C == u'\u2029';
}

QStringList Reversed(QStringList List) {
  std::reverse(List.begin(), List.end());
  return List;
}

// The entries of Folder; none when it cannot be read.
QList<TDirEntry> EntriesOf(const QString& Folder) {
  QList<TDirEntry> Entries;
  ReadFolderEntries(Folder, Entries);
  return Entries;
}

bool IsFileMatching(const TDirEntry& E, const QString& Mask) { return E.Kind == ekFile && MatchesMask(E.Name, Mask); }

// Every session file below Folder (the store's YYYY/MM/DD folders), by name and path.
void CollectCodexFiles(const QString& Folder, QList<std::pair<QString, QString>>& Files) {
  for (const TDirEntry& E : EntriesOf(Folder)) {
    const QString Path = Folder + u'/' + E.Name;
    if (E.Kind == ekFolder)
      CollectCodexFiles(Path, Files);
    else if (IsFileMatching(E, CodexMask))
      Files.append({E.Name, Path});
  }
}

// The file's name without its last extension.
QString BaseNameOf(const QString& FileName) {
  const QString Name = LastComponent(FileName);
  const qsizetype Dot = Name.lastIndexOf(u'.');
  // A dot at position 0 does not count as an extension, so ".jsonl" stays whole.
  return Dot > 0 ? Name.left(Dot) : Name;
}


} // namespace

bool SupportsSessions(const QString& Kind) { return Kind == ProjectKind() || Kind == CodexKind(); }

QList<TAiSession> ListAiSessions(const QString& Kind, const QString& Dir) {
  QList<TAiSession> List;
  // The listers append to List as they go, so what was found before an exception is still sorted
  // and returned.
  try {
    if (Kind == ProjectKind())
      ListProjectSessions(Dir, List);
    else if (Kind == CodexKind())
      ListCodex(Dir, List);
  } catch (...) { // an unreadable store ends the list with what was found
  }
  std::stable_sort(List.begin(), List.end(),
                   [](const TAiSession& A, const TAiSession& B) { return A.Modified > B.Modified; });
  return List;
}

void ListProjectSessions(const QString& Dir, QList<TAiSession>& List) {
  const QString Root = StoreRoot(ProjectConfigVariable, ProjectConfigFolder, ProjectsFolder);
  if (!IsFolder(Root))
    return;
  const QString Name = ProjectFolderName(Dir);
  QStringList Candidates;
  // An exact folder name settles the choice; the comparison by beginning is a fallback for names
  // over 150 characters.
  if (IsFolder(Root + u'/' + Name))
    Candidates << Root + u'/' + Name;
  else if (Name.size() > LongNameCut) {
    // The program shortens very long folder names; such a folder is known by its beginning.
    const QString Start = Name.left(LongNameCut);
    // Several folders may share the first 150 characters. They are all read, and
    // ParseProjectSession drops the sessions whose stored folder is a different one.
    for (const TDirEntry& Sub : EntriesOf(Root))
      if (Sub.Kind == ekFolder && Sub.Name.left(LongNameCut).compare(Start, Qt::CaseInsensitive) == 0)
        Candidates << Root + u'/' + Sub.Name;
  }
  for (const QString& Folder : Candidates)
    for (const TDirEntry& File : EntriesOf(Folder))
      if (TAiSession S; IsFileMatching(File, ProjectMask) && ParseProjectSession(Folder + u'/' + File.Name, Dir, S))
        List.append(S);
}

void ListCodex(const QString& Dir, QList<TAiSession>& List) {
  const QString Root = StoreRoot(CodexHomeVariable, CodexHomeFolder, CodexSessionsFolder);
  if (!IsFolder(Root))
    return;
  // File name first: the names begin with the session's start time, so this is newest first.
  QList<std::pair<QString, QString>> Files;
  // The whole tree has to be collected before sorting, since the limit below must fall on the
  // oldest names.
  CollectCodexFiles(Root, Files);
  std::sort(Files.begin(), Files.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  for (qsizetype I = 0; I < std::min<qsizetype>(Files.size(), MaxCodexFiles); ++I)
    if (TAiSession S; ParseCodexSession(Files[I].second, Dir, S))
      List.append(S);
}

QString ProjectFolderName(const QString& Dir) {
  // The mapping loses information: "/a/b-c" and "/a/b/c" both give "-a-b-c". That is why the
  // parser still compares the folder stored in the session.
  QString Name = WithoutFolderEnd(Dir);
  for (QChar& C : Name)
    if (!((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9')))
      C = u'-';
  return Name;
}

bool SameFolder(const QString& A, const QString& B) {
  auto Plain = [](QString P) {
    if (P.startsWith(LongPathPrefix))
      P.remove(0, LongPathPrefix.size());
    return WithoutFolderEnd(P);
  };
  return Plain(A).compare(Plain(B), Qt::CaseInsensitive) == 0;
}

// The slice is cut by bytes, so its outer line may be incomplete and a character split at the cut
// decodes to replacement characters. Callers must cope with a broken first or last line.
QString ReadFilePart(const QString& FileName, bool FromEnd, qint64 MaxBytes) {
  QByteArray Data;
  return ReadFileSlice(FileName, FromEnd, MaxBytes, Data) ? QString::fromUtf8(Data) : QString();
}

QString JsonStringValue(const QString& Line, const QString& Key) {
  // For the key cwd this looks for "cwd":" with its quotes. Quotes inside a JSON string are
  // escaped, so the same words within a message do not match.
  const QString Member = u'"' + Key + QStringLiteral("\":\"");
  const qsizetype At = Line.indexOf(Member);
  if (At < 0)
    return {};
  QString Value;
  for (qsizetype I = At + Member.size(); I < Line.size(); ++I) {
    const QChar C = Line[I];
    if (C == u'"')
      return Value;
    // A backslash at the very end of the line is kept as a character; the loop then ends without a
    // closing quote and the result is empty.
    if (C != u'\\' || I + 1 == Line.size()) {
      Value += C;
      continue;
    }
    const QChar E = Line[++I];
    if (E == u'n' || E == u'r' || E == u't')
      Value += u' ';
    else if (E == u'u') {
      if (const int Unit = HexUnit(QStringView(Line).mid(I + 1, 4)); Unit >= 0)
        Value += QChar(char16_t(Unit));
      // The four digits are skipped even when they are invalid, in which case nothing is added. A
      // character beyond U+FFFF comes as two escapes, whose units join up in Value.
      I += 4;
    } else
      Value += E;
  }
  return {};
}

QString CleanSessionText(const QString& S) {
  // One line: a line break of any kind (an escaped one reaches here as the character) is a blank.
  QString Text = S;
  for (QChar& C : Text)
    if (IsLineBreak(C))
      C = u' ';
  Text = Text.trimmed();
  // One replace pass only halves a run: four blanks become two, then one, so it repeats until no
  // pair is left.
  while (Text.contains(QStringLiteral("  ")))
    Text.replace(QStringLiteral("  "), QStringLiteral(" "));
  if (Text.size() <= MaxText)
    return Text;
  // Never half a character: a cut inside a surrogate pair leaves it out whole.
  qsizetype Keep = MaxText - 1;
  // Keep is 199 here, so the last unit kept is at index 198. If that is the first half of a pair,
  // 198 units and the ellipsis remain.
  if (Text[Keep - 1].isHighSurrogate())
    --Keep;
  return Text.left(Keep) + Ellipsis;
}

void FinishSession(TAiSession& S, const QString& FirstPrompt) {
  // Cleaning comes before the tests, so a title of blanks counts as empty, and prompts that differ
  // only in spacing or beyond the cut compare as equal.
  S.Title = CleanSessionText(S.Title);
  S.LastPrompt = CleanSessionText(S.LastPrompt);
  if (S.Title.isEmpty())
    S.Title = CleanSessionText(FirstPrompt);
  if (S.Title.isEmpty())
    S.Title = S.LastPrompt;
  if (S.LastPrompt == S.Title)
    S.LastPrompt.clear();
}

bool ParseProjectSession(const QString& FileName, const QString& Dir, TAiSession& S) {
  S = {};
  S.Id = BaseNameOf(FileName);
  if (!IsSessionId(S.Id))
    return false;
  S.Modified = ModifiedTime(FileName);
  QString Cwd, First;
  // The first line with a folder and the first with a typed prompt may be different lines, so both
  // are sought in one pass that stops when it has them.
  for (const QString& Line : Lines(ReadFilePart(FileName, false, HeadBytes))) {
    if (Cwd.isEmpty() && Line.contains(ProjectCwdMarker))
      Cwd = JsonStringValue(Line, CwdKey);
    if (First.isEmpty() && Line.contains(ProjectUserMarker))
      First = JsonStringValue(Line, ProjectTextKey);
    if (!Cwd.isEmpty() && !First.isEmpty())
      break;
  }
  // A session that states no folder is accepted here, because the name of its project folder has
  // already matched.
  if (!Cwd.isEmpty() && !SameFolder(Cwd, Dir))
    return false;
  const QStringList Tail = Lines(ReadFilePart(FileName, true, TailBytes));
  // Walking backwards finds the latest summary and prompt first. The loop goes on until it has
  // both or runs out of lines.
  for (qsizetype I = Tail.size() - 1; I >= 0 && (S.Title.isEmpty() || S.LastPrompt.isEmpty()); --I) {
    if (S.Title.isEmpty() && Tail[I].startsWith(SummaryPrefix))
      S.Title = JsonStringValue(Tail[I], SummaryKey);
    else if (S.LastPrompt.isEmpty() && Tail[I].contains(ProjectUserMarker))
      S.LastPrompt = JsonStringValue(Tail[I], ProjectTextKey);
  }
  if (Cwd.isEmpty() && S.Title.isEmpty() && S.LastPrompt.isEmpty() && First.isEmpty())
    return false;
  FinishSession(S, First);
  return !S.Title.isEmpty();
}

bool ParseCodexSession(const QString& FileName, const QString& Dir, TAiSession& S) {
  S = {};
  const QStringList Head = Lines(ReadFilePart(FileName, false, HeadBytes));
  const QString& Meta = Head.first(); // split always gives one line, empty for an empty file
  const QString Cwd = JsonStringValue(Meta, CwdKey);
  // Unlike the project store, the folder must be stated: this tree is ordered by date, so a file's
  // place says nothing about where the session ran.
  if (Cwd.isEmpty() || !SameFolder(Cwd, Dir))
    return false;
  S.Id = JsonStringValue(Meta, IdKey);
  const QString Base = BaseNameOf(FileName);
  // Falls back on the file name, whose last 36 characters are taken as the identifier; IsSessionId
  // then checks it like a stored one.
  if (S.Id.isEmpty() && Base.size() > UuidLength)
    S.Id = Base.right(UuidLength);
  if (!IsSessionId(S.Id))
    return false;
  S.Modified = ModifiedTime(FileName);
  const QString First = FirstMessage(Head, CodexUserMarker, CodexTextKey);
  // In a file smaller than the head and tail limits both slices hold the same lines. With a single
  // prompt First and LastPrompt are then equal, and FinishSession shows it once.
  S.LastPrompt = FirstMessage(Reversed(Lines(ReadFilePart(FileName, true, TailBytes))), CodexUserMarker, CodexTextKey);
  FinishSession(S, First);
  return !S.Title.isEmpty();
}
