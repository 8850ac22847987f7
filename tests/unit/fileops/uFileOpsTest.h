#pragma once
// Helpers of the file operation tests: trees written from and read back into short text lists, and
// the error lines of an operation.

#include "uChildFaults.h"
#include "uFileOps.h"
#include "uLang.h"
#include "uTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOpsTest {

inline QByteArray Native(const QString& Path) { return QFile::encodeName(Path); }

inline QByteArray Pattern(qint64 Size) {
  QByteArray Data(Size, Qt::Uninitialized);
  for (qint64 I = 0; I < Size; ++I)
    Data[I] = char((I * 7 + I / 4096) & 0xFF);
  return Data;
}

// Builds entries below Root. "d/" a folder, "d/f=text" a file, "d/f#N" a file of N pattern bytes,
// "d/l->target" a link, "d/h=>f" a hard link of the file f (below Root), "d/p|" a FIFO; missing
// parents are created.
inline void MakeTree(const QString& Root, const QStringList& Items) {
  for (const QString& Item : Items) {
    const auto Path = [&](qsizetype End) {
      const QString P = Root + QLatin1Char('/') + Item.left(End);
      QDir().mkpath(QFileInfo(P).path());
      return P;
    };
    if (const qsizetype Arrow = Item.indexOf(QLatin1String("->")); Arrow > 0)
      QVERIFY(::symlink(Native(Item.mid(Arrow + 2)).constData(), Native(Path(Arrow)).constData()) == 0);
    else if (const qsizetype Hard = Item.indexOf(QLatin1String("=>")); Hard > 0)
      QVERIFY(::link(Native(Root + QLatin1Char('/') + Item.mid(Hard + 2)).constData(),
                     Native(Path(Hard)).constData()) == 0);
    else if (const qsizetype Eq = Item.indexOf(QLatin1Char('=')); Eq > 0)
      WriteTestFile(Path(Eq), Item.mid(Eq + 1).toUtf8());
    else if (const qsizetype Hash = Item.indexOf(QLatin1Char('#')); Hash > 0)
      WriteTestFile(Path(Hash), Pattern(Item.mid(Hash + 1).toLongLong()));
    else if (Item.endsWith(QLatin1Char('|')))
      QVERIFY(::mkfifo(Native(Path(Item.size() - 1)).constData(), 0600) == 0);
    else
      QVERIFY(QDir().mkpath(Path(Item.size())));
  }
}

// The text of the link Path.
inline QString LinkText(const QString& Path) {
  char Buffer[4096];
  const ssize_t N = ::readlink(Native(Path).constData(), Buffer, sizeof Buffer);
  return N < 0 ? QString() : QString::fromUtf8(Buffer, N);
}

// Every entry below Root in the notation of MakeTree, sorted; files longer than 40 bytes as "f#N"
// (N bytes) when they hold the pattern, else "f#N?"; a link with its text, never followed.
inline QStringList TreeOf(const QString& Root) {
  QStringList Tree;
  QDirIterator It(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (It.hasNext()) {
    const QString Path = It.next();
    const QString Rel = QDir(Root).relativeFilePath(Path);
    struct stat St {};
    ::lstat(Native(Path).constData(), &St);
    if (S_ISLNK(St.st_mode))
      Tree << Rel + QStringLiteral("->") + LinkText(Path);
    else if (S_ISDIR(St.st_mode))
      Tree << Rel + QLatin1Char('/');
    else if (S_ISFIFO(St.st_mode))
      Tree << Rel + QLatin1Char('|');
    else if (St.st_size > 40)
      Tree << Rel + QStringLiteral("#%1%2").arg(St.st_size).arg(ReadTestFile(Path) == Pattern(St.st_size) ? "" : "?");
    else
      Tree << Rel + QLatin1Char('=') + QString::fromUtf8(ReadTestFile(Path));
  }
  Tree.sort();
  return Tree;
}

// The mount of a test row at Root/At: Kind "bind" binds the folder Root/outside there, "tmpfs" makes a tmpfs.
inline TScratchMount MountFor(const QString& Root, const QString& Kind, const QString& At) {
  const QString Point = Root + QLatin1Char('/') + At;
  return Kind == QLatin1String("bind") ? TScratchMount::BindOf(Root + QStringLiteral("/outside"), Point)
                                       : TScratchMount(Point);
}

// The text of a language key up to its first placeholder: what an error line must contain.
inline QString Fragment(const QString& KeyOrText) {
  if (!KeyOrText.startsWith(QLatin1String("Ops.")) && !KeyOrText.startsWith(QLatin1String("Copy.")) &&
      !KeyOrText.startsWith(QLatin1String("Remote.")))
    return KeyOrText;
  const QString Text = Translate(KeyOrText);
  return Text.left(Text.indexOf(QLatin1Char('%')));
}

// Each error line "<Root>/<path>: <message>" as "<path>: <message>".
inline QStringList RelativeErrors(const TFileOperation& Op, const QString& Root) {
  QStringList Lines = Op.Errors();
  Lines.replaceInStrings(Root + QLatin1Char('/'), QString());
  return Lines;
}

// Expected: "<path>: <key or text>" per line, in order.
inline void CompareErrors(const QStringList& Actual, const QStringList& Expected) {
  QCOMPARE(Actual.size(), Expected.size());
  for (qsizetype I = 0; I < Expected.size(); ++I) {
    const qsizetype Colon = Expected[I].indexOf(QLatin1String(": "));
    const QString Path = Expected[I].left(Colon), Message = Fragment(Expected[I].mid(Colon + 2));
    QVERIFY2(Actual[I].startsWith(Path + QLatin1String(": ")) && Actual[I].contains(Message),
             qPrintable(Actual[I] + QLatin1String(" <> ") + Expected[I]));
  }
}

inline QStringList Under(const QString& Root, const QStringList& Paths) {
  QStringList Full;
  for (const QString& P : Paths)
    Full << Root + QLatin1Char('/') + P;
  return Full;
}

} // namespace FileOpsTest
