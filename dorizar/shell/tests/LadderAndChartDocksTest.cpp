/*
 * Opens ladders, charts and other panels in a skipped-startup shell window and checks how the
 * shell connects them. Requests are emitted as the panels' own signals; the shell answers by
 * moving the shared symbol bus, a single extra panel, or the paper engine, and the tests read the
 * result back from the panels and the shell's records. The main ladder follows the bus, while
 * extra ladders keep their own symbol. Docks and dialogs are deleted late, so tests that close one
 * deliver the deferred deletes before they look.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellTradeDockState.h"

#include "panels/duzatools/AutoDuzaWindow.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolSearchDialog.h"
#include "paper/PaperZorevavEngine.h"
#include "RecordedSession.h"

#include "ShellTestSupport.h"
#include "OwnLoopProbe.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <memory>

namespace veltrane {
namespace {

class LadderAndChartDocksTest : public testing_support::SkippedStartupShellFixture {
protected:
    DomV2Window* mainLadder()
    {
        shell->onAddDomV2Panel();
        return shell->tradeDockState->domV2Window;
    }

    // The empty name lets the shell number the dock itself, and false asks for the full ladder
    // rather than the minimal one. The result is null when no dock was made or it holds something
    // else.
    DomV2Window* extraLadder(const QString& symbol)
    {
        ads::CDockWidget* dock = shell->createExtraDomV2Dock(symbol, QString(), false);
        return dock ? qobject_cast<DomV2Window*>(dock->widget()) : nullptr;
    }

    // The user closes a dock that deletes itself: gone once the deferred delete ran.
    static void closeForGood(ads::CDockWidget* dock)
    {
        dock->deleteDockWidget();
        // Deferred deletes normally wait for the event loop, which these tests don't return to.
        // Delivering them here makes the dock, its ladder and the shell's record of it go before
        // the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(LadderAndChartDocksTest, SessionFlipSwapsEurexAndEsForTheRightTarget)
{
    struct Case {
        const char* from;
        const char* to;
    };
    // From a Eurex symbol (FDAX, FESX) the flip goes to ES, and from a US one (ES, NQ) to FDAX. It
    // is no plain undo: FESX goes to ES, and ES then goes to FDAX.
    const Case cases[] = {{"FDAX", "ES"}, {"FESX", "ES"}, {"ES", "FDAX"}, {"NQ", "FDAX"}};
    DomV2Window* main = mainLadder();
    ASSERT_NE(main, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        shell->symbolBus->setSymbol(QString::fromLatin1(c.from));
        emit main->sessionFlipRequested();
        EXPECT_EQ(shell->symbolBus->symbol(), QLatin1String(c.to));
        EXPECT_EQ(main->symbol(), QLatin1String(c.to)) << "the main ladder follows the bus";
    }

    // An extra ladder moves alone; the bus and the main ladder stay.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    DomV2Window* extra = extraLadder(QStringLiteral("FDAX"));
    ASSERT_NE(extra, nullptr);
    emit extra->sessionFlipRequested();
    EXPECT_EQ(extra->symbol(), QStringLiteral("ES"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
    // The shell's record and the dock title must move with the ladder, or the panel would go on
    // being listed under FDAX.
    EXPECT_EQ(shell->extraPanels.last().symbol, QStringLiteral("ES"));
    EXPECT_EQ(shell->extraPanels.last().dock->windowTitle(), QStringLiteral("DOM · ES"));
}

TEST_F(LadderAndChartDocksTest, TheSessionBoundaryRestartsEveryLaddersSession)
{
    DomV2Window* main = mainLadder();
    DomV2Window* extra = extraLadder(QStringLiteral("NQ"));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(extra, nullptr);
    // The boundary is 18:00 in New York, so the times are built in that zone; the test then gives
    // the same result whatever zone the machine is set to.
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const auto at = [&](int hour, int minute, int second) {
        return QDateTime(QDate(2026, 3, 10), QTime(hour, minute, second), newYork).toMSecsSinceEpoch();
    };
    const int64_t restartMs = at(18, 0, 1);
    // The depth clock and the restart call below get the same instant, so the anchor check can
    // expect exactly restartMs.
    setDepthClockMs(restartMs);
    for (DomV2Window* ladder : {main, extra})
        ladder->ingestTrade(ladder->symbol(), 5000.0, 2, true);
    // One print of 2 at 5000 makes the average 5000. The later check for 0 would prove nothing if
    // it had been 0 all along.
    ASSERT_GT(main->parts().prints.sessionVwap(), 0);

    // Both times lie before 18:00, so neither the first call nor a later one in the same session
    // may wipe the prints.
    restartLadderSessionsAtBoundary(shell.get(), at(17, 59, 58));
    restartLadderSessionsAtBoundary(shell.get(), at(17, 59, 59));
    EXPECT_GT(main->parts().prints.sessionVwap(), 0) << "the same session";

    // The calls jump from 17:59:59 to 18:00:01 and never name 18:00:00. The restart must come from
    // having crossed the boundary since the last call, not from hitting the exact second.
    restartLadderSessionsAtBoundary(shell.get(), restartMs);
    for (DomV2Window* ladder : {main, extra}) {
        EXPECT_EQ(ladder->parts().prints.sessionVwap(), 0) << ladder->symbol().toStdString();
        EXPECT_EQ(ladder->parts().sessionSeed.anchorMs(), restartMs) << ladder->symbol().toStdString();
    }
    setDepthClockMs(0);
}

TEST_F(LadderAndChartDocksTest, SymbolSearchRetargetsOnlyWhatItWasAskedFor)
{
    DomV2Window* main = mainLadder();
    ads::CDockWidget* extraDock = shell->createExtraDomV2Dock(QStringLiteral("CL"), QString(), false);
    auto* extra = qobject_cast<DomV2Window*>(extraDock->widget());
    shell->symbolBus->setSymbol(QStringLiteral("ES"));

    // The spaces and lower case are deliberate: the answer has to reach the bus as "NQ".
    QString answer = QStringLiteral(" nq ");
    // The answer is captured by reference, so assigning to it below changes what the next search
    // returns without setting the override again.
    shell->promptState->symbolSearch = [&answer](const QString&) { return answer; };
    emit main->symbolChangeRequested();
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(extra->symbol(), QStringLiteral("CL"));

    answer = QStringLiteral("GC");
    emit extra->symbolChangeRequested();
    EXPECT_EQ(extra->symbol(), QStringLiteral("GC"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));

    // An empty answer means no choice was made, so the ladder must keep GC and not end up with an
    // empty symbol.
    answer.clear();  // cancelled
    emit extra->symbolChangeRequested();
    EXPECT_EQ(extra->symbol(), QStringLiteral("GC"));

    // The ladder closes while the search is open: the pick lands nowhere.
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, extraDock);
    // The ladder is destroyed inside the search call, so whatever runs after the search returns
    // can't rely on the pointer it was given. The dock is captured by value because it is used
    // once, before it goes.
    shell->promptState->symbolSearch = [extraDock](const QString&) {
        closeForGood(extraDock);
        return QStringLiteral("SI");
    };
    // Called directly, because a signal emitted by the ladder would have its sender deleted in the
    // middle of the emission.
    shell->pickLadderSymbol(extra);
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
}

TEST_F(LadderAndChartDocksTest, LadderSymbolButtonOpensTheSymbolSearch)
{
    DomV2Window* main = mainLadder();
    ASSERT_NE(main, nullptr);
    DomV2Window* extra = extraLadder(QStringLiteral("CL"));
    ASSERT_NE(extra, nullptr);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    // With an override set, the request would be answered on the spot and no dialog would open for
    // this test to drive.
    ASSERT_FALSE(shell->promptState->symbolSearch) << "the running terminal has no search override";

    // The search is open once the request returns: the loop runs on under it, and the
    // answer acts when given. A search holding its own loop is cancelled by the guard and
    // fails the test instead of hanging it.
    const auto openSearch = [this](DomV2Window* ladder) -> QPointer<SymbolSearchDialog> {
        EXPECT_FALSE(testing_support::ranItsOwnLoop([ladder] { emit ladder->symbolChangeRequested(); }))
            << "the search ran its own event loop";
        // The dialogs are children of the shell. Finding exactly one also shows that the search
        // before it is gone and that a request doesn't open two.
        const QList<SymbolSearchDialog*> open = shell->findChildren<SymbolSearchDialog*>();
        EXPECT_EQ(open.size(), 1);
        if (open.size() != 1 || !open.first()->isVisible())
            return nullptr;
        return open.first();
    };
    // Empty text stands for cancelling; other text is typed and confirmed with Return. The
    // QPointer turns null once the deferred delete has run, which is how the test knows the dialog
    // is gone.
    const auto answer = [](const QPointer<SymbolSearchDialog>& dialog, const QString& typed) {
        if (typed.isEmpty()) {
            dialog->reject();
        } else {
            QTest::keyClicks(dialog->edit, typed);
            QTest::keyClick(dialog->edit, Qt::Key_Return);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << "an answered search goes";
    };

    QPointer<SymbolSearchDialog> search = openSearch(main);
    ASSERT_FALSE(search.isNull());
    // pickOnly tells the two uses of the dialog apart: false lets the pick go out on the bus, true
    // hands it to the asking ladder alone.
    EXPECT_FALSE(search->pickOnly) << "the main ladder's pick is published";
    EXPECT_EQ(main->symbol(), QStringLiteral("ES")) << "nothing moves before the answer";
    answer(search, QStringLiteral("nq"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(main->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(extra->symbol(), QStringLiteral("CL"));

    search = openSearch(extra);
    ASSERT_FALSE(search.isNull());
    EXPECT_TRUE(search->pickOnly) << "another ladder moves alone";
    answer(search, QStringLiteral("gc"));
    EXPECT_EQ(extra->symbol(), QStringLiteral("GC"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));

    search = openSearch(extra);
    ASSERT_FALSE(search.isNull());
    answer(search, QString());
    EXPECT_EQ(extra->symbol(), QStringLiteral("GC")) << "cancelled";
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));

    // The ladder closes while its search is open: the pick lands nowhere and nothing else moves.
    ads::CDockWidget* extraDock = nullptr;
    // The helper returned only the ladder, so its dock is looked up through the shell's record of
    // extra panels.
    for (const ExtraPanel& entry : shell->extraPanels)
        if (entry.window == extra)
            extraDock = entry.dock;
    ASSERT_NE(extraDock, nullptr);
    search = openSearch(extra);
    ASSERT_FALSE(search.isNull());
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, extraDock);
    // Here the ladder goes while the dialog is still up. The dialog belongs to the shell and
    // survives, so its answer "si" arrives for a ladder that no longer exists and must change
    // neither the bus nor the main ladder.
    closeForGood(extraDock);
    answer(search, QStringLiteral("si"));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(main->symbol(), QStringLiteral("NQ"));
}

TEST_F(LadderAndChartDocksTest, ExtraLaddersAreNamedCountedAndForgottenWhenTheirDockGoes)
{
    // No name is given, so the shell builds one from its counter: "domV2#1". The last argument
    // asks for the minimal ladder.
    ads::CDockWidget* first = shell->createExtraDomV2Dock(QStringLiteral("ES"), QString(), true);
    ads::CDockWidget* named = shell->createExtraDomV2Dock(QStringLiteral("NQ"), QStringLiteral("domV2-wall-NQ"), false);
    EXPECT_EQ(first->objectName(), QStringLiteral("domV2#1"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("DOM · ES"));
    EXPECT_FALSE(qobject_cast<DomV2Window*>(first->widget())->parts().trading.zorevavEnabled())
        << "a minimal ladder shows no trading";
    EXPECT_EQ(named->objectName(), QStringLiteral("domV2-wall-NQ"));
    // The named dock takes a number too although its name doesn't show it, so a third unnamed
    // ladder can't reuse one already spent.
    EXPECT_EQ(shell->extraCounter, 2);
    ASSERT_EQ(shell->extraPanels.size(), 2);
    EXPECT_EQ(shell->domWindows.size(), 2);

    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, first);
    closeForGood(first);
    // Deleting the dock must drop its record as well, or the list would keep a pointer to a dead
    // dock. The entry left over is NQ, so the right one went.
    ASSERT_EQ(shell->extraPanels.size(), 1);
    EXPECT_EQ(shell->extraPanels.first().symbol, QStringLiteral("NQ"));
}

TEST_F(LadderAndChartDocksTest, LaddersDrawOnlyThePaperBookOfTheirOwnSymbol)
{
    DomV2Window* main = mainLadder();
    // "A" is the first letter of "AAPL", so matching symbols by prefix would wrongly give this
    // ladder AAPL's orders and position.
    DomV2Window* letterA = extraLadder(QStringLiteral("A"));
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    PaperZorevavEngine* engine = shell->paperEngine;
    ASSERT_NE(engine, nullptr) << "wiring a ladder makes the paper engine";

    // The order names the contract ESZ5 while the ladder shows ES; the two must be matched by
    // market, not by equal text.
    engine->placeTicketOrder(QStringLiteral("ESZ5"), true, 2, 5000.0, false, false, 0, 0, 0.25);
    // The ladders draw the book after the engine's change has reached them, so each order is
    // landed before the counts are read.
    testing_support::landPaperBook(engine);
    EXPECT_EQ(main->parts().orders.workingOrders().size(), 1) << "ESZ5 is the ES contract";
    engine->placeTicketOrder(QStringLiteral("AAPL"), true, 1, 200.0, false, false, 0, 0, 0.01);
    testing_support::landPaperBook(engine);
    EXPECT_TRUE(letterA->parts().orders.workingOrders().isEmpty()) << "a ladder on A never shows AAPL's orders";
    EXPECT_EQ(main->parts().orders.workingOrders().size(), 1);

    testing_support::holdPaperPosition(*engine, QStringLiteral("ES"), 3, 5001.0);
    // Above the resting AAPL buy, so the print fills only the new order.
    testing_support::holdPaperPosition(*engine, QStringLiteral("AAPL"), 10, 201.0);
    EXPECT_EQ(main->parts().orders.position().qty, 3);
    EXPECT_EQ(letterA->parts().orders.position().qty, 0);

    // The main ladder takes the new symbol's book when the bus moves.
    shell->symbolBus->setSymbol(QStringLiteral("AAPL"));
    // The ladder now shows AAPL's 10 in place of ES's 3. The buy of 1 at 200 still rests because
    // the print came at 201, so one working order remains and the ESZ5 order is no longer listed.
    EXPECT_EQ(main->parts().orders.position().qty, 10);
    ASSERT_EQ(main->parts().orders.workingOrders().size(), 1);
    EXPECT_EQ(main->parts().orders.workingOrders().first().symbol, QStringLiteral("AAPL"));
}

TEST_F(LadderAndChartDocksTest, LadderRequestsReachThePaperRouteAndTheSessionLog)
{
    DomV2Window* ladder = mainLadder();
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    // Restarted after the ladder is open and the symbol set, so the recording holds just the
    // events of the requests below.
    testing_support::restartTestRecording();

    emit ladder->orderClickRequested(QStringLiteral("ES"), true, 2, 5000.0, 8, 4, 0.25, 1);
    const QList<PaperOrder> orders = shell->paperEngine->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(orders.size(), 1);
    EXPECT_DOUBLE_EQ(orders.first().price, 5000.0);

    // The cancel names the order by the engine's own id, read back from its book, as the click
    // returns nothing.
    emit ladder->cancelOrderRequested(qint64(orders.first().id));
    EXPECT_TRUE(shell->paperEngine->ordersFor(QStringLiteral("ES")).isEmpty());

    emit ladder->tradeQtyChanged(3);
    testing_support::setLadderArmed(*ladder, true);
    QStringList types;
    for (const SessionEvent& event : testing_support::recordedEvents())
        types << sessionEventTypeName(event.type);
    // The whole list is compared, so an extra event, a missing one or a changed order fails the
    // test. It also places qty_change at index 2, which the next check reads.
    EXPECT_EQ(types, (QStringList{"order_submit", "order_cancel", "qty_change", "arm"}));
    EXPECT_EQ(testing_support::recordedEvents()[2].detail, QStringLiteral("qty 3"));

    // The click's bracket of 8 and 4 ticks arms when the entry fills.
    emit ladder->orderClickRequested(QStringLiteral("ES"), true, 2, 5000.0, 8, 4, 0.25, 1);
    const QList<PaperOrder> protection = testing_support::protectionAfterFill(*shell->paperEngine, QStringLiteral("ES"));
    // With a tick of 0.25 and a buy filled at 5000, 8 ticks put the limit at 5000 + 2.00 = 5002
    // and 4 ticks put the stop at 5000 - 1.00 = 4999.
    EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "LMT"), 5002.0);
    EXPECT_DOUBLE_EQ(testing_support::protectionPrice(protection, "STP"), 4999.0);
}

TEST_F(LadderAndChartDocksTest, ChartFollowsThePaperBookOfItsContract)
{
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    // No ladder is opened in this test, so the engine is requested through the shell instead of
    // being read from its member.
    PaperZorevavEngine* engine = shell->ensurePaperEngine();

    testing_support::holdPaperPosition(*engine, QStringLiteral("ESZ5"), 2, 5000.0);
    EXPECT_EQ(chart->parts().overlays.trading.position().qty, 2);
    testing_support::holdPaperPosition(*engine, QStringLiteral("NQ"), 5, 18000.0);
    // Still 2 after 5 NQ were bought: the chart neither switches to the newest position nor adds
    // it up to 7.
    EXPECT_EQ(chart->parts().overlays.trading.position().qty, 2) << "another market leaves the chart alone";
}

TEST_F(LadderAndChartDocksTest, MainChartIsMadeOnceAndTheAnotherChartSlotStartsWithIt)
{
    shell->onAddAnotherChartV3();
    ads::CDockWidget* chart = shell->panelState->singletonDocks.value(QStringLiteral("chartCanvas"));
    ASSERT_NE(chart, nullptr) << "on a fresh window the first chart is the main one";
    EXPECT_EQ(chart->objectName(), QStringLiteral("chartCanvasV3"));
    EXPECT_TRUE(shell->extraPanels.isEmpty());

    shell->onAddChartCanvasV3Panel();
    // The second request must find the dock already there. A new one would take over the slot and
    // leave the first without an owner.
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("chartCanvas")), chart);
    EXPECT_FALSE(chart->isClosed());

    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->onAddAnotherChartV3();
    ASSERT_EQ(shell->extraPanels.size(), 1);
    EXPECT_EQ(shell->extraPanels.first().kind, QStringLiteral("chartV3"));
    // The number is 1 although this is the second chart, so the main chart doesn't use up a number
    // of the extra panels.
    EXPECT_EQ(shell->extraPanels.first().dock->objectName(), QStringLiteral("chartV3extra#1"));
    EXPECT_EQ(shell->extraPanels.first().title, QStringLiteral("Chart · NQ"));
}

TEST_F(LadderAndChartDocksTest, PanelsWithoutTheirOwnSlotOpenAsOnePlaceholderDock)
{
    // Panels are opened by the name of their command, and the result tells whether that name is
    // known; the made-up name below gives false.
    EXPECT_TRUE(runPanelOpener(shell.get(), "onAddAutoDuzaPanel"));
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QStringLiteral("autoDuza"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("auto-duza-panel"));
    // The English title is kept as a property of the dock, so it can be read whatever language the
    // visible title is in.
    EXPECT_EQ(dock->property("i18nEnglish").toString(), QStringLiteral("Auto Duza"));
    EXPECT_NE(qobject_cast<AutoDuzaWindow*>(dock->widget()), nullptr);

    // This closes the dock without deleting it, so the next request has a hidden dock to bring
    // back and the pointer compared below stays valid.
    dock->toggleView(false);
    EXPECT_TRUE(runPanelOpener(shell.get(), "onAddAutoDuzaPanel"));
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("autoDuza")), dock) << "surfaced, not made again";
    EXPECT_FALSE(dock->isClosed());

    EXPECT_FALSE(runPanelOpener(shell.get(), "onAddNoSuchThingPanel"));
    // Checked before opening, so that the dock found afterwards must come from this request. Here
    // the slot key and the object name are the same text, while Auto Duza uses two different ones.
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("put-call-ratio-panel")), nullptr);
    runPanelOpener(shell.get(), "onAddPutCallRatioPanel");
    ASSERT_NE(shell->panelState->singletonDocks.value(QStringLiteral("put-call-ratio-panel")), nullptr);
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("put-call-ratio-panel"))->objectName(),
              QStringLiteral("put-call-ratio-panel"));
}

} // namespace
} // namespace veltrane
