#include "brokers/CryptoTradeSession.h"

#include "brokers/RequestTextChecks.h"
#include "brokers/SecretWipe.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <openssl/crypto.h>

#include <utility>

namespace veltrane {
namespace {

constexpr int kTradeRefreshMs = 5000;
constexpr int kTradeTransferTimeoutMs = 10000;

constexpr char16_t kTradeConnecting[] = u"Connecting\u2026";
constexpr char kTradeUnreadableAnswer[] = "Unreadable answer (HTTP %1)";
constexpr char kTradeRefusedTarget[] = "Request refused: the path or query is malformed";
constexpr char kTradeRefusedCredentials[] = "Request refused: the API key or passphrase holds control characters";
constexpr char kTradeRefusedRedirect[] = "Request refused: the exchange redirected a signed request (HTTP %1)";

struct TradeRoute {
    QByteArray method;
    const char* path;
    QByteArray query;
};

struct TradeRoutes {
    TradeRoute balance;
    TradeRoute positions;
};

TradeRoutes tradeRoutes(CryptoExchange exchange)
{
    switch (exchange) {
    case CryptoExchange::Bybit:
        return {{"GET", "/v5/account/wallet-balance", "accountType=UNIFIED"},
                {"GET", "/v5/position/list", "category=linear&settleCoin=USDT"}};
    case CryptoExchange::Okx:
        return {{"GET", "/api/v5/account/balance", {}}, {"GET", "/api/v5/account/positions", {}}};
    case CryptoExchange::Binance:
        return {{"GET", "/fapi/v2/balance", {}}, {"GET", "/fapi/v2/positionRisk", {}}};
    case CryptoExchange::Kraken:
        return {{"POST", "/0/private/Balance", {}}, {"POST", "/0/private/OpenPositions", {}}};
    case CryptoExchange::Deribit:
        return {{"GET", "/api/v2/private/get_account_summary", "currency=BTC&extended=true"},
                {"GET", "/api/v2/private/get_positions", "currency=BTC"}};
    }
    return {{"GET", "", {}}, {"GET", "", {}}};  // no exchange: refused as a malformed path
}


// Answers come as an object, or as a bare array (Binance's balance and positions): the
// array is handed on as the object's "data" so nothing of it is lost.
struct TradeAnswer {
    QJsonObject object;
    bool readable = false;
};

TradeAnswer readTradeAnswer(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return {document.object(), true};
    if (document.isArray())
        return {QJsonObject{{QStringLiteral("data"), document.array()}}, true};
    return {};
}

// OKX writes its codes as text; a number is read as its decimal text.
QString okxCodeText(const QJsonValue& code)
{
    if (code.isUndefined())
        return QStringLiteral("0");
    if (code.isDouble())
        return QString::number(code.toInteger());
    return code.toString();
}

qint64 tradeDecimalField(const QJsonObject& object, const char* name)
{
    bool ok = false;
    const qint64 value = object.value(QLatin1String(name)).toString().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

CryptoTradeSession::CryptoTradeSession(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QJsonObject>("QJsonObject");
}

CryptoTradeSession::~CryptoTradeSession()
{
    wipeSecret();
    wipeSecretText(passphrase);
}

void CryptoTradeSession::wipeSecret()
{
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()));
    secret.clear();
}

void CryptoTradeSession::connectToBroker(CryptoExchange newExchange, const QString& newApiKey,
                                         const QByteArray& newSecret, const QString& newPassphrase, bool testnet,
                                         const QStringList& newSymbols)
{
    exchange = newExchange;
    apiKey = newApiKey;
    wipeSecretText(passphrase);
    passphrase = newPassphrase;
    wipeSecret();
    // A copy of our own, so the bytes wiped at the end are the only ones we hold.
    secret = QByteArray(newSecret.constData(), newSecret.size());
    useTestnet = testnet && exchangeEndpoints(exchange).hasTestnet;

    symbols.clear();
    for (const QString& symbol : newSymbols) {
        const QString cleaned = symbol.trimmed().toUpper();
        if (!cleaned.isEmpty())
            symbols.append(cleaned);
    }
    status.reset();
    networkManager();
    emit statusChanged(QString::fromUtf16(kTradeConnecting));

    if (exchange == CryptoExchange::Bybit) {
        requestServerTime();
    } else {
        fetchBalance();
        fetchPositions();
    }
    if (!refreshTimer) {
        refreshTimer = new QTimer(this);
        refreshTimer->setObjectName(QStringLiteral("cryptoTradeRefresh"));
        connect(refreshTimer, &QTimer::timeout, this, [this] {
            fetchBalance();
            fetchPositions();
        });
    }
    refreshTimer->start(kTradeRefreshMs);
}

void CryptoTradeSession::fetchBalance()
{
    const TradeRoute route = tradeRoutes(exchange).balance;
    signedRequest(route.method, QString::fromLatin1(route.path), route.query, QByteArray(),
                  [this](const QJsonObject& answer, bool ok) { onBalanceAnswer(answer, ok); });
}

void CryptoTradeSession::fetchPositions()
{
    const TradeRoute route = tradeRoutes(exchange).positions;
    signedRequest(route.method, QString::fromLatin1(route.path), route.query, QByteArray(),
                  [this](const QJsonObject& answer, bool ok) { onPositionsAnswer(answer, ok); });
}

void CryptoTradeSession::signedRequest(const QByteArray& method, const QString& path, const QByteArray& query,
                                       const QByteArray& body, AnswerCallback callback)
{
    networkManager();
    const QByteArray pathBytes = path.toUtf8();
    if (!pathBytes.startsWith('/') || holdsControlCharacters(pathBytes) || holdsControlCharacters(query)) {
        failRequest(translateUtf8(kTradeRefusedTarget), {}, callback);
        return;
    }
    // A line break in a header value would write a header of its own.
    if (holdsControlCharacters(apiKey.toUtf8()) || holdsControlCharacters(passphrase.toUtf8())) {
        failRequest(translateUtf8(kTradeRefusedCredentials), {}, callback);
        return;
    }

    qint64 nonce = nowMs() + clockOffsetMs;
    if (nonce <= lastNonce)
        nonce = lastNonce + 1;
    lastNonce = nonce;
    const qint64 timestampMs = nowMs() + clockOffsetMs;
    const SignedRequestParts parts = signExchangeRequest(exchange, apiKey, secret, passphrase, method, pathBytes,
                                                         query, body, timestampMs, nonce);

    QByteArray target = activeBaseUrl().toUtf8() + pathBytes;
    if (!parts.query.isEmpty())
        target += '?' + parts.query;
    const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
    if (!url.isValid()) {
        failRequest(translateUtf8(kTradeRefusedTarget), {}, callback);
        return;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(kTradeTransferTimeoutMs);
    // The key, signature and passphrase are never carried on to wherever a redirect points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : parts.headers)
        request.setRawHeader(name, value);
    if (!parts.contentType.isEmpty())
        request.setRawHeader("Content-Type", parts.contentType);
    if (exchange == CryptoExchange::Okx && useTestnet)
        request.setRawHeader("x-simulated-trading", "1");

    QNetworkReply* reply = nullptr;
    if (method == "GET")
        reply = network->get(request);
    else if (method == "DELETE")
        reply = network->deleteResource(request);
    else
        reply = network->post(request, parts.body);
    capReplyBody(reply, kBrokerReplyCap);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, callback = std::move(callback)] { onSignedAnswer(reply, callback); });
}

