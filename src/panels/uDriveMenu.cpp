/*
 * Shows a list of drives as a child widget over a given area and reports which one the user picks.
 * Popup takes a copy of the list, marks the current path and measures the columns that paintEvent
 * later draws. Keys and clicks end in Choose, which raises one of two events, while hovering and
 * the arrow keys only move FSelected. Hit testing and painting share ItemsTop and ItemHeight, so
 * rows must change in both together.
 */
#include "uDriveMenu.h"

#include "uKeyCodes.h"
#include "uLang.h"
#include "uPlatformGui.h"
#include "uTheme.h"
#include "uThemeStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {


QString MenuTitle() { return Translate(QStringLiteral("Drive.MenuTitle")); }

void DrawLine(QPainter& P, const QFont& Font, QColor Color, const QRectF& R, const QString& Text) {
  P.setFont(Font);
  P.setPen(Color);
  P.drawText(R, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             P.fontMetrics().elidedText(Text, Qt::ElideRight, int(std::max<qreal>(0, R.width()))));
}

} // namespace

TDriveMenu::TDriveMenu(QWidget* Parent) : QWidget(Parent) {
  SetUIFont(FFont);
  FBoldFont = FFont;
  FBoldFont.setBold(true);
  setFocusPolicy(Qt::ClickFocus);
  // Without tracking, Qt sends move events only while a button is held, and hovering would not
  // move the selection.
  setMouseTracking(true);
  hide();
}

void TDriveMenu::Popup(const QList<TDriveInfo>& ADrives, const QString& Current, const QRectF& Area) {
  FDrives = ADrives;
  // The first row stays selected when no drive's path equals Current.
  FSelected = 0;
  qreal RightWidth = TextWidth(FBoldFont, MenuTitle());
  qreal CaptionWidth = 0;
  for (int I = 0; I < FDrives.size(); ++I) {
    const TDriveInfo& D = FDrives[I];
    if (D.Path == Current)
      FSelected = I;
    CaptionWidth = std::max(CaptionWidth, TextWidth(FBoldFont, D.Caption));
    RightWidth = std::max(RightWidth, TextWidth(FFont, D.Detail));
  }
  // With captions up to 40.3 wide this is 41 + 16 = 57, so paintEvent starts the details at 63.
  // The 32 added to the width below covers that 6, the right margin of 14 and 12 to spare.
  FCaptionWidth = std::ceil(CaptionWidth) + 16;
  const qreal W = std::min(FCaptionWidth + RightWidth + 16 + 12 + 4, Area.width() - 16);
  const qreal H = std::min<qreal>(ItemsTop + ItemHeight * FDrives.size() + 6, Area.height() - 16);
  const int Left = qRound(Area.left() + (Area.width() - W) / 2);
  setGeometry(Left, int(Area.top() + 8), int(std::ceil(W)), int(std::ceil(H)));
  show();
  raise();
  // Focus brings the keys here, and losing it is what closes the menu on a click elsewhere.
  setFocus(Qt::PopupFocusReason);
  update();
}

// An index outside the list, as with no drives, gives a default TDriveInfo.
TDriveInfo TDriveMenu::Chosen() const { return FDrives.value(FSelected); }

int TDriveMenu::ItemAt(qreal Y) const {
  if (Y < ItemsTop)
    return -1;
  const int Index = int(std::floor((Y - ItemsTop) / ItemHeight));
  return Index < FDrives.size() ? Index : -1;
}

// Takes -1 from ItemAt or an empty list and does nothing. The selection is set before the event,
// so a handler can ask Chosen.
void TDriveMenu::Choose(int Index) {
  if (Index < 0 || Index >= FDrives.size())
    return;
  FSelected = Index;
  hide();
  const TDriveMenuEvent& Event = FDrives[Index].Ready ? OnChoose : OnNotReady;
  if (Event)
    Event(this);
}

void TDriveMenu::Select(int Index) {
  FSelected = Index;
  update();
}

