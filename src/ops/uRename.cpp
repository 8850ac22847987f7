#include "uRename.h"

#include "uLang.h"
#include "uPlatformEntries.h"
#include "uPlatformError.h"
#include "uPlatformNames.h"
#include "uPlatformPaths.h"
#include "uPlatformWrite.h"
#include "uTypes.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <pcre2.h>

namespace {

// Besides the control characters: the slash, and what other systems refuse, so that names stay portable.
const QString InvalidNameChars = QStringLiteral("\\/:*?\"<>|");
const QString TemporaryPrefix = QStringLiteral(".~rn");

struct TNameParts {
  QString Name; // without the extension
  QString Ext;  // without its dot
  bool HasDot = false;
};

TNameParts SplitName(const QString& FileName) {
  const qsizetype Dot = FileName.lastIndexOf(QLatin1Char('.'));
  if (Dot < 0)
    return {FileName, QString(), false};
  return {FileName.left(Dot), FileName.mid(Dot + 1), true};
}

// printf's form: the sign first, then zeros up to the width.
QString CounterText(qint64 Value, int Digits) {
  return QString::asprintf("%0*lld", std::clamp(Digits, 1, MaxCounterDigits), static_cast<long long>(Value));
}

QString DateText(const QString& Path) { return DateTimeToQDateTime(ModifiedTime(Path)).toString(DateTokenFormat); }

// The mask with its tokens replaced in one pass, so that a name holding a token's text stays as it is.
QString ExpandMask(const QString& Path, int Index, const TRenameOptions& O) {
  const TNameParts Parts = SplitName(LastComponent(Path));
  const QString Counter = CounterText(qint64(Index) * O.CounterStep + O.CounterStart, O.CounterDigits);
  const QString& Mask = O.Mask;
  QString Result;
  for (qsizetype I = 0; I < Mask.size();) {
    const auto At = [&](const QString& Token) {
      if (!QStringView(Mask).mid(I).startsWith(Token, Qt::CaseInsensitive))
        return false;
      I += Token.size();
      return true;
    };
    if (!Parts.HasDot && At(DotExtToken))
      continue;
    if (At(NameToken))
      Result += Parts.Name;
    else if (At(ExtToken))
      Result += Parts.Ext;
    else if (At(CounterToken))
      Result += Counter;
    else if (At(DateToken))
      Result += DateText(Path);
    else
      Result += Mask[I++];
  }
  return Result;
}

PCRE2_SPTR16 Units(const QString& S) { return reinterpret_cast<PCRE2_SPTR16>(S.utf16()); }

QString EngineMessage(int Code) {
  PCRE2_UCHAR16 Buffer[256];
  const int Length = pcre2_get_error_message_16(Code, Buffer, std::size(Buffer));
  return QString(reinterpret_cast<const QChar*>(Buffer), std::max(Length, 0));
}

using TRegex = std::unique_ptr<pcre2_code_16, decltype(&pcre2_code_free_16)>;

// A name's undecodable bytes are lone surrogates: invalid UTF-16 that the engine must take as it is.
// Such a code unit matches nothing and no match crosses it; the substitution copies it unchanged.
TRegex CompileRegex(const QString& Pattern) {
  int Code = 0;
  PCRE2_SIZE Offset = 0;
  TRegex Regex(pcre2_compile_16(Units(Pattern), PCRE2_SIZE(Pattern.size()),
                                PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &Code, &Offset, nullptr),
               pcre2_code_free_16);
  if (!Regex)
    throw Exception(
        TranslateFmt(QStringLiteral("Rename.BadRegex"), {EngineMessage(Code), QString::number(Offset + 1)}));
  return Regex;
}

// Users of sed and most editors write a group as \1: it is read as ${1}, and \\ as one backslash, so
// both spellings work and a literal backslash before a digit can still be written.
QString GroupReferences(const QString& Replacement) {
  QString Result;
  Result.reserve(Replacement.size());
  for (qsizetype I = 0; I < Replacement.size(); ++I) {
    const char16_t Next = I + 1 < Replacement.size() ? Replacement[I + 1].unicode() : u'\0';
    if (Replacement[I] == u'\\' && Next >= u'0' && Next <= u'9') {
      Result += QStringLiteral("${") + QChar(Next) + QLatin1Char('}');
      ++I;
      continue;
    }
    Result += Replacement[I];
    if (Replacement[I] == u'\\' && Next == u'\\')
      ++I;
  }
  return Result;
}

QString RegexReplace(const QString& Text, const QString& Pattern, const QString& Written) {
  const TRegex Regex = CompileRegex(Pattern);
  const QString Replacement = GroupReferences(Written);
  constexpr uint32_t Options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_NOTEMPTY | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  std::vector<PCRE2_UCHAR16> Out(size_t(Text.size()) * 2 + 64);
  for (;;) {
    PCRE2_SIZE Length = Out.size();
    const int Code =
        pcre2_substitute_16(Regex.get(), Units(Text), PCRE2_SIZE(Text.size()), 0, Options, nullptr, nullptr,
                            Units(Replacement), PCRE2_SIZE(Replacement.size()), Out.data(), &Length);
    if (Code >= 0)
      return QString(reinterpret_cast<const QChar*>(Out.data()), qsizetype(Length));
    if (Code != PCRE2_ERROR_NOMEMORY)
      throw Exception(TranslateFmt(QStringLiteral("Rename.BadReplace"), {EngineMessage(Code)}));
    Out.resize(Length);
  }
}

QString ReplaceAll(const QString& Text, const TRenameOptions& O) {
  if (O.Search.isEmpty())
    return Text;
  if (O.Regex)
    return RegexReplace(Text, O.Search, O.Replace);
  return QString(Text).replace(O.Search, O.Replace, Qt::CaseInsensitive);
}

bool IsWordChar(char32_t C) { return QChar::isLetter(C) || QChar::isDigit(C); }

// Each letter that starts the text or follows a character that is neither letter nor digit in upper
// case, all others in lower case. A lone surrogate counts as no letter and stays as it is.
QString TitleCase(const QString& Text) {
  const QString Lower = QLocale().toLower(Text);
  QString Result;
  Result.reserve(Lower.size());
  bool AfterWord = false;
  for (qsizetype I = 0; I < Lower.size();) {
    const bool Pair = Lower[I].isHighSurrogate() && I + 1 < Lower.size() && Lower[I + 1].isLowSurrogate();
    if (Lower[I].isSurrogate() && !Pair) {
      Result += Lower[I++];
      AfterWord = false;
      continue;
    }
    char32_t C = Pair ? QChar::surrogateToUcs4(Lower[I], Lower[I + 1]) : Lower[I].unicode();
    if (!AfterWord && QChar::isLetter(C))
      C = QChar::toUpper(C);
    AfterWord = IsWordChar(C);
    Result += QString::fromUcs4(&C, 1);
    I += Pair ? 2 : 1;
  }
  return Result;
}

QString ApplyCase(const QString& Text, TCaseMode Mode) {
  switch (Mode) {
  case cmLower:
    return QLocale().toLower(Text);
  case cmUpper:
    return QLocale().toUpper(Text);
  case cmTitle:
    return TitleCase(Text);
  case cmKeep:
    break;
  }
  return Text;
}

QString NameProblem(const QString& Name) {
  if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
    return Translate(QStringLiteral("Rename.InvalidName"));
  if (std::any_of(Name.cbegin(), Name.cend(), [](QChar C) { return C.unicode() < 32 || InvalidNameChars.contains(C); }))
    return Translate(QStringLiteral("Rename.InvalidChars"));
  if (IsNameTooLong(Name))
    return TranslateFmt(QStringLiteral("Rename.TooLong"), {QString::number(MaxFileNameBytes)});
  return {};
}

TRenameItem PlannedItem(const QString& Path, int Index, const TRenameOptions& Options) {
  TRenameItem Item{Path, QString(), QString()};
  try {
    Item.NewName = BuildNewName(Path, Index, Options);
    Item.Error = NameProblem(Item.NewName);
  } catch (const Exception& E) {
    Item.NewName = LastComponent(Path);
    Item.Error = E.Message();
  }
  return Item;
}

QString TargetOf(const TRenameItem& Item) { return JoinPath(ParentFolder(Item.Path), Item.NewName); }

// A target may be claimed once. An existing target stops the item, unless a selected item leaves it
// first or it is the item itself in other letter case (a case-insensitive file system).
void CheckTargets(QList<TRenameItem>& Items) {
  QSet<QString> Current;
  for (const TRenameItem& Item : Items)
    Current.insert(Item.Path);
  QSet<QString> Claimed;
  for (TRenameItem& Item : Items) {
    if (!Item.Error.isEmpty())
      continue;
    const QString Target = TargetOf(Item);
    if (Claimed.contains(Target)) {
      Item.Error = Translate(QStringLiteral("Rename.Twice"));
      continue;
    }
    Claimed.insert(Target);
    if (Item.IsChanged() && !Current.contains(Target) && PathExists(Target) && !IsSameEntry(Item.Path, Target))
      Item.Error = Translate(QStringLiteral("Rename.Exists"));
  }
}

QString FailureLine(const QString& Path, const QString& Message) {
  return TranslateFmt(QStringLiteral("Ops.ErrorLine"), {DisplayFileName(LastComponent(Path)), Message});
}

} // namespace

