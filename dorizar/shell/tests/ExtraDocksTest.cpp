/*
 * Drives the shell's extra chart, ladder and gamma docks through opening, saving, restoring,
 * retargeting and closing, and checks what each step leaves in extraPanels, in the shared dock
 * counter and on the wire. Tests that need market data connect a real stream client to a loopback
 * server, which records the frames it receives and pushes books and trades back. Those frames
 * travel asynchronously, so checks on them wait first, while dock state is mostly read straight
 * after the call. The ladder tests also check that a ladder opened late receives what the shell
 * already holds for its market.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellChartState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPrintState.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellReplayDockState.h"
#include "shell/ShellTradeDockState.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/ToastManager.h"

#include "ShellTestSupport.h"
#include "StreamServerFixture.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::waitFor;

class ExtraDocksTest : public testing_support::SkippedStartupShellFixture {
protected:
    // The base teardown runs while the client still exists, because the shell was handed a pointer
    // that this fixture owns. Tests that never connect leave client null. Clearing the variable
    // keeps its value from reaching the next test in the same process.
    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        if (client)
            client->stop();
        client.reset();
        qunsetenv("VELTRANE_WS_URL");
    }

    // A real client on the loopback stand-in, connected and handed to the shell.
    void connectStream()
    {
        client = testing_support::connectedStreamClient(server.baseUrl());
        // A failed assertion returns from this helper only; the calling test goes on, with no
        // stream client handed to the shell.
        ASSERT_NE(client, nullptr);
        shell->streamClient = client.get();
    }

    // Keeps the order in which the server recorded the frames, so tests can compare whole
    // sequences and positions. Both subscribes and unsubscribes match, while frames for other
    // channels, such as trades, are left out.
    QStringList depthFrames() const
    {
        QStringList frames;
        for (const QString& frame : std::as_const(server.frames)) {
            if (frame.contains(QLatin1String("depth:")))
                frames.append(frame);
        }
        return frames;
    }

    // Frames are compared as text, so the key order and the absence of spaces are part of the
    // expectation.
    static QString frame(const char* type, const QString& channel)
    {
        return QStringLiteral(R"({"type":"%1","channel":"%2"})").arg(QLatin1String(type), channel);
    }

    // Waits for at least the expected number of frames, then a little longer. Without the extra 50
    // ms a surplus frame could arrive just after the comparison and go unnoticed.
    void settle(qsizetype expected)
    {
        ASSERT_TRUE(waitFor([&] { return depthFrames().size() >= expected; }));
        QTest::qWait(50);
    }

    // Deleting a dock is deferred to the event loop. Sending the deferred deletions at once runs
    // the close handling before the next assertion, and leaves the caller's dock pointer dangling.
    // The docks closed this way were added to the dock manager beforehand.
    static void closeForGood(ads::CDockWidget* dock)
    {
        dock->deleteDockWidget();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared ahead of client, so it is destroyed after it and outlives the connection.
    test::StreamServer server;
    std::unique_ptr<WsStreamClient> client;
};

TEST_F(ExtraDocksTest, OneCounterNumbersEveryKindInAFreshWindow)
{
    // An empty second argument asks for a generated name, made of a prefix for the kind and the
    // next shared number. The gamma board is therefore #3 although it is the first of its kind.
    EXPECT_EQ(shell->openExtraChartDock(QStringLiteral("ES"), QString())->objectName(), QStringLiteral("chartV3extra#1"));
    EXPECT_EQ(shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false)->objectName(),
              QStringLiteral("domV2#2"));
    EXPECT_EQ(shell->openExtraGexDock(QStringLiteral("SPX"), QString())->objectName(), QStringLiteral("gexExtra#3"));
    // Fatal, because the loop below indexes three entries.
    ASSERT_EQ(shell->extraPanels.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shell->extraPanels[i].number, i + 1);
}

TEST_F(ExtraDocksTest, SymbolsWithoutASafeCanonicalFormOpenOnEs)
{
    // A symbol is trimmed and put in upper case before it is judged, so "  nq " opens on NQ. A
    // refused symbol still opens a dock, on ES, and a dot is allowed.
    const struct {
        const char* requested;
        const char* shown;
    } cases[] = {
        {"", "ES"},
        {"   ", "ES"},
        {"  nq ", "NQ"},
        {"es\",\"type\":\"auth", "ES"},           // would break out of a stream message
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "ES"},  // 33 characters
        {"BRK.B", "BRK.B"},
    };
    for (const auto& c : cases) {
        ads::CDockWidget* dock = shell->openExtraChartDock(QString::fromUtf8(c.requested), QString());
        EXPECT_EQ(dock->windowTitle(), QStringLiteral("Chart · %1").arg(QLatin1String(c.shown))) << c.requested;
        // Checked apart from the title, since a dock titled ES could still hold a canvas on the
        // rejected text.
        EXPECT_EQ(qobject_cast<ChartCanvasV3*>(dock->widget())->symbol(), QLatin1String(c.shown)) << c.requested;
    }
}

TEST_F(ExtraDocksTest, RestoreSkipsBadRowsAndRaisesTheCounterToTheSavedNumber)
{
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea,
                                      shell->openExtraGexDock(QStringLiteral("SPX"), QStringLiteral("gexExtra#40")));
    // With the counter back at zero, its later values come from the restore alone, not from the
    // gamma dock opened above.
    shell->extraCounter = 0;
    // Two rows can be restored: the ladder and the last chart. The gameFilm and tape types are
    // skipped, as are the row without a name and gexExtra#40, whose dock is already open. None of
    // the skipped rows lifts the counter, or it would end at 30 or more.
    const QJsonArray saved{
        QJsonObject{{"type", "domV2"}, {"symbol", "NQ"}, {"objName", "domV2#7"}, {"minimal", true}},
        QJsonObject{{"type", "gameFilm"}, {"symbol", "ES"}, {"objName", "gameFilm#30"}},
        QJsonObject{{"type", "tape"}, {"symbol", "ES"}, {"objName", "tape#31"}},
        QJsonObject{{"type", "chartV3"}, {"symbol", "ES"}, {"objName", ""}},
        QJsonObject{{"type", "gexProfile"}, {"symbol", "ES"}, {"objName", "gexExtra#40"}},
        QJsonObject{{"type", "chartV3"}, {"symbol", "CL"}, {"objName", "chartV3extra#99999999999"}},
    };
    shell->restoreExtraPanels(QString::fromUtf8(QJsonDocument(saved).toJson()));
    EXPECT_TRUE(logged("restore: re-created 2 extra panel(s) (DOM/chart)")) << "only the docks made count";
    // Nothing left to make: no line.
    const std::size_t logFrom = logText().size();
    // By now each restorable name has a dock, and the empty text holds no rows. logFrom keeps the
    // line written by the first restore out of the search.
    shell->restoreExtraPanels(QString::fromUtf8(QJsonDocument(saved).toJson()));
    shell->restoreExtraPanels(QString());
    EXPECT_FALSE(logged("restore: re-created", logFrom));

    ASSERT_EQ(shell->extraPanels.size(), 3);
    const MainShellWindow::ExtraPanel& ladder = shell->extraPanels[1];
    EXPECT_EQ(ladder.dock->objectName(), QStringLiteral("domV2#7"));
    // The saved name lifts the counter to 7 and creating the dock takes the next number, so the
    // entry's number is 8 while its name stays domV2#7.
    EXPECT_EQ(ladder.number, 8);
    EXPECT_TRUE(ladder.minimal);
    // The oversized number leaves the counter where it was, and the creation takes one more.
    EXPECT_EQ(shell->extraPanels[2].dock->objectName(), QStringLiteral("chartV3extra#99999999999"));
    EXPECT_EQ(shell->extraCounter, 9);
    ads::CDockWidget* next = shell->createExtraDomV2Dock(QStringLiteral("ES"), QString(), false);
    EXPECT_EQ(next->objectName(), QStringLiteral("domV2#10"));

    // Saved again: open chart, ladder and gamma rows round-trip; closed docks and replay docks don't.
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, next);
    closeForGood(next);
    shell->ensureGameFilmDock(QStringLiteral("ES"), false, QStringLiteral("Game Film · ES"), false, 0);
    const QJsonArray again = QJsonDocument::fromJson(shell->serializeExtraPanels().toUtf8()).array();
    QStringList names;
    for (const QJsonValue& row : again)
        names.append(row.toObject().value(QStringLiteral("objName")).toString());
    // Rows follow the order of extraPanels and carry the dock's full name, so the oversized number
    // is saved again even though the counter ignored it.
    EXPECT_EQ(names, (QStringList{QStringLiteral("gexExtra#40"), QStringLiteral("domV2#7"),
                                  QStringLiteral("chartV3extra#99999999999")}));
}

// A hand-edited name must not carry the counter to where its next step overflows; once
// the counter is spent, new docks take the lowest numbers no dock carries.
TEST_F(ExtraDocksTest, AHugeSavedNumberNeverOverflowsTheNextDocks)
{
    struct Case {
        const char* name;
        const char* saved;
        int counterAfter;
        QStringList next;
    };
    // Saved numbers count up to 999999; larger ones are ignored. With 999997 the counter rises to
    // it, the restored dock takes 999998, the first new ladder gets 999999 and the second falls
    // back to 1. With 1000000 the counter stays at 0, the restored dock takes 1 and the ladders
    // get 2 and 3.
    const Case cases[] = {
        // The restored dock takes a number of its own, as every made dock does.
        {"int max", "chartV3extra#2147483647", 1, {"domV2#2", "domV2#3"}},
        {"seven digits", "chartV3extra#1000000", 1, {"domV2#2", "domV2#3"}},
        {"the ceiling itself", "chartV3extra#999999", 999999, {"domV2#1", "domV2#2"}},
        {"two below the ceiling", "chartV3extra#999997", 999998, {"domV2#999999", "domV2#1"}},
    };
    for (const Case& c : cases) {
        // A new window for each case, so neither the counter nor the open docks carry over from
        // the one before.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        const QJsonArray saved{QJsonObject{{"type", "chartV3"}, {"symbol", "ES"}, {"objName", c.saved}}};
        shell->restoreExtraPanels(QString::fromUtf8(QJsonDocument(saved).toJson()));
        // A number the counter cannot use does not cost the user the dock, which still opens under
        // its saved name.
        ASSERT_NE(shell->dockManager->findDockWidget(QLatin1String(c.saved)), nullptr) << c.name;
        EXPECT_EQ(shell->extraCounter, c.counterAfter) << c.name;
        QStringList made;
        for (int i = 0; i < c.next.size(); ++i)
            made << shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false)->objectName();
        EXPECT_EQ(made, c.next) << c.name;
        EXPECT_LE(shell->extraCounter, 999999) << c.name;
    }
}

// A workspace asking for more docks of a kind than a workspace opens gets the first ones;
// the rest are refused together with one toast.
TEST_F(ExtraDocksTest, AWorkspaceOpensAtMostTwentyFourExtrasOfAKindAndSaysHowManyItRefused)
{
    QJsonArray saved;
    const auto rows = [&saved](const char* type, const char* prefix, int count) {
        for (int i = 1; i <= count; ++i)
            saved.append(QJsonObject{{"type", type}, {"symbol", "ES"}, {"objName", QStringLiteral("%1#%2").arg(QLatin1String(prefix), QString::number(i))}});
    };
    // The limit of 24 applies to each kind on its own: two ladders and one chart are over it,
    // which makes the 3 in the toast, and both gamma boards fit.
    rows("domV2", "domV2", 26);
    rows("chartV3", "chartV3extra", 25);
    rows("gexProfile", "gexExtra", 2);
    QStringList toasts;
    ToastManager::instance().setRecorder([&toasts](int level, const QString& text) {
        // Toasts of other levels are left out, so that they cannot upset the exact comparison at
        // the end.
        if (level == ToastManager::Warning)
            toasts << text;
    });
    // The recorder refers to the local list. This guard is declared after the list and so runs
    // before the list is destroyed, also when an assertion ends the test early.
    const auto unhook = qScopeGuard([] { ToastManager::instance().setRecorder({}); });

    shell->restoreExtraPanels(QString::fromUtf8(QJsonDocument(saved).toJson()));

    QHash<QString, int> made;
    for (const MainShellWindow::ExtraPanel& entry : std::as_const(shell->extraPanels))
        ++made[entry.kind];
    EXPECT_EQ(made.value(QStringLiteral("domV2")), 24);
    EXPECT_EQ(made.value(QStringLiteral("chartV3")), 24);
    EXPECT_EQ(made.value(QStringLiteral("gexProfile")), 2);
    // Numbers 24 and 25 show that the docks kept are the first ones in saved order.
    EXPECT_NE(shell->dockManager->findDockWidget(QStringLiteral("domV2#24")), nullptr);
    EXPECT_EQ(shell->dockManager->findDockWidget(QStringLiteral("domV2#25")), nullptr);
    // Comparing with a list of one proves a single toast, although two kinds went over their
    // limit.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Workspace restore — 3 extra panel(s) were not opened: a workspace "
                                                 "opens at most 24 extra charts, 24 extra ladders and 24 extra gamma "
                                                 "boards.")});
}

TEST_F(ExtraDocksTest, SavedWorkspaceBringsTheExtraDocksBackUnderTheirNames)
{
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea,
                                      shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), true));
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea,
                                      shell->openExtraChartDock(QStringLiteral("CL"), QString()));
    // The window is marked ready by hand before saving. The save is asserted because the setting
    // read next would otherwise say nothing about these docks.
    shell->workspaceReady = true;
    ASSERT_TRUE(shell->saveWorkspace(true));
    const QString saved = testing_support::TestSettings().value(QStringLiteral("workspace/extra_panels")).toString();

    // A second window starts with no extra docks, so the entries listed below can only come from
    // the saved text.
    MainShellWindow restored(nullptr, nullptr, nullptr, true);
    restored.restoreExtraPanels(saved);
    QStringList names;
    // The last part is the minimal flag, printed as 1 or 0: the ladder was made minimal and the
    // chart was not.
    for (const MainShellWindow::ExtraPanel& entry : restored.extraPanels)
        names << QStringLiteral("%1 %2 %3").arg(entry.dock->objectName(), entry.symbol).arg(entry.minimal);
    EXPECT_EQ(names, (QStringList{QStringLiteral("domV2#1 NQ 1"), QStringLiteral("chartV3extra#2 CL 0")}));
}

TEST_F(ExtraDocksTest, RetargetSubscribesTheNewDepthBeforeDroppingTheOldAndCloseDropsOnce)
{
    connectStream();
    ads::CDockWidget* chartDock = shell->openExtraChartDock(QStringLiteral("ES"), QString());
    ads::CDockWidget* ladderDock = shell->createExtraDomV2Dock(QStringLiteral("CL"), QString(), false);
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chartDock);
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, ladderDock);
    auto* chart = qobject_cast<ChartCanvasV3*>(chartDock->widget());
    auto* ladder = qobject_cast<DomV2Window*>(ladderDock->widget());

    // Lower case is put into canonical form first, which is why the next call counts as unchanged.
    chart->setSymbol(QStringLiteral("nq"));
    chart->setSymbol(QStringLiteral("NQ"));           // unchanged: no calls
    chart->setSymbol(QStringLiteral("bad symbol!"));  // no canonical safe form: ignored
    shell->retargetDomWindow(ladder, QStringLiteral("GC"));
    // An empty target leaves the ladder on GC and sends nothing.
    shell->retargetDomWindow(ladder, QString());
    EXPECT_EQ(chartDock->windowTitle(), QStringLiteral("Chart · NQ"));
    EXPECT_EQ(ladderDock->windowTitle(), QStringLiteral("DOM · GC"));

    closeForGood(chartDock);
    closeForGood(ladderDock);
    EXPECT_TRUE(shell->extraPanels.isEmpty());

    // Eight frames: two openings, two moves of two frames each and two closings. In each move the
    // new market's subscribe comes first, and each closing drops only the market the dock is on by
    // then, not the one it opened with.
    const QStringList expected = {
        frame("subscribe", QStringLiteral("depth:ES")),   frame("subscribe", QStringLiteral("depth:CL")),
        frame("subscribe", QStringLiteral("depth:NQ")),   frame("unsubscribe", QStringLiteral("depth:ES")),
        frame("subscribe", QStringLiteral("depth:GC")),   frame("unsubscribe", QStringLiteral("depth:CL")),
        frame("unsubscribe", QStringLiteral("depth:NQ")), frame("unsubscribe", QStringLiteral("depth:GC")),
    };
    settle(expected.size());
    EXPECT_EQ(depthFrames(), expected);
}

TEST_F(ExtraDocksTest, AMainChartOrGridCellMovedByItsOwnChipTakesThatMarketsBookFromTheStream)
{
    // Stored before the grid is opened, so the grid has a cell, and that cell starts on GC rather
    // than on the CL it is moved to.
    testing_support::TestSettings().setValue(QStringLiteral("studies/chartGrid"), QByteArray(R"([{"symbol":"GC","timeframe":"1m"}])"));
    connectStream();
    shell->tradeBus = new TradeBus(60, 1024, shell.get());
    struct Case {
        const char* name;
        // A function, because the chart exists only once its panel has been added.
        std::function<ChartCanvasV3*()> open;
        // Each case picks a different market. Recorded frames stay in the list between cases, so a
        // repeated market would satisfy the wait with the earlier case's subscribe.
        const char* picked;
    };
    const Case cases[] = {
        {"the main chart",
         [this] {
             shell->onAddChartCanvasV3Panel();
             return shell->chartCanvas.data();
         },
         "NQ"},
        {"a grid cell",
         [this] {
             shell->onAddChartGridPanel();
             // A missing panel and an empty grid both give a null pointer, which the assertion in
             // the loop reports.
             return shell->chartState->chartGridPanel ? shell->chartState->chartGridPanel->cells().value(0) : nullptr;
         },
         "CL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartCanvasV3* chart = c.open();
        ASSERT_NE(chart, nullptr);
        // Read before the move, since afterwards the chart no longer knows the market whose
        // unsubscribe is awaited.
        const QString left = chart->symbol();
        const QString picked = QString::fromLatin1(c.picked);
        const QString subscribe = frame("subscribe", QStringLiteral("depth:") + picked);

        // What the chip does with the symbol the user picked.
        chart->setSymbol(picked);
        // The feed sends a market's book once it is asked for it.
        ASSERT_TRUE(waitFor([&] { return depthFrames().contains(subscribe); }));
        server.push(QStringLiteral(R"({"channel":"depth:%1","data":{"symbol":"%1","bids":[{"price":100.0,"size":5}],)"
                                   R"("asks":[{"price":100.5,"size":4}]}})")
                        .arg(picked));
        // The pushed book has one bid and one ask level, which make the two stored entries.
        EXPECT_TRUE(waitFor([&] { return chart->parts().heatLayer.store().size() == 2; }))
            << "the book reaches the chart";
        const QString unsubscribe = frame("unsubscribe", QStringLiteral("depth:") + left);
        ASSERT_TRUE(waitFor([&] { return depthFrames().contains(unsubscribe); })) << "the market it left goes";
        // Both frames are known to be present here. A missing subscribe would have index -1 and
        // pass this comparison wrongly.
        EXPECT_LT(depthFrames().indexOf(subscribe), depthFrames().indexOf(unsubscribe));
    }
}

TEST_F(ExtraDocksTest, ChartWhoseSymbolIsEmptyLeavesTheRegistryWithoutAnUnsubscribe)
{
    connectStream();
    ads::CDockWidget* chartDock = shell->openExtraChartDock(QStringLiteral("ES"), QString());
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chartDock);
    ASSERT_EQ(shell->extraPanels.size(), 1);
    // Emptied by hand to reach the close with no symbol on record. There is then no channel to
    // name in an unsubscribe, but the entry itself still has to go.
    shell->extraPanels.first().symbol.clear();

    closeForGood(chartDock);
    EXPECT_TRUE(shell->extraPanels.isEmpty());
    // A later subscription marks the point by which an unsubscribe would have been sent.
    ads::CDockWidget* next = shell->openExtraChartDock(QStringLiteral("CL"), QString());
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, next);

    const QStringList expected = {frame("subscribe", QStringLiteral("depth:ES")),
                                  frame("subscribe", QStringLiteral("depth:CL"))};
    settle(expected.size());
    EXPECT_EQ(depthFrames(), expected);
}

TEST_F(ExtraDocksTest, LadderKeepsOneTickerReferenceAcrossOneContractAndReleasesItOnClose)
{
    // Both micro and full symbols of one contract share the key.
    shell->replayDockState->rithmicContractFor = [](const QString& symbol) {
        // ES and MES both end in ES and so give ESZ6; other symbols give an empty key.
        return symbol.endsWith(QLatin1String("ES")) ? QStringLiteral("ESZ6") : QString();
    };
    ads::CDockWidget* dock = shell->createExtraDomV2Dock(QStringLiteral("ES"), QString(), false);
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
    shell->retargetDomWindow(qobject_cast<DomV2Window*>(dock->widget()), QStringLiteral("MES"));
    // Moving from ES to MES keeps the same key, so the count must stay at 1: a second reference
    // would leak, and a dropped one would release the contract under an open ladder.
    EXPECT_EQ(shell->replayDockState->rithmicTickerRefs.value(QStringLiteral("ESZ6")), 1);
    EXPECT_EQ(shell->extraPanels.first().tickerKey, QStringLiteral("ESZ6"));

    closeForGood(dock);
    // Tests for the entry itself, because value() would return 0 both for a missing key and for
    // one left behind at zero.
    EXPECT_FALSE(shell->replayDockState->rithmicTickerRefs.contains(QStringLiteral("ESZ6")));
}

TEST_F(ExtraDocksTest, ExtraLadderOpensOnTheBookAndTheGammaFeedAndSumsRootAndContract)
{
    // Positions or orders from an earlier saved book would add to the sums checked below.
    testing_support::forgetSavedPaperBooks();
    setDepthClockMs(testing_support::kPaperClockMs);
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    testing_support::holdPaperPosition(*book, QStringLiteral("ES"), 2, 5000.0);
    testing_support::holdPaperPosition(*book, QStringLiteral("ESZ5"), 1, 5003.0);
    // The test takes an id of 0 as an order that was not placed. The NQ order is there to show
    // that the ladder filters by market.
    ASSERT_NE(book->placeOrder(QStringLiteral("ES"), true, 1, 4990.0, false, 0, 0, 0.25, 0), 0u);
    ASSERT_NE(book->placeOrder(QStringLiteral("ESZ5"), false, 1, 5020.0, false, 0, 0, 0.25, 0), 0u);
    ASSERT_NE(book->placeOrder(QStringLiteral("NQ"), true, 1, 18000.0, false, 0, 0, 0.25, 0), 0u);
    DorizarGexLevel wall;
    wall.price = 5050.0;
    wall.label = QStringLiteral("Call wall");
    // Levels and status are in place before the ladder exists, so it has to receive them on
    // creation and not through a later fan-out.
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"), {wall});
    shell->gammaState->gexStatusText = QStringLiteral("GEX offline");

    auto* ladder = qobject_cast<DomV2Window*>(shell->createExtraDomV2Dock(QStringLiteral("ES"), QString(), false)->widget());
    ASSERT_NE(ladder, nullptr);
    EXPECT_EQ(ladder->parts().orders.workingOrders().size(), 2) << "the root's and the contract's orders, not NQ's";
    EXPECT_EQ(ladder->parts().orders.position().qty, 3);
    // The average is weighted by quantity: (2 * 5000 + 5003) / 3 = 5001.
    EXPECT_DOUBLE_EQ(ladder->parts().orders.position().avg, (2 * 5000.0 + 5003.0) / 3) << "the sum's break-even";
    EXPECT_EQ(ladder->parts().gamma.status, QStringLiteral("GEX offline"));
    EXPECT_EQ(ladder->parts().gamma.levels, QList<DorizarGexLevel>{wall});

    // A print of the contract moves only its part; the ladder still shows the sum.
    book->onLiveTrade(QStringLiteral("ESZ5"), 5004.0);
    EXPECT_EQ(ladder->parts().orders.position().qty, 3);
    // The last price comes from the contract's print although the quantity also includes the
    // root's 2.
    EXPECT_DOUBLE_EQ(ladder->parts().orders.position().last, 5004.0);
    book->cancelAllFor(QStringLiteral("ESZ5"));
    book->flushState(); // told once the book holding it is on disk
    EXPECT_EQ(ladder->parts().orders.workingOrders().size(), 1) << "the root's order stays on the ladder";

    // Assigning the text tells no ladder; fanOutGexLevels carries it to the open ones.
    shell->gammaState->gexStatusText = QStringLiteral("Sign in for GEX");
    shell->fanOutGexLevels();
    EXPECT_EQ(ladder->parts().gamma.status, QStringLiteral("Sign in for GEX")) << "every ladder hears the gamma status";
    setDepthClockMs(0);
}

TEST_F(ExtraDocksTest, ASecondLadderOnAStreamedSymbolShowsTheBookAtOnceInAClosedMarket)
{
    connectStream();
    shell->tradeBus = new TradeBus(60, 1024, shell.get());
    // Set before the panel is added, so the ladder opens on ES. The extra ladder below is given no
    // symbol either and is expected on the same market.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->resize(1400, 900);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));

    // Add Panel ▸ DOM: the feed sends the book to the channel's first subscriber, and then,
    // the market being closed, nothing more.
    shell->onAddDomV2Panel();
    DomV2Window* first = shell->tradeDockState->domV2Window;
    ASSERT_NE(first, nullptr);
    settle(1);
    ASSERT_EQ(depthFrames(), QStringList{frame("subscribe", QStringLiteral("depth:ES"))});
    server.push(QStringLiteral(R"({"channel":"depth:ES","data":{"symbol":"ES","bids":[{"price":5000.0,"size":7}],)"
                               R"("asks":[{"price":5000.25,"size":9}]}})"));
    // The first ladder must hold the book before the second opens. No further book is pushed, so
    // the second can only get the one already received.
    ASSERT_TRUE(waitFor([&] { return first->parts().quote.hasBook; }));

    // Add Panel ▸ Another DOM on the same market.
    ads::CDockWidget* dock = shell->openExtraDomV2(false);
    ASSERT_NE(dock, nullptr);
    auto* second = qobject_cast<DomV2Window*>(dock->widget());
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->symbol(), QStringLiteral("ES"));
    ASSERT_TRUE(waitFor([&] { return second->parts().quote.hasBook; })) << "the second ladder says NO LIVE FEED";
    // The member pointer picks the bid or the ask column. A price without a row gives 0, which
    // fails the size check. Comparing doubles exactly works because both prices are exact in
    // binary.
    const auto sizeAt = [](const DomV2Window& ladder, double price, uint32_t DomRow::*side) {
        for (const DomRow& row : ladder.parts().grid.rows()) {
            if (row.price == price)
                return row.*side;
        }
        return 0u;
    };
    EXPECT_EQ(sizeAt(*second, 5000.0, &DomRow::bidSize), 7u);
    EXPECT_EQ(sizeAt(*second, 5000.25, &DomRow::askSize), 9u);
    EXPECT_EQ(depthFrames().size(), 1) << "the channel streams already: nothing more is asked";
}

TEST_F(ExtraDocksTest, ABookHandedToASecondLadderKeepsItsOwnTimeAndGoesOnlyToThatLadder)
{
    connectStream();
    shell->tradeBus = new TradeBus(60, 1024, shell.get());
    // Wired before the book is pushed, so that the book also reaches the depth-top summary awaited
    // below.
    wirePrintConsumers(shell.get(), *client);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    const int64_t cameAt = 1'780'000'000'000;
    setDepthClockMs(cameAt);
    // Puts the clock back even when an assertion leaves the test early.
    const auto unpin = qScopeGuard([] { setDepthClockMs(0); });

    shell->onAddDomV2Panel();
    DomV2Window* first = shell->tradeDockState->domV2Window;
    ASSERT_NE(first, nullptr);
    settle(1);
    server.push(QStringLiteral(R"({"channel":"depth:ES","data":{"symbol":"ES","bids":[{"price":5000.0,"size":7}],)"
                               R"("asks":[{"price":5000.25,"size":9}]}})"));
    ASSERT_TRUE(waitFor([&] { return first->parts().quote.hasBook; }));
    const int64_t firstAge = first->parts().bookGuards.lastBookMs();
    ASSERT_TRUE(waitFor([&] { return shell->printState->depthTopSummaries.contains(QStringLiteral("ES")); }));

    // A quiet market: 35 s later a second ladder opens on it, and no new book comes.
    setDepthClockMs(cameAt + 35'000);
    ads::CDockWidget* dock = shell->openExtraDomV2(false);
    ASSERT_NE(dock, nullptr);
    auto* second = qobject_cast<DomV2Window*>(dock->widget());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitFor([&] { return second->parts().quote.hasBook; }));
    // The checks below expect that nothing happened to the first ladder, so a stray second
    // delivery gets time to arrive.
    QTest::qWait(50);

    EXPECT_EQ(first->parts().bookGuards.lastBookMs(), firstAge) << "the first ladder's book did not get younger";
    EXPECT_EQ(second->parts().bookGuards.lastBookMs(), firstAge) << "the second ladder's book is as old as it is";
    EXPECT_EQ(shell->printState->depthTopSummaries.value(QStringLiteral("ES")).receivedMs, cameAt)
        << "the depth-top summary is not restamped";
}

TEST_F(ExtraDocksTest, TheMainLadderMovedByItsGroupOntoTheStreamedSymbolShowsItsBookAtOnce)
{
    connectStream();
    shell->tradeBus = new TradeBus(60, 1024, shell.get());
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddDomV2Panel();
    DomV2Window* ladder = shell->tradeDockState->domV2Window;
    ASSERT_NE(ladder, nullptr);
    settle(1);
    server.push(QStringLiteral(R"({"channel":"depth:ES","data":{"symbol":"ES","bids":[{"price":5000.0,"size":7}],)"
                               R"("asks":[{"price":5000.25,"size":9}]}})"));
    ASSERT_TRUE(waitFor([&] { return ladder->parts().quote.hasBook; }));

    // Its dock into group 2, on another market, and back onto the bus's: a quiet market
    // sends nothing more.
    const QString dockName = shell->panelState->singletonDocks.value(QStringLiteral("domV2"))->objectName();
    // Groups are keyed by the dock's object name. Once in group 2 the ladder follows what is
    // published there, while the bus stays on ES.
    shell->linkGroupManager->assign(dockName, 2);
    shell->linkGroupManager->publish(2, QStringLiteral("NQ"));
    ASSERT_EQ(ladder->symbol(), QStringLiteral("NQ"));
    // The move has to clear the ES book, otherwise the last check could pass on what was left over
    // from before.
    ASSERT_FALSE(ladder->parts().quote.hasBook);
    shell->linkGroupManager->publish(2, QStringLiteral("ES"));
    ASSERT_EQ(ladder->symbol(), QStringLiteral("ES"));
    EXPECT_TRUE(waitFor([&] { return ladder->parts().quote.hasBook; }))
        << "the ladder says NO LIVE FEED beside the streamed book";
}

TEST_F(ExtraDocksTest, ALadderWithoutABookSaysWhetherAFeedIsThere)
{
    connectStream();
    shell->tradeBus = new TradeBus(60, 1024, shell.get());
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddDomV2Panel();
    DomV2Window* ladder = shell->tradeDockState->domV2Window;
    ASSERT_NE(ladder, nullptr);
    // The client is already connected, but the shell learns of it only through the wiring that
    // follows.
    EXPECT_EQ(ladder->parts().quote.feedState, DomV2Window::kFeedNone) << "no feed told of yet";
    wireStreamLiveness(shell.get(), client.get());
    // Emitted by hand, because the real connection was made before the wiring was in place.
    emit client->connectionStateChanged(true);
    EXPECT_EQ(ladder->parts().quote.feedState, DomV2Window::kFeedConnected);
    ads::CDockWidget* dock = shell->openExtraDomV2(false);
    ASSERT_NE(dock, nullptr);
    // This ladder was created after the signal, so the state must be given to it on creation.
    EXPECT_EQ(qobject_cast<DomV2Window*>(dock->widget())->parts().quote.feedState, DomV2Window::kFeedConnected)
        << "a ladder made on a connected feed waits for its book";
    emit client->connectionStateChanged(false);
    EXPECT_EQ(ladder->parts().quote.feedState, DomV2Window::kFeedNone);
}

TEST_F(ExtraDocksTest, ASecondLadderShowsTheLastTradesTheFirstHasSeenBeforeTheNextPrint)
{
    connectStream();
    shell->tradeBus = new TradeBus(60, 1024, shell.get());
    // Hands the client the bus through which the pushed trades are to reach the ladders.
    client->setTradeBus(shell->tradeBus);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddDomV2Panel();
    DomV2Window* first = shell->tradeDockState->domV2Window;
    ASSERT_NE(first, nullptr);
    settle(1);
    // The two trades differ in price and side, so the checks on the last trade can tell which one
    // came second: the sell at 5000.0.
    server.push(QStringLiteral(R"({"channel":"trades:ES","data":{"symbol":"ES","price":5000.25,"size":3,"side":"buy"}})"));
    server.push(QStringLiteral(R"({"channel":"trades:ES","data":{"symbol":"ES","price":5000.0,"size":4,"side":"sell"}})"));
    ASSERT_TRUE(waitFor([&] { return first->parts().prints.tape().size() == 2; }));

    // The market then prints no more; Add Panel ▸ Another DOM on it, and one on NQ.
    ads::CDockWidget* dock = shell->openExtraDomV2(false);
    ASSERT_NE(dock, nullptr);
    auto* second = qobject_cast<DomV2Window*>(dock->widget());
    ASSERT_NE(second, nullptr);
    // Read without waiting: the earlier trades must be there as soon as the dock has been opened.
    ASSERT_EQ(second->parts().prints.tape().size(), 2u) << "the second ladder's tape strip is empty";
    EXPECT_DOUBLE_EQ(second->parts().prints.tape().back().price, 5000.0);
    EXPECT_DOUBLE_EQ(second->parts().prints.lastTradePrice(), 5000.0);
    EXPECT_FALSE(second->parts().prints.lastTradeIsBuy());
    ASSERT_NE(shell->createExtraDomV2Dock(QStringLiteral("NQ"), QString(), false), nullptr);
    auto* other = qobject_cast<DomV2Window*>(shell->extraPanels.back().window.data());
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->parts().prints.tape().empty()) << "another market's prints are not its";

    // The next print reaches each ladder once.
    server.push(QStringLiteral(R"({"channel":"trades:ES","data":{"symbol":"ES","price":5000.5,"size":1,"side":"buy"}})"));
    // Two trades handed over and one live make three. A ladder that received the live print twice
    // would hold four.
    ASSERT_TRUE(waitFor([&] { return second->parts().prints.tape().size() == 3; }));
    EXPECT_EQ(first->parts().prints.tape().size(), 3u);

    // The NQ ladder's group moves it onto ES.
    shell->retargetDomWindow(other, QStringLiteral("ES"));
    ASSERT_EQ(other->symbol(), QStringLiteral("ES"));
    // Moving onto ES hands over the whole recent tape, including the print that came while this
    // ladder was on NQ.
    EXPECT_EQ(other->parts().prints.tape().size(), 3u);
    EXPECT_DOUBLE_EQ(other->parts().prints.lastTradePrice(), 5000.5);
}

TEST_F(ExtraDocksTest, TradeSubscriptionToNothingOnlyUnsubscribesAndEmptiesTheSymbol)
{
    QString stored = QStringLiteral("ES");
    // Blanks are trimmed to an empty symbol, which empties the stored one. No client is connected
    // in this test, so the stored symbol is the only thing to observe.
    shell->retargetTradeSubscription(stored, QStringLiteral("  "));
    EXPECT_TRUE(stored.isEmpty());
    // Without a stream client the symbol still moves.
    shell->retargetTradeSubscription(stored, QStringLiteral("nq"));
    EXPECT_EQ(stored, QStringLiteral("NQ"));
}

} // namespace
} // namespace veltrane
