// The key of what the live pass paints over the base: the orders and the position by their
// values, the switches both ways, and the chrome's rects only where an overlay keeps clear
// of them.
#include "charts/ChartFrameKeys.h"

#include "paper/PaperOrder.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane {
namespace {

// Computes ChartFrameKeys::overlay for two sets of inputs and checks whether the keys differ as a
// table of cases says. overlayKeyInputs builds the baseline, a case's optional given step adjusts
// it, and its change is applied to a copy. The inputs hold the orders by pointer, so the order
// lists are function-local statics that stay valid after their functions return. The two variant
// lists differ from the baseline in one field of one order, which ties a moved key to that field.
PaperOrder overlayKeyOrder(uint64_t id, int qty, double price, const char* kind)
{
    PaperOrder order;
    order.id = id;
    order.qty = qty;
    order.price = price;
    order.kind = QString::fromLatin1(kind);
    return order;
}

const QList<PaperOrder>& overlayKeyOrders()
{
    static const QList<PaperOrder> orders{overlayKeyOrder(1, 2, 100.25, "LMT"), overlayKeyOrder(2, 1, 99.5, "STP")};
    return orders;
}

ChartOverlayKeyInputs overlayKeyInputs()
{
    ChartOverlayKeyInputs in;
    in.orders = &overlayKeyOrders();
    // The panel spans y 40 to 120 and the legend below y 40 to 100. The cases move only the bottom
    // edge, to 140 and 130, which keeps the top and changes the height.
    in.trendPanel = QRectF(500, 40, 200, 80);
    in.studyLegend = QRectF(10, 40, 180, 60);
    in.positionAvg = 100.0;
    in.positionLast = 100.5;
    return in;
}

// One table row: given, when set, shapes both sides of the comparison, while change touches only
// the second. The members are plain function pointers, so the lambdas in the table must not
// capture anything.
struct OverlayKeyCase {
    const char* name;
    void (*change)(ChartOverlayKeyInputs&);
    bool moves;
    void (*given)(ChartOverlayKeyInputs&) = nullptr;
};

class ChartOverlayKey : public ::testing::TestWithParam<OverlayKeyCase> {};

TEST_P(ChartOverlayKey, MovesWithWhatTheLivePassPaints)
{
    const OverlayKeyCase& c = GetParam();
    ChartOverlayKeyInputs before = overlayKeyInputs();
    if (c.given != nullptr)
        c.given(before);
    // Copied after given has run, so both sides share that setup and change is the only difference
    // between them.
    ChartOverlayKeyInputs after = before;
    c.change(after);
    // Checked in both directions: a row with moves set to false fails if the key changes.
    EXPECT_EQ(ChartFrameKeys::overlay(after) != ChartFrameKeys::overlay(before), c.moves);
}

const QList<PaperOrder>& overlayKeyMovedOrder()
{
    // Order 1 goes from 100.25 to 100.5 while ids, quantities and kinds stay equal, so only the
    // price can move the key.
    static const QList<PaperOrder> orders{overlayKeyOrder(1, 2, 100.5, "LMT"), overlayKeyOrder(2, 1, 99.5, "STP")};
    return orders;
}

const QList<PaperOrder>& overlayKeyStopTurnedLimit()
{
    // Order 2 keeps its id, quantity and price of 99.5 and turns from STP to LMT, so a key built
    // without the kind would miss it.
    static const QList<PaperOrder> orders{overlayKeyOrder(1, 2, 100.25, "LMT"), overlayKeyOrder(2, 1, 99.5, "LMT")};
    return orders;
}

// Rows that share a change but differ in given show when an input counts. With a quantity of 2, a
// last price going from 100.5 to 101.0 moves the key, but 100.501 does not. The trend panel's new
// bottom counts once session stats or gamma levels are on, the legend's only with gamma levels.
// Names become test name suffixes, so they must be unique and use only characters GoogleTest
// accepts.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ChartOverlayKey,
    ::testing::Values(
        OverlayKeyCase{"TradeMarks", [](ChartOverlayKeyInputs& in) { in.tradeOverlayRevision = 1; }, true},
        OverlayKeyCase{"TimeBands", [](ChartOverlayKeyInputs& in) { in.timeBandsRevision = 1; }, true},
        OverlayKeyCase{"Alerts", [](ChartOverlayKeyInputs& in) { in.alertLineRevision = 1; }, true},
        OverlayKeyCase{"Hover", [](ChartOverlayKeyInputs& in) { in.hoverGeneration = 1; }, true},
        OverlayKeyCase{"Drag", [](ChartOverlayKeyInputs& in) { in.tradingDrag = 1; }, true},
        OverlayKeyCase{"OrderMoved", [](ChartOverlayKeyInputs& in) { in.orders = &overlayKeyMovedOrder(); }, true},
        OverlayKeyCase{"StopTurnedLimit", [](ChartOverlayKeyInputs& in) { in.orders = &overlayKeyStopTurnedLimit(); },
                       true},
        OverlayKeyCase{"NoOrders", [](ChartOverlayKeyInputs& in) { in.orders = nullptr; }, true},
        OverlayKeyCase{"PositionSize", [](ChartOverlayKeyInputs& in) { in.positionQty = 1; }, true},
        OverlayKeyCase{"PositionAverage", [](ChartOverlayKeyInputs& in) { in.positionAvg = 100.01; }, true},
        // Flat, the last print is no overlay's.
        OverlayKeyCase{"LastWhileFlat", [](ChartOverlayKeyInputs& in) { in.positionLast = 101.0; }, false},
        OverlayKeyCase{"LastWhileHolding", [](ChartOverlayKeyInputs& in) { in.positionLast = 101.0; }, true,
                       [](ChartOverlayKeyInputs& in) { in.positionQty = 2; }},
        OverlayKeyCase{"LastWhileHoldingBelowACent", [](ChartOverlayKeyInputs& in) { in.positionLast = 100.501; },
                       false, [](ChartOverlayKeyInputs& in) { in.positionQty = 2; }},
        OverlayKeyCase{"Levels", [](ChartOverlayKeyInputs& in) { in.levelRevision = 1; }, true},
        OverlayKeyCase{"Drawings", [](ChartOverlayKeyInputs& in) { in.drawingGeneration = 1; }, true},
        OverlayKeyCase{"PriceLimitsOn", [](ChartOverlayKeyInputs& in) { in.priceLimits = true; }, true},
        OverlayKeyCase{"SessionStatsOff", [](ChartOverlayKeyInputs& in) { in.sessionStats = false; }, true,
                       [](ChartOverlayKeyInputs& in) { in.sessionStats = true; }},
        OverlayKeyCase{"TrendPanelWithNothingBeside",
                       [](ChartOverlayKeyInputs& in) { in.trendPanel.setBottom(140); }, false},
        OverlayKeyCase{"TrendPanelBesideTheBox", [](ChartOverlayKeyInputs& in) { in.trendPanel.setBottom(140); },
                       true, [](ChartOverlayKeyInputs& in) { in.sessionStats = true; }},
        OverlayKeyCase{"TrendPanelBesideGamma", [](ChartOverlayKeyInputs& in) { in.trendPanel.setBottom(140); },
                       true, [](ChartOverlayKeyInputs& in) { in.gammaLevels = true; }},
        OverlayKeyCase{"LegendBesideTheBoxOnly", [](ChartOverlayKeyInputs& in) { in.studyLegend.setBottom(130); },
                       false, [](ChartOverlayKeyInputs& in) { in.sessionStats = true; }},
        OverlayKeyCase{"LegendBesideGamma", [](ChartOverlayKeyInputs& in) { in.studyLegend.setBottom(130); }, true,
                       [](ChartOverlayKeyInputs& in) { in.gammaLevels = true; }}),
    [](const ::testing::TestParamInfo<OverlayKeyCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane
