#include "uRemoteEdit.h"

#include "uPlatformEntries.h"

QString TRemoteEdit::DisplayName() const { return Address.ToUrl(false) + RemoteFile; }

TRemoteEditList::~TRemoteEditList() {
  for (const auto& [Key, Session] : FSessions) {
    Session->Abort();
    Session->Disconnect();
  }
}

QString TRemoteEditList::FolderPrefix() { return QStringLiteral("parlane-edit-"); }

TDateTime TRemoteEditList::FileModTime(const QString& FileName) { return ModifiedTime(FileName); }

TRemoteEdit& TRemoteEditList::Add(const QString& LocalFile, const QString& RemoteFile, const TRemoteAddress& Address) {
  auto E = std::make_unique<TRemoteEdit>();
  E->LocalFile = LocalFile;
  E->RemoteFile = RemoteFile;
  E->Address = Address;
  if (E->Address.Password.isEmpty())
    E->Address.Password = RememberedPassword(SessionKey(Address));
  E->UploadedTime = E->SeenTime = FileModTime(LocalFile);
  FEdits.push_back(std::move(E));
  return *FEdits.back();
}

QList<TRemoteEdit*> TRemoteEditList::StableChanges() {
  QList<TRemoteEdit*> Changed;
  for (const std::unique_ptr<TRemoteEdit>& E : FEdits) {
    const TDateTime T = FileModTime(E->LocalFile);
    if (T != 0 && T != E->UploadedTime && T == E->SeenTime)
      Changed << E.get();
    E->SeenTime = T;
  }
  return Changed;
}

QList<TRemoteEdit*> TRemoteEditList::PendingChanges() {
  QList<TRemoteEdit*> Changed;
  for (const std::unique_ptr<TRemoteEdit>& E : FEdits) {
    const TDateTime T = FileModTime(E->LocalFile);
    if (T != 0 && T != E->UploadedTime) {
      E->SeenTime = T;
      Changed << E.get();
    }
  }
  return Changed;
}

TRemoteSession* TRemoteEditList::SessionFor(const TRemoteEdit& E) {
  const QString Key = E.Address.ToUrl(false);
  auto Found = FSessions.find(Key);
  if (Found == FSessions.end()) {
    std::unique_ptr<TRemoteSession> Made = E.Address.CreateSession();
    if (!Made)
      return nullptr;
    Found = FSessions.emplace(Key, std::move(Made)).first;
  }
  return Found->second.get();
}
