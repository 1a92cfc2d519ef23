// The scanner dock as the terminal opens it: rows fetched from the backend stand-in,
// a row click moving the terminal's symbol, and a scan hit reaching the alerts.
#include "shell/MainShellWindow.h"

#include "alerts/AlertsWindow.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/framework/ScannerWindow.h"
#include "shell/ShellMarketDockState.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// An upper bound only: the wait ends as soon as its condition holds, so the full minute is spent
// just when no rows arrive.
constexpr int kScannerDockWaitMs = 60000;

class ScannerDockTest : public testing_support::SkippedStartupShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        // The snapshot store is shared by the whole process, so it is emptied before and after
        // each test to keep one test's snapshots out of the next. A failed assertion here skips
        // the test body, but TearDown still runs.
        SkippedStartupShellFixture::SetUp();
        SnapshotStore::instance().clear();
        ASSERT_TRUE(startStandin());
    }

    void TearDown() override
    {
        SkippedStartupShellFixture::TearDown();
        stopStandin();
        SnapshotStore::instance().clear();
    }

};

TEST_F(ScannerDockTest, TheDockShowsTheStandinsMoversAndARowClickMovesTheSymbol)
{
    shell->onAddScannerPanel();
    ScannerWindow* scanner = shell->marketDockState->scannerWindow;
    ASSERT_NE(scanner, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner->scannerModel()->rowCount() > 0; }, kScannerDockWaitMs))
        << scanner->statusText().toStdString();
    EXPECT_FALSE(backend->recorder().requests(QStringLiteral("/api/panels/market-movers")).isEmpty());

    auto* table = scanner->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    // The index comes from the model the view uses, which is what a real click would pass. The
    // cell text is made canonical before the comparison because that is the form expected on the
    // bus.
    const QModelIndex first = table->model()->index(0, 0);
    scanner->onRowClicked(first);
    EXPECT_EQ(shell->symbolBus->symbol(), canonicalSymbol(first.data().toString()));
}

TEST_F(ScannerDockTest, AScanHitReachesTheAlertsDock)
{
    testing_support::TestSettings settings;
    // The stored condition is the one the alert text below spells out, a change of at least 2.0%.
    // It is written before the scanner opens, and nothing later in the test asks for a reload.
    settings.setValue(QLatin1String(kScannerConditionsKey), QByteArray(R"([{"field":1,"op":0,"value":2}])"));
    settings.setValue(QLatin1String(kScannerAlertOnHitKey), true);
    shell->onAddAlertsPanel();
    shell->onAddScannerPanel();
    ScannerWindow* scanner = shell->marketDockState->scannerWindow;
    ASSERT_NE(scanner, nullptr);
    const auto moversAnswer = [](const QJsonArray& rows) {
        return QJsonDocument(QJsonObject{{"rows", rows}}).toJson(QJsonDocument::Compact);
    };
    scanner->onMoversFetched(moversAnswer({QJsonObject{{"symbol", "ES"}, {"change_pct", 0.0}}}));
    // The changes are fractions: 0.031 means 3.1% and passes the 2% limit, while ES at 0.0 does
    // not. Only NVDA, new in this second answer, may therefore fire, which gives exactly one
    // record.
    scanner->onMoversFetched(moversAnswer({QJsonObject{{"symbol", "ES"}, {"change_pct", 0.0}},
                                           QJsonObject{{"symbol", "NVDA"}, {"change_pct", 0.031}}}));

    const QList<AlertFireRecord>& fires = shell->marketDockState->alertsWindow->model()->fireLog();
    ASSERT_EQ(fires.size(), 1);
    EXPECT_EQ(fires.first().symbol, QStringLiteral("NVDA"));
    EXPECT_EQ(fires.first().what, QStringLiteral("HIT  NVDA  [Chg% >= 2.0%]"));
}

} // namespace
} // namespace veltrane
