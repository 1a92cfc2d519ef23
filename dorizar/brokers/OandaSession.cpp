#include "brokers/OandaSession.h"

#include "brokers/RequestTextChecks.h"
#include "brokers/SelfTestCheck.h"
#include "ui/Translate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaType>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

namespace veltrane {
namespace {

constexpr auto kErrorMessage = "errorMessage";

const QString& accountIdRefusedText()
{
    static const QString text =
        QStringLiteral("OANDA account id refused: only letters, digits, '-' and '_' are allowed");
    return text;
}

// The id goes into the request path as it is, so only a plain id gets there.
bool isPlainAccountId(const QString& id)
{
    for (const QChar c : id) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                           || c == QLatin1Char('_');
        if (!plain)
            return false;
    }
    return true;
}


QString secondsText(int ms)
{
    return QString::number(ms / 1000.0);
}

} // namespace

OandaSession::OandaSession(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QJsonObject>("QJsonObject");
}

OandaSession::~OandaSession()
{
    dropPendingReplies();
}

void OandaSession::connectAccount(const QString& newToken, const QString& newAccountId, bool newPractice,
                                  const QStringList& newInstruments)
{
    token = newToken;
    accountId = newAccountId.trimmed();
    practice = newPractice;
    instruments = newInstruments;
    status.reset();
    // Replies still out belong to the previous account; they must not count for this one.
    dropPendingReplies();

    emit statusChanged(QStringLiteral("Connecting…"));

    if (!isPlainAccountId(accountId)) {
        accountId.clear();
        emit errorOccurred(translate(accountIdRefusedText()));
    } else if (accountId.isEmpty()) {
        discoveryReply = sendRequest("GET", QStringLiteral("/v3/accounts"), {},
                                     [this](const QJsonObject& body, bool ok) { onAccountDiscovered(body, ok); });
    } else {
        fetchBoth();
    }

    frame_.startPolling([this] { fetchBoth(); });
}

void OandaSession::fetchBoth()
{
    fetchAccount();
    fetchPositions();
}

void OandaSession::fetchAccount()
{
    if (accountId.isEmpty() || (summaryReply && summaryReply->isRunning()))
        return;
    summaryReply = sendRequest("GET", QStringLiteral("/v3/accounts/%1/summary").arg(accountId), {},
                               [this](const QJsonObject& body, bool ok) { onAccountFetched(body, ok); });
}

void OandaSession::fetchPositions()
{
    if (accountId.isEmpty() || (positionsReply && positionsReply->isRunning()))
        return;
    positionsReply = sendRequest("GET", QStringLiteral("/v3/accounts/%1/openPositions").arg(accountId), {},
                                 [this](const QJsonObject& body, bool ok) {
                                     if (ok)
                                         emit positionUpdate(body);
                                 });
}

void OandaSession::onAccountDiscovered(const QJsonObject& body, bool ok)
{
    if (!ok)
        return;
    const QJsonArray accounts = body.value(QStringLiteral("accounts")).toArray();
    const QString id =
        accounts.isEmpty() ? QString() : accounts.first().toObject().value(QStringLiteral("id")).toString();
    if (!isPlainAccountId(id)) {
        emit errorOccurred(translate(accountIdRefusedText()));
        return;
    }
    accountId = id;
    if (accountId.isEmpty()) {
        emit errorOccurred(translate(QStringLiteral("no OANDA account found for this token")));
        return;
    }
    fetchBoth();
}

void OandaSession::onAccountFetched(const QJsonObject& body, bool ok)
{
    const QString changed = status.onAnswer(ok);
    if (!changed.isEmpty())
        emit statusChanged(changed);
    if (ok)
        emit accountUpdate(body.value(QStringLiteral("account")).toObject());
}

