// The Greeks panel against the backend stand-in: the near-money legs it reads off the
// chain, the build on a worker, STALE after a failed fetch, and what it paints.
#include "panels/gamma/OptionsGreeksWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/BackendAddress.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "GammaTestApp.h"
#include "IsolatedHomeFixture.h"
#include "StandinPanelFixture.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// The upper limit in milliseconds for each wait in the window tests. A wait ends as soon as its
// condition holds, so only a failing test takes this long.
constexpr int kGreeksWaitMs = 8000;
const char* const kGreeksChainPath = "/api/panels/options-chain";
// Fixed at 15:00 UTC so that day counts are exact. An expiry of 2026-12-18 counts to midnight UTC
// at the start of that date, which is 57 hours away, or 2.375 days.
const int64_t kGreeksNowMs = QDateTime(QDate(2026, 12, 15), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch();

// Call and put share bid, ask and last, so a mark can't tell which side was read. The IV and the
// greeks differ by side and can. IV is sent in percent: 21.0 here must come out as 0.21.
QJsonObject greeksLeg(double strike, double bid, double ask, double last)
{
    return {{"strike", strike},    {"call_bid", bid},     {"call_ask", ask},       {"call_last", last},
            {"call_iv", 18.5},     {"call_delta", 0.55},  {"call_gamma", 0.0123},  {"call_theta", -1.5},
            {"call_vega", 2.25},   {"put_bid", bid},      {"put_ask", ask},        {"put_last", last},
            {"put_iv", 21.0},      {"put_delta", -0.45},  {"put_gamma", 0.0121},   {"put_theta", -1.4},
            {"put_vega", 2.2},     {"call_oi", 10},       {"put_oi", 10}};
}

QByteArray greeksChain(double spot, const QString& expiry, const QJsonArray& entries)
{
    const QJsonObject answer{{"underlying", "SPY"},
                             {"underlying_price", spot},
                             {"expiries", QJsonArray{expiry}},
                             {"selected_expiry", 0},
                             {"entries", entries}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// At 590 the mid, 4.2, differs from the last price, 4.1, so the test sees which one was used.
// Strike 600 has no bid or ask, which forces the fallback to its last price.
const QJsonArray kGreeksStrikes{greeksLeg(590, 4.0, 4.4, 4.1), greeksLeg(600, 0.0, 0.0, 3.3), greeksLeg(610, 1.0, 1.2, 1.1)};

TEST(OptionsGreeksBuildTest, TheCallFromTheAtmStrikeUpAndThePutBelow)
{
    testing_support::gammaTestApp();
    // buildGreeks takes seconds, while the panel clock runs in milliseconds.
    const int64_t now = kGreeksNowMs / 1000;
    struct Case {
        const char* name;
        double spot;
        QString expiry;
        QList<bool> calls;
        int atm;
        double days;
    };
    // With spot 601 the nearest strike is 600, 1 away against 9 for 610, so 590 reads its put and
    // the other two their calls. An atm of -1 equals no row index, so it requires every row to be
    // unmarked. The last expiry's midnight is 15 hours past, and the count stops at 0 instead of
    // going negative.
    const Case cases[] = {
        {"spot between strikes: nearest strike is ATM", 601, "2026-12-18", {false, true, true}, 1, 2.375},
        {"spot 0: no ATM, every strike a call", 0, "2026-12-18", {true, true, true}, -1, 2.375},
        {"expiry passed: no days", 601, "2026-12-15", {false, true, true}, 1, 0.0},
    };
    for (const Case& c : cases) {
        const auto build = OptionsGreeksWindow::buildGreeks(QStringLiteral("SPY"), greeksChain(c.spot, c.expiry, kGreeksStrikes), now);
        // A fatal check, because the loop below indexes three rows without testing the size.
        ASSERT_EQ(build->rows.size(), 3u) << c.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(build->rows[size_t(i)].isCall, c.calls[i]) << c.name << " row " << i;
            EXPECT_EQ(build->rows[size_t(i)].atm, i == c.atm) << c.name << " row " << i;
        }
        EXPECT_NEAR(build->daysToExpiry, c.days, 1e-9) << c.name;
    }
    const auto build = OptionsGreeksWindow::buildGreeks(QStringLiteral("SPY"), greeksChain(601, "2026-12-18", kGreeksStrikes), now);
    const GreeksRow& put = build->rows[0];
    EXPECT_DOUBLE_EQ(put.mark, 4.2) << "the mid of bid and ask";
    EXPECT_DOUBLE_EQ(put.iv, 0.21);
    EXPECT_DOUBLE_EQ(put.delta, -0.45);
    EXPECT_DOUBLE_EQ(build->rows[1].mark, 3.3) << "no quote: the last price";
    // Unreadable JSON still gives a build that can be dereferenced, just one without rows.
    EXPECT_TRUE(OptionsGreeksWindow::buildGreeks(QStringLiteral("SPY"), QByteArray("not json"), now)->rows.empty());
}

class OptionsGreeksWindowTest : public testing_support::StandinPanelFixture {
protected:
    // Runs before SetUp, so the base fixture starts up with the token already reset.
    OptionsGreeksWindowTest() { sessionToken.reset(); }

    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // looked for here before going on.
        if (HasFatalFailure())
            return;
        // The store is one instance for the whole process. Clearing it here and in TearDown keeps
        // one test's chain out of the next.
        SnapshotStore::instance().clear();
        setThemeMode(0);
        // The clock is pinned before a window exists, so the age shown with STALE depends only on
        // how far a test moves it.
        setDepthClockMs(kGreeksNowMs);
        bus.setSymbol(QStringLiteral("SPY"));
    }

    void TearDown() override
    {
        // The window goes first, while the bus, the build service and the backend it works with
        // still exist.
        window.reset();
        SnapshotStore::instance().clear();
        setDepthClockMs(0);
        StandinPanelFixture::TearDown();
    }

    OptionsGreeksWindow& makeWindow()
    {
        window = std::make_unique<OptionsGreeksWindow>(nullptr, &bus);
        window->setBuildService(&threaded);
        // The pixel positions checked in the painting tests hold for this size.
        window->resize(700, 400);
        return *window;
    }

    qsizetype chainRequests() const { return backend->recorder().requests(QLatin1String(kGreeksChainPath)).size(); }
    bool waitForRows() const
    {
        // Rows alone aren't enough: they may be there while a newer build is still pending. A
        // token of 0 means no build is outstanding.
        return QTest::qWaitFor([&] { return !window->rows().empty() && window->pendingToken() == 0; }, kGreeksWaitMs);
    }

    SymbolBus bus;
    WorkspaceBuildService threaded{false};
    // Declared after the bus and the service, so it is destroyed before them even without the
    // reset in TearDown.
    std::unique_ptr<OptionsGreeksWindow> window;
};

TEST_F(OptionsGreeksWindowTest, TheStandinsChainIsBuiltOnAWorkerAndPainted)
{
    makeWindow();
    ASSERT_TRUE(waitForRows()) << "the stand-in's SPY chain arrives and is built";
    const auto& rows = window->rows();
    const auto atm = std::count_if(rows.begin(), rows.end(), [](const GreeksRow& r) { return r.atm; });
    EXPECT_EQ(atm, 1);
    double atmStrike = 0;
    for (const GreeksRow& r : rows)
        if (r.atm)
            atmStrike = r.strike;
    for (const GreeksRow& r : rows)
        EXPECT_EQ(r.isCall, r.strike >= atmStrike) << r.strike;
    EXPECT_TRUE(window->headerText().startsWith(QStringLiteral("GREEKS  SPY   ·   S="))) << window->headerText().toStdString();

    // Another panel's ingest rebuilds off the GUI thread: the slot is pending on return.
    SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), greeksChain(601, "2026-12-18", kGreeksStrikes));
    // Checked ahead of the wait below, which ends only once the token is back at 0.
    EXPECT_NE(window->pendingToken(), 0u) << "the engine build is handed to the worker";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->rows().size() == 3 && window->pendingToken() == 0; }, kGreeksWaitMs));

    // The rows are 22 pixels high, so y 78 falls in row 0 and y 100 in row 1. The ATM band is
    // inset from the left edge: at y 100, x 5 still shows the background while x 12 shows the
    // band.
    const QImage image = window->grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 10), QColor(20, 20, 26)) << "the header band";
    EXPECT_EQ(image.pixelColor(5, 100), QColor(2, 2, 2)) << "the window background";
    // Row 1 (strike 600) is the ATM row: its band sits at y 88 … 110.
    EXPECT_EQ(image.pixelColor(12, 100), QColor(30, 42, 52)) << "the ATM band";
    EXPECT_EQ(image.pixelColor(12, 78), QColor(2, 2, 2)) << "an ordinary row has no band";
}

