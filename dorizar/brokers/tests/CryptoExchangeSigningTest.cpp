/*
 * Checks how requests to five crypto exchanges are signed, by comparing the query, body and
 * headers that signExchangeRequest returns with published signatures, fixed text or a MAC that Qt
 * computes separately. Most tests go through signForTest, which pins the API key, passphrase and
 * timestamp, so the expected signature follows from the signed text alone. signedHeader and
 * signedHeaderNames then read the result back by name or in order. The tests also cover the bare
 * HMAC functions, the ISO timestamp, the endpoint addresses and the built-in self-test. They share
 * no mutable state, so their order does not matter.
 */
#include "brokers/CryptoExchangeSigning.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Expected values come from Qt's own HMAC, not from the OpenSSL one under test.
QByteArray qtHmac(QCryptographicHash::Algorithm algorithm, const QByteArray& key, const QByteArray& message)
{
    // Qt takes the message before the key, the reverse of this helper's own parameters. Both are
    // QByteArray, so a swap would still compile and only show as wrong MACs.
    return QMessageAuthenticationCode::hash(message, key, algorithm);
}

// Returns the first header whose name matches exactly, case included. A missing header gives an
// empty array, just like a header with an empty value, so presence has to be checked through
// signedHeaderNames.
QByteArray signedHeader(const SignedRequestParts& parts, const QByteArray& name)
{
    for (const auto& [key, value] : parts.headers) {
        if (key == name)
            return value;
    }
    return {};
}

// Keeps order and duplicates, so comparing the result with a list fails on a moved, extra or
// repeated header.
QList<QByteArray> signedHeaderNames(const SignedRequestParts& parts)
{
    QList<QByteArray> names;
    for (const auto& entry : parts.headers)
        names << entry.first;
    return names;
}

// The default secret is the same text the tests hand to qtHmac; change one and the other must
// follow. The nonce default of 1 also appears in the Deribit text expected further down.
SignedRequestParts signForTest(CryptoExchange exchange, const QByteArray& method, const QByteArray& path,
                        const QByteArray& query, const QByteArray& body, qint64 nonce = 1,
                        const QByteArray& secret = "plinthox")
{
    // The timestamp goes before the nonce. This one is 2022-07-21T06:39:39.423Z, which Bybit,
    // Binance and Deribit sign as plain digits and OKX as ISO text.
    return signExchangeRequest(exchange, QStringLiteral("key"), secret, QStringLiteral("phrase"), method, path, query,
                               body, 1658385579423, nonce);
}

