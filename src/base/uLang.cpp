/*
 * Gives the interface its texts by key in the chosen language, and lists, loads and creates the
 * language files. SetLanguage picks a language from AvailableLanguages, builds its texts from the
 * built-in NL column, a language file or both, and publishes them as one state. Translate reads
 * that state and falls back on the built-in EN texts, then on the key itself. TranslateFmt fills
 * in the placeholders on top of that, and the count functions build on TranslateFmt.
 */
#include "uLang.h"

#include "uIniFile.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformFolders.h"
#include "uPlatformListing.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"
#include "uTypes.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace {

// A language that is there without any file. The order in the table matters, as NlCode and
// DefaultCode are taken from it by index.
struct TBuiltinLanguage {
  const char* Code;
  const char* Name;
};
// The first is the language of the NL column, the second that of the EN column.
constexpr TBuiltinLanguage BuiltinLanguages[] = {{"nl", "Nederlands"}, {"en", "English"}};
constexpr QLatin1String NlCode(BuiltinLanguages[0].Code);
constexpr QLatin1String DefaultCode(BuiltinLanguages[1].Code);
// As a setting this means the same as an empty code: follow the system's language.
constexpr QLatin1String AutomaticKeyword("system");

constexpr QLatin1String LanguageSubfolder("lang");
constexpr QLatin1String LanguageFileExtension(".lng");
constexpr const char* HeaderSection = "Language";
constexpr const char* NameKey = "Name";
constexpr const char* TextsSection = "Texts";

const char* const TemplateIntro[] = {
    "; Parlane language file: translate the text after each '=' and keep the keys as they are.",
    "; %1, %2 ... are values the program fills in, %% is a percent sign and \\n starts a new line.",
    "; Keep the file in UTF-8. A text left out or left empty is shown in English.",
};

using TTexts = QHash<QString, QString>;

// One chosen language: its code and the texts of CurrentTexts. Never changed once published.
struct TLanguageState {
  // In lower case, as are all codes that SetLanguage can choose from.
  QString Code;
  // Only what the language itself supplies; a key that is absent here is looked up in
  // FallbackTexts. For English without a file it is empty.
  TTexts Texts;
};
using TLanguageStatePtr = std::shared_ptr<const TLanguageState>;

// A stored text takes one line, so a line break in it is written as a backslash and an n.
QString UnescapeText(QString S) { return S.replace(QStringLiteral("\\n"), QStringLiteral("\n")); }

// Column is a pointer to a member of TText and tells which language's text is taken from each
// entry.
TTexts ColumnTexts(const char* TText::*Column) {
  TTexts Texts;
  Texts.reserve(BuiltinTextCount);
  ForEachText([&](const TText& Text) {
    Texts.insert(QString::fromUtf8(Text.Key), UnescapeText(QString::fromUtf8(Text.*Column)));
  });
  return Texts;
}

// Built at the first call and kept; C++ makes sure that happens once, even with several threads
// calling.
const TTexts& FallbackTexts() {
  static const TTexts Texts = ColumnTexts(&TText::EN);
  return Texts;
}

// SetLanguage builds a new state completely and swaps it in; lookups on any thread copy the
// pointer under the lock and read their own snapshot without it.
class TCurrentLanguage {
public:
  // Only the pointer is copied under the lock. The copy keeps its state alive, also when another
  // language is set meanwhile.
  TLanguageStatePtr Get() const {
    std::lock_guard Lock(FLock);
    return FState;
  }
  void Set(TLanguageStatePtr State) {
    std::lock_guard Lock(FLock);
    // State now holds the old texts. A parameter outlives the local Lock, so if this was their
    // last owner they are freed after the mutex is released.
    FState.swap(State);
  }

private:
  mutable std::mutex FLock;
  // Until SetLanguage is first called the interface speaks the NL language.
  TLanguageStatePtr FState = std::make_shared<const TLanguageState>(TLanguageState{NlCode, ColumnTexts(&TText::NL)});
};

TCurrentLanguage& CurrentLanguage() {
  static TCurrentLanguage Current;
  return Current;
}

