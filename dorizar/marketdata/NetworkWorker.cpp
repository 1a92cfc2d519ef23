#include "marketdata/NetworkWorker.h"

#include "marketdata/ArrivingReplyBody.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

namespace veltrane {

namespace {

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
        QObject::connect(&thread_, &QThread::finished, worker, &QObject::deleteLater);
        thread_.start();
    }
    ~PanelNetworkThread() override
    {
        thread_.quit();
        thread_.wait();
    }

    NetworkWorker* const worker;

private:
    QThread thread_;
};

} // namespace

NetworkWorker::NetworkWorker(bool keepCookies, QObject* parent) : QObject(parent), keepCookies_(keepCookies) {}

void NetworkWorker::get(quint64 id, const QNetworkRequest& request, Done done)
{
    if (!network_) {
        network_ = new QNetworkAccessManager(this);
        if (!keepCookies_)
            network_->setCookieJar(new NoCookies);
    }
    QNetworkReply* reply = network_->get(request);
    running_.insert(id, reply);
    ArrivingReplyBody::whenFinished(reply, this, [this, reply, id, done = std::move(done)](const QByteArray& body) {
        running_.remove(id);
        reply->deleteLater();
        done(NetworkReplyOutcome{int(reply->error()), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                 reply->errorString(), body});
    });
    emit replyStarted(reply);
}

void NetworkWorker::abort(quint64 id)
{
    if (QNetworkReply* reply = running_.value(id))
        reply->abort();
}

NetworkWorker* panelNetworkWorker()
{
    static QPointer<PanelNetworkThread> owner;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (!owner)
        owner = new PanelNetworkThread(app);
    return owner->worker;
}

} // namespace veltrane
