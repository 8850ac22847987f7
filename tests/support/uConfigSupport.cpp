/*
 * Names the fields in which two settings objects differ, and plants one text in many string fields
 * of such an object. The comparison knows just the fields listed in it, so a new field of
 * TAppConfig stays unnoticed until it gets its own FIELD line.
 */
#include "uConfigSupport.h"

#include <algorithm>

QStringList ConfigDifferences(const TAppConfig& A, const TAppConfig& B) {
  QStringList Out;
// The # operator turns the field's name into the reported text, so renaming a field changes the
// result as well.
#define FIELD(F)                                                                                                       \
  if (!(A.F == B.F))                                                                                                   \
  Out << QStringLiteral(#F)
  FIELD(Launchers);
  FIELD(EditorAssocs);
  FIELD(TerminalHost);
  FIELD(ShowHidden);
  FIELD(ShowGit);
  FIELD(NumberAwareNames);
  FIELD(SpareFlag);
  FIELD(AutoCheckUpdates);
  FIELD(LastUpdateCheck);
  FIELD(LastNotifiedVersion);
  FIELD(Language);
  FIELD(LeftPath);
  FIELD(RightPath);
  FIELD(RightActive);
  FIELD(SortModes);
  FIELD(SortDescending);
  FIELD(PanelTabs);
  FIELD(ActiveTab);
  FIELD(Bookmarks);
  FIELD(RecentFolders);
  FIELD(CommandHistory);
  FIELD(RecentUrls);
  FIELD(WindowLeft);
  FIELD(WindowTop);
  FIELD(WindowWidth);
  FIELD(WindowHeight);
  FIELD(WindowMaximized);
  FIELD(ThemeMode);
  FIELD(CustomColors);
  FIELD(ColorOverrides);
  FIELD(TrustedLauncherFiles);
  FIELD(AllowedGitRunners);
  FIELD(RefusedGitRunners);
#undef FIELD
  return Out;
}

void PutTextEverywhere(TAppConfig& C, const QString& Text) {
  for (QString* Field : {&C.TerminalHost, &C.LastUpdateCheck, &C.LastNotifiedVersion, &C.Language, &C.LeftPath,
                         &C.RightPath, &C.SortModes[0], &C.SortModes[1]})
    *Field = Text;
  for (TLauncher& L : C.Launchers) {
    // Extending instead of replacing keeps launchers with different names different.
    L.Name += Text;
    L.Command = Text;
    L.Hotkey = Text;
  }
  if (!C.EditorAssocs.isEmpty())
    C.EditorAssocs[0].Command = Text;
  // The index is limited to the list's size: a list of three takes Text at 1, an empty one at 0.
  for (QStringList* List : {&C.PanelTabs[0], &C.PanelTabs[1], &C.Bookmarks, &C.RecentFolders, &C.CommandHistory,
                            &C.RecentUrls})
    List->insert(std::min<qsizetype>(1, List->size()), Text);
}
