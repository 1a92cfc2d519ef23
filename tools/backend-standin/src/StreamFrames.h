// The frames the market stream sends, each a compact JSON object.
#pragma once

#include "Instrument.h"
#include "MarketData.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace veltrane::standin {

QByteArray tradeFrame(const QString& symbol, const Instrument& instrument, const Print& print);
QByteArray depthFrame(const QString& symbol, const Instrument& instrument, const Book& book);
QByteArray replyFrame(const QString& type);  // {"type":"pong"}, {"type":"authenticated"}
QByteArray errorFrame(const QString& message);
QByteArray roleChangedFrame(const QString& subject, const QString& oldRole, const QString& newRole,
                            const QString& source);
QByteArray systemFrame(const QString& event);
QByteArray compact(const QJsonObject& object);

// RFC 3339 in UTC with microseconds: "2024-08-17T13:30:00.123456Z".
QString rfc3339Micros(qint64 timeUs);

}  // namespace veltrane::standin
