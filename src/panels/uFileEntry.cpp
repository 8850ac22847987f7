/*
 * Orders file rows and turns their fields into the texts and colours a list shows. CompareBy holds
 * the one set of ordering rules; CompareEntries feeds it direct text comparisons, while
 * SortFileEntries feeds it keys computed beforehand, so a pair compared alone and a sorted list
 * follow the same rules. The text functions depend only on the entry and the current translation.
 */
#include "uFileEntry.h"

#include "uFileOps.h"
#include "uLang.h"

#include <QCollator>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace {

const std::array<QString, 4> SortModeNames = {QStringLiteral("name"), QStringLiteral("ext"),
                                              QStringLiteral("size"), QStringLiteral("time")};

// The user's locale, case ignored, digits as characters. One per thread: QCollator is not thread-safe.
// In the C locale (Plain) QCollator compares without case but makes its sort keys from the plain
// UTF-8 text, case and all; there the keys are the case-folded texts instead, which order as Qt's
// case-insensitive comparison (it folds character by character) does.
struct TNameOrder {
  QCollator Collator;
  bool Plain;
};

const TNameOrder& NameOrder() {
  // Built on a thread's first use and kept for that thread, so a later change of the default
  // locale does not reach it.
  thread_local const TNameOrder Order = [] {
    QCollator C{QLocale()};
    C.setCaseSensitivity(Qt::CaseInsensitive);
    C.setNumericMode(false);
    const bool Plain = C.locale().language() == QLocale::C;
    return TNameOrder{std::move(C), Plain};
  }();
  return Order;
}

int CompareText(const QString& A, const QString& B) {
  const TNameOrder& Order = NameOrder();
  return Order.Plain ? QString::compare(A, B, Qt::CaseInsensitive) : Order.Collator.compare(A, B);
}

// A text's place in the order, computed once per row for the sort; agrees with CompareText.
class TSortKey {
public:
  explicit TSortKey(const QString& Text) {
    if (NameOrder().Plain)
      FKey = Text.toCaseFolded();
    else
      FKey = NameOrder().Collator.sortKey(Text);
  }
  int Compare(const TSortKey& Other) const {
    // Both keys hold the same variant alternative, because each constructor asks the same
    // per-thread order; keys must therefore not be mixed between threads.
    if (const auto* Folded = std::get_if<QString>(&FKey))
      return Folded->compare(std::get<QString>(Other.FKey));
    return std::get<QCollatorSortKey>(FKey).compare(std::get<QCollatorSortKey>(Other.FKey));
  }

private:
  std::variant<QString, QCollatorSortKey> FKey;
};

int Sign(auto Difference) { return Difference < 0 ? -1 : (Difference > 0 ? 1 : 0); }

