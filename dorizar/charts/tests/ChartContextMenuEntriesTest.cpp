// The chart menu's entries built from a state, read through their actions without opening
// the menu: what each offers and checks, and the choice each reports.
#include "ChartMenuProbe.h"
#include "ChartOwnerFixture.h"

#include "charts/ChartContextMenu.h"

#include <QAction>
#include <QMenu>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

// An ES chart on one minute, trading, last trade at 4500.
ChartMenuState menuEntriesState()
{
    // The timeframe's text and its length in milliseconds are separate fields. Tests that change
    // one leave the other at one minute, which shows which of the two an entry goes by.
    ChartMenuState state;
    state.symbol = QStringLiteral("ES");
    state.timeframe = QStringLiteral("1m");
    state.timeframeMs = 60'000;
    state.trading = true;
    state.lastPrice = 4500;
    state.tick = 0.25;
    return state;
}

// Builds entries into a menu and keeps every choice they report.
struct MenuEntriesProbe {
    // Declared first because members are built in order and a QMenu needs the application to exist
    // before it.
    QApplication& app = testing_support::chartTestApp();
    QObject context;
    std::vector<ChartMenuChoice> chosen;
    QMenu menu;

    ChartContextMenu entries(const ChartMenuState& state)
    {
        // The callback holds this probe's address, so choices land in `chosen` for as long as the
        // probe lives. Several tests call an add method on the returned object as a temporary and
        // trigger the actions later, so the actions can't rely on that object still being there.
        return ChartContextMenu(state, &context, [this](const ChartMenuChoice& c) { chosen.push_back(c); });
    }

    QAction* at(const QStringList& path) const { return testing_support::chartMenuActionAt(menu, path); }

    // Without an argument the texts are those of the top menu; a submenu has to be passed in.
    QStringList texts(const QMenu* of = nullptr) const { return testing_support::chartMenuTexts(of ? *of : menu); }

    // The choice the entry at path reports when triggered.
    std::optional<ChartMenuChoice> choose(const QStringList& path)
    {
        QAction* action = at(path);
        if (!action)
            return std::nullopt;
        // Cleared first so that a choice left from an earlier trigger isn't counted. Anything but
        // exactly one report gives no value, the same result as a missing entry.
        chosen.clear();
        action->trigger();
        // An entry wired twice would report two choices and fail here, not pass on its first one.
        if (chosen.size() != 1)
            return std::nullopt;
        return chosen.front();
    }
};

