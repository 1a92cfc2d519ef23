// Display switches, basket and theme inputs, the delta-profile baseline, the paint
// snapshot and the paint entry.
#include "DomTestSupport.h"

#include <QCoreApplication>

#include <functional>
#include <string>

namespace veltrane::testing_support {
namespace {

// Base for tests that ask whether a change made the ladder paint. paintedWindow() brings it to
// rest first, since repaints() only compares the paint counter before and after and would credit
// leftover work to the change.
class DomDisplayTest : public DomFixture {
protected:
    // A shown, painted ladder with no pending repaint: any later paint was asked for. Its
    // pacing timer's first tick, due at the pinned time, and its font warm-up are spent
    // here: on a busy machine they came while a test looked for a paint.
    std::unique_ptr<DomV2Window> paintedWindow()
    {
        auto window = makeWindow();
        window->resize(700, 700);
        window->show();
        // Waits for the surface's images before painting, so that the frame drawn below is a real
        // one.
        EXPECT_TRUE(waitForSurfaceImages(*window));
        window->paceFrame();
        window->repaint();
        // Bounded, so that a warm-up that never finishes fails the expectation below instead of
        // hanging the test.
        for (int i = 0; i < 100 && window->parts().warmup.pending(); ++i)
            settle();
        EXPECT_FALSE(window->parts().warmup.pending());
        settle();
        EXPECT_FALSE(window->paceFrame()) << "no pacing tick is due while the clock stands";
        return window;
    }

    static void settle()
    {
        // More than one pass, because handling one event can post another that the same pass may
        // not reach.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Runs `change` and reports whether it made the ladder paint.
    static bool repaints(DomV2Window& window, const std::function<void()>& change)
    {
        // Paints are counted after settle(), since a requested update is delivered by the event
        // loop and not inside the call that asked for it. One paint or several both count as a
        // repaint.
        const uint64_t before = window.parts().frames.paints;
        change();
        settle();
        return window.parts().frames.paints != before;
    }

    static int64_t key(double price) { return ladderPriceKey(price); }
};

// -- switches --

template <bool DomViewSwitches::*Flag>
bool domSwitchIsOn(const DomV2Window& w)
{
    // The member pointer is a template argument, so each flag gets an ordinary function of its own
    // whose address fits SwitchCase::get.
    return w.parts().switches.*Flag;
}

// One on/off setting described by how to read it and how to set it, so that a single test body can
// cover every row of the table.
struct SwitchCase {
    const char* name;
    std::function<bool(const DomV2Window&)> get;
    std::function<void(DomV2Window&, bool)> set;
    // True when the change must also leave the static layer invalid. False only skips that check;
    // it does not claim that the layer stays valid.
    bool invalidatesLayer;
};

// Most rows read a flag of DomViewSwitches. Screenshot mode lives in `modes`, and the recon tape's
// style is a choice of values rather than a flag, so these come with readers of their own.
const SwitchCase kSwitchCases[] = {
    {"VolumeBuckets", &domSwitchIsOn<&DomViewSwitches::volumeBuckets>, &DomV2Window::setVolumeBucketsEnabled, false},
    {"TapeStrip", &domSwitchIsOn<&DomViewSwitches::tapeStrip>, &DomV2Window::setTapeStripEnabled, false},
    {"ReconTape", [](const DomV2Window& w) { return w.parts().switches.reconTape; }, &DomV2Window::setReconTapeEnabled,
     true},
    {"CumDepth", [](const DomV2Window& w) { return w.parts().switches.cumDepth; }, &DomV2Window::setCumDepthEnabled,
     true},
    {"DepthProfile", &domSwitchIsOn<&DomViewSwitches::depthProfile>, &DomV2Window::setDepthProfileEnabled, true},
    {"Gex", &domSwitchIsOn<&DomViewSwitches::gex>, &DomV2Window::setGexEnabled, false},
    {"MtfVa", &domSwitchIsOn<&DomViewSwitches::mtfVa>, &DomV2Window::setMtfVaEnabled, true},
    {"Footprint", &domSwitchIsOn<&DomViewSwitches::footprint>, &DomV2Window::setFootprintEnabled, true},
    {"ClusterBubbles", &domSwitchIsOn<&DomViewSwitches::clusterBubbles>, &DomV2Window::setClusterBubblesEnabled, false},
    {"Mag7", &domSwitchIsOn<&DomViewSwitches::mag7>, &DomV2Window::setMag7Enabled, true},
    {"ScreenshotMode", [](const DomV2Window& w) { return w.parts().modes.screenshot; }, &DomV2Window::setScreenshotMode,
     true},
    {"ReconTapeStyle",
     [](const DomV2Window& w) { return w.parts().settings.reconTapeStyle == DomV2Window::CometStreaks; },
     [](DomV2Window& w, bool on) {
         // Turns a choice of styles into on and off: comet streaks stand for on and the reference
         // blocks for off, matching the reader above.
         w.setReconTapeStyle(on ? DomV2Window::CometStreaks : DomV2Window::BlocksReference);
     },
     true},
};

class DomSwitchTest : public DomDisplayTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DomSwitchTest, RepaintsOnlyOnChange)
{
    const SwitchCase& c = GetParam();
    auto window = paintedWindow();
    // The starting value is read, not assumed, so the table does not depend on which switches are
    // on by default.
    const bool current = c.get(*window);