int CompareTimes(TDateTime A, TDateTime B) {
  // The tolerance grows with the values: two times near 45000 count as equal within 4.5e-8, and
  // the name then decides.
  const double Tolerance = std::max(std::max(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return std::fabs(A - B) <= Tolerance ? 0 : Sign(A - B);
}

// The one ordering; NameCmp and ExtCmp compare the two names or extensions as text.
template <typename NameCompare, typename ExtCompare>
int CompareBy(const TFileEntry& A, const TFileEntry& B, TSortMode Mode, bool Desc, const NameCompare& NameCmp,
              const ExtCompare& ExtCmp) {
  // These two tests return before Desc is applied, so the parent row stays first and folders stay
  // above files in both directions.
  if (A.IsParent != B.IsParent)
    return A.IsParent ? -1 : 1;
  if (A.IsDir != B.IsDir)
    return A.IsDir ? -1 : 1;
  // In extension and size order a pair of folders leaves Cmp at 0 and so falls through to the
  // names.
  const bool BothFiles = !A.IsDir && !B.IsDir;
  int Cmp = 0;
  switch (Mode) {
  case smName:
    break;
  case smExt:
    if (BothFiles)
      Cmp = ExtCmp();
    break;
  case smSize:
    if (BothFiles)
      Cmp = Sign(A.Size - B.Size);
    break;
  case smTime:
    Cmp = CompareTimes(A.Time, B.Time);
    break;
  }
  if (Cmp == 0)
    Cmp = NameCmp();
  // The name tie-break is reversed too: by size descending, equal files "a" and "b" come out as
  // "b", "a".
  return Desc ? -Cmp : Cmp;
}

} // namespace

TFileEntry ParentEntry() {
  TFileEntry E;
  E.Name = ParentEntryName;
  E.IsParent = true;
  return E;
}

QString EntryExtension(const QString& Name) {
  // The last dot counts and is kept: "a.tar.gz" gives ".gz", and ".profile" is all extension.
  const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
  return Dot < 0 ? QString() : Name.mid(Dot);
}

int CompareEntries(const TFileEntry& A, const TFileEntry& B, TSortMode Mode, bool Desc) {
  return CompareBy(
      A, B, Mode, Desc, [&] { return CompareText(A.Name, B.Name); },
      [&] { return CompareText(EntryExtension(A.Name), EntryExtension(B.Name)); });
}

// Sorts light rows of index and keys instead of the entries, so each name is folded or keyed once
// and not at every comparison.
void SortFileEntries(QList<TFileEntry>& Entries, TSortMode Mode, bool Desc) {
  struct TKeyed {
    qsizetype Index;
    TSortKey Name;
    std::optional<TSortKey> Ext;
  };
  std::vector<TKeyed> Rows;
  Rows.reserve(size_t(Entries.size()));
  for (qsizetype I = 0; I < Entries.size(); ++I) {
    const TFileEntry& E = Entries[I];
    std::optional<TSortKey> Ext;
    // CompareBy asks for extensions only in this mode and only for two files, so the comparator
    // below never dereferences an empty Ext.
    if (Mode == smExt && !E.IsDir)
      Ext.emplace(EntryExtension(E.Name));
    Rows.push_back({I, TSortKey(E.Name), std::move(Ext)});
  }
  std::sort(Rows.begin(), Rows.end(), [&](const TKeyed& X, const TKeyed& Y) {
    return CompareBy(
               Entries[X.Index], Entries[Y.Index], Mode, Desc, [&] { return X.Name.Compare(Y.Name); },
               [&] { return X.Ext->Compare(*Y.Ext); }) < 0;
  });
  // Entries are moved out only now, since the comparator reads them through their indexes during
  // the sort.
  QList<TFileEntry> Sorted;
  Sorted.reserve(Entries.size());
  for (const TKeyed& R : Rows)
    Sorted.append(std::move(Entries[R.Index]));
  Entries = std::move(Sorted);
}

QString SortModeName(TSortMode Mode) { return SortModeNames[size_t(Mode)]; }

TSortMode SortModeFromName(const QString& Name) {
  for (size_t I = 0; I < SortModeNames.size(); ++I)
    if (SortModeNames[I].compare(Name, Qt::CaseInsensitive) == 0)
      return TSortMode(I);
  // An unknown or empty name falls back to sorting by name.
  return smName;
}

QString EntrySizeText(const TFileEntry& E) {
  if (E.IsParent)
    return Translate(QStringLiteral("List.UpLabel"));
  // A folder shows a label until its size has been counted; HasSize then switches it to the
  // number.
  if (E.IsDir && !E.HasSize)
    return Translate(QStringLiteral("List.DirLabel"));
  return FormatSize(E.Size);
}

QString EntryTimeText(const TFileEntry& E) {
  if (E.IsParent || E.Time <= 0)
    return {};
  return DateTimeToQDateTime(E.Time).toString(Translate(QStringLiteral("List.DateTimeFormat")));
}

QString GitGlyph(TGitState State) {
  switch (State) {
  case gsNone:
    return {};
  case gsChanged:
    return QStringLiteral("M");
  case gsNew:
    return QStringLiteral("+");
  case gsConflict:
    return QStringLiteral("!");
  case gsDirty:
    return QString(QChar(0x2022));
  }
  return {};
}

TThemeColor EntryTextColor(const TFileEntry& E) {
  // The Git state outranks the folder colour, so a changed folder is painted as changed.
  if (E.Git == gsNew)
    return tcGitNew;
  if (E.Git != gsNone)
    return tcGitChanged;
  return E.IsDir || E.IsParent ? tcDirText : tcFileText;
}
