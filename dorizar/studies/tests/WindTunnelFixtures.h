#pragma once

// Seeded recorded bars and a study that peeks at the next bar, for the wind tunnel's tests
// and benchmarks.

#include "studies/Study.h"
#include "studies/StudyEngine.h"
#include "studies/StudyRegistry.h"
#include "studies/ThreadStudyNote.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace veltrane::testing_support {

inline constexpr int64_t kWindTunnelBarStart = 1'700'006'400; // a whole UTC day, 00:00

// A random walk of one bar every `seconds`, seeded so every run sees the same tape.
inline std::vector<studies::Bar> seededWalkBars(size_t count, uint32_t seed, int64_t seconds = 60, double start = 5000)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<studies::Bar> bars(count);
    double close = start;
    for (size_t i = 0; i < count; ++i) {
        const double open = close;
        close = std::max(1.0, open + step(rng));
        const double wick = std::abs(step(rng)) * 0.5;
        bars[i] = {.time = kWindTunnelBarStart + seconds * int64_t(i), .open = open,
                   .high = std::max(open, close) + wick, .low = std::min(open, close) - wick, .close = close,
                   .altClose = close, .volume = 100, .buyVolume = 60, .sellVolume = 40};
    }
    return bars;
}

// Draws the next bar's close at each bar: a study that looks ahead.
class PeekNextCloseStudy final : public studies::Study {
public:
    static constexpr const char* kType = "test.peeknext";
    std::string typeId() const override { return kType; }
    std::string displayName() const override { return "Peek"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        const uint64_t n = studies::barCount(context);
        studies::Subgraph line;
        line.name = "Peek";
        line.values.assign(n, NAN);
        for (uint64_t i = 0; i + 1 < n; ++i)
            line.values[i] = context.bars[i + 1].close;
        out.subgraphs = {line};
    }
};

inline void registerPeekNextCloseStudy()
{
    studies::StudyRegistry::instance().registerStudy(
        {.id = PeekNextCloseStudy::kType, .title = "Peek", .category = "Test",
         .factory = [] { return std::make_unique<PeekNextCloseStudy>(); }},
        false);
}

// Draws each bar's close and keeps the symbol its thread computed for at every compute.
class SymbolNotingStudy final : public studies::Study {
public:
    static constexpr const char* kType = "test.symbolnoting";
    static QStringList& seen()
    {
        static QStringList symbols;
        return symbols;
    }
    std::string typeId() const override { return kType; }
    std::string displayName() const override { return "Noting"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        seen().append(threadStudySymbol());
        studies::Subgraph line;
        line.name = "Close";
        for (uint64_t i = 0; i < studies::barCount(context); ++i)
            line.values.push_back(context.bars[i].close);
        out.subgraphs = {line};
    }
};

inline void registerSymbolNotingStudy()
{
    studies::StudyRegistry::instance().registerStudy(
        {.id = SymbolNotingStudy::kType, .title = "Noting", .category = "Test",
         .factory = [] { return std::make_unique<SymbolNotingStudy>(); }},
        false);
}

inline studies::StudySpec rsiSpec(int64_t id = 1)
{
    studies::StudySpec spec;
    spec.id = id;
    spec.typeId = "rsi";
    return spec;
}

} // namespace veltrane::testing_support
