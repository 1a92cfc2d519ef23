// What every indicator panel on the bar-analysis frame owes its periods: the newest bars
// undecimated, a long symbol kept whole, and a refused refresh shown as stale.
#include "panels/technicals/AnchoredVwapWindow.h"
#include "panels/technicals/ChoppinessWindow.h"
#include "panels/technicals/DonchianWindow.h"
#include "panels/technicals/FibonacciWindow.h"
#include "panels/technicals/IchimokuWindow.h"
#include "panels/technicals/PivotPointsWindow.h"
#include "panels/technicals/SqueezeWindow.h"

#include "IndicatorPanelFixture.h"

#include "engine/EngineError.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

// Lets one loop drive panels of different classes through their common base. The two functions
// remember the concrete class where the base type alone is not enough.
struct PanelRow {
    const char* name;
    size_t count;  // bars the panel reads
    std::function<std::unique_ptr<BarAnalysisPanel>(EngineHandle*, SymbolBus*)> make;
    std::function<const std::vector<double>&(BarAnalysisPanel&)> closes;
};

// Builds both functions from the same W. The cast in the second is unchecked, so it is valid only
// for a panel made by the first.
template <class W>
PanelRow row(const char* name, size_t count)
{
    // The spelled-out reference return type of the second lambda matters: a deduced one would copy
    // the vector, and the caller would hold a reference to a destroyed temporary.
    return {name, count,
            [](EngineHandle* engine, SymbolBus* bus) { return std::make_unique<W>(engine, bus); },
            [](BarAnalysisPanel& panel) -> const std::vector<double>& { return static_cast<W&>(panel).closes(); }};
}

using IndicatorFrameReadTest = testing_support::IndicatorPanelFixture;

// For each panel a normal read comes first and fills the cache, then a read that fails. The order
// matters, since stale bars can only be shown if good ones were loaded before.
TEST_F(IndicatorFrameReadTest, PanelsReadTheNewestBarsOfALongSymbolAndMarkStaleRefreshes)
{
    const PanelRow rows[] = {
        row<ChoppinessWindow>("choppiness", 250), row<DonchianWindow>("donchian", 250),
        row<IchimokuWindow>("ichimoku", 250),     row<SqueezeWindow>("squeeze", 250),
        row<PivotPointsWindow>("pivots", 100),    row<FibonacciWindow>("fibonacci", 250),
        row<AnchoredVwapWindow>("avwap", 250),
    };
    std::vector<double> closes;
    for (int i = 0; i < 600; ++i)
        closes.push_back(100 + i * 0.05 + std::sin(i / 4.0));
    // Longer than the eight characters a cut field would keep.
    const QString symbol = feed(closes, "LONGSYMBOL");
    // Confirms the premise of the symbol checks, as a name of eight characters or fewer could not
    // reveal a cut.
    ASSERT_GT(symbol.size(), 8);
    for (const PanelRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Takes away the throwing read that the previous row installed, which would otherwise
        // still be in force for this panel's first load.
        BarCache::instance().setEngineRead({});
        std::unique_ptr<BarAnalysisPanel> panel = r.make(&engine, &bus);
        panel->resize(640, 480);
        // From the second row on the bus already holds the long symbol. Passing through another
        // one makes the next call a real change.
        bus.setSymbol(QStringLiteral("AAPL"));
        bus.setSymbol(symbol);
        const std::vector<double>& read = r.closes(*panel);
        ASSERT_EQ(read.size(), r.count);
        // Of 600 closes, a panel reading 250 must start at index 350 and the pivots, reading 100,
        // at index 500. A thinned history would start at index 0.
        EXPECT_DOUBLE_EQ(read.front(), closes[closes.size() - r.count]) << "the newest bars, not the history thinned";
        EXPECT_DOUBLE_EQ(read.back(), closes.back());
        EXPECT_EQ(panel->symbolField()->text(), symbol);
        panel->onParamsChanged();
        EXPECT_EQ(panel->symbol(), symbol) << "finishing an edit keeps the whole symbol";

        // The clock is put ten seconds ahead so that the tick goes back to the engine and does not
        // settle for the cached bars. Both replacements must be in place before onTick.
        BarCache::instance().setClock([] { return testing_support::steadyNowNs() + 10'000'000'000; });
        BarCache::instance().setEngineRead([](const EngineHandle&, BarCache::ReadKind, int32_t, uint64_t)
                                               -> std::vector<EngineBar> { throw EngineError(100, "registry gone"); });
        panel->onTick();
        // The real clock returns before the checks, while the failing read stays until the next
        // row or the end of the fixture.
        BarCache::instance().setClock({});
        EXPECT_EQ(r.closes(*panel).size(), r.count) << "the cached bars stay shown";
        EXPECT_TRUE(panel->staleBars());
        const QImage image = render(*panel);
        const QColor amber = analysisColour(AnalysisRole::Amber);
        // Only the header strip, y 28 to 49, is searched. The tolerance of 40 per channel also
        // accepts the softened edges of the letters.
        EXPECT_GT(countPixels(image, QRect(0, 28, 640, 22), [&](const QColor& p) { return near(p, amber, 40); }), 10)
            << "the header says STALE in amber";
    }
}

} // namespace
} // namespace veltrane
