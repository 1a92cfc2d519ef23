#include "selftest/PresetWorkspaceMode.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(PresetWorkspaceModeTest, OnlyLaunchAndCatalogueIdsAreAccepted)
{
    struct Case {
        const char* id;
        bool accepted;
    };
    const Case cases[] = {
        {"launch", true},       {"flight-deck", true}, {"minimal", true},       {"", false},
        {"Flight-Deck", false}, {"no-such-desk", false}, {"../../etc/x", false}, {"flight-deck/..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(presetWorkspaceIdAccepted(QString::fromLatin1(c.id)), c.accepted);
    }
}

// Without a path the picture lands beside the run, never in a fixed folder of another machine.
TEST(PresetWorkspaceModeTest, ThePictureGoesWhereAskedOrIntoTheWorkingFolder)
{
    EXPECT_EQ(presetWorkspacePicture(QStringLiteral("flight-deck"), {}), QStringLiteral("preset_flight-deck.png"));
    EXPECT_EQ(presetWorkspacePicture(QStringLiteral("launch"), {}), QStringLiteral("preset_launch.png"));
    EXPECT_EQ(presetWorkspacePicture(QStringLiteral("flight-deck"), QStringLiteral("/tmp/out/a.png")),
              QStringLiteral("/tmp/out/a.png"));
}

// Refused before any window exists: no application object is needed to get the 1.
TEST(PresetWorkspaceModeTest, AnUnknownIdFailsWithoutLayingOutAnything)
{
    EXPECT_EQ(runPresetWorkspaceMode(nullptr, QStringLiteral("no-such-desk")), 1);
}

} // namespace
} // namespace veltrane
