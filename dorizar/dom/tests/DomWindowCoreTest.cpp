// The ladder window's construction, stored settings and their clamps, the column model
// and the screenshot harness's scroll hooks.
#include "DomTestSupport.h"

#include "ui/Fnv1a64.h"

#include <QCoreApplication>

#include <cmath>

namespace veltrane::testing_support {
namespace {

// Each entry is a column key, a colon and 1 or 0 for shown or hidden, joined by bars in display
// order. The fresh-window test and the defaults test both compare against this text, so a new
// column or a changed default has to be entered here and in the expected strings below.
const QString kDefaultColumnsText =
    QStringLiteral("depthProfile:1|gexLevels:1|volumeBuckets:0|tapeStrip:0|reconTape:0|cumDepth:0");

struct ColumnsCase {
    const char* name;
    const char* stored;
    const char* expected;
};

class DomColumnsLoadTest : public ::testing::TestWithParam<ColumnsCase> {};

// The list goes through loadColumns and back out through serializeColumns, so one string
// comparison covers the order, the flags and the keys that were filled in.
TEST_P(DomColumnsLoadTest, NormalisesTheStoredList)
{
    const ColumnsCase& c = GetParam();
    const QList<DomColumn> loaded = DomV2Window::loadColumns(QString::fromUtf8(c.stored));
    EXPECT_EQ(DomV2Window::serializeColumns(loaded).toStdString(), c.expected);
}

// In UnknownAndRepeatedDropped the bogus key goes and the second cumDepth is ignored, so the first
// one's 1 stands. gexLevels keeps its stored 0, and the four keys not named follow in default
// order with their default flags. In OnlyOneMeansOn the word true turns depthProfile off, because
// no text but 1 counts as on; its default of 1 does not come back, since the key was present.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomColumnsLoadTest,
    ::testing::Values(
        ColumnsCase{"Empty", "", "depthProfile:1|gexLevels:1|volumeBuckets:0|tapeStrip:0|reconTape:0|cumDepth:0"},
        ColumnsCase{"UnknownAndRepeatedDropped", "cumDepth:1|bogus:1|cumDepth:0|gexLevels:0",
                    "cumDepth:1|gexLevels:0|depthProfile:1|volumeBuckets:0|tapeStrip:0|reconTape:0"},
        ColumnsCase{"OnlyOneMeansOn", "depthProfile:true",
                    "depthProfile:0|gexLevels:1|volumeBuckets:0|tapeStrip:0|reconTape:0|cumDepth:0"},
        ColumnsCase{"PiecesWithoutKeyOrColonSkipped", ":1|tapeStrip||reconTape:1",
                    "reconTape:1|depthProfile:1|gexLevels:1|volumeBuckets:0|tapeStrip:0|cumDepth:0"},
        ColumnsCase{"UserOrderKept", "tapeStrip:1|volumeBuckets:1|reconTape:0|cumDepth:1|gexLevels:1|depthProfile:0",
                    "tapeStrip:1|volumeBuckets:1|reconTape:0|cumDepth:1|gexLevels:1|depthProfile:0"}),
    [](const auto& info) { return std::string(info.param.name); });

// Keys absent from a stored list are appended in this same order, so the order matters to old
// settings as well as to new windows.
TEST(DomColumnsTest, DefaultsSerialiseInTableOrder)
{
    EXPECT_EQ(DomV2Window::serializeColumns(DomV2Window::defaultColumns()), kDefaultColumnsText);
}

// A bid-column click is a buy stop (+1) only strictly above the ask, and an ask-column click a
// sell stop (-1) only strictly below the bid. A click at 4500.25 with the ask at 4500.25 therefore
// gives 0.
TEST(DomStopSideTest, OnlyClicksBeyondTheFarSideAreStops)
{
    struct Case {
        const char* name;
        bool bidColumn;
        bool askColumn;
        double price;
        double bid;
        double ask;
        int expected;
    };
    // A side of 0.0 means there is no quote, and no stop can be placed against it: 4501.0 is above
    // an ask of 0.0, yet the result is 0. In NonPositivePrice the price 0.0 is above the ask of
    // -1.0, so a plain comparison would wrongly report a buy stop there.
    const Case cases[] = {
        {"BuyStopAboveTheAsk", true, false, 4501.0, 4500.0, 4500.25, +1},
        {"BidColumnAtTheAskIsNoStop", true, false, 4500.25, 4500.0, 4500.25, 0},
        {"SellStopBelowTheBid", false, true, 4499.0, 4500.0, 4500.25, -1},
        {"AskColumnAboveTheBidIsNoStop", false, true, 4500.5, 4500.0, 4500.25, 0},
        {"NoAskNoBuyStop", true, false, 4501.0, 4500.0, 0.0, 0},
        {"NoBidNoSellStop", false, true, 4499.0, 0.0, 4500.25, 0},
        {"NonPositivePrice", true, false, 0.0, 4500.0, -1.0, 0},
        {"OutsideBothColumns", false, false, 4501.0, 4500.0, 4500.25, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stopOrderSide(c.bidColumn, c.askColumn, c.price, c.bid, c.ask), c.expected) << c.name;
    }
}

TEST(DomPriceKeyTest, KeysAreBillionthsRounded)
{
    // The key is the price times a billion, rounded to a whole number, so prices that differ only
    // by floating-point noise share a key.
    EXPECT_EQ(ladderPriceKey(4500.25), 4'500'250'000'000);
    // The sum is slightly over 0.3 as a double; rounding brings it to the same key as 0.3 itself.
    EXPECT_EQ(ladderPriceKey(0.1 + 0.2), 300'000'000);
    EXPECT_EQ(ladderPriceKey(0.0066655), 6'665'500) << "a yen future's half pip is a key of its own";
    // This is 0.4 of a billionth, which rounds to 0, so prices this small cannot be told apart
    // from zero.
    EXPECT_EQ(ladderPriceKey(0.0000000004), 0);
    EXPECT_EQ(ladderPriceKey(-1.5), -1'500'000'000);
    EXPECT_DOUBLE_EQ(ladderKeyPrice(ladderPriceKey(64848.5)), 64848.5);
}

TEST(OrderDistanceTextTest, TheBadgeReadsTheDistanceInTheInstrumentsFormat)
{
    // The distance is price minus reference, with a plus sign when positive. The third ES row is
    // off by a billionth below and must read 0.00 without a minus sign. 6J needs seven decimals to
    // show half of a millionth, and ZN counts in 32nds, so half a point reads as 16.
    const struct {
        const char* symbol;
        double price;
        double reference;
        const char* text;
    } cases[] = {
        {"ES", 5010.0, 5000.0, "+10.00"},
        {"ES", 4999.75, 5000.0, "-0.25"},
        {"ES", 5000.0, 5000.000000001, "0.00"},
        {"6J", 0.0066655, 0.006666, "-0.0000005"},
        {"ZN", 110.5, 110.0, "+0'16"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(orderDistanceText(c.price, c.reference, QString::fromLatin1(c.symbol)).toStdString(), c.text)
            << c.symbol << ' ' << c.price;
}

class DomWindowCoreTest : public DomFixture {};

TEST_F(DomWindowCoreTest, ConstructionSetsUpTheDefaultLadder)
{
    auto window = makeWindow();
    EXPECT_EQ(window->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(window->symbolHash(), fnv1a64(QStringLiteral("ES")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("DOM"));
    // This is an ASSERT because the height check below relies on the window really being at this
    // width.
    ASSERT_EQ(window->minimumWidth(), domLadderMinimumWidth());
    // The order bar's height depends on the width it is given, so the window has to be shrunk
    // before the expected least height is worked out.
    window->resize(window->minimumSize());
    EXPECT_EQ(window->minimumHeight(), domLadderMinimumHeight() + window->parts().orderBar.heightAt(window->width()))
        << "the least height holds the rows and the order bar's rows at the least width";
    EXPECT_EQ(window->focusPolicy(), Qt::StrongFocus);
    // The rows exist as soon as the window is built, before any book has arrived, so code that
    // indexes them need not wait for data.
    EXPECT_EQ(window->parts().grid.rows().size(), size_t(window->parts().grid.visibleRows()));
    EXPECT_EQ(window->parts().sessionSeed.anchorMs(), kDomNowMs);
    EXPECT_EQ(DomV2Window::serializeColumns(window->columns()), kDefaultColumnsText);
    EXPECT_TRUE(window->parts().switches.depthProfile);
    EXPECT_TRUE(window->parts().switches.gex);
    EXPECT_FALSE(window->parts().switches.cumDepth);
}

TEST_F(DomWindowCoreTest, StoredColumnsDriveTheSwitchesAndTheirOrder)
{
    // The setting must be written before makeWindow, because the window reads its columns while it
    // is being built.
    store(QStringLiteral("dom/columns"), QStringLiteral("cumDepth:1|bogus:1|cumDepth:0|gexLevels:0"));
    auto window = makeWindow();
    EXPECT_TRUE(window->parts().switches.cumDepth);
    EXPECT_FALSE(window->parts().switches.gex);
    EXPECT_TRUE(window->parts().switches.depthProfile);
    EXPECT_FALSE(window->parts().switches.volumeBuckets);
    EXPECT_FALSE(window->parts().switches.tapeStrip);
    EXPECT_FALSE(window->parts().switches.reconTape);
    EXPECT_EQ(DomColumns::indexOf(window->columns(), QStringLiteral("cumDepth")), 0);
    // gexLevels was fourth in the stored text but is second here: the bogus entry and the repeated
    // cumDepth take up no position.
    EXPECT_EQ(DomColumns::indexOf(window->columns(), QStringLiteral("gexLevels")), 1);
    EXPECT_EQ(DomColumns::indexOf(window->columns(), QStringLiteral("reconTape")), 5);
    // An unknown key gets 1000 and not -1, so it compares as later than every real column.
    EXPECT_EQ(DomColumns::indexOf(window->columns(), QStringLiteral("bogus")), 1000);
    EXPECT_FALSE(window->isColumnVisible(QStringLiteral("bogus")));
}

TEST_F(DomWindowCoreTest, SetColumnsNormalisesAndSavesOnlyWhenAsked)
{
    auto window = makeWindow();
    const QList<DomColumn> asked{{QStringLiteral("tapeStrip"), true},
                                 {QStringLiteral("bogus"), true},
                                 {QStringLiteral("tapeStrip"), false}};
    window->setColumns(asked, false);
    // tapeStrip was asked for twice, on and then off; the first entry wins, as it does when
    // loading from settings.
    EXPECT_TRUE(window->parts().switches.tapeStrip);
    // Of the three entries asked for, one survives, and the five missing columns are added to make
    // the full set of six.
    EXPECT_EQ(window->columns().size(), 6);
    EXPECT_FALSE(stored(QStringLiteral("dom/columns")).isValid());

    // The columns are already in this state from the call above, and the save must still happen:
    // asking to save is not skipped because nothing changed.
    window->setColumns(asked, true);
    EXPECT_EQ(stored(QStringLiteral("dom/columns")).toString(),
              QStringLiteral("tapeStrip:1|depthProfile:1|gexLevels:1|volumeBuckets:0|reconTape:0|cumDepth:0"));
}

// All settings are read back as int, enums and flags included, so that one table can cover them.
// The reader is a plain function pointer taking the finished window.
struct StoredSettingCase {
    const char* name;
    const char* key;
    QVariant value;
    int (*read)(const DomV2Window&);
    int expected;
};

class DomStoredSettingTest : public DomFixture, public ::testing::WithParamInterface<StoredSettingCase> {};

// The value is stored first and the window built after it, so this checks what construction makes
// of a raw setting, not what a setter does.
TEST_P(DomStoredSettingTest, ReadsBackNormalised)
{
    const StoredSettingCase& c = GetParam();
    store(QString::fromLatin1(c.key), c.value);
    auto window = makeWindow();
    EXPECT_EQ(c.read(*window), c.expected);
}

int sizePctOf(const DomV2Window& w) { return w.parts().settings.sizePct; }
int rtapeOf(const DomV2Window& w) { return int(w.parts().settings.reconTapeStyle); }
int placementOf(const DomV2Window& w) { return w.parts().settings.statsBoxPlacement; }
int minutesOf(const DomV2Window& w) { return w.parts().settings.fpTimeframeMin; }
int groupOf(const DomV2Window& w) { return w.parts().grid.tickGroup(); }
int keepCentredOf(const DomV2Window& w) { return w.parts().settings.keepCentered ? 1 : 0; }

// Ranged settings are clamped to the nearer end: style 7 becomes 2, placement 9 becomes 3, and -1
// becomes 0 for both. Values from a fixed set fall back instead: 2 footprint minutes become 1,
// while 5 is kept. Keys ending in a symbol apply to that symbol alone, so the NQ group of 4 leaves
// this ES window at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DomStoredSettingTest,
    ::testing::Values(StoredSettingCase{"SizePct92", "dom/size_pct", 92, sizePctOf, 90},
                      StoredSettingCase{"SizePct85", "dom/size_pct", 85, sizePctOf, 85},
                      StoredSettingCase{"SizePctText", "dom/size_pct", QStringLiteral("lots"), sizePctOf, 90},
                      StoredSettingCase{"ReconStyle7", "dom/rtape/style", 7, rtapeOf, 2},
                      StoredSettingCase{"ReconStyleMinus1", "dom/rtape/style", -1, rtapeOf, 0},
                      StoredSettingCase{"PlacementMinus1", "dom/stats_box/placement", -1, placementOf, 0},
                      StoredSettingCase{"Placement9", "dom/stats_box/placement", 9, placementOf, 3},
                      StoredSettingCase{"FootprintMinutes2", "dom/fp_tf/ES", 2, minutesOf, 1},
                      StoredSettingCase{"FootprintMinutes5", "dom/fp_tf/ES", 5, minutesOf, 5},
                      StoredSettingCase{"TickGroup0", "dom/tick_group/ES", 0, groupOf, 1},
                      StoredSettingCase{"OtherSymbolsGroupIgnored", "dom/tick_group/NQ", 4, groupOf, 1},
                      StoredSettingCase{"KeepCentred", "dom/keep_centered", true, keepCentredOf, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DomWindowCoreTest, StoredBrickIsAppliedOnceTheEventLoopRuns)
{
    struct Case {
        const char* name;
        double stored;
        double expected;
    };
    const Case cases[] = {{"Two", 2, 2}, {"ThreeIsNotABrick", 3, 0}, {"Negative", -1, 0}};
    // Each case overwrites the same key and builds its own window, so no state is carried from one
    // brick to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(QStringLiteral("dom/fp_brick/ES"), c.stored);
        auto window = makeWindow();
        EXPECT_DOUBLE_EQ(window->parts().settings.fpBrick, c.expected);
        // The brick is checked before and after the posted events run, so work that was queued
        // during construction may not change it. Both 3 and -1 must read as 0 at either moment.
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(window->parts().settings.fpBrick, c.expected);
    }
}

TEST_F(DomWindowCoreTest, TickGroupIsStoredOnlyWhenItChanges)
{
    const QString key = QStringLiteral("dom/tick_group/ES");
    store(key, 4);
    auto window = makeWindow();
    ASSERT_EQ(window->parts().grid.tickGroup(), 4);

    // 0 is turned into 1 first and compared with the current 4 afterwards. That is a change, so it
    // is saved, and what is saved is the 1 and not the 0 that was passed in.
    window->setTickGroup(0);
    EXPECT_EQ(window->parts().grid.tickGroup(), 1);
    EXPECT_EQ(stored(key).toInt(), 1);

    // The key is removed so that a write would show: with the old 1 still stored, a needless
    // second save of 1 could not be noticed.
    testing_support::TestSettings().remove(key);
    window->setTickGroup(1);
    EXPECT_FALSE(stored(key).isValid());
}

TEST_F(DomWindowCoreTest, TickGroupChangeResnapsTheAnchor)
{
    auto window = makeWindow();
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(4500.75, 0.25, 10, 5, 1));
    ASSERT_DOUBLE_EQ(window->parts().grid.anchorPrice(), 4500.75);
    // Four ticks of 0.25 make rows of 1.0, and the anchor has to lie on a row boundary. It goes
    // down to 4500.0, although 4501.0 is nearer to 4500.75.
    window->setTickGroup(4);
    EXPECT_DOUBLE_EQ(window->parts().grid.anchorPrice(), 4500.0);
    EXPECT_DOUBLE_EQ(window->parts().grid.rowStep(), 1.0);
    EXPECT_DOUBLE_EQ(window->parts().grid.rowPrice(30), 4500.0);
    // The book's sizes land in the new, wider rows.
    EXPECT_EQ(window->parts().grid.rows()[30].bidSize, 5u * 4);
}

TEST_F(DomWindowCoreTest, FootprintMinutesNormaliseAndStore)
{
    const QString key = QStringLiteral("dom/fp_tf/ES");
    auto window = makeWindow();
    window->setFootprintMinutes(4); // reads as 1, the current value
    EXPECT_FALSE(stored(key).isValid());
    window->setFootprintMinutes(3);
    EXPECT_EQ(window->parts().settings.fpTimeframeMin, 3);
    EXPECT_EQ(stored(key).toInt(), 3);
    // 7 is not an accepted length and reads as 1. As the current value is 3, this counts as a
    // change and the normalised 1 is written, unlike the 4 above.
    window->setFootprintMinutes(7);
    EXPECT_EQ(window->parts().settings.fpTimeframeMin, 1);
    EXPECT_EQ(stored(key).toInt(), 1);
}

TEST_F(DomWindowCoreTest, HarnessScrollIsClampedAndStopsFollowing)
{
    struct Case {
        const char* name;
        int ticks;
        double frac;
        int expectedTicks;
        double expectedFrac;
    };
    // Ticks are held to 500 either way and the fraction to 0.999 either way, so the fraction never
    // amounts to a whole step. Values inside the limits pass unchanged, and the two may have
    // opposite signs, as in -3 with 0.25.
    const Case cases[] = {
        {"FarUp", 900, 0.0, 500, 0.0},
        {"FarDown", -900, 0.0, -500, 0.0},
        {"FracClamped", 12, 1.5, 12, 0.999},
        {"NegativeFracClamped", 12, -4.0, 12, -0.999},
        {"FracKept", -3, 0.25, -3, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(4500.0, 0.25, 10, 5, 1));
        // The ticks have to go first, because applying them resets the fraction to zero.
        window->domshotApplyScroll(c.ticks);
        window->domshotApplyFrac(c.frac);
        EXPECT_FALSE(window->parts().settings.followPrice);
        EXPECT_EQ(window->parts().grid.scrollTicks(), c.expectedTicks);
        EXPECT_DOUBLE_EQ(window->parts().grid.scrollFrac(), c.expectedFrac);
        // The first row's stored price must match the price the grid computes for row 0; a scroll
        // that moved the grid but left the rows unfilled would differ here.
        EXPECT_DOUBLE_EQ(window->parts().grid.rows().front().price, window->parts().grid.rowPrice(0));
    }
    // A new scroll drops the fractional part.
    auto window = makeWindow();
    window->domshotApplyFrac(0.5);
    window->domshotApplyScroll(2);
    EXPECT_DOUBLE_EQ(window->parts().grid.scrollFrac(), 0.0);
}

// Signed whole rows between the last trade and the anchor; 0 when either is unknown.
int coreRowsFromAnchor(const DomV2Window& w)
{
    // The grid returns a double, which is rounded to the nearest whole row so that the tests can
    // compare exact integers.
    return int(std::lround(w.parts().grid.rowsFromAnchorOnBookTick(w.parts().prints.lastTradePrice())));
}

TEST_F(DomWindowCoreTest, RowsFromAnchorCountsSignedRowsToTheLastTrade)
{
    auto window = makeWindow();
    EXPECT_EQ(coreRowsFromAnchor(*window), 0);
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(4500.0, 0.25, 10, 5, 1));
    EXPECT_EQ(coreRowsFromAnchor(*window), 0); // no trade yet
    // 4501.0 is 1.0 above the anchor of 4500.0, which is four rows of 0.25. The later trade at
    // 4499.5 is two rows below and gives -2, so the sign follows the direction of the price.
    window->ingestTradeAtTime(QStringLiteral("ES"), 4501.0, 2, true, kDomNowMs);
    EXPECT_EQ(coreRowsFromAnchor(*window), 4);
    window->ingestTradeAtTime(QStringLiteral("ES"), 4499.5, 2, false, kDomNowMs);
    EXPECT_EQ(coreRowsFromAnchor(*window), -2);
}

TEST_F(DomWindowCoreTest, FollowModeIsSetWithoutSaving)
{
    auto window = makeWindow();
    // The arguments are follow first and keep centred second. Only the live settings change; the
    // stored value stays absent, so a caller that wants the mode kept has to save it separately.
    window->setScrollMode(false, true);
    EXPECT_FALSE(window->parts().settings.followPrice);
    EXPECT_TRUE(window->parts().settings.keepCentered);
    EXPECT_FALSE(stored(QStringLiteral("dom/keep_centered")).isValid());
}

} // namespace
} // namespace veltrane::testing_support
