// The cumulative-flow panels as one family: each one reads its own flow from the bars and
// names the divergence of its last two 20-bar windows from the closes in its own words.
#include "panels/technicals/CvdWindow.h"
#include "panels/technicals/ObvWindow.h"

#include "IndicatorPanelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::barsFromCloses;

// Closes rising to a high in the earlier window, then a higher high in the later one
// while the flow, knocked down at its start, stays below its earlier high.
std::vector<EngineBar> bearishBars()
{
    std::vector<double> closes;
    for (int i = 0; i < 60; ++i)
        closes.push_back(i < 40 ? 10 + 0.25 * i : 19 + 0.15 * (i - 40));
    std::vector<EngineBar> bars = barsFromCloses(closes);
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i].volume = i == 40 ? 1000 : 10;
        bars[i].aux1 = i == 40 ? 0 : 10;     // bought
        bars[i].aux2 = i == 40 ? 1000 : 5;   // sold
    }
    return bars;
}

std::vector<EngineBar> flatBars(int count)
{
    std::vector<EngineBar> bars = barsFromCloses(std::vector<double>(size_t(count), 100.0));
    for (EngineBar& bar : bars) {
        bar.volume = 10;
        bar.aux1 = 5;
        bar.aux2 = 5;
    }
    return bars;
}

using FlowPanelsTest = testing_support::IndicatorPanelFixture;

TEST_F(FlowPanelsTest, EachFlowPanelNamesTheDivergenceOfItsLastTwoWindowsInItsOwnWords)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CumulativeFlowPanel>(EngineHandle*, SymbolBus*)> make;
        std::function<QString(const CumulativeFlowPanel&)> divergence;
        const char* bearish;
        const char* inLine;
    };
    const Case cases[] = {
        {"volume delta", [](EngineHandle* e, SymbolBus* b) { return std::make_unique<CvdWindow>(e, b); },
         [](const CumulativeFlowPanel& p) { return static_cast<const CvdWindow&>(p).divergence(); },
         "BEARISH divergence — price HH, CVD LH", "No divergence"},
        {"on-balance volume", [](EngineHandle* e, SymbolBus* b) { return std::make_unique<ObvWindow>(e, b); },
         [](const CumulativeFlowPanel& p) { return static_cast<const ObvWindow&>(p).divergenceText(); },
         "BEARISH — price HH, OBV LH (distribution)", "In-line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CumulativeFlowPanel> panel = c.make(&engine, &bus);
        bus.setSymbol(feedBars(bearishBars()));
        EXPECT_EQ(c.divergence(*panel).toStdString(), c.bearish);
        bus.setSymbol(feedBars(flatBars(60)));
        EXPECT_EQ(c.divergence(*panel).toStdString(), c.inLine);
        bus.setSymbol(feedBars(flatBars(59)));
        EXPECT_TRUE(c.divergence(*panel).isEmpty()) << "under 60 bars nothing is tested";
    }
}

} // namespace
} // namespace veltrane
