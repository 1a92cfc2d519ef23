#pragma once

// A throw-away Ed25519 key pair made for one run or one test: what it signs verifies only
// under its own public half, never under the publisher's key.

#include <QByteArray>
#include <QString>

struct evp_pkey_st;

namespace veltrane {

class ThrowAwaySigner {
public:
    ThrowAwaySigner();
    ~ThrowAwaySigner();
    ThrowAwaySigner(const ThrowAwaySigner&) = delete;
    ThrowAwaySigner& operator=(const ThrowAwaySigner&) = delete;

    bool valid() const { return key_ != nullptr; }
    // The public half as PEM; empty without a key.
    QByteArray publicPem() const;
    // The base64 signature of `message`; empty when signing failed.
    QString sign(const QByteArray& message) const;

private:
    evp_pkey_st* key_;
};

} // namespace veltrane