// Walks Text once: Literal receives the text between placeholders, Slot the number of each %N.
template <class TLiteral, class TSlot>
void ScanFormat(const QString& Text, TLiteral&& Literal, TSlot&& Slot) {
  // Start is where the text not yet handed out begins. "50%% of %1" gives the literal "50%", then
  // " of ", slot 1 and an empty literal. A slot is one digit: "%12" is slot 1 followed by a 2.
  qsizetype Start = 0;
  for (qsizetype I = 0; I + 1 < Text.size(); ++I) {
    if (Text[I] != u'%')
      continue;
    const char16_t Next = Text[I + 1].unicode();
    if (Next == u'%') {
      Literal(QStringView(Text).mid(Start, I + 1 - Start)); // keeps one '%'
    } else if (Next >= u'0' && Next <= u'9') {
      Literal(QStringView(Text).mid(Start, I - Start));
      Slot(int(Next - u'0'));
    } else {
      // A '%' before anything else stays part of the literal, as Start doesn't move; so does one
      // at the very end, which the loop doesn't reach.
      continue;
    }
    Start = I + 2;
    // Steps over the second character, so that "%%1" is a percent sign and a 1 and not a
    // placeholder.
    ++I;
  }
  Literal(QStringView(Text).mid(Start));
}

// Text with its placeholders replaced by Args; nothing when a placeholder has no argument.
std::optional<QString> FormatText(const QString& Text, const QStringList& Args) {
  QString Result;
  bool Fits = true;
  ScanFormat(
      Text, [&](QStringView Part) { Result += Part; },
      [&](int Number) {
        // "%0" fits no argument either. An argument that the text doesn't use is no error.
        if (Number < 1 || Number > Args.size())
          Fits = false;
        else
          Result += Args[Number - 1];
      });
  if (!Fits)
    return std::nullopt;
  return Result;
}

std::optional<QString> DecodeUtf8(const char* Data) {
  QStringDecoder Decoder(QStringDecoder::Utf8);
  QString Text = Decoder(QByteArrayView(Data));
  // Malformed bytes give nothing at all, rather than a text with replacement characters in it.
  if (Decoder.hasError())
    return std::nullopt;
  return Text;
}

// The display name a language file gives itself, else Default. Errors give Default too.
QString ReadLanguageName(const QString& FileName, const QString& Default) {
  CSimpleIniA Ini;
  QString Name;
  if (LoadIniFile(Ini, FileName))
    Name = DecodeUtf8(Ini.GetValue(HeaderSection, NameKey, "")).value_or(QString()).trimmed();
  return Name.isEmpty() ? Default : Name;
}

// Adds the non-empty texts of a language file to Texts, in file order. An error ends the loading
// silently; what was read before it stays.
void LoadLanguageFile(const QString& FileName, TTexts& Texts) {
  CSimpleIniA Ini;
  if (!LoadIniFile(Ini, FileName))
    return;
  CSimpleIniA::TNamesDepend Keys;
  Ini.GetAllKeys(TextsSection, Keys);
  // File order decides what is kept when a later entry can't be decoded.
  Keys.sort(CSimpleIniA::Entry::LoadOrder());
  for (const CSimpleIniA::Entry& Entry : Keys) {
    const std::optional<QString> Key = DecodeUtf8(Entry.pItem);
    const std::optional<QString> Value = DecodeUtf8(Ini.GetValue(TextsSection, Entry.pItem, ""));
    if (!Key || !Value)
      return;
    // An empty value leaves what Texts already has: the built-in text for NL, else nothing, so
    // that the English one is shown.
    if (!Value->isEmpty())
      Texts.insert(*Key, UnescapeText(*Value));
  }
}

// The language part of the user interface's locale, which follows LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG as the C library does.
QString SystemLanguageCode() {
  const QLocale System = QLocale::system();
  // The first interface language, or the locale's name when the list is empty. "nl-BE" and "nl_BE"
  // both end up as "nl".
  const QString Id = System.uiLanguages().value(0, System.name()).toLower();
  qsizetype Cut = Id.indexOf(u'_');
  if (Cut < 0)
    Cut = Id.indexOf(u'-');
  return Cut < 0 ? Id : Id.left(Cut);
}

bool IsBuiltinCode(const QString& Code) {
  return std::any_of(std::begin(BuiltinLanguages), std::end(BuiltinLanguages),
                     [&](const TBuiltinLanguage& B) { return Code == QLatin1String(B.Code); });
}

// Built-in languages first (descending code), then the others by name, ignoring case.
bool LanguageBefore(const TLanguageInfo& A, const TLanguageInfo& B) {
  const bool ABuiltin = IsBuiltinCode(A.Code), BBuiltin = IsBuiltinCode(B.Code);
  if (ABuiltin != BBuiltin)
    return ABuiltin;
  // Descending puts "nl" before "en".
  if (ABuiltin)
    return A.Code > B.Code;
  return A.Name.compare(B.Name, Qt::CaseInsensitive) < 0;
}

// On Linux /proc/self/exe links to the running program, whatever the working directory or the way
// it was started.
QString ExecutableDir() { return ParentFolder(RealPath(QStringLiteral("/proc/self/exe"))); }