    // Setting the value already in force must cost nothing: no paint and no change.
    EXPECT_FALSE(repaints(*window, [&] { c.set(*window, current); }));
    EXPECT_EQ(c.get(*window), current);

    EXPECT_TRUE(repaints(*window, [&] { c.set(*window, !current); }));
    EXPECT_EQ(c.get(*window), !current);
    if (c.invalidatesLayer) {
        EXPECT_FALSE(window->parts().staticLayer.valid);
    }
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores; a name with a space would not do.
INSTANTIATE_TEST_SUITE_P(Cases, DomSwitchTest, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DomDisplayTest, DepthProfileOffDropsBothSnapshots)
{
    auto window = makeWindow();
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 10, 10, 1));
    // The switch must be on and both sides filled beforehand, otherwise finding them empty at the
    // end would prove nothing.
    ASSERT_TRUE(window->parts().switches.depthProfile);
    ASSERT_FALSE(window->parts().bookMemory.depthProfileBids().isEmpty());
    ASSERT_FALSE(window->parts().bookMemory.depthProfileAsks().isEmpty());
    window->setDepthProfileEnabled(false);
    EXPECT_TRUE(window->parts().bookMemory.depthProfileBids().isEmpty());
    EXPECT_TRUE(window->parts().bookMemory.depthProfileAsks().isEmpty());
}

TEST_F(DomDisplayTest, MtfValueAreaOffEmptiesItsPrints)
{
    auto window = makeWindow();
    // Switched on before the trades arrive, so that both prints are there to be emptied.
    window->setMtfVaEnabled(true);
    window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 10, 10, 1));
    window->ingestTrade(QStringLiteral("ES"), 5000.25, 3, true);
    window->ingestTrade(QStringLiteral("ES"), 5000.00, 2, false);
    ASSERT_EQ(window->parts().prints.mtfPrints().size(), 2u);
    window->setMtfVaEnabled(false);
    EXPECT_TRUE(window->parts().prints.mtfPrints().empty());
}

TEST_F(DomDisplayTest, SameThemeTwiceKeepsTheLayer)
{
    auto window = paintedWindow();
    EXPECT_FALSE(repaints(*window, [&] { window->setTheme(window->theme()); }));

    // A copy with a single colour changed is enough to count as another theme, to repaint and to
    // invalidate the static layer.
    ChartTheme other = window->theme();
    other.bgPanel = 0xFF123456;
    EXPECT_TRUE(repaints(*window, [&] { window->setTheme(other); }));
    EXPECT_EQ(window->theme().bgPanel, 0xFF123456u);
    EXPECT_FALSE(window->parts().staticLayer.valid);
}

