// The keyboard map of a panel: the keys its list consumes before the main window sees them.
#include "uFilePanel.h"

#include "uFileListView.h"
#include "uKeyCodes.h"
#include "uPlatformNames.h"

#include <algorithm>

namespace {

// The longest pause between two characters of one type-ahead: after 1000 ms a character still
// extends the text, after 1001 it starts a new one.
constexpr int TypeAheadMs = 1000;

bool Held(TShiftState Shift, TShiftStateFlag Flag) { return Shift.testFlag(Flag); }
bool CtrlOrCommand(TShiftState Shift) { return Held(Shift, ssCtrl) || Held(Shift, ssCommand); }
// Shift is allowed, so capitals still count as typed text.
bool NoAltCtrlCmd(TShiftState Shift) { return !Held(Shift, ssAlt) && !CtrlOrCommand(Shift); }
bool CtrlNoShiftAlt(TShiftState Shift) { return CtrlOrCommand(Shift) && !Held(Shift, ssShift) && !Held(Shift, ssAlt); }
// Compares the whole set, so any further flag makes it fail; Held would let it pass.
bool ExactlyShift(TShiftState Shift) { return Shift == TShiftState(ssShift); }
bool ExactlyAlt(TShiftState Shift) { return Shift == TShiftState(ssAlt); }
bool UpOrDown(quint16 Key) { return Key == vkUp || Key == vkDown; }

} // namespace

// The rules in the order they are tried; the first that applies and acts consumes the key.
void TFilePanel::BuildKeyRules() {
  // The order matters where several rules apply to one key. Escape has three: it clears the marks,
  // else leaves the results, else clears the filter, so one press undoes one thing. The catch-all
  // for typed characters must stay last, or it would take the space and the keypad signs from the
  // rules above it.
  FKeyRules = {
      {[](quint16 Key, QChar KeyChar, TShiftState Shift) {
         return Key == vkInsert || (KeyChar == QLatin1Char(' ') && NoAltCtrlCmd(Shift));
       },
       [this](quint16 Key, QChar, TShiftState) {
         if (Key != vkInsert && TypeAheadActive())
           return false; // the space extends the type-ahead
         int Row = FList->Row();
         // Only the space measures a folder before marking it, and only on a local one; Insert
         // marks at once. CalcFolderSize hands back the row to go on with.
         if (Key != vkInsert && Row >= 0 && Row < FList->Entries().size() && FList->Entries()[Row].IsDir &&
             !FList->Entries()[Row].IsParent && !IsRemote() && !IsArchive())
           Row = CalcFolderSize(Row);
         // A negative row, from either source, marks nothing, yet the key counts as consumed.
         if (Row < 0)
           return true;
         FList->ToggleMark(Row);
         FList->SetRow(Row + 1);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return UpOrDown(Key) && ExactlyShift(Shift); },
       [this](quint16 Key, QChar, TShiftState) {
         const int Row = FList->Row();
         // Toggles the row being left, not the one entered: Shift+Down on row 5 marks 5 and moves
         // to 6.
         FList->ToggleMark(Row);
         FList->SetRow(Key == vkUp ? Row - 1 : Row + 1);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkEscape; },
       [this](quint16, QChar, TShiftState) {
         // Returning false hands Escape on to the later rules.
         if (!FList->AnyMarked())
           return false;
         FList->MarkAll(false);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkEscape; },
       [this](quint16, QChar, TShiftState) {
         if (!FInResults)
           return false;
         LeaveResults();
         return true;
       }},
      {[](quint16 Key, QChar KeyChar, TShiftState Shift) {
         // Either the key code or the character is enough. OwnsKey passes no character, so there
         // the key code alone decides.
         return (Key == vkS || KeyChar.toLower() == QLatin1Char('s')) && CtrlNoShiftAlt(Shift);
       },
       [this](quint16, QChar, TShiftState) {
         ShowFilter();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkEscape; },
       [this](quint16, QChar, TShiftState) {
         if (FList->Filter().isEmpty())
           return false;
         FilterKey(vkEscape);
         return true;
       }},
      {[](quint16 Key, QChar KeyChar, TShiftState Shift) {
         return (Key == vkB || KeyChar.toLower() == QLatin1Char('b')) && CtrlNoShiftAlt(Shift);
       },
       [this](quint16, QChar, TShiftState) {
         ShowGitMenu();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return Key == vkTab && Held(Shift, ssCtrl); },
       [this](quint16, QChar, TShiftState Shift) {
         CycleTab(Held(Shift, ssShift) ? -1 : 1);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return Key == vkDown && ExactlyAlt(Shift); },
       [this](quint16, QChar, TShiftState) {
         Raise(OnActivated);
         Raise(OnRecentClick);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return (Key == vkLeft || Key == vkRight) && ExactlyAlt(Shift); },
       [this](quint16 Key, QChar, TShiftState) {
         Key == vkLeft ? GoBack() : GoForward();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkMultiply || Key == vkAdd || Key == vkSubtract; },
       [this](quint16 Key, QChar, TShiftState) {
         if (Key == vkMultiply)
           FList->InvertMarks();
         else
           AskMarkMask(Key == vkAdd);
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState) { return Key == vkBack; },
       [this](quint16, QChar, TShiftState) {
         GoUp();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return Key == vkReturn && !CtrlOrCommand(Shift); },
       [this](quint16, QChar, TShiftState) {
         OpenCurrent();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return (Key == vkPrior || Key == vkNext) && Held(Shift, ssCtrl); },
       [this](quint16 Key, QChar, TShiftState) {
         Key == vkPrior ? GoUp() : OpenCurrent();
         return true;
       }},
      {[](quint16 Key, QChar, TShiftState Shift) { return UpOrDown(Key) && Held(Shift, ssCommand); },
       [this](quint16 Key, QChar, TShiftState) {
         Key == vkUp ? GoUp() : OpenCurrent();
         return true;
       }},
      {[](quint16, QChar KeyChar, TShiftState Shift) {
         // Leaves out control characters, such as Tab (9) and Return (13). A space (32) gets this
         // far only when the first rule declined it.
         return !KeyChar.isNull() && KeyChar.unicode() >= 32 && NoAltCtrlCmd(Shift);
       },
       [this](quint16, QChar KeyChar, TShiftState) {
         TypeAheadChar(KeyChar);
         return true;
       }},
  };
}

