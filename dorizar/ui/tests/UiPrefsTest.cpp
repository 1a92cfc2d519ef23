/*
 * Puts values in the settings store, directly or through the preference setters, and checks what
 * the readers return. The setters write to the store behind the caller, so a test calls
 * waitForSettingsBehind before it looks in the store itself.
 */
#include "ui/UiPrefs.h"

#include "services/SettingsBehind.h"

#include "StyleTestSupport.h"

#include <QSettings>
#include <QVariant>

namespace veltrane {
namespace {

using test::StyleFixture;

class UiPrefsTest : public StyleFixture {};

struct TextScaleCase {
    const char* name;
    QVariant stored; // invalid: key left unset
    double expected;
};

TEST_F(UiPrefsTest, TextScaleIsClampedToTheSupportedRange)
{
    // The range runs from 0.85 to 1.6. Text such as "big" converts to 0 and is raised to 0.85,
    // while "nan" converts to a real NaN, which no comparison with the bounds can catch, so it has
    // to fall back to 1.0 by a check of its own.
    const TextScaleCase cases[] = {
        {"unset", QVariant(), 1.0},
        {"above range", QVariant(2.0), 1.6},
        {"below range", QVariant(0.5), 0.85},
        {"inside range", QVariant(1.25), 1.25},
        {"upper bound", QVariant(1.6), 1.6},
        {"not a number text", QVariant(QStringLiteral("nan")), 1.0},
        {"garbage text", QVariant(QStringLiteral("big")), 0.85},
    };
    for (const TextScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        // Without this the value of an earlier case would still be stored when a case needs the
        // key unset.
        settings.remove(QLatin1String(kTextScaleKey));
        if (c.stored.isValid())
            settings.setValue(QLatin1String(kTextScaleKey), c.stored);
        settings.sync();
        EXPECT_DOUBLE_EQ(uiTextScale(), c.expected);
    }
}

TEST_F(UiPrefsTest, FlagsDefaultToOffAndAreReadAfreshEachCall)
{
    EXPECT_FALSE(minimalModeEnabled());
    EXPECT_FALSE(hideTradeModeLabels());
    EXPECT_FALSE(streamLiveLabelEnabled());

    testing_support::TestSettings settings;
    settings.setValue(QLatin1String(kMinimalModeKey), true);
    settings.setValue(QLatin1String(kStreamLiveLabelKey), true);
    EXPECT_TRUE(minimalModeEnabled());
    EXPECT_TRUE(streamLiveLabelEnabled());

    setStreamLiveLabelEnabled(false);
    // The new value must be readable at once, before the write behind has reached the store.
    EXPECT_FALSE(streamLiveLabelEnabled());
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().contains(QLatin1String(kStreamLiveLabelKey))) << "written, not removed";
}

TEST_F(UiPrefsTest, HiddenTradeModeLabelsBecomeTwoEnDashes)
{
    EXPECT_EQ(tradeModeLabel(QStringLiteral("PAPER")), QStringLiteral("PAPER"));

    setHideTradeModeLabels(true);
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QLatin1String(kHideTradeModeLabelsKey)).toBool());
    EXPECT_EQ(tradeModeLabel(QStringLiteral("PAPER")), QStringLiteral("\u2013\u2013"));

    setHideTradeModeLabels(false);
    EXPECT_EQ(tradeModeLabel(QStringLiteral("LIVE")), QStringLiteral("LIVE"));
}

TEST_F(UiPrefsTest, StreamLiveLabelActiveIsTheAppliedStateNotTheSetting)
{
    testing_support::TestSettings().setValue(QLatin1String(kStreamLiveLabelKey), true);
    // The stored key is already true here, so a reader that looked at the setting would fail.
    EXPECT_FALSE(streamLiveLabelActive());
    setStreamLiveLabelActive(true);
    EXPECT_TRUE(streamLiveLabelActive());
    // Not tied to the stored key, so it is put back by hand for the tests that follow.
    setStreamLiveLabelActive(false);
}

} // namespace
} // namespace veltrane
