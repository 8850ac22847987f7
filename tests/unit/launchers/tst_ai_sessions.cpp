// The assistants' session stores, read from small fixture stores in a private home folder: the
// project-folder store of claude and the session tree of codex, their environment variables, the
// head and tail limits, and the JSON line reader and text clean-up they rest on.
#include "uAiSessions.h"
#include "uLaunchRun.h"
#include "uTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// S as the inside of a JSON string, non-ASCII as \u escapes the way the programs write it.
QByteArray J(const QString& S) {
  QByteArray Out;
  for (const QChar C : S) {
    if (C == u'"' || C == u'\\')
      Out += '\\' + QByteArray(1, char(C.unicode()));
    else if (C == u'\n')
      Out += "\\n";
    else if (C.unicode() < 0x20 || C.unicode() > 0x7E)
      Out += "\\u" + QByteArray::number(C.unicode(), 16).rightJustified(4, '0');
    else
      Out += char(C.unicode());
  }
  return Out;
}

// Leaves the object open after a comma. The caller adds the type and message members and closes
// the record with ClaudeTail, which also ends the line; the store holds one record per line.
QByteArray ClaudeHead(const QString& Cwd) {
  return "{\"parentUuid\":null,\"isSidechain\":false,\"userType\":\"external\",\"cwd\":\"" + J(Cwd) +
         "\",\"sessionId\":\"s\",\"version\":\"1.0.0\",\"gitBranch\":\"main\",";
}
QByteArray ClaudeTail() { return ",\"uuid\":\"u\",\"timestamp\":\"2025-01-01T00:00:00.000Z\"}\n"; }
QByteArray ClaudeUser(const QString& Cwd, const QString& Text) {
  return ClaudeHead(Cwd) + "\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"" + J(Text) + "\"}" +
         ClaudeTail();
}
// Has the type and role of a user record, but its content is an array with a tool result instead
// of a string. It must not be taken for a prompt, though it may follow the last real one.
QByteArray ClaudeToolResult(const QString& Cwd) {
  return ClaudeHead(Cwd) +
         "\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"t\",\"type\":"
         "\"tool_result\",\"content\":\"tool output\"}]}" +
         ClaudeTail();
}
QByteArray ClaudeAssistant(const QString& Cwd, const QString& Text) {
  return ClaudeHead(Cwd) +
         "\"type\":\"assistant\",\"message\":{\"id\":\"m\",\"type\":\"message\",\"role\":\"assistant\","
         "\"content\":[{\"type\":\"text\",\"text\":\"" +
         J(Text) + "\"}]}" + ClaudeTail();
}
// Carries no cwd, so a file with nothing but this record names no folder to compare with.
QByteArray Summary(const QString& Text) {
  return "{\"type\":\"summary\",\"summary\":\"" + J(Text) + "\",\"leafUuid\":\"u\"}\n";
}

// An empty Id leaves the member out altogether instead of writing an empty one, which makes the
// reader fall back on the file name.
QByteArray CodexMeta(const QString& Id, const QString& Cwd) {
  const QByteArray IdMember = Id.isEmpty() ? QByteArray() : "\"id\":\"" + J(Id) + "\",";
  return "{\"timestamp\":\"2025-01-02T10:00:00.000Z\",\"type\":\"session_meta\",\"payload\":{" + IdMember +
         "\"timestamp\":\"2025-01-02T10:00:00.000Z\",\"cwd\":\"" + J(Cwd) +
         "\",\"originator\":\"codex_cli_rs\",\"cli_version\":\"0.40.0\",\"instructions\":null}}\n";
}
// A message with the user's role that holds the environment and not a prompt. It precedes the
// first prompt in codexStore and must not become the title.
QByteArray CodexContext(const QString& Cwd) {
  return "{\"timestamp\":\"t\",\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":\"user\","
         "\"content\":[{\"type\":\"input_text\",\"text\":\"<environment_context>\\n  <cwd>" +
         J(Cwd) + "</cwd>\\n</environment_context>\"}]}}\n";
}
QByteArray CodexUser(const QString& Text) {
  return "{\"timestamp\":\"t\",\"type\":\"event_msg\",\"payload\":{\"type\":\"user_message\",\"message\":\"" + J(Text) +
         "\",\"images\":[]}}\n";
}
QByteArray CodexReply(const QString& Text) {
  return "{\"timestamp\":\"t\",\"type\":\"event_msg\",\"payload\":{\"type\":\"agent_message\",\"message\":\"" +
         J(Text) + "\"}}\n";
}

