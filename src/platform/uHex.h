#pragma once
// Hex digits, as the escapes of names, settings values and JSON texts write them.

#include <QChar>

// The value of the hex digit C (either letter case), -1 for any other character.
inline int HexDigitValue(QChar C) {
  const char16_t U = C.unicode();
  if (U >= u'0' && U <= u'9')
    return U - u'0';
  if (U >= u'a' && U <= u'f')
    return U - u'a' + 10;
  if (U >= u'A' && U <= u'F')
    return U - u'A' + 10;
  return -1;
}
