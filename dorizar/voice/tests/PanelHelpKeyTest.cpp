/*
 * Checks the mapping from a panel's object name to its help key, one table row per name, with an
 * empty key where no rule matches.
 */
#include "voice/PanelHelpKey.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The order of the rules shows in the results: time-and-sales-panel gives tape because exact names
// win over cutting off -panel, and domV2#3 matches by prefix, so the instance number doesn't
// matter.
TEST(PanelHelpKeyTest, ExactNamesThenTheSuffixThenThePrefixes)
{
    const struct {
        const char* objectName;
        const char* key;
    } cases[] = {
        {"time-and-sales-panel", "tape"},
        {"dom-v2-panel", "dom-v2"},
        {"engine-ffi-diagnostics", "engine-diagnostics"},
        {"chartGrid", "chart-grid"},
        {"recon-tape-panel", "recon-tape"},
        {"watchlist-panel", "watchlist"},
        {"scanner-panel", "scanner"},  // the suffix rule comes before the prefixes
        {"scanner-gappers", "movers-scanner"},
        {"domV2#3", "dom-v2"},
        {"chartV3extra#1", "chart"},
        {"gameFilm#2", "game-film"},
        {"gexExtra#4", "gex-profile"},
        {"chartCanvasV3", "chart"},
        {"voice-dock", "voice"},
        {"patternMemory", "pattern-memory"},
        {"windTunnel", "wind-tunnel"},
        {"engine-diagnostics", ""},
        {"ChartGrid", ""},  // case-sensitive
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panelHelpKey(QString::fromLatin1(c.objectName)), QString::fromLatin1(c.key)) << c.objectName;
}

} // namespace
} // namespace veltrane
