/*
 * Posts a JSON body to a receiver on the loopback interface when an alert fires. notifyAlertFired
 * checks the settings, serializes the alert and puts it on a capped queue; a zero-delay timer then
 * runs pump, which starts posts up to kMaxInFlight, and each finished post runs pump again. The
 * URL is checked when the alert fires and once more before its post, because the setting can
 * change while a body waits. The queue and the set of running posts have no lock, so calls belong
 * on the thread whose event loop serves this object.
 */
#include "localfeed/AlertWebhook.h"

#include "services/SettingsBehind.h"
#include "alerts/AlertVocabulary.h"
#include "localfeed/OrderFlowAttachment.h"
#include "localfeed/OrderFlowTracker.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/ReplyBodyCap.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace veltrane {

namespace {

// The note key is left out when the alert has none, so a receiver has to treat it as optional.
QJsonObject webhookAlertObject(const AlertEntry& alert)
{
    QJsonObject object{{QStringLiteral("id"), alert.id},
                       {QStringLiteral("symbol"), alert.symbol},
                       {QStringLiteral("kind"), alert.isBookAlert() ? QStringLiteral("book") : QStringLiteral("price")},
                       {QStringLiteral("rule"), describeAlert(alert)},
                       {QStringLiteral("basis"), alertBasisLabel(alert)}};
    if (!alert.note.isEmpty())
        object.insert(QStringLiteral("note"), alert.note);
    return object;
}

// An unknown price is sent as an explicit null, with a reason for a price alert. A book alert gets
// a null price even if firedPrice is set. A price alert with no conditions and threshold 101 that
// fired at 101.5 gives price 101.5 and threshold 101; with firedPrice 0 it gives null, the reason
// and threshold 101.
QJsonObject webhookTriggerObject(const AlertEntry& alert, double firedPrice)
{
    const QJsonValue null(QJsonValue::Null);
    if (alert.isBookAlert()) {
        if (!alert.firedDetail.isEmpty())
            return QJsonObject{{QStringLiteral("price"), null}, {QStringLiteral("detail"), alert.firedDetail}};
        return QJsonObject{{QStringLiteral("price"), null},
                           {QStringLiteral("detail"), null},
                           {QStringLiteral("reason"), QStringLiteral("This book alert reached me without its before/after values.")}};
    }
    QJsonObject trigger;
    if (firedPrice > 0) {
        trigger.insert(QStringLiteral("price"), firedPrice);
    } else {
        trigger.insert(QStringLiteral("price"), null);
        trigger.insert(QStringLiteral("reason"), QStringLiteral("The evaluator didn't hand me the price that tripped this one."));
    }
    if (alert.conditions.empty() && alert.threshold > 0)
        trigger.insert(QStringLiteral("threshold"), alert.threshold);
    return trigger;
}

} // namespace

bool webhookEnabled()
{
    return settingValue(QLatin1String(kWebhookEnabledKey), false).toBool();
}

QString webhookUrl()
{
    return settingValue(QLatin1String(kWebhookUrlKey)).toString();
}

// The first failing check supplies the message. reason may be null, and on success it is left
// untouched, so callers go by the return value.
bool validateWebhookUrl(const QString& text, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return refuse(QStringLiteral("Give me a url first, e.g. http://127.0.0.1:9000/veltrane."));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return refuse(QStringLiteral("That isn't a url I can parse."));
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        return refuse(QStringLiteral("Plain http only. A receiver on your own machine has no certificate I could "
                                     "verify, so https here would be theatre."));
    }
    if (!url.userName().isEmpty() || !url.password().isEmpty()) {
        return refuse(QStringLiteral("Take the username and password out of the url \u2014 I never send credentials "
                                     "anywhere, including to you."));
    }
    const QString host = url.host();
    if (host.isEmpty())
        return refuse(QStringLiteral("The url has no host. Point it at 127.0.0.1."));
    // setAddress parses literals only and does no name lookup, so even "localhost" is refused
    // here.
    QHostAddress address;
    if (!address.setAddress(host)) {
        return refuse(QStringLiteral("Use the literal address 127.0.0.1 (or ::1) rather than a hostname \u2014 a name "
                                     "can be re-pointed off this machine later, and your alerts would follow it."));
    }
    if (!address.isLoopback())
        return refuse(QStringLiteral("%1 isn't on this machine. Alert webhooks go to loopback only.").arg(host));
    if (url.port() <= 0)
        return refuse(QStringLiteral("Add the port your receiver listens on, e.g. http://127.0.0.1:9000/veltrane."));
    return true;
}

QJsonObject buildAlertFiredPayload(const AlertEntry& alert, double firedPrice, int64_t nowMs,
                                   const OrderFlowTracker* tracker)
{
    return QJsonObject{
        {QStringLiteral("event"), QStringLiteral("alert.fired")},
        {QStringLiteral("schema"), 1},
        {QStringLiteral("source"), QStringLiteral("veltrane-desktop")},
        {QStringLiteral("firedAtMs"), qint64(nowMs)},
        {QStringLiteral("alert"), webhookAlertObject(alert)},
        {QStringLiteral("trigger"), webhookTriggerObject(alert, firedPrice)},
        {QStringLiteral("orderFlow"), orderFlowAttachment(alert, alert.book_metric != 0, firedPrice, nowMs, tracker)},
    };
}

