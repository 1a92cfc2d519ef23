#include "services/ThrowAwaySigner.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace veltrane {

namespace {

constexpr size_t kSignatureBytes = 64;

} // namespace

ThrowAwaySigner::ThrowAwaySigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}

ThrowAwaySigner::~ThrowAwaySigner()
{
    EVP_PKEY_free(key_);
}

QByteArray ThrowAwaySigner::publicPem() const
{
    if (key_ == nullptr)
        return {};
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key_);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    return pem;
}

QString ThrowAwaySigner::sign(const QByteArray& message) const
{
    if (key_ == nullptr)
        return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    QByteArray signature(qsizetype(kSignatureBytes), '\0');
    size_t length = kSignatureBytes;
    const bool done = EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_) == 1
        && EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    return done ? QString::fromLatin1(signature.left(static_cast<qsizetype>(length)).toBase64()) : QString();
}

} // namespace veltrane
