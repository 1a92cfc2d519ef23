/*
 * Runs one engine client for a tastytrade login, from sign-in to teardown, and turns its events
 * into Qt signals. connectToBroker builds the request and hands it to start_; onClientStarted
 * takes the outcome, either a handle kept in handle_ or a reason kept in lastError_. The subscribe
 * calls need that handle and refuse without it, while events arrive separately through
 * onUnknownEvent. password_ holds the password between sign-ins and is wiped when it is replaced
 * or the session ends.
 */
#include "brokers/TastytradeSession.h"

#include "brokers/EngineEventSupport.h"
#include "brokers/SecretWipe.h"
#include "services/Logger.h"

#include "veltrane/brokers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <memory>
#include <utility>

namespace veltrane {

namespace {

constexpr QLatin1String kTastytradeEventPrefix("tastytrade.");
constexpr char kBroker[] = "Tastytrade";

// The sign-in request: `config` with a "password" member, escaped as JSON text, added
// last. Every temporary that held the password is wiped.
QByteArray requestWithPassword(const QJsonObject& config, const QString& password)
{
    QByteArray request = QJsonDocument(config).toJson(QJsonDocument::Compact);
    QByteArray utf8 = password.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size() * 6);  // the longest escape: no growth, no unwiped old buffer
    for (const char c : std::as_const(utf8)) {
        // char may be signed: without the cast a UTF-8 byte such as 0xc3 would compare as
        // negative, fall below 0x20 and be escaped as a control byte.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped.append('\\').append(c);
        } else if (byte < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            escaped.append("\\u00").append(kHex[byte >> 4]).append(kHex[byte & 0xf]);
        } else {
            escaped.append(c);
        }
    }
    wipeSecretBytes(utf8);
    request.chop(1);  // the closing brace
    // The fixed text takes at most 15 characters, 13 before the password and 2 after it, so 16 is
    // enough. The room is reserved before the password goes in, so appending never moves it to a
    // second buffer.
    request.reserve(request.size() + escaped.size() + 16);
    // An empty config is only { after the chop and takes no comma; {"login":"x" needs one.
    request.append(request.endsWith('{') ? "\"password\":\"" : ",\"password\":\"").append(escaped).append("\"}");
    wipeSecretBytes(escaped);
    return request;
}

} // namespace

TastytradeSession::TastytradeSession(QString login, QString password, QString baseUrl, EventDispatcher* dispatcher,
                                     QObject* parent)
    : QObject(parent), login_(std::move(login)), password_(std::move(password)), baseUrl_(std::move(baseUrl)),
      dispatcher_(dispatcher)
{
    // Signing in does not use the dispatcher, so connectFinished still comes without one.
    if (!dispatcher_) {
        logFormat(LogLevel::Warn, "TastytradeSession constructed without an EventDispatcher — no chain or status "
                                  "signals will be delivered.");
        return;
    }
    connect(dispatcher_, &EventDispatcher::unknownEvent, this, &TastytradeSession::onUnknownEvent);
}

TastytradeSession::~TastytradeSession()
{
    // The start's completion captures `this`, so it is given up before anything else is torn down.
    start_.abandon();
    // handle_ is already null when the free call begins, so nothing that runs during it can pick
    // up the dying handle.
    if (handle_)
        veltrane_tastytrade_client_free(std::exchange(handle_, nullptr));
    wipeSecretText(password_);
}

void TastytradeSession::setPassword(QString password)
{
    // A sign-in under way keeps its own request buffer and is not affected.
    wipeSecretText(password_);
    password_ = std::move(password);
}

