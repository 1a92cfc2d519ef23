/*
 * Writes raw values under the ladder's settings keys and checks what DomSymbolSettings makes of
 * them when it reads them back. Numbers kept per symbol have the symbol at the end of their key,
 * so one symbol's choice must not show up under another. Stored values are not taken on trust: one
 * that is out of range, off the list or not a number gives a usable value instead. The fixture's
 * store() puts values in directly, which lets the tests plant ones the write methods are not used
 * for.
 */
#include "DomTestSupport.h"

#include "dom/DomLadderSettings.h"
#include "dom/DomSymbolSettings.h"

namespace veltrane {
namespace {

using testing_support::DomFixture;

class DomSymbolSettingsTest : public DomFixture {};

TEST_F(DomSymbolSettingsTest, ASymbolsStoredNumbersReadBackWithinTheirSets)
{
    struct Case {
        const char* name;
        // An invalid QVariant means that nothing is stored under the key, which differs from
        // storing a zero.
        QVariant group;
        QVariant minutes;
        QVariant brick;
        int expectedGroup;
        int expectedMinutes;
        double expectedBrick;
    };
    // The fallbacks are a group of 1, one minute and a brick of 0. Minutes of 2 and a brick of 3
    // lie between accepted values, yet they fall back instead of moving to a neighbour.
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, 1, 1, 0},
        {"what it can take", 4, 3, 2, 4, 3, 2},
        {"a group under one, minutes and a brick off the list", 0, 2, 3, 1, 1, 0},
        {"a negative group and the largest brick", -4, 5, 4, 1, 5, 4},
        {"text", QStringLiteral("wide"), QStringLiteral("five"), QStringLiteral("big"), 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since a case that stores nothing would otherwise read the numbers
        // of the one before.
        testing_support::TestSettings().clear();
        if (c.group.isValid()) store(QStringLiteral("dom/tick_group/ES"), c.group);
        if (c.minutes.isValid()) store(QStringLiteral("dom/fp_tf/ES"), c.minutes);
        if (c.brick.isValid()) store(QStringLiteral("dom/fp_brick/ES"), c.brick);
        const DomSymbolSettings read = DomSymbolSettings::read(QStringLiteral("ES"));
        EXPECT_EQ(read.tickGroup(), c.expectedGroup) << c.name;
        EXPECT_EQ(read.footprintMinutes(), c.expectedMinutes) << c.name;
        EXPECT_DOUBLE_EQ(read.footprintBrick(), c.expectedBrick) << c.name;
    }
}

TEST_F(DomSymbolSettingsTest, WrittenNumbersAreTheSymbolsOwn)
{
    DomSymbolSettings::writeTickGroup(QStringLiteral("NQ"), 8);
    DomSymbolSettings::writeFootprintMinutes(QStringLiteral("NQ"), 5);
    const DomSymbolSettings nq = DomSymbolSettings::read(QStringLiteral("NQ"));
    EXPECT_EQ(nq.tickGroup(), 8);
    EXPECT_EQ(nq.footprintMinutes(), 5);
    // ES was never written, so it has to read the defaults and not the 8 and 5 just stored for NQ.
    const DomSymbolSettings es = DomSymbolSettings::read(QStringLiteral("ES"));
    EXPECT_EQ(es.tickGroup(), 1);
    EXPECT_EQ(es.footprintMinutes(), 1);
}

TEST_F(DomSymbolSettingsTest, TheFeelReadsIntoTheLaddersSettingsWithTheStyleInRange)
{
    struct Case {
        const char* name;
        int storedStyle;
        int expectedStyle;
    };
    // A style outside the range goes to its nearer end: 7 becomes the last style and -1 the first.
    // That differs from the minutes and bricks above, which fall back to a default.
    for (const Case& c : {Case{"a style past the last", 7, kReconTapeComets},
                          Case{"a style under the first", -1, kReconTapePhosphorEtch},
                          Case{"a style it has", kReconTapePhosphorEtch, kReconTapePhosphorEtch}}) {
        store(QStringLiteral("dom/rtape/style"), c.storedStyle);
        store(QStringLiteral("dom/feel/tape_paced_fade"), true);
        store(QLatin1String(DomSymbolSettings::kKeepCenteredKey), true);
        // Fresh settings for each case, so a style read earlier cannot pass for the one read now.
        DomLadderSettings settings;
        DomSymbolSettings::readFeelInto(settings);
        EXPECT_EQ(settings.reconTapeStyle, c.expectedStyle) << c.name;
        EXPECT_TRUE(settings.tapePacedFade) << c.name;
        EXPECT_TRUE(settings.keepCentered) << c.name;
    }
}

} // namespace
} // namespace veltrane
