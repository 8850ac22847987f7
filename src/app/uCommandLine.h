#pragma once
// The command line under the panels: the prompt with the active folder, the edit with its history,
// the change-folder command, and every other line run in the shell.

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class TAppConfig;
class TFilePanel;
class TRoundBox;
struct TLauncher;

class TCommandLine : public QWidget {
public:
  TCommandLine(QWidget* Parent, TAppConfig& Config);

  QLineEdit* CommandEdit() const { return FCommandEdit; }
  QLabel* PromptText() const { return FPromptText; }
  // Position in the command history while Up and Down browse it, else -1.
  int HistoryIndex() const { return FHistoryIndex; }

  // The active panel: whose folder the prompt shows and where the change-folder command goes.
  void SetPanel(TFilePanel* Panel);
  // The prompt for Folder, the active folder.
  void UpdatePrompt(const QString& Folder);
  void ExecuteCommandLine();
  // Appends T as one word of the shell and puts the keyboard into the edit.
  void InsertIntoCommandLine(const QString& T);
  void ApplyTheme();

  // Raised with a transient launcher for a line that is not a change of folder: it runs in the
  // active folder.
  std::function<void(const TLauncher& L)> OnRun;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  bool CommandKeyDown(quint16 Key);
  void BrowseHistory(int Delta);
  bool ChangeFolderCommand(const QString& Typed);

  TAppConfig& FConfig;
  TFilePanel* FPanel = nullptr;
  QLabel* FPromptText = nullptr;
  TRoundBox* FCommandBox = nullptr;
  QLineEdit* FCommandEdit = nullptr;
  int FHistoryIndex = -1;
};
