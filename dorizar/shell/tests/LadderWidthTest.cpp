/*
 * Opens a ladder through a preset and through an Add Panel slot, then checks that it starts at
 * least as wide as its minimum size hint and stays so while five more panels are docked. The hint
 * is read once after opening and serves as the floor for the later checks. Short waits come before
 * the width checks so that pending layout work can run first.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QSplitter>
#include <QTest>

#include <functional>

namespace veltrane {
namespace {

using LadderWidthTest = testing_support::SkippedStartupShellFixture;

// Searches from the back, where the latest panel is, and passes over entries whose window is gone
// or is not a ladder. Null when none is left.
DomV2Window* newestExtraLadder(const MainShellWindow& shell)
{
    for (auto it = shell.extraPanels.crbegin(); it != shell.extraPanels.crend(); ++it)
        if (auto* ladder = qobject_cast<DomV2Window*>(it->window.data()))
            return ladder;
    return nullptr;
}

TEST_F(LadderWidthTest, EveryRoadOpensALadderWideEnoughForItsColumnsAndDocksBesideGiveWay)
{
    struct Road {
        const char* name;
        std::function<DomV2Window*(MainShellWindow&)> open;
    };
    const Road roads[] = {
        {"the crypto desk",
         [](MainShellWindow& shell) {
             shell.applyPreset(QStringLiteral("crypto-duza"));
             return shell.tradeDockState->domV2Window.data();
         }},
        {"Add Panel, Minimal DOM",
         [](MainShellWindow& shell) {
             shell.onAddMinimalDomV2();
             return newestExtraLadder(shell);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->symbolBus->setSymbol(QStringLiteral("BTC-PERP"));
        shell->resize(1600, 900);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        DomV2Window* ladder = road.open(*shell);
        ASSERT_NE(ladder, nullptr);
        const int needed = ladder->minimumSizeHint().width();
        // Without this floor a hint of 0 would let the width checks pass on any ladder.
        ASSERT_GT(needed, 400) << "price, size and order columns";
        QTest::qWait(50);
        EXPECT_GE(ladder->width(), needed) << "opened";

        // Panels added beside it take their room from the others.
        for (void (MainShellWindow::*add)() : {&MainShellWindow::onAddOrderEntryPanel, &MainShellWindow::onAddPositionsPanel,
                                               &MainShellWindow::onAddOrdersPanel, &MainShellWindow::onAddWatchlistPanel,
                                               &MainShellWindow::onAddTimeSalesPanel}) {
            (shell.get()->*add)();
            QTest::qWait(20);
            EXPECT_GE(ladder->width(), needed) << "squeezed";
        }
        for (const QSplitter* splitter : shell->dockManager->findChildren<QSplitter*>())
            EXPECT_GE(splitter->handleWidth(), 5);
        // Destroys this shell before the next road builds its own.
        shell.reset();
    }
}

} // namespace
} // namespace veltrane
