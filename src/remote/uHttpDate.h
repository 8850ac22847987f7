#pragma once
// The dates HTTP servers write: "Tue, 05 Jan 2027 04:30:04 GMT" (RFC 1123, as Last-Modified and
// WebDAV's getlastmodified carry them) and, from servers that use it instead, ISO 8601.

#include "uTypes.h"

#include <QString>

// The moment S names as a local TDateTime; 0 for anything that is not a valid date and time. The
// RFC 1123 form is read as UTC whatever zone it names (servers write GMT); an ISO 8601 text without
// an offset is local time. Years outside 1900 to 9999 give 0. Never throws.
TDateTime ParseHttpDate(const QString& S);
