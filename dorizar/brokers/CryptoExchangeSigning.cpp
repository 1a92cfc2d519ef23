/*
 * Turns the pieces of a private REST request into the headers, query, body and content type that
 * carry its signature. signExchangeRequest picks the scheme and hands over the arguments that
 * scheme uses; the scheme joins them in a fixed order, runs the text through HMAC and encodes the
 * digest as hex or Base64. The returned query and body must be sent byte for byte, because the
 * signature was computed over that exact text; for Binance and Kraken they differ from what the
 * caller passed in. The self-test goes through the same entry point for all five exchanges and
 * compares with values built separately.
 */
#include "brokers/CryptoExchangeSigning.h"

#include "brokers/SelfTestCheck.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace veltrane {
namespace {

// Goes out as a header and is also part of the signed text, so both places must use this one
// constant.
constexpr char kBybitRecvWindow[] = "5000";
constexpr char kSignerJsonType[] = "application/json";
constexpr char kSignerFormType[] = "application/x-www-form-urlencoded";

// One-shot HMAC over the whole message. An OpenSSL failure comes back as an empty array, which the
// hex and Base64 encoders turn into empty text.
QByteArray signerHmac(const EVP_MD* digest, const QByteArray& key, const QByteArray& message)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
    if (!HMAC(digest, key.constData(), static_cast<int>(key.size()), data, static_cast<size_t>(message.size()), out,
              &length))
        return {};
    // Only the first `length` bytes of the buffer are digest: 32 for SHA-256, 64 for SHA-512. They
    // are copied out because the buffer dies with this call.
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

QByteArray signerDigits(qint64 value)
{
    return QByteArray::number(value);
}

// The comparison is case-sensitive: "get" counts as not GET and would change which text is signed.
bool signerIsGet(const QByteArray& method)
{
    return method == "GET";
}

// The path with the query, for the schemes that sign a GET's query as part of its path.
QByteArray signerPathWithGetQuery(const QByteArray& method, const QByteArray& path, const QByteArray& query)
{
    // "/a" with "x=1" gives "/a?x=1" for GET; a POST, or a GET without a query, keeps "/a", with
    // no dangling "?".
    if (signerIsGet(method) && !query.isEmpty())
        return path + '?' + query;
    return path;
}

// Signs timestamp, API key, receive window and payload, joined with no separators. The order is
// part of the scheme, and the first three must equal the headers sent.
SignedRequestParts signBybit(const QByteArray& apiKey, const QByteArray& secret, const QByteArray& method,
                             const QByteArray& query, const QByteArray& body, qint64 timestampMs)
{
    const QByteArray timestamp = signerDigits(timestampMs);
    // One of the two is signed: a GET carries its parameters in the query, any other method in the
    // body.
    const QByteArray payload = signerIsGet(method) ? query : body;
    const QByteArray signature = hexText(hmacSha256(secret, timestamp + apiKey + kBybitRecvWindow + payload));
    SignedRequestParts parts;
    parts.headers = {{"X-BAPI-API-KEY", apiKey},
                     {"X-BAPI-TIMESTAMP", timestamp},
                     {"X-BAPI-RECV-WINDOW", kBybitRecvWindow},
                     {"X-BAPI-SIGN", signature}};
    parts.query = query;
    parts.body = body;
    if (!signerIsGet(method))
        parts.contentType = kSignerJsonType;
    return parts;
}

// Signs timestamp, method, path and body in that order. The digest is sent as Base64 of the raw
// bytes, not of their hex text.
SignedRequestParts signOkx(const QByteArray& apiKey, const QByteArray& secret, const QByteArray& passphrase,
                           const QByteArray& method, const QByteArray& path, const QByteArray& query,
                           const QByteArray& body, qint64 timestampMs)
{
    // This scheme wants ISO text rather than a millisecond count. The same string is signed and
    // sent, so it is formatted once.
    const QByteArray timestamp = isoMillisUtc(timestampMs).toLatin1();
    const QByteArray signed_ = timestamp + method + signerPathWithGetQuery(method, path, query) + body;
    SignedRequestParts parts;
    parts.headers = {{"OK-ACCESS-KEY", apiKey},
                     {"OK-ACCESS-SIGN", hmacSha256(secret, signed_).toBase64()},
                     {"OK-ACCESS-TIMESTAMP", timestamp},
                     {"OK-ACCESS-PASSPHRASE", passphrase}};
    parts.query = query;
    parts.body = body;
    parts.contentType = kSignerJsonType;
    return parts;
}

// Every Binance parameter travels in the signed query; a body would not be covered.
SignedRequestParts signBinance(const QByteArray& apiKey, const QByteArray& secret, const QByteArray& query,
                               qint64 timestampMs)
{
    QByteArray parameters = query;
    // The separator is added only when something precedes it: "side=BUY" becomes
    // "side=BUY&timestamp=...", while an empty query becomes "timestamp=...".
    if (!parameters.isEmpty())
        parameters += '&';
    parameters += "timestamp=" + signerDigits(timestampMs);
    SignedRequestParts parts;
    parts.headers = {{"X-MBX-APIKEY", apiKey}};
    // The signature covers everything before it and so has to come last; reordering or re-encoding
    // the parameters afterwards would invalidate it.
    parts.query = parameters + "&signature=" + hexText(hmacSha256(secret, parameters));
    return parts;
}

// Two stages: SHA-256 over the nonce and the form body, then HMAC-SHA512 over the path and that
// digest. The nonce must be identical in the hash prefix and in the body. No query is returned, so
// parameters have to arrive in `body`.
SignedRequestParts signKraken(const QByteArray& apiKey, const QByteArray& secret, const QByteArray& path,
                              const QByteArray& body, qint64 nonce)
{
    const QByteArray nonceDigits = signerDigits(nonce);
    QByteArray postData = body;
    if (!postData.isEmpty())
        postData += '&';
    postData += "nonce=" + nonceDigits;
    // With nonce 42 and body "pair=XBTUSD" the hashed text is "42pair=XBTUSD&nonce=42". The result
    // stays as 32 raw bytes, because the path is joined with the binary digest and not with hex.
    const QByteArray digest = QCryptographicHash::hash(nonceDigits + postData, QCryptographicHash::Sha256);
    // Kraken issues its secret as Base64; stray characters are skipped, not refused.
    const QByteArray key = QByteArray::fromBase64(secret);
    SignedRequestParts parts;
    parts.headers = {{"API-Key", apiKey}, {"API-Sign", hmacSha512(key, path + digest).toBase64()}};
    parts.body = postData;
    parts.contentType = kSignerFormType;
    return parts;
}

// Signs timestamp, nonce, method, path and body, one per line, and packs the key id, time,
// signature and nonce into a single Authorization header.
SignedRequestParts signDeribit(const QByteArray& apiKey, const QByteArray& secret, const QByteArray& method,
                               const QByteArray& path, const QByteArray& query, const QByteArray& body,
                               qint64 timestampMs, qint64 nonce)
{
    const QByteArray timestamp = signerDigits(timestampMs);
    const QByteArray nonceDigits = signerDigits(nonce);
    // Each part ends in a newline, the body too, even when it is empty: a GET of "/p" with "a=1"
    // gives "GET\n/p?a=1\n\n".
    const QByteArray requestData = method + '\n' + signerPathWithGetQuery(method, path, query) + '\n' + body + '\n';
    const QByteArray signature = hexText(hmacSha256(secret, timestamp + '\n' + nonceDigits + '\n' + requestData));
    SignedRequestParts parts;
    parts.headers = {{"Authorization", "deri-hmac-sha256 id=" + apiKey + ",ts=" + timestamp + ",sig=" + signature +
                                           ",nonce=" + nonceDigits}};
    parts.query = query;
    parts.body = body;
    parts.contentType = kSignerJsonType;
    return parts;
}

// Returns the first header with exactly this name, case included, or an empty array when there is
// none.
QByteArray signerHeaderValue(const SignedRequestParts& parts, const QByteArray& name)
{
    for (const auto& [key, value] : parts.headers) {
        if (key == name)
            return value;
    }
    return {};
}

// The fixture of the self-test; every expected value is computed here from the parts.
constexpr qint64 kSignerSelfTestTimestampMs = 1658385579423;
constexpr char kSignerSelfTestSecret[] = "plinthox";
constexpr char kSignerSelfTestApiKey[] = "vxk";

// Spells the window out as "5000" instead of using the constant, so changing the constant alone
// makes this check fail.
bool bybitPostSignHolds()
{
    const QByteArray body = R"({"category":"linear"})";
    const SignedRequestParts parts =
        signExchangeRequest(CryptoExchange::Bybit, QString::fromLatin1(kSignerSelfTestApiKey), kSignerSelfTestSecret, QString(),
                            "POST", "/v5/order/create", QByteArray(), body, kSignerSelfTestTimestampMs, 1);
    const QByteArray expected =
        hexText(hmacSha256(kSignerSelfTestSecret, signerDigits(kSignerSelfTestTimestampMs) + kSignerSelfTestApiKey + "5000" + body));
    return signerHeaderValue(parts, "X-BAPI-SIGN") == expected;
}

bool okxPostSignHolds()
{
    const QByteArray body = R"({"instId":"BTC-USDT-SWAP"})";
    const QString passphrase = QStringLiteral("mora");
    const SignedRequestParts parts =
        signExchangeRequest(CryptoExchange::Okx, QString::fromLatin1(kSignerSelfTestApiKey), kSignerSelfTestSecret, passphrase,
                            "POST", "/api/v5/trade/order", QByteArray(), body, kSignerSelfTestTimestampMs, 1);
    // The timestamp is written as literal text, which also tests isoMillisUtc: 1658385579423 ms is
    // 06:39:39.423 UTC on 2022-07-21.
    const QByteArray expected =
        hmacSha256(kSignerSelfTestSecret, "2022-07-21T06:39:39.423ZPOST/api/v5/trade/order" + body).toBase64();
    return signerHeaderValue(parts, "OK-ACCESS-SIGN") == expected &&
           signerHeaderValue(parts, "OK-ACCESS-PASSPHRASE") == passphrase.toUtf8();
}

// Compares the complete query, so the parameter order, the separators and the place of the
// signature are all checked.
bool binanceQuerySignHolds()
{
    const SignedRequestParts parts =
        signExchangeRequest(CryptoExchange::Binance, QString::fromLatin1(kSignerSelfTestApiKey), kSignerSelfTestSecret, QString(),
                            "POST", "/fapi/v1/order", "symbol=BTCUSDT&side=BUY", QByteArray(), kSignerSelfTestTimestampMs, 1);
    const QByteArray unsignedPart = "symbol=BTCUSDT&side=BUY&timestamp=" + signerDigits(kSignerSelfTestTimestampMs);
    return parts.query == unsignedPart + "&signature=" + hexText(hmacSha256(kSignerSelfTestSecret, unsignedPart));
}

bool krakenSignHolds()
{
    // The secret is Base64-encoded first because signKraken decodes it; the expected value below
    // then uses the plain bytes as key.
    const SignedRequestParts parts = signExchangeRequest(
        CryptoExchange::Kraken, QString::fromLatin1(kSignerSelfTestApiKey), QByteArray(kSignerSelfTestSecret).toBase64(),
        QString(), "POST", "/0/private/AddOrder", QByteArray(), "pair=XBTUSD", kSignerSelfTestTimestampMs, 42);
    const QByteArray digest = QCryptographicHash::hash("42pair=XBTUSD&nonce=42", QCryptographicHash::Sha256);
    const QByteArray expected = hmacSha512(kSignerSelfTestSecret, "/0/private/AddOrder" + digest).toBase64();
    return signerHeaderValue(parts, "API-Sign") == expected && parts.body == "pair=XBTUSD&nonce=42";
}

bool deribitSignHolds()
{
    const QByteArray body = R"({"jsonrpc":"2.0"})";
    const SignedRequestParts parts =
        signExchangeRequest(CryptoExchange::Deribit, QString::fromLatin1(kSignerSelfTestApiKey), kSignerSelfTestSecret, QString(),
                            "POST", "/api/v2/private/buy", QByteArray(), body, kSignerSelfTestTimestampMs, 7);
    const QByteArray lines = "1658385579423\n7\nPOST\n/api/v2/private/buy\n" + body + '\n';
    // Looks for the signature inside the Authorization value; the other fields of that header are
    // not compared.
    return signerHeaderValue(parts, "Authorization").contains("sig=" + hexText(hmacSha256(kSignerSelfTestSecret, lines)));
}

} // namespace

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message)
{
    return signerHmac(EVP_sha256(), key, message);
}

