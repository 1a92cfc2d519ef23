#include "ui/PaintPacer.h"

#include "StyleTestSupport.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

class PaintPacerTest : public ::testing::Test {
protected:
    PaintPacerTest() { test::styleTestApp(); }

    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            owners.push_back(std::make_unique<QObject>());
    }

    // The claim of owner `i` at the steered time; a held frame logs the owner when shown.
    bool claimFor(int i, double costMs)
    {
        return pacer.claim(owners[size_t(i)].get(), costMs, [this, i] { shown.push_back(i); });
    }

    // The granted frames reach the screen, then the next window begins.
    void turnWindow()
    {
        for (const auto& owner : owners)
            pacer.painted(owner.get());
        nowUs += PaintPacer::kWindowUs;
    }

    int64_t nowUs = 1'000'000;
    PaintPacer pacer{[this] { return nowUs; }};
    std::vector<std::unique_ptr<QObject>> owners;
    std::vector<int> shown;
};

TEST_F(PaintPacerTest, ClaimsWithinTheBudgetPaintAtOnceAndTheRestWaitForTheNextWindowsInArrivalOrder)
{
    // Four charts of 3 ms each in one window: two fit 7 ms, the others wait.
    EXPECT_TRUE(claimFor(0, 3));
    EXPECT_TRUE(claimFor(1, 3));
    EXPECT_FALSE(claimFor(2, 3));
    EXPECT_FALSE(claimFor(3, 3));
    EXPECT_EQ(pacer.waitingCount(), 2);

    pacer.serveQueue(); // still the same window: nothing more fits
    EXPECT_TRUE(shown.empty());

    turnWindow();
    pacer.serveQueue();
    EXPECT_EQ(shown, (std::vector<int>{2, 3}));
    EXPECT_EQ(pacer.waitingCount(), 0);
}

TEST_F(PaintPacerTest, AFreshClaimQueuesBehindTheFramesAlreadyWaiting)
{
    EXPECT_TRUE(claimFor(0, 6));
    EXPECT_FALSE(claimFor(1, 6));
    turnWindow();
    // A new window: the waiting frame goes first and the newcomer waits its turn.
    EXPECT_FALSE(claimFor(2, 6));
    EXPECT_EQ(shown, (std::vector<int>{1}));
    turnWindow();
    pacer.serveQueue();
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
}

TEST_F(PaintPacerTest, TheFirstClaimOfAWindowPaintsWhateverItCosts)
{
    EXPECT_TRUE(claimFor(0, 40));
    EXPECT_FALSE(claimFor(1, 1));
    turnWindow();
    pacer.serveQueue();
    EXPECT_EQ(shown, (std::vector<int>{1}));
}

TEST_F(PaintPacerTest, AWidgetAloneInItsWindowIsNeverHeldBack)
{
    // The same chart ticked again and again within one window, as a benchmark does.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(claimFor(0, 5)) << "claim " << i;
    EXPECT_FALSE(claimFor(1, 1));
}

TEST_F(PaintPacerTest, AWaitingOwnerKeepsItsPlaceAndTakesTheNewestPresent)
{
    EXPECT_TRUE(claimFor(0, 7));
    EXPECT_FALSE(claimFor(1, 3));
    EXPECT_FALSE(claimFor(2, 3));
    EXPECT_FALSE(pacer.claim(owners[1].get(), 3, [this] { shown.push_back(10); }));
    EXPECT_EQ(pacer.waitingCount(), 2);
    turnWindow();
    pacer.serveQueue();
    EXPECT_EQ(shown, (std::vector<int>{10, 2}));
}

TEST_F(PaintPacerTest, AnOwnerGoneOrWithdrawnIsNeverPresented)
{
    EXPECT_TRUE(claimFor(0, 7));
    EXPECT_FALSE(claimFor(1, 1));
    EXPECT_FALSE(claimFor(2, 1));
    EXPECT_FALSE(claimFor(3, 1));
    owners[1].reset();
    pacer.withdraw(owners[2].get());
    turnWindow();
    pacer.serveQueue();
    EXPECT_EQ(shown, (std::vector<int>{3}));
}

TEST_F(PaintPacerTest, PaintTimeSpentElsewhereLeavesLessOfTheWindow)
{
    // The ladder painted 6 ms: the first chart still paints, the second waits.
    pacer.spend(6);
    EXPECT_TRUE(claimFor(0, 1));
    EXPECT_FALSE(claimFor(1, 1));
}

