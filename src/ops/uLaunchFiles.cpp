#include "uLaunchFiles.h"

#include "uIniFile.h"
#include "uLang.h"
#include "uLocalFolder.h"
#include "uPlatformFiles.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace {

constexpr const char* LaunchersSection = "Launchers";
constexpr const char* LauncherPrefix = "Launcher";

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

QString IniStr(const CSimpleIniA& Ini, const char* Section, const char* Key) {
  return QString::fromUtf8(Ini.GetValue(Section, Key, ""));
}

TDateTime ModifiedOf(const QString& FileName) {
  return FileName.isEmpty() ? 0 : QDateTimeToDateTime(QFileInfo(FileName).lastModified());
}

} // namespace

QStringList LauncherFileNames() {
  return {QStringLiteral("parlane-launchers.ini"), QStringLiteral(".parlane-launchers.ini")};
}

QString FindLauncherFile(const QString& Dir) {
  if (Dir.isEmpty())
    return {};
  for (QString D = NormalizeFolder(Dir); !D.isEmpty(); D = ParentFolder(D))
    for (const QString& Name : LauncherFileNames()) {
      const QString Path = JoinPath(D, Name);
      // Another user's file (one left in a shared folder such as /tmp) never becomes launchers.
      if (QFileInfo(Path).isFile() && IsOwnedByUser(Path))
        return Path;
    }
  return {};
}

namespace {

void ReadLauncherFile(const QString& FileName, TLauncherList& List) {
  CSimpleIniA Ini;
  if (FileName.isEmpty() || !LoadIniFile(Ini, FileName))
    return;
  // A damaged file may promise more launchers than it holds sections.
  CSimpleIniA::TNamesDepend Sections;
  Ini.GetAllSections(Sections);
  const int Count = std::clamp(IniStr(Ini, LaunchersSection, "Count").toInt(), 0, int(Sections.size()));
  for (int I = 0; I < Count; ++I) {
    const QByteArray Section = LauncherPrefix + QByteArray::number(I);
    const char* S = Section.constData();
    const TLauncher L{IniStr(Ini, S, "Name"), ShellKindFromName(IniStr(Ini, S, "Shell")), IniStr(Ini, S, "Command"),
                      IniStr(Ini, S, "Hotkey")};
    if (!L.Name.isEmpty())
      List.append(L);
  }
}

} // namespace

void LoadLauncherFile(const QString& FileName, TLauncherList& List) {
  List.clear();
  try {
    ReadLauncherFile(FileName, List);
  } catch (...) { // the parser's own failures (memory) included: no folder launchers then
    List.clear();
  }
}

QString CreateLauncherFile(const QString& Dir) {
  const QString Path = JoinPath(NormalizeFolder(Dir), LauncherFileNames().first());
  QSaveFile F(Path);
  if (!F.open(QIODevice::WriteOnly) || F.write(Template, qint64(sizeof(Template) - 1)) < 0 || !F.commit())
    throw Exception(TranslateFmt(QStringLiteral("Launch.FileFailed"), {Path, F.errorString()}));
  return Path;
}

bool TFolderLaunchers::Reload(const QString& Dir) {
  const QString Found = FindLauncherFile(Dir);
  const TDateTime Time = ModifiedOf(Found);
  if (Found == FileName && Time == Stamp)
    return false;
  FileName = Found;
  Stamp = Time;
  LoadLauncherFile(Found, Launchers);
  return true;
}
