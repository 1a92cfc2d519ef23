#pragma once

// The publisher's signature over an update offer. The manifest and the package may come
// from any server; only a signature by the publisher's key makes an offer installable.
// The signed message binds the version, the kind and the package digest, so neither an
// older package nor an installer passed off as a portable build verifies.

#include <QByteArray>
#include <QString>

namespace veltrane {

// The publisher's Ed25519 public key (PEM). Only the public half is ever built in.
QByteArray builtInUpdatePublicKey();

// "veltrane-dorizar-update\n" + version + "\n" + kind + "\n" + SHA-256 hex in lower case.
QByteArray updateSignedMessage(const QString& version, const QString& kind, const QString& sha256Hex);

// True when `signatureBase64` is a valid Ed25519 signature of `message` under the PEM
// public key. Any malformed input (key, base64, length) is false.
bool verifyUpdateSignature(const QByteArray& message, const QString& signatureBase64, const QByteArray& publicKeyPem);

} // namespace veltrane
