#pragma once
// A panel tab with its back and forward history, and the tab list of one panel. No widgets: the
// panel turns the results of these operations into navigation, repaints and beeps.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TRemoteSession;

// The Back list keeps at most this many folders; the oldest are dropped.
inline constexpr int MaxHistory = 50;

class TPanelTab {
public:
  explicit TPanelTab(const QString& APath = QString());
  ~TPanelTab(); // frees the session, which disconnects
  TPanelTab(const TPanelTab&) = delete;
  TPanelTab& operator=(const TPanelTab&) = delete;

  QString Path;     // the local folder of the tab
  QString LastName; // name under the cursor when the tab was left
  QStringList Back;
  QStringList Forward;
  // The connection of a remote tab, nullptr for a local one. It stays connected while other tabs
  // are shown. The tab is its owner: a listing on its worker holds it only until its request ends.
  std::shared_ptr<TRemoteSession> Session;
  QString RemoteDir; // remote folder of a remote tab when it was left, ending with '/'; '' for a local tab

  // What a navigation from Old to New records: when Old is not empty and differs from New, Old goes
  // onto Back (oldest dropped beyond MaxHistory) and Forward is cleared.
  void RecordNavigation(const QString& Old, const QString& New);
  // Take entries off the end of Back (Forward) until one names an existing folder and return it;
  // '' when the list ran empty. Entries that no longer exist are dropped on the way.
  QString TakeBack();
  QString TakeForward();
  // After a step back from Old, Old goes onto Forward; after a step forward, onto Back.
  void AddForward(const QString& Old);
  void AddBack(const QString& Old);
};

// What TPanelTabs::CloseAt did.
enum TCloseOutcome {
  coIgnored,       // index out of range
  coOnlyTab,       // the single tab stays: the panel leaves its remote location or beeps
  coClosedCurrent, // the current tab went; Index() names the tab to load now
  coClosedOther,   // another tab went; the current tab stays current
};

// The tabs of one panel: never empty, Index() always valid.
class TPanelTabs {
public:
  // One tab with an empty Path.
  TPanelTabs();

  int Count() const { return int(FTabs.size()); }
  int Index() const { return FIndex; }
  bool IsValidIndex(int Index) const { return Index >= 0 && Index < Count(); }
  TPanelTab& Current() { return *FTabs[FIndex]; }
  const TPanelTab& Current() const { return *FTabs[FIndex]; }
  TPanelTab& At(int Index) { return *FTabs[Index]; }
  const TPanelTab& At(int Index) const { return *FTabs[Index]; }

  // Makes Index current; false (nothing changes) when it is out of range.
  bool Select(int Index);
  // Inserts a tab for Path right after the current one and returns its index; the current tab
  // stays current until the panel switches.
  int InsertAfterCurrent(const QString& Path);
  // Removes the tab at Index when more than one tab exists (its session goes with it). Closing
  // the current tab makes the one at min(old index, count - 1) current; closing one before the
  // current tab keeps the same tab current.
  TCloseOutcome CloseAt(int Index);
  // The index CycleTab switches to, wrapping both ways; -1 with a single tab.
  int CycleTarget(int Delta) const;
  // The first tab without a session whose Path is Dir (trailing delimiters ignored), else -1.
  int FindLocal(const QString& Dir) const;
  // The Path of every tab in tab order: a remote tab gives the local folder it came from.
  QStringList Paths() const;
  // Replaces all tabs: one per existing folder of Paths (trailing delimiter removed), in order; a
  // single tab for Fallback, unchecked, when none exists. AIndex is clamped to the valid range.
  void Restore(const QStringList& Paths, int AIndex, const QString& Fallback);
  // The strip shows with more than one tab or a remote current tab.
  bool StripVisible() const;

private:
  std::vector<std::unique_ptr<TPanelTab>> FTabs;
  int FIndex = 0;
};

// The caption of a local tab: the last component of Path, or Path itself for the root.
QString LocalTabCaption(const QString& Path);
// The caption of a remote tab: the remote folder Dir's name (LocalTabCaption), then the server: Host,
// preceded by User and "@" when User is not empty. Two tabs on one server differ by their folders.
QString RemoteTabCaption(const QString& User, const QString& Host, const QString& Dir);