// Writes a session file with the given age in minutes, so the newest-first order is known.
void WriteSession(const QString& Path, const QByteArray& Data, int AgeMinutes) {
  // Write first, set the time afterwards: writing would move the modification time to now again.
  WriteTestFile(Path, Data);
  QFile F(Path);
  // ReadWrite keeps the contjust written; WriteOnly by itself would truncate the file.
  QVERIFY(F.open(QIODevice::ReadWrite));
  QVERIFY(F.setFileTime(QDateTime::currentDateTime().addSecs(-60 * AgeMinutes), QFileDevice::FileModificationTime));
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// selection.
QStringList Ids(const QList<TAiSession>& List) {
  QStringList Result;
  for (const TAiSession& S : List)
    Result << S.Id;
  return Result;
}

// The pointer leads into List and is valid no longer than that list. It is null for an unknown id;
// projectStore may use it unchecked because its comparison of the ids has already ended the test
// if one is absent.
const TAiSession* Find(const QList<TAiSession>& List, const QString& Id) {
  for (const TAiSession& S : List)
    if (S.Id == Id)
      return &S;
  return nullptr;
}

const QString Uuid1 = QStringLiteral("0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
const QString Uuid2 = QStringLiteral("0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5c");

} // namespace

class TAiSessionsTest : public QObject {
  Q_OBJECT

private slots:
  void jsonStringValue_data();
  void jsonStringValue();
  void cleanSessionText_data();
  void cleanSessionText();
  void finishSession();
  void folders_data();
  void folders();
  void readFilePart();
  void kinds();
  void projectStore();
  void projectStoreLongNames();
  void projectStoreVariable();
  void codexStore();
  void codexFileLimit();
};

// The lines are raw string literals, so the reader gets the backslashes as they stand in a file.
// An empty Value covers both an absent member and an empty string, which the result does not tell
// apart.
void TAiSessionsTest::jsonStringValue_data() {
  QTest::addColumn<QString>("Line");
  QTest::addColumn<QString>("Key");
  QTest::addColumn<QString>("Value");
  QTest::newRow("second member") << R"({"a":"x","b":"y"})"
                                 << "b"
                                 << "y";
  // The escaped line feed, carriage return and tab each turn into one blank, which gives the three
  // blanks before the e.
  QTest::newRow("escapes") << R"({"k":"a\"b\\c\/d\n\r\te\u00e9\u20AC"})"
                           << "k"
                           << "a\"b\\c/d   e\u00E9\u20AC";
  QTest::newRow("surrogate pair") << R"({"k":"\ud83d\ude00!"})"
                                  << "k" << QString::fromUtf8("\xF0\x9F\x98\x80!");
  // The escape is dropped together with its four characters, and reading goes on behind them.
  QTest::newRow("bad hex skipped") << R"({"k":"\uZZZZrest"})"
                                   << "k"
                                   << "rest";
  // The closing quote comes before four digits are complete. The value is given up as a whole; the
  // ab already read is not returned.
  QTest::newRow("cut escape") << R"({"k":"ab\u12"})"
                              << "k"
                              << "";
  // An escape without a meaning of its own here stands for its letter, so \b gives a b and no
  // backspace.
  QTest::newRow("other escape") << R"({"k":"\q\b"})"
                                << "k"
                                << "qb";
  // The quote has to follow the colon directly; a member written with a blank in between is not
  // found.
  QTest::newRow("blank after colon") << R"({"k": "x"})"
                                     << "k"
                                     << "";
  // Depth does not matter: the name is found at whatever level it stands.
  QTest::newRow("nested") << R"({"p":{"q":[{"k":"deep"}]}})"
                          << "k"
                          << "deep";
  QTest::newRow("first occurrence") << R"({"k":"one","k":"two"})"
                                    << "k"
                                    << "one";
  // A member whose value is a number does not end the search; the next one of that name with a
  // string value counts.
  QTest::newRow("not a string first") << R"({"k":5,"x":{"k":"later"}})"
                                      << "k"
                                      << "later";
  // A prompt can quote JSON itself. Inside a value its quotes carry backslashes, which tells such
  // text from a real member.
  QTest::newRow("escaped name is no member") << R"({"x":"\"k\":\"no\"","k":"yes"})"
                                             << "k"
                                             << "yes";
  // Reading just the head or tail of a file can cut a line anywhere, so open strings do occur.
  // They give nothing, not the part that was read.
  QTest::newRow("not closed") << R"({"k":"abc)"
                              << "k"
                              << "";
  // Nothing follows the backslash, so the reader must not look for the escaped character beyond
  // the end of the line.
  QTest::newRow("backslash at the end") << R"({"k":"abc\)"
                                        << "k"
                                        << "";
  QTest::newRow("missing") << R"({"a":"x"})"
                           << "k"
                           << "";
  QTest::newRow("part of a longer name") << R"({"xk":"no"})"
                                         << "k"
                                         << "";
  QTest::newRow("empty value") << R"({"k":""})"
                               << "k"
                               << "";
}

