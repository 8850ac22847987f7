#pragma once
// The desktop's trash as freedesktop.org lays it out (files/ and info/ folders), with names kept byte
// for byte.

#include <QString>

// Moves Path (a link goes itself, never what it leads to) into the trash of its file system: the home
// trash ($XDG_DATA_HOME/Trash) when Path lies on the same one, else $topdir/.Trash/$uid when the
// administrator prepared that folder, else $topdir/.Trash-$uid. An info file records where it came
// from and when. Returns 0 or the system's error code.
int MoveToTrash(const QString& Path);

// The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
QString HomeTrashDir();

// Bytes as the trash info file's Path value spells them: URL-escaped, '/' kept.
QByteArray TrashInfoPath(const QByteArray& Path);
