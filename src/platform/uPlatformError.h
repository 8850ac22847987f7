#pragma once
// The system's error codes, which the platform's calls return (0 for none), as the system words them.

#include <QString>
#include <cstring>

// The system's message for the error code Code (strerror, in the locale's language).
inline QString SystemErrorText(int Code) { return QString::fromLocal8Bit(std::strerror(Code)); }
