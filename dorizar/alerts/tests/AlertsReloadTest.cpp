// The saved list reaches the table through the snapshot store and the engine's alerts
// workspace; what the engine cannot read is still loaded, never dropped.
#include "AlertsTestSupport.h"

#include "alerts/AlertsWindow.h"
#include "marketdata/SnapshotStore.h"

#include <QSignalSpy>

namespace veltrane {
namespace {

using namespace alerts_test;

// The snapshot store is one instance for the process, so it is cleared on both sides of each test.
// The windows are locals of the test bodies and are gone before TearDown() clears it again.
class AlertsReloadTest : public AlertsFixture {
protected:
    void SetUp() override
    {
        AlertsFixture::SetUp();
        SnapshotStore::instance().clear();
    }
    void TearDown() override
    {
        SnapshotStore::instance().clear();
        AlertsFixture::TearDown();
    }
};

TEST_F(AlertsReloadTest, ConstructionBeforeAnySnapshotLeavesTheModelEmpty)
{
    AlertsWindow window(nullptr, nullptr);
    EXPECT_EQ(window.model()->rowCount(), 0);
    // Having no snapshot still counts as loaded: an empty list is a valid state, not a pending
    // one.
    EXPECT_TRUE(window.model()->entriesLoaded());
}

TEST_F(AlertsReloadTest, ThreeStoredAlertsRebuildThroughTheEngine)
{
    AlertsWindow window(nullptr, nullptr);
    // Window and spy both exist before the ingest, because the reload happens inside that call; no
    // event loop runs before the checks.
    QSignalSpy reloaded(&window, &AlertsWindow::modelReloaded);
    ASSERT_TRUE(SnapshotStore::instance().ingestAlerts(R"({"alerts":[
        {"id":"a1","symbol":"ES","op":"above","threshold":5000,"armed":true,"fired":false},
        {"id":"a2","symbol":"NQ","op":"below","threshold":21000,"armed":false},
        {"id":"a3","symbol":"CL","op":"crosses_up","threshold":70,"armed":true,"fired":true}]})"));
    ASSERT_EQ(window.model()->rowCount(), 3);
    EXPECT_EQ(reloaded.count(), 1);
    // Each row falls into one group: a1 is armed, a3 is armed but has fired and counts as
    // triggered, a2 is not armed and counts as disabled.
    EXPECT_TRUE(alertsLogContains("AlertsWindow::rebuildFromWorkspace — rows=3 armed=1 triggered=1 disabled=1"));
    EXPECT_FALSE(window.model()->entries()[1].armed);
    EXPECT_TRUE(window.model()->entries()[2].fired);
}

TEST_F(AlertsReloadTest, WhatTheEngineRefusesIsReadDirectlyWithAWarning)
{
    AlertsWindow window(nullptr, nullptr);
    QSignalSpy reloaded(&window, &AlertsWindow::modelReloaded);
    // A number where the engine expects an op word: older saves wrote codes.
    ASSERT_TRUE(SnapshotStore::instance().ingestAlerts(
        R"({"alerts":[{"id":"o1","symbol":"ES","op":3,"threshold":5000,"note":"VAH"}]})"));
    ASSERT_EQ(window.model()->rowCount(), 1);
    // The note survives the direct read, so the fallback keeps the entry's own text and not merely
    // a row for it.
    EXPECT_EQ(window.model()->entries()[0].note, QStringLiteral("VAH"));
    EXPECT_TRUE(window.model()->entriesLoaded());
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_TRUE(alertsLogContains("AlertsWindow: engine could not rebuild the alerts"));
}

TEST_F(AlertsReloadTest, UnreadableSnapshotsLeaveTheModelAlone)
{
    AlertsWindow window(nullptr, nullptr);
    // This row is in the model but in no snapshot, so any reload from the store would be noticed
    // by its loss.
    window.model()->addAlert(alertOn("ES", 0, 5000));
    QSignalSpy reloaded(&window, &AlertsWindow::modelReloaded);
    // Three ways to be refused: text that is not JSON, an object where the list of alerts belongs,
    // and an array at the top level.
    for (const char* body : {"not json", R"({"alerts":{"id":"x"}})", "[]"})
        EXPECT_FALSE(SnapshotStore::instance().ingestAlerts(QByteArray(body))) << body;
    // Called directly, so the window's own handler is exercised even though no ingest succeeded.
    // It must neither empty the table nor report a reload.
    window.onAlertsIngested();
    EXPECT_EQ(window.model()->rowCount(), 1);
    EXPECT_EQ(reloaded.count(), 0);
}

} // namespace
} // namespace veltrane
