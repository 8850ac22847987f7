/*
 * Loads and saves the application's settings as one INI file and answers questions from them, such
 * as the palette, the editor for a file or an answer remembered for a digest. Load first takes
 * over an earlier settings file where needed, then runs the Read functions; Save reads the present
 * file again, runs the matching Write functions over it and replaces the file. TIni stands between
 * these functions and SimpleIni and handles quoting, defaults and bounded counts. A Read function
 * and its Write partner must agree on sections and keys. Changes made through the other methods
 * stay in memory until Save.
 */
#include "uAppConfig.h"

#include "uFileEntry.h"
#include "uFileOps.h"
#include "uIniFile.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformFolders.h"
#include "uPlatformWrite.h"
#include "uTypes.h"

#include <SimpleIni.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

const QString FileNameOfSettings = QStringLiteral("parlane.ini");
const QString LegacyFileNameOfSettings = QStringLiteral("settings.ini");
const QString LanguageSubfolder = QStringLiteral("lang");

// Written by WriteGeneral and compared in ReadLaunchers; a file without the key counts as version
// 1.
constexpr int SettingsVersion = 2;
// Launchers of files before version 2 whose hotkey is still the old default get the new one.
constexpr int MigratedHotkeys = 6;

constexpr const char* GeneralSection = "General";
constexpr const char* WindowSection = "Window";
constexpr const char* ThemeSection = "Theme";
// The index is the variant: 0 light, 1 dark. ColorOverrides has the same order, and
// TAppConfig::Palette relies on it.
constexpr std::array<const char*, 2> ColorSections = {"ColorsLight", "ColorsDark"};
constexpr const char* LaunchersSection = "Launchers";
constexpr const char* LauncherPrefix = "Launcher";
// Index 0 is the left panel and 1 the right, as in SortModes, SortDescending, PanelTabs and
// ActiveTab.
constexpr std::array<const char*, 2> PanelSections = {"LeftPanel", "RightPanel"};
constexpr const char* EditorsSection = "Editors";
constexpr const char* EditorPrefix = "Editor";
// A SHA-256 has 32 bytes, hence 64 hex digits.
constexpr qsizetype DigestLength = 64;
constexpr const char* CountKey = "Count";
constexpr const char* ItemPrefix = "Item";
constexpr const char* CommandKey = "Command";
// The active tab's key; the tab folders are this name followed by the tab's index.
constexpr const char* TabKey = "Tab";

// The result owns the text. Keep it in a variable while its constData() is in use, or use the
// pointer within the same expression.
QByteArray Indexed(const char* Prefix, int Index) { return QByteArray(Prefix) + QByteArray::number(Index); }

// The INI file in memory, with QString values and bounded counts.
class TIni {
public:
  TIni() {
    // Makes SimpleIni treat its text as UTF-8, which the fromUtf8 and toUtf8 conversions below
    // count on.
    FIni.SetUnicode(true);
    FIni.SetSpaces(false); // "Key=value", as people write INI files by hand
  }

  // False when the file is missing or cannot be read; what can be parsed is kept.
  bool Read(const QString& FileName) { return LoadIniFile(FIni, FileName); }

  QByteArray Text() const { return IniText(FIni); }

  QString Str(const char* Section, const char* Key, const QString& Default = QString()) const {
    // SimpleIni gives null for a missing key, and only then does Default apply. A key that is
    // present but empty gives an empty string.
    const char* Value = FIni.GetValue(Section, Key);
    return Value ? UnquoteIniValue(QString::fromUtf8(Value)) : Default;
  }

  int Int(const char* Section, const char* Key, int Default) const {
    bool Ok = false;
    // A missing key arrives as an empty string, which fails to convert just as "12x" does, so both
    // give Default. The number itself is not checked for range.
    const int Value = Str(Section, Key).toInt(&Ok);
    return Ok ? Value : Default;
  }

  bool Bool(const char* Section, const char* Key, bool Default) const {
    return FIni.GetBoolValue(Section, Key, Default);
  }

