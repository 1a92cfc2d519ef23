// The chart fetcher's requests, run on a thread of their own. A chart document runs to
// megabytes: on the GUI thread its pieces, their copies and the reply's own bookkeeping
// each took a dispatch, and a desk's charts ask at once.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace veltrane {

class ChartNetworkWorker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // On the worker's thread. The answer comes back as `finished` with the same id.
    void get(quint64 id, const QNetworkRequest& request);

signals:
    // On the worker's thread, as the request goes out: what watches the reply connects
    // before any of it arrives, behind the taking of its body.
    void replyStarted(QNetworkReply* reply);
    // `failed` is the reply's network error; `status` its HTTP status, 0 without one.
    void finished(quint64 id, bool failed, int status, const QString& errorString, const QByteArray& body);

private:
    // Made on the worker's thread at the first request, so it lives where it is used.
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace veltrane
