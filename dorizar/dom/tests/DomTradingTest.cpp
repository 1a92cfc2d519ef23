// Arming, the order bar, the trading hotkeys and the trading state the shell pushes.
#include "DomTestSupport.h"

#include "dom/DomFrameLayout.h"

#include "audio/SoundEngine.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>
#include <optional>
#include <string>

namespace veltrane::testing_support {
namespace {

// Drives a ladder window through its hotkeys, arm chip, order bar buttons and the state pushed in
// from outside, and checks what it asks for. The window places no orders itself: it emits request
// signals, which the tests count with spies, and a refusal for not being armed shows up as the
// time in refusedAtMs, where 0 means none was noted. Most tests prepare a window with a book and
// working orders, arm it, and attach spies last so that the preparation is not counted. Arming has
// to come before a risk lockout, because a locked ladder refuses to arm. The clock is pinned,
// which lets book age, flashes and refetches be checked to the millisecond.
PaperOrder order(uint64_t id, bool buy, double price, bool child = false)
{
    return makeWorkingOrder(id, buy, price, child);
}

// These values index the order bar's button list, so their order must match the order in which the
// bar holds its buttons.
enum Button { Buy, Sell, Mkt, Lmt, Cancel, Flatten, Reverse, Hedge };

// Every request signal of the ladder, counted.
struct RequestSpies {
    // A spy counts from the moment it is connected, so building this after the set-up keeps
    // earlier signals out of the counts.
    explicit RequestSpies(DomV2Window* w)
        : limit(w, &DomV2Window::orderClickRequested), market(w, &DomV2Window::marketOrderRequested),
          cancel(w, &DomV2Window::cancelOrderRequested), flatten(w, &DomV2Window::flattenRequested),
          reverse(w, &DomV2Window::reverseRequested), hedge(w, &DomV2Window::hedgingToggleRequested)
    {
    }
    // Tests that expect a refusal check this sum, so a wrong request of another kind is noticed as
    // well.
    int total() const
    {
        return int(limit.count() + market.count() + cancel.count() + flatten.count() + reverse.count() +
                   hedge.count());
    }
    QSignalSpy limit;
    QSignalSpy market;
    QSignalSpy cancel;
    QSignalSpy flatten;
    QSignalSpy reverse;
    QSignalSpy hedge;
};

class DomTradingTest : public DomFixture {
protected:
    // The sound engine is a shared instance that records requested clips; clearing it keeps clips
    // from an earlier test out of this one's comparison.
    void SetUp() override
    {
        DomFixture::SetUp();
        SoundEngine::instance().clearRequestedVoiceClips();
    }

    // The window is sized but not shown; tests that depend on visibility show it themselves.
    std::unique_ptr<DomV2Window> makeTradingWindow()
    {
        auto w = makeWindow();
        w->resize(400, 600);
        return w;
    }

    // A fresh book around 5000.00 / 5000.25, installed now.
    static void giveBook(DomV2Window& w, int64_t seq = 1)
    {
        w.ingestDepthBook(QStringLiteral("ES"), makeLadderBook(5000.0, 0.25, 10, 20, seq));
    }