// The search starts after the selected row and wraps, trying that row last: with 4 drives and row
// 2 selected the order is 3, 0, 1, 2.
int TDriveMenu::FindByLetter(QChar C) const {
  const QChar Wanted = C.toUpper();
  const int Count = FDrives.size();
  for (int Step = 1; Step <= Count; ++Step) {
    const int I = (FSelected + Step) % Count;
    const QString& Caption = FDrives[I].Caption;
    if (!Caption.isEmpty() && Caption[0].toUpper() == Wanted)
      return I;
  }
  return -1;
}

// A key or character that is used up is set to zero, which keyPressEvent reads as handled.
void TDriveMenu::KeyDown(quint16& Key, QChar& KeyChar, TShiftState Shift) {
  const int Last = FDrives.size() - 1;
  switch (Key) {
  case vkReturn:
    Key = 0;
    Choose(FSelected);
    return;
  case vkEscape:
    Key = 0;
    hide();
    if (OnCancel)
      OnCancel(this);
    return;
  case vkPrior:
  case vkHome:
    Key = 0;
    Select(0);
    return;
  case vkNext:
  case vkEnd:
    Key = 0;
    Select(Last);
    return;
  case vkUp:
    Key = 0;
    Select(std::max(0, FSelected - 1));
    return;
  case vkDown:
    Key = 0;
    Select(std::min(Last, FSelected + 1));
    return;
  default:
    break;
  }
  // Control characters, blanks and shortcuts stay untouched and go on to the parent.
  if (KeyChar <= QLatin1Char(' ') || (Shift & (ssAlt | ssCtrl | ssCommand)))
    return;
  const int Found = FindByLetter(KeyChar);
  KeyChar = QChar();
  if (Found >= 0) {
    Choose(Found);
  } else {
    Key = 0;
    update();
  }
}

void TDriveMenu::keyPressEvent(QKeyEvent* Event) {
  auto [Key, KeyChar, Shift] = KeyEventToKey(*Event);
  // Noted beforehand, since a key that was zero from the start must not count as handled.
  const bool HadKey = Key != 0;
  const bool HadChar = !KeyChar.isNull();
  KeyDown(Key, KeyChar, Shift);
  if ((HadKey && Key == 0) || (HadChar && KeyChar.isNull()))
    Event->accept();
  else
    QWidget::keyPressEvent(Event);
}

void TDriveMenu::mouseMoveEvent(QMouseEvent* Event) {
  const int Index = ItemAt(Event->position().y());
  if (Index >= 0 && Index != FSelected)
    Select(Index);
}

void TDriveMenu::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton)
    Choose(ItemAt(Event->position().y()));
}

// Closing this way raises no OnCancel; only Escape does.
void TDriveMenu::focusOutEvent(QFocusEvent* Event) {
  QWidget::focusOutEvent(Event);
  hide();
}

void TDriveMenu::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QPen(SlotColor(tcAccent), 1));
  P.setBrush(SlotColor(tcGridBg));
  P.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  P.setClipRect(rect());

  DrawLine(P, FBoldFont, SlotColor(tcTextDim), QRectF(14, TitleTop, width() - 20, ItemsTop - TitleTop), MenuTitle());
  for (int I = 0; I < FDrives.size(); ++I) {
    const qreal Top = ItemsTop + I * ItemHeight;
    // A row that would not fit whole is left out, as Popup may have cut the height to the area.
    if (Top + ItemHeight > height())
      break;
    const TDriveInfo& D = FDrives[I];
    QColor CaptionColor = SlotColor(tcDirText);
    QColor DetailColor = SlotColor(tcTextDim);
    if (I == FSelected) {
      P.setPen(Qt::NoPen);
      P.setBrush(SlotColor(tcSelActive));
      P.drawRoundedRect(QRectF(6, Top, width() - 12, ItemHeight), 3, 3);
      CaptionColor = DetailColor = SlotColor(tcSelText);
    }
    // Comes after the selection colours: a drive that is not ready looks dim, but on the selected
    // row both colours are already the same.
    if (!D.Ready)
      CaptionColor = DetailColor;
    DrawLine(P, FBoldFont, CaptionColor, QRectF(14, Top, FCaptionWidth + 6 - 14, ItemHeight), D.Caption);
    DrawLine(P, FFont, DetailColor, QRectF(FCaptionWidth + 6, Top, width() - 14 - (FCaptionWidth + 6), ItemHeight),
             D.Detail);
  }
}
