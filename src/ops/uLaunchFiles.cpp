/*
 * Finds the launcher file that applies to a folder, parses its launchers and computes a digest of
 * its bytes. TFolderLaunchers::Reload drives this path, and only a changed path or modification
 * time leads to a new read. The digest and the launchers come from one read, so both describe the
 * same bytes. A file that is missing or cannot be read gives an empty list, while a failed write
 * of a new template throws.
 */
#include "uLaunchFiles.h"

#include "uIniFile.h"
#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"
#include "uRegularFile.h"

#include <SimpleIni.h>
#include <algorithm>
#include <openssl/evp.h>

namespace {

constexpr const char* LaunchersSection = "Launchers";
constexpr const char* LauncherPrefix = "Launcher";
// A launcher file is a few lines; a huge file of that name is not read at all.
constexpr qint64 MaxLauncherFileSize = 16 * 1024 * 1024;

// Eleven lines, the sixth one empty.
constexpr char Template[] = "; Launchers for this folder and every folder below it.\n"
                            "; Placeholders: {file} {files} {name} {folder} {otherfolder} {ask:Label}\n"
                            "; Shell: Default or PowerShell. Hotkey: for example Ctrl+Alt+1 (may be empty).\n"
                            "[Launchers]\n"
                            "Count=1\n"
                            "\n"
                            "[Launcher0]\n"
                            "Name=Build\n"
                            "Shell=Default\n"
                            "Command=make\n"
                            "Hotkey=\n";

// A missing section or key reads as an empty string, just like a key without a value.
QString IniStr(const CSimpleIniA& Ini, const char* Section, const char* Key) {
  return QString::fromUtf8(Ini.GetValue(Section, Key, ""));
}

// Gives 64 hex characters, or an empty array when the hashing fails.
QByteArray Sha256Hex(const QByteArray& Data) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Size = 0;
  if (EVP_Digest(Data.constData(), size_t(Data.size()), Digest, &Size, EVP_sha256(), nullptr) != 1)
    return {};
  return QByteArray(reinterpret_cast<const char*>(Digest), qsizetype(Size)).toHex();
}


} // namespace

QStringList LauncherFileNames() {
  return {QStringLiteral("parlane-launchers.ini"), QStringLiteral(".parlane-launchers.ini")};
}

// The nearest folder wins: from /a/b the search tries /a/b, /a and /, in each the name without the
// dot first.
QString FindLauncherFile(const QString& Dir) {
  if (Dir.isEmpty())
    return {};
  for (QString D = NormalizeFolder(Dir); !D.isEmpty(); D = ParentFolder(D))
    for (const QString& Name : LauncherFileNames()) {
      const QString Path = JoinPath(D, Name);
      // Another user's file (one left in a shared folder such as /tmp) never becomes launchers.
      if (IsFile(Path) && IsOwnedByUser(Path))
        return Path;
    }
  return {};
}

namespace {

void ReadLauncherFile(const QString& FileName, TLauncherList& List, QByteArray& Digest) {
  QByteArray Data;
  if (FileName.isEmpty() || !ReadRegularFile(FileName, MaxLauncherFileSize, Data))
    return;
  // Taken before parsing, so a file that does not parse still has a digest; the catch in
  // LoadLauncherFile clears only the list.
  Digest = Sha256Hex(Data);
  CSimpleIniA Ini;
  if (!LoadIniData(Ini, Data))
    return;
  // A damaged file may promise more launchers than it holds sections.
  CSimpleIniA::TNamesDepend Sections;
  Ini.GetAllSections(Sections);
  // Count=50 in a file with two sections gives two rounds; a negative Count or one that is no
  // number gives none.
  const int Count = std::clamp(IniStr(Ini, LaunchersSection, "Count").toInt(), 0, int(Sections.size()));
  for (int I = 0; I < Count; ++I) {
    const QByteArray Section = LauncherPrefix + QByteArray::number(I);
    const char* S = Section.constData();
    const TLauncher L{IniStr(Ini, S, "Name"), ShellKindFromName(IniStr(Ini, S, "Shell")), IniStr(Ini, S, "Command"),
                      IniStr(Ini, S, "Hotkey")};
    // A missing section has no name either, so a gap in the numbering is passed over and later
    // launchers still load.
    if (!L.Name.isEmpty())
      List.append(L);
  }
}

} // namespace

void LoadLauncherFile(const QString& FileName, TLauncherList& List, QByteArray& Digest) {
  // ReadLauncherFile can return without touching either result, so the values of an earlier load
  // must go first.
  List.clear();
  Digest.clear();
  try {
    ReadLauncherFile(FileName, List, Digest);
  } catch (...) { // the parser's own failures (memory) included: no folder launchers then
    List.clear();
  }
}

void LoadLauncherFile(const QString& FileName, TLauncherList& List) {
  QByteArray Digest;
  LoadLauncherFile(FileName, List, Digest);
}

QString CreateLauncherFile(const QString& Dir) {
  const QString Path = JoinPath(NormalizeFolder(Dir), LauncherFileNames().first());
  // The size of Template counts its closing zero byte, which must not reach the file.
  if (const int Code = WriteFileAtomically(Path, QByteArray(Template, qsizetype(sizeof(Template) - 1))))
    throw Exception(TranslateFmt(QStringLiteral("Launch.FileFailed"), {QuotedName(Path), SystemErrorText(Code)}));
  return Path;
}

// True means that the launchers were loaded again, not that they differ.
bool TFolderLaunchers::Reload(const QString& Dir) {
  const QString Found = FindLauncherFile(Dir);
  const TDateTime Time = ModifiedTime(Found);
  if (Found == FileName && Time == Stamp)
    return false;
  FileName = Found;
  Stamp = Time;
  LoadLauncherFile(Found, Launchers, Digest);
  return true;
}
