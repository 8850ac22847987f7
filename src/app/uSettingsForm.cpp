/*
 * Builds the tabs from the configuration, holds the user's edits in grids, boxes and pages, and
 * reads them back on OK. Grid rows travel as plain string lists: LauncherRows and EditorRows turn
 * configuration lists into cells, CollectLaunchers and CollectEditors turn cells back into lists.
 * OkClick ends open cell edits, then ApplySettings gathers both grids into local lists before it
 * writes its first value, so a refused row leaves the configuration as it was and the window open.
 */
#include "uSettingsForm.h"

#include "uAppConfig.h"
#include "uAppearancePage.h"
#include "uDialogs.h"
#include "uLang.h"
#include "uLanguagePage.h"
#include "uMain.h"
#include "uPlatformCommand.h"
#include "uSettingsGrid.h"
#include "uUpdateDialogs.h"
#include "uSettingsPage.h"
#include "uShortcuts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int PageTopHeight = 44;
constexpr int LauncherSideWidth = 150;
constexpr int EditorSideWidth = 170;
constexpr int UpdatesSideWidth = 190;
constexpr int LauncherHintHeight = 44;
constexpr int EditorHintHeight = 80;
constexpr int PageMargin = TSettingsPage::PageMargin;

// Used as column indexes: the order has to match the cells in LauncherRows and the columns
// BuildLaunchersPage gives the grid.
enum TLauncherColumn { lcName, lcShell, lcCommand, lcHotkey };
// The same holds here for EditorRows and BuildEditorsPage.
enum TEditorColumn { ecExtensions, ecCommand };

// Where the program chooser starts: the folder of the system's programs.
const QString ProgramFolder = QStringLiteral("/usr/bin");

QString Text(const char* Key) { return Translate(QString::fromLatin1(Key)); }

// CollectLaunchers tells the kind by comparing the cell with this caption, so the two captions
// must differ in each language; with equal ones every launcher would be read back as skPowerShell.
QString ShellCaption(TShellKind Kind) {
  return Text(Kind == skPowerShell ? "Settings.ShellPowerShell" : "Settings.ShellDefault");
}

// The captions of TerminalHostNames, in its order.
QStringList TerminalCaptions() { return {Text("Settings.TerminalDesktop"), Text("Settings.TerminalXterm")}; }

QList<QStringList> LauncherRows(const TLauncherList& Launchers) {
  QList<QStringList> Rows;
  for (const TLauncher& L : Launchers)
    Rows << QStringList{L.Name, ShellCaption(L.ShellKind), L.Command, L.Hotkey};
  return Rows;
}

QList<QStringList> EditorRows(const TEditorAssocList& Assocs) {
  QList<QStringList> Rows;
  for (const TEditorAssoc& A : Assocs)
    Rows << QStringList{A.Extensions, A.Command};
  return Rows;
}

// What keeps the launcher of grid row Row (0-based) from being kept, '' when nothing does.
QString LauncherFault(const TLauncher& L, int Row) {
  // Key and Shift only take ParseShortcut's output; just its success counts here. An empty hotkey
  // or command is no fault, so a row with nothing but a name is kept.
  quint16 Key = 0;
  TShiftState Shift;
  // Row counts from 0 but the message from 1: grid row 2 is reported as 3.
  if (L.Name.isEmpty())
    return TranslateFmt(QStringLiteral("Settings.LauncherNoName"), {QString::number(Row + 1)});
  if (!L.Hotkey.isEmpty() && !ParseShortcut(L.Hotkey, Key, Shift))
    return TranslateFmt(QStringLiteral("Settings.BadHotkey"), {QuotedName(L.Hotkey), QuotedName(L.Name)});
  return {};
}

QString EditorFault(const TEditorAssoc& A, int Row) {
  if (A.Extensions.isEmpty())
    return TranslateFmt(QStringLiteral("Settings.EditorNoExtensions"), {QString::number(Row + 1)});
  if (A.Command.isEmpty())
    return TranslateFmt(QStringLiteral("Settings.EditorNoCommand"), {QString::number(Row + 1)});
  return {};
}