TEST(CryptoExchangeSigning, HmacMatchesPublishedVectors)
{
    struct Case {
        const char* name;
        QByteArray key;
        QByteArray message;
        // Picks both the function to call and the expected length.
        bool sha512;
        QByteArray hex;
    };
    const std::vector<Case> cases = {
        {"RFC 4231 case 2, SHA-256", "Jefe", "what do ya want for nothing?", false,
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"RFC 4231 case 2, SHA-512", "Jefe", "what do ya want for nothing?", true,
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b"
         "4b636e070a38bce737"},
        // A key longer than the block is hashed first (RFC 4231 case 6).
        {"RFC 4231 case 6, SHA-256", QByteArray(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         false, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"the fox, SHA-256", "key", "The quick brown fox jumps over the lazy dog", false,
         "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray mac = c.sha512 ? hmacSha512(c.key, c.message) : hmacSha256(c.key, c.message);
        // The MAC is raw bytes, not text: 32 for SHA-256 and 64 for SHA-512. hexText doubles that
        // to 64 and 128 characters.
        EXPECT_EQ(mac.size(), c.sha512 ? 64 : 32);
        EXPECT_EQ(hexText(mac), c.hex);
    }
}

// Calls signExchangeRequest directly, because each published example brings its own secret and
// timestamp, which signForTest would fix.
TEST(CryptoExchangeSigning, BinanceSignsItsPublishedExamples)
{
    struct Case {
        const char* name;
        QByteArray secret;
        QByteArray query;
        qint64 timestamp;
        QByteArray signature;
    };
    const std::vector<Case> cases = {
        {"spot order example", "NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j",
         "symbol=LTCBTC&side=BUY&type=LIMIT&timeInForce=GTC&quantity=1&price=0.1&recvWindow=5000", 1499827319559,
         "c8db56825ae71d6d79447849e617115f4a920fa2acdcab2b053c4b2838bd6b71"},
        {"futures order example", "2b5eb11e18796d12d88f13dc27dbbd02c2cc51ff7059765ed9821957d82bb4d9",
         "symbol=BTCUSDT&side=BUY&type=LIMIT&quantity=1&price=9000&timeInForce=GTC&recvWindow=5000", 1591702613943,
         "3c661234138461fcc7a7d8746c6558c9842d4e10870d2ecbedf7777cad694af9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spot and the futures case share one path and still give their published signatures,
        // since the MAC covers the query text and not the path. The body is filled in only to show
        // that it is dropped.
        const SignedRequestParts parts = signExchangeRequest(CryptoExchange::Binance, QStringLiteral("k"), c.secret,
                                                             QString(), "POST", "/fapi/v1/order", c.query,
                                                             "ignored=1", c.timestamp, 1);
        // Order matters here: the timestamp is appended to the caller's parameters, that whole
        // text is signed, and the signature goes last because it cannot cover itself. The first
        // case ends in "&recvWindow=5000&timestamp=1499827319559&signature=c8db…".
        EXPECT_EQ(parts.query, c.query + "&timestamp=" + QByteArray::number(c.timestamp) + "&signature=" + c.signature);
        EXPECT_TRUE(parts.body.isEmpty()) << "a body never reaches Binance";
        EXPECT_TRUE(parts.contentType.isEmpty());
    }
}

// Kraken's example puts the nonce first in the post data, where the signer puts it last,
// so the example checks the scheme's parts: the Base64 key, SHA-256 and HMAC-SHA512.
TEST(CryptoExchangeSigning, KrakenSchemeMatchesItsPublishedExample)
{
    const QByteArray secret =
        "kQH5HW/8p1uGOVjbgWA7FunAmGO8lsSUXNsu3eow76sz84Q18fWxnyRzBHCd3pd5nE9qa99HAZtuZuj6F1huXg==";
    const QByteArray postData = "nonce=1616492376594&ordertype=limit&pair=XBTUSD&price=37500&type=buy&volume=1.25";
    // The nonce is hashed twice, once as bare digits in front and once inside the post data, so
    // the input begins "1616492376594nonce=1616492376594&ordertype=…".
    const QByteArray digest = QCryptographicHash::hash("1616492376594" + postData, QCryptographicHash::Sha256);
    // The secret is Base64 text and must be decoded to bytes before it serves as the key. The
    // digest is appended to the path as 32 raw bytes; its hex form would give another signature.
    EXPECT_EQ(hmacSha512(QByteArray::fromBase64(secret), "/0/private/AddOrder" + digest).toBase64(),
              QByteArray("4/dpxb3iT4tp/ZCVEwSnEsLxx0bqyhLpdfOpc6fn7OR8+UClSV5n9E6aSS8MPtnRfp32bAb0nmbRn6H8ndwLUQ=="));

    // The timestamp is 0 because the expected body and signature depend on the nonce alone.
    const SignedRequestParts parts =
        signExchangeRequest(CryptoExchange::Kraken, QStringLiteral("key"), secret, QString(), "POST",
                            "/0/private/AddOrder", QByteArray(),
                            "ordertype=limit&pair=XBTUSD&price=37500&type=buy&volume=1.25", 0, 1616492376594);
    const QByteArray sent = "ordertype=limit&pair=XBTUSD&price=37500&type=buy&volume=1.25&nonce=1616492376594";
    EXPECT_EQ(parts.body, sent);
    // Moving the nonce to the end changes the SHA-256 digest, so the published signature no longer
    // applies and the expected one is computed over the body as sent.
    const QByteArray expected =
        qtHmac(QCryptographicHash::Sha512, QByteArray::fromBase64(secret),
               "/0/private/AddOrder" + QCryptographicHash::hash("1616492376594" + sent, QCryptographicHash::Sha256));
    EXPECT_EQ(signedHeader(parts, "API-Sign"), expected.toBase64());
}

// OKX signs this text, so a dropped zero or a local time would change the signature as well as the
// timestamp.
TEST(CryptoExchangeSigning, IsoMillisAreUtcWithThreeDigits)
{
    EXPECT_EQ(isoMillisUtc(1658385579423), QStringLiteral("2022-07-21T06:39:39.423Z"));
    // Five milliseconds must read .005; without padding it would become .5, which is half a
    // second.
    EXPECT_EQ(isoMillisUtc(5), QStringLiteral("1970-01-01T00:00:00.005Z"));
    // 40 milliseconds need a zero on both sides, which catches trimming as well as missing
    // padding.
    EXPECT_EQ(isoMillisUtc(1658385579040), QStringLiteral("2022-07-21T06:39:39.040Z"));
}

// Each case spells out the exact bytes to be signed, and the expected MAC is made from them by Qt.
// Query and body are often both filled in although only one is signed, which shows which one the
// scheme picks and that the other is still passed through.
TEST(CryptoExchangeSigning, EachSchemeSignsWhatItsExchangeChecks)
{
    struct Case {
        const char* name;
        CryptoExchange exchange;
        QByteArray method;
        QByteArray path;
        QByteArray query;
        QByteArray body;
        QByteArray signatureHeader;
        QByteArray signedText;  // what the signature covers
        // True for OKX, whose signature is Base64; the Bybit and Deribit ones are hex.
        bool base64;
        QByteArray contentType;
    };
    const QByteArray json = R"({"a":"1"})";
    // Bybit joins timestamp, key, 5000 and then the query for GET or the body otherwise. OKX joins
    // ISO time, method, path and body, adding "?" and the query for GET. Deribit ends each of its
    // five fields with a line feed, so an empty body leaves two in a row.
    const std::vector<Case> cases = {
        {"bybit GET signs the query", CryptoExchange::Bybit, "GET", "/v5/position/list", "category=linear", json,
         "X-BAPI-SIGN", "1658385579423key5000category=linear", false, ""},
        {"bybit POST signs the body", CryptoExchange::Bybit, "POST", "/v5/order/create", "x=1", json, "X-BAPI-SIGN",
         "1658385579423key5000" + json, false, "application/json"},
        {"bybit DELETE counts as not GET", CryptoExchange::Bybit, "DELETE", "/v5/order", "x=1", json, "X-BAPI-SIGN",
         "1658385579423key5000" + json, false, "application/json"},
        {"okx GET signs the path with its query", CryptoExchange::Okx, "GET", "/api/v5/account/balance", "ccy=BTC",
         QByteArray(), "OK-ACCESS-SIGN", "2022-07-21T06:39:39.423ZGET/api/v5/account/balance?ccy=BTC", true,
         "application/json"},
        {"okx POST signs the bare path", CryptoExchange::Okx, "POST", "/api/v5/trade/order", "ccy=BTC", json,
         "OK-ACCESS-SIGN", "2022-07-21T06:39:39.423ZPOST/api/v5/trade/order" + json, true, "application/json"},
        {"deribit GET with no body ends in two line feeds", CryptoExchange::Deribit, "GET",
         "/api/v2/private/get_positions", "currency=BTC", QByteArray(), "Authorization",
         "1658385579423\n1\nGET\n/api/v2/private/get_positions?currency=BTC\n\n", false, "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SignedRequestParts parts = signForTest(c.exchange, c.method, c.path, c.query, c.body);
        const QByteArray mac = qtHmac(QCryptographicHash::Sha256, "plinthox", c.signedText);
        const QByteArray expected = c.base64 ? mac.toBase64() : mac.toHex();
        // Uses contains instead of equality because Deribit puts the signature in the middle of
        // its Authorization value, between "sig=" and ",nonce=1".
        EXPECT_TRUE(signedHeader(parts, c.signatureHeader).contains(expected)) << signedHeader(parts, c.signatureHeader).data();
        EXPECT_EQ(parts.query, c.query) << "the query is sent as given";
        EXPECT_EQ(parts.body, c.body);
        EXPECT_EQ(parts.contentType, c.contentType);
    }
}

TEST(CryptoExchangeSigning, HeadersComeInEachExchangesOrder)
{
    EXPECT_EQ(signedHeaderNames(signForTest(CryptoExchange::Bybit, "GET", "/p", "", "")),
              (QList<QByteArray>{"X-BAPI-API-KEY", "X-BAPI-TIMESTAMP", "X-BAPI-RECV-WINDOW", "X-BAPI-SIGN"}));
    const SignedRequestParts okx = signForTest(CryptoExchange::Okx, "GET", "/p", "", "");
    EXPECT_EQ(signedHeaderNames(okx),
              (QList<QByteArray>{"OK-ACCESS-KEY", "OK-ACCESS-SIGN", "OK-ACCESS-TIMESTAMP", "OK-ACCESS-PASSPHRASE"}));
    EXPECT_EQ(signedHeader(okx, "OK-ACCESS-PASSPHRASE"), QByteArray("phrase"));
    // Only the key travels as a header for Binance, as its signature is part of the query.
    EXPECT_EQ(signedHeaderNames(signForTest(CryptoExchange::Binance, "GET", "/p", "", "")), (QList<QByteArray>{"X-MBX-APIKEY"}));
    EXPECT_EQ(signedHeaderNames(signForTest(CryptoExchange::Kraken, "POST", "/p", "", "")),
              (QList<QByteArray>{"API-Key", "API-Sign"}));
    const SignedRequestParts deribit = signForTest(CryptoExchange::Deribit, "GET", "/p", "", "", 9);
    // ASSERT ends the test here if the header is missing, so the two checks below do not add
    // failures about an empty value.
    ASSERT_EQ(signedHeaderNames(deribit), (QList<QByteArray>{"Authorization"}));
    // The prefix and suffix leave out the hex signature between them, which the scheme test above
    // covers. The nonce of 9 differs from the default, so a fixed 1 would be noticed.
    EXPECT_TRUE(signedHeader(deribit, "Authorization").startsWith("deri-hmac-sha256 id=key,ts=1658385579423,sig="));
    EXPECT_TRUE(signedHeader(deribit, "Authorization").endsWith(",nonce=9"));
}

// With no parameters from the caller, the added one must stand first without a leading "&". For
// Binance that "&" would also be signed and change the signature.
TEST(CryptoExchangeSigning, BinanceAndKrakenCarryTheirTimeOrNonceAlone)
{
    const SignedRequestParts binance = signForTest(CryptoExchange::Binance, "GET", "/fapi/v2/balance", "", "");
    const QByteArray unsignedPart = "timestamp=1658385579423";
    EXPECT_EQ(binance.query,
              unsignedPart + "&signature=" + qtHmac(QCryptographicHash::Sha256, "plinthox", unsignedPart).toHex());

    // The query "dropped=1" must vanish without being moved into the body, which holds just
    // "nonce=77".
    const SignedRequestParts kraken = signForTest(CryptoExchange::Kraken, "POST", "/0/private/Balance", "dropped=1", "", 77);
    EXPECT_EQ(kraken.body, QByteArray("nonce=77"));
    EXPECT_TRUE(kraken.query.isEmpty()) << "Kraken takes every parameter in the body";
    EXPECT_EQ(kraken.contentType, QByteArray("application/x-www-form-urlencoded"));
}

// Qt's default Base64 decoding skips characters outside the alphabet. The secret encodes to
// "cGxpbnRob3g=", and "cGxp*!bnRob3g=" must decode to the same key and so give the same signature.
TEST(CryptoExchangeSigning, KrakenSecretIsDecodedLeniently)
{
    const QByteArray clean = QByteArray("plinthox").toBase64();
    const QByteArray stray = clean.left(4) + "*!" + clean.mid(4);
    EXPECT_EQ(signedHeader(signForTest(CryptoExchange::Kraken, "POST", "/p", "", "", 1, stray), "API-Sign"),
              signedHeader(signForTest(CryptoExchange::Kraken, "POST", "/p", "", "", 1, clean), "API-Sign"));
}

// Query and body are filled in on purpose: a value outside the enum must give a wholly empty
// result, not an unsigned copy of the input.
TEST(CryptoExchangeSigning, AnUnknownExchangeSignsNothing)
{
    const SignedRequestParts parts = signForTest(static_cast<CryptoExchange>(9), "POST", "/p", "q=1", "b");
    EXPECT_TRUE(parts.headers.isEmpty());
    EXPECT_TRUE(parts.query.isEmpty());
    EXPECT_TRUE(parts.body.isEmpty());
    EXPECT_TRUE(parts.contentType.isEmpty());
    const ExchangeEndpoints none = exchangeEndpoints(static_cast<CryptoExchange>(-1));
    EXPECT_TRUE(none.baseUrl.isEmpty());
    EXPECT_TRUE(none.testnetUrl.isEmpty());
    // The flag is true here although both addresses are empty, so it does not by itself show that
    // there is an address to use.
    EXPECT_TRUE(none.hasTestnet);
}

TEST(CryptoExchangeSigning, EndpointsAreHttpsHostsWithoutAPath)
{
    for (int value = 0; value < 5; ++value) {
        SCOPED_TRACE(value);
        const ExchangeEndpoints endpoints = exchangeEndpoints(static_cast<CryptoExchange>(value));
        // Both addresses are checked whatever hasTestnet says, so Kraken needs a well-formed
        // testnetUrl although its flag is false.
        for (const QString& text : {endpoints.baseUrl, endpoints.testnetUrl}) {
            const QUrl url(text);
            EXPECT_EQ(url.scheme(), QStringLiteral("https"));
            EXPECT_FALSE(url.host().isEmpty());
            // Even a trailing slash fails, since QUrl reports it as the path "/". Request paths
            // bring their own leading slash.
            EXPECT_TRUE(url.path().isEmpty()) << text.toStdString();
        }
    }
    EXPECT_FALSE(exchangeEndpoints(CryptoExchange::Kraken).hasTestnet);
    // OKX uses one address for live and test, so comparing addresses cannot tell the two apart
    // there, while for Bybit it can.
    EXPECT_EQ(exchangeEndpoints(CryptoExchange::Okx).testnetUrl, exchangeEndpoints(CryptoExchange::Okx).baseUrl);
    EXPECT_NE(exchangeEndpoints(CryptoExchange::Bybit).testnetUrl, exchangeEndpoints(CryptoExchange::Bybit).baseUrl);
}

TEST(CryptoExchangeSigning, SelfTestPassesAndReportsEachCheck)
{
    QString report;
    EXPECT_TRUE(runSignerSelfTest(&report));
    // The whole report is compared, so adding, renaming or reordering a self-test check means
    // changing this text too.
    EXPECT_EQ(report, QStringLiteral("[PASS] hmac256 vector\n"
                                     "[PASS] bybit POST sign\n"
                                     "[PASS] okx POST sign + passphrase\n"
                                     "[PASS] binance query sign\n"
                                     "[PASS] kraken sign + nonce-in-body\n"
                                     "[PASS] deribit sign\n"
                                     "RESULT: ALL PASS\n"));
    // The report argument is optional; without it the result alone is returned.
    EXPECT_TRUE(runSignerSelfTest());
}

} // namespace
} // namespace veltrane