  // The count stored under Key, at least 0 and at most Held, what the file can hold.
  int Count(const char* Section, const char* Key, int Held) const {
    // Keeps a damaged count from driving a huge loop: 1000000 in a file with 12 sections gives 12,
    // and -3 gives 0. Held must not be negative, or the bounds of clamp would be reversed.
    return std::clamp(Int(Section, Key, 0), 0, Held);
  }

  // Counts every section, not just the numbered ones. That is enough for an upper bound, since a
  // file cannot hold more launchers or editors than sections.
  int SectionCount() const {
    CSimpleIniA::TNamesDepend Sections;
    FIni.GetAllSections(Sections);
    return int(Sections.size());
  }

  // SimpleIni reports -1 for a section that does not exist; the floor of 0 keeps the bound valid
  // for Count.
  int KeyCount(const char* Section) const { return std::max(FIni.GetSectionSize(Section), 0); }

  void SetStr(const char* Section, const char* Key, const QString& Value) {
    FIni.SetValue(Section, Key, QuoteIniValue(Value).toUtf8().constData());
  }
  void SetInt(const char* Section, const char* Key, int Value) { FIni.SetLongValue(Section, Key, Value); }
  void SetBool(const char* Section, const char* Key, bool Value) { FIni.SetBoolValue(Section, Key, Value); }

  // Removes every key but keeps the section where it is in the file.
  void Clear(const char* Section) {
    CSimpleIniA::TNamesDepend Keys;
    FIni.GetAllKeys(Section, Keys);
    // The names are copied first because the listed entries point into SimpleIni's own data, which
    // Delete changes.
    std::vector<std::string> Names;
    for (const auto& K : Keys)
      Names.emplace_back(K.pItem);
    for (const std::string& Name : Names)
      FIni.Delete(Section, Name.c_str(), false);
    // A null key creates the section if it is not there yet, so it exists after Clear in either
    // case.
    FIni.SetValue(Section, nullptr, nullptr);
  }

  // A null key deletes the section together with its keys.
  void Remove(const char* Section) { FIni.Delete(Section, nullptr); }

  // Count and Prefix0.. entries.
  void SetList(const char* Section, const char* Prefix, const QStringList& Items) {
    // Without clearing, entries beyond a shorter new list would stay in the file.
    Clear(Section);
    SetInt(Section, CountKey, int(Items.size()));
    for (int I = 0; I < Items.size(); ++I)
      SetStr(Section, Indexed(Prefix, I).constData(), Items[I]);
  }

  // Entries Prefix0.. below the stored count; empty ones are skipped.
  QStringList List(const char* Section, const char* CountName, const char* Prefix) const {
    QStringList Items;
    // The count key is itself one of the section's keys, so this bound cannot cut off real
    // entries. With Count=3, Item0 and Item2 there are 3 keys, all three indexes are tried and the
    // gap at 1 is skipped.
    const int N = Count(Section, CountName, KeyCount(Section));
    for (int I = 0; I < N; ++I) {
      const QString Item = Str(Section, Indexed(Prefix, I).constData());
      if (!Item.isEmpty())
        Items.append(Item);
    }
    return Items;
  }

  // Numbered sections Prefix0.. replacing the OldCount ones: those kept stay where they are. A section
  // written is cleared first even beyond the old count, so nothing of an uncounted one stays in it.
  template <typename TItem, typename TWrite>
  void SetSections(const char* CountSection, const char* Prefix, const QList<TItem>& Items, const TWrite& Write) {
    // The old count must be read before the next line overwrites it, as it tells which sections
    // are left over.
    const int OldCount = Count(CountSection, CountKey, SectionCount());
    SetInt(CountSection, CountKey, int(Items.size()));
    // With 5 old sections and 3 items, 0 to 2 are rewritten and 3 and 4 are removed. With 3 old
    // and 5 new ones, all five are written.
    for (int I = 0; I < std::max(OldCount, int(Items.size())); ++I) {
      const QByteArray Section = Indexed(Prefix, I);
      if (I < Items.size()) {
        Clear(Section.constData());
        Write(Section.constData(), Items[I]);
      } else {
        Remove(Section.constData());
      }
    }
  }

private:
  CSimpleIniA FIni;
};

