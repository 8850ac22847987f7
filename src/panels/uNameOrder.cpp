#include "uNameOrder.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <bitset>

namespace {

// The user's locale, case ignored, digits as characters. One per thread: QCollator is not thread-safe.
// In the C locale (Plain) QCollator compares without case but makes its sort keys from the plain
// UTF-8 text, case and all; there the order is Qt's case-insensitive comparison, which folds
// character by character, and needs no keys.
struct TNameOrder {
  QCollator Collator;
  bool Plain;
};

const TNameOrder& NameOrder() {
  thread_local const TNameOrder Order = [] {
    QCollator C{QLocale()};
    C.setCaseSensitivity(Qt::CaseInsensitive);
    C.setNumericMode(false);
    const bool Plain = C.locale().language() == QLocale::C;
    return TNameOrder{std::move(C), Plain};
  }();
  return Order;
}

// What Qt's case-insensitive comparison makes of ASCII: A-Z fold to a-z, the rest stays.
char16_t FoldAscii(char16_t C) { return C >= u'A' && C <= u'Z' ? char16_t(C + (u'a' - u'A')) : C; }

int CompareAsciiFolded(QStringView A, QStringView B) {
  const qsizetype N = std::min(A.size(), B.size());
  const char16_t* P = A.utf16();
  const char16_t* Q = B.utf16();
  for (qsizetype I = 0; I < N; ++I) {
    const char16_t X = FoldAscii(P[I]);
    const char16_t Y = FoldAscii(Q[I]);
    if (X != Y)
      return X < Y ? -1 : 1;
  }
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

using TCharSet = std::bitset<128>;

// The characters of Texts; false when one of them is not ASCII.
bool AsciiCharacters(const std::vector<QStringView>& Texts, TCharSet& Used) {
  for (QStringView T : Texts)
    for (const QChar C : T) {
      if (C.unicode() >= 128)
        return false;
      Used.set(C.unicode());
    }
  return true;
}

// Whether the collator orders every text of these characters as their folded code points. Checked on
// all texts of one and two of them, in folded order: a character out of place, one the collation
// ignores, or a pair it takes as one letter ("ch" in Czech) puts a neighbouring pair out of step. With
// each character one collation element, longer texts then compare as folded code points too.
bool CollationIsFolded(const QCollator& Collator, const TCharSet& Used) {
  thread_local QHash<QString, bool> Known;
  const QString SetKey = QString::fromStdString(Used.to_string());
  const auto Found = Known.constFind(SetKey);
  if (Found != Known.constEnd())
    return *Found;
  QStringList Chars;
  for (char16_t C = 0; C < 128; ++C)
    if (Used.test(C))
      Chars << QString(QChar(C));
  QStringList Texts = Chars;
  for (const QString& A : Chars)
    for (const QString& B : Chars)
      Texts << A + B;
  std::sort(Texts.begin(), Texts.end(),
            [](const QString& A, const QString& B) { return CompareAsciiFolded(A, B) < 0; });
  bool Agrees = true;
  for (qsizetype I = 1; I < Texts.size() && Agrees; ++I) {
    const int Folded = CompareAsciiFolded(Texts[I - 1], Texts[I]);
    const int Collated = Collator.compare(Texts[I - 1], Texts[I]);
    Agrees = Folded == 0 ? Collated == 0 : Collated < 0;
  }
  Known.insert(SetKey, Agrees);
  return Agrees;
}

} // namespace

int CompareNames(QStringView A, QStringView B) {
  const TNameOrder& Order = NameOrder();
  return Order.Plain ? A.compare(B, Qt::CaseInsensitive) : Order.Collator.compare(A, B);
}

struct TNameKeys::TKeys {
  std::vector<QCollatorSortKey> Keys;
};

TNameKeys::TNameKeys(std::vector<QStringView> Texts) : FTexts(std::move(Texts)) {
  const TNameOrder& Order = NameOrder();
  TCharSet Used;
  FAscii = AsciiCharacters(FTexts, Used);
  if (Order.Plain || (FAscii && CollationIsFolded(Order.Collator, Used)))
    return;
  FAscii = false;
  FKeys = std::make_unique<TKeys>();
  FKeys->Keys.reserve(FTexts.size());
  for (QStringView T : FTexts)
    FKeys->Keys.push_back(Order.Collator.sortKey(T.toString()));
}

TNameKeys::~TNameKeys() = default;

int TNameKeys::Compare(size_t I, size_t J) const {
  if (FKeys)
    return FKeys->Keys[I].compare(FKeys->Keys[J]);
  if (FAscii)
    return CompareAsciiFolded(FTexts[I], FTexts[J]);
  return FTexts[I].compare(FTexts[J], Qt::CaseInsensitive);
}

// Big-endian, so that the numbers compare as the characters do; a shorter text is padded with zeros,
// which no name holds, and so sorts first.
std::array<quint64, 2> TNameKeys::Prefix(size_t I) const {
  std::array<quint64, 2> P{0, 0};
  if (!FAscii)
    return P;
  const QStringView T = FTexts[I];
  const qsizetype N = std::min<qsizetype>(T.size(), 16);
  for (qsizetype K = 0; K < N; ++K)
    P[size_t(K / 8)] |= quint64(FoldAscii(T[K].unicode())) << (8 * (7 - K % 8));
  return P;
}
