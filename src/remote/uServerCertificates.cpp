/*
 * Reduces a server's certificate to a pin of its public key, finds the pin kept for a host and
 * port, and prepares the question for a certificate that could not be verified. The question
 * carries the line to be kept and the file it belongs to; nothing here writes that file.
 * TrustedPin later matches that same line, so the key, the single space and the pin prefix must
 * stay alike on both sides.
 */
#include "uServerCertificates.h"

#include "uLang.h"
#include "uPlatformFolders.h"
#include "uRegularFile.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace {

// Far more than a person trusts by hand: a larger file is not read.
constexpr qint64 MaxPinFileBytes = 1 << 20;
constexpr const char* PinPrefix = "sha256//";

struct TBioFree {
  void operator()(BIO* B) const { BIO_free(B); }
};
struct TX509Free {
  void operator()(X509* X) const { X509_free(X); }
};

// The SHA-256 of the DER form of the certificate's SubjectPublicKeyInfo, as curl pins it.
QByteArray PublicKeyHash(const QByteArray& Pem) {
  const std::unique_ptr<BIO, TBioFree> Bio(BIO_new_mem_buf(Pem.constData(), int(Pem.size())));
  if (!Bio)
    return {};
  // Only the first certificate in the PEM text is read, so with a chain the server's own must come
  // first.
  const std::unique_ptr<X509, TX509Free> Cert(PEM_read_bio_X509(Bio.get(), nullptr, nullptr, nullptr));
  if (!Cert)
    return {};
  unsigned char* Der = nullptr;
  // With Der null, OpenSSL allocates the buffer itself, which is why it is released with
  // OPENSSL_free after hashing.
  const int Length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(Cert.get()), &Der);
  if (Length <= 0)
    return {};
  QByteArray Hash(EVP_MAX_MD_SIZE, Qt::Uninitialized);
  unsigned int HashLength = 0;
  const bool Done = EVP_Digest(Der, size_t(Length), reinterpret_cast<unsigned char*>(Hash.data()), &HashLength,
                               EVP_sha256(), nullptr) == 1;
  OPENSSL_free(Der);
  return Done ? Hash.left(int(HashLength)) : QByteArray();
}

} // namespace

QString ServerPinKey(const QString& Host, int Port) {
  const QString H = Host.toLower();
  // The brackets keep the port apart from an address's own colons: "NAS" and 21 give "nas:21",
  // "::1" and 990 give "[::1]:990".
  return (H.contains(u':') ? u'[' + H + u']' : H) + u':' + QString::number(Port);
}

QString TrustedCertificatesFile() { return SettingsDir() + QStringLiteral("/trusted-certificates"); }

QString TrustedPin(const QString& Key, int& Line) {
  QByteArray Text;
  if (!ReadRegularFile(TrustedCertificatesFile(), MaxPinFileBytes, Text))
    return {};
  const QByteArray Wanted = Key.toUtf8();
  const QList<QByteArray> Lines = Text.split('\n');
  // The first matching line wins. Blank or malformed lines are passed over but still counted, so
  // Line is the number an editor shows; without a match Line keeps its old value.
  for (qsizetype I = 0; I < Lines.size(); ++I) {
    const QList<QByteArray> Fields = Lines[I].simplified().split(' ');
    if (Fields.size() == 2 && Fields[0] == Wanted && Fields[1].startsWith(PinPrefix)) {
      Line = int(I + 1);
      return QString::fromLatin1(Fields[1]);
    }
  }
  return {};
}

QString ExtraCaFile() { return qEnvironmentVariable("PARLANE_EXTRA_CA_FILE"); }

QString PublicKeyPin(const QByteArray& Pem) {
  const QByteArray Hash = PublicKeyHash(Pem);
  return Hash.isEmpty() ? QString() : QLatin1String(PinPrefix) + QString::fromLatin1(Hash.toBase64());
}

TUnknownHost CertificateQuestion(const QString& Key, const QByteArray& Pem, const QString& Subject,
                                 const QString& Issuer, const QString& Reason) {
  const QString Pin = PublicKeyPin(Pem);
  if (Pin.isEmpty())
    throw Exception(TranslateFmt(QStringLiteral("Curl.CertificateUnreadable"), {Key}));
  TUnknownHost Host;
  Host.Where = Key;
  // The form openssl prints for the key's hash, so an administrator's figure compares as it stands.
  Host.Fingerprints << QStringLiteral("SHA256:") + Pin.mid(int(qstrlen(PinPrefix)))
                    << TranslateFmt(QStringLiteral("Curl.CertificateOf"), {Subject, Issuer, Reason});
  // The newline ends the entry, so a further one can follow it directly.
  Host.KnownLines = Key.toUtf8() + ' ' + Pin.toLatin1() + '\n';
  Host.KnownFile = TrustedCertificatesFile();
  return Host;
}