// "F2" for launcher 0 ... "F7" for launcher 5: the defaults of settings version 1.
QString EarlierDefaultHotkey(int Index) { return QStringLiteral("F%1").arg(Index + 2); }

void ReadGeneral(const TIni& Ini, TAppConfig& C) {
  const char* S = GeneralSection;
  // These settings pass their present value as the default, so a missing key leaves what the
  // constructor set.
  C.TerminalHost = Ini.Str(S, "TerminalHost", C.TerminalHost);
  C.ShowHidden = Ini.Bool(S, "ShowHidden", C.ShowHidden);
  C.ShowGit = Ini.Bool(S, "ShowGit", C.ShowGit);
  C.NumberAwareNames = Ini.Bool(S, "NumberAwareNames", C.NumberAwareNames);
  C.SpareFlag = Ini.Bool(S, "SpareFlag", C.SpareFlag);
  C.AutoCheckUpdates = Ini.Bool(S, "AutoCheckUpdates", C.AutoCheckUpdates);
  // From here on a missing key resets the field to empty or false instead of keeping its value.
  C.LastUpdateCheck = Ini.Str(S, "LastUpdateCheck");
  C.LastNotifiedVersion = Ini.Str(S, "LastNotifiedVersion");
  C.Language = Ini.Str(S, "Language");
  C.LeftPath = Ini.Str(S, "LeftPath");
  C.RightPath = Ini.Str(S, "RightPath");
  C.RightActive = Ini.Bool(S, "RightActive", false);
}

void WriteGeneral(TIni& Ini, const TAppConfig& C) {
  const char* S = GeneralSection;
  Ini.SetStr(S, "TerminalHost", C.TerminalHost);
  Ini.SetBool(S, "ShowHidden", C.ShowHidden);
  Ini.SetBool(S, "ShowGit", C.ShowGit);
  Ini.SetBool(S, "NumberAwareNames", C.NumberAwareNames);
  Ini.SetBool(S, "SpareFlag", C.SpareFlag);
  Ini.SetBool(S, "AutoCheckUpdates", C.AutoCheckUpdates);
  Ini.SetStr(S, "LastUpdateCheck", C.LastUpdateCheck);
  Ini.SetStr(S, "LastNotifiedVersion", C.LastNotifiedVersion);
  Ini.SetStr(S, "Language", C.Language);
  // Stored together with the launchers' converted hotkeys, so the conversion does not run again
  // and an F2 chosen later is left alone.
  Ini.SetInt(S, "SettingsVersion", SettingsVersion);
  Ini.SetStr(S, "LeftPath", C.LeftPath);
  Ini.SetStr(S, "RightPath", C.RightPath);
  Ini.SetBool(S, "RightActive", C.RightActive);
}

void ReadWindowAndTheme(const TIni& Ini, TAppConfig& C) {
  // A missing position reads as -1 and a missing size as 0. Nothing is checked against a screen
  // here, so users of these fields must expect odd values.
  C.WindowLeft = Ini.Int(WindowSection, "Left", -1);
  C.WindowTop = Ini.Int(WindowSection, "Top", -1);
  C.WindowWidth = Ini.Int(WindowSection, "Width", 0);
  C.WindowHeight = Ini.Int(WindowSection, "Height", 0);
  C.WindowMaximized = Ini.Bool(WindowSection, "Maximized", false);
  C.ThemeMode = ThemeModeFromName(Ini.Str(ThemeSection, "Mode", ThemeModeName(tmSystem)));
  C.CustomColors = Ini.Bool(ThemeSection, "CustomColors", false);
  // A missing or malformed colour becomes 0, no override. A valid one is opaque, so black is
  // stored as FF000000 and cannot be confused with 0.
  for (int Set = 0; Set < 2; ++Set)
    for (int Slot = 0; Slot < ThemeColorCount; ++Slot)
      C.ColorOverrides[Set][Slot] =
          HexToColor(Ini.Str(ColorSections[Set], ThemeColorKey(TThemeColor(Slot)).toLatin1().constData()), 0);
}