TEST(ChartContextMenuEntries, OrdersAreOfferedOnTheTickAwayFromTheLastTrade)
{
    // With a tick of 0.25, 4490.1 is 17960.4 ticks and snaps to 4490, and 4510.2 is 18040.8 ticks
    // and snaps to 4510.25. 4500.1 snaps onto the last trade itself and -0.1 onto 0, so neither
    // leaves a price to order at.
    struct Case {
        const char* name;
        double pointer;
        bool trading;
        bool film;
        double expected; // 0: no order entries
    } cases[] = {
        {"below rounds to the tick", 4490.1, true, false, 4490.0},
        {"above rounds up to the tick", 4510.2, true, false, 4510.25},
        {"on the last trade", 4500.1, true, false, 0},
        {"not positive", -0.1, true, false, 0},
        {"trading off", 4490, false, false, 0},
        {"film", 4490, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartMenuState state = menuEntriesState();
        state.pointerPrice = c.pointer;
        state.trading = c.trading;
        state.film = c.film;
        MenuEntriesProbe probe;
        const ChartContextMenu entries = probe.entries(state);
        entries.addOrderEntries(probe.menu);
        // Without an order price the menu has to stay empty, its separator included, or a stray
        // line would open the next group.
        if (c.expected == 0) {
            EXPECT_FALSE(entries.orderPrice().has_value());
            EXPECT_TRUE(probe.menu.actions().isEmpty());
            continue;
        }
        ASSERT_TRUE(entries.orderPrice().has_value());
        EXPECT_DOUBLE_EQ(*entries.orderPrice(), c.expected);
        // Buy, sell and a separator that closes the group, in this order; the triggers below go by
        // position.
        ASSERT_EQ(probe.menu.actions().size(), 3);
        EXPECT_TRUE(probe.menu.actions().at(2)->isSeparator());
        probe.chosen.clear();
        probe.menu.actions().at(0)->trigger();
        probe.menu.actions().at(1)->trigger();
        ASSERT_EQ(probe.chosen.size(), 2u);
        // The side is taken from the snapped price, not from the raw pointer. At 4510.25 the buy
        // is a stop and the sell a limit, at 4490 the other way round, so exactly one of the two
        // flags is set.
        const bool above = c.expected > state.lastPrice;
        EXPECT_EQ(probe.chosen[0].command, ChartMenuCommand::Buy);
        EXPECT_EQ(probe.chosen[1].command, ChartMenuCommand::Sell);
        for (const ChartMenuChoice& choice : probe.chosen) {
            EXPECT_EQ(choice.text, QStringLiteral("ES"));
            EXPECT_DOUBLE_EQ(choice.price, c.expected);
        }
        EXPECT_EQ(probe.chosen[0].flag, above) << "a buy above the last trade is a stop";
        EXPECT_EQ(probe.chosen[1].flag, !above) << "a sell below the last trade is a stop";
        EXPECT_TRUE(probe.menu.actions().at(0)->text().startsWith(above ? "Buy stop @ " : "Buy limit @ "));
    }
}

TEST(ChartContextMenuEntries, EachEntryReportsTheChoiceItWasBuiltWith)
{
    // An index of -1 and an empty text stand for a choice that carries neither. The doubled
    // ampersand in a path is Qt's way to write a literal one in a menu text, and the tab in the
    // snapshot entry sets off the shortcut shown beside it.
    struct Case {
        const char* name;
        QStringList path;
        ChartMenuCommand command;
        int index;
        const char* text;
    } cases[] = {
        {"symbol", {"Set Symbol…"}, ChartMenuCommand::PickSymbol, -1, ""},
        {"fixed timeframe", {"Timeframe", "15m"}, ChartMenuCommand::SetTimeframe, -1, "15m"},
        {"range preset", {"Timeframe", "2 Range"}, ChartMenuCommand::SetTimeframe, -1, "R2"},
        {"minutes prompt", {"Timeframe", "Minutes…"}, ChartMenuCommand::AskMinutes, -1, ""},
        {"tick preset", {"Timeframe", "Tick Bars", "1500 tick"}, ChartMenuCommand::SetTimeframe, -1, "T1500"},
        {"seconds prompt", {"Timeframe", "Second Bars", "Seconds…"}, ChartMenuCommand::AskSeconds, -1, ""},
        {"brick preset", {"Timeframe", "Renko", "Brick 4"}, ChartMenuCommand::SetTimeframe, -1, "K4"},
        {"box preset", {"Timeframe", "Point && Figure", "Box 2 (rev 3)"}, ChartMenuCommand::SetTimeframe, -1,
         "PF2x3"},
        {"point and figure prompt", {"Timeframe", "Point && Figure", "P && F…"},
         ChartMenuCommand::AskPointAndFigure, -1, ""},
        {"jump to date", {"Timeframe", "Jump to date…"}, ChartMenuCommand::AskJumpDate, -1, ""},
        {"chart type", {"Chart Type", "Area"}, ChartMenuCommand::SetChartType, 2, ""},
        {"candle style", {"Candle Style", "Climax Bodies"}, ChartMenuCommand::SetCandleStyle, 3, ""},
        {"link group", {"Link Group", "Red"}, ChartMenuCommand::SetLinkTag, 3, ""},
        {"area fill", {"Area Fill"}, ChartMenuCommand::ToggleAreaFill, -1, ""},
        {"scale mode", {"Price Scale", "Percent"}, ChartMenuCommand::SetScaleMode, 2, ""},
        {"invert", {"Price Scale", "Invert Scale"}, ChartMenuCommand::ToggleInverted, -1, ""},
        {"lock", {"Lock Price Scale"}, ChartMenuCommand::TogglePriceLock, -1, ""},
        {"reset", {"Reset View"}, ChartMenuCommand::ResetView, -1, ""},
        {"snapshot", {"Copy Snapshot\tF8"}, ChartMenuCommand::CopySnapshot, -1, ""},
    };
    // One menu serves all cases: the entries were built from a fixed state, and each choose call
    // clears the earlier reports.
    MenuEntriesProbe probe;
    const ChartContextMenu entries = probe.entries(menuEntriesState());
    entries.addSymbolEntry(probe.menu);
    entries.addTimeframeMenu(probe.menu);
    entries.addChartTypeMenus(probe.menu);
    entries.addLinkGroupMenu(probe.menu);
    entries.addViewEntries(probe.menu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is part of the check, as an entry with another wording or in another submenu
        // isn't found and gives no value.
        const std::optional<ChartMenuChoice> choice = probe.choose(c.path);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->command, c.command);
        EXPECT_EQ(choice->index, c.index);
        EXPECT_EQ(choice->text, QString::fromUtf8(c.text));
    }
}

