// The narration's tape lane in the shell: prints published on the trade bus for the active
// symbol reach the lane through the wiring the start-up makes.
#include "shell/MainShellWindow.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "voice/ShipWatch.h"

#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class NarrationTapeWiringTest : public testing_support::StreamSourcesShellFixture {};

TEST_F(NarrationTapeWiringTest, TheActiveSymbolsBigPrintsOnTheBusBecomeTapeEvents)
{
    giveShellItsSources();
    shell->symbolBus->setSymbol(QStringLiteral("ESZ5"));
    shell->wireNarration();
    ASSERT_TRUE(shell->shipWatch);
    EXPECT_TRUE(shell->shipWatch->tapeLaneActive());

    // Untimed prints are judged one by one: 150 lots are a block, 149 and other symbols are not.
    drainThroughBus({{QStringLiteral("ESZ5"), 5000.25, 150, true, 0},
                     {QStringLiteral("ESZ5"), 5000.50, 149, false, 0},
                     {QStringLiteral("NQZ5"), 21000.00, 500, true, 0}});
    EXPECT_EQ(shell->shipWatch->tapeEventsSeen(), 1);

    shell->symbolBus->setSymbol(QStringLiteral("MNQZ5"));
    EXPECT_FALSE(shell->shipWatch->tapeLaneActive()) << "the lane follows the symbol";
    drainThroughBus({{QStringLiteral("MNQZ5"), 21000.00, 900, true, 0}});
    EXPECT_EQ(shell->shipWatch->tapeEventsSeen(), 1);
}

} // namespace
} // namespace veltrane
