#pragma once
// The quick view: the entry under the active panel's cursor, a file in the viewer or a folder with
// what it holds, following the cursor once it rests. The window puts it in place of the other panel.

#include <QTimer>
#include <QWidget>

class QLabel;
class TFileListView;
class TFilePanel;
class TFileView;

class TQuickViewPane : public QWidget {
public:
  // Hidden at first.
  explicit TQuickViewPane(QWidget* Parent);

  TFileView* QuickViewer() const { return FQuickViewer; }
  QLabel* QuickViewInfo() const { return FQuickViewInfo; }

  // The panel whose cursor the view follows.
  void SetPanel(TFilePanel* Panel);
  // The cursor of Sender moved: when it is the panel's list, the view follows once the cursor rests.
  void CursorChanged(TFileListView* Sender);
  // Shows the entry under the cursor now (while the pane is shown).
  void UpdateQuickView();
  // Stops following and empties the view.
  void ClearView();

private:
  QString FolderSummary(const QString& Folder) const;

  TFilePanel* FPanel = nullptr;
  TFileView* FQuickViewer = nullptr;
  QLabel* FQuickViewInfo = nullptr;
  QTimer FQuickViewTimer;
};
