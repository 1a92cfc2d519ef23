/*
 * Checks the ladder window at three levels: computeDomFrameLayout turns a size and flags into rows
 * and column spans, buildHeaderChips turns a header state into labels and colours, and a
 * DomV2Window draws a whole frame into an image. Layout tests compare numbers alone. Chip tests
 * alter one base state, build the chips and, where width matters, hand them to
 * drawPanelHeaderStrip and read the boxes it returns. Window tests that look at a frame must size
 * the surface and render first, since geometry and chip rectangles are stored by the paint.
 * Language, palette and the live label outlast a window, so tests that change them put them back.
 */
#include "dom/DomColumns.h"
#include "dom/DomFrameLayout.h"
#include "dom/DomPalette.h"

#include "DomTestSupport.h"

#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <functional>
#include <set>

namespace veltrane {
namespace {

using testing_support::DomFixture;
using testing_support::DomLevel;
using testing_support::kDomNowMs;
using testing_support::makeBook;
using testing_support::makeLadderBook;

// ---- vertical geometry and column layout ----

TEST(DomFrameLayoutTest, RowsAndRowHeightFollowTheWindowHeight)
{
    struct Case {
        const char* name;
        float height;
        int rows;
        float rowH;
        float rowsTop;
        int fontPx;
    };
    // The rows share what is left after 86 px of the height. At 626 that is 540, exactly 60 rows
    // of 9 px from y 26. At 600, 514 px hold 57 rows of 9, cut to an even 56. At 400 the floor of
    // 40 rows wins over readable text: 314 / 40 gives rows of 7 whole pixels. At 3000, 2914 px
    // could hold 208 rows of 14, but the count stops at 200.
    const Case cases[] = {
        {"a window short of 60 rows of text keeps fewer rows of text", 600, 56, 9, 31, 6},
        {"a window short of 40 rows of text keeps 40 thin rows", 400, 40, 7, 43, 5},
        {"60 rows at their least text height", 626, 60, 9, 26, 6},
        {"tall window stops at 200 rows", 3000, 200, 14, 83, 10},
        {"row count is even", 1000, 64, 14, 35, 10},
        {"tiny window still has 40 one-pixel rows", 50, 40, 1, 26, 1},
    };
    for (const Case& c : cases) {
        const DomFrameLayout l = computeDomFrameLayout(1200, c.height, {});
        EXPECT_EQ(l.rows, c.rows) << c.name;
        EXPECT_FLOAT_EQ(l.rowH, c.rowH) << c.name;
        // Half of the height the rows leave unused goes above them. At 600, 56 rows of 9 px use
        // 504 of 514, so the top is 26 + 5 = 31; at 3000, 2800 of 2914 are used and it is 26 + 57
        // = 83. With nothing to spare it stays at 26.
        EXPECT_FLOAT_EQ(l.rowsTop, c.rowsTop) << c.name;
        // The font follows the row height, not the window: rows of 9 px get 6 and rows of 14 px
        // get 10. A one-pixel row still gets a font of 1, not 0.
        EXPECT_EQ(l.fontPx, c.fontPx) << c.name;
    }
}

TEST(DomFrameLayoutTest, NarrowWindowPutsEveryColumnAtItsMinimum)
{
    // Cumulative depth and the recon tape are off unless asked for, and their minimum widths can
    // only be seen with them on. The depth profile is on to show that it gets nothing when space
    // runs out.
    DomLayoutFlags flags;
    flags.cumDepthOn = true;
    flags.reconTapeOn = true;
    flags.depthProfileOn = true;
    const DomFrameLayout l = computeDomFrameLayout(312, 900, flags);

    // The columns share the width less 12 px, 312 - 12 = 300. The widths below presume this
    // figure, so the test stops here if it is wrong.
    ASSERT_FLOAT_EQ(l.avail, 300);
    // These widths add up to 494, well over the 300 available, so the columns have stopped
    // shrinking and stand at their floors.
    const std::pair<const char*, std::pair<DomColumnSpan, float>> columns[] = {
        {"delta", {l.delta, 62}},        {"level tags", {l.levelTags, 18}}, {"trade flow", {l.tradeFlow, 44}},
        {"bid", {l.bid, 55}},            {"bid flow", {l.bidFlow, 32}},     {"price", {l.price, 60}},
        {"ask flow", {l.askFlow, 32}},   {"ask", {l.ask, 55}},              {"cum depth", {l.cumDepth, 42}},
        {"gauge", {l.gauge, 26}},        {"prints", {l.prints, 22}},        {"recon tape", {l.reconTape, 46}},
    };
    for (const auto& [name, column] : columns)
        EXPECT_FLOAT_EQ(column.first.w, column.second) << name;
    // The remainder has a floor too: 300 - 494 is negative, yet 50 is kept. The sell/buy column
    // takes all of it, which leaves the depth profile no width.
    EXPECT_FLOAT_EQ(l.rest, 50);
    EXPECT_FLOAT_EQ(l.sellBuy.w, 50);
    EXPECT_FLOAT_EQ(l.depthProfile.w, 0);
    EXPECT_GT(l.ladderRight, 312); // wider than the window
}

TEST(DomFrameLayoutTest, ColumnsAreLaidOutLeftToRightFromThePanels)
{
    DomLayoutFlags flags;
    flags.footprintOn = true;
    flags.mtfVaOn = true;
    flags.depthProfileOn = true;
    const DomFrameLayout l = computeDomFrameLayout(1600, 900, flags);

    EXPECT_FLOAT_EQ(l.footprintPanel, 360);
    // The value-area panel gets 46% of what the footprint leaves, up to 332. Here 1600 - 12 - 360
    // = 1228, and 46% of that is about 565, so the cap applies.
    EXPECT_FLOAT_EQ(l.mtfVaPanel, std::min((1600.0f - 12 - 360) * 0.46f, 332.0f));
    EXPECT_FLOAT_EQ(l.x0, l.footprintPanel + 6 + l.mtfVaPanel);
    // This is the left-to-right order of the ladder. The depth profile is not in it, because it
    // stands to the right of ladderRight and has its own gap.
    const DomColumnSpan order[] = {l.delta, l.levelTags, l.tradeFlow, l.bid,    l.bidFlow, l.price,  l.askFlow,
                                   l.ask,   l.cumDepth,  l.gauge,     l.prints, l.reconTape, l.sellBuy};
    // Walking a cursor over the widths proves that there is neither gap nor overlap: a column must
    // start exactly where the one before it ends, and the last end must be ladderRight.
    float cursor = l.x0;
    for (const DomColumnSpan& column : order) {
        EXPECT_FLOAT_EQ(column.x, cursor);
        cursor += column.w;
    }
    EXPECT_FLOAT_EQ(l.ladderRight, cursor);
    EXPECT_FLOAT_EQ(l.sellBuy.w, 88);
    EXPECT_FLOAT_EQ(l.depthProfile.x, l.ladderRight + 2);
    // With room to spare the sell/buy column stops at 88, and the profile takes the rest less the
    // 2 px gap between them.
    EXPECT_FLOAT_EQ(l.depthProfile.w, l.rest - 88 - 2);

    const float ladderHeight = float(l.rows) * l.rowH;
    // The click area of a side covers its flow column as well as its size column: bids run from
    // the bid column up to the price, asks from the price's right edge to the end of the ask
    // column. The price column belongs to neither.
    EXPECT_EQ(l.bidColumnRect, QRectF(l.bid.x, l.rowsTop, l.price.x - l.bid.x, ladderHeight));
    EXPECT_EQ(l.askColumnRect, QRectF(l.price.right(), l.rowsTop, l.ask.right() - l.price.right(), ladderHeight));
}

// The footprint and value-area panels take only what the ladder's columns leave: a dock
// as narrow as a desk gives its ladder keeps the price, size and order columns inside it.
TEST(DomFrameLayoutTest, SidePanelsGiveWayBeforeThePriceAndSizeColumns)
{
    struct Case {
        const char* name;
        float width;
        float footprint;
        float valueArea;
    };
    // The ladder keeps 456 px for itself before a panel gets any. At 417, 405 px are available, so
    // both panels are 0. At 700 the footprint is served first and gets 700 - 12 - 456 = 232, which
    // leaves the value area nothing. At 1600 both reach their caps.
    const Case cases[] = {
        {"a desk's narrow dock drops both panels", 417, 0, 0},
        {"a middling dock keeps what the ladder leaves", 700, 700 - 12 - 456, 0},
        {"a wide dock keeps both at their caps", 1600, 360, 332},
    };
    DomLayoutFlags flags;
    flags.footprintOn = true;
    flags.mtfVaOn = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DomFrameLayout l = computeDomFrameLayout(c.width, 900, flags);
        EXPECT_FLOAT_EQ(l.footprintPanel, c.footprint);
        EXPECT_FLOAT_EQ(l.mtfVaPanel, c.valueArea);
        // Dropping the panels is only the means; what must hold at all three widths is that the
        // price and ask columns end inside the window.
        EXPECT_LE(l.price.right(), c.width);
        EXPECT_LE(l.ask.right(), c.width);
    }
}

// At the ladder's least width, every optional column and panel on, the price, size and
// order columns are still inside the frame.
TEST(DomFrameLayoutTest, TheLeastWidthShowsThePriceSizeAndOrderColumns)
{
    DomLayoutFlags flags;
    flags.footprintOn = true;
    flags.mtfVaOn = true;
    flags.cumDepthOn = true;
    flags.reconTapeOn = true;
    flags.depthProfileOn = true;
    const float width = float(domLadderMinimumWidth());
    ASSERT_LT(width, 1920.0f / 4) << "four ladders side by side fit one screen";
    const DomFrameLayout l = computeDomFrameLayout(width, 900, flags);
    // Both panels are switched on above, so a width of 0 here is the layout giving them up and not
    // the flags being off.
    EXPECT_FLOAT_EQ(l.footprintPanel, 0);
    EXPECT_FLOAT_EQ(l.mtfVaPanel, 0);
    EXPECT_GT(l.price.w, 0);
    EXPECT_LE(l.price.right(), width);
    EXPECT_LE(l.ask.right(), width);
}

TEST(DomFrameLayoutTest, TheLeastHeightGivesEveryRowItsPriceText)
{
    const float width = float(domLadderMinimumWidth());
    const float least = float(domLadderMinimumHeight());
    const DomFrameLayout l = computeDomFrameLayout(width, least, {});
    // The least height is tied to a row count: it must give exactly kDomLeastTextRows rows, each
    // at least kDomTextRowHeight high, since thinner rows draw no prices.
    EXPECT_EQ(l.rows, kDomLeastTextRows);
    EXPECT_GE(l.rowH, kDomTextRowHeight) << "rows of " << l.rowH << " px draw no prices";
    // One pixel less must already be too little. Without this check a minimum that was needlessly
    // large would pass.
    EXPECT_LT(computeDomFrameLayout(width, least - 1, {}).rowH, kDomTextRowHeight) << "not the least such height";
    ASSERT_LT(least + 2 * DomV2Window::kOrderBarHeight, 768 - 200)
        << "a ladder, its order bar on two rows and the window's chrome fit a laptop's screen";
}

TEST(DomFrameLayoutTest, FlagsReadTheSwitchesAndTheStripsPlacesInTheColumnOrder)
{
    DomViewSwitches switches;
    switches.depthProfile = false;
    switches.volumeBuckets = true;
    switches.tapeStrip = true;
    switches.reconTape = true;
    switches.cumDepth = true;
    switches.footprint = false;
    switches.mtfVa = true;
    switches.mag7 = false;
    // A strip's position is its index in this list, counted from 0. Cumulative depth sits between
    // the two strips, so the tape strip is 0 and the buckets are 2, not 1.
    const QList<DomColumn> columns{{DomColumns::kTapeStrip, true}, {DomColumns::kCumDepth, true},
                                   {DomColumns::kVolumeBuckets, true}};
    const DomLayoutFlags flags = DomLayoutFlags::of(switches, true, columns);
    EXPECT_FALSE(flags.depthProfileOn);
    EXPECT_TRUE(flags.volumeBucketsOn);
    EXPECT_TRUE(flags.tapeStripOn);
    EXPECT_TRUE(flags.reconTapeOn);
    EXPECT_TRUE(flags.cumDepthOn);
    EXPECT_FALSE(flags.footprintOn);
    EXPECT_TRUE(flags.mtfVaOn);
    EXPECT_FALSE(flags.mag7On);
    EXPECT_TRUE(flags.screenshotMode);
    EXPECT_EQ(flags.tapeStripPosition, 0);
    EXPECT_EQ(flags.volumeBucketsPosition, 2);

    // A strip that the list lacks gets the marker value and not an index, so the layout can still
    // place it when its switch is on.
    const DomLayoutFlags missing = DomLayoutFlags::of(DomViewSwitches{}, false, {{DomColumns::kCumDepth, true}});
    EXPECT_EQ(missing.tapeStripPosition, kDomColumnPositionMissing) << "a strip the order does not hold";
    EXPECT_EQ(missing.volumeBucketsPosition, kDomColumnPositionMissing);
    EXPECT_FALSE(missing.screenshotMode);
}

TEST(DomFrameLayoutTest, ScreenshotModeDropsPanelsAndTheDepthProfile)
{
    // Every switch that the mode must override is on, so the zero widths below come from
    // screenshot mode alone.
    DomLayoutFlags flags;
    flags.screenshotMode = true;
    flags.depthProfileOn = true;
    flags.footprintOn = true;
    flags.mtfVaOn = true;
    flags.cumDepthOn = true;
    flags.reconTapeOn = true;
    const DomFrameLayout l = computeDomFrameLayout(1600, 900, flags);

    EXPECT_FLOAT_EQ(l.footprintPanel, 0);
    EXPECT_FLOAT_EQ(l.mtfVaPanel, 0);
    EXPECT_FLOAT_EQ(l.cumDepth.w, 0);
    EXPECT_FLOAT_EQ(l.reconTape.w, 0);
    // There is more room than the sell/buy column's cap of 88, so the missing depth profile is not
    // a matter of space.
    EXPECT_GT(l.rest, 88);
    EXPECT_FLOAT_EQ(l.sellBuy.w, 88);
    EXPECT_FLOAT_EQ(l.depthProfile.w, 0);
}

TEST(DomFrameLayoutTest, GaugeWidensForTheBasket)
{
    DomLayoutFlags flags;
    flags.mag7On = true;
    EXPECT_FLOAT_EQ(computeDomFrameLayout(512, 900, flags).gauge.w, 80); // 500 × 0.16
    // 16% of 1588 would be about 254, so the cap of 112 decides. Without the basket the gauge can
    // be as narrow as 26, as the narrow window test shows.
    EXPECT_FLOAT_EQ(computeDomFrameLayout(1600, 900, flags).gauge.w, 112);
}

TEST(DomFrameLayoutTest, StripsFollowTheUserColumnOrder)
{
    struct Case {
        const char* name;
        int tapePosition;
        int bucketsPosition;
        float tapeOffset;    // from ladderRight
        float bucketsOffset; // from ladderRight
    };
    // The first strip starts 4 px right of the ladder, and the second follows it after 2 px. With
    // the 14 px tape first the buckets start at 4 + 14 + 2 = 20; with the 176 px buckets first the
    // tape starts at 182. Only which position is smaller counts, not its value, and on a tie the
    // buckets go first.
    const Case cases[] = {
        {"tape before buckets", 2, 3, 4, 4 + 14 + 2},
        {"buckets before tape", 3, 2, 4 + 176 + 2, 4},
        {"both missing: buckets first", kDomColumnPositionMissing, kDomColumnPositionMissing, 4 + 176 + 2, 4},
    };
    for (const Case& c : cases) {
        DomLayoutFlags flags;
        flags.tapeStripOn = true;
        flags.volumeBucketsOn = true;
        flags.tapeStripPosition = c.tapePosition;
        flags.volumeBucketsPosition = c.bucketsPosition;
        const DomFrameLayout l = computeDomFrameLayout(1200, 900, flags);
        EXPECT_FLOAT_EQ(l.tapeStrip.x - l.ladderRight, c.tapeOffset) << c.name;
        EXPECT_FLOAT_EQ(l.volumeBuckets.x - l.ladderRight, c.bucketsOffset) << c.name;
        EXPECT_FLOAT_EQ(l.tapeStrip.w, 14) << c.name;
        EXPECT_FLOAT_EQ(l.volumeBuckets.w, 176) << c.name;
    }
}

// ---- header chips ----

class DomHeaderChipsTest : public ::testing::Test {
protected:
    DomHeaderChipsTest() { testing_support::domTestApp(); }

