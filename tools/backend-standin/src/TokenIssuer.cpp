/*
 * Issues and checks HS256-signed JSON Web Tokens of two kinds, access and refresh. Both kinds are
 * built by issue and checked by verify, which share one key and one clock; the "kind" claim keeps
 * one from being accepted as the other. redeemRefresh adds single use on top of verify by
 * remembering the ids it has accepted.
 */
#include "TokenIssuer.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QUuid>

namespace veltrane::standin {
namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encodePart(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
}

}  // namespace

// The key depends on the seed alone, so issuers with the same seed accept each other's tokens. The
// clock gives milliseconds; the claims hold whole seconds.
TokenIssuer::TokenIssuer(uint32_t seed, std::function<qint64()> clockMs)
    : key("veltrane-standin:" + QByteArray::number(seed)), clock(std::move(clockMs))
{
}

QByteArray TokenIssuer::issueAccess(const QString& sub, const QString& userRole) const
{
    return issue(sub, userRole, QStringLiteral("access"), accessTtl);
}

QByteArray TokenIssuer::issueRefresh(const QString& sub, const QString& userRole) const
{
    return issue(sub, userRole, QStringLiteral("refresh"), refreshTtl);
}

QByteArray TokenIssuer::issue(const QString& sub, const QString& userRole, const QString& kind, qint64 ttlS) const
{
    const qint64 nowS = clock() / 1000;
    const QByteArray header = encodePart({{QStringLiteral("alg"), QStringLiteral("HS256")},
                                          {QStringLiteral("typ"), QStringLiteral("JWT")}});
    // The random "jti" makes tokens differ even for the same user within the same second, which
    // redeemRefresh relies on to tell them apart.
    const QByteArray claims = encodePart({
        {QStringLiteral("sub"), sub},
        {QStringLiteral("role"), userRole},
        {QStringLiteral("iat"), nowS},
        {QStringLiteral("exp"), nowS + ttlS},
        {QStringLiteral("jti"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("kind"), kind},
    });
    const QByteArray signingInput = header + '.' + claims;
    return signingInput + '.' + sign(signingInput);
}

QByteArray TokenIssuer::sign(const QByteArray& signingInput) const
{
    return QMessageAuthenticationCode::hash(signingInput, key, QCryptographicHash::Sha256).toBase64(kBase64Url);
}

std::optional<TokenClaims> TokenIssuer::verify(const QByteArray& token, const QString& kind) const
{
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    // Signs the received text itself rather than re-encoded JSON, so key order and spacing cannot
    // affect the comparison.
    const QByteArray signingInput = parts[0] + '.' + parts[1];
    if (sign(signingInput) != parts[2])
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(parts[1], kBase64Url);
    if (!decoded)
        return std::nullopt;
    const QJsonObject claims = QJsonDocument::fromJson(*decoded).object();
    TokenClaims result;
    result.subject = claims.value(QStringLiteral("sub")).toString();
    result.role = claims.value(QStringLiteral("role")).toString();
    result.expiresS = qint64(claims.value(QStringLiteral("exp")).toDouble());
    result.id = claims.value(QStringLiteral("jti")).toString();
    result.kind = claims.value(QStringLiteral("kind")).toString();
    // Expiry is exclusive: a token issued at second 1000 with a lifetime of 60 passes at 1059 and
    // fails at 1060. A missing "exp" reads as 0 and so counts as expired.
    if (result.kind != kind || result.expiresS <= clock() / 1000)
        return std::nullopt;
    return result;
}

std::optional<TokenClaims> TokenIssuer::redeemRefresh(const QByteArray& token)
{
    std::optional<TokenClaims> claims = verify(token, QStringLiteral("refresh"));
    if (!claims || redeemed.contains(claims->id))
        return std::nullopt;
    // Only ids from tokens that passed verify are stored; a second attempt with the same token
    // gets nullopt.
    redeemed.insert(claims->id);
    return claims;
}

}  // namespace veltrane::standin
