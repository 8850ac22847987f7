#include "uFileEntry.h"

#include "uLang.h"

#include "uNameOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

// A listing's rows are most of its memory: besides the name's text a row stays this small.
static_assert(sizeof(TFileEntry) == sizeof(QString) + 24);

namespace {

const std::array<QString, 4> SortModeNames = {QStringLiteral("name"), QStringLiteral("ext"),
                                              QStringLiteral("size"), QStringLiteral("time")};

int Sign(auto Difference) { return Difference < 0 ? -1 : (Difference > 0 ? 1 : 0); }

int CompareTimes(TDateTime A, TDateTime B) {
  const double Tolerance = std::max(std::max(std::fabs(A), std::fabs(B)) * 1e-12, 1e-12);
  return std::fabs(A - B) <= Tolerance ? 0 : Sign(A - B);
}

// The one ordering; NameCmp and ExtCmp compare the two names or extensions as text.
template <typename NameCompare, typename ExtCompare>
int CompareBy(const TFileEntry& A, const TFileEntry& B, TSortMode Mode, bool Desc, const NameCompare& NameCmp,
              const ExtCompare& ExtCmp) {
  if (A.IsParent != B.IsParent)
    return A.IsParent ? -1 : 1;
  if (A.IsDir != B.IsDir)
    return A.IsDir ? -1 : 1;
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
  return Desc ? -Cmp : Cmp;
}

} // namespace

TFileEntry ParentEntry() {
  TFileEntry E;
  E.Name = ParentEntryName;
  E.IsParent = true;
  return E;
}

TFileEntry ListedEntry(const QString& Name, bool IsDir, qint64 Size, TDateTime Time) {
  return TFileEntry{Name, Size, Time, IsDir};
}

QString EntryExtension(const QString& Name) { return EntryExtensionView(Name).toString(); }

QStringView EntryExtensionView(QStringView Name) {
  const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
  return Dot < 0 ? QStringView() : Name.mid(Dot);
}

int CompareEntries(const TFileEntry& A, const TFileEntry& B, TSortMode Mode, bool Desc) {
  return CompareBy(
      A, B, Mode, Desc, [&] { return CompareNames(A.Name, B.Name); },
      [&] { return CompareNames(EntryExtensionView(A.Name), EntryExtensionView(B.Name)); });
}

namespace {

// One row in the sort: its group (parent row, folder, file), where it stands, and its name's prefix.
struct TSortItem {
  std::array<quint64, 2> Prefix;
  quint32 Index;
  quint8 Group;
};

quint8 GroupOf(const TFileEntry& E) { return E.IsParent ? 0 : E.IsDir ? 1 : 2; }

// Puts row Items[K].Index at K for every K, moving each row once; Items is used up.
void Permute(TFileEntry* Rows, std::vector<TSortItem>& Items) {
  for (quint32 Start = 0; Start < Items.size(); ++Start) {
    if (Items[Start].Index == Start)
      continue;
    TFileEntry Held = std::move(Rows[Start]);
    for (quint32 K = Start;;) {
      const quint32 From = Items[K].Index;
      Items[K].Index = K;
      if (From == Start) {
        Rows[K] = std::move(Held);
        break;
      }
      Rows[K] = std::move(Rows[From]);
      K = From;
    }
  }
}

} // namespace

// Sorts small items, not the rows: most comparisons end at the group or the name's prefix, inside the
// items, and the rows then move once each into place. The order is CompareBy's.
void SortFileEntries(QList<TFileEntry>& Entries, TSortMode Mode, bool Desc) {
  if (Entries.size() < 2)
    return;
  TFileEntry* Rows = Entries.data();
  const size_t N = size_t(Entries.size());
  std::vector<QStringView> Names(N);
  for (size_t I = 0; I < N; ++I)
    Names[I] = Rows[I].Name;
  const TNameKeys NameKeys(std::move(Names));
  std::optional<TNameKeys> ExtKeys;
  if (Mode == smExt) {
    std::vector<QStringView> Exts(N);
    for (size_t I = 0; I < N; ++I)
      if (!Rows[I].IsDir)
        Exts[I] = EntryExtensionView(Rows[I].Name);
    ExtKeys.emplace(std::move(Exts));
  }
  std::vector<TSortItem> Items(N);
  for (size_t I = 0; I < N; ++I)
    Items[I] = {NameKeys.Prefix(I), quint32(I), GroupOf(Rows[I])};
  const auto NameCmp = [&NameKeys](const TSortItem& X, const TSortItem& Y) {
    if (X.Prefix != Y.Prefix)
      return X.Prefix < Y.Prefix ? -1 : 1;
    return NameKeys.Compare(X.Index, Y.Index);
  };
  std::sort(Items.begin(), Items.end(), [&](const TSortItem& X, const TSortItem& Y) {
    if (X.Group != Y.Group)
      return X.Group < Y.Group;
    if (Mode == smName)
      return (Desc ? -NameCmp(X, Y) : NameCmp(X, Y)) < 0;
    return CompareBy(
               Rows[X.Index], Rows[Y.Index], Mode, Desc, [&] { return NameCmp(X, Y); },
               [&] { return ExtKeys->Compare(X.Index, Y.Index); }) < 0;
  });
  Permute(Rows, Items);
}

