#pragma once
// One listed row of a panel, its sort order and the texts of its columns.

#include "uGitState.h"
#include "uTheme.h"
#include "uTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// The flags sit together after the numbers, so a row takes 48 bytes besides its name's text.
struct TFileEntry {
  QString Name;
  qint64 Size = 0;
  TDateTime Time = 0;
  bool IsDir = false;
  bool IsParent = false;
  bool Marked = false;
  bool HasSize = false;
  TGitState Git = gsNone;
};
Q_DECLARE_TYPEINFO(TFileEntry, Q_RELOCATABLE_TYPE);

enum TSortMode { smName, smExt, smSize, smTime };

// The name of the parent row, the one a local folder listing skips.
inline const QString ParentEntryName = QStringLiteral("..");

TFileEntry ParentEntry();
// The row of a listed entry of a remote folder or an archive level.
TFileEntry ListedEntry(const QString& Name, bool IsDir, qint64 Size, TDateTime Time);

// Negative when A sorts before B. The parent row first, then folders, in both directions.
int CompareEntries(const TFileEntry& A, const TFileEntry& B, TSortMode Mode, bool Desc);
// Sorts in CompareEntries' order, each name prepared once (TNameKeys), the rows moved once each.
void SortFileEntries(QList<TFileEntry>& Entries, TSortMode Mode, bool Desc);

QString SortModeName(TSortMode Mode);
TSortMode SortModeFromName(const QString& Name);

// The extension by which smExt sorts: from the last dot on; a dot-file is all extension.
QString EntryExtension(const QString& Name);
QStringView EntryExtensionView(QStringView Name);

// The index of the row called Name, DefaultRow when there is none (or Name is '').
int RowOf(const QList<TFileEntry>& Rows, const QString& Name, int DefaultRow);

// A size for people: bytes, then KB, MB, GB, TB (and past them PB, EB) in binary steps; a fixed number
// format that keeps the number to four digits, so no text is wider than WidestSizeTexts.
QString FormatSize(qint64 Bytes);
// Texts at least as wide as any FormatSize gives, one per unit: what a size column must hold.
QStringList WidestSizeTexts();
QString EntrySizeText(const TFileEntry& E);
// "1 folder, 5 files, 59 B": what a folder holds, as the status line and the quick view say it.
QString FolderContentsText(qint64 Folders, qint64 Files, qint64 Bytes);
// FolderContentsText of listed rows, the parent row left out: the status line of every kind of folder.
QString RowsContentsText(const QList<TFileEntry>& Rows);
QString EntryTimeText(const TFileEntry& E);
QString GitGlyph(TGitState State);
// The palette slot of a row's text, before cursor and mark colours take over.
TThemeColor EntryTextColor(const TFileEntry& E);
// Whether the folder compare marks E against the row of the same name in the other panel (nullptr:
// none there): a file newer by more than 2 s (times kept in 2-second steps count as equal), or of
// another size at an equal time. A folder with a twin never.
bool DiffersFromTwin(const TFileEntry& E, const TFileEntry* Twin);