// Path as the first word of an editor command: in double quotes, what is special inside them escaped,
// when it holds a blank or another character the command's splitting would act on.
QString ProgramWord(const QString& Path) {
  // The quoted form is used only as a test: a path that comes back unchanged can stand bare.
  if (QuoteForCommandLine(Path) == Path)
    return Path;
  QString Word;
  for (const QChar C : Path) {
    // These four keep their meaning between double quotes, so each gets a backslash: /opt/a $b/ed
    // becomes "/opt/a \$b/ed".
    if (QStringView(u"\"\\$`").contains(C))
      Word += u'\\';
    Word += C;
  }
  return u'"' + Word + u'"';
}

// Grid fills Page above its hint, with the buttons that add a row holding NewRow and remove one.
void PlaceGrid(TSettingsPage* Page, TSettingsGrid* Grid, const char* HintKey, int HintHeight,
               const QStringList& NewRow) {
  Page->SetMain(Grid, QMargins(PageMargin, PageMargin, PageMargin, PageMargin));
  QLabel* Hint = TSettingsPage::NewWrappingLabel(Page, Text(HintKey));
  Hint->setFixedHeight(HintHeight);
  Page->AddBottom(Hint, QMargins(PageMargin, 0, PageMargin, PageMargin));
  // NewRow is captured by value because the click comes long after this call has returned; a
  // reference would dangle.
  Page->AddSideButton(Text("Settings.Add"), [Grid, NewRow] { Grid->AddRow(NewRow); });
  Page->AddSideButton(Text("Settings.Remove"), [Grid] { Grid->RemoveSelected(); });
}

// The button that puts Defaults in Grid's place after a question, No preselected.
void AddDefaultsButton(TSettingsPage* Page, TSettingsGrid* Grid, const char* QuestionKey,
                       const std::function<QList<QStringList>()>& Defaults) {
  // QuestionKey is kept as a bare pointer, so it must outlive the button, as the callers' string
  // literals do. Defaults runs at the click, and only the grid changes: the configuration follows
  // with OK.
  Page->AddSideButton(Text("Settings.Defaults"), [Grid, QuestionKey, Defaults] {
    if (Confirm(Text(QuestionKey), true))
      Grid->SetRows(Defaults());
  });
}

} // namespace

TSettingsForm::TSettingsForm(QWidget* Owner, TAppConfig& Config)
    : TDialogForm(Text("Settings.Title"), Owner), FConfig(Config) {
  setMinimumSize(FormWidth, FormHeight);
  setMaximumWidth(QWIDGETSIZE_MAX);
  resize(FormWidth, FormHeight);
  auto* Box = new QVBoxLayout(Content());
  Box->setContentsMargins(PageMargin, PageMargin, PageMargin, 0);
  FPages = new QTabWidget(Content());
  // Without the frame of a pane the pages have the window's fill, which the controls' borders are
  // made to stand out from.
  FPages->setDocumentMode(true);
  // Tabs are added in the order of TPage, because setCurrentIndex here and in RefuseRow takes its
  // values as tab indexes.
  FPages->addTab(BuildLaunchersPage(), Text("Settings.PageLaunchers"));
  FPages->addTab(BuildEditorsPage(), Text("Settings.PageEditors"));
  FAppearance = new TAppearancePage(FPages, FConfig);
  FPages->addTab(FAppearance, Text("Settings.PageAppearance"));
  FLanguage = new TLanguagePage(FPages, FConfig.Language);
  FPages->addTab(FLanguage, Text("Settings.PageLanguage"));
  FPages->addTab(BuildUpdatesPage(), Text("Settings.PageUpdates"));
  FPages->setCurrentIndex(spLaunchers);
  Box->addWidget(FPages);
  // OK gets mrNone rather than mrOk: OkClick calls done(mrOk) itself, once ApplySettings has
  // accepted the rows.
  connect(AddButton(Text("Dialog.Ok"), mrNone, true, false), &QPushButton::clicked, this, [this] { OkClick(); });
  AddButton(Text("Dialog.Cancel"), mrCancel, false, true);
}