TEST_F(DomDisplayTest, GexStatusRepaintsOnlyWhenItChanges)
{
    auto window = paintedWindow();
    EXPECT_TRUE(repaints(*window, [&] { window->setGexStatus(QStringLiteral("GEX loading")); }));
    // The same text built as a new string: what matters is the content, not which object carries
    // it.
    EXPECT_FALSE(repaints(*window, [&] { window->setGexStatus(QStringLiteral("GEX loading")); }));
    EXPECT_EQ(window->parts().gamma.status, QStringLiteral("GEX loading"));
}

// -- basket --

TEST_F(DomDisplayTest, Mag7StateBumpsTheVersionOnlyForNewContent)
{
    auto window = makeWindow();
    const QList<DomV2Window::Mag7Leg> legs{{QStringLiteral("AAPL"), QStringLiteral("A"), 1.5, 0.2, 1.0}};
    DomV2Window::Mag7Candle candle;
    candle.levels.insert(3, DomBuySell{10, 4});
    // All later versions are measured from this one, so the test does not depend on where counting
    // starts.
    const uint64_t v0 = window->parts().basket.version();

    window->setMag7State(legs, 2.0, {candle}, 0.5);
    EXPECT_EQ(window->parts().basket.version(), v0 + 1);
    window->setMag7State(legs, 2.0, {candle}, 0.5);
    EXPECT_EQ(window->parts().basket.version(), v0 + 1);

    // A norm or tick too small to divide by counts as 1.
    window->setMag7State(legs, 1.0, {candle}, 1.0);
    EXPECT_EQ(window->parts().basket.version(), v0 + 2);
    // A norm of 0 and a tick of 1e-13 both become 1, which makes this call equal to the one before
    // it, and the version stays at v0 + 2.
    window->setMag7State(legs, 0.0, {candle}, 1e-13);
    EXPECT_EQ(window->parts().basket.version(), v0 + 2);

    DomV2Window::Mag7Candle moved = candle;
    // Only one buy volume inside a candle changes, from 10 to 11. The comparison therefore has to
    // reach into the levels, not just count the candles.
    moved.levels[3].buy = 11;
    window->setMag7State(legs, 1.0, {moved}, 1.0);
    EXPECT_EQ(window->parts().basket.version(), v0 + 3);
}

TEST_F(DomDisplayTest, ScreenshotModeIgnoresBasketCandles)
{
    auto window = makeWindow();
    window->setScreenshotMode(true);
    const QList<DomV2Window::Mag7Leg> legs{{QStringLiteral("MSFT"), QStringLiteral("M"), 1, 0, 1}};
    DomV2Window::Mag7Candle a;
    a.levels.insert(1, DomBuySell{1, 1});
    DomV2Window::Mag7Candle b;
    b.levels.insert(2, DomBuySell{5, 5});
    window->setMag7State(legs, 1, {a}, 1);
    // Read after the first call, so whatever that call did to the version is left out; only the
    // second, with different candles and the same legs, is judged.
    const uint64_t v = window->parts().basket.version();
    window->setMag7State(legs, 1, {b}, 1);
    EXPECT_EQ(window->parts().basket.version(), v);
}

// -- delta-profile baseline --

class DomBaselineTest : public DomDisplayTest {
protected:
    // Book around 5000.00 / 5000.25 and prints below, at and above it.
    std::unique_ptr<DomV2Window> tradedWindow()
    {
        // Leaves three prices in the session: 3 sold at 4999.50, 4 sold at 5000.00 and 5 bought at
        // 5001.00. The last argument of ingestTrade is true for a buy.
        auto window = makeWindow();
        window->ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.00, 0.25, 10, 10, 1));
        window->ingestTrade(QStringLiteral("ES"), 4999.50, 3, false);
        window->ingestTrade(QStringLiteral("ES"), 5000.00, 4, false);
        window->ingestTrade(QStringLiteral("ES"), 5001.00, 5, true);
        return window;
    }
};

