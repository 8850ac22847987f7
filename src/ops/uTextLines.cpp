/*
 * Finds the line starts once, at construction, so a line is later cut out without a search.
 */
#include "uTextLines.h"

TTextLines::TTextLines(QString Text) : FText(std::move(Text)) {
  if (FText.isEmpty())
    return;
  const QStringView View(FText);
  FStarts.append(0);
  for (qsizetype End = View.indexOf(u'\n'); End >= 0; End = View.indexOf(u'\n', End + 1))
    FStarts.append(int(End + 1));
  FStarts.append(int(View.size() + 1));
}
