#pragma once
// The launcher strip of the window's header: a button for each launcher of the settings and, after
// a rule, for each of the folder's launcher file; their hotkeys, their entries in the context menu
// and the palette, and the running of launchers, resuming assistant sessions included.

#include "uCommandTable.h"
#include "uLaunchFiles.h"
#include "uTypes.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QMenu;
class TAppConfig;
class TFilePanel;

// The hotkey with Shift added after its last modifier: the key that resumes a launcher; '' when it has Shift.
QString ShiftedHotkey(const QString& H);

class TLauncherBar : public QWidget {
public:
  TLauncherBar(QWidget* Parent, TAppConfig& Config);

  // The panel whose folder and selection the launchers get, and the other one.
  void SetPanels(TFilePanel* Active, TFilePanel* Other);

  void UpdateLaunchers();
  void FitLaunchers();
  // Reads the launcher file that applies to Folder when it is another one or has changed.
  void ReloadFolderLaunchers(const QString& Folder);
  const TFolderLaunchers& FolderLaunchers() const { return FFolderLaunchers; }
  // Opens the launcher file in the editor, the one for Folder made from the template first when
  // there is none.
  void EditFolderLaunchers(const QString& Folder);

  // Tag 0..999 a launcher of the settings, 1000 and above one of the folder launcher file.
  const TLauncher* LauncherByTag(int Tag) const;
  void LauncherClick(int Tag);
  void StartLauncher(int Tag, const QString& Dir, const QStringList& Files, bool Resume);
  // Approve, when set, is asked with the expanded command before anything starts.
  bool RunLauncher(const TLauncher& L, const QString& Dir, const QStringList& Files, const TApproveRun& Approve = {});
  // RunLauncher in the active panel's folder on its selection.
  bool RunHere(const TLauncher& L);
  std::function<void()> LaunchAction(int Tag, bool Resume);
  QStringList SelectedFiles() const;
  // A launcher hotkey, tried before every key of the window, also while typing; with Shift added it
  // resumes. True when a launcher took the key.
  bool LauncherHotkey(quint16 Key, TShiftState Shift);

  // The launchers as items of Menu that start them in Folder, and as entries of the palette.
  void AddLauncherMenuItems(QMenu* Menu, const QString& Folder);
  QList<TPaletteEntry> PaletteEntries();

  // Asked whether the window or its panels give Key with Shift a meaning of their own.
  std::function<bool(quint16 Key, TShiftState Shift)> OnBuiltInKey;
  // Raised with a launcher file to open in the editor.
  std::function<void(const QString& FileName)> OnEditFile;

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  void AddLauncherButton(int Tag);
  QList<int> LauncherTags() const;
  QList<int> UserLauncherTags() const;
  QList<int> FolderLauncherTags() const;
  int HotkeyLauncher(const QList<int>& Tags, quint16 Key, TShiftState Shift, bool& Resume) const;
  bool IsBuiltInKey(quint16 Key, TShiftState Shift) const;
  bool FolderHotkeyAllowed(const QString& Hotkey) const;
  QString HotkeyOf(int Tag) const;
  TApproveRun LauncherFileApproval() const;
  void FocusList() const;

  TAppConfig& FConfig;
  TFolderLaunchers FFolderLaunchers;
  TFilePanel* FActive = nullptr;
  TFilePanel* FOther = nullptr;
};
