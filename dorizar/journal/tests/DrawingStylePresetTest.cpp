/*
 * Checks how drawing style presets and the name of the active style go into the settings and come
 * back. The tests write through the save functions, or put raw text under the presets key, and
 * read it back through the loaders. A write may still be pending when the call returns, so a test
 * that opens the settings directly calls waitForSettingsBehind first, while the loaders are
 * expected to see the new value at once.
 */
#include "journal/DrawingStylePreset.h"
#include "services/SettingsBehind.h"

#include "IsolatedHomeFixture.h"
#include "JournalTestSupport.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::journalApp;

class DrawingStylePresetTest : public testing_support::IsolatedHomeFixture {
protected:
    DrawingStylePresetTest() { journalApp(); }

    static void storeText(const char* text)
    {
        // Goes round saveDrawingStylePresets, so a test can store text that the save function
        // would not produce.
        writeSettingBehind(QLatin1String(kDrawingStylePresetsKey), QString::fromUtf8(text));
    }
};

TEST_F(DrawingStylePresetTest, NothingStoredMeansNoPresetsAndTheHouseStyle)
{
    EXPECT_TRUE(loadDrawingStylePresets().isEmpty());
    EXPECT_TRUE(activeDrawingStyle().isEmpty());
}

TEST_F(DrawingStylePresetTest, SavedListsComeBackEqualInOrderDuplicatesIncluded)
{
    // Two presets share a name and differ in the other fields, so merging by name or sorting would
    // break the equality below.
    const QList<DrawingStylePreset> presets{
        {QStringLiteral("Bold"), 4, 3, 0},
        {QStringLiteral("Dashed"), -1, 0, 1},
        {QStringLiteral("Bold"), 7, 2, 2},
    };
    saveDrawingStylePresets(presets);
    EXPECT_EQ(loadDrawingStylePresets(), presets);
    waitForSettingsBehind();
    const QString stored = testing_support::TestSettings().value(QLatin1String(kDrawingStylePresetsKey)).toString();
    EXPECT_FALSE(stored.contains(QLatin1Char('\n'))) << "one compact line";
    EXPECT_TRUE(stored.startsWith(QLatin1String("[{")));

    saveDrawingStylePresets({});
    waitForSettingsBehind();
    // Saving an empty list writes an empty array over the old presets.
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kDrawingStylePresetsKey)).toString(), QStringLiteral("[]"));
    EXPECT_TRUE(loadDrawingStylePresets().isEmpty());
}

TEST_F(DrawingStylePresetTest, UnreadableEntriesAreSkippedAndMissingFieldsTakeTheirDefaults)
{
    // Text that is not an array gives an empty list. The third case has five entries and keeps
    // just the last, whose absent fields become -1, 0 and 0.
    const struct {
        const char* name;
        const char* stored;
        QList<DrawingStylePreset> expected;
    } cases[] = {
        {"not json", "{{{", {}},
        {"an object, not an array", "{\"name\":\"A\"}", {}},
        {"numbers, strings and nameless objects", "[3,\"x\",{\"colorIndex\":2},{\"name\":\"\"},{\"name\":\"A\"}]",
         {{QStringLiteral("A"), -1, 0, 0}}},
        {"fields given", "[{\"name\":\"B\",\"colorIndex\":5,\"lineWidth\":2,\"lineStyle\":1}]",
         {{QStringLiteral("B"), 5, 2, 1}}},
    };
    for (const auto& c : cases) {
        storeText(c.stored);
        EXPECT_EQ(loadDrawingStylePresets(), c.expected) << c.name;
    }
}

TEST_F(DrawingStylePresetTest, TheActiveStyleIsStoredByName)
{
    setActiveDrawingStyle(QStringLiteral("Bold"));
    EXPECT_EQ(activeDrawingStyle(), QStringLiteral("Bold"));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kDrawingActiveStyleKey)).toString(), QStringLiteral("Bold"));
    setActiveDrawingStyle(QString());
    EXPECT_TRUE(activeDrawingStyle().isEmpty());
}

} // namespace
} // namespace veltrane
