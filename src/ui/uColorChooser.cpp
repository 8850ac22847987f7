#include "uColorChooser.h"

#include "uLang.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QTranslator>
#include <iterator>

namespace {

struct TQtText {
  const char* Source; // as Qt's own code asks for it
  const char* Key;
};

// The texts of Qt's chooser, and the captions of its buttons as the desktop themes ask for them.
constexpr TQtText ChooserTexts[] = {
    {"&Basic colors", "Settings.ChooserBasic"},
    {"&Custom colors", "Settings.ChooserCustom"},
    {"&Add to Custom Colors", "Settings.ChooserAdd"},
    {"&Pick Screen Color", "Settings.ChooserPick"},
    {"Hu&e:", "Settings.ChooserHue"},
    {"&Sat:", "Settings.ChooserSat"},
    {"&Val:", "Settings.ChooserVal"},
    {"&Red:", "Settings.ChooserRed"},
    {"&Green:", "Settings.ChooserGreen"},
    {"Bl&ue:", "Settings.ChooserBlue"},
    {"A&lpha channel:", "Settings.ChooserAlpha"},
    {"&HTML:", "Settings.ChooserHtml"},
    {"Cursor at %1, %2\nPress ESC to cancel", "Settings.ChooserCursor"},
};
constexpr TQtText ButtonTexts[] = {
    {"OK", "Dialog.Ok"},
    {"&OK", "Dialog.Ok"},
    {"Cancel", "Dialog.Cancel"},
    {"&Cancel", "Dialog.Cancel"},
};

template <size_t N> QString Lookup(const TQtText (&Table)[N], const char* Source) {
  for (const TQtText& T : Table)
    if (qstrcmp(T.Source, Source) == 0)
      return Translate(QString::fromLatin1(T.Key));
  return {};
}

// Installed for the chooser's life only: Qt asks it first for its own texts, and whatever it does not
// know keeps Qt's text.
class TChooserTranslator : public QTranslator {
public:
  TChooserTranslator() { QCoreApplication::installTranslator(this); }
  ~TChooserTranslator() override { QCoreApplication::removeTranslator(this); }

  bool isEmpty() const override { return false; }

  QString translate(const char* Context, const char* Source, const char*, int) const override {
    return qstrcmp(Context, "QColorDialog") == 0 ? Lookup(ChooserTexts, Source) : Lookup(ButtonTexts, Source);
  }
};

} // namespace

bool ChooseColor(QWidget* Owner, const QString& ACaption, QRgb& Color) {
  // Before the chooser, which asks for its texts as it is made.
  const TChooserTranslator Texts;
  QColorDialog Chooser(QColor::fromRgba(Color), Owner);
  Chooser.setWindowTitle(ACaption);
  if (Owner) {
    Chooser.setFont(Owner->font());
    Chooser.setPalette(Owner->palette());
  }
  if (Chooser.exec() != QDialog::Accepted)
    return false;
  Color = Chooser.currentColor().rgb(); // opaque
  return true;
}
