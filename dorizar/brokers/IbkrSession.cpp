/*
 * Owns one engine client and bridges it to Qt: requests go down through the veltrane_ibkr_ C
 * functions, and results come back later as dispatcher events. connectToBroker hands the client's
 * creation to start_, and onClientStarted stores the finished handle in handle_, which the
 * requests need and disconnectFromBroker frees. A non-zero result from a request is kept in
 * lastError_. onUnknownEvent picks out this session's events by prefix and client id and emits the
 * matching signal. A null handle_ means offline, whether or not a start is under way.
 */
#include "brokers/IbkrSession.h"

#include "brokers/EngineEventSupport.h"
#include "services/Logger.h"

#include "veltrane/brokers.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <utility>

namespace veltrane {

namespace {

constexpr QLatin1String kIbkrEventPrefix("ibkr.");
constexpr char kBroker[] = "IBKR";
constexpr char kDisconnected[] = "disconnected";

QByteArray compact(const QJsonObject& request)
{
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

// Status and depth name the engine client they came from: after an account switch the
// old client's last "disconnected" must not reach the new session. Without a client of
// its own a session owns none of them.
bool fromAnotherClient(const QJsonObject& event, const IbkrHandle* own)
{
    const QJsonValue id = event.value(QLatin1String("client_id"));
    // An event without a client_id cannot be tied to any client, so it is let through.
    if (id.isUndefined())
        return false;
    const uint64_t ownId = veltrane_ibkr_client_id(own);
    // An own id of 0 makes every event that carries an id foreign. A fraction such as 7.5 turns
    // into -1 here and so does not match an own id of 7.
    return ownId == 0 || !id.isDouble() || id.toInteger(-1) != static_cast<qint64>(ownId);
}

} // namespace

IbkrSession::IbkrSession(IbkrSessionConfig config, EventDispatcher* dispatcher, QObject* parent)
    : QObject(parent), config_(std::move(config)), dispatcher_(dispatcher)
{
    if (!dispatcher_) {
        logFormat(LogLevel::Warn, "IbkrSession constructed without an EventDispatcher — no depth or status signals "
                                  "will be delivered until a dispatcher is wired in.");
        return;
    }
    connect(dispatcher_, &EventDispatcher::unknownEvent, this, &IbkrSession::onUnknownEvent);
}

IbkrSession::~IbkrSession()
{
    // The start's completion callback captures this, so the start is given up first. Freeing a
    // live client then still emits a last "disconnected" from inside the destructor.
    start_.abandon();
    disconnectFromBroker();
}

bool IbkrSession::connectToBroker()
{
    const QString account = config_.accountId.trimmed();
    if (account.isEmpty()) {
        lastError_ = QStringLiteral("Account id is required to connect");
        return false;
    }
    // A repeated call is no error, but it starts nothing, so it brings no connectFinished of its
    // own.
    if (handle_ || start_.running())
        return true;
    const QByteArray request =
        compact(QJsonObject{{QLatin1String("gateway_url"), config_.gatewayUrl}, {QLatin1String("account_id"), account}});
    // The request bytes are captured by value because the start can outlast this call.
    start_.start(
        this, [request](IbkrHandle** handle) { return veltrane_ibkr_client_new(request.constData(), handle); },
        "veltrane_ibkr_client_new", [](IbkrHandle* handle) { veltrane_ibkr_client_free(handle); },
        [this](IbkrHandle* handle, const QString& failure) { onClientStarted(handle, failure); });
    return true;
}

void IbkrSession::onClientStarted(IbkrHandle* handle, const QString& failure)
{
    if (!handle) {
        keepSessionFailure(lastError_, kBroker, failure);
        emit connectFinished(false);
        return;
    }
    handle_ = handle;
    // handle_ is set before either signal, so a slot can subscribe at once.
    emit statusChanged(QString::fromLatin1(kEngineClientConnected));
    emit connectFinished(true);
}

void IbkrSession::disconnectFromBroker()
{
    if (!handle_)
        return;
    // handle_ is already null when the free runs, so a second call finds nothing to free.
    veltrane_ibkr_client_free(std::exchange(handle_, nullptr));
    emit statusChanged(QString::fromLatin1(kDisconnected));
}

QString IbkrSession::requestSymbol(const QString& symbol)
{
    if (!handle_) {
        lastError_ = QString::fromLatin1(kOfflineText);
        return {};
    }
    const QString trimmed = symbol.trimmed();
    if (trimmed.isEmpty())
        lastError_ = QStringLiteral("Symbol is required");
    return trimmed;
}

bool IbkrSession::subscribeDepth(const QString& symbol, int64_t conid, const QString& exchange)
{
    const QString trimmed = requestSymbol(symbol);
    if (trimmed.isEmpty())
        return false;
    // requestSymbol returns an empty text without a client, so handle_ is not null from here on.
    QJsonObject request{{QLatin1String("symbol"), trimmed}};
    if (conid > 0)
        request.insert(QLatin1String("conid"), static_cast<qint64>(conid));
    const QString trimmedExchange = exchange.trimmed();
    // A blank exchange falls back to the configured one: " ES " with conid 0, exchange " " and a
    // configured "CME" sends {"exchange":"CME","symbol":"ES"}. With neither set, the member is
    // left out.
    const QString venue = trimmedExchange.isEmpty() ? config_.exchange : trimmedExchange;
    if (!venue.isEmpty())
        request.insert(QLatin1String("exchange"), venue);
    if (veltrane_ibkr_subscribe_depth(handle_, compact(request).constData()) != 0) {
        reportFfiError("veltrane_ibkr_subscribe_depth");
        return false;
    }
    return true;
}

bool IbkrSession::subscribeOptions(const QString& symbol)
{
    const QString trimmed = requestSymbol(symbol);
    if (trimmed.isEmpty())
        return false;
    // Unlike the depth request, this one is upper-cased: " spy " is sent as "SPY".
    const QByteArray request = compact(QJsonObject{{QLatin1String("symbol"), trimmed.toUpper()}});
    if (veltrane_ibkr_subscribe_options(handle_, request.constData()) != 0) {
        reportFfiError("veltrane_ibkr_subscribe_options");
        return false;
    }
    return true;
}

bool IbkrSession::subscribeAccount()
{
    if (!handle_) {
        lastError_ = QString::fromLatin1(kOfflineText);
        return false;
    }
    if (veltrane_ibkr_subscribe_account(handle_) != 0) {
        reportFfiError("veltrane_ibkr_subscribe_account");
        return false;
    }
    return true;
}

void IbkrSession::unsubscribeDepth()
{
    // Without a client this does nothing and leaves lastError_ alone; an engine failure shows only
    // there, as nothing is returned.
    if (handle_ && veltrane_ibkr_unsubscribe_depth(handle_) != 0)
        reportFfiError("veltrane_ibkr_unsubscribe_depth");
}

void IbkrSession::unsubscribeOptions()
{
    if (handle_ && veltrane_ibkr_unsubscribe_options(handle_) != 0)
        reportFfiError("veltrane_ibkr_unsubscribe_options");
}

bool IbkrSession::isConnected() const
{
    // Having a handle is not enough: the client exists before, and also after, its status is 2.
    return handle_ && veltrane_ibkr_client_get_status(handle_) == 2;
}

int IbkrSession::connectionState() const
{
    if (!handle_)
        return start_.running() ? 1 : 0;
    const int32_t status = veltrane_ibkr_client_get_status(handle_);
    return status >= 0 && status <= 2 ? status : -1;
}

void IbkrSession::reportFfiError(const char* functionName)
{
    keepEngineFailure(lastError_, kBroker, functionName);
}

void IbkrSession::onUnknownEvent(const QString& eventType, const QByteArray& payload)
{
    const std::optional<OwnEngineEvent> own = ownEngineEvent(eventType, payload, kIbkrEventPrefix);
    if (!own)
        return;
    const QStringView kind = own->kind;
    const QJsonObject& event = own->event;
    // Option chains and errors are not matched against the client and pass on whatever id they
    // carry.
    if ((kind == QLatin1String("market_depth") || kind == QLatin1String("status") || kind == QLatin1String("account"))
        && fromAnotherClient(event, handle_))
        return;

    // Depth goes out parsed, an option chain as the untouched payload bytes. An account event
    // whose summary or positions are missing, or of another type, delivers an empty object or
    // array instead of an error.
    if (kind == QLatin1String("market_depth"))
        emit marketDepthReceived(textMember(event, QLatin1String("symbol")), event);
    else if (kind == QLatin1String("option_chain"))
        emit optionChainReceived(textMember(event, QLatin1String("underlying")), payload);
    else if (kind == QLatin1String("account"))
        emit accountReceived(event.value(QLatin1String("summary")).toObject(),
                             event.value(QLatin1String("positions")).toArray());
    else if (kind == QLatin1String("status"))
        emit statusChanged(textMember(event, QLatin1String("status")));
    else if (kind == QLatin1String("error"))
        emit errorOccurred(engineErrorReason(event));
    else
        logFormat(LogLevel::Warn, "Unrecognized ibkr event type: {}", eventType.toStdString());
}

} // namespace veltrane