void TAiSessionsTest::jsonStringValue() {
  QFETCH(QString, Line);
  QFETCH(QString, Key);
  QFETCH(QString, Value);
  QCOMPARE(JsonStringValue(Line, Key), Value);
}

void TAiSessionsTest::cleanSessionText_data() {
  QTest::addColumn<QString>("Text");
  QTest::addColumn<QString>("Clean");
  const QString Ellipsis = QStringLiteral("\u2026");
  // Runs of spaces shrink to one, but the tab stays, and with it the single space on either side.
  QTest::newRow("blanks") << "  fix   the \t bug  "
                          << "fix the \t bug";
  QTest::newRow("empty") << "   "
                         << "";
  // Each kind of line break counts as a blank and runs merge: the three characters between "the"
  // and "bug" leave one blank. Those at both ends vanish.
  QTest::newRow("line breaks become one line") << "\r\nfix\nthe\r\n\vbug\f\u0085now\u2028and\u2029then\n"
                                               << "fix the bug now and then";
  // The limit of 200 includes the ellipsis: 200 characters stay as they are, 201 become 199 and
  // the ellipsis.
  QTest::newRow("200 stays") << QString(200, u'a') << QString(200, u'a');
  QTest::newRow("201 cut") << QString(201, u'a') << QString(199, u'a') + Ellipsis;
  QTest::newRow("500 cut") << QString(500, u'b') << QString(199, u'b') + Ellipsis;
  const QString Smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
  // The smiley takes two UTF-16 units, the 199th and 200th. Cutting after 199 would leave half of
  // it, so the cut moves back to 198.
  QTest::newRow("no half character") << QString(198, u'c') + Smiley + "tail" << QString(198, u'c') + Ellipsis;
}

void TAiSessionsTest::cleanSessionText() {
  QFETCH(QString, Text);
  QFETCH(QString, Clean);
  QCOMPARE(CleanSessionText(Text), Clean);
}

// The title is the summary if there is one, else the first prompt, else the last. A last prompt
// equal to the title is emptied so that it does not appear twice.
void TAiSessionsTest::finishSession() {
  TAiSession S{"id", "  Summary  ", " last ", 1};
  FinishSession(S, "first");
  QCOMPARE(S.Title, QStringLiteral("Summary"));
  QCOMPARE(S.LastPrompt, QStringLiteral("last"));
  // The texts are compared after clean-up: " same " from the first prompt becomes the title and
  // matches the last prompt.
  S = {"id", "", "same", 1};
  FinishSession(S, " same ");
  QCOMPARE(S.Title, QStringLiteral("same"));
  QCOMPARE(S.LastPrompt, QString());
  // With no summary and no first prompt, the last prompt moves up to be the title.
  S = {"id", "", "only  last", 1};
  FinishSession(S, "");
  QCOMPARE(S.Title, QStringLiteral("only last"));
  QCOMPARE(S.LastPrompt, QString());
}

