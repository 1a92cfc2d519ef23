#pragma once

// A throw-away Ed25519 key pair for update tests; only its public half reaches the checker.

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace veltrane {

class ThrowAwaySigner {
public:
    ThrowAwaySigner() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~ThrowAwaySigner() { EVP_PKEY_free(key_); }
    ThrowAwaySigner(const ThrowAwaySigner&) = delete;
    ThrowAwaySigner& operator=(const ThrowAwaySigner&) = delete;

    bool valid() const { return key_ != nullptr; }

    QByteArray publicPem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key_);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        QByteArray pem(data, static_cast<qsizetype>(size));
        BIO_free(bio);
        return pem;
    }

    QString sign(const QByteArray& message) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        QByteArray signature(64, '\0');
        size_t length = 64;
        const bool done = EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_) == 1
            && EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                              reinterpret_cast<const unsigned char*>(message.constData()),
                              static_cast<size_t>(message.size()))
                == 1;
        EVP_MD_CTX_free(context);
        return done ? QString::fromLatin1(signature.left(static_cast<qsizetype>(length)).toBase64()) : QString();
    }

private:
    EVP_PKEY* key_;
};


} // namespace veltrane
