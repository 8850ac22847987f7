#pragma once
// Local paths as the program keeps them: '/' separates names, the one root is "/", and folders carry
// no trailing delimiter except the root. Pure text: nothing here asks the file system.

#include <QString>

// P without a trailing delimiter; the root stays "/".
QString NormalizeFolder(const QString& P);
// The parent folder of P; '' for the root.
QString ParentFolder(const QString& P);
// Name inside the folder Dir.
QString JoinPath(const QString& Dir, const QString& Name);
// The last component of P; '' for the root.
QString LastComponent(const QString& P);
// P with doubled delimiters, "." and ".." resolved as text (".." at the root stays at the root).
QString CleanPath(const QString& P);
