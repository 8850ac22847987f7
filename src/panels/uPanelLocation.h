#pragma once
// Where a panel is: a local folder, a list of found paths, a folder inside an archive or a folder on a
// server. The panel holds one location and asks it everything that depends on where it is: how its
// rows are read, where a step up or into a row leads, what its selected items are, the texts that say
// where the panel is, and what a command may do there. The defaults are those of local files.

#include "uFileEntry.h"
#include "uListingFetcher.h"

#include <QFlags>
#include <QString>
#include <memory>

class TFilePanel;
class TFileListView;
class TRemoteSession;

// What a command may do in a location.
enum TLocationAbility {
  laLocalFiles = 0x001,   // its rows are local files with local paths: drags, folder sizes, launchers, file compare
  laFolder = 0x002,       // it is the local folder itself: watched, refreshed on change, git states; takes downloads
  laTakeFiles = 0x004,    // files copied or dropped in go into it
  laTakeDrops = 0x008,    // files dropped on its list are taken
  laChange = 0x010,       // rename, new folder, delete
  laEdit = 0x020,         // edit a file
  laPack = 0x040,         // pack its items into a new archive
  laSearch = 0x080,       // search below its local folder
  laCompare = 0x100,      // its rows take part in a folder compare
  laLeftByEscape = 0x200, // it stands in for its local folder: Escape goes back there
  laNewFile = 0x400,      // make a new file in it
};
Q_DECLARE_FLAGS(TLocationAbilities, TLocationAbility)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocationAbilities)

// What the items of a location are, which decides the engine a command runs on them.
enum TItemKind { ikLocalFile, ikArchiveEntry, ikRemoteFile };
inline constexpr int ItemKindCount = 3;

// How rows are made: the panel's order, and whether hidden items are listed.
struct TListOptions {
  bool ShowHidden = false;
  TSortMode Mode = smName;
  bool Desc = false;
};

// How Refresh reads a location again.
enum TRefreshWay {
  rwKeepPlace,  // the cursor, marks, folder sizes and the quick filter stay
  rwKeepCursor, // the cursor and the quick filter stay; marks and folder sizes go
  rwAnew,       // a new listing with the cursor on the same name; nothing else stays
};

// The drive button's caption where no drive is known.
inline const QString DrivePlaceholder = QStringLiteral("--");

// What the drive button says.
struct TDriveText {
  QString Drive; // the mount point the local folder lies on; '' where the button names no drive
  QString Caption;
  QString Hint;  // '' leaves the button's hint as it is
  bool Whole = false; // the caption must be seen whole: the button grows for it
};

class TPanelLocation {
public:
  explicit TPanelLocation(const QString& AFolder) : FFolder(AFolder) {}
  virtual ~TPanelLocation() = default;
  TPanelLocation(const TPanelLocation&) = delete;
  TPanelLocation& operator=(const TPanelLocation&) = delete;

  // The local folder: the one shown, or the one the panel came from. Typed commands run there.
  const QString& Folder() const { return FFolder; }

  // ---- Listing
  // Makes the rows on the listing worker, in Options' order. Shown: the rows of this location the
  // list holds for a refresh, empty for its first listing.
  virtual TRowSource Source(const TListOptions& Options, const QList<TFileEntry>& Shown) const = 0;
  // Its listings begin with the parent row, which the reading row follows.
  virtual bool HasParentRow() const { return true; }
  // Other lists the same rows: showing it keeps these rows until its own arrive.
  virtual bool SameListing(const TPanelLocation& Other) const;
  virtual TRefreshWay RefreshWay() const { return rwKeepPlace; }
  // Refresh finds it gone: the panel shows the nearest local folder left instead.
  virtual bool Vanished() const { return false; }
  // Its first whole listing arrived.
  virtual void Listed(TFilePanel& Panel) const;
  // A listing failed with Message; First: its first listing, else a refresh.
  virtual void ListingFailed(TFilePanel& Panel, const QString& Message, bool First) const;

  // ---- Walking
  // A step of the panel ends these (and Listed, ListingFailed): the panel may have let the location go
  // by then, so nothing of it is used after the step.
  virtual void GoUp(TFilePanel& Panel) const = 0;
  // Row is not the parent row.
  virtual void Open(TFilePanel& Panel, const TFileEntry& Row) const = 0;

  // ---- Items
  virtual TItemKind ItemKind() const { return ikLocalFile; }
  // The item a row stands for: a local path, an entry name inside the archive, a remote path; folders
  // inside archives and on servers end with '/'.
  virtual QString ItemOf(const TFileEntry& Row) const;
  // Row is a file that can be viewed or edited; other rows are opened instead.
  virtual bool IsFileRow(const TFileEntry& Row) const;
  // A local file with the bytes of the file row Name: the file itself, or a private copy made under the
  // progress runner; '' after a failure (said in a message) or a cancel.
  virtual QString LocalFile(const QString& Name) const;
  // The full form of the row Name that the command line gets.
  virtual QString FullName(const QString& Name) const;
  // The folder of the items as their kind writes it: the local folder, the folder inside the archive
  // ('' at its root, else ending with '/'), the remote folder (ending with '/').
  virtual QString Dir() const { return FFolder; }
  // The archive that holds archive entries; '' for other items.
  virtual QString ArchiveFile() const { return {}; }
  // The session remote files are on; nullptr for other items.
  virtual std::shared_ptr<TRemoteSession> Session() const { return nullptr; }
  // How a question names the location as the place items go to.
  virtual QString TargetText() const { return FFolder; }

  // ---- Texts, as shown
  // The path edit's text, which typed into it leads back here.
  virtual QString PathText() const;
  // The window title's place.
  virtual QString TitleText() const;
  // The command line's prompt, from the local folder as the prompt shows it.
  virtual QString PromptText(const QString& ShownFolder) const { return ShownFolder; }
  // The status line while nothing is marked and the listing is not being read.
  virtual QString StatusText(const TFileListView& List) const = 0;
  virtual TDriveText DriveText() const;

  // ---- Abilities
  virtual TLocationAbilities Abilities() const = 0;
  bool Can(TLocationAbility A) const { return Abilities().testFlag(A); }
  // The text key of the message that refuses the ability A here; '' where a beep or silence says it.
  virtual QString Refusal(TLocationAbility A) const;

private:
  const QString FFolder;
};
