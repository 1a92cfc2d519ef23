#pragma once

// Backend replies that are read whole into memory are capped: a reply that grows past
// the cap is aborted while it downloads, so no more of it is read.

#include <QByteArray>
#include <QString>

class QNetworkReply;

namespace veltrane {

inline constexpr qint64 kReplyBodyCapBytes = 16 * 1024 * 1024;
inline constexpr char kReplyTooLarge[] = "reply larger than 16 MiB";

// Aborts `reply` as soon as more than `capBytes` of its body have arrived.
void capReplyBody(QNetworkReply* reply, qint64 capBytes = kReplyBodyCapBytes);

// The body of a finished reply, or nothing with `*error` set: kReplyTooLarge when the
// body outgrew the cap (whether or not `capReplyBody` stopped it first), else the
// reply's own error text.
QByteArray cappedReplyBody(QNetworkReply* reply, QString* error, qint64 capBytes = kReplyBodyCapBytes);

} // namespace veltrane
