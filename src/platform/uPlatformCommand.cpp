#include "uPlatformCommand.h"

#include "uPlatformEntries.h"
#include "uPlatformPaths.h"
#include "uPlatformProcess.h"

#include "uTypes.h"

#include <algorithm>
#include <cerrno>

namespace {

bool IsShellSafe(QChar C) {
  return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') ||
         QStringView(u"@%+=:,./-_").contains(C);
}

} // namespace

QString QuoteForCommandLine(const QString& Arg) {
  if (!Arg.isEmpty() && std::all_of(Arg.begin(), Arg.end(), IsShellSafe))
    return Arg;
  QString Inner = Arg;
  return u'\'' + Inner.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

namespace {

QStringList SplitWords(const QString& Template) {
  enum class TQuote { None, Single, Double };
  QStringList Words;
  QString Word;
  bool InWord = false;
  TQuote Quote = TQuote::None;
  for (qsizetype I = 0; I < Template.size(); ++I) {
    const QChar C = Template[I];
    if (Quote == TQuote::Single) {
      if (C == u'\'')
        Quote = TQuote::None;
      else
        Word += C;
    } else if (Quote == TQuote::Double) {
      if (C == u'"')
        Quote = TQuote::None;
      else if (C == u'\\' && I + 1 < Template.size() && QStringView(u"\"\\$`").contains(Template[I + 1]))
        Word += Template[++I];
      else
        Word += C;
    } else if (C.isSpace()) {
      if (InWord)
        Words << Word;
      Word.clear();
      InWord = false;
    } else {
      InWord = true;
      if (C == u'\'')
        Quote = TQuote::Single;
      else if (C == u'"')
        Quote = TQuote::Double;
      else
        Word += C;
    }
  }
  if (InWord)
    Words << Word;
  return Words;
}

} // namespace

QStringList SplitCommandTemplate(const QString& Template, const QString& FileName) {
  // The file name is put in after splitting, so nothing in it is ever parsed.
  QStringList Words = SplitWords(Template);
  const QString Placeholder = QString::fromUtf16(EditorFilePlaceholder);
  bool HasPlaceholder = false;
  for (QString& Word : Words)
    if (Word.contains(Placeholder)) {
      Word.replace(Placeholder, FileName);
      HasPlaceholder = true;
    }
  if (!Words.isEmpty() && !HasPlaceholder)
    Words << FileName;
  return Words;
}

namespace {

[[noreturn]] void ThrowStartError(const QString& Program, int Error) {
  throw Exception(QStringLiteral("%1: %2").arg(Program, qt_error_string(Error)));
}

} // namespace

void RunEditor(const QString& EditorCommand, const QString& FileName) {
  // The absolute name still names the file in the editor's working folder, and never looks like
  // an option.
  const QString File = AbsolutePath(FileName);
  const QStringList Argv = SplitCommandTemplate(EditorCommand, File);
  if (Argv.isEmpty())
    ThrowStartError(EditorCommand.trimmed(), ENOENT);
  if (!StartDetached(Argv, ParentFolder(File)))
    ThrowStartError(Argv.first(), errno);
}