    // Gives a symbol with a book one second old, in paper mode, with no orders and no position.
    // The fields left at their defaults matter as well: cases that change nothing expect FOLLOW,
    // 1T, SAFE and no stop or target. It is returned by value, so a change made for one case
    // cannot reach the next.
    static DomHeaderState baseState()
    {
        DomHeaderState s;
        s.symbol = "ES";
        s.hasBook = true;
        s.nowMs = kDomNowMs;
        s.lastBookMs = kDomNowMs - 1000;
        s.presetChipText = "BRKT \u2014";
        s.tradeModeLabel = "PAPER";
        return s;
    }
};

TEST_F(DomHeaderChipsTest, TextsAndColoursFollowTheWindowState)
{
    const uint32_t dim = panelChromeColors().textDim;
    const uint32_t bright = panelChromeColors().textBright;
    const uint32_t alert = panelChromeColors().alert;
    struct Case {
        const char* name;
        std::function<void(DomHeaderState&)> change;
        int32_t id;
        const char* text; // null: the chip is absent
        uint32_t color;
    };
    // The delay's colour is chosen on milliseconds, not on the text: 2500 and 2501 both read 2.5s,
    // but only the second is amber, and red starts at 5001. A tick group of 123456789 shows seven
    // digits, because the 8 bytes also hold the closing null. In the preset cases, 60 letters and
    // a three-byte dash fill 63 bytes, 61 letters and the dash would need 64 and lose the dash,
    // and 61 letters with a two-byte dot fit but leave no room for the x.
    const Case cases[] = {
        {"lock whatever centring", [](auto& s) { s.followPrice = false; s.keepCentered = true; }, ChipFollow, "LOCK",
         DomPalette::highlight},
        {"follow", [](auto&) {}, ChipFollow, "FOLLOW", dim},
        {"centre", [](auto& s) { s.keepCentered = true; }, ChipFollow, "CENTER", dim},
        {"tick group 1", [](auto&) {}, ChipTickGroup, "1T", dim},
        {"tick group 4", [](auto& s) { s.tickGroup = 4; }, ChipTickGroup, "4T", DomPalette::highlight},
        {"tick text cut at 8 bytes", [](auto& s) { s.tickGroup = 123456789; }, ChipTickGroup, "1234567",
         DomPalette::highlight},
        {"delay 2500 dim", [](auto& s) { s.lastBookMs = s.nowMs - 2500; }, ChipDataDelay, "DD 2.5s", dim},
        {"delay 2501 amber", [](auto& s) { s.lastBookMs = s.nowMs - 2501; }, ChipDataDelay, "DD 2.5s",
         DomPalette::warnAmber},
        {"delay 5001 red", [](auto& s) { s.lastBookMs = s.nowMs - 5001; }, ChipDataDelay, "DD 5.0s",
         DomPalette::sellStrong},
        {"delay 12345 whole seconds", [](auto& s) { s.lastBookMs = s.nowMs - 12345; }, ChipDataDelay, "DD 12s",
         DomPalette::sellStrong},
        {"book from the future reads zero", [](auto& s) { s.lastBookMs = s.nowMs + 500; }, ChipDataDelay,
         "DD 0.0s", dim},
        {"no delay without a book", [](auto& s) { s.hasBook = false; }, ChipDataDelay, nullptr, 0},
        {"no delay before a book time", [](auto& s) { s.lastBookMs = 0; }, ChipDataDelay, nullptr, 0},
        {"short with two orders", [](auto& s) { s.workingOrders = 2; s.positionQty = -3; }, ChipWorking, "W2 S3",
         DomPalette::targetBlue},
        {"long without orders", [](auto& s) { s.positionQty = 4; }, ChipWorking, "W0 L4", DomPalette::targetBlue},
        {"flat without orders", [](auto&) {}, ChipWorking, "W0", dim},
        {"safe", [](auto&) {}, ChipArm, "SAFE", dim},
        {"armed", [](auto& s) { s.armed = true; }, ChipArm, "ARMED", alert},
        {"locked beats armed", [](auto& s) { s.armed = true; s.riskLockout = true; }, ChipArm, "LOCKED", alert},
        {"no stop", [](auto&) {}, ChipStopLoss, "SL \u2014", dim},
        {"stop 8", [](auto& s) { s.slTicks = 8; }, ChipStopLoss, "SL 8t", DomPalette::stopRed},
        {"no target", [](auto&) {}, ChipTakeProfit, "TP \u2014", dim},
        {"target 12", [](auto& s) { s.tpTicks = 12; }, ChipTakeProfit, "TP 12t", DomPalette::targetBlue},
        {"raw order preset", [](auto&) {}, ChipPreset, "BRKT \u2014", dim},
        {"custom preset with a target", [](auto& s) { s.presetChipText = "CUSTOM"; s.tpTicks = 4; }, ChipPreset,
         "CUSTOM", bright},
        // The chip's buffer keeps 63 bytes; a character it would split is left out whole.
        {"a preset text that fills the chip", [](auto& s) { s.presetChipText = QByteArray(60, 'P') + "\u2014"; },
         ChipPreset, "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP\u2014", dim},
        {"a preset text cut before a character it would split",
         [](auto& s) { s.presetChipText = QByteArray(61, 'P') + "\u2014"; }, ChipPreset,
         "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP", dim},
        {"a preset text cut after its last whole character",
         [](auto& s) { s.presetChipText = QByteArray(61, 'P') + "\u00b7x"; }, ChipPreset,
         "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP\u00b7", dim},
        {"quantity", [](auto& s) { s.tradeQty = 3; }, ChipQty, "QTY 3", bright},
        {"paper", [](auto&) {}, ChipTradeMode, "PAPER", DomPalette::accent},
        {"paper shown live", [](auto& s) { s.streamLiveLabel = true; }, ChipTradeMode, "LIVE", DomPalette::accent},
        {"lower-case paper stays",
         [](auto& s) {
             // Only the exact label PAPER is replaced by LIVE; another spelling is shown as it was
             // given, even with the live label on.
             s.streamLiveLabel = true;
             s.tradeModeLabel = "paper";
         },
         ChipTradeMode, "paper", DomPalette::accent},
        {"no order chips without zorevav", [](auto& s) { s.zorevavEnabled = false; }, ChipStopLoss, nullptr, 0},
        {"a ladder that cannot trade says its clicks are safe",
         [](auto& s) {
             // Armed is ignored when the ladder cannot trade, because a click would place nothing.
             s.zorevavEnabled = false;
             s.armed = true;
         },
         ChipArm, "SAFE", dim},
        {"a locked ladder that cannot trade says so", [](auto& s) {
             // A lockout is still shown when trading is off: it is decided before both the armed
             // flag and the trading switch.
             s.zorevavEnabled = false;
             s.riskLockout = true;
         },
         ChipArm, "LOCKED", alert},
        {"mode chip stays without zorevav", [](auto& s) { s.zorevavEnabled = false; }, ChipTradeMode, "PAPER",
         DomPalette::accent},
    };
    for (const Case& c : cases) {
        DomHeaderState state = baseState();
        c.change(state);
        DomHeaderChips chips;
        buildHeaderChips(state, chips);
        const HeaderChip* chip = chips.find(c.id);
        // An absent chip is a null result from find. This case must leave the loop body here,
        // since the checks below read the chip.
        if (!c.text) {
            EXPECT_EQ(chip, nullptr) << c.name;
            continue;
        }
        // A missing chip ends the test here, because the next two checks would read through a null
        // pointer.
        ASSERT_NE(chip, nullptr) << c.name;
        EXPECT_STREQ(chip->label, c.text) << c.name;
        EXPECT_EQ(chip->color, c.color) << c.name;
    }
}

TEST_F(DomHeaderChipsTest, ChipsComeInStripOrderAndOnlyInputsAreClickable)
{
    DomHeaderChips chips;
    buildHeaderChips(baseState(), chips);
    const int32_t expected[] = {ChipFollow, ChipTickGroup, ChipBaseline, ChipBasket, ChipDataDelay, ChipWorking,
                                ChipArm,    ChipStopLoss,  ChipTakeProfit, ChipPreset, ChipQty, ChipTradeMode};
    // The count is settled before the loop, which reads the first 12 slots of the array by index.
    ASSERT_EQ(chips.count, 12);
    for (int i = 0; i < 12; ++i) {
        const HeaderChip& chip = chips.chips[size_t(i)];
        EXPECT_EQ(chip.id, expected[i]) << i;
        // Orders, trade mode and data delay only report a state. The other nine chips must answer
        // a click.
        const bool readOnly = chip.id == ChipWorking || chip.id == ChipTradeMode || chip.id == ChipDataDelay;
        EXPECT_EQ(chip.clickable, !readOnly) << chip.id;
    }
    EXPECT_EQ(chips.find(ChipPreset)->kind, uint8_t(PanelHeaderChipKind::Dropdown));
}

TEST_F(DomHeaderChipsTest, BaselineChipShowsSinceOrABin)
{
    DomHeaderState state = baseState();
    DomHeaderChips idle;
    buildHeaderChips(state, idle);
    // With no baseline the chip has no words but an icon of its own kind, in the dim colour;
    // setting a baseline changes its kind, its text and its colour together.
    EXPECT_EQ(idle.find(ChipBaseline)->kind, uint8_t(PanelHeaderChipKind::ClearIcon));
    EXPECT_EQ(idle.find(ChipBaseline)->color, panelChromeColors().textDim);

    state.baselineActive = true;
    state.baselineMs = kDomNowMs - 3 * 3600 * 1000;
    DomHeaderChips since;
    buildHeaderChips(state, since);
    // The expected time goes through the same local-time conversion as a clock on screen, so the
    // test holds in any time zone. The word is in quotes within the format so that Qt does not
    // read its letters as date fields.
    const QString expected =
        QDateTime::fromMSecsSinceEpoch(state.baselineMs).toLocalTime().toString(QStringLiteral("'SINCE 'HH:mm"));
    EXPECT_EQ(QString::fromUtf8(since.find(ChipBaseline)->label), expected);
    EXPECT_EQ(since.find(ChipBaseline)->kind, uint8_t(PanelHeaderChipKind::Text));
    EXPECT_EQ(since.find(ChipBaseline)->color, DomPalette::highlight);
}

TEST_F(DomHeaderChipsTest, BasketToggleSelectsEurexForEurexSymbols)
{
    // Both labels stay on the toggle whatever the symbol; only rightActive tells which half is
    // lit.
    for (const bool eurex : {false, true}) {
        DomHeaderState state = baseState();
        state.eurex = eurex;
        DomHeaderChips chips;
        buildHeaderChips(state, chips);
        const HeaderChip* basket = chips.find(ChipBasket);
        EXPECT_EQ(basket->kind, uint8_t(PanelHeaderChipKind::Toggle));
        EXPECT_STREQ(basket->leftLabel, "MAG7");
        EXPECT_STREQ(basket->rightLabel, "EUREX");
        EXPECT_EQ(basket->rightActive, eurex);
    }
}

// The chips' words read in the language shown; the trade's own codes (TP, SL, the tick
// group, the basket's names) stay as traders write them.
TEST_F(DomHeaderChipsTest, WordsReadInTheLanguageShown)
{
    // The language is shared by the whole process. The guard puts English back however the test
    // ends; without it, later tests that expect English labels would read the last language set
    // here.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Expected {
        const char* code;
        const char* follow;
        const char* lock;
        const char* centre;
        const char* safe;
        const char* armed;
        const char* qty;
        const char* paper;
        const char* since; // %1 stands for the clock
    };
    // The words are checked as whole labels, because the order is the translation's affair: German
    // puts the clock after its word, Japanese before it.
    const Expected cases[] = {
        {"de", "FOLGT", "FEST", "MITTE", "GESICHERT", "SCHARF", "STK 3", "DEMO", "SEIT %1"},
        {"ja", "追従", "固定", "中央", "安全", "有効", "数量 3", "ペーパー", "%1以降"},
        {"ar", "تتبّع", "مثبّت", "توسيط", "آمن", "مفعّل", "الكمية 3", "تجريبي", "منذ %1"},
    };
    // Builds the chips from a fresh state for one label at a time, so the changes do not add up.
    // The text is copied into a QString before the chips go out of scope, and a missing chip
    // becomes a visible word that fails the comparison instead of a null read.
    const auto label = [](const std::function<void(DomHeaderState&)>& change, int32_t id) {
        DomHeaderState state = baseState();
        change(state);
        DomHeaderChips chips;
        buildHeaderChips(state, chips);
        const HeaderChip* chip = chips.find(id);
        return chip ? QString::fromUtf8(chip->label) : QStringLiteral("<absent>");
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.code);
        // The language must be set before the chips are built, since the words are written into
        // the labels at that point.
        setLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(label([](auto&) {}, ChipFollow), QString::fromUtf8(c.follow));
        EXPECT_EQ(label([](auto& s) { s.followPrice = false; }, ChipFollow), QString::fromUtf8(c.lock));
        EXPECT_EQ(label([](auto& s) { s.keepCentered = true; }, ChipFollow), QString::fromUtf8(c.centre));
        EXPECT_EQ(label([](auto&) {}, ChipArm), QString::fromUtf8(c.safe));
        EXPECT_EQ(label([](auto& s) { s.armed = true; }, ChipArm), QString::fromUtf8(c.armed));
        EXPECT_EQ(label([](auto& s) { s.tradeQty = 3; }, ChipQty), QString::fromUtf8(c.qty));
        EXPECT_EQ(label([](auto&) {}, ChipTradeMode), QString::fromUtf8(c.paper));
        const int64_t baselineMs = kDomNowMs - 3 * 3600 * 1000;
        const QString clock = QDateTime::fromMSecsSinceEpoch(baselineMs).toLocalTime().toString(QStringLiteral("HH:mm"));
        EXPECT_EQ(label(
                      [&](auto& s) {
                          s.baselineActive = true;
                          s.baselineMs = baselineMs;
                      },
                      ChipBaseline),
                  QString::fromUtf8(c.since).arg(clock));
        // These three labels are the same literals for all languages in the table, which catches a
        // translation applied to the trade codes by mistake.
        EXPECT_EQ(label([](auto& s) { s.tpTicks = 12; }, ChipTakeProfit), QStringLiteral("TP 12t"));
        EXPECT_EQ(label([](auto& s) { s.slTicks = 8; }, ChipStopLoss), QStringLiteral("SL 8t"));
        EXPECT_EQ(label([](auto&) {}, ChipTickGroup), QStringLiteral("1T"));
    }
}

