#include "selftest/GameFilmShotMode.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

struct ShotPathCase {
    const char* base;
    const char* suffix;
    const char* picture;
    const char* report;
};

TEST(GameFilmShotModeTest, RenderPathsPutTheirSuffixBeforeThePngEnding)
{
    const ShotPathCase cases[] = {
        {"/out/gamefilm.png", "_ready", "/out/gamefilm_ready.png", "/out/gamefilm.txt"},
        {"/out/gamefilm.png", "", "/out/gamefilm.png", "/out/gamefilm.txt"},
        {"/out/gamefilm", "_blind", "/out/gamefilm_blind.png", "/out/gamefilm.txt"},
        {"/out/shot.PNG", "_depth", "/out/shot.PNG_depth.png", "/out/shot.PNG.txt"},
    };
    for (const ShotPathCase& c : cases) {
        EXPECT_EQ(gameFilmShotPath(QString::fromLatin1(c.base), QString::fromLatin1(c.suffix)), QString::fromLatin1(c.picture))
            << c.base << c.suffix;
        EXPECT_EQ(gameFilmShotReportPath(QString::fromLatin1(c.base)), QString::fromLatin1(c.report)) << c.base;
    }
}

} // namespace
} // namespace veltrane
