/*
 * Builds the JSON text of the stream's outgoing messages. Market and user events go through one
 * envelope that pairs a channel name with a data object, while replies, errors and system events
 * are flat objects without "data". Both kinds end in the same compact serializer, which puts no
 * line breaks or padding into a frame.
 */
#include "StreamFrames.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace veltrane::standin {
namespace {

// Keeps the book's own level order and turns each tape row into a price through the instrument.
QJsonArray levels(const std::vector<BookLevel>& side, const Instrument& instrument)
{
    QJsonArray out;
    for (const BookLevel& level : side)
        out.append(QJsonObject{{QStringLiteral("price"), instrument.priceOfRow(level.row)},
                               {QStringLiteral("size"), level.size}});
    return out;
}

QByteArray channelFrame(const QString& channel, const QJsonObject& data)
{
    return compact({{QStringLiteral("channel"), channel}, {QStringLiteral("data"), data}});
}

}  // namespace

// QJsonObject holds its keys sorted, so the order in the bytes is alphabetical and does not follow
// the initializer lists.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString rfc3339Micros(qint64 timeUs)
{
    // Division truncates toward zero, so a negative time with a remainder needs one second less to
    // keep the micros within 0 to 999,999. For -1 this gives second -1 and micros 999,999, not
    // second 0 and micros -1.
    const qint64 seconds = timeUs / 1'000'000 - (timeUs % 1'000'000 < 0 ? 1 : 0);
    const qint64 micros = timeUs - seconds * 1'000'000;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    // The padding keeps the fraction at six digits: 42 micros must read .000042, since .42 would
    // mean 420,000.
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + QString::number(micros).rightJustified(6, u'0') +
           u'Z';
}

// The symbol is the one in the receiver's channel name, so prints of one instrument can go out
// under several symbols.
QByteArray tradeFrame(const QString& symbol, const Instrument& instrument, const Print& print)
{
    return channelFrame(QStringLiteral("trades:") + symbol,
                        {{QStringLiteral("symbol"), symbol},
                         {QStringLiteral("price"), instrument.priceOfRow(print.row)},
                         {QStringLiteral("size"), print.size},
                         {QStringLiteral("side"), print.buy ? QStringLiteral("buy") : QStringLiteral("sell")},
                         {QStringLiteral("timestamp"), rfc3339Micros(print.timeUs)}});
}

QByteArray depthFrame(const QString& symbol, const Instrument& instrument, const Book& book)
{
    return channelFrame(QStringLiteral("depth:") + symbol,
                        {{QStringLiteral("symbol"), symbol},
                         {QStringLiteral("bids"), levels(book.bids, instrument)},
                         {QStringLiteral("asks"), levels(book.asks, instrument)},
                         {QStringLiteral("seq"), qint64(book.seq)}});
}

QByteArray replyFrame(const QString& type)
{
    return compact({{QStringLiteral("type"), type}});
}

QByteArray errorFrame(const QString& message)
{
    return compact({{QStringLiteral("type"), QStringLiteral("error")}, {QStringLiteral("message"), message}});
}

// The channel name has to match the "user:" channel that StreamHub::subscribe grants to this
// subject alone.
QByteArray roleChangedFrame(const QString& subject, const QString& oldRole, const QString& newRole,
                            const QString& source)
{
    return channelFrame(QStringLiteral("user:") + subject,
                        {{QStringLiteral("type"), QStringLiteral("role_changed")},
                         {QStringLiteral("old_role"), oldRole},
                         {QStringLiteral("new_role"), newRole},
                         {QStringLiteral("source"), source}});
}

QByteArray systemFrame(const QString& event)
{
    return compact({{QStringLiteral("channel"), QStringLiteral("_system")}, {QStringLiteral("event"), event}});
}

}  // namespace veltrane::standin