TEST_F(PaintPacerTest, AGrantedFrameHoldsItsPassUntilItPaintsThoughTheWindowTurns)
{
    // Granted at the end of one window, painted at the start of the next: one pass.
    EXPECT_TRUE(claimFor(0, 6));
    nowUs += PaintPacer::kWindowUs;
    EXPECT_FALSE(claimFor(1, 3));
    EXPECT_DOUBLE_EQ(pacer.pendingPassMs(), 6.0);
    pacer.painted(owners[0].get());
    pacer.serveQueue();
    EXPECT_EQ(shown, (std::vector<int>{1}));
}

TEST_F(PaintPacerTest, AGrantedFrameThatNeverPaintsHoldsNoPassAfterTwoWindows)
{
    EXPECT_TRUE(claimFor(0, 6)); // covered by another window: no paint comes
    nowUs += PaintPacer::kWindowUs;
    EXPECT_FALSE(claimFor(1, 3));
    nowUs += PaintPacer::kWindowUs;
    pacer.serveQueue();
    EXPECT_EQ(shown, (std::vector<int>{1}));
}

TEST_F(PaintPacerTest, ALedFrameJoinsAPassWithRoomAndTheClaimsAfterItShareWhatIsLeft)
{
    QObject ladder;
    EXPECT_TRUE(pacer.lead(&ladder, 5, [] { ADD_FAILURE() << "a frame that fits is not held"; }));
    EXPECT_TRUE(claimFor(0, 2));
    EXPECT_FALSE(claimFor(1, 1));
    // Its paint was counted by the pass, and now counts against the window too.
    pacer.painted(&ladder, 5);
    EXPECT_DOUBLE_EQ(pacer.spentInWindowMs(), 7.0);
}

TEST_F(PaintPacerTest, ALedFrameThatWouldOverflowThePendingPassPaintsInThePassAfterIt)
{
    QObject ladder;
    int led = 0;
    EXPECT_TRUE(claimFor(0, 4));
    EXPECT_TRUE(claimFor(1, 2));
    EXPECT_FALSE(pacer.lead(&ladder, 5, [&] { ++led; }));
    EXPECT_EQ(pacer.leadingCount(), 1);
    // A claim in the meantime leaves the led frame its place.
    EXPECT_FALSE(claimFor(2, 1));

    pacer.painted(owners[0].get());
    pacer.painted(owners[1].get());
    EXPECT_EQ(led, 0) << "presented from within the pass it would have joined";
    EXPECT_TRUE(QTest::qWaitFor([&] { return led == 1; }, 2000));
    EXPECT_EQ(pacer.leadingCount(), 0);
    EXPECT_DOUBLE_EQ(pacer.pendingPassMs(), 5.0);
}

TEST_F(PaintPacerTest, ALedFrameWaitsNoLongerThanTheNextWindow)
{
    QObject ladder;
    int led = 0;
    EXPECT_TRUE(claimFor(0, 6)); // never reports its paint
    EXPECT_FALSE(pacer.lead(&ladder, 5, [&] { ++led; }));
    pacer.serveQueue();
    EXPECT_EQ(led, 0);
    nowUs += PaintPacer::kWindowUs;
    pacer.serveQueue();
    EXPECT_EQ(led, 1);
}

// Claims are estimates: what the frames of a pass took decides whether one more fits it,
// until the event loop turns and the pass is over.
TEST_F(PaintPacerTest, APassIsSpentByWhatItsFramesTookUntilTheEventLoopTurns)
{
    struct Case {
        const char* name;
        std::vector<double> tookMs;
        double costMs;
        bool spent;
    };
    const std::vector<Case> cases = {
        {"its first frame, however costly", {}, 50, false},
        {"room left", {3}, 3, false},
        {"filled to the budget", {4}, 3, false},
        {"past the budget", {3, 3}, 2, true},
        {"one frame took it all", {9}, 0.5, true},
    };
    for (const Case& k : cases) {
        for (const double ms : k.tookMs)
            pacer.tookInPass(ms);
        EXPECT_EQ(pacer.passSpentFor(k.costMs), k.spent) << k.name;
        QCoreApplication::sendPostedEvents(&pacer);
        EXPECT_EQ(pacer.tookInPassMs(), 0.0) << k.name << ": the next pass starts empty";
        EXPECT_FALSE(pacer.passSpentFor(k.costMs)) << k.name;
    }
}