// The game film's ladder names its mode (drilling against the tape, or only watching it) in
// the language shown, as the paper book's chip does.
TEST_F(DomHeaderChipsTest, TheFilmsModeChipReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* sim;
        const char* replay;
    } cases[] = {
        {"de", "SIMULATION", "WIEDERGABE"},
        {"ja", "模擬", "リプレイ"},
        {"ar", "محاكاة", "إعادة العرض"},
    };
    // The state carries the mode as a fixed English code, SIM or REPLAY, and the translation
    // happens while the chip is built. Code that compares the mode can therefore rely on the code
    // and not on the shown word.
    const auto modeChip = [](const char* mode) {
        DomHeaderState state = baseState();
        state.tradeModeLabel = mode;
        DomHeaderChips chips;
        buildHeaderChips(state, chips);
        const HeaderChip* chip = chips.find(ChipTradeMode);
        return chip ? QString::fromUtf8(chip->label) : QStringLiteral("<absent>");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(modeChip("SIM"), QString::fromUtf8(c.sim));
        EXPECT_EQ(modeChip("REPLAY"), QString::fromUtf8(c.replay));
    }
}

// At the ladder's least width the strip drops chips from the left; the translated words
// must not push out a chip the English strip keeps. The Arabic words lay out right to left,
// the number of "QTY 3" standing left of its word.
TEST_F(DomHeaderChipsTest, TranslatedChipsFitTheLeastWidthAsTheEnglishDo)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Returns the ids of the chips the strip had room for. State 0 is safe and following, state 1
    // is armed with following off, so that both the short and the long words for arm and follow
    // are tried.
    const auto shownChips = [](const char* code, int arm) {
        setLanguage(QString::fromLatin1(code));
        DomHeaderState state = baseState();
        state.symbol = "ES";
        state.armed = arm == 1;
        state.followPrice = arm == 0;
        state.tradeQty = 10;
        DomHeaderChips chips;
        buildHeaderChips(state, chips);
        PanelHeaderSpec spec;
        // The spec holds bare pointers into the state and the chips. Both must stay alive and
        // unchanged until the strip has been drawn; only plain ids leave the lambda.
        spec.title = state.symbol.constData();
        spec.chips = chips.chips.data();
        spec.chipCount = chips.count;
        const int width = domLadderMinimumWidth();
        // The image is one strip high and is never cleared, because its pixels are not read: only
        // the returned hits count. The painter is declared after it and so is destroyed first, as
        // Qt requires of a painter and its device.
        QImage image(width, int(kHeaderStripHeight), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const PanelHeaderHits hits = drawPanelHeaderStrip(painter, float(width), spec);
        std::set<int32_t> ids;
        for (int i = 0; i < hits.chipCount; ++i)
            ids.insert(hits.chips[size_t(i)].id);
        return ids;
    };
    // Safe and following, armed and locked to its price.
    for (const int arm : {0, 1}) {
        const std::set<int32_t> english = shownChips("en", arm);
        // Without this the comparison could pass on an empty English set, which would prove
        // nothing.
        ASSERT_EQ(english.count(ChipArm), 1u) << arm;
        for (const char* code : {"de", "ar"}) {
            SCOPED_TRACE(code);
            const std::set<int32_t> shown = shownChips(code, arm);
            // The check goes one way only: a translation may keep more chips than English does,
            // but not fewer.
            for (const int32_t id : english)
                EXPECT_EQ(shown.count(id), 1u) << "chip " << id << " dropped, arm state " << arm;
        }
    }

    setLanguage(QStringLiteral("ar"));
    DomHeaderState state = baseState();
    state.tradeQty = 3;
    DomHeaderChips chips;
    buildHeaderChips(state, chips);
    const char* qty = chips.find(ChipQty)->label;
    std::string visual;
    // The label is stored in reading order, word first and number last. Turned into display order
    // for right-to-left text, the number comes to the front, so the first byte is the digit 3.
    ASSERT_TRUE(rtlDisplayText(qty, std::strlen(qty), visual));
    EXPECT_EQ(visual.front(), '3') << visual;
}