bool TRenameItem::IsChanged() const { return NewName != LastComponent(Path); }

QString BuildNewName(const QString& FileName, int Index, const TRenameOptions& Options) {
  const QString Replaced = ReplaceAll(ExpandMask(FileName, Index, Options), Options);
  return ApplyCase(Replaced, Options.CaseMode).trimmed();
}

QList<TRenameItem> PlanRenames(const QStringList& Paths, const TRenameOptions& Options) {
  QList<TRenameItem> Items;
  Items.reserve(Paths.size());
  for (qsizetype I = 0; I < Paths.size(); ++I)
    Items << PlannedItem(Paths[I], int(I), Options);
  CheckTargets(Items);
  return Items;
}

namespace {

// The changed items without error, deepest level first. A folder is renamed only once everything
// selected inside it has its new name, so no item's path changes under it; names are exchanged only
// within one folder, and so within one level.
QList<QList<qsizetype>> RenameLevels(const QList<TRenameItem>& Items) {
  std::map<qsizetype, QList<qsizetype>, std::greater<>> ByDepth;
  for (qsizetype I = 0; I < Items.size(); ++I)
    if (Items[I].Error.isEmpty() && Items[I].IsChanged())
      ByDepth[Items[I].Path.count(u'/')] << I;
  QList<QList<qsizetype>> Levels;
  for (auto& [Depth, Level] : ByDepth)
    Levels << std::move(Level);
  return Levels;
}

} // namespace

