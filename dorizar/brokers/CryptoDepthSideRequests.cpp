// The public REST calls some venues need around their socket: contract sizes,
// KuCoin's connection token and the Backpack and WOO X book snapshots.

#include "brokers/CryptoDepthSession.h"
#include "brokers/RequestTextChecks.h"

#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <array>
#include <cmath>

namespace veltrane {
namespace {

// A side reply's body, or nothing with *ok false when it failed or outgrew its cap.
QByteArray sideReplyBody(QNetworkReply* reply, bool* ok)
{
    // The cap and transfer checks report through this text alone, so an empty text is the success
    // signal that becomes *ok. Callers look at *ok and not at the body's length.
    QString problem;
    const QByteArray body = cappedReplyBody(reply, &problem);
    *ok = problem.isEmpty();
    return body;
}

// Public REST hosts; the paths are the venues' own.
constexpr std::array<const char*, kCryptoDepthVenueCount> kRestHosts{{
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "api.gateio.ws",           // Gate
    "contract.mexc.com",       // MEXC
    "api-futures.kucoin.com",  // KuCoin
    "api.hbdm.com",            // HTX
    "api.backpack.exchange",   // Backpack
    "api.woox.io",             // WOO X
    "www.bitmex.com",          // BitMEX
}};

// One row per venue that quotes in contracts: where its contract list lives and how to read a size
// out of it. The pointers refer to string literals, so rows can be copied freely.
struct ContractListShape {
    const char* path;
    bool underData;  // the contracts sit under "data", else at the root
    const char* factorKey;
    bool factorIsText;  // Gate writes its multiplier as a string
    bool inverse;       // BitMEX gives contracts per coin
    const char* symbolKey;
};

// A null path in the default row means the venue has no list to fetch. requestContractSizes and
// storeContractSizes both test for that before they use the other pointers, which are null as
// well.
ContractListShape contractListShape(CryptoDepthVenue venue)
{
    switch (venue) {
    case CryptoDepthVenue::Gate:
        return {"/api/v4/futures/usdt/contracts", false, "quanto_multiplier", true, false, "name"};
    case CryptoDepthVenue::Mexc:
        return {"/api/v1/contract/detail", true, "contractSize", false, false, "symbol"};
    case CryptoDepthVenue::Kucoin:
        return {"/api/v1/contracts/active", true, "multiplier", false, false, "symbol"};
    case CryptoDepthVenue::Htx:
        return {"/linear-swap-api/v1/swap_contract_info", true, "contract_size", false, false, "contract_code"};
    case CryptoDepthVenue::Bitmex:
        return {"/api/v1/instrument/active", false, "underlyingToPositionMultiplier", false, true, "symbol"};
    default:
        return {nullptr, false, nullptr, false, false, nullptr};
    }
}

// Returns the base-asset amount of one contract, or 0 when the entry gives no usable number. The
// value must have the JSON type the shape names, so a text multiplier where a number is expected
// counts as 0.
double contractFactor(const QJsonObject& contract, const ContractListShape& shape)
{
    const QJsonValue value = contract.value(QLatin1String(shape.factorKey));
    double factor = 0.0;
    if (shape.factorIsText)
        factor = value.isString() ? jsonNumber(value) : 0.0;
    else
        factor = value.isDouble() ? value.toDouble() : 0.0;
    // An inverse venue states contracts per coin, so 1000 becomes 1 / 1000 = 0.001 coin per
    // contract. The test for a positive value comes first to keep a zero out of the division.
    if (shape.inverse)
        factor = factor > 0.0 ? 1.0 / factor : 0.0;
    // NaN fails the test too; an infinite factor would wipe the book.
    return std::isfinite(factor) && factor > 0.0 ? factor : 0.0;
}


// The token rides in the URL, so it goes only to a TLS endpoint.
QString kucoinSocketUrl(const QString& endpoint, const QString& token)
{
    // Strict parsing rejects a malformed endpoint instead of repairing it. An empty result tells
    // onKucoinTokenFinished that the endpoint or the token was refused.
    QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("wss") || url.host().isEmpty() || holdsControlCharacters(token))
        return {};
    // Starting from the URL's own query keeps parameters the endpoint already carries; token and
    // connectId are added after them.
    QUrlQuery query(url);
    // QUrlQuery leaves a plus sign as it is, and many servers read that as a space. Encoding the
    // token first turns "a+b" into "a%2Bb", which survives the fully encoded output below.
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    query.addQueryItem(QStringLiteral("connectId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

void CryptoDepthSession::setRestHostOverride(const QString& authority) { restHostOverride = authority; }

// Builds and starts one side request for the current venue and stamps it with the current
// generation. The caller connects to finished and must release the reply with deleteLater. A verb
// other than "POST" is sent as a GET.
QNetworkReply* CryptoDepthSession::sendRestRequest(const QByteArray& verb, const QString& path, const QString& query)
{
    // Created on first use and owned by the session, so venues without side requests never build
    // one.
    if (!network)
        network = new CappedNetworkAccessManager(this);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // The REST override wins over the general one, and the venue's own host is used when both are
    // empty. The scheme stays https in all three cases.
    const QString authority = !restHostOverride.isEmpty() ? restHostOverride : hostOverride;
    if (authority.isEmpty()) {
        url.setHost(QString::fromLatin1(kRestHosts[size_t(venue)]));
    } else {
        // Parsing splits the authority: "localhost:9443" gives host localhost and port 9443.
        // Without a port, port() is -1, which setPort takes as the scheme's default.
        const QUrl parsed(QStringLiteral("https://") + authority);
        url.setHost(parsed.host());
        url.setPort(parsed.port());
    }
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(timing.restTimeoutMs);
    QNetworkReply* reply = verb == "POST" ? network->post(request, QByteArray()) : network->get(request);
    // The stamp travels with the reply, so isCurrentRequest can compare it later even if another
    // connect has raised the session's counter by then.
    reply->setProperty("sideRequestGeneration", sideRequestGeneration);
    // A contract list is a few megabytes at most; far past that it is not one.
    capReplyBody(reply, kBrokerReplyCap);
    return reply;
}

bool CryptoDepthSession::isCurrentRequest(QNetworkReply* reply) const
{
    return reply->property("sideRequestGeneration").toULongLong() == sideRequestGeneration;
}

// First step of the chain that ends in openSocket. Venues with a contract list fetch it before the
// socket opens, so the sizes are there when the first book message arrives; the others open at
// once.
void CryptoDepthSession::requestContractSizes()
{
    const ContractListShape shape = contractListShape(venue);
    if (!shape.path) {
        openSocket();
        return;
    }
    QNetworkReply* reply = sendRestRequest("GET", QString::fromLatin1(shape.path));
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onContractSizesFinished(reply); });
}

// Goes on to the socket, or to the KuCoin token, whether or not the sizes came. A failed list
// therefore costs the conversion but not the connection.
void CryptoDepthSession::onContractSizesFinished(QNetworkReply* reply)
{
    // deleteLater only queues the deletion, so the reply can still be read below, and the early
    // return for an outdated reply frees it too.
    reply->deleteLater();
    // Without this return, a reply from an earlier connect would store sizes under the present
    // venue's shape and open the socket a second time.
    if (!isCurrentRequest(reply))
        return;
    bool ok = false;
    const QByteArray body = sideReplyBody(reply, &ok);
    if (ok)
        storeContractSizes(body);
    else
        logFormat(LogLevel::Warn, "CryptoDepthSession: contract sizes unavailable ({}) - books show contracts",
                  replyErrorText(*reply).toStdString());
    if (venue != CryptoDepthVenue::Kucoin) {
        openSocket();
        return;
    }
    // KuCoin needs one more round trip, because its socket address comes with the token.
    // openSocket is then left to onKucoinTokenFinished.
    QNetworkReply* token = sendRestRequest("POST", QStringLiteral("/api/v1/bullet-public"));
    connect(token, &QNetworkReply::finished, this, [this, token] { onKucoinTokenFinished(token); });
}

// Adds to contractSizes and overwrites a symbol already there; nothing is cleared here. A body
// that is not JSON decodes to an empty array, so the loop stores nothing.
void CryptoDepthSession::storeContractSizes(const QByteArray& body)
{
    const ContractListShape shape = contractListShape(venue);
    if (!shape.path)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonArray contracts =
        shape.underData ? document.object().value(QLatin1String("data")).toArray() : document.array();
    for (const QJsonValue& element : contracts) {
        const QJsonObject contract = element.toObject();
        const double factor = contractFactor(contract, shape);
        const QString key = contract.value(QLatin1String(shape.symbolKey)).toString();
        if (factor > 0.0 && !key.isEmpty())
            contractSizes.insert(key, factor);
    }
}

void CryptoDepthSession::onKucoinTokenFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (!isCurrentRequest(reply))
        return;
    bool ok = false;
    // Missing pieces need no checks of their own: absent keys, and at(0) on an empty server list,
    // give undefined values that turn into empty objects and strings. The test for empty token and
    // endpoint below catches them all.
    const QJsonObject data =
        QJsonDocument::fromJson(sideReplyBody(reply, &ok)).object().value(QLatin1String("data")).toObject();
    const QString token = data.value(QLatin1String("token")).toString();
    const QString endpoint = data.value(QLatin1String("instanceServers"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QLatin1String("endpoint"))
                                 .toString();
    if (!token.isEmpty() && !endpoint.isEmpty()) {
        const QString url = kucoinSocketUrl(endpoint, token);
        if (url.isEmpty())
            logFormat(LogLevel::Warn, "CryptoDepthSession: KuCoin offered no usable wss endpoint - token not used");
        else
            kucoinUrl = url;
    }
    openSocket();
}

// Only WOO X and Backpack ask for snapshots, one request per symbol. The socket is opened right
// after sending, without waiting for the replies.
void CryptoDepthSession::requestRestSnapshots()
{
    const bool woox = venue == CryptoDepthVenue::Woox;
    if (woox || venue == CryptoDepthVenue::Backpack) {
        for (const QString& symbol : std::as_const(symbols)) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("symbol"), symbol);
            if (woox)
                query.addQueryItem(QStringLiteral("maxLevel"), QStringLiteral("50"));
            QNetworkReply* reply =
                sendRestRequest("GET", woox ? QStringLiteral("/v3/public/orderbook") : QStringLiteral("/api/v1/depth"),
                                query.toString(QUrl::FullyEncoded));
            // The symbol is captured by value because the reply finishes long after the loop.
            // Passing the session as context drops the connection if the session is destroyed
            // first.
            connect(reply, &QNetworkReply::finished, this,
                    [this, reply, symbol, woox] { onRestSnapshotFinished(reply, symbol, woox); });
        }
    }
    openSocket();
}

// WOO X wraps its book in "data" while Backpack puts it at the root. An outdated or failed reply
// leaves ok false and the book untouched; nothing is retried here.
void CryptoDepthSession::onRestSnapshotFinished(QNetworkReply* reply, const QString& symbol, bool underData)
{
    reply->deleteLater();
    bool ok = false;
    const QByteArray body = isCurrentRequest(reply) ? sideReplyBody(reply, &ok) : QByteArray();
    if (!ok)
        return;
    const QJsonObject root = QJsonDocument::fromJson(body).object();
    const QJsonObject book = underData ? root.value(QLatin1String("data")).toObject() : root;
    // The final true marks a snapshot, not a change to single levels. emitDepth follows so that
    // listeners see the book without waiting for the next socket message.
    applyLevels(symbol, jsonLevels(book.value(QLatin1String("bids")).toArray()),
                jsonLevels(book.value(QLatin1String("asks")).toArray()), true);
    emitDepth(symbol);
}

} // namespace veltrane