void TAiSessionsTest::folders_data() {
  QTest::addColumn<QString>("A");
  QTest::addColumn<QString>("B");
  QTest::addColumn<bool>("Same");
  QTest::newRow("equal") << "/home/me/app"
                         << "/home/me/app" << true;
  QTest::newRow("trailing delimiter") << "/home/me/app/"
                                      << "/home/me/app" << true;
  QTest::newRow("letter case") << "/HOME/Me/App"
                               << "/home/me/app" << true;
  QTest::newRow("long-path prefix") << "\\\\?\\/home/me/app"
                                    << "/home/me/app/" << true;
  QTest::newRow("prefix on both") << "\\\\?\\/x/"
                                  << "\\\\?\\/X" << true;
  QTest::newRow("other folder") << "/home/me/app2"
                                << "/home/me/app" << false;
  QTest::newRow("parent") << "/home/me"
                          << "/home/me/app" << false;
  // Dropping the trailing delimiter must not reduce the root to an empty text, or an unknown
  // folder would equal it.
  QTest::newRow("empty is not the root") << ""
                                         << "/" << false;
  QTest::newRow("root") << "/"
                        << "//" << true;
}

void TAiSessionsTest::folders() {
  QFETCH(QString, A);
  QFETCH(QString, B);
  QFETCH(bool, Same);
  QCOMPARE(SameFolder(A, B), Same);
  // The same pair the other way round: the order of the arguments must not matter.
  QCOMPARE(SameFolder(B, A), Same);
  // Characters other than ASCII letters and digits become dashes, after the trailing slash is
  // dropped. The name is not unique: "my app" and "my.app" give the same one.
  QCOMPARE(ProjectFolderName("/home/me/my app.v2/"), QStringLiteral("-home-me-my-app-v2"));
  QCOMPARE(ProjectFolderName("/"), QStringLiteral("-"));
  // Each accented letter gives one dash, not one per UTF-8 byte: slash, d, slash, é, t, é becomes
  // -d--t-.
  QCOMPARE(ProjectFolderName(QStringLiteral("/d/\u00E9t\u00E9")), QStringLiteral("-d--t-"));
}

void TAiSessionsTest::readFilePart() {
  QTemporaryDir Tmp;
  const QString File = Tmp.path() + "/f";
  // 301004 bytes in total. The last four are the two bytes of é, then n and d, so the limits can
  // be checked against the exact place of the cut.
  WriteTestFile(File, QByteArray(1000, 'h') + QByteArray(300000, 'm') + "\xC3\xA9nd");
  const QString Head = ReadFilePart(File, false, 131072);
  QCOMPARE(Head.size(), 131072);
  QVERIFY(Head.startsWith(QString(1000, u'h') + u'm'));
  const QString Tail = ReadFilePart(File, true, 262144);
  // The last 262144 bytes are 262140 times m and those four bytes, which decode to three
  // characters.
  QCOMPARE(Tail, QString(262144 - 4, u'm') + QStringLiteral("\u00E9nd"));
  QCOMPARE(ReadFilePart(File, true, 3), QStringLiteral("\uFFFDnd")); // a cut character is replaced
  WriteTestFile(File, "small");
  // A limit beyond the file's size gives the whole file.
  QCOMPARE(ReadFilePart(File, true, 262144), QStringLiteral("small"));
  QCOMPARE(ReadFilePart(Tmp.path() + "/missing", false, 10), QString());
}