QStringList ApplyRenames(const QList<TRenameItem>& Items) {
  // A short name of its own: a long name plus a suffix could pass the name limit.
  const QString Prefix = TemporaryPrefix + QString::number(QRandomGenerator::system()->bounded(1000000)) + u'.';
  const auto TemporaryOf = [&](qsizetype I) {
    return JoinPath(ParentFolder(Items[I].Path), Prefix + QString::number(I));
  };
  QStringList Failures;
  for (const QList<qsizetype>& Level : RenameLevels(Items)) {
    QList<qsizetype> Moved;
    for (const qsizetype I : Level) {
      if (const int Code = RenameEntry(Items[I].Path, TemporaryOf(I), false))
        Failures << FailureLine(Items[I].Path, SystemErrorText(Code));
      else
        Moved << I;
    }
    for (const qsizetype I : Moved) {
      const TRenameItem& Item = Items[I];
      const QString Temporary = TemporaryOf(I);
      const int Code = RenameEntry(Temporary, TargetOf(Item), false);
      if (Code == 0)
        continue;
      // A name taken since the plan: the file gets its old name back, or says where it is now.
      const QStringList Args{QuotedName(Item.NewName), SystemErrorText(Code), QuotedName(LastComponent(Temporary))};
      Failures << FailureLine(Item.Path, RenameEntry(Temporary, Item.Path, false) == 0
                                             ? TranslateFmt(QStringLiteral("Rename.KeptName"), Args.mid(0, 2))
                                             : TranslateFmt(QStringLiteral("Rename.LeftAt"), Args));
    }
  }
  return Failures;
}
