/*
 * Each public fetch builds one GET, and sendRequest alone checks the transport and the keys,
 * attaches the headers and sorts the outcome into success or failure. Results go back through a
 * completion callback and leave as signals. The account answer also drives the connection status,
 * while a failed positions request shows up only as an error. Connecting drops the old replies and
 * wipes the old secret before the new keys are stored, and destruction does the same two steps.
 * The order-body builder and its self-test at the end are free functions that use no session
 * state.
 */
#include "brokers/AlpacaSession.h"

#include "brokers/RequestTextChecks.h"
#include "brokers/SecretWipe.h"
#include "brokers/SelfTestCheck.h"
#include "ui/Translate.h"

#include <QJsonArray>
#include <QMetaType>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Registering QJsonObject by name lets signals that carry it be delivered across threads through
// queued connections.
AlpacaSession::AlpacaSession(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QJsonObject>("QJsonObject");
}

AlpacaSession::~AlpacaSession()
{
    // Replies go first because their callbacks capture this session and would run against a
    // destroyed object.
    dropPendingReplies();
    wipeSecretKey();
}

void AlpacaSession::connectToBroker(const QString& newKeyId, const QByteArray& newSecretKey, bool newPaper,
                                    const QStringList& newSymbols)
{
    // Replies still out carry the old keys and belong to the old account.
    dropPendingReplies();
    // The wipe must come before the assignment below, which would otherwise let go of the old
    // buffer with its bytes intact.
    wipeSecretKey();
    keyId = newKeyId;
    // A buffer of our own, never shared, so the wipe reaches the bytes it means.
    secretKey = QByteArray(newSecretKey.constData(), newSecretKey.size());
    paper = newPaper;
    symbols = newSymbols;
    status.reset();

    // Emitted before the first fetch because a refused request completes inside the call itself;
    // in the other order "Connecting…" could overwrite the status of that failure.
    emit statusChanged(QStringLiteral("Connecting…"));
    fetchBoth();
    frame_.startPolling([this] { fetchBoth(); });
}

void AlpacaSession::fetchBoth()
{
    fetchAccount();
    fetchPositions();
}

void AlpacaSession::fetchAccount()
{
    // When a request is refused, sendRequest returns null and the pointer stays empty, so the next
    // poll tries again.
    if (accountReply && accountReply->isRunning())
        return;
    accountReply = sendRequest("GET", QStringLiteral("/v2/account"), {},
                               [this](const QJsonDocument& reply, bool ok) { onAccountFetched(reply, ok); });
}

// The array is wrapped under "items" because the signal carries an object; alpacaPositionRows
// reads the rows from that same key. On failure nothing is emitted here, so listeners keep the
// positions they last received.
void AlpacaSession::fetchPositions()
{
    if (positionsReply && positionsReply->isRunning())
        return;
    positionsReply = sendRequest("GET", QStringLiteral("/v2/positions"), {}, [this](const QJsonDocument& reply, bool ok) {
        if (ok)
            emit positionUpdate(QJsonObject{{QStringLiteral("items"), reply.isArray() ? reply.array() : QJsonArray()}});
    });
}

void AlpacaSession::onAccountFetched(const QJsonDocument& reply, bool ok)
{
    // An empty text means the status has not changed, so steady polling does not repeat the same
    // signal every round.
    const QString changed = status.onAnswer(ok);
    if (!changed.isEmpty())
        emit statusChanged(changed);
    if (ok)
        emit accountUpdate(reply.object());
}

// The completion runs exactly once on a refusal, before this function returns null, so callers
// must cope with a callback that fires synchronously. Otherwise it runs from the reply handler.
QNetworkReply* AlpacaSession::sendRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                                          Completion completion)
{
    const QUrl url = frame_.urlFor(paper ? kAlpacaPaperHost : kAlpacaLiveHost, path);
    if (!isSafeSecretTransport(url)) {
        emit errorOccurred(translate(QStringLiteral("Alpaca request refused: the keys travel only over https")));
        completion({}, false);
        return nullptr;
    }
    const QByteArray keyIdBytes = keyId.toUtf8();
    // The check covers the very bytes that go into the headers. A line break inside a header value
    // would end that header early and turn the rest into another one.
    if (holdsControlCharacters(keyIdBytes) || holdsControlCharacters(secretKey)) {
        emit errorOccurred(translate(QStringLiteral("Alpaca request refused: the saved keys contain control characters")));
        completion({}, false);
        return nullptr;
    }

    QNetworkRequest request = frame_.jsonRequest(url);
    request.setRawHeader("APCA-API-KEY-ID", keyIdBytes);
    // A copy per request: the session's own buffer stays unshared, so its wipe detaches nothing.
    request.setRawHeader("APCA-API-SECRET-KEY", QByteArray(secretKey.constData(), secretKey.size()));

    // Read once and captured, so the error names the limit in force when the request left, even if
    // the endpoint changes meanwhile: 2500 ms reads as 2.5 s.
    const int timeoutMs = frame_.endpoint.requestTimeoutMs;
    return frame_.send(method, request, body,
                       [this, timeoutMs, completion = std::move(completion)](const RestSessionFrame::Reply& reply) {
                           const QJsonDocument document = QJsonDocument::fromJson(reply.body);
                           // Status 0 counts as a failure, and so does 400 or above; 200 succeeds
                           // and 403 fails.
                           if (reply.status != 0 && reply.status < 400) {
                               completion(document, true);
                               return;
                           }
                           // The broker's own message wins over the timeout text, and that over
                           // the transport's error string. A body that is not a JSON object yields
                           // an empty object here, so the choice falls through to the other two.
                           const QJsonValue message = document.object().value(QStringLiteral("message"));
                           QString reason;
                           if (message.isString())
                               reason = message.toString();
                           else if (reply.timedOut)
                               reason = translate(QStringLiteral("Alpaca request timed out after %1 s")).arg(timeoutMs / 1000.0);
                           else
                               reason = reply.errorString;
                           emit errorOccurred(reason);
                           completion(document, false);
                       });
}