// Whatever else the strip holds, a ladder at its least width keeps the chips that say what a
// click does: the arm state, the quantity and the trade mode, each box whole inside the strip
// and clear of the others and of the title.
TEST_F(DomHeaderChipsTest, TheTradeStateStaysWholeAtTheLeastWidth)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* name;
        const char* language;
        std::function<void(DomHeaderState&)> change;
    };
    // The cases press on the strip from different sides: long titles, long position and order
    // texts, extra chips in colour, and longer words in German and Arabic. Two of them switch
    // trading off, where the arm chip must still be drawn.
    const Case cases[] = {
        {"a long position with working orders", "en",
         [](auto& s) {
             s.positionQty = 12;
             s.workingOrders = 3;
         }},
        {"an armed short on a perpetual with its bracket", "en",
         [](auto& s) {
             s.symbol = "BTC-PERP";
             s.armed = true;
             s.positionQty = -1;
             s.workingOrders = 1;
             s.slTicks = 12;
             s.tpTicks = 24;
         }},
        {"locked on a stale book since a baseline", "en",
         [](auto& s) {
             s.riskLockout = true;
             s.lastBookMs = s.nowMs - 123456;
             s.baselineActive = true;
             s.baselineMs = s.nowMs - 60000;
             s.followPrice = false;
             s.tickGroup = 10;
             s.positionQty = 5;
         }},
        {"a title with its tick note", "en",
         [](auto& s) {
             s.symbol = "ETH-PERP \u00b7 tick 0.05 assumed";
             s.positionQty = 1;
         }},
        {"a title longer than the strip", "en",
         [](auto& s) { s.symbol = "A-VERY-LONG-CONTRACT-NAME-THAT-FILLS-THE-WHOLE-STRIP-AND-MORE"; }},
        {"live with a large size", "en",
         [](auto& s) {
             s.tradeModeLabel = "LIVE";
             s.tradeQty = 250;
             s.positionQty = -250;
             s.workingOrders = 12;
         }},
        {"the drill's ladder, armed", "en",
         [](auto& s) {
             s.tradeModeLabel = "SIM";
             s.armed = true;
             s.positionQty = 2;
         }},
        {"German, armed on a perpetual", "de",
         [](auto& s) {
             s.symbol = "BTC-PERP";
             s.armed = true;
             s.positionQty = 1;
             s.workingOrders = 2;
         }},
        {"German, locked", "de", [](auto& s) { s.riskLockout = true; }},
        {"Arabic, locked with a position", "ar",
         [](auto& s) {
             s.riskLockout = true;
             s.positionQty = 3;
         }},
        {"a ladder that cannot trade", "de", [](auto& s) { s.zorevavEnabled = false; }},
        {"the replay's ladder", "en",
         [](auto& s) {
             s.zorevavEnabled = false;
             s.tradeModeLabel = "REPLAY";
         }},
    };
    const int width = domLadderMinimumWidth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLanguage(QString::fromLatin1(c.language));
        DomHeaderState state = baseState();
        c.change(state);
        DomHeaderChips chips;
        buildHeaderChips(state, chips);
        PanelHeaderSpec spec;
        spec.title = state.symbol.constData();
        spec.chips = chips.chips.data();
        spec.chipCount = chips.count;
        QImage image(width, int(kHeaderStripHeight), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const PanelHeaderHits hits = drawPanelHeaderStrip(painter, float(width), spec);

        // The title's box goes in first so that the overlap check covers it along with the three
        // chips.
        std::vector<QRectF> boxes{hits.titleRect};
        for (const int32_t id : {ChipArm, ChipQty, ChipTradeMode}) {
            // The boxes are looked up as drawn, not as click targets, because the trade mode chip
            // is read-only and must be found all the same.
            const QRectF box = hits.drawnRect(id);
            ASSERT_FALSE(box.isEmpty()) << "chip " << id << " (\"" << chips.find(id)->label << "\") is not drawn";
            EXPECT_GE(box.left(), 0) << id;
            EXPECT_LE(box.right(), width) << id;
            boxes.push_back(box);
        }
        // Four boxes make six pairs, each compared once. Boxes that merely share an edge do not
        // intersect for QRectF, so chips may stand side by side without a gap.
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "box " << i << " overlaps box " << j;
    }
}

