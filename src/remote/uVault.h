#pragma once
// The credential vault: the user's server accounts (name, location, password) in one file, encrypted
// (AES-256-CTR) and authenticated (HMAC-SHA256) under keys derived from a master password (PBKDF2).
// While unlocked, its passwords are in the run's password memory, so its locations log in unasked.
//
// File: signature (8) | iterations (4, little-endian) | salt (16) | counter block (16) | ciphertext |
// HMAC of everything before it (32). The plaintext is an ASCII JSON document of the accounts.

#include "uTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TVaultAccount {
  QString Name;
  QString Url; // a location with its path, never with a password
  QString Password;
};

// The vault file cannot be read, is no vault, or cannot be written; the message names the file.
class EVaultError : public Exception {
public:
  using Exception::Exception;
};

class TVault {
public:
  // The iteration count of every vault the program creates or re-keys.
  static constexpr quint32 DefaultIterations = 200000;
  static constexpr quint32 MaxIterations = 100000000;

  // The vault file in the settings folder (as it is at each use).
  TVault();
  explicit TVault(const QString& FileName);
  ~TVault();
  TVault(const TVault&) = delete;
  TVault& operator=(const TVault&) = delete;

  bool Exists() const;
  // Loads and decrypts the file. False for a wrong master password or a file whose authentication
  // fails (nothing changes then); EVaultError when it cannot be read or is no vault.
  bool Unlock(const QString& Master);
  // An empty vault, unlocked, with a fresh salt; written at the first Save.
  void CreateNew(const QString& Master);
  // A fresh salt and the default iterations under a new master password; the accounts stay.
  void ChangeMaster(const QString& Master);
  // Writes the file beside the old one and renames it over: a failure leaves the old vault as it was.
  // Nothing happens while locked. EVaultError.
  void Save();

  // The first account whose location parses with this session key; -1 when none.
  int IndexOf(const QString& Key) const;
  // Appends (Index < 0) or replaces, then sorts and hands the passwords to the password memory.
  void Put(int Index, const TVaultAccount& Account);
  void Delete(int Index);
  // By name, without regard to case.
  void Sort();
  // Each account's password goes to the password memory under its location's session key.
  void PushPasswords() const;

  const QList<TVaultAccount>& Accounts() const { return FAccounts; }
  bool Unlocked() const { return FUnlocked; }
  quint32 Iterations() const { return FIterations; }
  QString FileName() const;

private:
  struct TKeys {
    QByteArray Enc; // AES-256 key of the document
    QByteArray Mac; // HMAC-SHA256 key of the file
    void Clear();   // wiped, not only freed
  };
  static TKeys DeriveKeys(const QString& Master, const QByteArray& Salt, quint32 Iterations);
  void LoadDocument(const QByteArray& Plain);
  QByteArray Document() const;
  [[noreturn]] void Fail(const QString& Cause) const;

  QList<TVaultAccount> FAccounts;
  bool FUnlocked = false;
  quint32 FIterations = DefaultIterations;
  QByteArray FSalt;
  TKeys FKeys;
  QString FFileName; // empty: the one in the settings folder
};

// The process's vault, made on first use.
TVault& Vault();

// The location alone when the name is empty or the same as it (in any case), else "name — location".
QString AccountCaption(const TVaultAccount& Account);
