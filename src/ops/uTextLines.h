#pragma once
// A text held as its lines: one string for the whole text and where each line starts in it, so a
// file of many lines costs two allocations rather than one per line.

#include <QList>
#include <QString>
#include <QStringView>

class TTextLines {
public:
  TTextLines() = default;
  // Text split at every LF; an empty text has no lines.
  explicit TTextLines(QString Text);

  qsizetype Count() const { return FStarts.isEmpty() ? 0 : FStarts.size() - 1; }
  // Line Line (from 0) without its line end; a view into this object, valid while it lives unchanged.
  QStringView operator[](qsizetype Line) const {
    return QStringView(FText).sliced(FStarts[Line], FStarts[Line + 1] - 1 - FStarts[Line]);
  }

private:
  QString FText;
  // The start of every line, then one past the text's end plus one: each line ends one unit before
  // the next start. Texts are at most the compare's size limit, so int reaches.
  QList<int> FStarts;
};