// ---- the window's frame ----

class DomFrameWindowTest : public DomFixture {
protected:
    static void sizeSurface(DomV2Window& window, int width, int height)
    {
        testing_support::sizeLadderSurface(window, width, height);
    }
    static QImage render(DomV2Window& window, int width, int height)
    {
        return testing_support::renderLadder(window, width, height);
    }

    // Three levels a side, one quarter point apart, with the best bid and ask adjacent. The
    // cumulative depth test adds up these sizes, so they cannot be changed alone. The book is sent
    // under the window's current symbol, which lets it be installed again after the symbol has
    // changed.
    static void installBook(DomV2Window& window)
    {
        window.ingestDepthBook(window.symbol(), makeBook({{5000.00, 5}, {4999.75, 7}, {4999.50, 9}},
                                                         {{5000.25, 4}, {5000.50, 6}, {5000.75, 8}}, 1));
    }
};

TEST_F(DomFrameWindowTest, EmptySurfaceDrawsNothingAndChangesNothing)
{
    // One side is zero at a time, so a check of the width alone or of the height alone would not
    // be enough to pass.
    const std::pair<int, int> sizes[] = {{0, 400}, {400, 0}};
    for (const auto& [w, h] : sizes) {
        auto window = makeWindow();
        installBook(*window);
        sizeSurface(*window, w, h);
        // Confirms that the window really took the empty size; otherwise the unchanged values
        // below would say nothing about it.
        ASSERT_EQ(window->parts().surface.width, w);
        ASSERT_EQ(window->parts().surface.height, h);
        const int rowsBefore = window->parts().grid.visibleRows();
        // The counter tells a skipped frame from one that was painted and happened to leave the
        // same geometry.
        const uint64_t framesBefore = window->parts().frames.paints;
        const QRectF titleBefore = window->parts().header.title();
        const float rowHBefore = window->parts().grid.rowHeight();
        const QImage image = render(*window, w, h);
        EXPECT_EQ(window->parts().frames.paints, framesBefore) << w << "x" << h;
        EXPECT_EQ(window->parts().grid.visibleRows(), rowsBefore);
        EXPECT_EQ(window->parts().header.title(), titleBefore);
        EXPECT_FLOAT_EQ(window->parts().grid.rowHeight(), rowHBefore);
        // The corner must still have this colour, which neither the frame nor its header would
        // leave there had they been painted.
        EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
    }
}