TEST(ChartContextMenuEntries, TheStateDecidesWhatIsCheckedAndWorded)
{
    // The custom entries change their wording only while the timeframe is none of the presets: 7m
    // gives "Minutes… (7)" and R2.5 gives "Range… (2.5)", but R2 has an entry of its own, so
    // "Range…" stays plain and unchecked.
    struct Case {
        const char* name;
        const char* timeframe;
        QStringList path;
        bool checked;
    } cases[] = {
        {"the current fixed timeframe", "5m", {"Timeframe", "5m"}, true},
        {"another fixed timeframe", "5m", {"Timeframe", "1m"}, false},
        {"custom minutes carry their count", "7m", {"Timeframe", "Minutes… (7)"}, true},
        {"a preset range", "R2", {"Timeframe", "2 Range"}, true},
        {"a preset range is not the custom one", "R2", {"Timeframe", "Range…"}, false},
        {"a custom range carries its size", "R2.5", {"Timeframe", "Range… (2.5)"}, true},
        {"a second preset", "S15", {"Timeframe", "Second Bars", "15s"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartMenuState state = menuEntriesState();
        // The length in milliseconds stays at one minute, so the checked entry has to follow from
        // the text alone.
        state.timeframe = QString::fromLatin1(c.timeframe);
        MenuEntriesProbe probe;
        probe.entries(state).addTimeframeMenu(probe.menu);
        QAction* action = probe.at(c.path);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isChecked(), c.checked);
    }

    // Each index is matched with its label here: chart type 1 is Line, link tag 5 is Violet and
    // scale mode 1 is Logarithmic. Reordering a menu without its indexes would fail these lines.
    ChartMenuState state = menuEntriesState();
    state.chartType = 1;
    state.linkTag = 5;
    state.scaleMode = 1;
    state.inverted = true;
    state.priceLocked = true;
    MenuEntriesProbe probe;
    const ChartContextMenu entries = probe.entries(state);
    entries.addChartTypeMenus(probe.menu);
    entries.addLinkGroupMenu(probe.menu);
    entries.addViewEntries(probe.menu);
    EXPECT_TRUE(probe.at({"Chart Type", "Line"})->isChecked());
    EXPECT_FALSE(probe.at({"Chart Type", "Candles"})->isChecked());
    EXPECT_TRUE(probe.at({"Link Group", "Violet"})->isChecked());
    EXPECT_TRUE(probe.at({"Price Scale", "Logarithmic"})->isChecked());
    EXPECT_TRUE(probe.at({"Price Scale", "Invert Scale"})->isChecked());
    EXPECT_TRUE(probe.at({"Lock Price Scale"})->isChecked());
    // Not set in the state above, so it shows that a check mark isn't simply put on each entry.
    EXPECT_FALSE(probe.at({"Area Fill"})->isChecked());
    EXPECT_EQ(probe.at({"Hide Trend Panel"}), nullptr) << "only with the trend study";
}

TEST(ChartContextMenuEntries, JumpToDateNeedsATimeframeWithALength)
{
    // Volume and tick bars last as long as trading takes to fill them. The state still says 60'000
    // milliseconds here, so the entry has to be disabled because of the text, not the length.
    for (const char* timeframe : {"VOL", "T500"}) {
        ChartMenuState state = menuEntriesState();
        state.timeframe = QString::fromLatin1(timeframe);
        MenuEntriesProbe probe;
        probe.entries(state).addTimeframeMenu(probe.menu);
        EXPECT_FALSE(probe.at({"Timeframe", "Jump to date…"})->isEnabled()) << timeframe;
    }
    MenuEntriesProbe probe;
    probe.entries(menuEntriesState()).addTimeframeMenu(probe.menu);
    EXPECT_TRUE(probe.at({"Timeframe", "Jump to date…"})->isEnabled());
}

TEST(ChartContextMenuEntries, GammaAlertsComeHighestFirstWithTheirSides)
{
    ChartMenuState state = menuEntriesState();
    state.priceRangeShown = true;
    state.alertReference = 4500;
    // The prices come unsorted and with a 0, which stands for no level and gets no entry. The
    // texts are already in menu order, one for each remaining level, so 4520, 4500 and 4480 have
    // to be sorted downwards to meet their own texts.
    state.gammaLevelPrices = {4480, 0, 4520, 4500};
    state.gammaAlertTexts = {QStringLiteral("Call wall 4520"), QStringLiteral("Flip 4500  ·  VWAP"),
                             QStringLiteral("Put wall 4480")};
    MenuEntriesProbe probe;
    probe.entries(state).addPointerEntries(probe.menu, {});
    ASSERT_EQ(probe.texts(), (QStringList{"--", "Alert at a Gamma Level"}))
        << "off the plot the gamma menu has its own separator";
    const QMenu* gamma = probe.at({"Alert at a Gamma Level"})->menu();
    ASSERT_EQ(probe.texts(gamma), state.gammaAlertTexts);
    // The middle text joins two names at one price, and that entry is the bold one.
    EXPECT_TRUE(gamma->actions().at(1)->font().bold()) << "agreeing levels stand out";
    EXPECT_FALSE(gamma->actions().at(0)->font().bold());
    const double prices[] = {4520, 4500, 4480};
    // The level at 4500 equals the reference and counts as above, so the comparison includes
    // equality.
    const bool above[] = {true, true, false};
    for (int i = 0; i < 3; ++i) {
        probe.chosen.clear();
        gamma->actions().at(i)->trigger();
        ASSERT_EQ(probe.chosen.size(), 1u);
        EXPECT_EQ(probe.chosen[0].command, ChartMenuCommand::AlertAt);
        EXPECT_DOUBLE_EQ(probe.chosen[0].price, prices[i]);
        EXPECT_EQ(probe.chosen[0].flag, above[i]);
    }

    // Only this flag differs from the state above, so the levels and texts are still there and are
    // held back by it alone.
    state.priceRangeShown = false;
    MenuEntriesProbe hidden;
    hidden.entries(state).addPointerEntries(hidden.menu, {});
    EXPECT_TRUE(hidden.menu.actions().isEmpty()) << "no gamma alerts without a shown price range";
}

TEST(ChartContextMenuEntries, PointerEntriesFollowTheBarAndTheListeners)
{
    // An alert price of 0 means the pointer is off the plot, and a bar of -1 that it is over no
    // bar. Film drops both bar entries even when they have listeners. A day bar loses only the
    // pattern question and keeps the replay.
    struct Case {
        const char* name;
        double alertPrice;
        int64_t bar;
        int64_t timeframeMs;
        bool film;
        bool replay;
        bool pattern;
        QStringList expected;
    } cases[] = {
        {"all of them", 4512.5, 7, 60'000, false, true, true,
         {"--", "Alert at 4512.50", "[readouts]", "Replay From Here", "What Happened Last Time?"}},
        {"off the plot over a bar", 0, 7, 60'000, false, true, true,
         {"--", "[readouts]", "Replay From Here", "What Happened Last Time?"}},
        {"off the bars", 4512.5, -1, 60'000, false, true, true, {"--", "Alert at 4512.50", "[readouts]"}},
        {"film", 4512.5, 7, 60'000, true, true, true, {"--", "Alert at 4512.50", "[readouts]"}},
        {"nobody listens", 4512.5, 7, 60'000, false, false, false, {"--", "Alert at 4512.50", "[readouts]"}},
        {"bars longer than four hours", 4512.5, 7, 86'400'000, false, true, true,
         {"--", "Alert at 4512.50", "[readouts]", "Replay From Here"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartMenuState state = menuEntriesState();
        state.alertPrice = c.alertPrice;
        state.alertReference = 4500;
        state.pointerBar = c.bar;
        state.timeframeMs = c.timeframeMs;
        state.film = c.film;
        state.replayConnected = c.replay;
        state.patternMemoryConnected = c.pattern;
        MenuEntriesProbe probe;
        // The callback adds a marker in place of the readouts, which pins their position: after
        // the alert and before the entries about the bar.
        probe.entries(state).addPointerEntries(probe.menu,
                                               [&probe] { probe.menu.addAction(QStringLiteral("[readouts]")); });
        EXPECT_EQ(probe.texts(), c.expected);
        if (c.alertPrice > 0) {
            const std::optional<ChartMenuChoice> alert = probe.choose({"Alert at 4512.50"});
            ASSERT_TRUE(alert.has_value());
            EXPECT_DOUBLE_EQ(alert->price, 4512.5);
            EXPECT_TRUE(alert->flag) << "above the reference";
        }
        // Where the entry isn't offered, choose gives no value and the check is skipped; whether
        // it should be there was settled by the texts above.
        if (const std::optional<ChartMenuChoice> replay = probe.choose({"Replay From Here"})) {
            EXPECT_EQ(replay->bar, c.bar);
        }
    }
}

TEST(ChartContextMenuEntries, ChoicesStopWithTheirContext)
{
    MenuEntriesProbe probe;
    // The context is on the heap here, apart from the probe's own, so that it can be destroyed
    // while the menu and its actions live on.
    auto context = std::make_unique<QObject>();
    const ChartContextMenu entries(menuEntriesState(), context.get(),
                                   [&probe](const ChartMenuChoice& c) { probe.chosen.push_back(c); });
    entries.addViewEntries(probe.menu);
    // Qt drops a connection when its context object is destroyed. The action can still be
    // triggered afterwards, but the callback must no longer run, as it may reach into an owner
    // that is gone.
    context.reset();
    probe.at({"Reset View"})->trigger();
    EXPECT_TRUE(probe.chosen.empty());
}

TEST(ChartContextMenuEntries, ReplayWindowsArePaddedByTheIntervalAndNeverReachPastNow)
{
    constexpr int64_t kBar = 1'700'000'040'000;
    // The window runs from the bar's start to its end, padded on both sides by the interval held
    // between one and fifteen minutes. Five seconds pad by 60, so the end is 5 + 60 = 65 seconds
    // after the start; an hour pads by 900, so it is 3600 + 900 = 4500. In the last case the end
    // would be 120 seconds on, but now is only 30 seconds on and cuts it.
    struct Case {
        const char* name;
        int64_t timeframeMs;
        int64_t nowMs;
        int64_t from;
        int64_t to;
    } cases[] = {
        {"a minute each side", 60'000, kBar + 3'600'000, kBar - 60'000, kBar + 120'000},
        {"no interval reads as a minute", 0, kBar + 3'600'000, kBar - 60'000, kBar + 120'000},
        {"seconds pad a minute", 5'000, kBar + 3'600'000, kBar - 60'000, kBar + 65'000},
        {"long bars pad a quarter hour", 3'600'000, kBar + 86'400'000, kBar - 900'000, kBar + 4'500'000},
        {"cut at now", 60'000, kBar + 30'000, kBar - 60'000, kBar + 30'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartReplayWindow window = ChartContextMenu::replayWindow(kBar, c.timeframeMs, c.nowMs);
        EXPECT_EQ(window.fromMs, c.from);
        EXPECT_EQ(window.toMs, c.to);
    }
}

TEST(ChartContextMenuEntries, PatternMemoryAsksForTheBarsLastWholeMinute)
{
    // The bar from 1'700'000'100'000 ends 300'000 later, and its last minute starts 60'000 before
    // that, at 1'700'000'340'000. While the bar forms, now at 1'700'000'170'000 lies in the minute
    // from 1'700'000'160'000, which is earlier and wins.
    struct Case {
        const char* name;
        int64_t barMs;
        int64_t timeframeMs;
        int64_t nowMs;
        int64_t expected;
    } cases[] = {
        {"a five-minute bar", 1'700'000'100'000, 300'000, 1'800'000'000'000, 1'700'000'340'000},
        {"a bar still forming stops at now's minute", 1'700'000'100'000, 300'000, 1'700'000'170'000,
         1'700'000'160'000},
        {"before 1970", -90'000, 60'000, 0, -120'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChartContextMenu::patternLastMinute(c.barMs, c.timeframeMs, c.nowMs), c.expected);
    }
    // Negative times have to round down, not towards zero: plain integer division would put -1
    // into minute 0. A time already on a minute stays where it is.
    EXPECT_EQ(ChartContextMenu::minuteStart(-1), -60'000);
    EXPECT_EQ(ChartContextMenu::minuteStart(-60'000), -60'000);
    EXPECT_EQ(ChartContextMenu::minuteStart(119'999), 60'000);
}

TEST(ChartContextMenuEntries, TheCompareMenuFollowsTheCompareSymbolAndReportsEachChoice)
{
    MenuEntriesProbe probe;
    ChartMenuState state = menuEntriesState();
    probe.entries(state).addCompareMenu(probe.menu);
    const QAction* compare = probe.at({"Compare"});
    ASSERT_NE(compare, nullptr);
    ASSERT_NE(compare->menu(), nullptr);
    // No clear entry appears without a symbol to clear, while the spread entry stays visible but
    // disabled.
    EXPECT_EQ(probe.texts(compare->menu()), (QStringList{"Compare With…", "--", "Spread Pane (A-B)"}));
    const QAction* spread = probe.at({"Compare", "Spread Pane (A-B)"});
    ASSERT_NE(spread, nullptr);
    EXPECT_FALSE(spread->isEnabled()) << "no spread without a compare symbol";
    ASSERT_EQ(probe.choose({"Compare", "Compare With…"}).value().command, ChartMenuCommand::PickCompareSymbol);

    // A second probe gives the changed state an empty menu; in the first one the old Compare
    // submenu would still be there and the lookups could find its entries.
    MenuEntriesProbe comparing;
    state.compareSymbol = QStringLiteral("NQ");
    state.compareSpread = true;
    comparing.entries(state).addCompareMenu(comparing.menu);
    const QAction* with = comparing.at({"Compare", "Compare With… (NQ)"});
    ASSERT_NE(with, nullptr);
    // Checks are read before the entries are triggered, because triggering a checkable action
    // flips its mark.
    EXPECT_TRUE(with->isChecked());
    const QAction* shown = comparing.at({"Compare", "Spread Pane (A-B)"});
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isEnabled());
    EXPECT_TRUE(shown->isChecked());
    // value() throws when the entry is missing or reports nothing, which GoogleTest records as a
    // failure of this test.
    EXPECT_EQ(comparing.choose({"Compare", "Clear Compare (NQ)"}).value().command, ChartMenuCommand::ClearCompare);
    EXPECT_EQ(comparing.choose({"Compare", "Spread Pane (A-B)"}).value().command,
              ChartMenuCommand::ToggleCompareSpread);
}

TEST(ChartContextMenuEntries, TheDrawingsMenuTurnsTheMagnetTheOtherWayAndCountsTheDrawings)
{
    struct Case {
        bool magnetOn;
        qsizetype drawings;
        const char* clearText;
    } const cases[] = {
        {true, 0, "Clear All Drawings"},
        {false, 3, "Clear All Drawings (3)"},
    };
    for (const Case& k : cases) {
        MenuEntriesProbe probe;
        ChartMenuState state = menuEntriesState();
        state.magnetOn = k.magnetOn;
        state.drawingCount = k.drawings;
        probe.entries(state).addDrawingsMenu(probe.menu);
        const QAction* magnet = probe.at({"Drawings", "Magnet to O/H/L/C"});
        ASSERT_NE(magnet, nullptr) << k.drawings;
        // Has to come before the trigger below, which flips the mark of a checkable entry.
        EXPECT_EQ(magnet->isChecked(), k.magnetOn);
        const std::optional<ChartMenuChoice> turned = probe.choose({"Drawings", "Magnet to O/H/L/C"});
        ASSERT_TRUE(turned.has_value());
        EXPECT_EQ(turned->command, ChartMenuCommand::SetMagnet);
        // The flag is the wanted state, not the present one: with the magnet on, the entry reports
        // false. A handler can set it as given and needn't toggle.
        EXPECT_EQ(turned->flag, !k.magnetOn) << "the entry asks for the state it does not show";
        const QAction* clear = probe.at({"Drawings", k.clearText});
        ASSERT_NE(clear, nullptr) << k.clearText;
        // With no drawings the entry stays in the menu without a count, but disabled; with three
        // it is enabled and says so.
        EXPECT_EQ(clear->isEnabled(), k.drawings > 0);
        EXPECT_EQ(probe.choose({"Drawings", "Add ZigZag"}).value().command, ChartMenuCommand::AddZigZag);
        // Triggered only where the entry is enabled, since with nothing to clear there is no
        // choice to expect.
        if (k.drawings > 0)
            EXPECT_EQ(probe.choose({"Drawings", k.clearText}).value().command, ChartMenuCommand::ClearAllDrawings);
    }
}

} // namespace
} // namespace veltrane
