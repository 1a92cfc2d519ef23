/*
 * Drives a shell through its presets, symbol bus and panel openers, then reads back what the
 * ladder docks and the order ticket show. Ladder titles must end in " · " and the symbol, and the
 * tab label's elide mode must cut the end of the title that can be spared. Symbols are set on the
 * bus before panels open, so each test knows what a new panel should start on.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"
#include "zorevav/OrderEntryWindow.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <DockWidgetTab.h>
#include <ElidingLabel.h>

namespace veltrane {
namespace {

using DockTitlesTest = testing_support::SkippedStartupShellFixture;

// Pairs each open dock with the ladder inside it. The cast gives null for docks holding other
// widgets, and closed docks are skipped because the manager's map can still list them.
QList<std::pair<ads::CDockWidget*, DomV2Window*>> openLadders(const MainShellWindow& shell)
{
    QList<std::pair<ads::CDockWidget*, DomV2Window*>> ladders;
    for (ads::CDockWidget* dock : shell.dockManager->dockWidgetsMap()) {
        if (auto* ladder = qobject_cast<DomV2Window*>(dock->widget()); ladder && !dock->isClosed())
            ladders.append({dock, ladder});
    }
    return ladders;
}

TEST_F(DockTitlesTest, EveryLadderOfTheCryptoDeskIsTitledWithTheSymbolItShows)
{
    // Starts on ES so that BTC-PERP on a ladder can't be left over from the bus; it has to come
    // from applying the preset.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->applyPreset(QStringLiteral("crypto-duza"));
    testing_support::deliverQueuedCalls();
    const auto ladders = openLadders(*shell);
    // Without this an empty list would skip the loop and the test would pass having checked
    // nothing.
    ASSERT_FALSE(ladders.isEmpty());
    for (const auto& [dock, ladder] : ladders) {
        EXPECT_EQ(ladder->symbol(), QStringLiteral("BTC-PERP")) << dock->objectName().toStdString();
        EXPECT_TRUE(dock->windowTitle().endsWith(QStringLiteral(" · BTC-PERP")))
            << dock->windowTitle().toStdString();
    }
}

TEST_F(DockTitlesTest, TheTicketOpensOnItsGroupsSymbolAndFollowsIt)
{
    shell->symbolBus->setSymbol(QStringLiteral("BTC-PERP"));
    shell->onAddOrderEntryPanel();
    OrderEntryWindow* ticket = shell->tradeDockState->orderEntryWindow;
    ASSERT_NE(ticket, nullptr);
    EXPECT_EQ(ticket->currentSymbol(), QStringLiteral("BTC-PERP"));
    // The ticket already open must follow: the same object is read straight after the bus changes,
    // with no event loop run between.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(ticket->currentSymbol(), QStringLiteral("NQ"));
}

TEST_F(DockTitlesTest, ANarrowTabCutsTheTitleAndKeepsTheSymbol)
{
    shell->symbolBus->setSymbol(QStringLiteral("BTC-PERP"));
    shell->onAddDomV2Panel();
    ads::CDockWidget* ladderDock = shell->openExtraDomV2(false);
    ASSERT_NE(ladderDock, nullptr);
    shell->onAddOrderEntryPanel();
    struct Case {
        const char* name;
        ads::CDockWidget* dock;
        Qt::TextElideMode mode;
    };
    // ElideLeft drops the start of the text, so the " · BTC-PERP" at the end survives in a narrow
    // tab. ElideRight drops the end, which suits a title with no symbol there.
    const Case cases[] = {
        {"a ladder keeps its symbol", ladderDock, Qt::ElideLeft},
        {"a title without a symbol keeps its start", shell->dockManager->findDockWidget(QStringLiteral("order-entry-panel")),
         Qt::ElideRight},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.dock, nullptr) << c.name;
        auto* label = c.dock->tabWidget()->findChild<ads::CElidingLabel*>();
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->elideMode(), c.mode) << c.name << ": " << c.dock->windowTitle().toStdString();
    }
    // A ladder moved off its symbol keeps the rule with its new title.
    shell->retargetDomWindow(qobject_cast<DomV2Window*>(ladderDock->widget()), QStringLiteral("NQ"));
    EXPECT_TRUE(ladderDock->windowTitle().endsWith(QStringLiteral(" · NQ")));
    EXPECT_EQ(ladderDock->tabWidget()->findChild<ads::CElidingLabel*>()->elideMode(), Qt::ElideLeft);
}

} // namespace
} // namespace veltrane
