// GETs run on a thread of their own. Backend documents run to megabytes: on the GUI thread
// their pieces, the copies and the reply's own bookkeeping each took a dispatch, and a
// desk asks for many at once.
#pragma once

#include "services/ReplyBodyCap.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace veltrane {

// What a reply came to, read on the worker's thread.
struct NetworkReplyOutcome {
    int error = 0;  // a QNetworkReply::NetworkError
    int status = 0; // the HTTP status, 0 without one
    QString errorString;
    QByteArray body; // taken as it arrived
};

// What a finished reply came to, its body `body` as its reader took it; a reply that
// outgrew its cap comes to a refusal.
NetworkReplyOutcome replyOutcome(const QNetworkReply& reply, QByteArray body);

class NetworkWorker : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const NetworkReplyOutcome&)>;

    // `keepCookies` false: a request carries only the headers its sender put on it.
    explicit NetworkWorker(bool keepCookies = true, QObject* parent = nullptr);

    using Answer = std::function<void(quint64 id, const NetworkReplyOutcome&)>;

    // On the worker's thread; `done` runs there too, once, when the reply has finished.
    void get(quint64 id, const QNetworkRequest& request, Done done);
    // Ends a request still running; its `done` hears of an aborted reply.
    void abort(quint64 id);

    // From the application's thread: sends `request` on the worker's thread and returns its
    // id, one sequence for every sender. `answer` runs on the application's thread, once,
    // unless `receiver` is gone by then.
    quint64 send(QObject* receiver, const QNetworkRequest& request, Answer answer);
    // From the application's thread: ends a request send() started.
    void abortLater(quint64 id);

signals:
    // On the worker's thread, as the request goes out: what watches the reply connects
    // before any of it arrives, behind the taking of its body.
    void replyStarted(QNetworkReply* reply);

private slots:
    void onReadyRead();
    void onFinished();

private:
    struct Running {
        quint64 id = 0;
        ArrivingReplyBody body;
        Done done;
    };

    bool keepCookies_;
    // Made on the worker's thread at the first request, so it lives where it is used.
    QNetworkAccessManager* network_ = nullptr;
    // The replies are watched through this object's own slots, not functors: a functor's
    // slot object could be let go by Qt's HTTP thread, unordered with this thread's call.
    QHash<QNetworkReply*, Running> running_;
    QHash<quint64, QNetworkReply*> byId_;
};

// The process's shared worker for panel requests, on a "panel-network" thread that ends
// with the application. Null without an application.
NetworkWorker* panelNetworkWorker();

} // namespace veltrane
