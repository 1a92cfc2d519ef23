/*
 * Feeds environment lists, argument lists and single values straight into the start-up parsing
 * functions and compares what comes back, with no process or window involved. The functions with
 * several inputs are driven by tables whose rows carry a name, and that name is printed when a row
 * fails. Malformed input is expected to give a plain default here and never an error.
 */
#include "app/StartupArguments.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(StartupArgumentsTest, HarnessVariablesForceEnglishUnlessALocaleIsGiven)
{
    struct Case {
        const char* name;
        QStringList environment;
        bool english;
    };
    // A run is English when a harness variable is present and no locale is. The two "locale given"
    // rows hold the same pair in both orders, so a scan that stops at the first harness variable
    // would fail the first of them.
    const Case cases[] = {
        {"panel shot", {"HOME=/h", "VELTRANE_PANELSHOT=1"}, true},
        {"self-test", {"VELTRANE_JOURNALTEST=out.txt"}, true},
        {"voice concat", {"VELTRANE_VOICECONCAT=1"}, true},
        {"locale given", {"VELTRANE_PANELSHOT=1", "VELTRANE_LOCALE=de"}, false},
        {"locale given first", {"VELTRANE_LOCALE=de", "VELTRANE_PANELSHOT=1"}, false},
        {"other variable", {"VELTRANE_THEME=LIGHT", "VELTRANE_SHOTS_DIR=x"}, false},
        {"case matters", {"veltrane_panelshot=1", "VELTRANE_panelshot=1"}, false},
        {"not ours", {"OTHER_SHOT=1"}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(harnessRunNeedsEnglish(c.environment), c.english) << c.name;
}

TEST(StartupArgumentsTest, SwapInterval)
{
    EXPECT_EQ(swapIntervalFrom("1"), 1);
    EXPECT_EQ(swapIntervalFrom("abc"), 0);
    EXPECT_EQ(swapIntervalFrom(""), 0);
    // The whole text must be a number: "2x" gives 0, not the leading 2.
    EXPECT_EQ(swapIntervalFrom("2x"), 0);
}

TEST(StartupArgumentsTest, SplashChildArguments)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QString ready;
        qint64 pid;
    };
    const Case cases[] = {
        {"full", {"--splash", "/run/r.ready", "4242"}, "/run/r.ready", 4242},
        {"alone", {"--splash"}, "", 0},
        {"pid not a number", {"--splash", "/run/r.ready", "12ab"}, "/run/r.ready", 0},
        {"no pid", {"--splash", "/run/r.ready"}, "/run/r.ready", 0},
    };
    for (const Case& c : cases) {
        const auto splash = splashChildArguments(c.arguments);
        ASSERT_TRUE(splash) << c.name;
        EXPECT_EQ(splash->readyFilePath, c.ready) << c.name;
        EXPECT_EQ(splash->parentPid, c.pid) << c.name;
    }
    EXPECT_FALSE(splashChildArguments({}));
    // The splash switch counts only as the first argument, so here the panel argument in front of
    // it makes this an ordinary start.
    EXPECT_FALSE(splashChildArguments({"--panel=dom", "--splash"}));
}

TEST(StartupArgumentsTest, FirstPanelArgumentCounts)
{
    EXPECT_FALSE(requestedPanel({"--minimized"}));
    // With two panel arguments the first wins, which gives "journal" and not "dom".
    EXPECT_EQ(requestedPanel({"--panel=journal", "--panel=dom"}), QStringLiteral("journal"));
    EXPECT_EQ(requestedPanel({"--panel="}), QString());
}

TEST(StartupArgumentsTest, OnlyLowerCaseLightPicksLightTheme)
{
    EXPECT_TRUE(lightThemeRequested("light"));
    EXPECT_FALSE(lightThemeRequested("Light"));
    EXPECT_FALSE(lightThemeRequested("LIGHT"));
    EXPECT_FALSE(lightThemeRequested(""));
}

} // namespace
} // namespace veltrane
