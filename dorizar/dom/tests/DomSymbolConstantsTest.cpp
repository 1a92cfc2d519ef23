// What the ladder derives from its symbol's kind.
#include "dom/DomSymbolConstants.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Asks forSymbol directly, with no window or book, so the values depend on the symbol's text
// alone.
TEST(DomSymbolConstants, EachKindOfSymbolGetsItsClusterGridAndThresholds)
{
    struct Case {
        const char* symbol;
        bool crypto;
        int gridTicks;
        int fadePrints;
        double bigVolume;
    };
    // ES and NQ have thresholds of their own, while CL shows what another future gets. The two
    // crypto names, one with a dash and one without, must both be recognised and then share the
    // same values.
    const Case cases[] = {
        {"ES", false, 1, 100, 275},
        {"NQ", false, 4, 100, 35},
        {"CL", false, 4, 200, 25},
        {"BTC-PERP", true, 1, 200, 0},
        {"ETHUSDT", true, 1, 200, 0},
    };
    for (const Case& c : cases) {
        const DomSymbolConstants constants = DomSymbolConstants::forSymbol(QString::fromLatin1(c.symbol));
        EXPECT_EQ(constants.isCrypto, c.crypto) << c.symbol;
        EXPECT_EQ(constants.clusterGridTicks, c.gridTicks) << c.symbol;
        EXPECT_EQ(constants.fadePrints, c.fadePrints) << c.symbol;
        EXPECT_DOUBLE_EQ(constants.clusterBigVolume, c.bigVolume) << c.symbol;
        // The stale factor and the smallest print are the same for every case here, so they are
        // not columns of the table.
        EXPECT_EQ(constants.clusterStaleFactor, 10) << c.symbol;
        EXPECT_DOUBLE_EQ(constants.clusterMinPrint, 0) << c.symbol;
    }
}

} // namespace
} // namespace veltrane
