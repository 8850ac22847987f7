// A session file of either store: what it gives is a session the choice list can show, with a
// one-line title of at most 200 characters.
#include "uAiSessions.h"
#include "uFuzzSupport.h"

namespace {

// Besides the ASCII breaks, the Unicode ones U+0085, U+2028 and U+2029 count too. Empty text
// passes, so a session without a last prompt is fine.
bool IsOneLine(const QString& Text) {
  for (const QChar C : Text)
    if (C == u'\n' || C == u'\r' || C == u'\v' || C == u'\f' || C == u'\u0085' || C == u'\u2028' || C == u'\u2029')
      return false;
  return true;
}

void Check(bool Parsed, const TAiSession& S) {
  // After a failed parse S carries no promises, so nothing in it is examined.
  if (!Parsed)
    return;
  FuzzCheck(!S.Id.isEmpty() && !S.Title.isEmpty(), "a session has an identifier and a title");
  // size() counts UTF-16 units: an emoji outside the basic plane takes two of the 200.
  FuzzCheck(S.Title.size() <= 200 && S.LastPrompt.size() <= 200, "texts are cut to 200 characters");
  FuzzCheck(IsOneLine(S.Title) && IsOneLine(S.LastPrompt), "texts are one line");
  FuzzCheck(S.LastPrompt != S.Title, "a last prompt equal to the title is left out");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString Dir = QStringLiteral("/w");
  TAiSession S;
  // Check takes S by reference, so it sees what the parser filled in, whichever argument is
  // evaluated first.
  Check(ParseProjectSession(FuzzFile(QStringLiteral("3f2a.jsonl"), Data, Size), Dir, S), S);
  Check(ParseCodexSession(FuzzFile(QStringLiteral("rollout-2025-01-02T10-00-00-0194a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b.jsonl"),
                                   Data, Size),
                          Dir, S),
        S);
  return 0;
}

QList<QByteArray> FuzzSeeds() {
  return {
      "{\"cwd\":\"/w\",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"first\\nprompt\"}}\n"
      "{\"type\":\"summary\",\"summary\":\"Fix\\u000athe \\\"bug\\\"\",\"leafUuid\":\"u\"}\n",
      "{\"type\":\"session_meta\",\"payload\":{\"id\":\"0194a1b2\",\"cwd\":\"\\\\\\\\?\\\\/W/\"}}\n"
      "{\"type\":\"event_msg\",\"payload\":{\"type\":\"user_message\",\"message\":\"hi\\r\\u2028there\"}}\n"
      "{\"type\":\"event_msg\",\"payload\":{\"type\":\"user_message\",\"message\":\"last \\ud83d\"}}\n",
  };
}
