#pragma once
// Desktop services that need the GUI toolkit: key events, the shell's open and edit actions,
// dragging files out, the clipboard.

#include "uTypes.h"

#include <QChar>
#include <QString>
#include <QStringList>

class QKeyEvent;
class QMimeData;
class QWidget;

// The one translation of a toolkit key event into the program's key: Key is the virtual-key number of
// uKeyCodes.h (0 for a key without one), KeyChar the typed printable character (0 when there is none or
// Ctrl or Meta is held), Shift the modifiers.
struct TKeyPress {
  quint16 Key = 0;
  QChar KeyChar;
  TShiftState Shift;
};
TKeyPress KeyEventToKey(const QKeyEvent& Event);

// The Shift key is down now.
bool IsShiftDown();

// Opens a file, folder or URL with the desktop's default application (xdg-open for a local path, which
// gets the path's own bytes); failures are ignored.
void ShellOpen(const QString& Path);

// Opens a file for editing with the desktop's default application, falling back to the first text
// editor found on the search path when that cannot be started.
void SystemEdit(const QString& Path);

// Drags the files out to any drop target (Copy or Move, Copy by default); true exactly when the drop moved
// them. Returns false at once for an empty list.
bool StartShellDrag(const QStringList& Paths, QWidget* Source);

// Puts text on the clipboard when the application has one.
void CopyToClipboard(const QString& Text);
// Puts a path on the clipboard as text (the name as DisplayFileName shows it) and as a file URL that
// keeps its bytes.
void CopyPathToClipboard(const QString& Path);
// The local files of a drop (its text/uri-list), their names byte for byte.
QStringList DroppedPaths(const QMimeData& Data);