TEST_F(OptionsGreeksWindowTest, AFailedFetchKeepsTheRowsUnderStaleWithTheirAge)
{
    makeWindow();
    ASSERT_TRUE(waitForRows());
    EXPECT_TRUE(window->statusText().isEmpty());
    const size_t rows = window->rows().size();

    backend->queueReply(QLatin1String(kGreeksChainPath), standin::HttpReply::error(404, QStringLiteral("gone")));
    // The clock moves before the refresh, so the kept rows are 95 seconds old when the fetch
    // fails. The age is cut to whole minutes, giving 1m.
    setDepthClockMs(kGreeksNowMs + 95000);
    window->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->statusText().isEmpty(); }, kGreeksWaitMs));
    EXPECT_EQ(window->rows().size(), rows) << "the last rows remain";
    EXPECT_EQ(window->statusText(), QStringLiteral("STALE — 1m"));
    EXPECT_TRUE(window->headerText().endsWith(QStringLiteral("   ·   STALE — 1m")));

    window->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusText().isEmpty(); }, kGreeksWaitMs)) << "the next answer clears it";
}

TEST_F(OptionsGreeksWindowTest, ASymbolWithAControlByteIsRefusedWithItsReason)
{
    makeWindow();
    ASSERT_TRUE(waitForRows());
    const qsizetype before = chainRequests();
    window->onSymbolChanged(QStringLiteral("SP\nY"));
    EXPECT_TRUE(window->rows().empty()) << "a new symbol clears the rows at once";
    EXPECT_EQ(window->statusText(), QStringLiteral("OFFLINE — %1").arg(QString::fromLatin1(kControlCharInSymbol)));
    // Runs the event loop for a moment, so that a request wrongly sent would be recorded before
    // the counts are compared.
    QTest::qWait(50);
    EXPECT_EQ(chainRequests(), before) << "nothing is asked for";
}

