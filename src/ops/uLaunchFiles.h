#pragma once
// Folder launcher files: launchers that a folder and the folders below it bring along, in an INI
// file of the settings file's launcher layout ([Launchers] Count, [Launcher0] Name, Shell, Command,
// Hotkey ...).

#include "uLaunchers.h"
#include "uTypes.h"

#include <QByteArray>
#include <QString>

// "parlane-launchers.ini", then the hidden ".parlane-launchers.ini".
QStringList LauncherFileNames();

// The launcher file of Dir or of its nearest ancestor (up to the root); in one folder the first
// name wins. '' when there is none.
QString FindLauncherFile(const QString& Dir);
// Replaces List by the launchers of the file (those without a name are dropped). A missing,
// unreadable or damaged file gives an empty list, silently.
void LoadLauncherFile(const QString& FileName, TLauncherList& List);
// The same, and Digest := the SHA-256 (lower-case hex) of the bytes the launchers were read from;
// '' when the file could not be read.
void LoadLauncherFile(const QString& FileName, TLauncherList& List, QByteArray& Digest);
// Writes a commented template with one example launcher as Dir's launcher file, replacing one that
// is there, and returns its path. Throws Exception with a message for the user on failure.
QString CreateLauncherFile(const QString& Dir);

// The folder launchers of the shown folder, read again only when the launcher file that applies,
// or its modification time, changes.
struct TFolderLaunchers {
  TLauncherList Launchers;
  QString FileName;    // the launcher file read, '' when none applies
  QByteArray Digest;   // the SHA-256 (hex) of the bytes read, what the user's consent to run them is for
  TDateTime Stamp = 0; // its modification time when read; set it to -1 to have the next Reload read

  // Finds the launcher file for Dir; reads it into Launchers when it or its time differs from what
  // was read (no file: no launchers). True when it read, so the launcher strip needs an update.
  bool Reload(const QString& Dir);
};
