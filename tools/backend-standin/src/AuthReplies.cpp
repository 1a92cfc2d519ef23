/*
 * Answers the two sign-in requests. The sign-in page hands a fresh token pair to a callback on
 * this machine through a redirect, and the refresh call trades the refresh token in a cookie for a
 * new pair. Both work on the TokenIssuer passed in, which issues and redeems the tokens.
 */
#include "AuthReplies.h"

#include "TokenIssuer.h"

#include <QUrl>

namespace veltrane::standin {
namespace {

// Tokens go only to a listener on this machine: http, a loopback host, a port, no path.
bool isLoopbackCallback(const QUrl& url)
{
    // QUrl::host gives an IPv6 host without brackets, hence the bare "::1".
    static const QStringList hosts = {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("::1")};
    // port() is -1 when the address names none, so a port must be explicit. Port 8080 with path
    // "/" passes; a path "/done" or a user name is refused.
    return url.isValid() && url.scheme() == QLatin1String("http") && hosts.contains(url.host()) && url.port() > 0 &&
           url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/"));
}

// Sent back only for paths under /api/auth, hidden from page scripts, and kept for 2592000
// seconds, which is 30 days.
QByteArray refreshCookie(const QByteArray& token)
{
    return "refresh_token=" + token + "; Path=/api/auth; Max-Age=2592000; HttpOnly; SameSite=Lax";
}

}  // namespace

HttpReply signInPageReply(TokenIssuer& tokens, const HttpRequest& request)
{
    if (request.method != "GET")
        return HttpReply::error(405, QStringLiteral("use GET"));
    // Strict parsing makes a malformed address invalid instead of repairing it. A missing
    // parameter gives an empty, invalid URL and so the same 400.
    const QUrl redirect(request.queryItem(QStringLiteral("redirect")), QUrl::StrictMode);
    if (!isLoopbackCallback(redirect))
        return HttpReply::error(400, QStringLiteral("\"redirect\" must be http://127.0.0.1:<port>"));

    // Each value percent-encoded by hand, so a state holding "&" or "#" comes back as it was sent.
    const QList<QPair<QByteArray, QString>> items = {
        {"access", QString::fromLatin1(tokens.issueAccess(tokens.defaultSubject(), tokens.defaultRole()))},
        {"refresh", QString::fromLatin1(tokens.issueRefresh(tokens.defaultSubject(), tokens.defaultRole()))},
        {"role", tokens.defaultRole()},
        {"state", request.queryItem(QStringLiteral("state"))},
        {"ttl", QString::number(tokens.accessTtlS())},
    };
    QByteArray query;
    // A state of "a&b#c" travels as "a%26b%23c".
    for (const auto& [key, value] : items)
        query += (query.isEmpty() ? "" : "&") + key + '=' + QUrl::toPercentEncoding(value);
    QUrl callback = redirect;
    callback.setPath(QStringLiteral("/"));
    // Replaces any query the redirect brought along. Strict mode keeps the encoding made above as
    // it is.
    callback.setQuery(QString::fromLatin1(query), QUrl::StrictMode);

    const QByteArray location = callback.toEncoded();
    HttpReply reply;
    reply.status = 302;
    // no-store because both the Location and the page carry tokens.
    reply.headers = {{"Location", location},
                     {"Content-Type", "text/html; charset=utf-8"},
                     {"Cache-Control", "no-store"}};
    // The link serves a browser that does not follow the redirect; escaping turns each "&" of the
    // address into an entity.
    reply.body = "<!doctype html><meta charset=\"utf-8\"><title>Veltrane Dorizar</title>"
                 "<p>Signed in. <a href=\"" +
                 QString::fromLatin1(location).toHtmlEscaped().toUtf8() + "\">Return to the terminal</a>.</p>";
    return reply;
}

// The subject carries over from the redeemed token, while the role is the issuer's default and not
// the one in the claims.
HttpReply refreshReply(TokenIssuer& tokens, const HttpRequest& request)
{
    if (request.method != "POST")
        return HttpReply::error(405, QStringLiteral("use POST"));
    // A failed redemption returns before any token is issued.
    const std::optional<TokenClaims> claims = tokens.redeemRefresh(request.cookie("refresh_token"));
    if (!claims)
        return HttpReply::error(401, QStringLiteral("invalid refresh token"));
    const QByteArray refresh = tokens.issueRefresh(claims->subject, tokens.defaultRole());
    HttpReply reply = HttpReply::json(
        200, {{QStringLiteral("access_token"), QString::fromLatin1(tokens.issueAccess(claims->subject, tokens.defaultRole()))},
              {QStringLiteral("user"), QJsonObject{{QStringLiteral("role"), tokens.defaultRole()}}}});
    // The new refresh token travels only in the cookie; the JSON body holds the access token and
    // the role.
    reply.headers.emplaceBack("Set-Cookie", refreshCookie(refresh));
    return reply;
}

}  // namespace veltrane::standin