TEST_F(OptionsGreeksWindowTest, TheSameSymbolChangesNothingAndNoChainShowsTheNotice)
{
    makeWindow();
    ASSERT_TRUE(waitForRows());
    const size_t rows = window->rows().size();
    bus.setSymbol(QStringLiteral("SPY"));
    EXPECT_EQ(window->rows().size(), rows);

    // Queued before the symbol changes, so the empty chain is ready for the fetch that change sets
    // off.
    backend->queueReply(QLatin1String(kGreeksChainPath), standin::HttpReply::json(200, QJsonObject{{"entries", QJsonArray{}}}));
    bus.setSymbol(QStringLiteral("ZZZZ"));
    EXPECT_TRUE(window->rows().empty());
    // The centre of the 700 by 400 window is (350, 200), and the scan covers a box around it. One
    // pixel that isn't background is enough, which keeps the check independent of the font's glyph
    // shapes.
    const QImage image = window->grab().toImage();
    bool noticeInk = false;
    for (int x = 250; x < 450 && !noticeInk; ++x)
        for (int y = 191; y < 215 && !noticeInk; ++y)
            noticeInk = image.pixelColor(x, y) != QColor(2, 2, 2);
    EXPECT_TRUE(noticeInk) << "NO OPTIONS FEED is written in the middle";
}

} // namespace
} // namespace veltrane
