// The peer comparison against the backend stand-in: the subject, median and peer rows, the
// notices of the answer's state, the cell texts and colours, and its symbol intake.
#include "panels/fundamentals/PeerComparisonWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"

#include <QSignalSpy>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;

constexpr char kPeerPath[] = "/api/panels/peer-comparison";

// The tests build their own panels, since some need the bus filled first. A request is started
// inside settled, which watches that panel's fetcher while the action runs.
class PeerComparisonWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // The trigger is passed in as a function instead of being run beforehand, so an answer cannot
    // slip by before the waiting starts.
    bool settled(PeerComparisonWindow& panel, const std::function<void()>& act)
    {
        return settledBy(panel.fetcher(), act);
    }
    // The status defaults to success; a test passes 404 to make the request itself fail.
    void answerWith(const QByteArray& body, int status = 200)
    {
        backend->queueReply(QLatin1String(kPeerPath), jsonBody(body, 0, status));
    }
    // Panels hold a pointer to this bus. As a fixture member it outlives the panels, which are
    // locals of the test bodies.
    SymbolBus symbolBus;
};

TEST(PeerRevenueTextTest, RevenueIsWrittenInItsOwnUnits)
{
    // Below a million the figure is written in full; from 1e6 on it gets a suffix, with one
    // decimal for M and B but two for T. The unit goes by magnitude, so -3.2e12 keeps its sign and
    // still becomes trillions.
    const std::pair<double, const char*> cases[] = {
        {999999, "999999"}, {1e6, "1.0M"}, {2.5e9, "2.5B"}, {-3.2e12, "-3.20T"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatPeerRevenue(value), QString::fromLatin1(text)) << text;
}

TEST_F(PeerComparisonWindowTest, TheStandInsPeersFollowTheSubjectAndItsMedian)
{
    // Set before the panel exists, so the first request shows that the panel takes its symbol from
    // the bus without a setSymbol call.
    symbolBus.setSymbol(QStringLiteral("AAPL"));
    PeerComparisonWindow panel(nullptr, &symbolBus);
    EXPECT_EQ(panel.busStatusPill(0).text, QStringLiteral("\u2026")) << "waiting, not OFFLINE, before any request";
    // In milliseconds, so the table renews itself every 15 minutes.
    EXPECT_EQ(panel.refreshTimer()->interval(), 900'000);
    QTest::qWait(30);
    EXPECT_TRUE(requestsTo(kPeerPath).isEmpty()) << "nothing while hidden";
    ASSERT_TRUE(settled(panel, [&] { panel.show(); }));
    const standin::HttpRequest asked = requestsTo(kPeerPath).first();
    EXPECT_EQ(asked.queryItem(QStringLiteral("symbol")), QStringLiteral("AAPL"));
    EXPECT_EQ(asked.queryItem(QStringLiteral("limit")), QStringLiteral("10"));
    // Must hold before rows 0 and 1 are read. The upper bound of 12 below is the subject, its
    // median and the 10 peers asked for.
    ASSERT_GE(panel.rows.size(), 3);
    EXPECT_TRUE(panel.rows[0].isSubject);
    EXPECT_EQ(panel.rows[0].symbol, QStringLiteral("AAPL"));
    EXPECT_TRUE(panel.rows[1].isMedian);
    EXPECT_LE(panel.rows.size(), 12);
    EXPECT_FALSE(panel.peerBasis.isEmpty());

    panel.setSymbol(QStringLiteral(" aapl "));
    QTest::qWait(30);
    EXPECT_EQ(requestsTo(kPeerPath).size(), 1) << "the same ticker twice asks once";
}

TEST_F(PeerComparisonWindowTest, CellsShowTheirFiguresDashesAndGrowthColours)
{
    PeerComparisonWindow panel(nullptr, &symbolBus);
    // The state says there are no peers although one is listed, so the panel has a notice to keep
    // but also rows to show. The subject is marked financial and still carries a Z'' figure, which
    // must not be painted.
    answerWith(R"({"data_state":"no_peers","peer_basis":"SIC 3571",
      "subject":{"symbol":"ACME","name":"Acme Corp","revenue":2.5e9,"rev_growth":0,"financial":true,"z_double_prime":3.1},
      "medians":{"grossMargin":{"value":41.25,"n":4},"zpp":{"value":2.5,"n":4}},
      "peers":[{"symbol":"BETA","name":"Beta","rev_growth":-2,"f_score":7}]})");
    ASSERT_TRUE(settled(panel, [&] {
        panel.show();
        panel.setSymbol(QStringLiteral("acme"));
    }));
    ASSERT_EQ(panel.rows.size(), 3);
    EXPECT_FALSE(panel.notice.isEmpty());
    const UiPalette& palette = uiPalette();
    const PaintRecord table = testing_support::paintOf(panel, QSize(720, 300));
    EXPECT_EQ(table.find(QStringLiteral("No other filer shares this company's SIC code.")), nullptr)
        << "the notice is for an empty table only";
    EXPECT_NE(table.find(QStringLiteral("SIC 3571")), nullptr);
    // Growth of 0 counts as positive here and has no plus sign, unlike on the fundamentals card.
    // 41.25 is rounded to "41.3%", the Z'' median gets two decimals, and the median's n of 4
    // becomes "of 4 peers".
    const struct {
        const char* text;
        QColor colour;
    } cases[] = {
        {"2.5B", palette.textPrimary}, {"0.0%", palette.positive},     {"-2.0%", palette.negative},
        {"41.3%", palette.textPrimary}, {"2.50", palette.textPrimary},  {"7", palette.textPrimary},
        {"of 4 peers", palette.textDim}, {"MEDIAN", palette.textMuted},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const testing_support::PaintedText* text = table.find(QString::fromUtf8(row.text));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->pen, row.colour);
    }
    // 3.1 would be written "3.10", in the same form as the median's "2.50".
    EXPECT_EQ(table.find(QStringLiteral("3.10")), nullptr) << "no Z'' for a financial";

    // At a height of 110 the third row no longer fits, so it is left out instead of being drawn
    // over the footer.
    const PaintRecord shortPanel = testing_support::paintOf(panel, QSize(720, 110));
    EXPECT_EQ(shortPanel.find(QStringLiteral("BETA")), nullptr) << "rows stop above the footer";
}

