/*
 * Holds the tabs of one panel and each tab's folder history as plain data. A step back or forward
 * takes from the end of one list, and the caller then adds the folder it left to the other.
 * Operations that add, remove or replace tabs keep FIndex inside the list, because Current()
 * indexes it unchecked.
 */
#include "uPanelTab.h"

#include "uLang.h"
#include "uPlatformEntries.h"
#include "uRemote.h"

#include <algorithm>

namespace {

// A folder without trailing delimiters; the root keeps its one.
QString WithoutDelimiter(QString Path) {
  // The size test keeps the root from becoming empty: "/srv//" becomes "/srv", but "/" stays.
  while (Path.size() > 1 && Path.endsWith(QLatin1Char('/')))
    Path.chop(1);
  return Path;
}

QString TakeExisting(QStringList& List) {
  while (!List.isEmpty()) {
    const QString Entry = List.takeLast();
    if (IsFolder(Entry))
      return Entry;
  }
  return QString();
}

} // namespace

TPanelTab::TPanelTab(const QString& APath) : Path(APath) {}

TPanelTab::~TPanelTab() = default;

void TPanelTab::RecordNavigation(const QString& Old, const QString& New) {
  if (Old.isEmpty() || Old == New)
    return;
  AddBack(Old);
  Forward.clear();
}

QString TPanelTab::TakeBack() { return TakeExisting(Back); }

QString TPanelTab::TakeForward() { return TakeExisting(Forward); }

void TPanelTab::AddForward(const QString& Old) { Forward.append(Old); }

void TPanelTab::AddBack(const QString& Old) {
  Back.append(Old);
  if (Back.size() > MaxHistory)
    Back.remove(0, Back.size() - MaxHistory);
}

TPanelTabs::TPanelTabs() { FTabs.push_back(std::make_unique<TPanelTab>()); }

bool TPanelTabs::Select(int Index) {
  if (!IsValidIndex(Index))
    return false;
  FIndex = Index;
  return true;
}

int TPanelTabs::InsertAfterCurrent(const QString& Path) {
  FTabs.insert(FTabs.begin() + FIndex + 1, std::make_unique<TPanelTab>(Path));
  return FIndex + 1;
}

TCloseOutcome TPanelTabs::CloseAt(int Index) {
  if (!IsValidIndex(Index))
    return coIgnored;
  if (Count() == 1)
    return coOnlyTab;
  FTabs.erase(FTabs.begin() + Index);
  if (Index == FIndex) {
    // Count() is already the reduced one: closing index 2 of three tabs gives min(2, 1), so index
    // 1 becomes current.
    FIndex = std::min(FIndex, Count() - 1);
    return coClosedCurrent;
  }
  // Later tabs moved down by one: with index 3 current, closing index 1 must make it 2.
  if (Index < FIndex)
    --FIndex;
  return coClosedOther;
}

int TPanelTabs::CycleTarget(int Delta) const {
  if (Count() < 2)
    return -1;
  // The remainder keeps the sign of its left operand: from index 0 of three tabs, Delta -1 gives
  // -1, which the next line turns into 2.
  const int Target = (FIndex + Delta) % Count();
  return Target < 0 ? Target + Count() : Target;
}

int TPanelTabs::FindLocal(const QString& Dir) const {
  const QString Wanted = WithoutDelimiter(Dir);
  for (int I = 0; I < Count(); ++I)
    if (!FTabs[I]->Session && WithoutDelimiter(FTabs[I]->Path) == Wanted)
      return I;
  return -1;
}

QStringList TPanelTabs::Paths() const {
  QStringList Result;
  for (const auto& Tab : FTabs)
    Result.append(Tab->Path);
  return Result;
}

void TPanelTabs::Restore(const QStringList& Paths, int AIndex, const QString& Fallback) {
  FTabs.clear();
  for (const QString& P : Paths)
    if (IsFolder(P))
      FTabs.push_back(std::make_unique<TPanelTab>(WithoutDelimiter(P)));
  if (FTabs.empty())
    FTabs.push_back(std::make_unique<TPanelTab>(Fallback));
  // At least one tab exists here, so the upper bound is not below 0, as clamp requires.
  FIndex = std::clamp(AIndex, 0, Count() - 1);
}

bool TPanelTabs::StripVisible() const { return Count() > 1 || Current().Session != nullptr; }

QString LocalTabCaption(const QString& Path) {
  const QString Folder = WithoutDelimiter(Path);
  // "/srv/data/" gives "data"; for "/" nothing follows the slash, so Path itself is returned.
  const QString Name = Folder.mid(Folder.lastIndexOf(QLatin1Char('/')) + 1);
  return Name.isEmpty() ? Path : Name;
}

QString RemoteTabCaption(const QString& User, const QString& Host, const QString& Dir) {
  const QString Server = User.isEmpty() ? Host : User + QLatin1Char('@') + Host;
  return TranslateFmt(QStringLiteral("Panel.RemoteTab"), {LocalTabCaption(Dir), Server});
}