TEST_F(DomFrameWindowTest, FrameWithABookStoresGeometryAndChipRectangles)
{
    auto window = makeWindow();
    installBook(*window);
    ASSERT_TRUE(window->parts().quote.hasBook);
    sizeSurface(*window, 1200, 900);
    const QImage image = render(*window, 1200, 900);
    // Setting this environment variable to a path saves the frame for a look by eye. It has no
    // bearing on the result.
    if (const QByteArray path = qgetenv("VELTRANE_DOM_FRAME_PNG"); !path.isEmpty())
        image.save(QString::fromLocal8Bit(path));

    EXPECT_EQ(window->parts().frames.paints, 1u);
    // ladderH 814: 58 rows fit, raised to 60 rows of 13 px, centred under the header.
    EXPECT_EQ(window->parts().grid.visibleRows(), 60);
    EXPECT_EQ(window->parts().grid.rows().size(), 60u);
    EXPECT_FLOAT_EQ(window->parts().grid.rowHeight(), 13);
    // 60 rows of 13 px fill 780 of the 814 px. Half of the 34 left over is 17, which moves the top
    // from 26 to 43.
    EXPECT_FLOAT_EQ(window->parts().grid.rowsTop(), 43);
    EXPECT_EQ(window->parts().targets.bidColumn.top(), 43);
    EXPECT_EQ(window->parts().targets.bidColumn.height(), 780);
    // The price column (60..80 px) separates the two click areas.
    const double priceWidth = window->parts().targets.askColumn.left() - window->parts().targets.bidColumn.right();
    EXPECT_GE(priceWidth, 60);
    EXPECT_LE(priceWidth, 80);
    EXPECT_EQ(window->parts().header.title().topLeft(), QPointF(6, 4));
    const DomHeaderTargets& targets = window->parts().header;
    // Only clickable chips are listed: the orders, delay and trade mode chips have no place among
    // the click targets checked here. The arm chip has an accessor of its own on the window.
    const QRectF chips[] = {targets.rect(ChipFollow),   targets.rect(ChipTickGroup),  targets.rect(ChipBaseline),
                            targets.rect(ChipBasket),   window->armChipRect(),        targets.rect(ChipStopLoss),
                            targets.rect(ChipTakeProfit), targets.rect(ChipPreset),   targets.rect(ChipQty)};
    for (const QRectF& rect : chips) {
        EXPECT_GT(rect.width(), 0);
        EXPECT_EQ(rect.top(), 4);
        EXPECT_EQ(rect.height(), 14);
    }
    // Right to left in append order: the follow chip is rightmost.
    EXPECT_GT(targets.rect(ChipFollow).left(), targets.rect(ChipTickGroup).right());
    EXPECT_GT(window->armChipRect().left(), targets.rect(ChipStopLoss).right());
    // Right of the totals line's ratio bar, the footer band shows its fill.
    EXPECT_EQ(image.pixel(image.width() - 5, 893), QColor::fromRgba(DomPalette::footerBg).rgb());
}

