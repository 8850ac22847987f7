#include "uPanelLocation.h"

#include "uDrives.h"
#include "uPlatformEntries.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"

namespace {

constexpr int DriveCaptionLength = 5;

} // namespace

bool TPanelLocation::SameListing(const TPanelLocation&) const { return false; }

void TPanelLocation::Listed(TFilePanel&) const {}

void TPanelLocation::ListingFailed(TFilePanel&, const QString&, bool) const {}

// A result list names the rows outside its folder by their full path.
QString TPanelLocation::ItemOf(const TFileEntry& Row) const {
  return Row.Name.startsWith(QLatin1Char('/')) ? Row.Name : JoinPath(FFolder, Row.Name);
}

bool TPanelLocation::IsFileRow(const TFileEntry& Row) const { return IsFile(LocalFile(Row.Name)); }

QString TPanelLocation::LocalFile(const QString& Name) const { return JoinPath(FFolder, Name); }

QString TPanelLocation::FullName(const QString& Name) const { return JoinPath(FFolder, Name); }

QString TPanelLocation::PathText() const { return DisplayFileName(FFolder); }

QString TPanelLocation::TitleText() const { return DisplayFileName(FFolder); }

TDriveText TPanelLocation::DriveText() const {
  TDriveText Text;
  Text.Drive = DriveOfPath(FFolder);
  Text.Caption =
      Text.Drive.isEmpty() ? DrivePlaceholder : DisplayFileName(DriveCaption(Text.Drive)).left(DriveCaptionLength);
  Text.Hint = DisplayFileName(Text.Drive);
  return Text;
}

QString TPanelLocation::Refusal(TLocationAbility) const { return {}; }