TEST_F(DomBaselineTest, AboveOrBelowNeedsALastPriceButAllPricesDoesNot)
{
    auto window = makeWindow();
    window->ingestTrade(QStringLiteral("ES"), 5000.00, 4, true); // a print, but no book
    // The modes of resetDelta are 0 for all prices, 1 for those above, 2 for those below and 3 for
    // the whole session. A price of 0 leaves it to the ladder's own last price, which a print
    // without a book does not supply.
    for (int mode : {1, 2}) {
        window->resetDelta(mode, 0);
        EXPECT_FALSE(window->deltaResetActive()) << "mode " << mode;
        EXPECT_TRUE(window->parts().deltaBaseline.profile().isEmpty()) << "mode " << mode;
    }
    window->resetDelta(0, 0);
    EXPECT_TRUE(window->deltaResetActive());
    EXPECT_EQ(window->parts().deltaBaseline.profile(), window->parts().prints.sessionProfile());
    EXPECT_EQ(window->parts().deltaBaseline.ms(), kDomNowMs);
}

TEST_F(DomBaselineTest, AfterResettingAllOnlyNewVolumeShows)
{
    auto window = tradedWindow();
    window->resetDelta(0, 0);
    window->ingestTrade(QStringLiteral("ES"), 5001.00, 2, true);

    // At 5001.00 the session now holds 5 + 2 = 7 bought against 5 in the baseline, which leaves 2.
    // The other two prices come to nothing and drop out of the map altogether.
    const QMap<int64_t, DomBuySell> shown = window->deltaView();
    ASSERT_EQ(shown.size(), 1) << "untouched prices disappear";
    EXPECT_EQ(shown.firstKey(), key(5001.00));
    EXPECT_DOUBLE_EQ(shown.first().buy, 2);
    EXPECT_DOUBLE_EQ(shown.first().sell, 0);
}

// A one-sided reset with the prices that must vanish from the delta view and those that must keep
// their full session volume.
struct SideResetCase {
    const char* name;
    int mode;
    double price; // > 0: given with the reset; else the ladder's own last price
    std::vector<double> hiddenPrices;
    std::vector<double> shownPrices;
};

// The last case shows that a given price wins over the ladder's own: both are resets above, but
// from 4999.75 the one at 5000.00 is hidden too, while from the ladder's last price it stays.
const SideResetCase kSideResetCases[] = {
    {"AboveLastPrice", 1, 0, {5001.00}, {4999.50, 5000.00}},
    {"BelowLastPrice", 2, 0, {4999.50, 5000.00}, {5001.00}},
    {"AboveGivenPrice", 1, 4999.75, {5000.00, 5001.00}, {4999.50}},
};

class DomSideResetTest : public DomBaselineTest, public ::testing::WithParamInterface<SideResetCase> {};

