#include "panels/quant/AlignedBars.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"

#include <algorithm>
#include <map>
#include <utility>

namespace veltrane {

int64_t utcDayIndex(int64_t time)
{
    constexpr int64_t kDay = 86400;
    int64_t day = time / kDay;
    if (time % kDay < 0)
        --day;
    return day;
}

AlignedBars alignBarsByDay(const std::vector<TimedClose>& a, const std::vector<TimedClose>& b)
{
    AlignedBars out;
    if (a.empty() || b.empty()) {
        out.unmatchedA = static_cast<int32_t>(std::min<std::size_t>(a.size(), INT32_MAX));
        out.unmatchedB = static_cast<int32_t>(std::min<std::size_t>(b.size(), INT32_MAX));
        return out;
    }

    // A later bar of a day replaces an earlier one, so oldest-first input keeps the day's last.
    std::map<int64_t, double> daysB;
    for (const TimedClose& bar : b)
        daysB[utcDayIndex(bar.time)] = bar.close;
    std::map<int64_t, TimedClose> daysA;
    for (const TimedClose& bar : a)
        daysA[utcDayIndex(bar.time)] = bar;

    const std::size_t reserve = std::min(daysA.size(), daysB.size());
    out.times.reserve(reserve);
    out.closesA.reserve(reserve);
    out.closesB.reserve(reserve);
    for (const auto& [day, barA] : daysA) {
        const auto match = daysB.find(day);
        if (match == daysB.end()) {
            ++out.unmatchedA;
            continue;
        }
        out.times.push_back(barA.time);
        out.closesA.push_back(barA.close);
        out.closesB.push_back(match->second);
    }
    out.sharedDays = out.times.size();
    const auto onlyB = static_cast<int64_t>(daysB.size()) - static_cast<int64_t>(out.sharedDays);
    out.unmatchedB = static_cast<int32_t>(std::max<int64_t>(onlyB, 0));
    return out;
}

AlignedBars alignedCloses(const AlignedBars& aligned, uint64_t n)
{
    AlignedBars out;
    const std::size_t length = aligned.times.size();
    const std::size_t first = length > n ? length - static_cast<std::size_t>(n) : 0;
    const auto tail = [first](const auto& v) { return std::decay_t<decltype(v)>(v.begin() + static_cast<std::ptrdiff_t>(first), v.end()); };
    out.times = tail(aligned.times);
    out.closesA = tail(aligned.closesA);
    out.closesB = tail(aligned.closesB);
    out.unmatchedA = aligned.unmatchedA;
    out.unmatchedB = aligned.unmatchedB;
    out.sharedDays = aligned.sharedDays;
    return out;
}

double sharedBarRatio(const AlignedBars& aligned)
{
    const int64_t m = std::min<int64_t>(aligned.unmatchedA, aligned.unmatchedB);
    const double d = static_cast<double>(aligned.sharedDays) + static_cast<double>(m);
    if (d == 0)
        return 0;
    return static_cast<double>(aligned.sharedDays) / d;
}

std::vector<TimedClose> timedCloses(const std::vector<EngineBar>& bars)
{
    std::vector<TimedClose> out;
    out.reserve(bars.size());
    for (const EngineBar& bar : bars)
        out.push_back({bar.time, bar.close});
    return out;
}

std::optional<std::vector<TimedClose>> recentTimedCloses(const EngineHandle& engine, const QString& symbol)
{
    try {
        return timedCloses(engine.getRecentBars(kPairRecentBars, fnv1a64(symbol)));
    } catch (const EngineError&) {
        return std::nullopt;
    }
}

namespace {

QString ratioPercent(double ratio)
{
    return QString::number(ratio * 100.0, 'f', 1);
}

} // namespace

QString noOverlappingBarsText(const QString& symA, const QString& symB)
{
    return translate(QStringLiteral("%1 and %2 have no overlapping bars — different session calendars.")).arg(symA, symB);
}

QString lowOverlapSpreadText(const QString& symA, const QString& symB, double ratio)
{
    return translate(QStringLiteral("%1 / %2 share only %3% of their bars — no spread to compute."))
        .arg(symA, symB, ratioPercent(ratio));
}

QString lowOverlapHedgeText(const QString& symA, const QString& symB, double ratio)
{
    return translate(QStringLiteral("%1 / %2 share only %3% of their bars — no hedge ratio to fit."))
        .arg(symA, symB, ratioPercent(ratio));
}

} // namespace veltrane
