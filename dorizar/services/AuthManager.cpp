/*
 * Holds the user's session and keeps it alive: tokens come in from a pasted code, a browser
 * handoff, the keychain or a refresh reply, and go out through setSessionToken, the signals and
 * the credential store. One single-shot timer drives the refreshing; each outcome of a refresh
 * starts it again, except a second 401, which signs the user out. A generation counter that moves
 * at every setToken lets a late keychain answer be recognised and dropped. The methods change
 * shared members without locks, so they rely on running on one thread.
 */
#include "services/AuthManager.h"

#include "services/BackendAddress.h"
#include "services/BackendService.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/CredentialStore.h"
#include "services/KeychainWriter.h"
#include "services/Logger.h"
#include "services/ReplyBodyCap.h"
#include "services/SessionToken.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <limits>

namespace veltrane {
namespace {

// One switch for the whole process, shared by every AuthManager. It is tested at each store,
// erase, load and refresh, so setting it takes effect from the next such call.
std::atomic<bool> gKeychainSealed{false};

// Waits in seconds used by scheduleRefresh: the first is for a token with no usable remaining
// life, the second is how long before expiry to refresh, and the last two bound the result.
constexpr int64_t kUnreadableTokenDelaySecs = 240;
constexpr int64_t kRefreshLeadSecs = 120;
constexpr int64_t kMinimumDelaySecs = 30;
constexpr int64_t kMaximumDelaySecs = 86400;

const QString kWebAddressText = QStringLiteral(
    "That's a web address, not a sign-in code. Copy the whole http://127.0.0.1… address the browser ended on — "
    "or paste the code itself.");
const QString kNoCodeInAddressText = QStringLiteral(
    "That address carries no sign-in code — copy the FULL address from the browser's address bar, everything "
    "after the ? included.");
const QString kBadShapeText = QStringLiteral(
    "That doesn't look like a sign-in code. Paste the whole code, exactly as issued — it has two dots in it.");
const QString kUnreadableText =
    QStringLiteral("I can't read that code — it looks incomplete or altered. Paste it exactly as issued.");
const QString kExpiredText = QStringLiteral(
    "That code has expired — sign-in codes only live about 15 minutes. Start the browser sign-in again, or ask me "
    "for a fresh one.");

// Empty parts are kept so that the count reflects the dots: "a..c" gives three parts and passes
// the shape check, then fails later because its payload is empty.
QStringList tokenParts(const QString& token)
{
    return token.split(QLatin1Char('.'), Qt::KeepEmptyParts);
}

// The token's payload object; empty when the token has no readable one.
QJsonObject tokenPayload(const QString& token)
{
    const QStringList parts = tokenParts(token);
    if (parts.size() < 2)
        return {};
    // The decoder skips characters outside the alphabet instead of failing, so damage to the text
    // shows up as a JSON error just below.
    const QByteArray json = QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

// Converting a double outside the range of int64_t is undefined behaviour in C++, so large values
// are pinned to the ends first. The limit rounds to 2^63 as a double, which is why the comparison
// is "at least" and not "greater than".
int64_t saturatingSeconds(double value)
{
    constexpr double kLimit = 9223372036854775807.0;
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

bool isLoopbackHostName(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// Decides only whether signInWithCode parses the text as a URL; which hosts are accepted is
// settled there.
bool looksLikeAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

std::string roleOrUnknown(const QString& role)
{
    return role.isEmpty() ? std::string("?") : role.toStdString();
}

} // namespace

void setKeychainSealedForHarness(bool sealed)
{
    gKeychainSealed.store(sealed);
}

bool keychainSealedForHarness()
{
    return gKeychainSealed.load();
}

QList<QNetworkCookie> NoopCookieJar::cookiesForUrl(const QUrl&) const
{
    return {};
}

bool NoopCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&)
{
    return false;
}

// A claim that is missing or is not a JSON number also gives 0, so "exp": "1700000000" written as
// a string counts as unreadable.
int64_t tokenExpiry(const QString& token)
{
    const QJsonValue exp = tokenPayload(token).value(QLatin1String("exp"));
    return exp.isDouble() ? saturatingSeconds(exp.toDouble()) : 0;
}

AuthManager::AuthManager(QObject* parent) : QObject(parent), keychainWriter_(new KeychainWriter(this)) {}

bool AuthManager::storesPending() const
{
    return !keychainWriter_->isIdle();
}

// Neither waits for the keychain: a refresh or a sign-in never holds the window.
void AuthManager::storeEntry(const QString& name, const QString& value)
{
    if (!gKeychainSealed.load())
        keychainWriter_->write(name, value);
}

void AuthManager::eraseEntry(const QString& name)
{
    if (!gKeychainSealed.load())
        keychainWriter_->remove(name);
}

void AuthManager::setClock(std::function<int64_t()> nowMs)
{
    clock_ = std::move(nowMs);
}

int64_t AuthManager::nowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// This is the full wait the timer was started with, not the time still left on it.
int AuthManager::pendingRefreshIntervalMs() const
{
    return refreshTimer_ && refreshTimer_->isActive() ? refreshTimer_->interval() : -1;
}

// Starting a timer that is already running restarts it, so there is at most one pending refresh
// and the latest caller's wait wins.
void AuthManager::startRefreshTimer(int intervalMs)
{
    if (!refreshTimer_) {
        refreshTimer_ = new QTimer(this);
        refreshTimer_->setSingleShot(true);
        connect(refreshTimer_, &QTimer::timeout, this, &AuthManager::refreshNow);
    }
    refreshTimer_->start(intervalMs);
}

// Picks the wait from the token's own expiry. With 900 s left the refresh comes after 780 s; with
// 100 s left the lead would give -20, so it is raised to 30 s. An expired or unreadable token
// waits 240 s.
void AuthManager::scheduleRefresh(const QString& token)
{
    if (refreshToken_.isEmpty())
        return;
    const int64_t exp = tokenExpiry(token);
    const int64_t remaining = exp - nowMs() / 1000;
    int64_t delay = kUnreadableTokenDelaySecs;
    if (exp > 0 && remaining > 0)
        delay = std::max(remaining - kRefreshLeadSecs, kMinimumDelaySecs);
    // Capping at a day before multiplying keeps the result at 86,400,000 ms at most, which fits an
    // int.
    startRefreshTimer(static_cast<int>(std::min(delay, kMaximumDelaySecs) * 1000));
}

// An empty refresh token erases the entry, so a sign-in without one doesn't leave the previous one
// to be loaded at the next start.
void AuthManager::storeRefreshToken()
{
    const QString entry = QString::fromLatin1(kRefreshTokenEntry);
    if (refreshToken_.isEmpty())
        eraseEntry(entry);
    else
        storeEntry(entry, refreshToken_);
}

// On the first sign-in, a listener to signedInChanged still reads hasFreshToken() as false; a
// listener to accessTokenRefreshed reads true.
void AuthManager::announceFreshToken()
{
    emit signedInChanged(true, role_);
    hasFreshToken_ = true;
    emit accessTokenRefreshed();
}

// The central place where a new or cleared token takes effect. The generation moves first, which
// makes any keychain load still out stale, and the token is published and queued for storing
// before tokenChanged tells listeners about it.
void AuthManager::setToken(const QString& token)
{
    ++tokenGeneration_;
    token_ = token.trimmed();
    setSessionToken(token_);
    const QString entry = QString::fromLatin1(kDataTokenEntry);
    if (token_.isEmpty())
        eraseEntry(entry);
    else
        storeEntry(entry, token_);
    logFormat(LogLevel::Info, "AuthManager: token {}", token_.isEmpty() ? "cleared (signed out)" : "set");
    emit tokenChanged(token_);
}

// The refresh token and role are in place before setToken runs, so listeners to tokenChanged
// already see the new role. The refresh is scheduled from the token's own expiry rather than from
// the lifetime passed in.
void AuthManager::signInWithTokens(const QString& access, const QString& refresh, int, const QString& role)
{
    refreshToken_ = refresh.trimmed();
    role_ = role.trimmed();
    lastSignInMs_ = nowMs();
    forceNextRefresh_ = false;
    storeRefreshToken();
    if (!role_.isEmpty())
        storeEntry(QString::fromLatin1(kRoleEntry), role_);
    setToken(access);
    logFormat(LogLevel::Info, "AuthManager: signed in via browser handoff (role={})", roleOrUnknown(role_));
    announceFreshToken();
    scheduleRefresh(token_);
}

// Accepts either the bare code or the loopback address the browser ended on. The checks go from
// cheap to specific, so that each kind of mistake gets its own text, and no member is changed
// until all of them have passed.
QString AuthManager::signInWithCode(const QString& code)
{
    const QString text = code.trimmed();
    if (text.isEmpty())
        return QString::fromUtf8(kEmptySignInCodeText);

    QString access = text;
    QString refresh;
    QString role;
    if (looksLikeAddress(text)) {
        const QUrl url(text);
        if (!isLoopbackHostName(url.host(QUrl::FullyDecoded).toLower()))
            return kWebAddressText;
        const QUrlQuery query(url);
        access = query.queryItemValue(QStringLiteral("access"), QUrl::FullyDecoded);
        refresh = query.queryItemValue(QStringLiteral("refresh"), QUrl::FullyDecoded);
        role = query.queryItemValue(QStringLiteral("role"), QUrl::FullyDecoded);
        if (access.isEmpty())
            return kNoCodeInAddressText;
    }
    // Either token ends up in a request header, where a line break would split it.
    if (hasControlChar(access) || hasControlChar(refresh))
        return kUnreadableText;
    if (tokenParts(access).size() != 3)
        return kBadShapeText;
    // "a.b.c" has the right shape but no readable payload, so it stops here with an expiry of 0.
    const int64_t exp = tokenExpiry(access);
    if (exp == 0)
        return kUnreadableText;
    // A token whose expiry equals the current second already counts as expired.
    if (nowMs() / 1000 >= exp)
        return kExpiredText;
    // A role in the address wins; otherwise the token's own "role" claim is used, and it may still
    // be empty.
    if (role.isEmpty())
        role = tokenPayload(access).value(QLatin1String("role")).toString();

    if (refresh.isEmpty()) {
        if (!role.isEmpty()) {
            role_ = role;
            storeEntry(QString::fromLatin1(kRoleEntry), role_);
        }
        setToken(access);
        announceFreshToken();
        logFormat(LogLevel::Info, "AuthManager: signed in via manual code (paste form, role={})", roleOrUnknown(role_));
        return {};
    }
    logFormat(LogLevel::Info, "AuthManager: manual code accepted (callback-URL form, role={})", roleOrUnknown(role));
    signInWithTokens(access, refresh, 0, role);
    return {};
}

// The refresh token is emptied and the timer stopped before any signal goes out, so a listener
// that calls refreshNow sends nothing. Resetting the sign-in time and the force flag keeps the old
// session from affecting the next one.
void AuthManager::clearToken()
{
    refreshToken_.clear();
    role_.clear();
    if (refreshTimer_)
        refreshTimer_->stop();
    eraseEntry(QString::fromLatin1(kRefreshTokenEntry));
    eraseEntry(QString::fromLatin1(kRoleEntry));
    lastSignInMs_ = 0;
    forceNextRefresh_ = false;
    setToken(QString());
    emit signedInChanged(false, QString());
}

void AuthManager::loadFromKeychain()
{
    if (gKeychainSealed.load()) {
        logFormat(LogLevel::Info, "AuthManager: harness run — the keychain is not read");
        return;
    }
    ++keychainLoadsOut_;
    // Remembered at the time of asking, to be compared when the answer arrives.
    const uint64_t generation = tokenGeneration_;
    keychainReadAllAsync({QString::fromLatin1(kDataTokenEntry), QString::fromLatin1(kRefreshTokenEntry),
                          QString::fromLatin1(kRoleEntry)},
                         this, [this, generation](const std::vector<std::optional<QString>>& values) {
                             onKeychainAnswered(values, generation);
                         });
}

// Expects the values in the order they were asked for: access, refresh, role. An absent or empty
// value leaves the matching member untouched.
void AuthManager::onKeychainAnswered(const std::vector<std::optional<QString>>& values, uint64_t generation)
{
    // Counted down before the stale check, so a dropped answer also ends keychainLoadPending().
    --keychainLoadsOut_;
    if (generation != tokenGeneration_) {
        logFormat(LogLevel::Info, "AuthManager: the keychain answered after a sign-in or sign-out — its tokens are not used");
        emit keychainLoaded();
        return;
    }
    const std::optional<QString>& access = values[0];
    const std::optional<QString>& refresh = values[1];
    const std::optional<QString>& role = values[2];
    if (role && !role->isEmpty())
        role_ = *role;
    if (refresh && !refresh->isEmpty())
        refreshToken_ = *refresh;
    if (access && !access->isEmpty()) {
        // Assigned directly and not through setToken, which would write the value straight back to
        // the keychain and move the generation.
        token_ = *access;
        setSessionToken(token_);
        logFormat(LogLevel::Info, "AuthManager: Veltrane token loaded from keychain");
        restoring_ = true;
        emit tokenChanged(token_);
        emit signedInChanged(true, role_);
        restoring_ = false;
    }
    // A stored access token may have expired while the program was closed, so a refresh is tried
    // at once, even when only the refresh token was found.
    if (!refreshToken_.isEmpty())
        refreshNow();
    emit keychainLoaded();
}

// Being set is enough: a variable with an empty value blocks refreshing too.
bool AuthManager::refreshBlockedByEnvironment() const
{
    if (gKeychainSealed.load())
        return true;
    for (const char* name : {"VELTRANE_NO_LIVE_REFRESH", "VELTRANE_CHARTOPENTEST", "VELTRANE_KEYGLASSTEST",
                             "VELTRANE_TICKGLASSTEST", "VELTRANE_PRESETWS", "VELTRANE_GEXLIVE"}) {
        if (qEnvironmentVariableIsSet(name))
            return true;
    }
    return false;
}

// Does nothing while a request is already out, so two refreshes never send the same refresh token
// side by side.
void AuthManager::refreshNow()
{
    if (refreshToken_.isEmpty() || refreshInFlight_ || refreshBlockedByEnvironment())
        return;
    // A sign-in time of 0 means there was none in this run, as after a keychain load, and the
    // guard doesn't apply. Otherwise a call 30 s after a sign-in is put off by the remaining 90 s.
    // If the clock was set back, the negative difference is treated as 0 and the full 120 s is
    // waited.
    if (!forceNextRefresh_ && lastSignInMs_ != 0) {
        const int64_t sinceSignIn = nowMs() - lastSignInMs_;
        if (sinceSignIn < timing_.signInGuardMs) {
            // Dropping this call would leave no refresh pending and let the session lapse.
            startRefreshTimer(static_cast<int>(timing_.signInGuardMs - std::max<int64_t>(sinceSignIn, 0)));
            return;
        }
    }
    forceNextRefresh_ = false;

    const QUrl url(apiBaseUrl() + QLatin1String(kRefreshPath));
    if (!mayCarryToken(url)) {
        logFormat(LogLevel::Warn,
                  "AuthManager: refresh not sent — the refresh address must be https or loopback http");
        return;
    }
    if (hasControlChar(refreshToken_)) {
        logFormat(LogLevel::Warn, "AuthManager: refresh not sent — the refresh token holds control characters");
        return;
    }
    if (!network_) {
        network_ = new CappedNetworkAccessManager(this);
        // With a jar that gives out and keeps nothing, the Cookie header set by hand below is the
        // only one, and reply cookies must be picked up in onRefreshFinished.
        network_->setCookieJar(new NoopCookieJar(network_));
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("User-Agent", "veltrane-desktop");
    const QNetworkCookie cookie("refresh_token", refreshToken_.toUtf8());
    request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(QList<QNetworkCookie>{cookie}));
    request.setTransferTimeout(timing_.requestTimeoutMs);
    // Redirects stay on the same origin, so the refresh token isn't carried to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    refreshInFlight_ = true;
    QNetworkReply* reply = network_->post(request, QByteArray());
    capReplyBody(reply, kAnswerReplyCap);
    connect(reply, &QNetworkReply::finished, this, &AuthManager::onRefreshFinished);
}

// Sorts the reply into four outcomes: too large or failed, rejected with 401, accepted with a new
// token, and accepted without one. It finds its reply through sender(), so a direct call has no
// effect beyond clearing the in-flight flag.
void AuthManager::onRefreshFinished()
{
    refreshInFlight_ = false;
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    reply->deleteLater();

    if (replyTooLarge(*reply)) {
        logFormat(LogLevel::Warn, "AuthManager: refresh refused: {}; retry 60s", replyTooLargeText(*reply).toStdString());
        startRefreshTimer(timing_.failureRetryMs);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        // A request that got no HTTP answer has status 0 and lands here too, so being offline
        // leads to retries and never to a sign-out.
        if (status != 401) {
            logFormat(LogLevel::Warn, "AuthManager: refresh failed (status {}); retry 60s", status);
            startRefreshTimer(timing_.failureRetryMs);
            return;
        }
        // The count is cleared by a 200 reply or by signing out, but not by other failures, so a
        // timeout between two 401s doesn't buy a third try.
        if (++rejectCount_ >= 2) {
            logFormat(LogLevel::Warn, "AuthManager: refresh rejected (401) twice — signing out");
            rejectCount_ = 0;
            clearToken();
            return;
        }
        logFormat(LogLevel::Warn,
                  "AuthManager: refresh rejected (401) once — asking again in 30 s before signing out");
        // The 30 s retry may fall inside the 120 s sign-in guard; without this flag the guard
        // would postpone it.
        forceNextRefresh_ = true;
        startRefreshTimer(timing_.rejectRetryMs);
        return;
    }

    rejectCount_ = 0;
    const QJsonDocument body = QJsonDocument::fromJson(readCappedReply(*reply));
    if (body.isObject()) {
        const QJsonObject object = body.object();
        const QString newAccess = object.value(QLatin1String("access_token")).toString();
        const QString newRole =
            object.value(QLatin1String("user")).toObject().value(QLatin1String("role")).toString();
        const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
        for (const QNetworkCookie& rotated : cookies) {
            if (rotated.name() != "refresh_token")
                continue;
            // Taken over even if the body turns out to hold no access token, so the retry sends
            // the rotated value and not the old one.
            refreshToken_ = QString::fromUtf8(rotated.value());
            storeRefreshToken();
            break;
        }
        if (!newRole.isEmpty()) {
            role_ = newRole;
            storeEntry(QString::fromLatin1(kRoleEntry), role_);
        }
        if (!newAccess.isEmpty()) {
            // A successful refresh restarts the guard as a sign-in does, so an extra refreshNow
            // right afterwards is deferred.
            lastSignInMs_ = nowMs();
            setToken(newAccess);
            announceFreshToken();
            scheduleRefresh(token_);
            logFormat(LogLevel::Info, "AuthManager: access token refreshed");
            return;
        }
    }
    logFormat(LogLevel::Warn, "AuthManager: refresh 200 but no access_token in body; retry 60s");
    startRefreshTimer(timing_.failureRetryMs);
}

} // namespace veltrane
