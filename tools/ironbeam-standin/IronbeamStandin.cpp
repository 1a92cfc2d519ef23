/*
 * Plays a broker's sign-in, stream and depth subscription endpoints by registering handlers on a
 * GatewayStandin. A client signs in for a token, creates a stream with it, opens the stream's
 * socket and subscribes by the stream's id; the two GET routes check the token. The handlers run
 * on the gateway's thread and share State with the test's thread, so both sides take its mutex.
 * Settings made by the test are read at each request and so apply from the next one on.
 */
#include "IronbeamStandin.h"

#include "TestCa.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QThread>
#include <QUrlQuery>

#include <mutex>
#include <set>

namespace veltrane::testing {

// Shared by the handlers, which each hold a shared_ptr to it, and by the members the test calls.
// Everything in it is read and written under mutex.
struct IronbeamStandin::State {
    mutable std::mutex mutex;
    // An HTTP status to answer with, here and in subscribeFailure; 0 means the normal answer.
    unsigned signInFailure = 0;
    unsigned subscribeFailure = 0;
    bool omitStreamId = false;
    int signIns = 0;
    int streamCreations = 0;
    // Counts accepted sign-ins only and numbers the tokens: after one refused and one accepted
    // sign-in, signIns is 2 and the token is "tok-1".
    int tokensIssued = 0;
    std::string token;  // the newest
    std::set<std::string> issued;
    std::vector<std::string> subscriptions;

    // Every token handed out stays good: a request of the last sign-in may still be on its way.
    bool authorized(const GatewayStandin::Request& request) const {
        // The caller must hold the mutex, as issued is read here and a std::mutex cannot be locked
        // twice by one thread. Header names are stored in lower case, hence the key; the "Bearer "
        // prefix must match exactly.
        const auto header = request.headers.find("authorization");
        const std::string bearer = "Bearer ";
        return header != request.headers.end() && header->second.rfind(bearer, 0) == 0 &&
               issued.count(header->second.substr(bearer.size())) != 0;
    }
};

namespace {

GatewayStandin::Reply ironbeamJson(unsigned status, const QJsonObject& body) {
    return GatewayStandin::Reply::with(status, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString());
}

// Percent escapes are decoded, so "symbols=a%2Cb" gives "a,b"; a missing key gives an empty
// string.
std::string ironbeamQueryValue(const std::string& query, const char* key) {
    return QUrlQuery(QString::fromStdString(query))
        .queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded)
        .toStdString();
}

}  // namespace

// The gateway is built with TLS on and the shared test certificate, then given its three routes.
// Its WebSocket path is set last, through refuseStream(false).
IronbeamStandin::IronbeamStandin()
    : state_(std::make_shared<State>()),
      gateway_(GatewayStandin::Options{true, sharedTestCa().serverCert, sharedTestCa().serverKey}) {
    auto state = state_;
    gateway_.route("POST", "/v2/auth", [state](const GatewayStandin::Request& request) {
        std::lock_guard lock(state->mutex);
        // Counted before any check, so refused and failed sign-ins show in signIns() too.
        ++state->signIns;
        if (state->signInFailure != 0) return ironbeamJson(state->signInFailure, {});
        // A body that is not a JSON object gives an empty one here, and so fails the comparison
        // below.
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
        const bool accepted = body.value("username").toString() == QLatin1String(kUsername) &&
                              body.value("password").toString() == QLatin1String(kPassword) &&
                              body.value("apikey").toString() == QLatin1String(kApiKey);
        // Wrong credentials come back as HTTP 200 with status "ERROR", so a client has to look at
        // the body; a bare HTTP failure is what failSignIn produces.
        if (!accepted) return ironbeamJson(200, {{"status", "ERROR"}, {"message", "Invalid credentials"}});
        state->token = "tok-" + std::to_string(++state->tokensIssued);
        state->issued.insert(state->token);
        return ironbeamJson(200, {{"status", "OK"}, {"token", QString::fromStdString(state->token)}});
    });
    gateway_.route("GET", "/v2/stream/create", [state](const GatewayStandin::Request& request) {
        std::lock_guard lock(state->mutex);
        // Authorization comes first, so a request without a good token gets 401 whatever
        // omitStreamId says.
        if (!state->authorized(request)) return ironbeamJson(401, {{"message", "Unauthorized"}});
        // Returns before the count, so streamCreations() counts only answers that carried an id.
        if (state->omitStreamId) return ironbeamJson(200, {{"status", "OK"}});
        ++state->streamCreations;
        return ironbeamJson(200, {{"status", "OK"}, {"streamId", kStreamId}});
    });
    // The id is part of the routed path, so a subscription for another id finds no route and gets
    // the gateway's 404.
    gateway_.route("GET", std::string("/v2/market/depths/subscribe/") + kStreamId,
                   [state](const GatewayStandin::Request& request) {
                       std::lock_guard lock(state->mutex);
                       if (!state->authorized(request)) return ironbeamJson(401, {{"message", "Unauthorized"}});
                       if (state->subscribeFailure != 0) return ironbeamJson(state->subscribeFailure, {});
                       // Recorded only after both checks, so a refused subscription does not count
                       // towards waitForSubscriptions.
                       state->subscriptions.push_back(ironbeamQueryValue(request.query, "symbols"));
                       return ironbeamJson(200, {{"status", "OK"}});
                   });
    refuseStream(false);
}