void TAiSessionsTest::kinds() {
  QVERIFY(SupportsSessions(AssistantProgramOf("claude --verbose")));
  QVERIFY(SupportsSessions(AssistantProgramOf("/usr/bin/codex")));
  QVERIFY(!SupportsSessions(AssistantProgramOf("gemini")));
  QVERIFY(!SupportsSessions(AssistantProgramOf("copilot")));
  // The program name is matched with its case.
  QVERIFY(!SupportsSessions("Claude"));
  // With a home folder of its own, the test finds no sessions of the person running it.
  const TTestHome Home;
  QVERIFY(ListAiSessions("gemini", "/x").isEmpty());
  QVERIFY(ListAiSessions("claude", "/x").isEmpty()); // no store at all
  QVERIFY(ListAiSessions("codex", "/x").isEmpty());
}

void TAiSessionsTest::projectStore() {
  const TTestHome Home;
  // A value set in the surrounding environment would lead the lookup away from the test's home
  // folder.
  const TEnvVar Config("CLAUDE_CONFIG_DIR", std::nullopt);
  const QString Dir = Home.Path() + "/work/my app";
  const QString Store = Home.Path() + "/.claude/projects/" + ProjectFolderName(Dir);
  const QString Lead = QString::fromUtf8("\\\\?\\");

  // The summary beats the first prompt as title, and the tool result after "last prompt" does not
  // replace it.
  WriteSession(Store + "/full.jsonl",
               ClaudeUser(Dir, "first prompt") + ClaudeAssistant(Dir, "Sure") + ClaudeToolResult(Dir) +
                   ClaudeUser(Dir, "last\nprompt") + ClaudeToolResult(Dir) + ClaudeAssistant(Dir, "Done") +
                   Summary("Fix the \u00E9 bug"),
               5);
  // Lies in the right store folder but names another cwd. As folder names are not unique, the
  // recorded cwd decides.
  WriteSession(Store + "/elsewhere.jsonl", ClaudeUser("/somewhere/else", "x") + Summary("Other"), 1);
  WriteSession(Store + "/summaryonly.jsonl", Summary("Only a summary"), 3);
  // The cwd differs from Dir in prefix, letter case and trailing slash at once, yet means the same
  // folder.
  WriteSession(Store + "/variants.jsonl", ClaudeUser(Lead + Dir.toUpper() + u'/', "variant"), 4);
  // Neither a prompt nor a summary, so there is nothing to make a title of and the session is not
  // listed.
  WriteSession(Store + "/silent.jsonl", ClaudeAssistant(Dir, "nobody asked"), 2);
  WriteSession(Store + "/long.jsonl", ClaudeUser(Dir, QString(250, u'x') + "\n\n" + QString(250, u'y')), 6);
  // The summary lies more than 256 KiB before the end: only the head's first prompt can name it.
  QByteArray Filler;
  while (Filler.size() < 300000)
    Filler += ClaudeAssistant(Dir, QString(1000, u'z'));
  WriteSession(Store + "/big.jsonl",
               ClaudeUser(Dir, "big first") + Summary("too far") + Filler + ClaudeUser(Dir, "big last"), 7);
  WriteSession(Store + "/repeat.jsonl",
               ClaudeUser(Dir, "again") + ClaudeAssistant(Dir, "ok") + ClaudeUser(Dir, "again"), 8);
  // A carriage return or a line separator escaped in the JSON line comes out of it as the character.
  WriteSession(Store + "/breaks.jsonl", Summary("Fix\rthe\u2028bug"), 9);
  // The file name is the session id, and one that begins with a dash would read as an option on a
  // command line. It is left out; with age 0 it would otherwise come first.
  WriteSession(Store + "/-rf.jsonl", ClaudeUser(Dir, "option-like name"), 0);
  WriteSession(Store + "/notes.txt", ClaudeUser(Dir, "not a session file"), 0);
  WriteSession(Store + "/sub/nested.jsonl", ClaudeUser(Dir, "not directly in the folder"), 0);

  const QList<TAiSession> List = ListAiSessions("claude", Dir + u'/');
  // Ages 3 to 9 in rising order, so newest first.
  QCOMPARE(Ids(List), (QStringList{"summaryonly", "variants", "full", "long", "big", "repeat", "breaks"}));
  const TAiSession* Full = Find(List, "full");
  QCOMPARE(Full->Title, QStringLiteral("Fix the \u00E9 bug"));
  QCOMPARE(Full->LastPrompt, QStringLiteral("last prompt"));
  // Modified counts in days, which makes 1.0 / 1440 one minute of tolerance around the age of five
  // minutes.
  QVERIFY(qAbs(Full->Modified - QDateTimeToDateTime(QDateTime::currentDateTime().addSecs(-300))) < 1.0 / 1440);
  QCOMPARE(Find(List, "summaryonly")->Title, QStringLiteral("Only a summary"));
  QCOMPARE(Find(List, "variants")->Title, QStringLiteral("variant"));
  const TAiSession* Long = Find(List, "long");
  QCOMPARE(Long->Title, QString(250, u'x').left(199) + QStringLiteral("\u2026"));
  QCOMPARE(Long->LastPrompt, QString()); // it was the title
  const TAiSession* Big = Find(List, "big");
  QCOMPARE(Big->Title, QStringLiteral("big first"));
  QCOMPARE(Big->LastPrompt, QStringLiteral("big last"));
  QCOMPARE(Find(List, "repeat")->LastPrompt, QString());
  QCOMPARE(Find(List, "breaks")->Title, QStringLiteral("Fix the bug"));
}

