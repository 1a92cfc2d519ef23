// Sign-in tokens: three base64url parts (header, JSON claims, HMAC-SHA256 signature) with
// "sub", "role", "iat", "exp" and "jti". The key comes from the seed, so tokens stay valid
// across restarts of the same stand-in. Refresh tokens rotate: each one is good once.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace veltrane::standin {

struct TokenClaims {
    QString subject;
    QString role;
    qint64 expiresS = 0;
    QString id;
    QString kind;  // "access" or "refresh"
};

class TokenIssuer {
public:
    TokenIssuer(uint32_t seed, std::function<qint64()> clockMs);

    QByteArray issueAccess(const QString& subject, const QString& role) const;
    QByteArray issueRefresh(const QString& subject, const QString& role) const;

    // The claims of a token this issuer signed that has not expired, else nothing.
    std::optional<TokenClaims> verify(const QByteArray& token, const QString& kind = QStringLiteral("access")) const;

    // Takes a refresh token (once): on success the caller issues the next pair.
    std::optional<TokenClaims> redeemRefresh(const QByteArray& token);

    QString defaultSubject() const { return subject; }
    QString defaultRole() const { return role; }
    void setDefaultRole(const QString& value) { role = value; }
    qint64 accessTtlS() const { return accessTtl; }
    void setAccessTtlS(qint64 seconds) { accessTtl = seconds; }

private:
    QByteArray issue(const QString& subject, const QString& role, const QString& kind, qint64 ttlS) const;
    QByteArray sign(const QByteArray& signingInput) const;

    QByteArray key;
    std::function<qint64()> clock;
    QString subject = QStringLiteral("demo");
    QString role = QStringLiteral("pro");
    qint64 accessTtl = 3600;
    qint64 refreshTtl = 30 * 86400;
    QSet<QString> redeemed;
};

}  // namespace veltrane::standin
