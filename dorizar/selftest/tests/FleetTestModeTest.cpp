#include "selftest/FleetTestMode.h"

#include "CapturedStream.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(FleetTestModeTest, TheBudgetFactorFollowsTheCalibrationWithinItsBounds)
{
    struct Case {
        double calibMs, factor;
    };
    for (const Case& c : {Case{7.8, 1.0}, Case{11.7, 1.5}, Case{1.0, 0.8}, Case{0.0, 0.8}, Case{400.0, 2.0}}) {
        SCOPED_TRACE(c.calibMs);
        EXPECT_DOUBLE_EQ(fleetBudgetFactor(c.calibMs), c.factor);
    }
}

// The budget follows the machine only when the calibration times what a recording costs:
// a recorder that streams every call reaches the ceiling on any machine.
TEST(FleetTestModeTest, TheCalibrationLeavesTheBudgetBelowItsCeiling)
{
    const double calibMs = fleetCalibrationMs();
    EXPECT_GT(calibMs, 0.0);
    EXPECT_LT(fleetBudgetFactor(calibMs), 2.0) << "calibration " << calibMs << " ms";
}

TEST(FleetTestModeTest, EverySevenRoundsOfTheListClimbFourTicksAndFallThree)
{
    constexpr int kSymbols = 18;
    std::vector<int> ticks(kSymbols, 0);
    for (long long n = 0; n < 70LL * kSymbols; ++n)
        ticks[size_t(n % kSymbols)] += fleetTickDirection(n, kSymbols);
    for (int symbol = 0; symbol < kSymbols; ++symbol)
        EXPECT_EQ(ticks[size_t(symbol)], 10) << symbol;
    EXPECT_EQ(fleetTickDirection(3 * kSymbols + 17, kSymbols), 1);
    EXPECT_EQ(fleetTickDirection(4 * kSymbols, kSymbols), -1);
    EXPECT_EQ(fleetTickDirection(7 * kSymbols, kSymbols), 1);
}

TEST(FleetTestModeTest, AReportLineGoesToTheLogOnlyWhenTheTargetIsAPath)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath(QStringLiteral("fleet.log"));
    CapturedStream out;
    fleetReportLine(out.file(), log, QStringLiteral("VELTRANE_FLEET one"));
    fleetReportLine(out.file(), log, QStringLiteral("VELTRANE_FLEET two"));
    fleetReportLine(out.file(), QStringLiteral("1"), QStringLiteral("VELTRANE_FLEET three"));
    // A log that cannot be opened loses only the copy.
    fleetReportLine(out.file(), folder.filePath(QStringLiteral("missing/fleet.log")), QStringLiteral("VELTRANE_FLEET four"));
    EXPECT_EQ(out.text(), QByteArray("VELTRANE_FLEET one\nVELTRANE_FLEET two\nVELTRANE_FLEET three\nVELTRANE_FLEET four\n"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("VELTRANE_FLEET one\nVELTRANE_FLEET two\n"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("1")));
}

} // namespace
} // namespace veltrane
