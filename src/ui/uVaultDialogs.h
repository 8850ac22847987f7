#pragma once
// The credential vault's dialogs: unlocking it, choosing a master password, keeping a login's
// password, editing an account and the list of accounts. For the user-interface thread only.

#include <QString>

struct TRemoteAddress;
struct TVaultAccount;

// True when the vault is unlocked at the end: already, or after the user gave its master password,
// or (CreateIfMissing, no vault yet) after choosing one for a new vault. False when the user gave up
// or the file could not be read (said).
bool UnlockVault(bool CreateIfMissing);
// A new master password typed twice alike; '' when the user gave up.
QString AskNewMaster();
// Saves the vault; a failure is said and gives false.
bool SaveVault();
// Keeps Password for the login of Address in the vault, unlocking or creating it first.
void SaveToVault(const TRemoteAddress& Address, const QString& Password);
// The account dialog for the account at Index (-1: a new one), until it is valid or cancelled; a
// password typed into the location moves out of it.
void EditVaultAccount(int Index, const TVaultAccount& Account);
// The list of accounts with adding one (at Url) and changing the master password.
void ManageVault(const QString& Url);