IronbeamStandin::~IronbeamStandin() = default;

void IronbeamStandin::trustTestCaInQt() {
    QFile file(QString::fromStdString(sharedTestCa().caCert));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QList<QSslCertificate> ca = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> trusted = config.caCertificates();
    // Calling this repeatedly does not add the certificate twice. An unreadable or empty file
    // leaves Qt's configuration as it was.
    if (ca.isEmpty() || trusted.contains(ca.first())) return;
    trusted.append(ca);
    config.setCaCertificates(trusted);
    QSslConfiguration::setDefaultConfiguration(config);
}

std::string IronbeamStandin::host() const { return "127.0.0.1:" + std::to_string(gateway_.port()); }

void IronbeamStandin::failSignIn(unsigned httpStatus) {
    std::lock_guard lock(state_->mutex);
    state_->signInFailure = httpStatus;
}

void IronbeamStandin::failSubscriptions(unsigned httpStatus) {
    std::lock_guard lock(state_->mutex);
    state_->subscribeFailure = httpStatus;
}

void IronbeamStandin::omitStreamId(bool omit) {
    std::lock_guard lock(state_->mutex);
    state_->omitStreamId = omit;
}

// Sets the gateway's WebSocket options anew: status 0 lets the upgrade through, and pings are
// answered in both cases.
void IronbeamStandin::refuseStream(bool refuse) {
    gateway_.acceptWebSockets({std::string("/v2/stream/") + kStreamId, refuse ? 403u : 0u, true});
}

int IronbeamStandin::signIns() const {
    std::lock_guard lock(state_->mutex);
    return state_->signIns;
}

int IronbeamStandin::streamCreations() const {
    std::lock_guard lock(state_->mutex);
    return state_->streamCreations;
}

std::vector<std::string> IronbeamStandin::subscriptions() const {
    std::lock_guard lock(state_->mutex);
    return state_->subscriptions;
}

// Spins the caller's event loop: the session under test lives on that thread.
bool IronbeamStandin::waitForSubscriptions(std::size_t count, std::chrono::milliseconds timeout) const {
    const QDeadlineTimer deadline(timeout.count());
    // The count is checked before the deadline, so enough subscriptions already recorded give true
    // even with a timeout of zero. Each check takes and releases the lock, leaving the handler
    // free to record.
    while (subscriptions().size() < count) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from taking a whole core.
        QThread::msleep(1);
    }
    return true;
}

// Taken from the query of the upgrade request, so a test can compare it with issuedToken().
std::string IronbeamStandin::lastStreamToken() const {
    const auto upgrade = gateway_.lastUpgrade();
    return upgrade ? ironbeamQueryValue(upgrade->query, "token") : std::string();
}

// Empty until a sign-in has been accepted.
std::string IronbeamStandin::issuedToken() const {
    std::lock_guard lock(state_->mutex);
    return state_->token;
}

int IronbeamStandin::streamConnections() const { return gateway_.webSocketConnections(); }
bool IronbeamStandin::sendStreamText(std::string text) { return gateway_.sendText(std::move(text)); }
bool IronbeamStandin::dropStream() { return gateway_.dropSocket(); }
int IronbeamStandin::streamPings() const { return gateway_.pingsReceived(); }

}  // namespace veltrane::testing
