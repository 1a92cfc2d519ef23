#pragma once

// Shared by the alerts tests: one application, Qt's test paths, settings in a folder of
// the process's own, an open logger at INFO and a fixture builder for entries.

#include "alerts/AlertEntry.h"
#include "marketdata/DepthBook.h"
#include "services/LogRing.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "services/tests/LogTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace veltrane::alerts_test {

inline QApplication& alertsTestApp()
{
    static int argc = 1;
    static char name[] = "dorizar_alerts_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline void alertsTestEnvironment()
{
    testing_support::useUtc();
    alertsTestApp();
    QStandardPaths::setTestModeEnabled(true);
    static QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    if (!log_detail::loggerOpen.load())
        initLogging();
    log_detail::minLevel.store(int(LogLevel::Info));
}

inline void clearAlertsLogRing()
{
    LogRing& ring = logRing();
    for (LogRingSlot& slot : ring.ringSlots) {
        slot.seq.store(0);
        slot.length.store(0);
    }
    ring.counter.store(0);
}

inline std::string alertsLogText()
{
    return renderLogRing().text;
}

inline bool alertsLogContains(const std::string& text)
{
    return alertsLogText().find(text) != std::string::npos;
}

inline int alertsLogCount(const std::string& text)
{
    const std::string log = alertsLogText();
    int count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++count;
    return count;
}

// 2026-03-05 10:00:00 UTC.
inline constexpr int64_t kAlertsTenAm = 1772704800000;

inline AlertEntry alertOn(const char* symbol, int op, double threshold)
{
    AlertEntry entry;
    entry.symbol = QString::fromUtf8(symbol);
    entry.op = op;
    entry.threshold = threshold;
    return entry;
}

inline AlertCondition priceCondition(int op, double value, int comb = AlertCondition::And)
{
    AlertCondition condition;
    condition.field = AlertCondition::Price;
    condition.op = op;
    condition.value = value;
    condition.comb = comb;
    return condition;
}

// Each test starts with no alert settings, no log lines and the alert clock pinned.
class AlertsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        alertsTestEnvironment();
        // An earlier test's changes still on their way would land over the cleared file.
        waitForSettingsBehind();
        testing_support::TestSettings().clear();
        clearAlertsLogRing();
        setDepthClockMs(kAlertsTenAm);
    }
    void TearDown() override { setDepthClockMs(0); }
};

} // namespace veltrane::alerts_test