TEST_F(PeerComparisonWindowTest, AnEmptyTableShowsTheStatesNoticeAndAFailureKeepsTheTable)
{
    PeerComparisonWindow panel(nullptr, &symbolBus);
    // Holds a median value but neither a subject nor peers, so no row may be made from it.
    answerWith(R"({"data_state":"no_such_symbol","medians":{"grossMargin":{"value":40}}})");
    ASSERT_TRUE(settled(panel, [&] {
        panel.show();
        panel.setSymbol(QStringLiteral("ZZZZ"));
    }));
    EXPECT_TRUE(panel.rows.isEmpty()) << "a median of no peers is no row";
    EXPECT_NE(testing_support::paintOf(panel, QSize(600, 220)).find(QStringLiteral("No SEC filer matches this symbol.")),
              nullptr);

    // A subject alone makes one row. It gives the 404 that follows something to keep, and so the
    // pill reads STALE.
    answerWith(R"({"subject":{"symbol":"ZZZZ"}})");
    ASSERT_TRUE(settled(panel, [&] { panel.refresh(); }));
    answerWith("{}", 404);
    ASSERT_TRUE(settled(panel, [&] { panel.refresh(); }));
    EXPECT_EQ(panel.rows.size(), 1);
    EXPECT_EQ(panel.busStatusPill(panel.frame().lastOkMs).text, QStringLiteral("STALE"));
}

} // namespace
} // namespace veltrane