void WriteWindowAndTheme(TIni& Ini, const TAppConfig& C) {
  Ini.SetInt(WindowSection, "Left", C.WindowLeft);
  Ini.SetInt(WindowSection, "Top", C.WindowTop);
  Ini.SetInt(WindowSection, "Width", C.WindowWidth);
  Ini.SetInt(WindowSection, "Height", C.WindowHeight);
  Ini.SetBool(WindowSection, "Maximized", C.WindowMaximized);
  Ini.SetStr(ThemeSection, "Mode", ThemeModeName(C.ThemeMode));
  Ini.SetBool(ThemeSection, "CustomColors", C.CustomColors);
  for (int Set = 0; Set < 2; ++Set) {
    // Slots without an override are not written, so the old keys have to go first; otherwise a
    // colour that was reset would return on the next load.
    Ini.Clear(ColorSections[Set]);
    for (int Slot = 0; Slot < ThemeColorCount; ++Slot)
      if (const QRgb Color = C.ColorOverrides[Set][Slot])
        Ini.SetStr(ColorSections[Set], ThemeColorKey(TThemeColor(Slot)).toLatin1().constData(),
                   u'#' + ColorToHex(Color));
  }
}

// Replaces the list only when the file holds launchers: a count of 0 keeps the built-in ones.
void ReadLaunchers(const TIni& Ini, TAppConfig& C) {
  const int Version = Ini.Int(GeneralSection, "SettingsVersion", 1);
  // Bounded by the number of sections, as each launcher has one of its own.
  const int N = Ini.Count(LaunchersSection, CountKey, Ini.SectionCount());
  TLauncherList List;
  for (int I = 0; I < N; ++I) {
    const QByteArray Name = Indexed(LauncherPrefix, I);
    const char* S = Name.constData();
    TLauncher L{Ini.Str(S, "Name"), ShellKindFromName(Ini.Str(S, "Shell")), Ini.Str(S, CommandKey),
                Ini.Str(S, "Hotkey")};
    if (Version < SettingsVersion && I < MigratedHotkeys &&
        L.Hotkey.compare(EarlierDefaultHotkey(I), Qt::CaseInsensitive) == 0)
      L.Hotkey = DefaultHotkey(I);
    // A section that does not exist reads as empty strings, so this also drops numbers the count
    // promises but the file lacks.
    if (!L.Name.isEmpty())
      List.append(L);
  }
  // A damaged file may promise launchers it does not hold.
  if (!List.isEmpty())
    C.Launchers = List;
}

void WriteLaunchers(TIni& Ini, const TAppConfig& C) {
  // SetSections clears a launcher's section before this runs, so the four keys written here are
  // its whole content.
  Ini.SetSections(LaunchersSection, LauncherPrefix, C.Launchers, [&Ini](const char* S, const TLauncher& L) {
    Ini.SetStr(S, "Name", L.Name);
    Ini.SetStr(S, "Shell", ShellKindName(L.ShellKind));
    Ini.SetStr(S, CommandKey, L.Command);
    Ini.SetStr(S, "Hotkey", L.Hotkey);
  });
}

void ReadPanels(const TIni& Ini, TAppConfig& C) {
  for (int P = 0; P < 2; ++P) {
    const char* S = PanelSections[P];
    // The sort mode is kept as text and not checked here; a missing one becomes the name of
    // smName.
    C.SortModes[P] = Ini.Str(S, "SortMode", SortModeName(smName));
    C.SortDescending[P] = Ini.Bool(S, "Descending", false);
    C.PanelTabs[P] = Ini.List(S, "TabCount", TabKey);
    // The tabs must be read first, as their number sets the limit. With 3 tabs a stored 7 becomes
    // 2; without tabs the inner max turns -1 into 0.
    C.ActiveTab[P] = std::clamp(Ini.Int(S, TabKey, 0), 0, std::max(int(C.PanelTabs[P].size()) - 1, 0));
  }
}

