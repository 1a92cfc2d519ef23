#include "selftest/PrefsFilterMode.h"

#include "CapturedStream.h"
#include "PaintRecording.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "ui/UiPrefs.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The guard, desk and mask groups hold against the real functions, and the desks and the
// mask are left as they were found.
TEST(PrefsFilterModeTest, GuardDeskAndMaskGroupsHoldAndLeaveTheStoreAsFound)
{
    testing_support::panelTestApp();
    const TemporarySettingsSandbox settings;
    ASSERT_TRUE(settings.isActive());
    setHideTradeModeLabels(true);
    const CapturedStream out;
    CheckReporter report(QStringLiteral("prefsfilter"), out.file());
    runOrderGuardChecks(report);
    runDeskChecks(report);
    runMoneyMaskChecks(report);
    EXPECT_EQ(report.failures(), 0) << out.text().toStdString();
    EXPECT_EQ(out.text().count("prefsfilter: PASS "), 20 + 6 + 6);
    EXPECT_TRUE(out.text().contains("prefsfilter: PASS ff: exactly 5% is not 'far'\n"));
    EXPECT_TRUE(hideTradeModeLabels()) << "the mask as found";
    QSettings store;
    EXPECT_FALSE(store.contains("layouts/AAA-New/probe"));
    EXPECT_FALSE(store.contains("desks/2"));
}

} // namespace
} // namespace veltrane