TEST_F(DomFrameWindowTest, FrameWithoutABookDrawsOnlyTheHeader)
{
    auto window = makeWindow();
    sizeSurface(*window, 800, 600);
    const QImage image = render(*window, 800, 600);

    EXPECT_EQ(window->parts().frames.paints, 1u);
    EXPECT_GT(window->parts().header.title().width(), 0);
    EXPECT_GT(window->parts().header.rect(ChipFollow).width(), 0);
    // No rows are laid out without a book, so there must be no bid area that could take a click.
    EXPECT_EQ(window->parts().targets.bidColumn, QRectF());
    EXPECT_FLOAT_EQ(window->parts().grid.rowHeight(), 0);
    // Ten pixels above the bottom edge the plain frame colour shows, which means that the totals
    // line and footer of a frame with a book are not drawn.
    EXPECT_EQ(image.pixel(400, 590), QColor::fromRgba(DomPalette::frameBg).rgb());
}

TEST_F(DomFrameWindowTest, TradingChipsDisappearWithZorevavOff)
{
    auto window = makeWindow();
    // The switch is set before the frame is rendered, because the rectangles read below are those
    // of the last paint.
    window->setZorevavEnabled(false);
    installBook(*window);
    sizeSurface(*window, 1200, 900);
    render(*window, 1200, 900);

    EXPECT_GT(window->parts().header.rect(ChipFollow).width(), 0);
    // buildHeaderChips still gives a SAFE or LOCKED arm chip when trading is off. An empty
    // rectangle here means there is nothing to click, and must not be read as the word being gone
    // from the strip.
    EXPECT_EQ(window->armChipRect(), QRectF());
    EXPECT_EQ(window->parts().header.rect(ChipQty), QRectF());
    EXPECT_EQ(window->parts().header.rect(ChipPreset), QRectF());
}

