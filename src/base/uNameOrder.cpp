#include "uNameOrder.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <bitset>
#include <optional>
#include <cstring>
#include <unicode/ucol.h>

namespace {

std::atomic<bool> NumberAware = false;

// The user's locale, case ignored, digits as characters (or numbers by value), accents counted,
// punctuation not ignored: ICU's collator, as Qt's QCollator sets it up, used directly for its sort
// keys' bytes. One per thread: a collator is not to be shared between threads. In the C locale there
// is none (Plain): the order is Qt's case-insensitive comparison, which folds character by character;
// only numbers by value take the root collation there.
class TNameOrder {
public:
  explicit TNameOrder(bool Numeric) : FNumeric(Numeric) {
    const QLocale Locale;
    const bool C = Locale.language() == QLocale::C;
    if (C && !Numeric)
      return;
    UErrorCode Status = U_ZERO_ERROR;
    FCollator = ucol_open(C ? "" : Locale.name().toLatin1().constData(), &Status);
    ucol_setAttribute(FCollator, UCOL_NORMALIZATION_MODE, UCOL_ON, &Status);
    ucol_setAttribute(FCollator, UCOL_STRENGTH, UCOL_SECONDARY, &Status);
    ucol_setAttribute(FCollator, UCOL_NUMERIC_COLLATION, Numeric ? UCOL_ON : UCOL_OFF, &Status);
    ucol_setAttribute(FCollator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &Status);
    if (U_FAILURE(Status)) {
      ucol_close(FCollator);
      FCollator = nullptr;
    }
  }
  ~TNameOrder() {
    if (FCollator)
      ucol_close(FCollator);
  }
  TNameOrder(const TNameOrder&) = delete;
  TNameOrder& operator=(const TNameOrder&) = delete;

  bool Plain() const { return FCollator == nullptr; }
  bool Numeric() const { return FNumeric; }
  int Compare(QStringView A, QStringView B) const {
    if (Plain())
      return A.compare(B, Qt::CaseInsensitive);
    return int(ucol_strcoll(FCollator, Chars(A), int32_t(A.size()), Chars(B), int32_t(B.size())));
  }
  // Appends Text's sort key, ended by a zero byte, to Keys.
  void AppendKey(QStringView Text, std::vector<uint8_t>& Keys) const {
    const size_t At = Keys.size();
    int32_t Room = int32_t(Text.size()) * 4 + 16;
    for (;;) {
      Keys.resize(At + size_t(Room));
      const int32_t Length = ucol_getSortKey(FCollator, Chars(Text), int32_t(Text.size()), Keys.data() + At, Room);
      if (Length <= Room) { // 0 only for a failure: an empty key then, ended all the same
        Keys.resize(At + size_t(std::max<int32_t>(Length, 1)));
        Keys.back() = 0;
        return;
      }
      Room = Length;
    }
  }

private:
  static const UChar* Chars(QStringView Text) { return Text.isEmpty() ? u"" : Text.utf16(); }
  bool FNumeric;
  UCollator* FCollator = nullptr;
};

const TNameOrder& NameOrder() {
  thread_local std::optional<TNameOrder> Order;
  const bool Numeric = NumberAware;
  if (!Order || Order->Numeric() != Numeric)
    Order.emplace(Numeric);
  return *Order;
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

bool HasDigit(const TCharSet& Used) {
  for (char C = '0'; C <= '9'; ++C)
    if (Used.test(size_t(C)))
      return true;
  return false;
}

// Whether the collator orders every text of these characters as their folded code points. Checked on
// all texts of one and two of them, in folded order: a character out of place, one the collation
// ignores, or a pair it takes as one letter ("ch" in Czech) puts a neighbouring pair out of step. With
// each character one collation element, longer texts then compare as folded code points too.
bool CollationIsFolded(const TNameOrder& Order, const TCharSet& Used) {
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
    const int Collated = Order.Compare(Texts[I - 1], Texts[I]);
    Agrees = Folded == 0 ? Collated == 0 : Collated < 0;
  }
  Known.insert(SetKey, Agrees);
  return Agrees;
}

} // namespace

int CompareNames(QStringView A, QStringView B) { return NameOrder().Compare(A, B); }

void SetNumberAwareNames(bool On) { NumberAware = On; }

bool NumberAwareNames() { return NumberAware; }

// One arena of sort keys, each ended by a zero byte, and where each begins.
struct TNameKeys::TKeys {
  std::vector<uint8_t> Bytes;
  std::vector<quint32> Starts;
  const char* At(size_t I) const { return reinterpret_cast<const char*>(Bytes.data() + Starts[I]); }
};

TNameKeys::TNameKeys(std::vector<QStringView> Texts) : FTexts(std::move(Texts)) {
  const TNameOrder& Order = NameOrder();
  TCharSet Used;
  FAscii = AsciiCharacters(FTexts, Used);
  // By value, "10" follows "9": digits are then never in the folded order.
  const bool DigitsByValue = Order.Numeric() && HasDigit(Used);
  if (Order.Plain() || (FAscii && !DigitsByValue && CollationIsFolded(Order, Used)))
    return;
  FAscii = false;
  FKeys = std::make_unique<TKeys>();
  FKeys->Starts.reserve(FTexts.size());
  for (QStringView T : FTexts) {
    FKeys->Starts.push_back(quint32(FKeys->Bytes.size()));
    Order.AppendKey(T, FKeys->Bytes);
  }
}

TNameKeys::~TNameKeys() = default;

int TNameKeys::Compare(size_t I, size_t J) const {
  if (FKeys) {
    const int Cmp = std::strcmp(FKeys->At(I), FKeys->At(J));
    return Cmp < 0 ? -1 : (Cmp > 0 ? 1 : 0);
  }
  if (FAscii)
    return CompareAsciiFolded(FTexts[I], FTexts[J]);
  return FTexts[I].compare(FTexts[J], Qt::CaseInsensitive);
}

// Big-endian, so that the numbers compare as the characters or key bytes do; a shorter text is
// padded with zeros, which no name holds and which end every key, and so sorts first.
std::array<quint64, 2> TNameKeys::Prefix(size_t I) const {
  std::array<quint64, 2> P{0, 0};
  const auto Put = [&P](size_t K, quint64 Byte) { P[K / 8] |= Byte << (8 * (7 - K % 8)); };
  if (FKeys) {
    const char* Key = FKeys->At(I);
    for (size_t K = 0; K < 16 && Key[K] != 0; ++K)
      Put(K, uint8_t(Key[K]));
  } else if (FAscii) {
    const QStringView T = FTexts[I];
    for (size_t K = 0; K < 16 && K < size_t(T.size()); ++K)
      Put(K, FoldAscii(T[qsizetype(K)].unicode()));
  }
  return P;
}
