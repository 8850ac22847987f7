#pragma once
// Copy, move, delete and count engine.

#include <QString>

// A size for people: bytes, then KB, MB, GB, TB in binary steps; fixed number format.
QString FormatSize(qint64 Bytes);
