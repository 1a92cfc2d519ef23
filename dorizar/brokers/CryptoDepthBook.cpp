/*
 * Keeps each symbol's order book current and publishes its best levels. Updates go through
 * applyLevels into the maps in `books`, and emitDepth later reads the same entry and sends up to
 * 40 levels a side. The two are separate calls, so applying levels alone tells listeners nothing.
 * The cap applies to what is sent, while the stored book keeps its deeper levels.
 */
#include "brokers/CryptoDepthSession.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace veltrane {

namespace {

constexpr int kEmittedLevelsPerSide = 40;

void applySide(QMap<double, double>& side, const QList<CryptoLevel>& levels)
{
    for (const CryptoLevel& level : levels) {
        // A NaN key would break the map's ordering; such a price is unreadable.
        if (!std::isfinite(level.price))
            continue;
        // A size replaces the stored one and is not added to it: 5 and then 3 at price 100 leaves
        // 3, and 0 removes the price. A negative or non-finite size removes it too.
        if (level.size > 0.0 && std::isfinite(level.size))
            side.insert(level.price, level.size);
        else
            side.remove(level.price);
    }
}

// Filling a copy of a two-member object costs half of building one member by member.
QJsonObject levelObject(double price, double size)
{
    static const QJsonObject shape{{QStringLiteral("price"), 0.0}, {QStringLiteral("size"), 0.0}};
    QJsonObject level = shape;
    level[QLatin1String("price")] = price;
    level[QLatin1String("size")] = size;
    return level;
}

} // namespace

void CryptoDepthSession::applyLevels(const QString& symbol, const QList<CryptoLevel>& bids,
                                     const QList<CryptoLevel>& asks, bool snapshot)
{
    // Creates an empty book for a symbol seen for the first time, so an update without an earlier
    // snapshot is stored as well.
    CryptoSymbolBook& book = books[symbol];
    if (snapshot) {
        book.bids.clear();
        book.asks.clear();
    }
    applySide(book.bids, bids);
    applySide(book.asks, asks);
}

void CryptoDepthSession::emitDepth(const QString& symbol)
{
    // Looks up without creating: an unknown symbol sends nothing, while a known but empty book
    // sends two empty arrays.
    const auto found = books.constFind(symbol);
    if (found == books.constEnd())
        return;
    const CryptoSymbolBook& book = *found;

    QJsonArray bids;
    int count = 0;
    for (auto it = book.bids.constEnd(); it != book.bids.constBegin() && count < kEmittedLevelsPerSide; ++count) {
        --it;
        bids.append(levelObject(it.key(), it.value()));
    }
    QJsonArray asks;
    count = 0;
    for (auto it = book.asks.constBegin(); it != book.asks.constEnd() && count < kEmittedLevelsPerSide;
         ++it, ++count)
        asks.append(levelObject(it.key(), it.value()));

    emit marketDepthReceived(symbol, QJsonObject{{QStringLiteral("bids"), bids}, {QStringLiteral("asks"), asks}});
}

} // namespace veltrane
