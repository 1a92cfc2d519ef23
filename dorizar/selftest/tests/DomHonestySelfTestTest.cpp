#include "selftest/DomHonestySelfTest.h"

#include "CapturedStream.h"
#include "PaintRecording.h"
#include "services/SettingsBehind.h"

#include <QSettings>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Every promise holds on the ladder, tape and profile helpers as built, and the run ends
// with the summary line; the settings it writes land in its own store, not the caller's.
TEST(DomHonestySelfTestTest, EveryCheckPassesAndTheCallersSettingsStayAsTheyWere)
{
    testing_support::panelTestApp();
    testing_support::TestSettings().setValue(QStringLiteral("dom/columns"), QStringLiteral("cumDepth:1"));
    testing_support::TestSettings().remove(QStringLiteral("footprint"));

    const CapturedStream out;
    const int failures = domHonestySelfTest(out.file());
    const QByteArray text = out.text();
    EXPECT_EQ(failures, 0) << text.toStdString();
    EXPECT_EQ(text.count("domhonesty: PASS "), 136) << text.toStdString();
    EXPECT_EQ(text.count("domhonesty: FAIL "), 0);
    EXPECT_TRUE(text.contains("domhonesty: PASS reject swallow ES/E\n"));
    EXPECT_TRUE(text.contains("domhonesty: PASS tsaggr: UNKNOWN aggressor → neutral \"—\" (never a fake Lift)\n"));
    EXPECT_TRUE(text.endsWith("domhonesty: ALL PASS (0 failure(s))\n")) << text.toStdString();

    // Whatever the run handed to the settings writer has landed: the caller's file is then final.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("dom/columns")).toString(), QStringLiteral("cumDepth:1"));
    EXPECT_TRUE(testing_support::TestSettings().allKeys().filter(QStringLiteral("footprint/")).isEmpty());
    testing_support::TestSettings().remove(QStringLiteral("dom/columns"));
}

TEST(DomHonestySelfTestTest, TheQuarterTickRowGridKeepsRowsWhole)
{
    struct Case {
        double price;
        int ticksPerRow;
        double row;
    };
    const Case cases[] = {
        {28041.75, 1, 28041.75}, {28041.75, 0, 28041.75}, {28041.75, 4, 28041.0},
        {28042.0, 4, 28042.0},   {28041.5, 2, 28041.5},   {28041.75, 8, 28040.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(rowSnapQuarterTick(c.price, c.ticksPerRow), c.row) << c.price << " at " << c.ticksPerRow;
}

} // namespace
} // namespace veltrane