TEST_F(DomFrameWindowTest, HeaderReadsTheWindowsTradingState)
{
    auto window = makeWindow();
    QList<PaperOrder> orders(2);
    orders[0].id = 1;
    orders[1].id = 2;
    window->setWorkingOrders(orders);
    PaperPosition position;
    position.qty = -3;
    window->setPaperPosition(position);
    // Two orders give W2, and the sign of the quantity gives the side: -3 reads S3. The text comes
    // straight from the state, so no frame has to be rendered first.
    EXPECT_EQ(DomHeaderChips::textFor(window->headerState(), ChipWorking), QStringLiteral("W2 S3"));
    EXPECT_EQ(DomHeaderChips::colorFor(window->headerState(), ChipWorking), DomPalette::targetBlue);

    window->setTradeModeLabel(QStringLiteral("PAPER"));
    // The live label is a switch for the whole process, so its former value is kept and put back
    // at the end. The checks in between are EXPECTs, which do not return; an ASSERT there would
    // skip the restoring call.
    const bool wasLive = streamLiveLabelActive();
    setStreamLiveLabelActive(true);
    EXPECT_EQ(DomHeaderChips::textFor(window->headerState(), ChipTradeMode), QStringLiteral("LIVE"));
    setStreamLiveLabelActive(false);
    EXPECT_EQ(DomHeaderChips::textFor(window->headerState(), ChipTradeMode), QStringLiteral("PAPER"));
    setStreamLiveLabelActive(wasLive);
}

TEST_F(DomFrameWindowTest, CumulativeDepthRunsOutwardFromTheTouch)
{
    auto window = makeWindow();
    installBook(*window);
    sizeSurface(*window, 1200, 900);
    render(*window, 1200, 900);

    const int bidRow = window->bestBidRow();
    const int askRow = window->bestAskRow();
    ASSERT_GE(bidRow, 2);
    ASSERT_EQ(askRow, bidRow - 1); // one tick apart, higher prices above
    const std::vector<int64_t> cum = window->cumDepth();
    ASSERT_EQ(cum.size(), window->parts().grid.rows().size());
    // Each side adds up its own sizes away from the touch: bids 5, 5 + 7 = 12, 12 + 9 = 21
    // downwards, asks 4, 10, 18 upwards. The fourth bid row has no order, and the total stays at
    // 21 instead of falling to 0.
    const std::pair<int, int64_t> expected[] = {
        {bidRow, 5},      {bidRow + 1, 12}, {bidRow + 2, 21}, {bidRow + 3, 21},
        {askRow, 4},      {askRow - 1, 10}, {askRow - 2, 18},
    };
    for (const auto& [row, value] : expected)
        EXPECT_EQ(cum[size_t(row)], value) << "row " << row;
}

TEST_F(DomFrameWindowTest, BestRowsAreAbsentWithoutABook)
{
    auto window = makeWindow();
    // No best row is -1 and not 0, since row 0 is a real row at the top of the ladder. Callers
    // must test for it before using it as an index.
    EXPECT_EQ(window->bestBidRow(), -1);
    EXPECT_EQ(window->bestAskRow(), -1);
}

// The header a ladder copies from its last frame must still show what changed since.
TEST_F(DomFrameWindowTest, HeaderShowsWhatChangedSinceTheLastFrame)
{
    struct Case {
        const char* name;
        // Plain function pointers suffice, as none of the lambdas captures anything. The undo
        // takes no window because only the palette, which is shared by all windows, has to be put
        // back.
        void (*change)(DomV2Window&);
        void (*undo)();
        int width;
    };
    const Case cases[] = {
        {"follow mode locked", [](DomV2Window& w) { w.setScrollMode(false, false); }, [] {}, 900},
        {"light palette", [](DomV2Window&) { setDomLightPalette(true); }, [] { setDomLightPalette(false); }, 900},
        {"another symbol", [](DomV2Window& w) { w.setSymbol(QStringLiteral("NQ")); }, [] {}, 900},
        {"a narrower window", [](DomV2Window& w) { testing_support::sizeLadderSurface(w, 700, 500); }, [] {}, 700},
    };
    for (const Case& c : cases) {
        auto window = makeWindow();
        sizeSurface(*window, 900, 500);
        installBook(*window);
        // This first frame gives the window a header to keep; without it the second render would
        // have nothing old to show by mistake.
        render(*window, 900, 500);
        c.change(*window);
        // The book is installed again because a change of symbol needs one under the new name, and
        // the other cases then follow the same path.
        installBook(*window);
        const QImage shown = render(*window, c.width, 500).copy(0, 0, c.width, 22);

        // The reference is a window that gets the same change before its first frame, so it can
        // hold no older header.
        auto fresh = makeWindow();
        c.change(*fresh);
        sizeSurface(*fresh, c.width, 500);
        installBook(*fresh);
        const QImage expected = render(*fresh, c.width, 500).copy(0, 0, c.width, 22);
        // The palette goes back only after both windows are drawn, or the two images would be in
        // different colours, and before the check, so the next case starts from the usual palette.
        c.undo();
        // The top 22 rows must match pixel for pixel, so a stale title, colour or chip position
        // shows up even where the stored state is right.
        EXPECT_TRUE(shown == expected) << c.name;
    }
}

} // namespace
} // namespace veltrane
