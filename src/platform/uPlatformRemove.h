#pragma once
// Permanent removal of a folder tree that nobody can redirect while it runs: every folder is opened
// relative to its parent's descriptor without following links and checked to be the folder listed,
// so an entry swapped for a link or another folder meanwhile is never entered.

#include <QString>
#include <functional>

enum TRemoveEvent {
  reItem,       // Path is next: it is removed now (a folder after what it holds)
  reRemoved,    // Path, not a folder, was removed
  reFailed,     // Path could not be read or removed; Code is the system's error
  reMountPoint, // Path is the root of a mount: neither it nor anything on it was touched
  reChanged     // Path became something else while it was removed: left alone
};

// Called for each event; may throw to stop (the walk closes what it opened). Every event but reItem and
// reRemoved ends the walk.
using TRemoveReport = std::function<void(TRemoveEvent Event, const QString& Path, int Code)>;

// Removes the absolute Path: a link, file or other entry as itself, a folder with everything in it. A
// folder gets its owner write bit before it is emptied. True when all of it went.
bool RemoveTree(const QString& Path, const TRemoveReport& Report);
