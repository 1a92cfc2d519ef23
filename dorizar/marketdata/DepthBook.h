// The order-book snapshot of the terminal, its JSON parser, the timestamp
// reader of market-data JSON and the pinnable market-data clock.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>

#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane {

struct DepthLevel {
    double price = 0.0;  // always above 0
    int32_t size = 0;    // whole units, at least 1; 0 when the message had no positive size
};

enum class DepthStampKind : uint8_t { None = 0, Timestamp = 1, Sequence = 2 };

// Levels keep the message's order: the first level is not necessarily the best.
// Built once, then shared read-only as std::shared_ptr<const DepthBook>.
struct DepthBook {
    double tickSize = 0.0;
    double bestBid = 0.0;
    double bestAsk = 0.0;
    double mid = 0.0;
    bool swapped = false;
    bool crossed = false;
    DepthStampKind stampKind = DepthStampKind::None;
    int64_t stamp = 0;  // epoch ms for Timestamp, the sequence number for Sequence
    int64_t receivedMs = 0;  // depth-clock time the stream took it in; 0 when not known
    std::vector<DepthLevel> bids;
    std::vector<DepthLevel> asks;
};

DepthBook parseDepthBook(const QJsonObject& message);
void parseDepthLevels(const QJsonArray& side, std::vector<DepthLevel>& levels);
double depthLevelStep(const std::vector<DepthLevel>& levels);
int64_t parseTimestampMs(const QJsonValue& value);

// The current time of market-data logic: the pinned instant when one is set,
// else the wall clock. Readable from any thread.
int64_t depthClockMs();
// Pins the clock (self-test and screenshot modes only); 0 unpins it.
void setDepthClockMs(int64_t epochMs);
// True while a pinned instant is set.
bool depthClockPinned();

// The time a book stands for: when the stream took it in (never later than now), else now.
// A book handed to a later user keeps the age it has.
inline int64_t depthBookTimeMs(const DepthBook& book, int64_t nowMs)
{
    return book.receivedMs > 0 && book.receivedMs < nowMs ? book.receivedMs : nowMs;
}

}  // namespace veltrane

Q_DECLARE_METATYPE(std::shared_ptr<const veltrane::DepthBook>)
