#include "uPanelKeyMap.h"

#include "uFileListView.h"
#include "uFileOps.h"
#include "uFilePanel.h"
#include "uKeyCodes.h"
#include "uLang.h"
#include "uPanelLocation.h"
#include "uPlatformNames.h"
#include "uProgressForm.h"

#include <algorithm>

namespace {

constexpr int TypeAheadMs = 1000;

bool Held(TShiftState Shift, TShiftStateFlag Flag) { return Shift.testFlag(Flag); }
bool CtrlOrCommand(TShiftState Shift) { return Held(Shift, ssCtrl) || Held(Shift, ssCommand); }
bool NoAltCtrlCmd(TShiftState Shift) { return !Held(Shift, ssAlt) && !CtrlOrCommand(Shift); }
bool CtrlNoShiftAlt(TShiftState Shift) { return CtrlOrCommand(Shift) && !Held(Shift, ssShift) && !Held(Shift, ssAlt); }
bool ExactlyShift(TShiftState Shift) { return Shift == TShiftState(ssShift); }
bool ExactlyAlt(TShiftState Shift) { return Shift == TShiftState(ssAlt); }
bool UpOrDown(quint16 Key) { return Key == vkUp || Key == vkDown; }

} // namespace

TPanelKeyMap::TPanelKeyMap(TFilePanel& Panel) : FPanel(Panel) { BuildRules(); }

void TPanelKeyMap::BuildRules() {
  TFileListView& List = *FPanel.List();
  FRules = {
      {[](quint16 Key, QChar KeyChar, TShiftState Shift) {
         return Key == vkInsert || (KeyChar == QLatin1Char(' ') && NoAltCtrlCmd(Shift));
       },
       [this](quint16 Key, QChar, TShiftState) { return MarkWithInsertOrSpace(Key); }},
      {[](quint16 Key, QChar, TShiftState Shift) { return UpOrDown(Key) && ExactlyShift(Shift); },
       [&List](quint16 Key, QChar, TShiftState) {
         const int Row = List.Row();
         List.ToggleMark(Row);
         List.SetRow(Key == vkUp ? Row - 1 : Row + 1);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkEscape; },
       [&List](quint16, QChar, TShiftState) {
         if (!List.AnyMarked())
           return false;
         List.MarkAll(false);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkEscape; },
       [this](quint16, QChar, TShiftState) {
         if (!FPanel.Location().Can(laLeftByEscape))
           return false;
         FPanel.LeaveResults();
         return true;
       }},
      {[](quint16 Key, QChar KeyChar, TShiftState Shift) {
         return (Key == vkS || KeyChar.toLower() == QLatin1Char('s')) && CtrlNoShiftAlt(Shift);
       },
       [this](quint16, QChar, TShiftState) {
         FPanel.ShowFilter();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkEscape; },
       [this, &List](quint16, QChar, TShiftState) {
         if (List.Filter().isEmpty())
           return false;
         FPanel.ClearFilter();
         return true;
       }},
      {[](quint16 Key, QChar KeyChar, TShiftState Shift) {
         return (Key == vkB || KeyChar.toLower() == QLatin1Char('b')) && CtrlNoShiftAlt(Shift);
       },
       [this](quint16, QChar, TShiftState) {
         FPanel.ShowGitMenu();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return Key == vkTab && Held(Shift, ssCtrl); },
       [this](quint16, QChar, TShiftState Shift) {
         FPanel.CycleTab(Held(Shift, ssShift) ? -1 : 1);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return Key == vkDown && ExactlyAlt(Shift); },
       [this](quint16, QChar, TShiftState) {
         FPanel.ClickRecent();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return (Key == vkLeft || Key == vkRight) && ExactlyAlt(Shift); },
       [this](quint16 Key, QChar, TShiftState) {
         Key == vkLeft ? FPanel.GoBack() : FPanel.GoForward();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkMultiply || Key == vkAdd || Key == vkSubtract; },
       [this, &List](quint16 Key, QChar, TShiftState) {
         if (Key == vkMultiply)
           List.InvertMarks();
         else
           FPanel.AskMarkMask(Key == vkAdd);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkBack; },
       [this](quint16, QChar, TShiftState) {
         FPanel.GoUp();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return Key == vkReturn && !CtrlOrCommand(Shift); },
       [this](quint16, QChar, TShiftState) {
         FPanel.OpenCurrent();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return (Key == vkPrior || Key == vkNext) && Held(Shift, ssCtrl); },
       [this](quint16 Key, QChar, TShiftState) {
         Key == vkPrior ? FPanel.GoUp() : FPanel.OpenCurrent();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return UpOrDown(Key) && Held(Shift, ssCommand); },
       [this](quint16 Key, QChar, TShiftState) {
         Key == vkUp ? FPanel.GoUp() : FPanel.OpenCurrent();
         return true;
       }},
      {[](quint16, QChar KeyChar, TShiftState Shift) {
         return !KeyChar.isNull() && KeyChar.unicode() >= 32 && NoAltCtrlCmd(Shift);
       },
       [this](quint16, QChar KeyChar, TShiftState) {
         TypeAheadChar(KeyChar);
         return true;
       }},
  };
}