void WritePanels(TIni& Ini, const TAppConfig& C) {
  for (int P = 0; P < 2; ++P) {
    const char* S = PanelSections[P];
    // Removes the numbered keys of tabs closed since the last save.
    Ini.Clear(S);
    Ini.SetStr(S, "SortMode", C.SortModes[P]);
    Ini.SetBool(S, "Descending", C.SortDescending[P]);
    Ini.SetInt(S, TabKey, C.ActiveTab[P]);
    const QStringList& Tabs = C.PanelTabs[P];
    Ini.SetInt(S, "TabCount", int(Tabs.size()));
    for (int I = 0; I < Tabs.size(); ++I)
      Ini.SetStr(S, Indexed(TabKey, I).constData(), Tabs[I]);
  }
}

// Ties a section name to a list member, so that Load and Save walk the same table and a further
// plain list needs just one more row.
struct TListSection {
  const char* Section;
  QStringList TAppConfig::*List;
};

constexpr std::array<TListSection, 4> ListSections = {{{"Bookmarks", &TAppConfig::Bookmarks},
                                                       {"RecentFolders", &TAppConfig::RecentFolders},
                                                       {"RecentUrls", &TAppConfig::RecentUrls},
                                                       {"CommandHistory", &TAppConfig::CommandHistory}}};

// Replaces the list whenever the file has a count, with the usable associations: a count of 0, or
// one whose associations are all unusable, leaves none. A count that is no number is damage.
void ReadEditors(const TIni& Ini, TAppConfig& C) {
  // The default of -1 tells a missing or unreadable count from a stored 0. A negative count is
  // treated the same way and leaves the present associations.
  const int Stored = Ini.Int(EditorsSection, CountKey, -1);
  if (Stored < 0)
    return;
  TEditorAssocList List;
  // Count() is not used because it would turn the -1 case into 0 and so lose that distinction.
  const int N = std::min(Stored, Ini.SectionCount());
  for (int I = 0; I < N; ++I) {
    const QByteArray Name = Indexed(EditorPrefix, I);
    const TEditorAssoc A{NormalizeExtensions(Ini.Str(Name.constData(), "Extensions")),
                         Ini.Str(Name.constData(), CommandKey)};
    if (!A.Extensions.isEmpty() && !A.Command.isEmpty())
      List.append(A);
  }
  // Assigned even when empty, unlike the launchers, so a user can do without any associations.
  C.EditorAssocs = List;
}

void WriteEditors(TIni& Ini, const TAppConfig& C) {
  Ini.SetSections(EditorsSection, EditorPrefix, C.EditorAssocs, [&Ini](const char* S, const TEditorAssoc& A) {
    Ini.SetStr(S, "Extensions", A.Extensions);
    Ini.SetStr(S, CommandKey, A.Command);
  });
}

// The answers that hold for exact contents: path -> the SHA-256 (hex) of what was answered about.
struct TDigestSection {
  const char* Section;
  QMap<QString, QByteArray> TAppConfig::*Map;
};

// Load and Save both walk this table. The allowed and refused maps are separate sections, and
// AnswerGitRunners keeps a repository out of one when it enters the other.
constexpr std::array<TDigestSection, 3> DigestSections = {
    {{"TrustedLauncherFiles", &TAppConfig::TrustedLauncherFiles},
     {"AllowedGitRunners", &TAppConfig::AllowedGitRunners},
     {"RefusedGitRunners", &TAppConfig::RefusedGitRunners}}};

// One entry per path: the digest in hex, a blank, the path.
void ReadDigests(const TIni& Ini, const char* Section, QMap<QString, QByteArray>& Map) {
  Map.clear();
  for (const QString& Entry : Ini.List(Section, CountKey, ItemPrefix)) {
    // Put into lower case because the stored value is later compared byte by byte.
    const QByteArray Digest = Entry.left(DigestLength).toLatin1().toLower();
    // The digest fills positions 0 to 63, the blank is at 64 and the path starts at 65, so a path
    // may itself hold blanks. A path that is not empty also proves that position 64 exists.
    // fromHex skips characters that are no hex digits, so the round trip below matches just for 64
    // real digits.
    const QString Path = Entry.mid(DigestLength + 1);
    if (!Path.isEmpty() && Entry.at(DigestLength) == u' ' && QByteArray::fromHex(Digest).toHex() == Digest)
      Map.insert(Path, Digest);
  }
}