// Key and KeyChar are the caller's own: clearing both reports the key as consumed. When no rule
// acts they stay as they were.
void TFilePanel::PanelKeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift) {
  for (const TKeyRule& Rule : FKeyRules)
    if (Rule.Applies(Key, KeyChar, Shift) && Rule.Act(Key, KeyChar, Shift)) {
      Key = 0;
      KeyChar = QChar();
      return;
    }
}

// Asks only whether a rule applies and runs none, so Escape is owned even when there is nothing
// for it to clear. With a null character, rules that go by typed text alone never match.
bool TFilePanel::OwnsKey(quint16 Key, TShiftState Shift) const {
  return TFileListView::IsNavigationKey(Key) ||
         std::any_of(FKeyRules.begin(), FKeyRules.end(),
                     [&](const TKeyRule& Rule) { return Rule.Applies(Key, QChar(), Shift); });
}

// The time is tested as well because FTypeAhead keeps its old text after the pause, until the next
// character clears it.
bool TFilePanel::TypeAheadActive() const {
  return !FTypeAhead.isEmpty() && FTypeAheadTick.isValid() && FTypeAheadTick.elapsed() <= TypeAheadMs;
}

void TFilePanel::TypeAheadChar(QChar C) {
  if (!FTypeAheadTick.isValid() || FTypeAheadTick.elapsed() > TypeAheadMs)
    FTypeAhead.clear();
  // Restarted by each character, so the limit covers the gap between two of them and not the whole
  // word.
  FTypeAheadTick.start();
  FTypeAhead += C;
  const QString Prefix = FTypeAhead.toLower();
  const QList<TFileEntry>& Rows = FList->Entries();
  // The search starts at the top each time with the whole text: "r" then "e" finds the first row
  // beginning with "re", and "r" twice looks for "rr" rather than the next "r". Without a match
  // the cursor stays, but the text keeps the character.
  for (int I = 0; I < Rows.size(); ++I)
    if (!Rows[I].IsParent && DisplayFileName(Rows[I].Name).toLower().startsWith(Prefix)) {
      FList->SetRow(I);
      return;
    }
}
