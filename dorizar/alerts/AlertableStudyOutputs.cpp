/*
 * Lists the series that studies produce and reads the final value of one of them, both by running
 * the study afresh on a set of bars. Listing uses a repeatable pseudo-random series, since a
 * study's outputs are taken from what it computes; resolving uses the caller's bars. Both go
 * through the same context builder, and the index recorded while listing is the one that resolving
 * expects.
 */
#include "alerts/AlertableStudyOutputs.h"

#include "studies/StudyRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace veltrane {
namespace {

constexpr int kAlertSelfTestBarCount = 256;
constexpr int64_t kAlertSelfTestFirstTime = 1700000000;
constexpr double kAlertSelfTestFirstOpen = 5300.0;
// Seed, bar count and starting values together fix the series; changing one of them changes the
// bars on which outputs are listed.
constexpr uint32_t kAlertSelfTestSeed = 20240817;
// The synthetic self-test series moves on an index future's quarter.
constexpr double kSyntheticSeriesTick = 0.25;

// Standard normal deviates by the polar method, two per accepted draw.
class AlertPolarDeviates {
public:
    explicit AlertPolarDeviates(uint32_t seed) : generator_(seed) {}

    double next()
    {
        // Each accepted draw yields two deviates, so every second call returns the stored one and
        // leaves the generator untouched.
        if (hasSpare_) {
            hasSpare_ = false;
            return spare_;
        }
        double u = 0;
        double v = 0;
        double s = 0;
        // Keeps only points inside the unit circle. The origin is refused too, because s = 0 would
        // put log(0) and a division by zero into the factor below.
        do {
            u = 2.0 * uniform() - 1.0;
            v = 2.0 * uniform() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        const double factor = std::sqrt(-2.0 * std::log(s) / s);
        spare_ = v * factor;
        hasSpare_ = true;
        return u * factor;
    }

private:
    // Spelled out rather than a standard distribution, whose draws differ between libraries.
    double uniform() { return double(generator_()) / 4294967296.0; }

    std::mt19937 generator_;
    double spare_ = 0;
    bool hasSpare_ = false;
};

} // namespace

studies::StudyContext alertStudyContext(const std::vector<studies::Bar>& bars, int sessionRollHourUtc, double tickSize)
{
    studies::StudyContext context;
    // The context borrows the vector's storage, so the bars must outlive it and must not be
    // resized while a study computes.
    context.bars = bars.data();
    context.count = bars.size();
    context.tickSize = tickSize > 0 ? tickSize : kSyntheticSeriesTick;
    context.lastBarClosed = true;
    context.sessionHour = sessionRollHourUtc;
    return context;
}

std::vector<studies::Bar> alertSelfTestBars()
{
    AlertPolarDeviates deviates(kAlertSelfTestSeed);
    std::vector<studies::Bar> bars;
    bars.reserve(kAlertSelfTestBarCount);
    double open = kAlertSelfTestFirstOpen;
    for (int k = 0; k < kAlertSelfTestBarCount; ++k) {
        // Four deviates are drawn per bar in a fixed order. An added or dropped draw would shift
        // every later value of the series.
        const double z1 = deviates.next();
        const double z2 = deviates.next();
        const double z3 = deviates.next();
        const double z4 = deviates.next();
        studies::Bar bar;
        bar.time = kAlertSelfTestFirstTime + 60 * int64_t(k);
        bar.open = open;
        bar.close = open + 2.0 * z1;
        // The wicks start from the larger and smaller of open and close and use absolute deviates,
        // so high never falls below the body and low never rises above it.
        bar.high = std::max(bar.open, bar.close) + 1.5 * std::abs(z2);
        bar.low = std::min(bar.open, bar.close) - 1.5 * std::abs(z3);
        bar.altClose = bar.close;
        bar.volume = 500.0 + 800.0 * std::abs(z4);
        bar.buyVolume = 0.55 * bar.volume;
        bar.sellVolume = 0.45 * bar.volume;
        bars.push_back(bar);
        // Each bar opens where the last one closed, so the series has no gaps.
        open = bar.close;
    }
    return bars;
}

std::vector<AlertableStudyOutput> alertableStudyOutputs()
{
    const std::vector<studies::Bar> bars = alertSelfTestBars();
    const studies::StudyContext context = alertStudyContext(bars, 0);
    const studies::StudyRegistry& registry = studies::StudyRegistry::instance();
    std::vector<AlertableStudyOutput> outputs;
    for (const studies::StudyRegistry::Entry& entry : registry.entries()) {
        const std::unique_ptr<studies::Study> study = registry.create(entry.id);
        if (!study)
            continue;
        studies::StudyOutput out;
        // The outputs are known only after a computation, so each study is run once; one that
        // yields no subgraphs adds no records.
        study->compute(context, 0, out);
        const QString title = QString::fromStdString(entry.title);
        const bool single = out.subgraphs.size() == 1;
        for (size_t i = 0; i < out.subgraphs.size(); ++i) {
            AlertableStudyOutput record;
            record.typeId = QString::fromStdString(entry.id);
            record.studyTitle = title;
            record.outputName = QString::fromStdString(out.subgraphs[i].name);
            // The position within this study's subgraphs, counted from 0, which is what
            // resolveStudyOutput takes.
            record.outputIndex = int(i);
            record.label = single ? title : QStringLiteral("%1 · %2").arg(title, record.outputName);
            outputs.push_back(std::move(record));
        }
    }
    return outputs;
}

double resolveStudyOutput(const std::vector<studies::Bar>& bars, const QString& typeId, int outputIndex, bool* ok,
                          int sessionRollHourUtc, double tickSize)
{
    // Cleared first, so that each early return below reports failure and a returned 0.0 can be
    // told from a real value of zero.
    if (ok)
        *ok = false;
    if (bars.empty() || outputIndex < 0 || typeId.isEmpty())
        return 0.0;
    const std::unique_ptr<studies::Study> study = studies::StudyRegistry::instance().create(typeId.toStdString());
    if (!study)
        return 0.0;
    studies::StudyOutput out;
    study->compute(alertStudyContext(bars, sessionRollHourUtc, tickSize), 0, out);
    // Can be checked only after computing, since the number of subgraphs comes from the study's
    // result.
    if (size_t(outputIndex) >= out.subgraphs.size())
        return 0.0;
    const std::vector<double>& values = out.subgraphs[size_t(outputIndex)].values;
    // An empty series becomes NaN, so the one finite test below covers it as well.
    const double last = values.empty() ? std::nan("") : values.back();
    if (!std::isfinite(last))
        return 0.0;
    if (ok)
        *ok = true;
    return last;
}

} // namespace veltrane
