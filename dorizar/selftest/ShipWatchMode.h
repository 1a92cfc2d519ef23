#pragma once

// VELTRANE_SHIPWATCH: the narration lanes and the helpers that decide when and what the
// terminal says about the market, called directly with synthetic prints, books, levels,
// calendar entries, headlines, statements, sector lists and minute series.

#include "voice/CrossMarketRead.h"
#include "voice/ShipWatch.h"

#include <QList>
#include <QString>

#include <cstdio>
#include <functional>
#include <vector>

namespace veltrane {

// One fact for the narration composer: lane, symbol, text, weight, time in ms.
NarrationItem narrationFactFixture(const QString& lane, const QString& symbol, const QString& text, int weight,
                                   qint64 timeMs);

// Tick 0.25; eight bid levels down from 5000 and eight ask levels up from 5000.25.
DepthBook imbalanceBookFixture(int bidSize, int askSize, bool crossed);

// The first point at 1,800,000,000 s with `base`, then one point a minute, each the
// previous price times (1 + that minute's return).
MinuteSeries minuteSeriesFixture(double base, const std::vector<double>& returns);

// The cross-market fixtures' generator: x <- x * 1664525 + 1013904223 (mod 2^32), each
// draw ((x >> 8) * 2^-24) * 2 - 1, in [-1, 1).
class FixtureRandom {
public:
    explicit FixtureRandom(quint32 seed) : x_(seed) {}
    double next();

private:
    quint32 x_;
};

// Passes when the honesty rail does not refuse the line.
bool passesHonestyRail(const QString& line);
// Passes when the rail neither refuses the line nor changes a character of it.
bool unchangedByHonestyRail(const QString& line);

// A selector value longer than one character names a file every check line is appended
// to. Returns the failure count.
int runShipWatchMode(const QString& selectorValue, std::FILE* out = stderr);
// The same checks with another cross-market reader (computeCrossMarketRead's signature): one
// that misreads the partners fails the cross-market checks that read it.
using CrossMarketReader = std::function<CrossMarketRead(const MinuteSeries* focus, const QList<PartnerSeries>& partners)>;
int runShipWatchMode(const QString& selectorValue, const CrossMarketReader& readCrossMarket, std::FILE* out = stderr);

} // namespace veltrane
