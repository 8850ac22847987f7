#pragma once
// The order of names in a listing: the user's locale, case ignored, digits as characters unless
// numbers are to sort by their value.

#include <QStringView>
#include <array>
#include <memory>
#include <vector>

// Negative when A sorts before B, 0 when they differ at most in case.
int CompareNames(QStringView A, QStringView B);
// Whether a run of digits in a name compares by its value, "doc2" before "doc19", as the desktop's
// file managers sort; off by default. For every thread, from its next comparison on.
void SetNumberAwareNames(bool On);
bool NumberAwareNames();

// Many texts prepared once for a sort, compared by index in the order of CompareNames. Where that
// order is the texts' ASCII case-folded code points (the C locale, or all texts ASCII and the locale's
// collation of their characters measured to be that order), the texts are compared as they are;
// otherwise by their collation keys, kept in one arena. The texts must outlive the object.
class TNameKeys {
public:
  explicit TNameKeys(std::vector<QStringView> Texts);
  ~TNameKeys();
  TNameKeys(const TNameKeys&) = delete;
  TNameKeys& operator=(const TNameKeys&) = delete;

  int Compare(size_t I, size_t J) const;
  // The first 16 folded characters or key bytes of text I as two numbers that order as the texts do
  // (all zero where the texts are compared as they are beyond ASCII). Equal prefixes say nothing:
  // Compare decides then.
  std::array<quint64, 2> Prefix(size_t I) const;

private:
  struct TKeys;
  std::vector<QStringView> FTexts;
  bool FAscii = false;
  std::unique_ptr<TKeys> FKeys;
};