void AlpacaSession::dropPendingReplies()
{
    frame_.drop({&accountReply, &positionsReply});
}

void AlpacaSession::wipeSecretKey()
{
    wipeSecretBytes(secretKey);
}

// A request of type "limit", in whatever letter case, gives a limit order, and other types become
// "market". Quantity and price are sent as texts. The sign of the quantity is dropped because the
// side carries the direction: -10 becomes "10". A price of 400 becomes "400.00", and a missing
// time in force becomes "day".
QJsonObject buildAlpacaOrderBody(const QJsonObject& request)
{
    const bool isLimit = request.value(QStringLiteral("type")).toString().toLower() == QStringLiteral("limit");
    const QJsonValue tif = request.value(QStringLiteral("tif"));
    QJsonObject body{
        {QStringLiteral("symbol"), request.value(QStringLiteral("symbol")).toString()},
        {QStringLiteral("qty"), QString::number(std::fabs(request.value(QStringLiteral("qty")).toDouble()), 'g', 10)},
        {QStringLiteral("side"), request.value(QStringLiteral("side")).toString().toLower()},
        {QStringLiteral("type"), isLimit ? QStringLiteral("limit") : QStringLiteral("market")},
        {QStringLiteral("time_in_force"), tif.isString() ? tif.toString() : QStringLiteral("day")},
    };
    if (isLimit)
        body.insert(QStringLiteral("limit_price"),
                    QString::number(request.value(QStringLiteral("price")).toDouble(), 'f', 2));
    return body;
}

bool runAlpacaOrderShapeSelfTest(QString& report)
{
    bool allPassed = true;
    // The context refers to both locals, so a failed check clears allPassed directly.
    SelfTestContext context{allPassed, report};
    // A missing key reads as an empty text, so an absent field fails its comparison.
    auto text = [](const QJsonObject& body, const char* key) { return body.value(QLatin1String(key)).toString(); };

    const QJsonObject market = buildAlpacaOrderBody(QJsonObject{{QStringLiteral("symbol"), QStringLiteral("AAPL")},
                                                                {QStringLiteral("side"), QStringLiteral("buy")},
                                                                {QStringLiteral("qty"), 10},
                                                                {QStringLiteral("type"), QStringLiteral("market")}});
    selfTestCheck(context, "market buy shape",
                  text(market, "symbol") == QStringLiteral("AAPL") && text(market, "qty") == QStringLiteral("10")
                      && text(market, "side") == QStringLiteral("buy") && text(market, "type") == QStringLiteral("market")
                      && text(market, "time_in_force") == QStringLiteral("day")
                      && !market.contains(QStringLiteral("limit_price")));

    const QJsonObject limit = buildAlpacaOrderBody(QJsonObject{{QStringLiteral("symbol"), QStringLiteral("MSFT")},
                                                               {QStringLiteral("side"), QStringLiteral("sell")},
                                                               {QStringLiteral("qty"), 5},
                                                               {QStringLiteral("type"), QStringLiteral("limit")},
                                                               {QStringLiteral("price"), 400}});
    selfTestCheck(context, "limit sell + limit_price",
                  text(limit, "type") == QStringLiteral("limit") && text(limit, "limit_price") == QStringLiteral("400.00")
                      && text(limit, "side") == QStringLiteral("sell"));

    report += QStringLiteral("RESULT: %1\n").arg(allPassed ? QStringLiteral("ALL PASS") : QStringLiteral("FAILURES"));
    return allPassed;
}

} // namespace veltrane