void WriteDigests(TIni& Ini, const char* Section, const QMap<QString, QByteArray>& Map) {
  QStringList Entries;
  // A QMap runs in key order, so the entries are sorted by path and an unchanged map gives the
  // same lines on each save.
  for (auto It = Map.cbegin(); It != Map.cend(); ++It)
    Entries << QString::fromLatin1(It.value()) + u' ' + It.key();
  Ini.SetList(Section, ItemPrefix, Entries);
}

QString LegacyConfigFileName() { return LegacySettingsDir() + u'/' + LegacyFileNameOfSettings; }

// Takes over the settings of the earlier settings folder when this one has none yet.
void MigrateLegacySettings() {
  const QString Legacy = LegacyConfigFileName();
  // Settings that already exist win. EnsureSettingsDir comes last, so the folder is not created
  // when there is nothing to take over.
  if (PathExists(TAppConfig::ConfigFileName()) || !IsFile(Legacy) || !EnsureSettingsDir())
    return;
  TFileOperation Copy;
  // The target is a file name, not a folder: the copy also changes the name from settings.ini to
  // parlane.ini.
  Copy.Copy({Legacy}, TAppConfig::ConfigFileName());
  const QString Languages = LegacySettingsDir() + u'/' + LanguageSubfolder;
  // The language folder follows only after the settings file was copied without errors. A failure
  // is not reported from here, and Load goes on with what it finds.
  if (Copy.Errors().isEmpty() && IsFolder(Languages))
    Copy.Copy({Languages}, SettingsDir() + u'/' + LanguageSubfolder);
}

} // namespace

void AddRecent(QStringList& List, const QString& Item, int Max, bool IgnoreCase) {
  if (Item.trimmed().isEmpty())
    return;
  const Qt::CaseSensitivity Cs = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
  // Taking out the old entry before prepending moves a repeated item to the front in its new
  // spelling. With a Max of 3, adding b to a, b, c gives b, a, c, and adding d then gives d, b, a.
  List.removeIf([&](const QString& Entry) { return Entry.compare(Item, Cs) == 0; });
  List.prepend(Item);
  // A negative Max counts as 0 and empties the list, which also keeps the comparison from running
  // past an empty list.
  while (List.size() > std::max(Max, 0))
    List.removeLast();
}

// These defaults are what remains when there is no settings file or when a Read function finds
// nothing to replace them with.
TAppConfig::TAppConfig()
    : Launchers(DefaultLaunchers()), EditorAssocs(DefaultEditorAssocs()), TerminalHost(DefaultTerminalHost()),
      SortModes{SortModeName(smName), SortModeName(smName)} {}

QString TAppConfig::ConfigFileName() { return SettingsDir() + u'/' + FileNameOfSettings; }

void TAppConfig::Load() {
  // Has to come before the read, so that a file just taken over is loaded in the same start.
  MigrateLegacySettings();
  TIni Ini;
  // Without a readable file the object keeps the values it had.
  if (!Ini.Read(ConfigFileName()))
    return;
  ReadGeneral(Ini, *this);
  ReadWindowAndTheme(Ini, *this);
  ReadLaunchers(Ini, *this);
  ReadPanels(Ini, *this);
  for (const TListSection& L : ListSections)
    this->*L.List = Ini.List(L.Section, CountKey, ItemPrefix);
  ReadEditors(Ini, *this);
  for (const TDigestSection& D : DigestSections)
    ReadDigests(Ini, D.Section, this->*D.Map);
}