// A space within a second of another type-ahead character extends the search; on a folder of local
// files it counts the folder's size first.
bool TPanelKeyMap::MarkWithInsertOrSpace(quint16 Key) {
  if (Key != vkInsert && TypeAheadActive())
    return false;
  TFileListView& List = *FPanel.List();
  int Row = List.Row();
  if (Key != vkInsert && Row >= 0 && Row < List.Entries().size() && List.Entries()[Row].IsDir &&
      !List.Entries()[Row].IsParent && FPanel.Location().Can(laLocalFiles))
    Row = CalcFolderSize(Row);
  if (Row < 0)
    return true;
  List.ToggleMark(Row);
  List.SetRow(Row + 1);
  return true;
}

void TPanelKeyMap::KeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift) {
  for (const TKeyRule& Rule : FRules)
    if (Rule.Applies(Key, KeyChar, Shift) && Rule.Act(Key, KeyChar, Shift)) {
      Key = 0;
      KeyChar = QChar();
      return;
    }
}

bool TPanelKeyMap::Owns(quint16 Key, TShiftState Shift) const {
  return TFileListView::IsNavigationKey(Key) || std::any_of(FRules.begin(), FRules.end(), [&](const TKeyRule& Rule) {
           return Rule.Applies(Key, QChar(), Shift);
         });
}

bool TPanelKeyMap::TypeAheadActive() const {
  return !FTypeAhead.isEmpty() && FTypeAheadTick.isValid() && FTypeAheadTick.elapsed() <= TypeAheadMs;
}

void TPanelKeyMap::TypeAheadChar(QChar C) {
  if (!FTypeAheadTick.isValid() || FTypeAheadTick.elapsed() > TypeAheadMs)
    FTypeAhead.clear();
  FTypeAheadTick.start();
  FTypeAhead += C;
  const QString Prefix = FTypeAhead.toLower();
  TFileListView& List = *FPanel.List();
  const QList<TFileEntry>& Rows = List.Entries();
  for (int I = 0; I < Rows.size(); ++I)
    if (!Rows[I].IsParent && DisplayFileName(Rows[I].Name).toLower().startsWith(Prefix)) {
      List.SetRow(I);
      return;
    }
}

// Counted under the runner so it can be watched and cancelled. A count that failed (a folder it cannot
// read) leaves the row as it was and says why. A listing may arrive while the runner waits, so the
// size goes to the row by its name.
int TPanelKeyMap::CalcFolderSize(int Index) {
  TFileListView& List = *FPanel.List();
  const TFileEntry Row = List.Entries()[Index];
  const QString Dir = FPanel.Location().ItemOf(Row);
  TFileOperation Op;
  const bool Counted =
      RunWithProgress(Translate(QStringLiteral("Panel.FolderSizeTitle")), Op, [&Op, Dir] { Op.Count({Dir}); }) &&
      Op.Errors().isEmpty();
  const int Now = RowOf(List.Entries(), Row.Name, -1);
  if (Counted && Now >= 0)
    List.SetFolderSize(Now, Op.TotalBytes());
  ShowErrors(Op);
  return Now;
}