QByteArray hmacSha512(const QByteArray& key, const QByteArray& message)
{
    return signerHmac(EVP_sha512(), key, message);
}

// Lower-case hex, two characters per byte, so a SHA-256 digest becomes 64 characters.
QByteArray hexText(const QByteArray& bytes)
{
    return bytes.toHex();
}

QString isoMillisUtc(qint64 msSinceEpoch)
{
    // The UTC zone is passed explicitly because the appended "Z" would be wrong for local time.
    // Milliseconds are padded to three digits: 5 ms reads ".005".
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, QTimeZone::utc())
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char('Z');
}

ExchangeEndpoints exchangeEndpoints(CryptoExchange exchange)
{
    switch (exchange) {
    case CryptoExchange::Bybit:
        return {QStringLiteral("https://api.bybit.com"), QStringLiteral("https://api-testnet.bybit.com"), true};
    case CryptoExchange::Okx:
        // Demo trading is a header on the same host.
        return {QStringLiteral("https://www.okx.com"), QStringLiteral("https://www.okx.com"), true};
    case CryptoExchange::Binance:
        return {QStringLiteral("https://fapi.binance.com"), QStringLiteral("https://testnet.binancefuture.com"), true};
    case CryptoExchange::Kraken:
        // With no test network the second address repeats the live host, so hasTestnet has to be
        // looked at before testnetUrl is used.
        return {QStringLiteral("https://api.kraken.com"), QStringLiteral("https://api.kraken.com"), false};
    case CryptoExchange::Deribit:
        return {QStringLiteral("https://www.deribit.com"), QStringLiteral("https://test.deribit.com"), true};
    }
    // Reached for a value outside the enum. Both addresses are empty, while hasTestnet keeps its
    // default of true, so the empty address is what marks this case.
    return {};
}