void TAppConfig::Save() const {
  const QString FileName = ConfigFileName();
  // Failures are thrown with a translated text, so callers of Save must be ready to catch an
  // Exception.
  if (!EnsureSettingsDir())
    throw Exception(TranslateFmt(QStringLiteral("Config.FolderFailed"), {QuotedName(SettingsDir())}));
  TIni Ini;
  Ini.Read(FileName); // what this program does not know stays in the file
  WriteGeneral(Ini, *this);
  WriteWindowAndTheme(Ini, *this);
  WriteLaunchers(Ini, *this);
  WritePanels(Ini, *this);
  for (const TListSection& L : ListSections)
    Ini.SetList(L.Section, ItemPrefix, this->*L.List);
  WriteEditors(Ini, *this);
  for (const TDigestSection& D : DigestSections)
    WriteDigests(Ini, D.Section, this->*D.Map);

  // A temporary file in the same folder replaces the old one only when complete.
  if (const int Code = WriteFileAtomically(FileName, Ini.Text(), 0600))
    throw Exception(TranslateFmt(QStringLiteral("Config.SaveFailed"), {QuotedName(FileName), SystemErrorText(Code)}));
}

bool TAppConfig::IsDark() const { return IsDarkMode(ThemeMode); }

TThemeColors TAppConfig::Palette(bool Dark) const {
  // The array starts out uninitialised; ClearPalette is what makes it an empty override set.
  TThemeColors None;
  ClearPalette(None);
  // With CustomColors off the plain palette is given, but ColorOverrides is left untouched, so
  // switching it on again brings the user's colours back.
  return PaletteWithOverrides(Dark, CustomColors ? ColorOverrides[Dark ? 1 : 0] : None);
}

void TAppConfig::ResetLaunchers() { Launchers = DefaultLaunchers(); }

void TAppConfig::ResetEditorAssocs() { EditorAssocs = DefaultEditorAssocs(); }

// The leading :: is needed: without it the name would mean this member, which takes other
// arguments.
QString TAppConfig::EditorFor(const QString& FileName) const { return ::EditorFor(EditorAssocs, FileName); }

bool TAppConfig::IsTrustedLauncherFile(const QString& FileName, const QByteArray& Digest) const {
  // A path that is not in the map gives an empty value, which would equal an empty digest. The
  // first test rules that match out.
  return !Digest.isEmpty() && TrustedLauncherFiles.value(FileName) == Digest;
}

void TAppConfig::TrustLauncherFile(const QString& FileName, const QByteArray& Digest) {
  if (!Digest.isEmpty())
    TrustedLauncherFiles.insert(FileName, Digest);
}

// No value means that there is no answer for exactly this digest, either because the repository is
// unknown or because its contents have changed since.
std::optional<bool> TAppConfig::GitRunnersAnswer(const QString& Repository, const QByteArray& Digest) const {
  if (Digest.isEmpty())
    return std::nullopt;
  if (AllowedGitRunners.value(Repository) == Digest)
    return true;
  if (RefusedGitRunners.value(Repository) == Digest)
    return false;
  return std::nullopt;
}

void TAppConfig::AnswerGitRunners(const QString& Repository, const QByteArray& Digest, bool Allowed) {
  // An empty digest identifies no contents, so nothing is stored and an earlier answer stays.
  // Otherwise the new answer goes into one map and the repository leaves the other, so a refusal
  // is not overruled by an older permission, which GitRunnersAnswer would look up first.
  if (Digest.isEmpty())
    return;
  (Allowed ? AllowedGitRunners : RefusedGitRunners).insert(Repository, Digest);
  (Allowed ? RefusedGitRunners : AllowedGitRunners).remove(Repository);
}

// Keeps 25 folders, and spellings that differ in letter case share one entry.
void TAppConfig::AddRecentFolder(const QString& Dir) { AddRecent(RecentFolders, Dir, 25, true); }

// Keeps 50 commands compared exactly, so "ls" and "LS" are two entries.
void TAppConfig::AddCommand(const QString& Cmd) { AddRecent(CommandHistory, Cmd, 50, false); }

void TAppConfig::AddRecentUrl(const QString& Url) { AddRecent(RecentUrls, Url, 20, false); }