QNetworkReply* OandaSession::sendRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                                         Completion completion)
{
    const QUrl url = frame_.urlFor(practice ? kOandaPracticeHost : kOandaLiveHost, path);
    if (!isSafeSecretTransport(url)) {
        emit errorOccurred(translate(QStringLiteral("OANDA request refused: the token travels only over https")));
        completion({}, false);
        return nullptr;
    }
    if (holdsControlCharacters(token)) {
        emit errorOccurred(translate(QStringLiteral("OANDA request refused: the saved token contains control characters")));
        completion({}, false);
        return nullptr;
    }

    QNetworkRequest request = frame_.jsonRequest(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Accept-Datetime-Format", "RFC3339");

    const int timeoutMs = frame_.endpoint.requestTimeoutMs;
    return frame_.send(method, request, body, [this, timeoutMs, completion = std::move(completion)](
                                                  const RestSessionFrame::Reply& reply) {
        const QJsonObject replyBody = QJsonDocument::fromJson(reply.body).object();
        if (reply.error != QNetworkReply::NoError || reply.status < 200 || reply.status > 299) {
            QString reason;
            if (replyBody.contains(QLatin1String(kErrorMessage)))
                reason = replyBody.value(QLatin1String(kErrorMessage)).toString();
            else if (reply.status != 0)
                reason = QStringLiteral("HTTP %1").arg(reply.status);
            else if (reply.timedOut)
                reason = translate(QStringLiteral("OANDA request timed out after %1 s")).arg(secondsText(timeoutMs));
            else
                reason = reply.errorString;
            emit errorOccurred(reason);
            completion(replyBody, false);
            return;
        }
        if (replyBody.contains(QLatin1String(kErrorMessage))) {
            emit errorOccurred(replyBody.value(QLatin1String(kErrorMessage)).toString());
            completion(replyBody, false);
            return;
        }
        if (replyBody.contains(QStringLiteral("orderRejectTransaction"))) {
            const QJsonValue rejectReason =
                replyBody.value(QStringLiteral("orderRejectTransaction")).toObject().value(QStringLiteral("rejectReason"));
            emit errorOccurred(rejectReason.isString() ? rejectReason.toString() : translate(QStringLiteral("order rejected")));
            completion(replyBody, false);
            return;
        }
        completion(replyBody, true);
    });
}

void OandaSession::dropPendingReplies()
{
    frame_.drop({&discoveryReply, &summaryReply, &positionsReply});
}

QJsonObject buildOandaOrderBody(const QJsonObject& request)
{
    const bool isLimit = request.value(QStringLiteral("type")).toString().toLower() == QStringLiteral("limit");
    const bool isSell = request.value(QStringLiteral("side")).toString().toLower() == QStringLiteral("sell");
    const double magnitude = std::fabs(request.value(QStringLiteral("units")).toDouble());
    const double units = isSell && magnitude != 0 ? -magnitude : magnitude;

    QJsonObject order{
        {QStringLiteral("type"), isLimit ? QStringLiteral("LIMIT") : QStringLiteral("MARKET")},
        {QStringLiteral("instrument"), request.value(QStringLiteral("instrument")).toString()},
        {QStringLiteral("units"), QString::number(units, 'f', 0)},
        {QStringLiteral("timeInForce"), isLimit ? QStringLiteral("GTC") : QStringLiteral("FOK")},
        {QStringLiteral("positionFill"), QStringLiteral("DEFAULT")},
    };
    if (isLimit)
        order.insert(QStringLiteral("price"), QString::number(request.value(QStringLiteral("price")).toDouble(), 'f', 5));
    return QJsonObject{{QStringLiteral("order"), order}};
}

bool runOandaOrderShapeSelfTest(QString& report)
{
    bool allPassed = true;
    SelfTestContext context{allPassed, report};
    auto text = [](const QJsonObject& order, const char* key) { return order.value(QLatin1String(key)).toString(); };

    const QJsonObject market = buildOandaOrderBody(QJsonObject{{QStringLiteral("instrument"), QStringLiteral("EUR_USD")},
                                                               {QStringLiteral("side"), QStringLiteral("buy")},
                                                               {QStringLiteral("units"), 100},
                                                               {QStringLiteral("type"), QStringLiteral("market")}})
                                   .value(QStringLiteral("order"))
                                   .toObject();
    selfTestCheck(context, "market buy shape",
                  text(market, "type") == QStringLiteral("MARKET") && text(market, "units") == QStringLiteral("100")
                      && text(market, "timeInForce") == QStringLiteral("FOK")
                      && text(market, "positionFill") == QStringLiteral("DEFAULT")
                      && !market.contains(QStringLiteral("price")));

    const QJsonObject limit = buildOandaOrderBody(QJsonObject{{QStringLiteral("instrument"), QStringLiteral("USD_CAD")},
                                                              {QStringLiteral("side"), QStringLiteral("sell")},
                                                              {QStringLiteral("units"), 1000},
                                                              {QStringLiteral("type"), QStringLiteral("limit")},
                                                              {QStringLiteral("price"), 1.5}})
                                  .value(QStringLiteral("order"))
                                  .toObject();
    selfTestCheck(context, "limit sell signed-units + price",
                  text(limit, "units") == QStringLiteral("-1000") && text(limit, "type") == QStringLiteral("LIMIT")
                      && text(limit, "timeInForce") == QStringLiteral("GTC")
                      && text(limit, "price") == QStringLiteral("1.50000"));

    report += QStringLiteral("RESULT: %1\n").arg(allPassed ? QStringLiteral("ALL PASS") : QStringLiteral("FAILURES"));
    return allPassed;
}

} // namespace veltrane