// What a granted frame took against what it claimed: frames that overran raise the overrun
// by half the way to their ratio, at most kMaxOverrun; frames within their claims, and
// claims too small to measure against, leave it at 1.
TEST_F(PaintPacerTest, AGrantedFrameThatOverranItsClaimRaisesTheOverrun)
{
    struct Case {
        const char* name;
        double saidMs;
        double tookMs;
        double overrun;
    };
    const std::vector<Case> cases = {
        {"kept to its claim", 2, 2, 1.0},
        {"took less", 2, 1, 1.0},
        {"took two and a half times its claim", 2, 5, 1.75},
        {"took fifty times its claim", 2, 100, 1.0 + 0.5 * (PaintPacer::kMaxOverrun - 1.0)},
        {"claimed next to nothing", 0.05, 5, 1.0},
    };
    for (const Case& k : cases) {
        pacer.setClock([this] { return nowUs; });
        ASSERT_TRUE(claimFor(0, k.saidMs)) << k.name;
        pacer.painted(owners[0].get(), k.tookMs);
        EXPECT_DOUBLE_EQ(pacer.overrun(), k.overrun) << k.name;
        nowUs += PaintPacer::kWindowUs;
    }
    pacer.setClock([this] { return nowUs; });
    EXPECT_TRUE(claimFor(0, 2));
    pacer.lead(owners[1].get(), 1, [] {});
    pacer.painted(owners[1].get(), 9);
    EXPECT_DOUBLE_EQ(pacer.overrun(), 1.0) << "a led frame claimed nothing to overrun";
}

// A burst of prints makes every chart's frame dearer at once. While granted frames take more
// than they claimed, the claims after them count for that much more; they count for what they
// say again once frames keep to their claims, or once no frame has overrun for a while.
TEST_F(PaintPacerTest, ClaimsCountForTheOverrunOfTheFramesBeforeThemForAWhile)
{
    EXPECT_TRUE(claimFor(0, 2));
    pacer.painted(owners[0].get(), 5);
    ASSERT_DOUBLE_EQ(pacer.overrun(), 1.75);
    nowUs += PaintPacer::kWindowUs;

    // Three 2 ms claims fit the 7 ms budget as they say; counted for 3.5 ms each, two do.
    EXPECT_TRUE(claimFor(1, 2));
    EXPECT_TRUE(claimFor(2, 2));
    EXPECT_FALSE(claimFor(3, 2));
    EXPECT_DOUBLE_EQ(pacer.spentInWindowMs(), 7.0);
    pacer.withdraw(owners[3].get());

    // Frames that keep to their claims bring it back down.
    for (int frame = 0; frame < 30 && pacer.overrun() > 1.0; ++frame) {
        turnWindow();
        ASSERT_TRUE(claimFor(0, 2));
        pacer.painted(owners[0].get(), 2);
    }
    EXPECT_DOUBLE_EQ(pacer.overrun(), 1.0);

    // Raised again, it lapses once no frame has said anything for a while.
    EXPECT_TRUE(claimFor(0, 2));
    pacer.painted(owners[0].get(), 5);
    ASSERT_GT(pacer.overrun(), 1.0);
    nowUs += PaintPacer::kOverrunMemoryUs;
    EXPECT_DOUBLE_EQ(pacer.overrun(), 1.0);
    EXPECT_TRUE(claimFor(1, 2));
    EXPECT_TRUE(claimFor(2, 2));
    EXPECT_TRUE(claimFor(3, 2)) << "three claims of 2 ms fit as they say";
}

TEST_F(PaintPacerTest, HeldFramesArePresentedByTheEventLoopWithoutAnotherClaim)
{
    PaintPacer live; // the real clock and timer
    QObject first;
    QObject second;
    int presented = 0;
    EXPECT_TRUE(live.claim(&first, 20, [] {}));
    EXPECT_FALSE(live.claim(&second, 1, [&] { ++presented; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented == 1; }, 2000));
}

// A granted frame holds its place on a pass until it paints, for two windows at most: a
// widget not shown yet may paint much later, by which time the pacer has granted those
// windows to others, and the late paint must claim again instead of joining them.
TEST_F(PaintPacerTest, AGrantNotPaintedWithinTwoWindowsNoLongerHolds)
{
    struct Case {
        const char* name;
        int64_t paintedAfterUs;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"in its window", 0, true},
        {"in the window after", PaintPacer::kWindowUs + PaintPacer::kWindowUs / 2, true},
        {"two windows on", 2 * PaintPacer::kWindowUs, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        nowUs += 10 * PaintPacer::kWindowUs;
        ASSERT_TRUE(claimFor(0, 3));
        EXPECT_FALSE(pacer.holdsGrant(owners[1].get())) << "an owner granted nothing";
        nowUs += k.paintedAfterUs;
        EXPECT_EQ(pacer.holdsGrant(owners[0].get()), k.holds);
        pacer.painted(owners[0].get());
        EXPECT_FALSE(pacer.holdsGrant(owners[0].get())) << "painted";
    }
    // A frame that led (never claimed) holds no grant.
    nowUs += 10 * PaintPacer::kWindowUs;
    ASSERT_TRUE(pacer.lead(owners[2].get(), 1.0, [] {}));
    EXPECT_FALSE(pacer.holdsGrant(owners[2].get()));
}

} // namespace
} // namespace veltrane
