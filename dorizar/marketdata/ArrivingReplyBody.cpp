/*
 * Gathers a reply's bytes into one buffer: each readyRead appends what has arrived, and finished
 * takes the rest and passes the whole body on. Both connections share the taker, so it lives as
 * long as either of them.
 */
#include "marketdata/ArrivingReplyBody.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <memory>
#include <utility>

namespace veltrane {

namespace {

// Reserved ahead from a reply's announced length, no more: the header is the server's word.
constexpr qint64 kMostReservedBytes = qint64(64) << 20;

} // namespace

void ArrivingReplyBody::whenFinished(QNetworkReply* reply, QObject* context,
                                     std::function<void(const QByteArray&)> finished)
{
    auto body = std::make_shared<ArrivingReplyBody>();
    QObject::connect(reply, &QNetworkReply::readyRead, context, [reply, body] { body->takeFrom(*reply); });
    QObject::connect(reply, &QNetworkReply::finished, context,
                     [reply, body, finished = std::move(finished)] { finished(body->finish(*reply)); });
}

void ArrivingReplyBody::takeFrom(QNetworkReply& reply)
{
    const qint64 available = reply.bytesAvailable();
    if (available <= 0)
        return;
    if (bytes_.isEmpty()) {
        const qint64 announced = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // A missing length reads as 0 and is raised to what is available; 200 MiB announced with
        // 16 KiB here reserves 64 MiB. The inner max keeps the upper bound from falling below the
        // lower, which std::clamp requires.
        bytes_.reserve(qsizetype(std::clamp(announced, available, std::max(available, kMostReservedBytes))));
    }
    const qsizetype at = bytes_.size();
    bytes_.resize(at + qsizetype(available));
    const qint64 read = reply.read(bytes_.data() + at, available);
    // A failed read returns -1, counted as 0, so the buffer keeps only bytes that were read.
    bytes_.resize(at + qsizetype(std::max<qint64>(read, 0)));
}

QByteArray ArrivingReplyBody::finish(QNetworkReply& reply)
{
    takeFrom(reply);
    return std::exchange(bytes_, {});
}

} // namespace veltrane
