#pragma once
// The folders the program lives by: home, working and settings folders, private and run folders
// under the temporary folder, and the search path that programs are found along.

#include <QString>

QString HomeDir();
// The process's current folder; '' when it cannot be told (it was removed, for one).
QString CurrentFolder();
// A folder below the per-user configuration folder ($XDG_CONFIG_HOME, default ~/.config).
QString EnvFolder(const QString& Sub);
QString SettingsDir();
QString LegacySettingsDir();
// Creates SettingsDir with mode 0700 when it is missing (an existing folder is left as it is).
// False when it cannot be created.
bool EnsureSettingsDir();

// The full path of the executable regular file Name along $PATH, '' when there is none.
// A Name containing '/' is checked as a path of its own.
QString FindOnSearchPath(const QString& Name);
bool IsOnSearchPath(const QString& Name);
// Path is a regular file (links followed) that we may run.
bool IsExecutableFile(const QString& Path);

// A new folder only we can enter (mode 0700) with a unique name beginning with Prefix, directly inside
// the folder Parent; '' on failure.
QString MakePrivateFolderIn(const QString& Parent, const QString& Prefix);
// The temporary folder for large files: $TMPDIR when set, else /tmp (never the small runtime folder).
QString TemporaryFolder();

// Run folders: private folders under TemporaryFolder() named Prefix, the id of the process that made
// them, '-' and a unique part, so that a later start tells what a crashed run left from the folders of
// a run still going. Prefix names the kind of content (say "parlane-remote-").
// A new run folder of this process; '' on failure.
QString MakeRunTempFolder(const QString& Prefix);
// Removes, with all they hold, this user's run folders of Prefix that this process made: at its end.
void RemoveOwnTempFolders(const QString& Prefix);
// The same for those whose process no longer runs: at the start. A folder of another user, and a link
// or file under such a name, stay.
void RemoveLeftoverTempFolders(const QString& Prefix);
