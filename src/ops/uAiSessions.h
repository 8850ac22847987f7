#pragma once
// The saved sessions of the assistant programs that keep them, for the resume choice: the project-folder
// store of claude (~/.claude/projects/<folder name>/*.jsonl, or under $CLAUDE_CONFIG_DIR) and the
// session tree of codex (~/.codex/sessions/YYYY/MM/DD/rollout-*.jsonl, or under $CODEX_HOME). Both
// hold one JSON object per line. Only read, and never more than the head and tail of a file.

#include "uTypes.h"

#include <QList>
#include <QString>

struct TAiSession {
  QString Id;         // for ResumeCommand
  QString Title;      // summary, else first prompt, else last prompt; one line, at most 200 characters
  QString LastPrompt; // '' when it equals Title; at most 200 characters
  TDateTime Modified = 0;
};

// Kind (an AssistantProgramOf result) is one of the two with a session store; exact comparison.
bool SupportsSessions(const QString& Kind);
// The sessions of that kind held in folder Dir, newest first; none for an unknown kind. Never throws.
QList<TAiSession> ListAiSessions(const QString& Kind, const QString& Dir);
// Append the sessions of one store held in Dir.
void ListProjectSessions(const QString& Dir, QList<TAiSession>& List);
void ListCodex(const QString& Dir, QList<TAiSession>& List);

// The project-folder store's folder name of Dir: every character but an ASCII letter or digit
// becomes '-' ("/home/me/app" gives "-home-me-app").
QString ProjectFolderName(const QString& Dir);
// A and B name the same folder, apart from a leading \\?\ prefix, a trailing '/' and letter case.
bool SameFolder(const QString& A, const QString& B);
// At most MaxBytes of the file, from its start or (FromEnd) its end, as UTF-8; '' on any error.
QString ReadFilePart(const QString& FileName, bool FromEnd, qint64 MaxBytes);
// The first string member Key of a JSON line at any depth, its escapes decoded (\n, \r and \t as a
// blank); '' when there is none or it is not closed.
QString JsonStringValue(const QString& Line, const QString& Key);
// S on one line (every line break a blank), trimmed, runs of blanks as one blank, cut to 200
// characters with a closing ellipsis.
QString CleanSessionText(const QString& S);
// Cleans Title and LastPrompt, fills an empty Title from FirstPrompt or LastPrompt, and empties a
// LastPrompt equal to Title.
void FinishSession(TAiSession& S, const QString& FirstPrompt);
// One session file of a store; false when it belongs to another folder or says nothing to show.
bool ParseProjectSession(const QString& FileName, const QString& Dir, TAiSession& S);
bool ParseCodexSession(const QString& FileName, const QString& Dir, TAiSession& S);
