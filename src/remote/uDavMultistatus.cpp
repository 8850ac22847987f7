#include "uDavMultistatus.h"

#include "uHex.h"
#include "uHttpDate.h"
#include "uPlatformNames.h"

#include <array>

namespace {

bool IsUnreserved(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
         C == '_' || C == '~' || C == '/';
}

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

QByteArrayView Trimmed(QByteArrayView S) {
  while (!S.isEmpty() && IsBlank(S.front()))
    S = S.sliced(1);
  while (!S.isEmpty() && IsBlank(S.back()))
    S.chop(1);
  return S;
}

struct TEntity {
  const char* Name;
  char Value;
};
constexpr std::array<TEntity, 5> PredefinedEntities = {
    {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};

// The code point of a character reference's body ("#65", "#x41"), or -1 when it names no character.
qint64 CharacterReference(QByteArrayView Body) {
  if (Body.size() < 2 || Body[0] != '#')
    return -1;
  const bool Hex = Body[1] == 'x' || Body[1] == 'X';
  const QByteArrayView Digits = Body.sliced(Hex ? 2 : 1);
  if (Digits.isEmpty())
    return -1;
  qint64 Value = 0;
  for (const char C : Digits) {
    const int D = HexDigitValue(QLatin1Char(C));
    if (D < 0 || (!Hex && D > 9))
      return -1;
    Value = Value * (Hex ? 16 : 10) + D;
  }
  const bool Character = Value > 0 && Value <= 0x10FFFF && (Value < 0xD800 || Value > 0xDFFF);
  return Character ? Value : -1;
}

// The bytes an entity's body ("amp", "#233") stands for; false when it is none we know.
bool EntityBytes(QByteArrayView Body, QByteArray& Out) {
  for (const TEntity& E : PredefinedEntities)
    if (Body == QByteArrayView(E.Name)) {
      Out += E.Value;
      return true;
    }
  const qint64 Code = CharacterReference(Body);
  if (Code < 0)
    return false;
  const char32_t Point = char32_t(Code);
  Out += QString::fromUcs4(&Point, 1).toUtf8();
  return true;
}

// The element name of a tag's text: up to the first blank, without its namespace prefix, lower-cased.
QByteArray ElementName(QByteArrayView Tag) {
  qsizetype End = 0;
  while (End < Tag.size() && !IsBlank(Tag[End]))
    ++End;
  const QByteArrayView Name = Tag.first(End);
  return Name.sliced(Name.lastIndexOf(':') + 1).toByteArray().toLower();
}

// The path part of an href: an absolute URL without its scheme and authority.
QByteArrayView HrefPath(QByteArrayView Href) {
  QByteArrayView H = Trimmed(Href);
  const qsizetype Scheme = H.indexOf("://");
  if (Scheme < 0)
    return H;
  H = H.sliced(Scheme + 3);
  const qsizetype Slash = H.indexOf('/');
  return Slash < 0 ? QByteArrayView("/") : H.sliced(Slash);
}

// The name of an href's last segment, decoded on its own: an escaped slash stays inside the name, where
// IsSafeRemoteName refuses it, instead of splitting it into another, shorter name.
QString LastSegmentName(QByteArrayView Href) {
  QByteArrayView Path = HrefPath(Href);
  if (Path.endsWith('/'))
    Path.chop(1);
  return DecodePercent(Path.sliced(Path.lastIndexOf('/') + 1));
}

// One pass over a multistatus reply; see ReadMultistatus.
class TMultistatusScanner {
public:
  void Scan(QByteArrayView Xml) {
    qsizetype I = 0;
    while (I < Xml.size()) {
      const qsizetype Lt = Xml.indexOf('<', I);
      if (Lt < 0) {
        FText += Xml.sliced(I);
        return;
      }
      FText += Xml.sliced(I, Lt - I);
      I = Markup(Xml, Lt);
      if (I < 0) // unterminated: the reply ends here
        return;
    }
  }

  QList<TDavEntry> Entries() const { return FEntries; }

private:
  // Handles the markup that starts at Lt; returns where the text after it begins, -1 when it never ends.
  qsizetype Markup(QByteArrayView Xml, qsizetype Lt) {
    const QByteArrayView Rest = Xml.sliced(Lt);
    if (Rest.startsWith("<!--")) {
      const qsizetype End = Xml.indexOf("-->", Lt + 4);
      return End < 0 ? -1 : End + 3;
    }
    if (Rest.startsWith("<![CDATA[")) {
      const qsizetype End = Xml.indexOf("]]>", Lt + 9);
      if (End < 0)
        return -1;
      // Entities are decoded later; an ampersand of the section is text and must stay one.
      FText += Xml.sliced(Lt + 9, End - Lt - 9).toByteArray().replace("&", "&amp;");
      return End + 3;
    }
    const qsizetype Gt = Xml.indexOf('>', Lt + 1);
    if (Gt < 0)
      return -1;
    Tag(Xml.sliced(Lt + 1, Gt - Lt - 1));
    return Gt + 1;
  }

  // Declarations (a document type with its entities too) and processing instructions are passed over.
  void Tag(QByteArrayView Text) {
    if (Text.isEmpty() || Text[0] == '!' || Text[0] == '?')
      return;
    const bool Closing = Text[0] == '/';
    if (Closing)
      Text = Text.sliced(1);
    const bool Empty = Text.endsWith('/');
    if (Empty)
      Text.chop(1);
    const QByteArray Name = ElementName(Text);
    if (!Closing)
      Open(Name, Empty);
    if (Closing || Empty)
      Close(Name);
  }

  void Open(const QByteArray& Name, bool Empty) {
    FText.clear();
    if (Name == "response") {
      FInResponse = true;
      FItem = TRemoteItem();
      FHref.clear();
      FHaveHref = false;
    } else if (FInResponse && Name == "resourcetype") {
      FInResourceType = !Empty;
    } else if (FInResourceType && Name == "collection") {
      FItem.IsDir = true;
    } else if (FInResourceType && Name == "redirectref") {
      FItem.IsLink = true;
    }
  }

  void Close(const QByteArray& Name) {
    if (FInResponse)
      Value(Name, Trimmed(DecodeXmlEntities(FText)).toByteArray());
    FText.clear();
  }

  void Value(const QByteArray& Name, const QByteArray& Text) {
    if (Name == "href" && !FHaveHref) {
      FHref = Text;
      FHaveHref = true;
    } else if (Name == "getcontentlength") {
      bool Ok = false;
      const qint64 Size = Text.toLongLong(&Ok);
      if (Ok && Size >= 0)
        FItem.Size = Size;
    } else if (Name == "getlastmodified" && !Text.isEmpty()) {
      FItem.Time = ParseHttpDate(QString::fromUtf8(Text));
    } else if (Name == "resourcetype") {
      FInResourceType = false;
    } else if (Name == "response") {
      Finish();
      FInResponse = false;
      FInResourceType = false;
    }
  }

  void Finish() {
    const QString Path = HrefToPath(FHref);
    if (Path.isEmpty())
      return;
    FItem.Name = LastSegmentName(FHref);
    if (FItem.IsDir)
      FItem.Size = 0;
    FEntries << TDavEntry{Path, FItem};
  }

  QList<TDavEntry> FEntries;
  QByteArray FText;
  bool FInResponse = false;
  bool FInResourceType = false;
  TRemoteItem FItem;
  QByteArray FHref;
  bool FHaveHref = false;
};

} // namespace

QByteArray EncodePath(const QString& Path) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  QByteArray Out;
  for (const char C : EncodeFileName(Path)) {
    if (IsUnreserved(C)) {
      Out += C;
    } else {
      Out += '%';
      Out += Digits[uchar(C) >> 4];
      Out += Digits[uchar(C) & 0xF];
    }
  }
  return Out;
}

