/*
 * Turns an order-book JSON message into a DepthBook. Both sides are parsed first and exchanged if
 * they arrived reversed; the best prices, tick size, crossed flag and mid are then derived from
 * the corrected sides. A numeric sequence goes before a timestamp as the book's stamp. The
 * timestamp reader accepts numbers and ISO text, with 0 meaning unreadable. The market-data clock
 * is one atomic shared by all threads.
 */
#include "marketdata/DepthBook.h"

#include "ui/dense/DenseFormats.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Price differences this small are the same level written twice.
constexpr double kSameLevelEpsilon = 1e-9;

// 0 means not pinned, so the epoch itself cannot be pinned.
std::atomic<int64_t> pinnedClockMs{0};

// Rounded half away from zero, at least 1, saturating at the int32 range; 0
// when the message gave no size.
int32_t wholeSize(double size) {
    // The negated test also catches NaN.
    if (!(size > 0))
        return 0;
    // 0.3 rounds to 0 and is lifted to 1, while 2.5 becomes 3.
    const double rounded = std::round(size);
    // Tested before the cast, since converting a double outside the int32 range is undefined.
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return std::max<int32_t>(1, static_cast<int32_t>(rounded));
}

int64_t saturatingTruncate(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    // 2^63 is exact as a double and the int64 maximum is not, so the test is against 2^63 with >=.
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Exact for integers beyond 2^53, which a double would round.
int64_t sequenceNumber(const QJsonValue& seq) {
    // toInteger returns this default for a number that is not whole. A sequence that really has
    // this value takes the double path and comes out the same.
    constexpr qint64 kNotIntegral = std::numeric_limits<qint64>::min();
    const qint64 exact = seq.toInteger(kNotIntegral);
    return exact != kNotIntegral ? exact : saturatingTruncate(seq.toDouble());
}

// Scans every level because the message's order is kept. An empty side gives 0, which cannot be
// mistaken for a price, as parsed prices are above 0.
double highestPrice(const std::vector<DepthLevel>& levels) {
    double best = 0.0;
    for (const DepthLevel& level : levels)
        best = std::max(best, level.price);
    return best;
}

double lowestPrice(const std::vector<DepthLevel>& levels) {
    if (levels.empty())
        return 0.0;
    double best = levels.front().price;
    for (const DepthLevel& level : levels)
        best = std::min(best, level.price);
    return best;
}

// With one side empty the other side's best stands in; with both empty the result is 0.
double midPrice(double bestBid, double bestAsk) {
    if (bestBid > 0 && bestAsk > 0)
        return (bestBid + bestAsk) / 2;
    return bestBid > 0 ? bestBid : bestAsk;
}

// Drops a fraction finer than milliseconds ("21.1234567Z" -> "21Z") for a last try.
QString withoutFraction(const QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    if (dot <= 0)
        return {};
    qsizetype end = dot + 1;
    while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9')
        ++end;
    // What follows the digits is kept, so a zone such as "Z" or "+02:00" survives.
    return text.left(dot) + text.mid(end);
}

int64_t parseTimestampText(const QString& text) {
    if (text.isEmpty())
        return 0;
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid()) {
        const QString shortened = withoutFraction(text);
        if (!shortened.isEmpty())
            time = QDateTime::fromString(shortened, Qt::ISODate);
    }
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

// The magnitude tells the unit: 1700000000 is taken as seconds and gives 1700000000000. Values
// between the two ranges, such as 5e11, fit neither and give 0.
int64_t parseTimestampNumber(double value) {
    if (value >= 1e12 && value < 1e14)
        return static_cast<int64_t>(value);  // milliseconds
    if (value >= 1e9 && value < 1e11)
        return static_cast<int64_t>(value * 1000);  // seconds
    return 0;
}

}  // namespace

// Appends to what the vector already holds; it does not clear it.
void parseDepthLevels(const QJsonArray& side, std::vector<DepthLevel>& levels) {
    levels.reserve(levels.size() + static_cast<std::size_t>(side.size()));
    for (const QJsonValue element : side) {
        const QJsonObject level = element.toObject();
        const double price = level.value(QLatin1String("price")).toDouble();
        if (!(price > 0) || !std::isfinite(price))
            continue;
        const double size = level.value(QLatin1String("size")).toDouble();
        if (!std::isfinite(size) || size < 0)
            continue;  // an unreadable or negative size is not a level
        levels.push_back({price, wholeSize(size)});
    }
}

// Compares neighbours only, so the levels should be sorted, in either direction: 100, 100.25,
// 100.75 gives 0.25. Fewer than two distinct levels give 0.
double depthLevelStep(const std::vector<DepthLevel>& levels) {
    double step = 0.0;
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const double difference = std::fabs(levels[i].price - levels[i - 1].price);
        if (difference > kSameLevelEpsilon && (step == 0.0 || difference < step))
            step = difference;
    }
    return step;
}

DepthBook parseDepthBook(const QJsonObject& message) {
    DepthBook book;
    parseDepthLevels(message.value(QLatin1String("bids")).toArray(), book.bids);
    parseDepthLevels(message.value(QLatin1String("asks")).toArray(), book.asks);

    // Every ask under every bid: the feed sent the sides the wrong way round.
    if (!book.bids.empty() && !book.asks.empty() && highestPrice(book.asks) < lowestPrice(book.bids)) {
        // Bids 101 and 102 with asks 99 and 100 are exchanged. With asks 99 and 103 the sides
        // overlap, so they stay and the book is only marked crossed.
        std::swap(book.bids, book.asks);
        book.swapped = true;
    }
    book.bestBid = highestPrice(book.bids);
    book.bestAsk = lowestPrice(book.asks);

    const double bidStep = depthLevelStep(book.bids);
    const double askStep = depthLevelStep(book.asks);
    // The finer step wins; a side without one (0) leaves the choice to the other.
    book.tickSize = bidStep > 0 && (askStep <= 0 || bidStep <= askStep) ? bidStep : askStep;
    book.crossed = book.bestBid > 0 && book.bestAsk > 0 && book.bestAsk <= book.bestBid;

    const QJsonValue seq = message.value(QLatin1String("seq"));
    if (seq.isDouble() && std::isfinite(seq.toDouble())) {
        book.stampKind = DepthStampKind::Sequence;
        book.stamp = sequenceNumber(seq);
    } else if (const int64_t time = parseTimestampMs(message.value(QLatin1String("timestamp"))); time > 0) {
        book.stampKind = DepthStampKind::Timestamp;
        book.stamp = time;
    }
    book.mid = midPrice(book.bestBid, book.bestAsk);
    return book;
}

int64_t parseTimestampMs(const QJsonValue& value) {
    if (value.isDouble())
        return parseTimestampNumber(value.toDouble());
    if (value.isString())
        return parseTimestampText(value.toString());
    return 0;
}

int64_t depthClockMs() {
    const int64_t pinned = pinnedClockMs.load(std::memory_order_relaxed);
    return pinned != 0 ? pinned : QDateTime::currentMSecsSinceEpoch();
}

// Passing 0 leaves the clock source installed, and depthClockMs then returns the wall clock
// through it.
void setDepthClockMs(int64_t epochMs) {
    pinnedClockMs.store(epochMs, std::memory_order_relaxed);
    // The dense panels' observation dates follow the same pinned instant.
    dense::setClockSource(&depthClockMs);
}

bool depthClockPinned() {
    return pinnedClockMs.load(std::memory_order_relaxed) != 0;
}

}  // namespace veltrane