void TAiSessionsTest::projectStoreLongNames() {
  const TTestHome Home;
  const TEnvVar Config("CLAUDE_CONFIG_DIR", std::nullopt);
  // 174 characters, and its folder name is as long, so it passes the 150 from which matching goes
  // by the beginning.
  const QString Dir = "/srv/" + QString(80, u'a') + u'/' + QString(80, u'b') + "/project";
  const QString Name = ProjectFolderName(Dir);
  QVERIFY(Name.size() > 150);
  const QString Projects = Home.Path() + "/.claude/projects/";
  // The first 150 characters match apart from case; the ending after them is free.
  WriteSession(Projects + Name.left(150).toUpper() + "-h4sh/a.jsonl", ClaudeUser(Dir, "long one"), 1);
  // The cwd is right, but the 150th character is an X instead of a b, so the folder is not
  // considered.
  WriteSession(Projects + Name.left(149) + "X-h4sh/b.jsonl", ClaudeUser(Dir, "differs earlier"), 1);
  QCOMPARE(Ids(ListAiSessions("claude", Dir)), QStringList{"a"});
  // A short name is never matched by its beginning.
  WriteSession(Projects + "-srv-short-more/c.jsonl", ClaudeUser("/srv/short", "x"), 1);
  QVERIFY(ListAiSessions("claude", "/srv/short").isEmpty());
}

void TAiSessionsTest::projectStoreVariable() {
  const TTestHome Home;
  QTemporaryDir Other;
  const TEnvVar Config("CLAUDE_CONFIG_DIR", QFile::encodeName(Other.path()));
  // Both stores hold a session for /p. The variable replaces the home store and does not add to
  // it.
  WriteSession(Home.Path() + "/.claude/projects/-p/home.jsonl", ClaudeUser("/p", "in the home folder"), 1);
  WriteSession(Other.path() + "/projects/-p/moved.jsonl", ClaudeUser("/p", "in the configured folder"), 1);
  QCOMPARE(Ids(ListAiSessions("claude", "/p")), QStringList{"moved"});
}