// The settings folder is private to the user; create it so before anything inside it.
void MakeLanguageDir(const QString& Dir) {
  if (!EnsureSettingsDir() || MakeFolders(Dir) != 0)
    throw Exception(TranslateFmt(QStringLiteral("Lang.CreateFolderFailed"), {QuotedName(Dir)}));
}

// The language files of Dir (*.lng, any letter case) in name order.
QStringList LanguageFilesOf(const QString& Dir) {
  QList<TDirEntry> Entries;
  ReadFolderEntries(Dir, Entries);
  QStringList Names;
  // The length test leaves out a file called just ".lng", whose language code would be empty.
  for (const TDirEntry& E : Entries)
    if (E.Name.size() > LanguageFileExtension.size() && E.Name.endsWith(LanguageFileExtension, Qt::CaseInsensitive) &&
        IsFile(JoinPath(Dir, E.Name)))
      Names << E.Name;
  // A fixed order also settles which of two files for one code counts: "NL.lng" sorts before
  // "nl.lng", and AvailableLanguages keeps the later one.
  Names.sort();
  return Names;
}

} // namespace

QString Translate(const QString& Key) {
  // State must live until the text is returned, because It points into its hash.
  const TLanguageStatePtr State = CurrentLanguage().Get();
  if (const auto It = State->Texts.constFind(Key); It != State->Texts.cend())
    return *It;
  return FallbackTexts().value(Key, Key);
}

QString TranslateFmt(const QString& Key, const QStringList& Args) {
  // A translation asking for a value that wasn't passed, such as "%3" with two arguments, is
  // passed over for the English text and then for the bare key. So a mistake in a language file
  // doesn't stop the program.
  for (const QString& Text : {Translate(Key), FallbackTexts().value(Key, Key), Key})
    if (std::optional<QString> Result = FormatText(Text, Args))
      return *Result;
  // Reached only when the key itself holds a placeholder that doesn't fit. The call within can't
  // come here again: its own key has none, so its last try succeeds.
  throw Exception(TranslateFmt(QStringLiteral("Lang.FormatMismatch"), {Key, QString::number(Args.size())}));
}

QString QuotedName(const QString& Name) {
  return TranslateFmt(QStringLiteral("Lang.QuotedName"), {DisplayFileName(Name)});
}

QString FormatCount(qint64 Count) {
  QString Digits = QString::number(Count);
  const QString Separator = Translate(QStringLiteral("Lang.DigitGroup"));
  // Keeps a separator from following the minus sign: "-123" has At 1, which isn't above First.
  // 1234567 gets its separators at 4 and then at 1, from the right so that the places still to
  // come don't shift.
  const qsizetype First = Count < 0 ? 1 : 0;
  for (qsizetype At = Digits.size() - 3; At > First; At -= 3)
    Digits.insert(At, Separator);
  return Digits;
}

QString TranslateCount(qint64 Count, const QString& OneKey, const QString& ManyKey, const QStringList& Args) {
  // Only exactly 1 takes OneKey; 0 and negative counts take ManyKey.
  return TranslateFmt(Count == 1 ? OneKey : ManyKey, Args);
}

QString CountText(qint64 Count, const QString& OneKey, const QString& ManyKey) {
  return TranslateCount(Count, OneKey, ManyKey, {FormatCount(Count)});
}

// In the order of the text, repeats included; "%%" adds nothing.
QList<int> FormatPlaceholders(const QString& Text) {
  QList<int> Numbers;
  ScanFormat(Text, [](QStringView) {}, [&](int Number) { Numbers.append(Number); });
  return Numbers;
}

void ForEachText(const std::function<void(const TText&)>& Proc) {
  for (const TText& Text : std::span(BuiltinTexts, size_t(BuiltinTextCount)))
    Proc(Text);
}

QString AppLanguageDir() {
  const QString Override = qEnvironmentVariable("PARLANE_LANG_DIR");
  // The override is taken as it is, without looking whether the folder exists.
  if (!Override.isEmpty())
    return Override;
  const QString ExeDir = ExecutableDir();
  const QString BuildTree = ExeDir + u'/' + LanguageSubfolder;
  // A folder beside the program goes before the shared one, which is returned even when it doesn't
  // exist.
  if (IsFolder(BuildTree))
    return BuildTree;
  return CleanPath(ExeDir + QStringLiteral("/../share/parlane/") + LanguageSubfolder);
}

QString UserLanguageDir() { return SettingsDir() + u'/' + LanguageSubfolder; }

