#pragma once
// Every user setting of the program, read from and written to one UTF-8 INI file in the settings
// folder. One instance, owned by the main window.

#include "uLaunchers.h"
#include "uTheme.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The format of TAppConfig::LastUpdateCheck (QDate::toString / fromString).
inline const QString LastUpdateCheckFormat = QStringLiteral("yyyy-MM-dd");

// Removes every entry equal to Item (case ignored when IgnoreCase), puts Item at the top and keeps at
// most Max entries. An empty or blank Item changes nothing.
void AddRecent(QStringList& List, const QString& Item, int Max, bool IgnoreCase);

class TAppConfig {
public:
  TAppConfig();

  TLauncherList Launchers;
  TEditorAssocList EditorAssocs;
  QString TerminalHost;
  bool ShowHidden = false;
  bool ShowGit = true;
  bool NumberAwareNames = false; // names sort with numbers by value ("doc2" before "doc19")
  bool SpareFlag = true;
  bool AutoCheckUpdates = true;
  QString LastUpdateCheck; // LastUpdateCheckFormat
  QString LastNotifiedVersion;
  QString Language;
  QString LeftPath;
  QString RightPath;
  bool RightActive = false;
  // Index 0 the left panel, 1 the right one.
  std::array<QString, 2> SortModes;
  std::array<bool, 2> SortDescending = {false, false};
  std::array<QStringList, 2> PanelTabs;
  std::array<int, 2> ActiveTab = {0, 0};
  QStringList Bookmarks;
  QStringList RecentFolders;  // newest first, at most 25
  QStringList CommandHistory; // newest first, at most 50
  QStringList RecentUrls;     // newest first, at most 20
  int WindowLeft = -1;
  int WindowTop = -1;
  int WindowWidth = 0; // below 1: no size stored
  int WindowHeight = 0;
  bool WindowMaximized = false;
  TThemeMode ThemeMode = tmSystem;
  bool CustomColors = false;
  // Index 0 light, 1 dark; a slot of 0 is not overridden.
  std::array<TThemeColors, 2> ColorOverrides{};
  // Folder launcher files whose commands the user allowed to run: path -> the SHA-256 (hex) of the
  // contents allowed. A file whose contents changed is asked about again.
  QMap<QString, QByteArray> TrustedLauncherFiles;
  // Repositories whose hooks and filter drivers a branch switch may run (Allowed) or must not run
  // (Refused): git folder -> the Digest of the TGitRunners answered about. Changed ones are asked about again.
  QMap<QString, QByteArray> AllowedGitRunners;
  QMap<QString, QByteArray> RefusedGitRunners;

  // Copies the settings of the earlier settings folder when there are none yet, then reads the file.
  // A missing, unreadable or damaged file leaves the values it cannot give; never throws.
  void Load();
  // Writes the file atomically, keeping the sections and keys this program does not know.
  // Throws Exception with a message for the user when the file cannot be written.
  void Save() const;
  static QString ConfigFileName();

  bool IsDark() const;
  // The built-in palette of that brightness with the overrides applied when CustomColors is set.
  TThemeColors Palette(bool Dark) const;

  void ResetLaunchers();
  void ResetEditorAssocs();
  QString EditorFor(const QString& FileName) const;

  // The user allowed the commands of launcher file FileName with exactly these contents.
  bool IsTrustedLauncherFile(const QString& FileName, const QByteArray& Digest) const;
  // Remembers the allowance, replacing one given for earlier contents of the file.
  void TrustLauncherFile(const QString& FileName, const QByteArray& Digest);
  // The answer given about exactly these runners (their Digest) of the git folder Repository; none
  // when there was none yet or they changed since.
  std::optional<bool> GitRunnersAnswer(const QString& Repository, const QByteArray& Digest) const;
  // Remembers the answer, replacing one given about earlier runners of Repository.
  void AnswerGitRunners(const QString& Repository, const QByteArray& Digest, bool Allowed);

  void AddRecentFolder(const QString& Dir);
  void AddCommand(const QString& Cmd);
  void AddRecentUrl(const QString& Url);
};
