/*
 * Runs GET requests on a worker object's thread and brings each outcome back to the application's
 * thread. A request goes from send through a queued call to get, its body is gathered piece by
 * piece under the reply's entry, and onFinished hands the outcome to the stored callback. The two
 * hashes are touched on the worker's thread only, so they need no lock. One worker, created on
 * demand, is shared by the panels.
 */
#include "marketdata/NetworkWorker.h"

#include "services/CappedNetworkAccessManager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <utility>

namespace veltrane {

namespace {

// Refuses what replies try to set, so the jar stays empty and adds no cookie to later requests.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Owns the shared worker's thread; as the application's child it stops the thread when
// the application goes.
class PanelNetworkThread : public QObject {
public:
    explicit PanelNetworkThread(QObject* app) : QObject(app), worker(new NetworkWorker(false))
    {
        thread_.setObjectName(QStringLiteral("panel-network"));
        worker->moveToThread(&thread_);
        // The worker has no parent to delete it; the deferred deletion is carried out as its
        // thread ends.
        QObject::connect(&thread_, &QThread::finished, worker, &QObject::deleteLater);
        thread_.start();
    }
    ~PanelNetworkThread() override
    {
        // A QThread must not be destroyed while it runs, so the destructor blocks until the loop
        // has ended.
        thread_.quit();
        thread_.wait();
    }

    NetworkWorker* const worker;

private:
    QThread thread_;
};

} // namespace

NetworkReplyOutcome replyOutcome(const QNetworkReply& reply, QByteArray body)
{
    return NetworkReplyOutcome{int(replyError(reply)), reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                               replyErrorText(reply), std::move(body)};
}

NetworkWorker::NetworkWorker(bool keepCookies, QObject* parent) : QObject(parent), keepCookies_(keepCookies) {}

quint64 NetworkWorker::send(QObject* receiver, const QNetworkRequest& request, Answer answer)
{
    // The counter is shared by all workers and is raised before use, so the first id is 1 and 0
    // never names a request until the counter wraps.
    static std::atomic<quint64> lastId{0};
    const quint64 id = ++lastId;
    // Delivered through the application object: the guard is read on its thread only.
    Done done = [guard = QPointer<QObject>(receiver), id, answer = std::move(answer)](const NetworkReplyOutcome& outcome) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, id, answer, outcome] {
                if (guard)
                    answer(id, outcome);
            },
            Qt::QueuedConnection);
    };
    // Queued even for a caller on the worker's own thread, so the id is returned before the
    // request starts. Calls queued from one thread keep their order, so an abortLater made after
    // send finds the request already registered.
    QMetaObject::invokeMethod(
        this, [this, id, request, done = std::move(done)] { get(id, request, done); }, Qt::QueuedConnection);
    return id;
}

void NetworkWorker::abortLater(quint64 id)
{
    QMetaObject::invokeMethod(this, [this, id] { abort(id); }, Qt::QueuedConnection);
}

void NetworkWorker::get(quint64 id, const QNetworkRequest& request, Done done)
{
    if (!network_) {
        network_ = new CappedNetworkAccessManager(this);
        if (!keepCookies_)
            network_->setCookieJar(new NoCookies);
    }
    QNetworkReply* reply = network_->get(request);
    capReplyBody(reply, kDocumentReplyCap);
    running_.insert(reply, Running{id, {}, std::move(done)});
    byId_.insert(id, reply);
    connect(reply, SIGNAL(readyRead()), this, SLOT(onReadyRead()));
    connect(reply, SIGNAL(finished()), this, SLOT(onFinished()));
    emit replyStarted(reply);
}

void NetworkWorker::onReadyRead()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (const auto it = running_.find(reply); it != running_.end())
        it->body.takeFrom(*reply);
}

void NetworkWorker::onFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    const auto it = running_.find(reply);
    if (it == running_.end())
        return;
    // The entry leaves both hashes before the callback runs, so the callback may start or abort
    // requests without upsetting this one. deleteLater only defers, so the reply can still be read
    // below.
    Running finished = std::move(*it);
    running_.erase(it);
    byId_.remove(finished.id);
    reply->deleteLater();
    finished.done(replyOutcome(*reply, finished.body.finish(*reply)));
}

void NetworkWorker::abort(quint64 id)
{
    // An id that is unknown or already finished looks up as null and nothing happens. Otherwise
    // abort makes the reply finish, and onFinished does the clean-up.
    if (QNetworkReply* reply = byId_.value(id))
        reply->abort();
}

NetworkWorker* panelNetworkWorker()
{
    static QPointer<PanelNetworkThread> owner;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    // The QPointer turns null when the application deletes its child, so a later application
    // object gets a fresh thread.
    if (!owner)
        owner = new PanelNetworkThread(app);
    return owner->worker;
}

} // namespace veltrane