// The scheme decides which arguments count: the passphrase matters only to OKX, the nonce only to
// Kraken and Deribit, and timestampMs to all but Kraken. Binance takes its parameters from `query`
// and returns no body.
SignedRequestParts signExchangeRequest(CryptoExchange exchange, const QString& apiKey, const QByteArray& secret,
                                       const QString& passphrase, const QByteArray& method, const QByteArray& path,
                                       const QByteArray& query, const QByteArray& body, qint64 timestampMs,
                                       qint64 nonce)
{
    const QByteArray key = apiKey.toUtf8();
    switch (exchange) {
    case CryptoExchange::Bybit:
        return signBybit(key, secret, method, query, body, timestampMs);
    case CryptoExchange::Okx:
        return signOkx(key, secret, passphrase.toUtf8(), method, path, query, body, timestampMs);
    case CryptoExchange::Binance:
        return signBinance(key, secret, query, timestampMs);
    case CryptoExchange::Kraken:
        return signKraken(key, secret, path, body, nonce);
    case CryptoExchange::Deribit:
        return signDeribit(key, secret, method, path, query, body, timestampMs, nonce);
    }
    // A value outside the enum yields no headers, query or body, which a caller can tell by the
    // empty header list.
    return {};
}

bool runSignerSelfTest(QString* report)
{
    bool allPassed = true;
    QString text;
    SelfTestContext context{allPassed, text};
    // The exchange checks compute their expected values with these same helpers. This fixed digest
    // is what ties hmacSha256 and hexText to a known result.
    selfTestCheck(context, "hmac256 vector",
                  hexText(hmacSha256("key", "The quick brown fox jumps over the lazy dog")) ==
                      "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
    selfTestCheck(context, "bybit POST sign", bybitPostSignHolds());
    selfTestCheck(context, "okx POST sign + passphrase", okxPostSignHolds());
    selfTestCheck(context, "binance query sign", binanceQuerySignHolds());
    selfTestCheck(context, "kraken sign + nonce-in-body", krakenSignHolds());
    selfTestCheck(context, "deribit sign", deribitSignHolds());
    // Has to follow the last check, since it reads the final state of allPassed.
    text += QStringLiteral("RESULT: %1\n").arg(allPassed ? QStringLiteral("ALL PASS") : QStringLiteral("FAILURES"));
    if (report)
        *report = text;
    return allPassed;
}

} // namespace veltrane
