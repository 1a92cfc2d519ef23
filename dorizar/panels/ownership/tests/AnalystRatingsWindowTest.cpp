// The analyst ratings panel against the backend stand-in: its symbol, the reading and
// order of the answer, its status words, and the consensus bar, legend and changes table.
#include "panels/ownership/AnalystRatingsWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "OwnershipTestSupport.h"
#include "PaintRecording.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::paintOf;

const QString kRatingsRoute = QStringLiteral("/api/panels/analyst-ratings");

// Serves both as a consensus and as a trend period, since both carry the same five count keys;
// callers insert what sets them apart, such as "period" or "target_mean".
QJsonObject counts(int strongBuy, int buy, int hold, int sell, int strongSell)
{
    return {{"n_strong_buy", strongBuy}, {"n_buy", buy}, {"n_hold", hold}, {"n_sell", sell}, {"n_strong_sell", strongSell}};
}

// The defaults describe a Hold to Buy upgrade with the target raised from 150 to 165, so a test
// names only the fields it checks.
QJsonObject change(const char* firm, const char* date, const char* action = "UPGRADE", const char* from = "HOLD",
                   const char* to = "BUY")
{
    return {{"firm", firm}, {"date", date}, {"action", action}, {"from_rating", from}, {"to_rating", to},
            {"price_target_prior", 150}, {"price_target_new", 165}};
}

class AnalystRatingsWindowTest : public testing_support::SignedInStandinFixture {
protected:
    void SetUp() override
    {
        SignedInStandinFixture::SetUp();
        panel = std::make_unique<AnalystRatingsWindow>();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the panel goes while the base fixture's members still stand.
        panel.reset();
        SignedInStandinFixture::TearDown();
    }

    // A symbol set straight, then the answer delivered as the fetcher would.
    void answer(const QJsonObject& body)
    {
        panel->setSymbol(QStringLiteral("AAPL"));
        // The body is handed over directly, so the checks after it need no wait for the network.
        panel->onFetched(testing_support::jsonBody(body));
    }

    std::unique_ptr<AnalystRatingsWindow> panel;
};

TEST_F(AnalystRatingsWindowTest, ASymbolIsAskedForOnceAndTheStandInAnswersIt)
{
    EXPECT_EQ(panel->status(), QStringLiteral("No symbol"));
    // Blanks and lower case are deliberate: the status and the recorded request must both show the
    // symbol as NVDA.
    panel->setSymbol(QStringLiteral(" nvda "));
    EXPECT_EQ(panel->status(), QStringLiteral("LOADING NVDA…"));
    EXPECT_TRUE(paintOf(*panel, QSize(720, 380)).has(QStringLiteral("No analyst coverage for NVDA")));
    // Neither the same symbol again nor a blank one may start a second request or drop NVDA; the
    // request count of 1 below covers both.
    panel->setSymbol(QStringLiteral("NVDA"));
    panel->setSymbol(QStringLiteral("   "));
    // Runs the event loop until the status leaves LOADING, for at most 5 seconds. An assert,
    // because the checks below need the finished answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->status() != QStringLiteral("LOADING NVDA…"); }, 5000));
    EXPECT_EQ(panel->status(), QStringLiteral("LIVE"));
    EXPECT_EQ(requestCount(kRatingsRoute), 1);
    EXPECT_EQ(backend->recorder().requests(kRatingsRoute).first().queryItem(QStringLiteral("symbol")),
              QStringLiteral("NVDA"));
    EXPECT_FALSE(panel->changes().isEmpty());

    // A future is turned down at once: the status changes without a wait and the count stays at
    // the one NVDA request.
    panel->setSymbol(QStringLiteral("NQZ5"));
    EXPECT_EQ(panel->status(), QStringLiteral("EQUITY ONLY"));
    EXPECT_EQ(requestCount(kRatingsRoute), 1);
    EXPECT_TRUE(paintOf(*panel, QSize(720, 380)).has(QStringLiteral("Equity symbol required — NQZ5 is a future")));
}

TEST_F(AnalystRatingsWindowTest, AnswersAreReadOrderedAndJudgedForData)
{
    answer({{"consensus", counts(0, 0, 0, 0, 0)},
            {"trend", QJsonArray{[] { QJsonObject t = counts(1, 2, 3, 0, 0); t.insert("period", "-3m"); return t; }()}}});
    EXPECT_EQ(panel->status(), QStringLiteral("NO RATINGS")) << "trend periods alone are no data";
    EXPECT_EQ(panel->trend().size(), 1);

    // The reverse case: no counts at all, yet a mean target alone is enough for LIVE.
    answer({{"consensus", QJsonObject{{"target_mean", 120.5}}}});
    EXPECT_EQ(panel->status(), QStringLiteral("LIVE"));

    // Covers three edges in one row: an empty date, which must sort last, a null prior target,
    // which counts as absent, and a new target of 0, which still counts as present.
    QJsonObject noPrior = change("Firm D", "");
    noPrior.insert("price_target_prior", QJsonValue::Null);
    noPrior.insert("price_target_new", 0);
    // Five changes go in and four come out. The entry without a firm has the newest date,
    // 2025-01-01, so it would head the list if it were kept.
    answer({{"consensus", counts(1, 0, 0, 0, 0)},
            {"changes", QJsonArray{change("Firm A", "2024-05-02"), change("Firm B", "2024-06-11"),
                                   change("Firm C", "2024-05-30"), noPrior, QJsonObject{{"date", "2025-01-01"}}}},
            {"trend", QJsonArray{counts(0, 0, 0, 0, 0)}}});
    QStringList dates;
    for (const AnalystRatingsWindow::RatingChange& c : panel->changes())
        dates.append(c.date);
    EXPECT_EQ(dates, (QStringList{"2024-06-11", "2024-05-30", "2024-05-02", ""})) << "no firm, no change";
    EXPECT_FALSE(panel->changes().last().hasPriorTarget);
    EXPECT_TRUE(panel->changes().last().hasNewTarget);
    EXPECT_TRUE(panel->trend().isEmpty()) << "a period without counts is dropped";

    // An error after a good answer keeps the held rows and marks them STALE; contrast the symbol
    // change below, after which a failure reads OFFLINE.
    panel->onFetched(R"({"error":"rate limited"})");
    EXPECT_EQ(panel->status(), QStringLiteral("STALE — rate limited"));
    EXPECT_EQ(panel->changes().size(), 4);
    panel->setSymbol(QStringLiteral("MSFT"));
    panel->onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel->status(), QStringLiteral("OFFLINE — timeout")) << "the new symbol has no data yet";
    EXPECT_EQ(paintOf(*panel, QSize(720, 380)).count(QStringLiteral("OFFLINE — timeout")), 2);
}