void CryptoTradeSession::onSignedAnswer(QNetworkReply* reply, const AnswerCallback& callback)
{
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status <= 399) {
        failRequest(translateUtf8(kTradeRefusedRedirect).arg(status), {}, callback);
        return;
    }
    if (replyTooLarge(*reply)) {
        failRequest(replyTooLargeText(*reply), {}, callback);
        return;
    }
    const TradeAnswer answer = readTradeAnswer(readCappedReply(*reply));
    // Qt also flags 4xx and 5xx answers as errors; those are reported by their status.
    const bool networkFailed = reply->error() != QNetworkReply::NoError && status < 400;
    QString reason;
    const bool exchangeFailed = exchangeErrorReason(exchange, answer.object, &reason);

    if (networkFailed || status < 200 || status > 299) {
        if (!exchangeFailed || reason.isEmpty())
            reason = networkFailed ? reply->errorString() : QStringLiteral("HTTP %1").arg(status);
        failRequest(reason, answer.object, callback);
        return;
    }
    if (exchangeFailed) {
        failRequest(reason, answer.object, callback);
        return;
    }
    // A good status with a body that is no JSON answer is no balance either.
    if (!answer.readable) {
        failRequest(translateUtf8(kTradeUnreadableAnswer).arg(status), answer.object, callback);
        return;
    }
    if (callback)
        callback(answer.object, true);
}