QString DecodePercent(QByteArrayView S) {
  QByteArray Bytes;
  Bytes.reserve(S.size());
  for (qsizetype I = 0; I < S.size(); ++I) {
    const int High = S[I] == '%' && I + 2 < S.size() ? HexDigitValue(QLatin1Char(S[I + 1])) : -1;
    const int Low = High >= 0 ? HexDigitValue(QLatin1Char(S[I + 2])) : -1;
    if (Low >= 0) {
      Bytes += char(High << 4 | Low);
      I += 2;
    } else {
      Bytes += S[I];
    }
  }
  return DecodeFileName(Bytes);
}

QByteArray DecodeXmlEntities(QByteArrayView S) {
  if (!S.contains('&'))
    return S.toByteArray();
  QByteArray Out;
  Out.reserve(S.size());
  qsizetype I = 0;
  while (I < S.size()) {
    const qsizetype Amp = S.indexOf('&', I);
    if (Amp < 0) {
      Out += S.sliced(I);
      break;
    }
    Out += S.sliced(I, Amp - I);
    // A reference ends within eleven characters: "#x10FFFF" with room to spare.
    const qsizetype Semi = S.sliced(Amp + 1, std::min<qsizetype>(11, S.size() - Amp - 1)).indexOf(';');
    if (Semi < 0 || !EntityBytes(S.sliced(Amp + 1, Semi), Out)) {
      Out += '&';
      I = Amp + 1;
    } else {
      I = Amp + 1 + Semi + 1;
    }
  }
  return Out;
}

QString HrefToPath(QByteArrayView Href) { return DecodePercent(HrefPath(Href)); }

bool SamePath(const QString& A, const QString& B) {
  const auto Stripped = [](QStringView P) {
    while (P.endsWith(u'/'))
      P.chop(1);
    return P;
  };
  return Stripped(A) == Stripped(B);
}

QList<TDavEntry> ReadMultistatus(QByteArrayView Xml) {
  TMultistatusScanner Scanner;
  Scanner.Scan(Xml);
  return Scanner.Entries();
}

QList<TRemoteItem> ParseMultistatus(QByteArrayView Xml, const QString& SelfPath) {
  QList<TRemoteItem> Items;
  for (const TDavEntry& E : ReadMultistatus(Xml))
    if (!SamePath(E.Path, SelfPath) && IsSafeRemoteName(E.Item.Name))
      Items << E.Item;
  return Items;
}