QList<TLanguageInfo> AvailableLanguages() {
  QList<TLanguageInfo> Languages;
  for (const TBuiltinLanguage& B : BuiltinLanguages)
    Languages.append({QString::fromLatin1(B.Code), QString::fromUtf8(B.Name), QString()});
  // The user's folder comes second, so a file there replaces the program's file for the same
  // language. The two aren't merged: only the last file found is loaded.
  for (const QString& Dir : {AppLanguageDir(), UserLanguageDir()}) {
    for (const QString& File : LanguageFilesOf(Dir)) {
      const QString Code = File.chopped(LanguageFileExtension.size()).toLower();
      const QString FileName = AbsolutePath(JoinPath(Dir, File));
      const auto Known = std::find_if(Languages.begin(), Languages.end(), [&](const TLanguageInfo& L) {
        return L.Code.compare(Code, Qt::CaseInsensitive) == 0;
      });
      // A language already listed only gets the new file; its name stays, so a file can't rename a
      // built-in language.
      if (Known == Languages.end())
        Languages.append({Code, ReadLanguageName(FileName, Code), FileName});
      else
        *Known = {Code, Known->Name, FileName};
    }
  }
  std::stable_sort(Languages.begin(), Languages.end(), LanguageBefore);
  return Languages;
}

void SetLanguage(const QString& Code) {
  QString Wanted = Code.trimmed().toLower();
  if (Wanted.isEmpty() || Wanted == AutomaticKeyword)
    Wanted = SystemLanguageCode();

  // Read from disk at each call, so a file added since the last one is found.
  const QList<TLanguageInfo> Languages = AvailableLanguages();
  const auto Find = [&](const QString& C) {
    return std::find_if(Languages.begin(), Languages.end(), [&](const TLanguageInfo& L) { return L.Code == C; });
  };
  // Without a match for the wanted code, English is taken, with its language file if there is one.
  TLanguageInfo Chosen{DefaultCode, QString(), QString()};
  if (const auto It = Find(Wanted); It != Languages.end())
    Chosen = *It;
  else if (const auto Default = Find(DefaultCode); Default != Languages.end())
    Chosen = *Default;

  auto State = std::make_shared<TLanguageState>();
  State->Code = Chosen.Code;
  // The file's texts are laid over this column. Other languages need no such base, as Translate
  // supplies the English text for a missing key.
  if (Chosen.Code == NlCode)
    State->Texts = ColumnTexts(&TText::NL);
  if (!Chosen.FileName.isEmpty())
    LoadLanguageFile(Chosen.FileName, State->Texts);
  // Published last: readers use a state without a lock, so it may not change after this.
  CurrentLanguage().Set(std::move(State));
}

QString CurrentLanguageCode() { return CurrentLanguage().Get()->Code; }

// One to twenty ASCII letters, digits, hyphens or underscores; a dot, a slash or an accented
// letter is refused.
bool IsValidLanguageCode(const QString& Code) {
  const auto Allowed = [](QChar C) {
    const char16_t U = C.unicode();
    return (U >= u'a' && U <= u'z') || (U >= u'A' && U <= u'Z') || (U >= u'0' && U <= u'9') || U == u'-' ||
           U == u'_';
  };
  return Code.size() >= 1 && Code.size() <= 20 && std::all_of(Code.begin(), Code.end(), Allowed);
}

QString CreateLanguageTemplate(const QString& Code, const QString& Name) {
  // The code becomes a file name: nothing that could leave the language folder.
  if (!IsValidLanguageCode(Code))
    throw Exception(TranslateFmt(QStringLiteral("Lang.InvalidCode"), {QuotedName(Code)}));
  const QString Dir = UserLanguageDir();
  MakeLanguageDir(Dir);
  // Lower case, as AvailableLanguages makes the codes it takes from file names.
  const QString Path = Dir + u'/' + Code.toLower() + LanguageFileExtension;

  QStringList Lines;
  for (const char* Line : TemplateIntro)
    Lines.append(QString::fromUtf8(Line));
  // The same section and key names as ReadLanguageName and LoadLanguageFile look for.
  Lines << QString() << QStringLiteral("[%1]").arg(QLatin1String(HeaderSection))
        << QString::fromLatin1(NameKey) + u'=' + Name << QString() << QStringLiteral("[%1]").arg(QLatin1String(TextsSection));
  // The texts as stored, escapes included, so the file read back gives the same texts.
  ForEachText([&](const TText& Text) { Lines.append(QString::fromUtf8(Text.Key) + u'=' + QString::fromUtf8(Text.EN)); });
  const QByteArray Data = (Lines.join(u'\n') + u'\n').toUtf8();

  // Code is the error number of the write here, no longer the language code; zero means it
  // succeeded.
  if (const int Code = WriteFileAtomically(Path, Data))
    throw Exception(TranslateFmt(QStringLiteral("Lang.WriteFileFailed"), {QuotedName(Path), SystemErrorText(Code)}));
  return Path;
}
