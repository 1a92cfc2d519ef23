/*
 * Decides whether an update offer carries a valid Ed25519 signature, using OpenSSL's EVP
 * interface. The caller builds the signed bytes with updateSignedMessage and passes them to
 * verifyUpdateSignature with the signature and a PEM key. Nothing is kept between calls, and a
 * failure at any step ends in false.
 */
#include "services/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace veltrane {

namespace {

constexpr char kUpdatePublicKeyPem[] = "-----BEGIN PUBLIC KEY-----\n"
                                       "MCowBQYDK2VwAyEAfdI3YEtsoRa+upY8SMPoQ5otkr8lPnq/3WtLmTd7WJ4=\n"
                                       "-----END PUBLIC KEY-----\n";
constexpr int kEd25519SignatureBytes = 64;

// These deleters let each early return release its OpenSSL object.
struct UpdateSigBioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct UpdateSigKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct UpdateSigMdFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, UpdateSigKeyFree> readEd25519Key(const QByteArray& pem)
{
    // The BIO reads the bytes of `pem` in place without copying them, so `pem` must outlive it.
    std::unique_ptr<BIO, UpdateSigBioFree> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio)
        return {};
    std::unique_ptr<EVP_PKEY, UpdateSigKeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A well-formed PEM key of another type, such as RSA, is refused here.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return {};
    return key;
}

} // namespace

QByteArray builtInUpdatePublicKey()
{
    return QByteArray(kUpdatePublicKeyPem);
}

QByteArray updateSignedMessage(const QString& version, const QString& kind, const QString& sha256Hex)
{
    // The digest is normalised, so " AB12 " and "ab12" sign alike; version and kind enter exactly
    // as given.
    return QByteArrayLiteral("veltrane-dorizar-update\n") + version.toUtf8() + '\n' + kind.toUtf8() + '\n'
        + sha256Hex.trimmed().toLower().toLatin1();
}

bool verifyUpdateSignature(const QByteArray& message, const QString& signatureBase64, const QByteArray& publicKeyPem)
{
    // Without the abort option Qt would skip invalid characters and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kEd25519SignatureBytes)
        return false;
    const auto key = readEd25519Key(publicKeyPem);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, UpdateSigMdFree> context(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    const auto* signature = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
    // Only 1 means valid; errors may be negative, which a plain truth test would accept.
    return EVP_DigestVerify(context.get(), signature, static_cast<size_t>(decoded.decoded.size()), data,
                            static_cast<size_t>(message.size()))
        == 1;
}

} // namespace veltrane
