#pragma once

// A reply's body taken as it arrives. Backend documents run to megabytes: read whole when
// the reply ends, one dispatch copies all of it and first touches all its memory. Taken at
// each readyRead, every piece costs a short dispatch of its own.

#include <QByteArray>

#include <memory>

class QNetworkReply;
class QObject;

namespace veltrane {

class ArrivingReplyBody {
public:
    // Starts taking `reply`'s body for as long as `context` lives.
    static std::shared_ptr<ArrivingReplyBody> follow(QNetworkReply* reply, QObject* context);

    // Reads what the reply holds now.
    void takeFrom(QNetworkReply& reply);
    // The whole body: what was taken and what the reply still holds. The body is handed
    // over and the taker starts empty again.
    QByteArray finish(QNetworkReply& reply);

private:
    QByteArray bytes_;
};

} // namespace veltrane
