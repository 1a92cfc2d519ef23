/*
 * Stores two bars each for NQ and CL in a real engine, opens the volume profile through the
 * shell's add-panel slot, and reads symbol, total volume and last price off the window inside the
 * resulting dock. A symbol set on the shell's bus must then carry the open window over to the
 * other symbol's bars. The bars go in before the panel opens, so its figures can be read as soon
 * as the slot returns.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellPanelState.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "profiles/VolumeProfileWindow.h"
#include "shell/PanelKinds.h"
#include "ui/Fnv1a64.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

// The shell on a real engine, whose bars registry the bar feed fills in the terminal.
class VolumeProfileDockTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    }

    void TearDown() override
    {
        // The shell holds a pointer to the engine member, so it goes first, while the engine still
        // lives.
        shell.reset();
        ShellFixture::TearDown();
    }

    void storeBars(const QString& symbol, double low, double volume)
    {
        // Both bars carry the full volume, so the window's total is twice it: 30 gives 60 for NQ,
        // 5 gives 10 for CL. The later bar's low + 2.5 is the last price, 72.5 for CL.
        const std::vector<EngineBar> bars{{1'772'700'000, low, low + 4, low, low + 2, volume, 0, 0},
                                          {1'772'700'060, low + 1, low + 3, low + 1, low + 2.5, volume, 0, 0}};
        engine.ingestBars(fnv1a64(symbol), bars);
    }

    EngineHandle engine;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(VolumeProfileDockTest, AddPanelOpensTheProfileOnTheShellsEngineAndBus)
{
    storeBars(QStringLiteral("NQ"), 18000, 30);
    storeBars(QStringLiteral("CL"), 70, 5);
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    ASSERT_TRUE(callAddPanelSlot(shell->addPanelSlotHosts(), "onAddVolumeProfilePanel"));

    const PanelKind* kind = findPanelKind(QStringLiteral("VolumeProfile"));
    ASSERT_NE(kind, nullptr);
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(panelKindDockKey(*kind));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->objectName(), QStringLiteral("volume-profile-panel"));
    auto* window = qobject_cast<VolumeProfileWindow*>(dock->widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->engine(), &engine);
    ASSERT_NE(window->symbolBus(), nullptr);
    EXPECT_EQ(window->symbolBus()->symbol(), shell->symbolBus->symbol())
        << "its dock's group bus, in group 1 on the active symbol";
    EXPECT_EQ(window->symbol(), QStringLiteral("NQ"));
    EXPECT_DOUBLE_EQ(window->totalVolume(), 60);

    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    EXPECT_EQ(window->symbol(), QStringLiteral("CL"));
    EXPECT_DOUBLE_EQ(window->totalVolume(), 10);
    EXPECT_DOUBLE_EQ(window->lastPrice(), 72.5);
}

} // namespace
} // namespace veltrane