// Drops from the front, so the newest bodies survive, and returns how many went. With cap 2,
// adding c to [a, b] leaves [b, c] and returns 1.
int appendCapped(QList<QByteArray>& queue, const QByteArray& body, int cap)
{
    queue.append(body);
    int pushedOut = 0;
    while (queue.size() > cap) {
        queue.removeFirst();
        ++pushedOut;
    }
    return pushedOut;
}

AlertWebhook& AlertWebhook::instance()
{
    static AlertWebhook webhook;
    return webhook;
}

AlertWebhook::AlertWebhook() = default;

AlertWebhook::~AlertWebhook()
{
    // At process exit the application may be gone before this static; its client then stays.
    if (!QCoreApplication::instance())
        (void)network_.release();
}

void AlertWebhook::notifyAlertFired(const AlertEntry& alert, double firedPrice)
{
    if (!webhookEnabled())
        return;
    QString reason;
    if (!validateWebhookUrl(webhookUrl(), &reason)) {
        // Repeated fires under the same bad url signal once; none of them is queued or counted as
        // failed.
        if (reason != lastError_) {
            lastError_ = reason;
            emit statusChanged();
        }
        return;
    }
    // Serialized now, so the body keeps the order flow of the moment it fired, however long it
    // waits in the queue.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const QByteArray body =
        QJsonDocument(buildAlertFiredPayload(alert, firedPrice, now, &OrderFlowTracker::instance()))
            .toJson(QJsonDocument::Compact);
    dropped_ += appendCapped(queue_, body, kMaxQueued);
    if (queuedHook_)
        queuedHook_(QueuedFire{alert, firedPrice, body});
    // Nothing is sent from within the alert's own call stack.
    if (!drainScheduled_) {
        // Several alerts in one call stack share one timer. The flag is cleared before pump, so a
        // later alert can schedule again.
        drainScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            drainScheduled_ = false;
            pump();
        });
    }
}

void AlertWebhook::pump()
{
    if (queue_.isEmpty() || inFlight_.size() >= kMaxInFlight)
        return;
    // Read once per pass and not stored with the bodies: those waiting go to whatever url is set
    // when they leave.
    const QString url = webhookUrl();
    while (!queue_.isEmpty() && inFlight_.size() < kMaxInFlight)
        post(queue_.takeFirst(), url);
}

void AlertWebhook::post(const QByteArray& body, const QString& url)
{
    QString reason;
    if (!validateWebhookUrl(url, &reason)) {
        ++failed_;
        lastError_ = reason;
        emit statusChanged();
        return;
    }
    // Built on the first post, and anew if one follows abortAll. Without NoProxy a configured
    // proxy could carry the body off this machine.
    if (!network_) {
        network_ = std::make_unique<CappedNetworkAccessManager>();
        network_->setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest request(QUrl(url.trimmed()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A redirect is not followed, since its target has not been through validateWebhookUrl; a 302
    // ends up as a failed post with that status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_->post(request, body);
    if (!reply) {
        ++failed_;
        lastError_ = QStringLiteral("I couldn't start the post at all.");
        emit statusChanged();
        return;
    }
    // Its answer is never read: past a small cap it is not even downloaded.
    capReplyBody(reply, kAnswerReplyCap);
    inFlight_.insert(reply);
    // Owned by the reply, so it dies with it. A timeout aborts the reply, which emits finished, so
    // onReplyFinished still frees the slot.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(kPostTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
}

void AlertWebhook::onReplyFinished(QNetworkReply* reply)
{
    inFlight_.remove(reply);
    // Reads as 0 when no HTTP answer came, such as a refused connection or a timeout, which picks
    // the first error text below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A 2xx answer cut for its size still took the post: only its body went unread.
    if (replyAcceptedUnread(*reply) && status >= 200 && status <= 299) {
        ++sent_;
        lastError_.clear();
    } else {
        ++failed_;
        lastError_ = status == 0 ? QStringLiteral("Couldn't reach your receiver \u2014 %1.").arg(replyErrorText(*reply))
                                 : QStringLiteral("Your receiver answered %1.").arg(status);
    }
    // Deletion waits for the event loop because this runs inside the reply's own signal.
    reply->deleteLater();
    emit statusChanged();
    pump();
}

// Posts already running are left to finish. Switching off or setting an invalid url discards the
// waiting bodies without adding to dropped_; a valid new url keeps them.
void AlertWebhook::reloadSettings()
{
    OrderFlowTracker::instance().syncGate();
    if (!webhookEnabled()) {
        const bool hadBodies = !queue_.isEmpty();
        queue_.clear();
        lastError_.clear();
        if (hadBodies)
            emit statusChanged();
        return;
    }
    QString reason;
    if (validateWebhookUrl(webhookUrl(), &reason)) {
        lastError_.clear();
    } else {
        lastError_ = reason;
        queue_.clear();
    }
    emit statusChanged();
}

void AlertWebhook::abortAll()
{
    queue_.clear();
    // The set is emptied first and the loop walks its own copy. With the signals disconnected,
    // abort cannot reach onReplyFinished, which would count a failure and pump again.
    const QSet<QNetworkReply*> posts = std::exchange(inFlight_, {});
    for (QNetworkReply* reply : posts) {
        // Ending at quit: neither sent nor failed.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    network_.reset();
}

} // namespace veltrane
