#include "selftest/PrefsFilterMode.h"

#include "CapturedStream.h"
#include "PaintRecording.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "ui/UiPrefs.h"
#include "zorevav/OrderEntryWindow.h"
#include "services/SettingsBehind.h"

#include <QSettings>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>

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
    waitForSettingsBehind();
    testing_support::TestSettings store;
    EXPECT_FALSE(store.contains("layouts/AAA-New/probe"));
    EXPECT_FALSE(store.contains("desks/2"));
}

// Price guards that trip at the limit or with no market to compare with: the check of that
// fails with its line.
TEST(PrefsFilterModeTest, APriceGuardThatTripsWhereItMustNotFailsThatCheck)
{
    struct Case {
        const char* name;
        FatFingerPriceGuard guard;
        const char* failure;
    };
    const Case cases[] = {
        {"trips at exactly the limit",
         [](double price, double reference, double percent) {
             return price > 0 && reference > 0 && std::abs(price - reference) * 100 >= reference * percent;
         },
         "prefsfilter: FAIL ff: exactly 5% is not 'far'\n"},
        {"trips with no market reference",
         [](double price, double reference, double percent) {
             return reference <= 0 ? price > 0 : isFatFingerPrice(price, reference, percent);
         },
         "prefsfilter: FAIL ff: no market reference = no verdict\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        CheckReporter report(QStringLiteral("prefsfilter"), out.file());
        runOrderGuardChecks(report, c.guard);
        EXPECT_EQ(report.failures(), 1) << out.text().toStdString();
        EXPECT_TRUE(out.text().contains(c.failure)) << out.text().toStdString();
    }
}

} // namespace
} // namespace veltrane
