#pragma once
// Remote locations: addresses, sessions and remote paths.

#include <QString>

// Text typed into a path field names a remote location: sftp://, ftp://, dav://, davs://, webdav://, webdavs://.
bool IsRemoteUrl(const QString& S);
