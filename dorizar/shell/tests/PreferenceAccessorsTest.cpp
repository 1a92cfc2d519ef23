/*
 * Writes raw text into the settings store and reads it back through the preference accessors, so
 * the parsing of stored text and the fallback for a missing key are checked together. The store is
 * cleared before a case because the cases of one test share it. The defaults registry is compared
 * as well, which keeps it in step with what the accessors fall back to.
 */
#include "settings/AlertPrefs.h"
#include "settings/Preferences.h"

#include "IsolatedHomeFixture.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

class PreferenceAccessorsTest : public testing_support::IsolatedHomeFixture {};

// The shell's alert handling and fresh-window chart: absent reads true, a stored "false" false.
TEST_F(PreferenceAccessorsTest, AlertAndChartSwitchesDefaultOnAndReadStoredText)
{
    const struct {
        const char* key;
        bool (*read)();
    } accessors[] = {
        {kAlertAudioKey, alertAudioEnabled},
        {kAlertPopFrontKey, alertPopFront},
        {kAutoOpenChartKey, autoOpenChart},
    };
    const struct {
        const char* name;
        std::optional<QString> stored;
        bool expected;
    } cases[] = {
        {"absent", std::nullopt, true},
        {"text false", QStringLiteral("false"), false},
        {"text true", QStringLiteral("true"), true},
    };
    for (const auto& accessor : accessors) {
        for (const auto& c : cases) {
            testing_support::TestSettings settings;
            settings.clear();
            if (c.stored)
                settings.setValue(QLatin1String(accessor.key), *c.stored);
            EXPECT_EQ(accessor.read(), c.expected) << accessor.key << ' ' << c.name;
            // Also runs while "false" is stored: the registry reports the default, not the current
            // value.
            EXPECT_EQ(prefDefaultsRegistry().value(QLatin1String(accessor.key)), QVariant(true)) << accessor.key;
        }
    }
}

TEST_F(PreferenceAccessorsTest, MarqueeDefaultsOnlyWhenTheKeyIsAbsent)
{
    const struct {
        const char* name;
        std::optional<QString> stored;
        QStringList expected;
    } cases[] = {
        {"absent", std::nullopt, {"ES", "NQ", "RTY", "YM", "BTC", "VIX"}},
        {"stored empty", QStringLiteral(""), {}},
        {"stored list", QStringLiteral(" cl, ,gc,CL"), {"CL", "GC", "CL"}},
    };
    // The last row splits at its commas into " cl", " ", "gc" and "CL"; trimming and upper-casing
    // give CL, GC and CL. The blank piece is dropped, the repeat is kept.
    for (const auto& c : cases) {
        testing_support::TestSettings settings;
        settings.clear();
        // A stored empty string means no symbols and must not bring the defaults back.
        if (c.stored)
            settings.setValue(QLatin1String(kMarqueeSymbolsKey), *c.stored);
        EXPECT_EQ(marqueeSymbols(), c.expected) << c.name;
        EXPECT_EQ(prefDefaultsRegistry().value(QLatin1String(kMarqueeSymbolsKey)).toString(),
                  QStringLiteral("ES,NQ,RTY,YM,BTC,VIX"))
            << c.name;
    }
}

} // namespace
} // namespace veltrane
