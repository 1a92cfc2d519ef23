// Two symbols' closes paired by UTC calendar day. The registry keeps each symbol with its own
// session calendar, so pair tools cannot pair bars by position; they pair the last close of
// every day both symbols traded and measure how much the two series overlap.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct EngineBar;

namespace veltrane {

class EngineHandle;

struct TimedClose {
    int64_t time = 0;
    double close = 0;
};

struct AlignedBars {
    std::vector<int64_t> times;
    std::vector<double> closesA;
    std::vector<double> closesB;
    int32_t unmatchedA = 0;
    int32_t unmatchedB = 0;
    uint64_t sharedDays = 0;
};

// The lowest overlap with which a caller that checks it goes on.
inline constexpr double minSharedBarRatio = 0.9;

// The bars the pair tools read per leg.
inline constexpr std::size_t kPairRecentBars = 8192;

// floor(time / 86400): -1 s is day -1, 86399 s is day 0.
int64_t utcDayIndex(int64_t time);

AlignedBars alignBarsByDay(const std::vector<TimedClose>& a, const std::vector<TimedClose>& b);
AlignedBars alignedCloses(const AlignedBars& aligned, uint64_t n);
double sharedBarRatio(const AlignedBars& aligned);

std::vector<TimedClose> timedCloses(const std::vector<EngineBar>& bars);

// The last kPairRecentBars bars of the symbol's series (fnv1a64 of the text as given); nullopt
// when the engine refuses the read, which callers treat as no data.
std::optional<std::vector<TimedClose>> recentTimedCloses(const EngineHandle& engine, const QString& symbol);

// The texts with which callers refuse a pair.
QString noOverlappingBarsText(const QString& symA, const QString& symB);
QString lowOverlapSpreadText(const QString& symA, const QString& symB, double ratio);
QString lowOverlapHedgeText(const QString& symA, const QString& symB, double ratio);

} // namespace veltrane
