#pragma once
// Rows and a shown list for the file list tests.

#include "uFileListView.h"
#include "uTestSupport.h"

#include <QTest>

inline TFileEntry FolderRow(const QString& Name) {
  TFileEntry E;
  E.Name = Name;
  E.IsDir = true;
  return E;
}

inline TFileEntry FileRow(const QString& Name, qint64 Size = 0) {
  TFileEntry E;
  E.Name = Name;
  E.Size = Size;
  return E;
}

// The parent row (when Parent), folders "dir00" ..., then files "file00.txt" ... of 100 bytes each.
inline QList<TFileEntry> Listing(int Folders, int Files, bool Parent = true) {
  QList<TFileEntry> Rows;
  if (Parent)
    Rows.append(ParentEntry());
  for (int I = 0; I < Folders; ++I)
    Rows.append(FolderRow(QStringLiteral("dir%1").arg(I, 2, 10, QLatin1Char('0'))));
  for (int I = 0; I < Files; ++I)
    Rows.append(FileRow(QStringLiteral("file%1.txt").arg(I, 2, 10, QLatin1Char('0')), 100));
  return Rows;
}

// A list on screen with room for exactly VisibleRows rows below the header.
class TShownList {
public:
  explicit TShownList(int VisibleRows = 10, int Width = 500) {
    View.resize(Width, TFileListView::HeaderHeight + VisibleRows * TFileListView::RowHeight);
    View.show();
    if (!QTest::qWaitForWindowExposed(&View))
      qFatal("the list window was not exposed");
  }
  // The middle of the name cell of row Index as it is painted now.
  QPoint RowPoint(int Index) const {
    return QPoint(40, TFileListView::HeaderHeight + (Index - View.TopRow()) * TFileListView::RowHeight +
                          TFileListView::RowHeight / 2);
  }
  TFileListView View;
};