TEST_P(DomSideResetTest, ZeroesOnlyOneSideOfThePrice)
{
    const SideResetCase& c = GetParam();
    auto window = tradedWindow();
    // The ladder's last price sits inside the touch, between 5000.00 and 5001.00.
    ASSERT_GT(window->parts().quote.reference, 5000.00);
    ASSERT_LT(window->parts().quote.reference, 5001.00);
    if (c.price > 0)
        window->resetDelta(c.mode, c.price);
    else
        window->resetDelta(c.mode, 0);
    EXPECT_TRUE(window->deltaResetActive());

    const QMap<int64_t, DomBuySell> shown = window->deltaView();
    for (double p : c.hiddenPrices) {
        EXPECT_FALSE(shown.contains(key(p))) << p;
    }
    for (double p : c.shownPrices) {
        // Compared with the session's value and not merely looked up, so a price on the side left
        // alone must keep all its volume.
        EXPECT_EQ(shown.value(key(p)), window->parts().prints.sessionProfile().value(key(p))) << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DomSideResetTest, ::testing::ValuesIn(kSideResetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DomBaselineTest, WholeSessionDropsTheBaseline)
{
    auto window = tradedWindow();
    window->resetDelta(0, 0);
    // The reset before this hid every price, so getting all of them back shows that the baseline
    // was really dropped.
    window->resetDelta(3, 0);
    EXPECT_FALSE(window->deltaResetActive());
    EXPECT_EQ(window->parts().deltaBaseline.ms(), 0);
    EXPECT_TRUE(window->parts().deltaBaseline.profile().isEmpty());
    EXPECT_EQ(window->deltaView().size(), window->parts().prints.sessionProfile().size());
}

// -- snapshot --

TEST_F(DomDisplayTest, LiveSnapshotRebuildsOncePerSecondUnlessDirty)
{
    auto window = makeWindow();
    setDepthClockMs(0); // a live ladder: the clock is not pinned
    const int64_t t = kDomNowMs;
    window->ingestTrade(QStringLiteral("ES"), 5000.00, 4, true);
    // The time is passed in, so the test can step through the second without waiting.
    window->snapshotForPaint(t);
    const int v1 = window->parts().paintSnapshot.version;
    EXPECT_EQ(window->parts().paintSnapshot.profile.size(), 1);

    // A new trade alone does not force a rebuild: the session has two prices by now, but the
    // paint's copy keeps one until the second is over.
    window->ingestTrade(QStringLiteral("ES"), 5000.25, 1, true);
    window->snapshotForPaint(t + 500);
    EXPECT_EQ(window->parts().paintSnapshot.version, v1);
    EXPECT_EQ(window->parts().paintSnapshot.profile.size(), 1) << "same second: the old copy stays";

    window->snapshotForPaint(t + 1000);
    EXPECT_EQ(window->parts().paintSnapshot.version, v1 + 1);
    EXPECT_EQ(window->parts().paintSnapshot.profile.size(), 2);

    // Dirty buckets force a rebuild inside the second.
    window->ingestTrade(QStringLiteral("ES"), 5000.50, 1, true);
    // Flipped from its current value, because setting a switch to what it already is changes
    // nothing and would leave the buckets as they were.
    window->setVolumeBucketsEnabled(!window->parts().switches.volumeBuckets);
    window->snapshotForPaint(t + 1100);
    EXPECT_EQ(window->parts().paintSnapshot.version, v1 + 2);
    EXPECT_EQ(window->parts().paintSnapshot.profile.size(), 3);
}

TEST_F(DomDisplayTest, PinnedClockRebuildsEveryFrame)
{
    auto window = makeWindow();
    window->ingestTrade(QStringLiteral("ES"), 5000.00, 4, true);
    // Both snapshots are taken at the same instant. On a live clock the second would keep the old
    // copy; with the clock pinned it takes in the new trade, so a frame depends only on what was
    // fed in.
    window->snapshotForPaint(kDomNowMs);
    window->ingestTrade(QStringLiteral("ES"), 5000.25, 1, true);
    window->snapshotForPaint(kDomNowMs);
    EXPECT_EQ(window->parts().paintSnapshot.profile.size(), 2);
}

TEST_F(DomDisplayTest, SummaryTextIsEmptyWithoutProfiling)
{
    auto window = makeWindow();
    EXPECT_TRUE(window->profileReport().isEmpty());
}

// -- paint entry --

TEST_F(DomDisplayTest, PaintDuringDeferredResizeStretchesTheLastFrame)
{
    auto window = paintedWindow();
    ASSERT_TRUE(window->parts().surface.painted);
    const uint64_t frames = window->parts().frames.paints;

    // This resize counts as part of a drag however long the machine took since the last one.
    window->setResizeBurstMs(3'600'000);
    window->resize(760, 740);
    // Confirms that the resize was put off; if the surface had been rebuilt at once, the checks
    // below would test an ordinary paint.
    ASSERT_TRUE(window->parts().resize.rebuildPending());
    // grab() paints the window right away. The picture has the new size although the surface
    // behind it keeps the old one, so the old frame is what fills it.
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(760, 740));
    EXPECT_EQ(window->parts().frames.paints, frames) << "no new frame while the surface is stale";
    // The surface is 24 pixels shorter than the 700 by 700 window it was made for, hence 676. It
    // keeps those measures until the deferred rebuild runs.
    EXPECT_EQ(window->parts().surface.image.size(), QSize(700, 676));
}

TEST_F(DomDisplayTest, InSyncPaintRendersIntoTheSurface)
{
    auto window = paintedWindow();
    const uint64_t frames = window->parts().frames.paints;
    // repaint() paints before it returns, so the counter can be read at once, and exactly one
    // frame is added.
    window->repaint();
    EXPECT_EQ(window->parts().frames.paints, frames + 1);
    EXPECT_TRUE(window->parts().surface.painted);
}

} // namespace
} // namespace veltrane::testing_support
