// The REST frame of the broker sessions that poll an account: the address under the
// endpoint's base, the settings every request carries, the send by method, the reply read
// with the transfer time-out told apart, the poll timer and the replies still out. What a
// reply means, and which credentials go with it, stays with each session.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <initializer_list>

class QNetworkAccessManager;
class QObject;
class QTimer;

namespace veltrane {

class RestSessionFrame {
public:
    static constexpr int kPollIntervalMs = 5000;
    static constexpr int kRequestTimeoutMs = 10'000;

    // A local stand-in instead of the broker's hosts, and shorter waits, for tests.
    struct Endpoint {
        QUrl baseUrl;
        int requestTimeoutMs = kRequestTimeoutMs;
        int pollIntervalMs = kPollIntervalMs;
    };

    struct Reply {
        int status = 0; // 0: no HTTP answer, or one refused for its size
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body; // empty when the transfer was cut off or outgrew its cap
        // Our own aborts disconnect first, so a cancel seen at the end is the time-out.
        bool timedOut = false;
        QString errorString;
    };
    using Finished = std::function<void(const Reply&)>;

    // Network objects are made on first use, as children of `owner`, whose life bounds
    // every callback.
    explicit RestSessionFrame(QObject* owner) : owner_(owner) {}

    // The endpoint's base, or https:// and `defaultHost`, with `path` appended.
    QUrl urlFor(const char* defaultHost, const QString& path) const;
    // JSON content, the endpoint's transfer time-out, and no redirect followed: the
    // credentials never travel on to wherever one points.
    QNetworkRequest jsonRequest(const QUrl& url) const;
    QNetworkReply* send(const QByteArray& method, const QNetworkRequest& request, const QByteArray& body,
                        Finished finished);

    // (Re)starts the poll at the endpoint's interval.
    void startPolling(std::function<void()> poll);
    // Aborts the replies still out and forgets them; their callbacks never run.
    void drop(std::initializer_list<QPointer<QNetworkReply>*> pending) const;

    Endpoint endpoint;

private:
    QNetworkAccessManager* network();

    QObject* owner_;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    std::function<void()> poll_;
};

} // namespace veltrane