// The 748 px width leaves 720 px for the bar between 14 px margins. Of 21 ratings, 14 buys take
// 480 px, 6 holds 205.7, cut to 205, and the sell segment fills the remaining 35 up to x 734. The
// legend rounds each share by itself, so 67, 29 and 5 add up to 101.
TEST_F(AnalystRatingsWindowTest, TheConsensusBarLegendAndStatsFollowTheCounts)
{
    panel->resize(748, 380);
    answer({{"consensus", [] {
                 QJsonObject c = counts(4, 10, 6, 1, 0);
                 // A mean target of 110 against a last price of 100 gives the +10.0% checked
                 // below.
                 c.insert("target_mean", 110);
                 c.insert("last_price", 100);
                 c.insert("target_high", 0);
                 return c;
             }()},
            {"changes", QJsonArray{change("Upgrader", "2024-06-11"),
                                   change("Reiterator", "2024-06-10", "REITERATED", "", "BUY")}}});
    const PaintRecord shot = paintOf(*panel, QSize(748, 380));
    const UiPalette& palette = uiPalette();
    // Bar segments 480, 205 and 35 px from x 14 at y 37 + 6 + 22.
    EXPECT_TRUE(shot.filled(QRectF(14, 65, 480, 16), palette.positive));
    EXPECT_TRUE(shot.filled(QRectF(494, 65, 205, 16), QColor(85, 90, 96)));
    EXPECT_TRUE(shot.filled(QRectF(699, 65, 35, 16), palette.negative));
    EXPECT_TRUE(shot.has(QStringLiteral("67% · 14 Buy (4 strong)")));
    EXPECT_TRUE(shot.has(QStringLiteral("29% · 6 Hold")));
    EXPECT_TRUE(shot.has(QStringLiteral("5% · 1 Sell (0 strong)")));
    EXPECT_TRUE(shot.has(QStringLiteral("CONSENSUS — 21 analysts")));
    // The answer has no trend, so there is no earlier split to compare with.
    EXPECT_FALSE(shot.has(QStringLiteral("thin bar = 3 months ago")));
    EXPECT_EQ(shot.find(QStringLiteral("+10.0%"))->pen, palette.positive);
    EXPECT_EQ(shot.find(QStringLiteral("Upgrade"))->pen, palette.positive);
    EXPECT_EQ(shot.find(QStringLiteral("Reiterated"))->pen, palette.textMuted);
    EXPECT_TRUE(shot.has(QStringLiteral("Hold→Buy")));
    // The reiterated row has an empty from_rating, so its cell shows the new rating alone, without
    // an arrow.
    EXPECT_TRUE(shot.has(QStringLiteral("Buy")));
    EXPECT_EQ(shot.find(QStringLiteral("150.00→165.00"))->pen, palette.positive);
}

TEST_F(AnalystRatingsWindowTest, ThinBarShowsOnlyWhenTheSplitMovedAndRowsFitTheHeight)
{
    // The total is 21 in both periods; only the split differs, 5/10/6 then against 14/6/1 now.
    QJsonObject past = counts(0, 5, 10, 6, 0);
    past.insert("period", "-3m");
    QJsonArray changes;
    // More rows than the height can hold, all with one date, so counting that date in the painting
    // counts the rows shown.
    for (int i = 0; i < 30; ++i)
        changes.append(change("Firm", "2024-06-01"));
    answer({{"consensus", counts(4, 10, 6, 1, 0)}, {"changes", changes}, {"trend", QJsonArray{past}}});
    PaintRecord shot = paintOf(*panel, QSize(720, 380));
    EXPECT_TRUE(shot.has(QStringLiteral("thin bar = 3 months ago")));
    EXPECT_EQ(shot.count(QStringLiteral("2024-06-01")), 10);

    QJsonObject same = counts(4, 10, 6, 1, 0);
    same.insert("period", "-3m");
    answer({{"consensus", counts(4, 10, 6, 1, 0)}, {"changes", changes}, {"trend", QJsonArray{same}}});
    shot = paintOf(*panel, QSize(720, 380));
    EXPECT_FALSE(shot.has(QStringLiteral("thin bar = 3 months ago")));
    // With an unchanged split the thin bar and its caption are gone, and the same 380 px height
    // fits 11 rows where it held 10 before.
    EXPECT_EQ(shot.count(QStringLiteral("2024-06-01")), 11);
}

} // namespace
} // namespace veltrane
