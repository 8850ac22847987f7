// The built-in text table: every text the user sees, in Dutch and English.
// Keys: an area prefix, a dot, CamelCase. Placeholders %1..%9 (consecutive from %1, the same set in
// both columns), %% for a percent sign, \n for a line break. Add new texts at the end of their area.

#include "uLang.h"

#include <iterator>

// Each row is key, NL text, EN text, in the field order of TText. Translate falls back to the EN
// column, and a key without a row is shown as the key itself. Keys must be unique: the lookup
// tables keep the last of two equal ones, while ForEachText passes on both. A line break is
// written as "\\n" here, so the stored text holds a backslash and an n; UnescapeText turns that
// pair into a real break on loading, and CreateLanguageTemplate writes it unchanged. A real break
// in a text would split its line in the template. Literals are read as UTF-8.
const TText BuiltinTexts[] = {
    {"App.Name", "Parlane", "Parlane"},

    {"List.UpLabel", "<OMHOOG>", "<UP>"},
    {"List.DirLabel", "<MAP>", "<DIR>"},
    {"List.DateTimeFormat", "dd-MM-yyyy HH:mm", "yyyy-MM-dd HH:mm"},

    {"Size.Bytes", "%1 B", "%1 B"},
    {"Size.KB", "%1 kB", "%1 KB"},
    {"Size.MB", "%1 MB", "%1 MB"},
    {"Size.GB", "%1 GB", "%1 GB"},
    {"Size.TB", "%1 TB", "%1 TB"},

    {"ThemeMode.system", "Systeem volgen", "Follow system"},
    {"ThemeMode.dark", "Donker", "Dark"},
    {"ThemeMode.light", "Licht", "Light"},

    {"ThemeColor.AppBg", "Vensterachtergrond", "Window background"},
    {"ThemeColor.HeaderBg", "Kop-, status- en voetbalk", "Header, status and footer bars"},
    {"ThemeColor.PanelBg", "Paneelachtergrond", "Panel background"},
    {"ThemeColor.GridBg", "Lijstachtergrond", "List background"},
    {"ThemeColor.GridHeader", "Lijstkop en inactieve tabbladen", "List header and inactive tabs"},
    {"ThemeColor.TextMain", "Hoofdtekst", "Main text"},
    {"ThemeColor.TextDim", "Gedimde tekst", "Dimmed text"},
    {"ThemeColor.DirText", "Mappen", "Folders"},
    {"ThemeColor.FileText", "Bestanden", "Files"},
    {"ThemeColor.Accent", "Accentkleur", "Accent"},
    {"ThemeColor.SelActive", "Cursorregel (actief paneel)", "Cursor row (active panel)"},
    {"ThemeColor.SelText", "Tekst cursorregel (actief paneel)", "Cursor row text (active panel)"},
    {"ThemeColor.SelInactive", "Cursorregel (inactief paneel)", "Cursor row (inactive panel)"},
    {"ThemeColor.SelInactiveText", "Tekst cursorregel (inactief paneel)", "Cursor row text (inactive panel)"},
    {"ThemeColor.ScrollThumb", "Schuifbalkblokje", "Scroll bar thumb"},
    {"ThemeColor.EditBorder", "Rand van invoervakken", "Input box border"},
    {"ThemeColor.EditBg", "Achtergrond van invoervakken", "Input box background"},
    {"ThemeColor.MarkedText", "Gemarkeerde bestanden", "Marked files"},
    {"ThemeColor.GitChanged", "Git: gewijzigd", "Git: changed"},
    {"ThemeColor.GitNew", "Git: nieuw", "Git: new"},

    {"Lang.InvalidCode",
     "\"%1\" is geen geldige taalcode. Gebruik 1 tot 20 letters, cijfers, '-' of '_'.",
     "\"%1\" is not a valid language code. Use 1 to 20 letters, digits, '-' or '_'."},
    {"Lang.CreateFolderFailed", "De map %1 kan niet worden aangemaakt.", "Cannot create the folder %1."},
    {"Lang.FormatMismatch", "De tekst %1 past niet bij %2 waarden.", "The text %1 does not fit %2 values."},
    {"Lang.WriteFileFailed", "Het bestand %1 kan niet worden geschreven: %2", "Cannot write the file %1: %2"},

    {"Copy.OpenSourceFailed", "Het bronbestand kan niet worden geopend: %1", "Cannot open the source file: %1"},
    {"Copy.ReadSourceFailed", "Het bronbestand kan niet worden gelezen: %1", "Cannot read the source file: %1"},
    {"Copy.SourceNotRegular", "De bron is geen gewoon bestand", "The source is not a regular file"},
    {"Copy.CreateTargetFailed", "In de doelmap kan geen bestand worden aangemaakt: %1",
     "Cannot create a file in the target folder: %1"},
    {"Copy.WriteTargetFailed", "Het doelbestand kan niet worden geschreven: %1", "Cannot write the target file: %1"},
    {"Copy.ReplaceTargetFailed", "Het doelbestand kan niet worden vervangen: %1", "Cannot replace the target file: %1"},

    // Drive list and drive menu
    {"Drive.MenuTitle", "Stations", "Drives"},
    {"Drive.NotReady", "Het station %1 is niet gereed.", "The drive %1 is not ready."},
    {"Drive.NotReadyDetail", "niet gereed", "not ready"},
    {"Drive.FreeOfTotal", "%1 vrij van %2", "%1 free of %2"},
    // File list
    {"List.NameColumn", "Naam", "Name"},
    {"List.SizeColumn", "Grootte", "Size"},
    {"List.TimeColumn", "Gewijzigd", "Modified"},
    // Settings file
    {"Config.FolderFailed", "De instellingenmap %1 kan niet worden aangemaakt.",
     "Cannot create the settings folder %1."},
    {"Config.SaveFailed", "De instellingen kunnen niet worden opgeslagen in %1: %2",
     "Cannot save the settings to %1: %2"},

    // File panel
    {"Panel.FilterPrompt", "Filteren", "Filter"},
    {"Panel.GitHint", "Takken en werkbomen", "Branches and worktrees"},
    {"Panel.DriveHint", "Stations (Alt+F1, Alt+F2)", "Drives (Alt+F1, Alt+F2)"},
    {"Panel.RecentHint", "Recente mappen (Alt+Omlaag)", "Recent folders (Alt+Down)"},
    {"Panel.FavoritesHint", "Favorieten (Ctrl+D)", "Favourites (Ctrl+D)"},
    {"Panel.SortExtNote", "ext.", "ext."},
    {"Panel.MarkTitle", "Bestanden markeren", "Mark files"},
    {"Panel.UnmarkTitle", "Markering opheffen", "Unmark files"},
    {"Panel.MaskPrompt", "Masker (meerdere met ; of , scheiden):", "Mask (separate several with ; or ,):"},
    {"Panel.RemoteUnavailable", "Externe locaties zoals %1 kunnen nog niet worden geopend.",
     "Remote locations such as %1 cannot be opened yet."},
    {"Status.Marked", "%1 gemarkeerd, %2", "%1 marked, %2"},
    {"Status.Folder", "%1 mappen, %2 bestanden, %3", "%1 folders, %2 files, %3"},
    {"Status.Results", "%1 gevonden", "%1 found"},

    // Main window
    {"App.Settings", "Instellingen", "Settings"},
    {"App.StatusBrowser", "%1: map openen in %2", "%1: open the folder in %2"},
    {"App.FileBrowser", "Bestanden", "Files"},
    {"Keys.View", "Bekijken", "View"},
    {"Keys.Edit", "Bewerken", "Edit"},
    {"Keys.Copy", "Kopiëren", "Copy"},
    {"Keys.Move", "Verplaatsen", "Move"},
    {"Keys.Rename", "Hernoemen", "Rename"},
    {"Keys.NewFolder", "Nieuwe map", "New folder"},
    {"Keys.Delete", "Verwijderen", "Delete"},
    {"Launch.Hint", "Start: %1", "Runs: %1"},
    {"Launch.NoCommand", "Geen opdracht ingesteld: opent de shell", "No command set: opens the shell"},

    // Operations
    {"Ops.Cancelled", "De bewerking is geannuleerd.", "The operation was cancelled."},
    {"Ops.ErrorLine", "%1: %2", "%1: %2"},

    // Launchers and editor associations
    {"Launch.PromptDefault", "Invoer", "Input"},
    {"Launch.NoFolder", "De map %1 bestaat niet.", "The folder %1 does not exist."},
    {"Launch.NoTerminal", "Er is geen terminalprogramma gevonden. Installeer er een of kies %1 in de instellingen.",
     "No terminal program was found. Install one, or choose %1 in the settings."},
    {"Launch.StartFailed", "%1 kan niet worden gestart: %2", "Cannot start %1: %2"},
    {"Launch.EditorFailed", "De editor %1 kan niet worden gestart: %2", "Cannot start the editor %1: %2"},
    {"Launch.FileFailed", "Het starterbestand %1 kan niet worden geschreven: %2", "Cannot write the launcher file %1: %2"},

    // Main window commands and menus
    {"Main.EditorFailed", "De editor %1 kan niet worden gestart: %2", "Cannot start the editor %1: %2"},
    {"Menu.OpenInBrowser", "Openen in %1", "Open in %1"},
    {"Menu.CopyPath", "Pad kopiëren", "Copy path"},
    {"Menu.MarkAll", "Alles markeren", "Mark all"},
    {"Menu.UnmarkAll", "Alle markeringen opheffen", "Unmark all"},
    {"Menu.NoRecent", "Geen recente mappen", "No recent folders"},
    {"Menu.AddFavorite", "%1 aan favorieten toevoegen", "Add %1 to favourites"},
    {"Menu.RemoveFavorite", "%1 uit favorieten verwijderen", "Remove %1 from favourites"},
    // Dialogs and the operation runner
    {"Dialog.Ok", "OK", "OK"},
    {"Dialog.Cancel", "Annuleren", "Cancel"},
    {"Dialog.Yes", "Ja", "Yes"},
    {"Dialog.No", "Nee", "No"},
    {"Dialog.Delete", "Verwijderen", "Delete"},
    {"Dialog.AccountTitle", "Serveraccount", "Server account"},
    {"Dialog.AccountName", "Naam:", "Name:"},
    {"Dialog.AccountUrl", "Adres (bijvoorbeeld sftp://gebruiker@server/):",
     "Address (for example sftp://user@host/):"},
    {"Dialog.AccountPassword", "Wachtwoord:", "Password:"},
    {"Filter.Placeholder", "Typ om te filteren", "Type to filter"},
    {"Run.Cancel", "Annuleren", "Cancel"},
    {"Run.Cancelling", "Bezig met annuleren…", "Cancelling…"},
    {"Run.Preparing", "Voorbereiden…", "Preparing…"},
    {"Run.Items", "%1 van %2 bestanden", "%1 of %2 files"},
    {"Run.Bytes", "%1 van %2", "%1 of %2"},
    {"Run.Rate", "%1/s", "%1/s"},
    {"Run.Remaining", "nog %1", "%1 left"},
    {"Run.Separator", "·", "·"},
    {"Run.Errors", "Niet alles is gelukt:\\n\\n%1", "Not everything succeeded:\\n\\n%1"},
    {"Run.Failed", "De taak is mislukt.", "The job failed."},
    {"Run.InternalError", "De taak is gestopt door een interne fout. %1",
     "The job stopped because of an internal error. %1"},
    {"Overwrite.Title", "Bestand bestaat al", "File already exists"},
    {"Overwrite.Question", "%1 overschrijven?", "Overwrite %1?"},
    {"Overwrite.Source", "Nieuw: %1", "New: %1"},
    {"Overwrite.Target", "Bestaand: %1", "Existing: %1"},
    {"Overwrite.TimeFormat", "dd-MM-yyyy HH:mm:ss", "yyyy-MM-dd HH:mm:ss"},
    {"Overwrite.YesAll", "Ja, alle", "Yes to all"},
    {"Overwrite.NoAll", "Nee, geen", "No to all"},
};

// The count has to be taken here, after the table: uLang.h declares the array without a size, so
// std::size cannot work in other units. ForEachText uses it as the length of its span, so new rows
// are covered without further edits. Both constants are visible to uLang.cpp only because uLang.h,
// included above, declares them extern; a const at namespace scope is otherwise local to its own
// source file. Their values are constant expressions, so they are in place before any start-up
// code of another unit looks up a text.
const int BuiltinTextCount = int(std::size(BuiltinTexts));