QWidget* TSettingsForm::BuildLaunchersPage() {
  auto* Page = new TSettingsPage(FPages, LauncherSideWidth);
  QWidget* Strip = Page->AddTopStrip(PageTopHeight);
  TSettingsPage::AddRowLabel(Strip, Text("Settings.Terminal"), PageMargin, 12);
  FTerminalBox = TSettingsPage::AddCombo(Strip, TSettingsPage::ControlX, 10);
  const QStringList Hosts = TerminalHostNames(), Captions = TerminalCaptions();
  // The host name goes along as item data, which ApplySettings stores, so the caption's language
  // never reaches the configuration. A host without a caption shows its own name.
  for (qsizetype I = 0; I < Hosts.size(); ++I)
    FTerminalBox->addItem(Captions.value(I, Hosts[I]), Hosts[I]);
  // A configured host that is not in the list gives -1 and selects the first entry, which OK then
  // writes in its place.
  FTerminalBox->setCurrentIndex(std::max(0, int(Hosts.indexOf(FConfig.TerminalHost))));

  FLauncherGrid = new TSettingsGrid(
      Page, {{Text("Settings.LauncherName"), 160},
             {Text("Settings.LauncherShell"), 130, 0, {ShellCaption(skDefault), ShellCaption(skPowerShell)}},
             {Text("Settings.LauncherCommand"), 0, 120},
             {Text("Settings.LauncherHotkey"), 90}});
  FLauncherGrid->SetRows(LauncherRows(FConfig.Launchers));
  // A new row starts with the default shell and no name; left like that, CollectLaunchers skips
  // it.
  PlaceGrid(Page, FLauncherGrid, "Settings.LauncherHint", LauncherHintHeight, {QString(), ShellCaption(skDefault)});
  // The order of the rows is the order in which CollectLaunchers fills the list.
  Page->AddSideButton(Text("Settings.Up"), [this] { FLauncherGrid->MoveSelected(-1); });
  Page->AddSideButton(Text("Settings.Down"), [this] { FLauncherGrid->MoveSelected(1); });
  AddDefaultsButton(Page, FLauncherGrid, "Settings.LauncherDefaultsQuestion",
                    [] { return LauncherRows(DefaultLaunchers()); });
  return Page;
}

QWidget* TSettingsForm::BuildEditorsPage() {
  auto* Page = new TSettingsPage(FPages, EditorSideWidth);
  FEditorGrid =
      new TSettingsGrid(Page, {{Text("Settings.EditorExtensions"), 330}, {Text("Settings.EditorCommand"), 0, 150}});
  FEditorGrid->SetRows(EditorRows(FConfig.EditorAssocs));
  PlaceGrid(Page, FEditorGrid, "Settings.EditorHint", EditorHintHeight, {});
  Page->AddSideButton(Text("Settings.Browse"), [this] { BrowseEditor(); });
  AddDefaultsButton(Page, FEditorGrid, "Settings.EditorDefaultsQuestion",
                    [] { return EditorRows(DefaultEditorAssocs()); });
  return Page;
}

// The check box takes effect only with OK, while the button beside it acts at once.
QWidget* TSettingsForm::BuildUpdatesPage() {
  auto* Page = new TSettingsPage(FPages, UpdatesSideWidth);
  FUpdateInfoLabel = TSettingsPage::NewWrappingLabel(Page, Text("Settings.UpdateInfo"));
  Page->SetMain(FUpdateInfoLabel, QMargins(PageMargin, PageMargin, 16, PageMargin));
  FAutoUpdateBox = new QCheckBox(Text("Settings.AutoUpdate"), Page);
  FAutoUpdateBox->setChecked(FConfig.AutoCheckUpdates);
  Page->AddBottom(FAutoUpdateBox, QMargins(PageMargin, 4, PageMargin, 12));
  Page->AddSideButton(Text("Settings.CheckNow"), [this] { CheckUpdateClick(); });
  return Page;
}

void TSettingsForm::CheckUpdateClick() {
  // Calling an empty std::function would throw, so the button does nothing until OnCheckUpdate is
  // set.
  if (OnCheckUpdate)
    OnCheckUpdate();
}

// The desktop's own chooser where there is one; Qt's shows only the programs.
void TSettingsForm::BrowseEditor() {
  FEditorGrid->EndEditing();
  QFileDialog Chooser(this, Text("Settings.BrowseTitle"), ProgramFolder);
  Chooser.setFileMode(QFileDialog::ExistingFile);
  Chooser.setNameFilter(Text("Settings.ProgramFilter"));
  // AllDirs lists folders whatever the name filter says, and only "." is hidden, so ".." stays for
  // going up.
  Chooser.setFilter(QDir::AllDirs | QDir::Files | QDir::Executable | QDir::NoDot);
  if (Chooser.exec() != QDialog::Accepted || Chooser.selectedFiles().isEmpty())
    return;
  const QString Program = ProgramWord(Chooser.selectedFiles().first());
  // Without a selection the program goes into a new row. Its extensions are still empty, so OK
  // refuses it until they are filled in.
  int Row = FEditorGrid->SelectedRow();
  if (Row < 0)
    Row = FEditorGrid->AppendRow({});
  // Replaces the whole command cell, including arguments typed there before.
  FEditorGrid->SetCell(Row, ecCommand, Program);
  FEditorGrid->SelectRow(Row);
}

