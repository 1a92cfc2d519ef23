#include "app/FootprintFixture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace veltrane {

namespace {

struct BarRange {
    double low;
    double high;
};

constexpr std::array<BarRange, 13> kBars{{{5000.25, 5012.0}, {5008.0, 5020.25}, {5015.0, 5030.0},
                                          {5022.0, 5034.0}, {5026.0, 5038.0}, {5028.0, 5040.0},
                                          {5030.0, 5042.0}, {5029.0, 5041.0}, {5031.0, 5043.0},
                                          {5030.0, 5044.0}, {5032.0, 5045.25}, {5030.0, 5042.0},
                                          {5031.0, 5040.0}}};
constexpr int64_t kFirstBarTime = 1768401000;
constexpr int64_t kBarSeconds = 1800;
constexpr double kTick = 0.25;

struct Level {
    double price;
    double buy;
    double sell;
};

// Bar 0 carries a stacked sell imbalance and a balanced band.
void applyBarZeroBands(int64_t tick, Level& level)
{
    if (tick >= 20007 && tick <= 20012) {
        level.buy = 2;
        level.sell = 60;
    } else if (tick >= 20016 && tick <= 20018) {
        level.buy = 12;
        level.sell = 12;
    }
}

Level levelAt(int64_t tick, int64_t a, int64_t b, bool barZero)
{
    const double mid = static_cast<double>(a + b) / 2.0;
    const double half = std::max(static_cast<double>(b - a) / 2.0, 1.0);
    const double weight = 1.0 - std::abs(static_cast<double>(tick) - mid) / half;
    Level level{static_cast<double>(tick) * kTick, 18.0 * weight + 2.0 + (tick % 3 == 0 ? 4.0 : 0.0),
                14.0 * weight + 2.0 + (tick % 2 == 0 ? 3.0 : 0.0)};
    if (barZero)
        applyBarZeroBands(tick, level);
    return level;
}

void appendNumber(QByteArray& out, double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendField(QByteArray& out, const char* key, double value)
{
    out.append('"').append(key).append("\":");
    appendNumber(out, value);
}

void appendBar(QByteArray& out, int index)
{
    const BarRange range = kBars[static_cast<size_t>(index)];
    const int64_t a = std::llround(range.low / kTick);
    const int64_t b = std::llround(range.high / kTick);

    QByteArray levels;
    double buyTotal = 0;
    double sellTotal = 0;
    for (int64_t tick = a; tick <= b; ++tick) {
        const Level level = levelAt(tick, a, b, index == 0);
        buyTotal += level.buy;
        sellTotal += level.sell;
        levels.append(tick == a ? "{" : ",{");
        appendField(levels, "p", level.price);
        levels.append(',');
        appendField(levels, "bv", level.buy);
        levels.append(',');
        appendField(levels, "sv", level.sell);
        levels.append(",\"tc\":3}");
    }

    out.append("{\"time\":").append(QByteArray::number(kFirstBarTime + kBarSeconds * index)).append(',');
    appendField(out, "open", range.low);
    out.append(',');
    appendField(out, "high", range.high);
    out.append(',');
    appendField(out, "low", range.low);
    out.append(',');
    appendField(out, "close", range.high);
    out.append(',');
    appendField(out, "volume", buyTotal + sellTotal);
    out.append(',');
    appendField(out, "buy_volume", buyTotal);
    out.append(',');
    appendField(out, "sell_volume", sellTotal);
    out.append(",\"levels\":[").append(levels).append("]}");
}

} // namespace

QByteArray tpoHistoryFixture()
{
    QByteArray out("{\"symbol\":\"ES\",\"ohlc\":[");
    for (int index = 0; index < static_cast<int>(kBars.size()); ++index) {
        if (index > 0)
            out.append(',');
        appendBar(out, index);
    }
    out.append("]}");
    return out;
}

} // namespace veltrane