bool TastytradeSession::connectToBroker()
{
    const QString login = login_.trimmed();
    // Tested before the existing client, so blank credentials are refused even when signed in.
    // Only the login is trimmed: spaces count as part of a password.
    if (login.isEmpty() || password_.isEmpty()) {
        lastError_ = QStringLiteral("Login and password are required");
        return false;
    }
    // This call starts nothing and emits nothing; connectFinished belongs to the start that is
    // already under way or done.
    if (handle_ || start_.running())
        return true;
    QJsonObject config{{QLatin1String("login"), login}};
    const QString baseUrl = baseUrl_.trimmed();
    if (!baseUrl.isEmpty())
        config.insert(QLatin1String("base_url"), baseUrl);
    // The password is spliced in by hand: a JSON value would keep a copy nobody can wipe.
    // One unshared buffer, so that the wipe after the call reaches the bytes the engine read.
    auto request = std::make_shared<QByteArray>(requestWithPassword(config, password_));
    // The work captures the request and not the session, so it reads no session state while off
    // the GUI thread.
    start_.start(
        this,
        [request](TastytradeHandle** handle) {
            const int32_t result = veltrane_tastytrade_client_new(request->constData(), handle);
            // The request holds the password: do not leave it in freed memory.
            request->fill('\0');
            return result;
        },
        "veltrane_tastytrade_client_new", [](TastytradeHandle* handle) { veltrane_tastytrade_client_free(handle); },
        [this](TastytradeHandle* handle, const QString& failure) { onClientStarted(handle, failure); });
    return true;
}

void TastytradeSession::onClientStarted(TastytradeHandle* handle, const QString& failure)
{
    // The reason is kept before the signal, so a slot can read lastError() at once.
    if (!handle) {
        keepSessionFailure(lastError_, kBroker, failure);
        emit connectFinished(false);
        return;
    }
    // Stored before the signals, so a slot on either of them can already subscribe.
    handle_ = handle;
    emit statusChanged(QString::fromLatin1(kEngineClientConnected));
    emit connectFinished(true);
}

bool TastytradeSession::isConnected() const
{
    return handle_ && veltrane_tastytrade_client_get_status(handle_) == 2;
}

bool TastytradeSession::subscribeAccount()
{
    if (!handle_) {
        lastError_ = QString::fromLatin1(kOfflineText);
        return false;
    }
    if (veltrane_tastytrade_subscribe_account(handle_) != 0) {
        reportFfiError("veltrane_tastytrade_subscribe_account");
        return false;
    }
    return true;
}

bool TastytradeSession::subscribeOptions(const QString& symbol)
{
    if (!handle_) {
        lastError_ = QString::fromLatin1(kOfflineText);
        return false;
    }
    const QString trimmed = symbol.trimmed();
    if (trimmed.isEmpty()) {
        lastError_ = QStringLiteral("Symbol is required");
        return false;
    }
    // " spy " goes out as {"symbol":"SPY"}.
    const QByteArray request =
        QJsonDocument(QJsonObject{{QLatin1String("symbol"), trimmed.toUpper()}}).toJson(QJsonDocument::Compact);
    if (veltrane_tastytrade_subscribe_options(handle_, request.constData()) != 0) {
        reportFfiError("veltrane_tastytrade_subscribe_options");
        return false;
    }
    return true;
}

void TastytradeSession::reportFfiError(const char* functionName)
{
    keepEngineFailure(lastError_, kBroker, functionName);
}

void TastytradeSession::onUnknownEvent(const QString& eventType, const QByteArray& payload)
{
    const std::optional<OwnEngineEvent> own = ownEngineEvent(eventType, payload, kTastytradeEventPrefix);
    if (!own)
        return;
    const QStringView kind = own->kind;
    // A reference into `own`, which therefore has to live until the dispatch below is done.
    const QJsonObject& event = own->event;

    // The chain is passed on as the raw payload, unparsed. An account event without balances or
    // positions gives an empty object or array.
    if (kind == QLatin1String("option_chain"))
        emit optionChainReceived(textMember(event, QLatin1String("underlying")), payload);
    else if (kind == QLatin1String("account"))
        emit accountReceived(textMember(event, QLatin1String("account_number")),
                             event.value(QLatin1String("balances")).toObject(),
                             event.value(QLatin1String("positions")).toArray());
    else if (kind == QLatin1String("status"))
        emit statusChanged(textMember(event, QLatin1String("status")));
    else if (kind == QLatin1String("error"))
        emit errorOccurred(engineErrorReason(event));
    else
        logFormat(LogLevel::Warn, "Unrecognized tastytrade event type: {}", eventType.toStdString());
}

} // namespace veltrane
