// The world map as the shell opens it: its clicks load onto the terminal's symbol bus,
// except while an armed ladder, which follows that bus, would change instrument under it.
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"
#include "panels/worldmap/WorldMapWindow.h"
#include "shell/ShellPanelState.h"

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class WorldMapShellTest : public testing_support::SkippedStartupShellFixture {};

TEST_F(WorldMapShellTest, TheMapsLoadsWaitWhileTheLadderIsArmed)
{
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->onAddDomV2Panel();
    shell->onAddWorldMapPanel();
    DomV2Window* ladder = shell->tradeDockState->domV2Window;
    WorldMapWindow* map = shell->panelState->worldMapWindow;
    ASSERT_NE(ladder, nullptr);
    ASSERT_NE(map, nullptr);

    testing_support::setLadderArmed(*ladder, true);
    ASSERT_TRUE(ladder->isArmed());
    EXPECT_FALSE(map->loadSymbol(QStringLiteral("EWG")));
    EXPECT_EQ(shell->symbolBus->symbol(), QLatin1String("ES"));
    EXPECT_EQ(ladder->symbol(), QLatin1String("ES"));
    EXPECT_FALSE(map->statusLine.isEmpty());

    testing_support::setLadderArmed(*ladder, false);
    EXPECT_TRUE(map->loadSymbol(QStringLiteral("EWG")));
    EXPECT_EQ(shell->symbolBus->symbol(), QLatin1String("EWG"));
    EXPECT_EQ(ladder->symbol(), QLatin1String("EWG"));
}

} // namespace
} // namespace veltrane