void TSettingsForm::OkClick() {
  // Both edits end before ApplySettings, which reads the cells.
  FLauncherGrid->EndEditing();
  FEditorGrid->EndEditing();
  if (ApplySettings())
    done(mrOk);
}

// Page must be the tab that holds Grid. The message comes last, so the row is already in view
// while it is read.
void TSettingsForm::RefuseRow(TSettingsGrid* Grid, TPage Page, int Row, const QString& Message) {
  FPages->setCurrentIndex(Page);
  Grid->SelectRow(Row);
  Grid->setFocus();
  ShowErrorBox(Message);
}

// On false, Launchers may already hold the rows before the faulty one, so the caller has to
// discard it.
bool TSettingsForm::CollectLaunchers(TLauncherList& Launchers) {
  const TSettingsGrid* G = FLauncherGrid;
  for (int Row = 0; Row < G->rowCount(); ++Row) {
    const TLauncher L{G->Cell(Row, lcName),
                      G->Cell(Row, lcShell) == ShellCaption(skPowerShell) ? skPowerShell : skDefault,
                      G->Cell(Row, lcCommand), G->Cell(Row, lcHotkey)};
    // Tested before LauncherFault, which would refuse an untouched new row for its missing name. A
    // row with only a hotkey is dropped here too. Skipped rows still count in messages: with row 0
    // blank, a fault in row 1 is reported as 2.
    if (L.Name.isEmpty() && L.Command.isEmpty())
      continue;
    if (const QString Fault = LauncherFault(L, Row); !Fault.isEmpty()) {
      RefuseRow(FLauncherGrid, spLaunchers, Row, Fault);
      return false;
    }
    Launchers << L;
  }
  return true;
}

bool TSettingsForm::CollectEditors(TEditorAssocList& Assocs) {
  const TSettingsGrid* G = FEditorGrid;
  for (int Row = 0; Row < G->rowCount(); ++Row) {
    // Normalized before the tests, so extensions that normalize to nothing count as empty, and the
    // configuration receives the normalized text.
    const TEditorAssoc A{NormalizeExtensions(G->Cell(Row, ecExtensions)), G->Cell(Row, ecCommand)};
    if (A.Extensions.isEmpty() && A.Command.isEmpty())
      continue;
    if (const QString Fault = EditorFault(A, Row); !Fault.isEmpty()) {
      RefuseRow(FEditorGrid, spEditors, Row, Fault);
      return false;
    }
    Assocs << A;
  }
  return true;
}

bool TSettingsForm::ApplySettings() {
  TLauncherList Launchers;
  TEditorAssocList Assocs;
  // Launchers are checked first and || stops at the first refusal, so with faults in both grids
  // only the launcher's is shown.
  if (!CollectLaunchers(Launchers) || !CollectEditors(Assocs))
    return false;
  FConfig.Launchers = Launchers;
  FConfig.EditorAssocs = Assocs;
  // With no entry selected, currentData() would turn into an empty name; the configured host is
  // kept instead. The language below is guarded the same way.
  if (FTerminalBox->currentIndex() >= 0)
    FConfig.TerminalHost = FTerminalBox->currentData().toString();
  FConfig.AutoCheckUpdates = FAutoUpdateBox->isChecked();
  if (FLanguage->LanguageBox()->currentIndex() >= 0)
    FConfig.Language = FLanguage->SelectedCode();
  FAppearance->WriteTo(FConfig);
  return true;
}

bool ShowSettingsWindow(TMainForm& Owner, TAppConfig& Config) {
  // Form lives on the stack although Owner is its parent: its destructor takes it off Owner's
  // children, so it is not deleted twice. Config is held by reference and must outlive it.
  TSettingsForm Form(&Owner, Config);
  Form.OnCheckUpdate = [] { CheckForUpdateOnDemand(); };
  return Form.ShowModal() == mrOk;
}
