#pragma once
// What the WebDAV session reads and writes itself: remote paths as the bytes of URL paths, and the
// multistatus replies of PROPFIND, read by a small tolerant scanner instead of an XML parser.
//
// A server is untrusted. The scanner makes one pass over the reply and knows only the five predefined
// XML entities and character references: a document type and the entities it defines are skipped,
// never expanded, so a reply cannot grow on the way in. An entry is kept only when its name is a single
// name (IsSafeRemoteName). Names are bytes: a percent-encoded byte that is not UTF-8 comes back through
// DecodeFileName and so names exactly that entry when it is sent back.

#include "uRemote.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Path's bytes (EncodeFileName) as a URL path: letters, digits and "-._~/" stay, every other byte is
// %XX with upper-case digits. The slashes stay, so a whole path is encoded at once.
QByteArray EncodePath(const QString& Path);
// S with each %XX (two hexadecimal digits) as that byte and everything else as it is, as a name's
// bytes (DecodeFileName): DecodePercent(EncodePath(P)) is P.
QString DecodePercent(QByteArrayView S);
// S with the predefined entities (&amp; &lt; &gt; &quot; &apos;) and the character references (&#N;
// &#xH;) replaced by their characters in UTF-8; every other ampersand, and a reference to no
// character, stays as it stands.
QByteArray DecodeXmlEntities(QByteArrayView S);
// The remote path an href names: an absolute URL loses its scheme and authority, what is left is
// percent-decoded (DecodePercent).
QString HrefToPath(QByteArrayView Href);
// A and B are one path, whatever trailing separators either has.
bool SamePath(const QString& A, const QString& B);

// One response of a multistatus reply: the path its href names, and what it says of it. The name is
// the href's last segment decoded on its own, whatever it holds: an escaped '/' stays in it.
struct TDavEntry {
  QString Path;
  TRemoteItem Item;
};
// The responses of a PROPFIND multistatus reply that name a path, in the reply's order. Folders have
// size 0; a resource type that marks a redirect reference (RFC 4437) makes an entry a link.
QList<TDavEntry> ReadMultistatus(QByteArrayView Xml);
// The entries of a folder SelfPath as its Depth 1 reply lists them: without SelfPath itself and
// without any whose name is not a single name.
QList<TRemoteItem> ParseMultistatus(QByteArrayView Xml, const QString& SelfPath);