void CryptoTradeSession::failRequest(const QString& reason, const QJsonObject& answer, const AnswerCallback& callback)
{
    emit errorOccurred(reason);
    if (callback)
        callback(answer, false);
}

void CryptoTradeSession::onBalanceAnswer(const QJsonObject& answer, bool ok)
{
    const QString changed = status.onAnswer(ok);
    if (!changed.isEmpty())
        emit statusChanged(changed);
    if (ok)
        emit walletUpdate(answer);
}

void CryptoTradeSession::onPositionsAnswer(const QJsonObject& answer, bool ok)
{
    if (ok)
        emit positionUpdate(answer);
}

void CryptoTradeSession::requestServerTime()
{
    QNetworkRequest request(QUrl(activeBaseUrl() + QStringLiteral("/v5/market/time")));
    request.setTransferTimeout(kTradeTransferTimeoutMs);
    QNetworkReply* reply = networkManager()->get(request);
    capReplyBody(reply, kAnswerReplyCap);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onServerTime(reply); });
}

void CryptoTradeSession::onServerTime(QNetworkReply* reply)
{
    reply->deleteLater();
    const QJsonObject result =
        QJsonDocument::fromJson(readCappedReply(*reply)).object().value(QLatin1String("result")).toObject();
    const qint64 timeNano = tradeDecimalField(result, "timeNano");
    const qint64 serverMs = timeNano >= 1 ? timeNano / 1000000 : tradeDecimalField(result, "timeSecond") * 1000;
    if (serverMs > 0)
        clockOffsetMs = serverMs - nowMs();
    fetchBalance();
    fetchPositions();
}

bool CryptoTradeSession::exchangeErrorReason(CryptoExchange exchange, const QJsonObject& reply, QString* reason)
{
    bool failed = false;
    QString text;
    switch (exchange) {
    case CryptoExchange::Bybit: {
        const qint64 code = reply.value(QLatin1String("retCode")).toInteger();
        failed = code != 0;
        const QJsonValue message = reply.value(QLatin1String("retMsg"));
        text = QStringLiteral("%1 (%2)").arg(message.isUndefined() ? QStringLiteral("error") : message.toString(),
                                             QString::number(code));
        break;
    }
    case CryptoExchange::Okx: {
        const QString code = okxCodeText(reply.value(QLatin1String("code")));
        failed = code != QLatin1String("0");
        text = QStringLiteral("%1 (%2)").arg(reply.value(QLatin1String("msg")).toString(), code);
        break;
    }
    case CryptoExchange::Binance: {
        const qint64 code = reply.value(QLatin1String("code")).toInteger();
        failed = reply.contains(QLatin1String("code")) && code < 0;
        text = QStringLiteral("%1 (%2)").arg(reply.value(QLatin1String("msg")).toString(), QString::number(code));
        break;
    }
    case CryptoExchange::Kraken: {
        const QJsonValue errors = reply.value(QLatin1String("error"));
        failed = errors.isArray() && !errors.toArray().isEmpty();
        if (failed)
            text = errors.toArray().first().toString();
        break;
    }
    case CryptoExchange::Deribit: {
        failed = reply.contains(QLatin1String("error"));
        const QJsonValue message = reply.value(QLatin1String("error")).toObject().value(QLatin1String("message"));
        text = message.isUndefined() ? QStringLiteral("error") : message.toString();
        break;
    }
    }
    if (failed && reason)
        *reason = text;
    return failed;
}

void CryptoTradeSession::setEndpointOverride(const QString& baseUrl, const QString& testnetUrl)
{
    baseUrlOverride = baseUrl;
    testnetUrlOverride = testnetUrl;
}

void CryptoTradeSession::setClock(std::function<qint64()> nowMsClock)
{
    clock = std::move(nowMsClock);
}

QNetworkAccessManager* CryptoTradeSession::networkManager()
{
    if (!network)
        network = new CappedNetworkAccessManager(this);
    return network;
}

QString CryptoTradeSession::activeBaseUrl() const
{
    const ExchangeEndpoints endpoints = exchangeEndpoints(exchange);
    const bool testnet = useTestnet && endpoints.hasTestnet;
    if (testnet)
        return testnetUrlOverride.isEmpty() ? endpoints.testnetUrl : testnetUrlOverride;
    return baseUrlOverride.isEmpty() ? endpoints.baseUrl : baseUrlOverride;
}

qint64 CryptoTradeSession::nowMs() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace veltrane