QString SortModeName(TSortMode Mode) { return SortModeNames[size_t(Mode)]; }

TSortMode SortModeFromName(const QString& Name) {
  for (size_t I = 0; I < SortModeNames.size(); ++I)
    if (SortModeNames[I].compare(Name, Qt::CaseInsensitive) == 0)
      return TSortMode(I);
  return smName;
}

QString EntrySizeText(const TFileEntry& E) {
  if (E.IsParent)
    return Translate(QStringLiteral("List.UpLabel"));
  if (E.IsDir && !E.HasSize)
    return Translate(QStringLiteral("List.DirLabel"));
  return FormatSize(E.Size);
}

QString EntryTimeText(const TFileEntry& E) {
  if (E.IsParent || E.Time <= 0)
    return {};
  return DateTimeToQDateTime(E.Time).toString(Translate(QStringLiteral("List.DateTimeFormat")));
}

int RowOf(const QList<TFileEntry>& Rows, const QString& Name, int DefaultRow) {
  if (!Name.isEmpty())
    for (qsizetype I = 0; I < Rows.size(); ++I)
      if (Rows[I].Name == Name)
        return int(I);
  return DefaultRow;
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
  case gsUntracked:
    return QStringLiteral("?");
  }
  return {};
}

TThemeColor EntryTextColor(const TFileEntry& E) {
  if (E.Git == gsNew || E.Git == gsUntracked)
    return tcGitNew;
  if (E.Git != gsNone)
    return tcGitChanged;
  return E.IsDir || E.IsParent ? tcDirText : tcFileText;
}

QString FolderContentsText(qint64 Folders, qint64 Files, qint64 Bytes) {
  return TranslateFmt(QStringLiteral("Status.Folder"),
                      {CountText(Folders, QStringLiteral("Status.OneFolder"), QStringLiteral("Status.Folders")),
                       CountText(Files, QStringLiteral("Status.OneFile"), QStringLiteral("Status.Files")),
                       FormatSize(Bytes)});
}

QString RowsContentsText(const QList<TFileEntry>& Rows) {
  qint64 Folders = 0, Files = 0, Bytes = 0;
  for (const TFileEntry& E : Rows) {
    if (E.IsParent)
      continue;
    if (E.IsDir) {
      ++Folders;
    } else {
      ++Files;
      Bytes = SaturatingAdd(Bytes, E.Size);
    }
  }
  return FolderContentsText(Folders, Files, Bytes);
}

bool DiffersFromTwin(const TFileEntry& E, const TFileEntry* Twin) {
  constexpr double ToleranceDays = 2.0 / 86400.0;
  if (!Twin)
    return true;
  if (E.IsDir || Twin->IsDir)
    return false;
  const bool EqualTime = std::abs(E.Time - Twin->Time) <= ToleranceDays;
  return E.Time > Twin->Time + ToleranceDays || (EqualTime && E.Size != Twin->Size);
}

namespace {

struct TSizeUnit {
  const char* Key;
  int Decimals; // at most: fewer where the number would need more than four digits
};
// Each unit is 1024 of the one before. Kilobytes and megabytes show one decimal, the larger units two;
// past 1023 TB come PB and EB, so that every size there is fits the size column.
constexpr TSizeUnit SizeUnits[] = {{"Size.KB", 1}, {"Size.MB", 1}, {"Size.GB", 2},
                                   {"Size.TB", 2}, {"Size.PB", 2}, {"Size.EB", 2}};

// Value with Decimals, or as many fewer as keep it to four digits once rounded; the language's
// decimal sign (a comma in Dutch).
QString SizeNumber(double Value, int Decimals) {
  for (;; --Decimals) {
    const QString Text = QString::number(Value, 'f', Decimals);
    if (Decimals == 0 || Text.size() <= 5) // four digits and the point
      return QString(Text).replace(u'.', Translate(QStringLiteral("Lang.DecimalSign")));
  }
}

} // namespace

QString FormatSize(qint64 Bytes) {
  if (Bytes < 1024)
    return TranslateFmt(QStringLiteral("Size.Bytes"), {QString::number(Bytes)});
  int Unit = 0;
  while (Unit + 1 < int(std::size(SizeUnits)) && Bytes >> (10 * (Unit + 2)) > 0)
    ++Unit;
  const double Value = double(Bytes) / double(qint64(1) << (10 * (Unit + 1)));
  return TranslateFmt(QString::fromLatin1(SizeUnits[Unit].Key), {SizeNumber(Value, SizeUnits[Unit].Decimals)});
}

QStringList WidestSizeTexts() {
  // Four digits and a point are the most a number takes; a digit is as wide as any other.
  QStringList Texts;
  for (const TSizeUnit& Unit : SizeUnits)
    Texts << TranslateFmt(QString::fromLatin1(Unit.Key), {QStringLiteral("888.8")});
  return Texts;
}
