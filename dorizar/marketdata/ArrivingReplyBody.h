#pragma once

// A reply's body taken as it arrives. Backend documents run to megabytes: read whole when
// the reply ends, one dispatch copies all of it and first touches all its memory. Taken at
// each readyRead, every piece costs a short dispatch of its own.

#include <QByteArray>

#include <functional>

class QNetworkReply;
class QObject;

namespace veltrane {

class ArrivingReplyBody {
public:
    // Takes `reply`'s body as it arrives, for as long as `context` lives, and hands it
    // whole to `finished` when the reply has finished.
    static void whenFinished(QNetworkReply* reply, QObject* context, std::function<void(const QByteArray&)> finished);

    // For a caller that watches the reply itself: reads what the reply holds now.
    void takeFrom(QNetworkReply& reply);
    // The whole body: what was taken and what the reply still holds. The body is handed
    // over and the taker starts empty again.
    QByteArray finish(QNetworkReply& reply);

private:
    QByteArray bytes_;
};

} // namespace veltrane