    // The chip is a toggle, so pressing it on an armed ladder would disarm it. The arming clip is
    // cleared afterwards, which leaves just the sounds the test itself causes.
    static void arm(DomV2Window& w)
    {
        if (!w.isArmed())
            w.toggleArmedFromChip();
        SoundEngine::instance().clearRequestedVoiceClips();
    }
};

TEST_F(DomTradingTest, RiskLockoutLeavesOnlyTheWayOut)
{
    struct Case {
        const char* name;
        std::function<bool(DomV2Window&)> action;
        bool acts;
    };
    // Locked, the ladder still lets a position be flattened and orders cancelled, but refuses
    // anything that could open a new one.
    const Case cases[] = {
        {"flatten", [](DomV2Window& w) { return w.hotkeyFlatten(); }, true},
        {"cancelLast", [](DomV2Window& w) { return w.hotkeyCancelLast(); }, true},
        {"cancelAll", [](DomV2Window& w) { return w.hotkeyCancelAll(); }, true},
        {"buyBid", [](DomV2Window& w) { return w.hotkeyBuyBid(); }, false},
        {"sellAsk", [](DomV2Window& w) { return w.hotkeySellAsk(); }, false},
        {"market", [](DomV2Window& w) { return w.hotkeyMarket(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeTradingWindow();
        giveBook(*w);
        // The cancel actions need an order to act on; without one they would return false for a
        // reason that has nothing to do with the lock.
        w->setWorkingOrders({order(3, true, 4999.0)});
        // Arming first shows that the lockout itself disarms the ladder. The permitted actions
        // then have to work on a ladder that is no longer armed.
        arm(*w);
        w->setRiskLockout(true);
        ASSERT_FALSE(w->isArmed());
        RequestSpies spies(w.get());

        EXPECT_EQ(c.action(*w), c.acts);
        EXPECT_EQ(spies.total() > 0, c.acts);
        if (!c.acts) {
            EXPECT_EQ(w->parts().trading.refusedAtMs(), kDomNowMs);
        }
    }
}

TEST_F(DomTradingTest, UnarmedLadderRefusesEveryOrderAndShowsWhy)
{
    auto w = makeTradingWindow();
    giveBook(*w);
    w->setWorkingOrders({order(3, true, 4999.0)});
    RequestSpies spies(w.get());

    EXPECT_FALSE(w->hotkeyBuyBid());
    EXPECT_FALSE(w->hotkeyMarket(false));
    // Without a lockout even flatten and cancel need an armed ladder; it is the lockout that lifts
    // this condition for them.
    EXPECT_FALSE(w->hotkeyFlatten());
    EXPECT_FALSE(w->hotkeyCancelAll());
    EXPECT_EQ(spies.total(), 0);
    EXPECT_EQ(w->parts().trading.refusedAtMs(), kDomNowMs);
}

TEST_F(DomTradingTest, QuantityPresetsAreCappedByTheRiskLimit)
{
    struct Case {
        const char* name;
        std::optional<int> maxQty;
        int preset;
        int expected;
    };
    // The size is the smaller of the preset and the cap. With a cap of 3, preset 4 (5 contracts)
    // and preset 5 (10) both give 3, while preset 2 stays at 2. No cap, or one below 1, acts as
    // 10.
    const Case cases[] = {
        {"unset: preset 5 is 10", std::nullopt, 5, 10},
        {"unset: preset 4 is 5", std::nullopt, 4, 5},
        {"below one reads as 10", 0, 5, 10},
        {"cap 3: preset 4", 3, 4, 3},
        {"cap 3: preset 5", 3, 5, 3},
        {"cap 3: preset 2 untouched", 3, 2, 2},
        {"cap 7: preset 5", 7, 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the cap left by the case before, so that the unset cases really run without one.
        // The new cap is stored before the window is built.
        testing_support::TestSettings().remove(QStringLiteral("risk/max_order_qty"));
        if (c.maxQty) {
            store(QStringLiteral("risk/max_order_qty"), *c.maxQty);
        }
        auto w = makeTradingWindow();
        QSignalSpy changed(w.get(), &DomV2Window::tradeQtyChanged);

        EXPECT_TRUE(w->hotkeyQtyPreset(c.preset));
        EXPECT_EQ(w->parts().trading.qty(), c.expected);
        // A new ladder starts at 1 contract and the signal reports changes only, so a case that
        // ended at 1 would emit nothing.
        ASSERT_EQ(changed.count(), c.expected == 1 ? 0 : 1);
    }
}

TEST_F(DomTradingTest, ALowerCapMetAtShowCutsTheSizeAndSaysSo)
{
    testing_support::TestSettings().remove(QStringLiteral("risk/max_order_qty"));
    auto w = makeTradingWindow();
    ASSERT_TRUE(w->hotkeyQtyPreset(5));
    const int before = w->parts().trading.qty();
    ASSERT_GT(before, 3);
    // The cap is stored after the size was chosen, so the size of 10 is already over it when the
    // window is shown. Showing has to read the cap again and cut 10 to 3.
    store(QStringLiteral("risk/max_order_qty"), 3);
    QSignalSpy changed(w.get(), &DomV2Window::tradeQtyChanged);
    w->show();
    EXPECT_EQ(w->parts().trading.qty(), 3);
    ASSERT_EQ(changed.count(), 1) << "whoever shows the size hears of the cut";
    EXPECT_EQ(changed.first().first().toInt(), 3);
    testing_support::TestSettings().remove(QStringLiteral("risk/max_order_qty"));
}

TEST_F(DomTradingTest, QuantityPresetOutsideOneToFiveOrHiddenTradingDoesNothing)
{
    auto w = makeTradingWindow();
    QSignalSpy changed(w.get(), &DomV2Window::tradeQtyChanged);
    EXPECT_FALSE(w->hotkeyQtyPreset(0));
    EXPECT_FALSE(w->hotkeyQtyPreset(6));
    // Preset 3 is within range, so the refusal that follows can only come from trading being
    // hidden.
    w->setZorevavEnabled(false);
    EXPECT_FALSE(w->hotkeyQtyPreset(3));
    EXPECT_EQ(w->parts().trading.qty(), 1);
    EXPECT_EQ(changed.count(), 0);

    w->setZorevavEnabled(true);
    EXPECT_TRUE(w->hotkeyQtyPreset(3));
    EXPECT_TRUE(w->hotkeyQtyPreset(3));
    EXPECT_EQ(changed.count(), 1) << "a preset that changes nothing emits nothing";
}

TEST_F(DomTradingTest, BidAskHotkeysRefuseAStaleBook)
{
    struct Case {
        const char* name;
        int64_t ageMs;
        bool buy;
        bool sends;
    };
    // A book exactly 4000 ms old may still be traded on; at 4001 ms both the bid and the ask key
    // refuse.
    const Case cases[] = {
        {"bid, fresh book", 0, true, true},
        {"bid, 4000 ms old", 4000, true, true},
        {"bid, 4001 ms old", 4001, true, false},
        {"ask, 4000 ms old", 4000, false, true},
        {"ask, 4001 ms old", 4001, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the base time before the book is given, as the book's age is counted from its
        // arrival.
        setNow(kDomNowMs);
        auto w = makeTradingWindow();
        giveBook(*w);
        ASSERT_TRUE(w->parts().quote.hasBook);
        ASSERT_EQ(w->parts().bookGuards.lastBookMs(), kDomNowMs);
        arm(*w);
        EXPECT_TRUE(w->hotkeyQtyPreset(2));
        QSignalSpy limit(w.get(), &DomV2Window::orderClickRequested);

        // Only the clock moves on here; the ladder stays armed and keeps its book, so age is the
        // one thing that can make it refuse.
        setNow(kDomNowMs + c.ageMs);
        EXPECT_EQ(c.buy ? w->hotkeyBuyBid() : w->hotkeySellAsk(), c.sends);
        ASSERT_EQ(limit.count(), c.sends ? 1 : 0);
        if (c.sends) {
            // The request carries the symbol, the side, the size from preset 2, the best price of
            // that side and, at index 6, the tick.
            const QList<QVariant> args = limit.first();
            EXPECT_EQ(args.at(0).toString(), QStringLiteral("ES"));
            EXPECT_EQ(args.at(1).toBool(), c.buy);
            EXPECT_EQ(args.at(2).toInt(), 2);
            EXPECT_DOUBLE_EQ(args.at(3).toDouble(), c.buy ? w->parts().quote.bid : w->parts().quote.ask);
            EXPECT_DOUBLE_EQ(args.at(6).toDouble(), w->tickInUse());
            // The flash marks the same price that was sent and is stamped with the time of the key
            // press, not that of the book.
            EXPECT_DOUBLE_EQ(w->parts().orders.clickFlash().price, args.at(3).toDouble());
            EXPECT_EQ(w->parts().orders.clickFlash().ms, kDomNowMs + c.ageMs);
        } else {
            EXPECT_EQ(w->parts().trading.refusedAtMs(), 0) << "a stale book refuses without the not-armed cue";
        }
    }
}

TEST_F(DomTradingTest, BidHotkeyNeedsABook)
{
    auto w = makeTradingWindow();
    // Armed, so the refusals below come from having no bid or ask to price the order with.
    arm(*w);
    QSignalSpy limit(w.get(), &DomV2Window::orderClickRequested);
    EXPECT_FALSE(w->hotkeyBuyBid());
    EXPECT_FALSE(w->hotkeySellAsk());
    EXPECT_EQ(limit.count(), 0);
}

TEST_F(DomTradingTest, MarketHotkeyCarriesTheBracketAndIgnoresBookAge)
{
    auto w = makeTradingWindow();
    giveBook(*w);
    arm(*w);
    ASSERT_TRUE(w->cycleBracketPreset()); // SIMPLE: 8 / 8
    // A minute is far beyond the 4000 ms that stop the bid and ask keys, yet a market order names
    // no price and still goes out.
    setNow(kDomNowMs + 60000);
    QSignalSpy market(w.get(), &DomV2Window::marketOrderRequested);

    EXPECT_TRUE(w->hotkeyMarket(false));
    ASSERT_EQ(market.count(), 1);
    const QList<QVariant> args = market.first();
    EXPECT_EQ(args.at(1).toBool(), false);
    EXPECT_EQ(args.at(2).toInt(), 1);
    // Indices 3 and 4 carry the take-profit and stop distances in ticks, both 8 in this preset.
    EXPECT_EQ(args.at(3).toInt(), 8);
    EXPECT_EQ(args.at(4).toInt(), 8);
    EXPECT_DOUBLE_EQ(args.at(5).toDouble(), w->tickInUse());
    EXPECT_EQ(args.at(6).toInt(), 0);
    EXPECT_DOUBLE_EQ(w->parts().orders.clickFlash().price, w->parts().quote.reference)
        << "no trade yet: the flash sits at the reference price";
}

TEST_F(DomTradingTest, CancelLastTakesTheNewestEntryAndSkipsBracketLegs)
{
    struct Case {
        const char* name;
        QList<PaperOrder> orders;
        std::optional<qint64> cancelled;
    };
    const Case cases[] = {
        {"entries 5 and 7 with a leg 9", {order(5, true, 4990), order(9, false, 5010, true), order(7, true, 4995)}, 7},
        {"only legs", {order(9, false, 5010, true), order(10, true, 4980, true)}, std::nullopt},
        {"no orders", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeTradingWindow();
        arm(*w);
        w->setWorkingOrders(c.orders);
        QSignalSpy cancel(w.get(), &DomV2Window::cancelOrderRequested);

        EXPECT_EQ(w->hotkeyCancelLast(), c.cancelled.has_value());
        ASSERT_EQ(cancel.count(), c.cancelled ? 1 : 0);
        if (c.cancelled) {
            EXPECT_EQ(cancel.first().at(0).toLongLong(), *c.cancelled);
        }
    }
}

TEST_F(DomTradingTest, CancelAllCancelsLegsTooInListOrder)
{
    auto w = makeTradingWindow();
    arm(*w);
    EXPECT_FALSE(w->hotkeyCancelAll()) << "nothing to cancel";
    w->setWorkingOrders({order(5, true, 4990), order(9, false, 5010, true), order(7, true, 4995)});
    QSignalSpy cancel(w.get(), &DomV2Window::cancelOrderRequested);

    EXPECT_TRUE(w->hotkeyCancelAll());
    ASSERT_EQ(cancel.count(), 3);
    // The ids arrive as 5, 9, 7: the order of the list, not sorted, and with leg 9 included,
    // unlike cancel-last.
    EXPECT_EQ(cancel.at(0).at(0).toLongLong(), 5);
    EXPECT_EQ(cancel.at(1).at(0).toLongLong(), 9);
    EXPECT_EQ(cancel.at(2).at(0).toLongLong(), 7);
}

TEST_F(DomTradingTest, CancelButtonWalksTheListAsItStoodWhenPressed)
{
    auto w = makeTradingWindow();
    w->setRiskLockout(true);
    w->setWorkingOrders({order(3, true, 4990), order(8, false, 5010), order(11, true, 4985)});
    QList<qint64> cancelled;
    // The shell answers each cancel with a shorter list while the loop is running.
    QObject::connect(w.get(), &DomV2Window::cancelOrderRequested, w.get(), [&](qint64 id) {
        // This runs inside the button's own loop and replaces the working orders each time: 3, 8,
        // 11 becomes 8, 11, then 11, then nothing. A loop over the live list could skip orders or
        // run past its end, so the button has to walk a copy.
        cancelled.append(id);
        QList<PaperOrder> rest;
        for (const PaperOrder& o : w->parts().orders.workingOrders())
            if (qint64(o.id) != id)
                rest.append(o);
        w->setWorkingOrders(rest);
    });

    w->parts().orderBar.buttons().at(Cancel)->click();

    EXPECT_EQ(cancelled, (QList<qint64>{3, 8, 11})) << "a locked, disarmed ladder still cancels everything";
    EXPECT_TRUE(w->parts().orders.workingOrders().isEmpty());
}

TEST_F(DomTradingTest, WithTradingOffCancelAndFlattenDoNothingAtAll)
{
    auto w = makeTradingWindow();
    w->setWorkingOrders({order(3, true, 4990)});
    // Trading is hidden after the order is set, so there is something to cancel and the silence
    // comes from the hidden state.
    w->setZorevavEnabled(false);
    RequestSpies spies(w.get());

    w->parts().orderBar.buttons().at(Cancel)->click();
    w->parts().orderBar.buttons().at(Flatten)->click();

    EXPECT_EQ(spies.total(), 0);
    EXPECT_EQ(w->parts().trading.refusedAtMs(), 0) << "not even the not-armed cue";
}

TEST_F(DomTradingTest, OrderMovesKeepTheNewestSixteen)
{
    auto w = makeTradingWindow();
    w->setWorkingOrders({order(1, true, 5000.0)});
    setNow(kDomNowMs + 5);
    // Moves are found by comparing each new list with the one before it by order. Here order 1
    // keeps its price and order 2 has no earlier price, so nothing is recorded.
    w->setWorkingOrders({order(1, true, 5000.0), order(2, false, 5001.0)});
    EXPECT_TRUE(w->parts().orders.moves().empty()) << "an unmoved order and a new one are no moves";

    // Each pass lowers order 1 by one tick, giving 17 moves. The first, 5000.00 to 4999.75, drops
    // out, so the oldest one kept starts at 4999.75 and the newest ends at 4995.75.
    for (int i = 1; i <= 17; ++i) {
        setNow(kDomNowMs + 100 * i);
        w->setWorkingOrders({order(1, true, 5000.0 - 0.25 * i), order(2, false, 5001.0)});
    }
    ASSERT_EQ(w->parts().orders.moves().size(), 16u);
    EXPECT_DOUBLE_EQ(w->parts().orders.moves().front().fromPrice, 5000.0 - 0.25) << "the first move is gone";
    EXPECT_DOUBLE_EQ(w->parts().orders.moves().back().toPrice, 5000.0 - 0.25 * 17);
    EXPECT_TRUE(w->parts().orders.moves().back().buy);
    EXPECT_EQ(w->parts().orders.moves().back().startMs, kDomNowMs + 1700);
    // A move also restarts the click flash, so it carries the time of the last move.
    EXPECT_EQ(w->parts().orders.clickFlash().ms, kDomNowMs + 1700);
    EXPECT_EQ(w->parts().orders.workingOrders().size(), 2);
}

TEST_F(DomTradingTest, RowFlashesKeepTheNewestSixteen)
{
    auto w = makeTradingWindow();
    // Seventeen flashes from 5000 to 5016; the one at 5000 falls out and 5001 becomes the oldest.
    for (int i = 0; i < 17; ++i)
        w->addRowFlash(5000.0 + i, i % 2 == 0, i % 3 == 0);
    ASSERT_EQ(w->parts().orders.rowFlashes().size(), 16u);
    EXPECT_DOUBLE_EQ(w->parts().orders.rowFlashes().front().price, 5001.0);
    EXPECT_EQ(w->parts().orders.clickFlash().ms, kDomNowMs);
}

TEST_F(DomTradingTest, LockingAnArmedLadderDisarmsOnce)
{
    auto w = makeTradingWindow();
    arm(*w);
    QSignalSpy armed(w.get(), &DomV2Window::armedChanged);

    w->setRiskLockout(true);
    // Setting the lock again must change nothing: a single armedChanged and a single disarm clip
    // are expected for the two calls.
    w->setRiskLockout(true);

    EXPECT_FALSE(w->isArmed());
    EXPECT_TRUE(w->parts().trading.riskLockout());
    ASSERT_EQ(armed.count(), 1);
    EXPECT_FALSE(armed.first().at(0).toBool());
    const QList<SoundEngine::VoiceClip> expected{{QStringLiteral("sfx/veltrane-disarm.wav"), 1}};
    EXPECT_EQ(SoundEngine::instance().requestedVoiceClips(), expected);
}

TEST_F(DomTradingTest, ArmChipTogglesWithSoundUnlessLocked)
{
    auto w = makeTradingWindow();
    QSignalSpy armed(w.get(), &DomV2Window::armedChanged);

    w->toggleArmedFromChip();
    w->toggleArmedFromChip();
    const QList<SoundEngine::VoiceClip> expected{{QStringLiteral("sfx/veltrane-arm.wav"), 1},
                                            {QStringLiteral("sfx/veltrane-disarm.wav"), 1}};
    EXPECT_EQ(SoundEngine::instance().requestedVoiceClips(), expected);
    ASSERT_EQ(armed.count(), 2);
    EXPECT_TRUE(armed.at(0).at(0).toBool());
    EXPECT_FALSE(armed.at(1).at(0).toBool());

    w->setRiskLockout(true);
    SoundEngine::instance().clearRequestedVoiceClips();
    // Moving the clock by 10 ms ties the refusal time to this very press.
    setNow(kDomNowMs + 10);
    w->toggleArmedFromChip();
    EXPECT_FALSE(w->isArmed());
    EXPECT_EQ(armed.count(), 2);
    EXPECT_TRUE(SoundEngine::instance().requestedVoiceClips().isEmpty());
    EXPECT_EQ(w->parts().trading.refusedAtMs(), kDomNowMs + 10);
}

TEST_F(DomTradingTest, HidingTradingDisarmsSilentlyAndHidesTheOrderBar)
{
    auto w = makeTradingWindow();
    // The window must be shown, because isVisible is false for the children of a hidden window and
    // the button checks would pass without proving anything.
    w->show();
    arm(*w);
    QSignalSpy armed(w.get(), &DomV2Window::armedChanged);
    const int fullHeight = w->height();

    w->setZorevavEnabled(false);

    EXPECT_FALSE(w->isArmed());
    ASSERT_EQ(armed.count(), 1);
    // Unlike the chip and the risk lockout, hiding trading requests no disarm clip, though
    // armedChanged is still emitted once.
    EXPECT_TRUE(SoundEngine::instance().requestedVoiceClips().isEmpty());
    for (QPushButton* button : w->parts().orderBar.buttons()) {
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isVisible()) << button->text().toStdString();
    }
    // With the bar gone the ladder's surface takes the full height; when trading returns it gives
    // up exactly the bar's height at this width.
    EXPECT_EQ(w->parts().surface.height, fullHeight);
    EXPECT_FALSE(w->hotkeyFlatten());
    EXPECT_FALSE(w->cycleBracketPreset());
    EXPECT_EQ(w->parts().trading.refusedAtMs(), 0) << "hidden trading refuses without the not-armed cue";

    w->setZorevavEnabled(true);
    // The bar may wrap onto more rows at a narrow width, so kOrderBarHeight is a lower bound here
    // and heightAt gives the real figure.
    ASSERT_GE(w->parts().orderBar.heightAt(w->width()), DomV2Window::kOrderBarHeight);
    EXPECT_EQ(w->parts().surface.height, fullHeight - w->parts().orderBar.heightAt(w->width()));
    EXPECT_TRUE(w->parts().orderBar.buttons().front()->isVisible());
}

TEST_F(DomTradingTest, BracketPresetCycleWrapsAndLeavesQuantity)
{
    auto w = makeTradingWindow();
    EXPECT_EQ(w->parts().trading.bracketPresetIndex(), 0);
    struct Step {
        int index;
        int tp;
        int sl;
        int mode;
    };
    // Nine presets, then back to index 0 with no bracket. The columns are index, take-profit
    // ticks, stop ticks and bracket mode, in the order they must appear from press to press.
    const Step expected[] = {{1, 8, 8, 0}, {2, 25, 15, 0}, {3, 2, 15, 0}, {4, 4, 15, 0}, {5, 8, 15, 0},
                             {6, 12, 15, 0}, {7, 25, 15, 2}, {8, 5, 5, 1}, {9, 5, 15, 2}, {0, 0, 0, 0}};
    for (const Step& s : expected) {
        SCOPED_TRACE(s.index);
        ASSERT_TRUE(w->cycleBracketPreset());
        EXPECT_EQ(w->parts().trading.bracketPresetIndex(), s.index);
        EXPECT_EQ(w->parts().trading.tpTicks(), s.tp);
        EXPECT_EQ(w->parts().trading.slTicks(), s.sl);
        EXPECT_EQ(w->parts().trading.bracketMode(), s.mode);
        EXPECT_EQ(w->parts().trading.qty(), 1) << "the contracts column is not applied by the cycle";
    }
    EXPECT_EQ(DomClickTrading::bracketPresetChipText(w->parts().trading.bracketPresetIndex()),
              QStringLiteral("BRKT \u2014"));
}

TEST_F(DomTradingTest, OrderBarButtonsAskOnlyWhenTheirGuardPasses)
{
    struct Case {
        const char* name;
        Button button;
        bool armed;
        bool locked;
        const char* signal; // nullptr: none
        bool notArmedCue;
    };
    // BUY, SELL and Reverse need an armed ladder, Cancel and Flatten accept an armed or a locked
    // one, and Hedge asks even when unarmed. Mkt and Lmt send nothing and show no cue.
    const Case cases[] = {
        {"BUY armed", Buy, true, false, "market", false},
        {"BUY unarmed", Buy, false, false, nullptr, true},
        {"SELL armed", Sell, true, false, "market", false},
        {"SELL locked", Sell, false, true, nullptr, true},
        {"Mkt is a label", Mkt, true, false, nullptr, false},
        {"Lmt is a label", Lmt, true, false, nullptr, false},
        {"Cancel armed", Cancel, true, false, "cancel", false},
        {"Cancel locked", Cancel, false, true, "cancel", false},
        {"Cancel unarmed", Cancel, false, false, nullptr, true},
        {"Flatten locked", Flatten, false, true, "flatten", false},
        {"Flatten unarmed", Flatten, false, false, nullptr, true},
        {"Reverse armed", Reverse, true, false, "reverse", false},
        {"Reverse unarmed", Reverse, false, false, nullptr, true},
        {"Hedge unarmed", Hedge, false, false, "hedge", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeTradingWindow();
        // Two working orders, so one press of Cancel has to emit two requests, as the cancel count
        // below expects.
        w->setWorkingOrders({order(4, true, 4990), order(6, false, 5010)});
        if (c.armed)
            arm(*w);
        // Comes after arming, since locking disarms. No case asks for both, so an armed case stays
        // armed.
        w->setRiskLockout(c.locked);
        RequestSpies spies(w.get());

        w->parts().orderBar.buttons().at(c.button)->click();

        const QString signal = QString::fromLatin1(c.signal ? c.signal : "");
        EXPECT_EQ(spies.market.count(), signal == QStringLiteral("market") ? 1 : 0);
        EXPECT_EQ(spies.cancel.count(), signal == QStringLiteral("cancel") ? 2 : 0);
        EXPECT_EQ(spies.flatten.count(), signal == QStringLiteral("flatten") ? 1 : 0);
        EXPECT_EQ(spies.reverse.count(), signal == QStringLiteral("reverse") ? 1 : 0);
        EXPECT_EQ(spies.hedge.count(), signal == QStringLiteral("hedge") ? 1 : 0);
        EXPECT_EQ(spies.limit.count(), 0);
        EXPECT_EQ(w->parts().trading.refusedAtMs(), c.notArmedCue ? kDomNowMs : 0);
        if (signal == QStringLiteral("market")) {
            // BUY and SELL share one signal; the flag at index 1 is what tells them apart.
            EXPECT_EQ(spies.market.first().at(1).toBool(), c.button == Buy);
        }
    }
}

TEST_F(DomTradingTest, OrderBarLooksAsSpecified)
{
    auto w = makeTradingWindow();
    const QList<QPushButton*> buttons = w->parts().orderBar.buttons();
    ASSERT_EQ(buttons.size(), 8);
    const QStringList texts{"BUY", "SELL", "Mkt", "Lmt", "Cancel", "Flatten", "Reverse", "Hedge: Off"};
    for (int i = 0; i < buttons.size(); ++i) {
        ASSERT_NE(buttons[i], nullptr);
        EXPECT_EQ(buttons[i]->text(), texts[i]);
        EXPECT_EQ(buttons[i]->cursor().shape(), Qt::PointingHandCursor);
        // The buttons are direct children of the ladder window, so their geometry is in its
        // coordinates and can be compared with the surface's height.
        EXPECT_EQ(buttons[i]->parentWidget(), w.get());
    }
    EXPECT_TRUE(buttons[Buy]->styleSheet().contains(QStringLiteral("color:#9ec1ff")));
    EXPECT_TRUE(buttons[Sell]->styleSheet().contains(QStringLiteral("color:#ff9e9e")));
    EXPECT_EQ(buttons[Mkt]->toolTip(), buttons[Lmt]->toolTip());
    EXPECT_TRUE(buttons[Hedge]->toolTip().startsWith(QStringLiteral("Hedging OFF (default)")));

    // Allowing hedging must relabel the button at once, with no click on it.
    w->setHedgingAllowed(true);
    EXPECT_EQ(buttons[Hedge]->text(), QStringLiteral("Hedge: ON"));
    EXPECT_TRUE(w->parts().trading.hedgingAllowed());
}

// In the terminal's monospaced face, in English and in the longest languages (German,
// French) and Arabic, from the ladder's least width up, every button of the order bar shows,
// its label whole, padding included, inside the ladder, below its frame and clear of the others.
TEST_F(DomTradingTest, OrderBarLabelsFitTheirButtonsInEveryLanguage)
{
    // The language is global, so it is put back in a destructor, which also runs when a failed
    // ASSERT leaves the test early.
    struct BackToEnglish {
        ~BackToEnglish() { setLanguage(QStringLiteral("en")); }
    } backToEnglish;
    for (const char* language : {"en", "de", "fr", "ar"}) {
        // The least width is the language's own: longer words for the trade state widen it.
        setLanguage(QString::fromLatin1(language));
        for (const int width : {domLadderMinimumWidth(), 480, 700}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(width) + " px");
            auto w = makeTradingWindow();
            // The terminal's style sheet gives every widget its monospaced face.
            w->setStyleSheet(QStringLiteral("QWidget { font-family: \"DejaVu Sans Mono\"; }"));
            w->resize(width, 700);
            w->show();
            retranslateWidgetTree(w.get());
            QCoreApplication::processEvents();
            ASSERT_EQ(w->width(), width);
            const QList<QPushButton*> buttons = w->parts().orderBar.buttons();
            // Makes sure the translation has really reached the button; otherwise the widths below
            // would be measured on English labels and prove nothing about this language.
            if (std::string(language) != "en") {
                ASSERT_NE(buttons[Cancel]->text(), QStringLiteral("Cancel")) << "translated";
            }
            // The surface must end where the bar begins, which the check of each button's top edge
            // relies on.
            ASSERT_EQ(w->parts().surface.height, w->height() - w->parts().orderBar.heightAt(w->width()));
            for (int i = 0; i < buttons.size(); ++i) {
                QPushButton* button = buttons[i];
                const std::string name = button->text().toStdString();
                ASSERT_TRUE(button->isVisibleTo(w.get())) << name;
                // The style sheet's font is applied when a widget is polished; measured earlier,
                // the label could be sized in another face.
                button->ensurePolished();
                // The width of the label in the button's own font plus 16 px for the padding.
                const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 16;
                EXPECT_GE(button->width(), needed) << name;
                EXPECT_GE(button->x(), 0) << name;
                // QRect::right() is x + width - 1, so the last pixel column inside the window is
                // width - 1; bottom() works the same way.
                EXPECT_LE(button->geometry().right(), width - 1) << name;
                EXPECT_GE(button->y(), w->parts().surface.height) << name << " lies over the ladder's frame";
                EXPECT_LE(button->geometry().bottom(), w->height() - 1) << name;
                // Compares with earlier buttons only, which covers each pair once.
                for (int j = 0; j < i; ++j)
                    EXPECT_FALSE(button->geometry().intersects(buttons[j]->geometry()))
                        << name << " covers " << buttons[j]->text().toStdString();
            }
        }
    }
}

// A drag of the ladder's edge narrow and back: the bar is laid out for the width the ladder
// ends at, not for one it passed through.
TEST_F(DomTradingTest, TheOrderBarFollowsADragBackToTheSurfacesWidth)
{
    auto w = makeTradingWindow();
    // A one-minute burst outlasts the test, so both resizes below count as one drag and the bar
    // has to be right without waiting for the burst to end.
    w->setResizeBurstMs(60000);
    w->resize(900, 700);
    w->show();
    ASSERT_TRUE(waitForSurfaceImages(*w));
    const QList<QPushButton*> buttons = w->parts().orderBar.buttons();
    // The row's position at 900 px, kept so that the end of the drag can be compared with the
    // layout before it.
    const int rowTop = buttons[Buy]->y();
    ASSERT_EQ(buttons[Hedge]->y(), rowTop) << "one row at 900 px";

    w->resize(domLadderMinimumWidth(), 700);
    // Confirms that the bar did wrap at the least width; without this the return to one row would
    // show nothing.
    ASSERT_GT(buttons[Hedge]->y(), buttons[Buy]->y()) << "two rows while narrow";
    w->resize(900, 700);

    EXPECT_EQ(buttons[Buy]->y(), rowTop);
    EXPECT_EQ(buttons[Hedge]->y(), rowTop);
    EXPECT_LE(buttons[Hedge]->geometry().right(), w->width() - 1);
}

TEST_F(DomTradingTest, TradeModeLabelIgnoresEmpty)
{
    auto w = makeTradingWindow();
    EXPECT_EQ(w->parts().trading.modeLabel(), QStringLiteral("PAPER"));
    w->setTradeModeLabel(QStringLiteral("LIVE"));
    // An empty label leaves the old one standing, so the ladder keeps showing LIVE and does not
    // fall back to PAPER.
    w->setTradeModeLabel(QString());
    EXPECT_EQ(w->parts().trading.modeLabel(), QStringLiteral("LIVE"));
}

TEST_F(DomTradingTest, EdgeHintIsFetchedOnlyWhenShownAndStale)
{
    auto w = makeTradingWindow();
    SymbolSessionStats stats;
    stats.valid = true;
    stats.trades = 2;
    w->setSessionStats(stats);
    // The stats arrived while the window was hidden, so the fetch time is still 0.
    EXPECT_EQ(w->parts().stats.edgeMs(), 0) << "a hidden ladder fetches nothing";

    w->show();
    // A changed trade count on a visible ladder leads to the first fetch, stamped with the pinned
    // time.
    stats.trades = 3;
    w->setSessionStats(stats);
    EXPECT_EQ(w->parts().stats.edgeMs(), kDomNowMs);
    EXPECT_EQ(w->parts().stats.edge().symbol, QStringLiteral("ES"));
    EXPECT_EQ(w->parts().stats.sessionStats(), stats);

    struct Case {
        const char* name;
        int64_t atMs;
        int trades;
        int64_t fetchedMs;
    };
    // The cases share one window and build on each other's fetch time. The last comes just 10 ms
    // after the refetch at 60,000 ms, so age cannot be the cause and only the trade count going
    // from 3 to 4 can.
    const Case cases[] = {
        {"same trades, 59999 ms old: kept", kDomNowMs + 59999, 3, kDomNowMs},
        {"same trades, 60000 ms old: refetched", kDomNowMs + 60000, 3, kDomNowMs + 60000},
        {"new trade: refetched", kDomNowMs + 60010, 4, kDomNowMs + 60010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setNow(c.atMs);
        stats.trades = c.trades;
        w->setSessionStats(stats);
        EXPECT_EQ(w->parts().stats.edgeMs(), c.fetchedMs);
    }
}

} // namespace
} // namespace veltrane::testing_support
