// Re-picks the PRISM lookback of the Redav Uravizara study bar by bar: three candidate
// lengths each trail their own pair of rails, open a paper test trade whenever the two
// rails newly agree, grade how far it ran in ATR units, and blend by those grades.
#pragma once

#include "studies/RailState.h"
#include "studies/Study.h"
#include "studies/TrendPanelState.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace veltrane::studies {

class TrendAutoOptimizer {
public:
    struct Settings {
        int32_t scaledBase = 40;
        double spread = 50; // percent, 0..95
        int32_t fastRailLength = 10;
        int32_t slowRailLength = 20;
        bool enabled = true;
    };
    static constexpr size_t kGradeHistory = 20;

    explicit TrendAutoOptimizer(const Settings& settings);

    // One bar: `closesNewestFirst` holds the close of bar k followed by the older closes.
    // Returns the lookback for bar k.
    int32_t step(size_t k, const Bar* bars, const double* closesNewestFirst, double atr);
    // Writes the candidates and the last step's scores, weights and pick.
    void publish(TrendPanelState& state) const;

private:
    struct TestTrade {
        double entryPrice = 0; // 0: no trade
        double entryAtr = 0;
        int32_t side = 1; // 1 long, -1 short
        int32_t entryBar = 0;
        int32_t grade = 0;
    };
    struct Candidate {
        int32_t length = 0;
        RailState fast;
        RailState slow;
        int32_t rememberedFast = 1;
        int32_t rememberedSlow = 1;
        bool bullSignal = false;
        bool bearSignal = false;
        TestTrade trade;
        std::array<int32_t, kGradeHistory> grades{};
        size_t gradeCount = 0;
        double score = 0;
        double weight = 0;
    };

    void stepRails(Candidate& candidate, size_t k, const Bar* bars, const double* closesNewestFirst, bool due) const;
    static void gradeTrade(Candidate& candidate, size_t k, const Bar& bar, double atr);
    static void keepGrade(Candidate& candidate, int32_t grade);

    Settings settings_;
    std::array<Candidate, 3> candidates_{}; // short, mid, long
    int32_t chosen_ = 0;
    bool active_ = false;
    bool scored_ = false; // the last step scored the candidates
};

} // namespace veltrane::studies