void TAiSessionsTest::codexStore() {
  const TTestHome Home;
  const TEnvVar CodexHome("CODEX_HOME", std::nullopt);
  const QString Dir = Home.Path() + "/proj";
  const QString Day = Home.Path() + "/.codex/sessions/2025/01/02/";
  // The id in the metadata wins over the one in the file name. The empty prompt is passed over, so
  // "codex first" is the title.
  WriteSession(Day + "rollout-2025-01-02T10-00-00-" + Uuid1 + ".jsonl",
               CodexMeta("meta-id", Dir) + CodexContext(Dir) + CodexUser("") + CodexUser("codex first") +
                   CodexReply("hi") + CodexUser("codex last") + CodexReply("bye"),
               3);
  // Without an id in the metadata, the UUID that ends the file name serves as the id.
  WriteSession(Day + "rollout-2025-01-02T11-00-00-" + Uuid2 + ".jsonl",
               CodexMeta("", "\\\\?\\" + Dir.toUpper() + u'/') + CodexUser("named by the file"), 1);
  // Neither the metadata nor the file name gives an id, so the session is left out despite its
  // matching folder.
  WriteSession(Home.Path() + "/.codex/sessions/2024/12/31/rollout-2024-12-31T09-00-00-x.jsonl",
               CodexMeta("", Dir) + CodexUser("short name, no id"), 2);
  WriteSession(Day + "rollout-2025-01-02T12-00-00-" + Uuid1 + "9.jsonl",
               CodexMeta("other", "/elsewhere") + CodexUser("x"), 0);
  // Without a cwd the session cannot be assigned to a folder and is left out.
  WriteSession(Day + "rollout-2025-01-02T13-00-00-nocwd.jsonl",
               "{\"type\":\"session_meta\",\"payload\":{\"id\":\"nocwd\"}}\n" + CodexUser("x"), 0);
  WriteSession(Day + "rollout-2025-01-02T14-00-00-quiet.jsonl", CodexMeta("quiet", Dir) + CodexReply("no prompt"), 0);
  // Right folder, id and prompt, but the name does not begin with rollout-.
  WriteSession(Day + "notes-" + Uuid1 + ".jsonl", CodexMeta("mask", Dir) + CodexUser("x"), 0);

  const QList<TAiSession> List = ListAiSessions("codex", Dir);
  QCOMPARE(Ids(List), (QStringList{Uuid2, "meta-id"}));
  QCOMPARE(List[0].Title, QStringLiteral("named by the file"));
  QCOMPARE(List[0].LastPrompt, QString());
  QCOMPARE(List[1].Title, QStringLiteral("codex first"));
  QCOMPARE(List[1].LastPrompt, QStringLiteral("codex last"));

  QTemporaryDir Other;
  const TEnvVar Moved("CODEX_HOME", QFile::encodeName(Other.path()));
  // The new folder is still empty, so a session found here would come from the home folder.
  QVERIFY(ListAiSessions("codex", Dir).isEmpty());
  WriteSession(Other.path() + "/sessions/2025/02/01/rollout-2025-02-01T00-00-00-" + Uuid1 + ".jsonl",
               CodexMeta("moved", Dir) + CodexUser("moved"), 1);
  QCOMPARE(Ids(ListAiSessions("codex", Dir)), QStringList{"moved"});
}

void TAiSessionsTest::codexFileLimit() {
  const TTestHome Home;
  const TEnvVar CodexHome("CODEX_HOME", std::nullopt);
  const QString Root = Home.Path() + "/.codex/sessions/";
  // 401 sessions: the one whose name sorts last is beyond the 400 read.
  for (int I = 0; I < 401; ++I) {
    // Padding to four digits makes the order of the names that of the numbers, from 2025-0000 to
    // 2025-0400.
    const QString Stamp = QStringLiteral("2025-%1").arg(I, 4, 10, QLatin1Char('0'));
    // Spread over seven folders of at most 58 files each, so the limit has to hold for the tree as
    // a whole.
    WriteTestFile(Root + QString::number(I % 7) + "/rollout-" + Stamp + ".jsonl",
                  CodexMeta(QStringLiteral("id%1").arg(I), "/p") + CodexUser("p"));
  }
  const QStringList Found = Ids(ListAiSessions("codex", "/p"));
  QCOMPARE(Found.size(), 400);
  // Later names are read first, so 2025-0000 is the one that drops out.
  QVERIFY(!Found.contains("id0"));
  QVERIFY(Found.contains("id400"));
}

QTEST_GUILESS_MAIN(TAiSessionsTest)
#include "tst_ai_sessions.moc"
