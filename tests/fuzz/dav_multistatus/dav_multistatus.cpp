// The PROPFIND scanner: any reply ends in entries, never a crash; nothing grows beyond the reply
// (entities are not expanded), every listed name is a single name and a folder has no size.
#include "uDavMultistatus.h"
#include "uFuzzSupport.h"
#include "uPlatformNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A view on the fuzzer's own buffer, without a copy and without a terminating zero, so the
  // parser must keep to the given size.
  const QByteArrayView Xml(reinterpret_cast<const char*>(Data), qsizetype(Size));
  // An entity is longer than what it stands for: the five bytes of &amp; become one character.
  FuzzCheck(DecodeXmlEntities(Xml).size() <= Xml.size(), "decoding entities never lengthens a text");
  const QString Self = QStringLiteral("/dav/dir/");
  qsizetype NameBytes = 0;
  for (const TRemoteItem& Item : ParseMultistatus(Xml, Self)) {
    FuzzCheck(IsSafeRemoteName(Item.Name), "a listed name is a single name");
    FuzzCheck(Item.Size >= 0, "a size is not negative");
    FuzzCheck(!Item.IsDir || Item.Size == 0, "a folder has no size");
    // Names are counted as encoded bytes, the unit of the reply's size. A percent escape only
    // shrinks: the three bytes %20 become one.
    NameBytes += EncodeFileName(Item.Name).size();
  }
  // The sum runs over all entries, so a reply that repeated one long text in many names would fail
  // here too.
  FuzzCheck(NameBytes <= Xml.size(), "the names come from the reply, not from expansion");
  FuzzCheck(ReadMultistatus(Xml).size() <= Xml.count('<'), "each entry has markup of its own");
  return 0;
}

// The seeds cover a prefixed namespace with the folder itself listed, a default namespace with a
// full URL and entities in the href, and nested entity declarations with CDATA, an escaped slash
// and an element left open.
QList<QByteArray> FuzzSeeds() {
  return {
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\" xmlns:ns0=\"DAV:\">\n"
      "<D:response xmlns:lp1=\"DAV:\"><D:href>/dav/dir/</D:href><D:propstat><D:prop><lp1:resourcetype>"
      "<D:collection/></lp1:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>\n"
      "<D:response xmlns:lp1=\"DAV:\"><D:href>/dav/dir/a%20b%c3%a4.txt</D:href><D:propstat><D:prop>"
      "<lp1:resourcetype/><lp1:getcontentlength>12</lp1:getcontentlength><lp1:getlastmodified>"
      "Tue, 05 Jan 2027 04:30:04 GMT</lp1:getlastmodified></D:prop></D:propstat></D:response>\n</D:multistatus>\n",
      "<multistatus xmlns=\"DAV:\"><response><href>http://h/dav/dir/x&amp;y&#233;</href><propstat><prop>"
      "<resourcetype><redirectref/></resourcetype></prop></propstat></response></multistatus>",
      "<!DOCTYPE d [<!ENTITY a \"&b;&b;\"><!ENTITY b \"x\">]><!-- c --><D:response><D:href><![CDATA[/dav/dir/&a;]]>"
      "</D:href></D:response><?pi x?><D:response><D:href>/dav/dir/..%2F</D:href>",
  };
}
