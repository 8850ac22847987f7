#pragma once
// Trust in the TLS certificates of FTP and WebDAV servers. A certificate is first checked as usual
// (the system's authorities, and the extra authority file PARLANE_EXTRA_CA_FILE names). One that cannot
// be verified is never taken silently: the user sees the SHA-256 of its public key and trusts it or
// not, as with a new ssh host key. A yes is written down as a pin of that public key for that host and
// port, one line "host:port sha256//<base64>" each, in the settings folder's trusted-certificates file;
// such a server is then accepted by its key alone, and another key is refused.

#include "uRemote.h"

#include <QByteArray>
#include <QString>

// The key of a server in the pin file: the host lower-cased (an address with ':' in brackets), a colon
// and the port.
QString ServerPinKey(const QString& Host, int Port);
// The file that keeps the pins.
QString TrustedCertificatesFile();
// The pin kept for Key ("sha256//..."), and its line (from 1) in the file; '' when there is none.
QString TrustedPin(const QString& Key, int& Line);
// The authority file the environment adds to the system's ones; '' when none is named.
QString ExtraCaFile();

// What the user is asked about a certificate that could not be verified. Pem: the server's own
// certificate; Subject and Issuer as the TLS library printed them; Reason: why verification failed.
// Throws Exception when the certificate cannot be read.
TUnknownHost CertificateQuestion(const QString& Key, const QByteArray& Pem, const QString& Subject,
                                 const QString& Issuer, const QString& Reason);
// "sha256//<base64>" of the public key of the PEM certificate Pem; '' when it cannot be read.
QString PublicKeyPin(const QByteArray& Pem);
