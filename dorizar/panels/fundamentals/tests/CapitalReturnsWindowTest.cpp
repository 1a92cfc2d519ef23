// The capital-returns panel against the backend stand-in: the symbol its group hands it,
// its two bar lists and their colours, the buyback spans it hands the shell and its
// failure words.
#include "panels/fundamentals/CapitalReturnsWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"

#include <QSignalSpy>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;

constexpr char kReturnsPath[] = "/api/panels/capital-returns";

class CapitalReturnsWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // Keeps one entry per request, repeats included, so comparing the whole list also checks how
    // many requests were sent.
    QStringList askedSymbols() const
    {
        QStringList symbols;
        for (const standin::HttpRequest& request : requestsTo(kReturnsPath))
            symbols << request.queryItem(QStringLiteral("symbol"));
        return symbols;
    }
    // Queue the reply before the action that sends the request, or the request will not find it.
    void answerWith(const QByteArray& body, int status = 200)
    {
        backend->queueReply(QLatin1String(kReturnsPath), jsonBody(body, 0, status));
    }
    // The action is handed over unrun, so settledBy has the fetcher in hand before the request
    // starts.
    bool settled(const std::function<void()>& act)
    {
        return settledBy(panel.fetcher(), act);
    }
    PaintRecord painted(QSize size = {340, 300}) { return testing_support::paintOf(panel, size); }

    // Built after the base fixture's members and destroyed before them. It gets no arguments, so
    // the tests set its symbol themselves.
    CapitalReturnsWindow panel;
};

// The lower-case symbol with a trailing space must be asked for as AAPL. Setting the clean form
// afterwards is no change and must not send a second request.
TEST_F(CapitalReturnsWindowTest, TheStandInsQuartersFillBothListsAndTheBuybackSpansReachTheShell)
{
    EXPECT_EQ(panel.frame().status, QStringLiteral("Select a symbol"));
    // The spy has to exist before the symbol is set, or it would miss the signal of the first
    // answer.
    QSignalSpy marks(&panel, &CapitalReturnsWindow::buybackMarksReady);
    ASSERT_TRUE(settled([&] { panel.setSymbol(QStringLiteral("aapl ")); }));
    panel.setSymbol(QStringLiteral("AAPL"));
    // Gives an unwanted second request time to arrive before the list is compared.
    QTest::qWait(30);
    EXPECT_EQ(askedSymbols(), QStringList{QStringLiteral("AAPL")});
    EXPECT_TRUE(panel.frame().hasData);
    EXPECT_FALSE(panel.dividendRows.isEmpty());
    EXPECT_FALSE(panel.buybackRows.isEmpty());
    EXPECT_TRUE(panel.hasTtmDividend && panel.hasTtmBuyback);
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.first().at(0).toString(), QStringLiteral("AAPL"));
    EXPECT_FALSE(marks.first().at(1).value<CapitalReturnsWindow::BuybackSpans>().isEmpty());
    // Asking for the pill at the moment of the last good answer makes its age zero, whatever the
    // clock says.
    EXPECT_TRUE(panel.pill(panel.frame().lastOkMs).text.startsWith(QStringLiteral("LIVE")));
}

TEST(CapitalReturnsSpanTest, OnlyMoneySpentOverARealDateSpanBecomesAMark)
{
    // Q1 alone qualifies. Q2 starts and ends on the same day, Q3 spent nothing, Q4 ends before it
    // starts, Q5 has no start, Q6 names a thirteenth month and Q7 has a negative amount.
    const QList<CapitalReturnRow> rows{
        {"Q1", "2024-01-01", "2024-03-31", 5e9}, {"Q2", "2024-04-01", "2024-04-01", 5e9},
        {"Q3", "2024-07-01", "2024-09-30", 0},   {"Q4", "2024-10-01", "2024-09-30", 5e9},
        {"Q5", "", "2024-12-31", 5e9},           {"Q6", "2024-13-01", "2024-12-31", 5e9},
        {"Q7", "2023-01-01", "2023-03-31", -1},
    };
    const CapitalReturnsWindow::BuybackSpans spans = CapitalReturnsWindow::buybackSpans(rows);
    ASSERT_EQ(spans.size(), 1);
    // The ends are milliseconds since 1970; the two values lie 7,776,000,000 apart, which is 90
    // days.
    EXPECT_EQ(spans.first().first, 1704067200000);   // 2024-01-01 00:00 UTC
    EXPECT_EQ(spans.first().second, 1711843200000);  // 2024-03-31 00:00 UTC
}

TEST_F(CapitalReturnsWindowTest, EachQuarterIsColouredAgainstTheQuarterBeforeIt)
{
    // Rows run from newest to oldest, so each is compared with the one after it. Q3 equals Q2 and
    // still counts as up, Q2 rises from 0.24 to 0.26, and Q1 has nothing to compare with and takes
    // the up colour. The non-numeric B1 stays in the list as 0.
    answerWith(R"({"ttm_div":null,"ttm_buyback":0,
                   "dividends":[{"period":"Q3","val":0.26},{"period":"Q2","val":0.26},{"period":"Q1","val":0.24},
                                {"val":9}],
                   "buybacks":[{"period":"B2","val":2e9},{"period":"B1","val":"x"}]})");
    ASSERT_TRUE(settled([&] { panel.setSymbol(QStringLiteral("ACME")); }));
    ASSERT_EQ(panel.dividendRows.size(), 3) << "a row without a period is dropped";
    EXPECT_DOUBLE_EQ(panel.buybackRows[1].val, 0.0);
    const UiPalette& palette = uiPalette();
    const PaintRecord shown = painted();
    for (const char* text : {"$0.26", "$0.24", "$2B"})
        EXPECT_EQ(shown.find(QString::fromLatin1(text))->pen, palette.positive) << text;
    EXPECT_EQ(shown.find(QStringLiteral("$0"))->pen, palette.positive) << "the last row";
    EXPECT_NE(shown.find(QStringLiteral("$0")), nullptr) << "a ttm buyback of 0 is shown";
    // The painting is 340 wide, so an x of at least 175 puts the buyback list in the right half.
    EXPECT_GE(shown.find(QStringLiteral("BUYBACKS"))->at.x(), 175);

    // A drop from 0.24 to 0.20 is the one case here that gives the down colour; the oldest row
    // stays up.
    answerWith(R"({"dividends":[{"period":"Q2","val":0.20},{"period":"Q1","val":0.24}]})");
    ASSERT_TRUE(settled([&] { panel.refresh(); }));
    const PaintRecord cut = painted();
    EXPECT_EQ(cut.find(QStringLiteral("$0.20"))->pen, palette.negative);
    EXPECT_EQ(cut.find(QStringLiteral("$0.24"))->pen, palette.positive);
}

TEST_F(CapitalReturnsWindowTest, FailuresWithoutDataNameTheFeedAndWithDataTurnThePillStale)
{
    QSignalSpy marks(&panel, &CapitalReturnsWindow::buybackMarksReady);
    // The reply has HTTP status 200, so it is the error field that must stop the reading, although
    // a valid row follows it.
    answerWith(R"({"error":"HTTP 404 not found","dividends":[{"period":"Q1","val":1}]})");
    ASSERT_TRUE(settled([&] { panel.setSymbol(QStringLiteral("ZZZZ")); }));
    EXPECT_FALSE(panel.frame().hasData) << "an error answer is not read further";
    EXPECT_EQ(panel.pill(0).text, QStringLiteral("N/A"));
    EXPECT_NE(painted().find(QStringLiteral("No dividend or buyback filings for ZZZZ")), nullptr);

    // A body that cannot be parsed counts as an unreachable feed, not as missing filings, so both
    // the pill and the notice change.
    answerWith("not json");
    ASSERT_TRUE(settled([&] { panel.refresh(); }));
    EXPECT_EQ(panel.pill(0).text, QStringLiteral("OFFLINE"));
    EXPECT_NE(painted({800, 300}).find(QStringLiteral("Couldn't reach the capital-returns feed for ZZZZ")), nullptr);
    EXPECT_TRUE(marks.isEmpty()) << "no marks after a failure";

    // The spy has counted nothing so far, so the single signal comes from this answer, which names
    // no buybacks at all.
    answerWith(R"({"dividends":[{"period":"Q1","val":1}]})");
    ASSERT_TRUE(settled([&] { panel.refresh(); }));
    EXPECT_EQ(marks.size(), 1) << "an empty span list too";
    // The body is valid JSON, so the HTTP status alone has to make this a failure.
    answerWith("{}", 404);
    ASSERT_TRUE(settled([&] { panel.refresh(); }));
    EXPECT_FALSE(panel.lastError.isEmpty());
    EXPECT_TRUE(panel.frame().hasData) << "the rows stay";
    // The age is zero at this moment, so STALE must come from the recorded error and not from
    // elapsed time.
    EXPECT_EQ(panel.pill(panel.frame().lastOkMs).text, QStringLiteral("STALE")) << "a failure is not reported as live";
}

// There is no request to wait for, so the test does not use settled; the short wait lets a wrongly
// sent one show up in the list.
TEST_F(CapitalReturnsWindowTest, AFutureIsRefusedBeforeAnyRequest)
{
    panel.setSymbol(QStringLiteral("ESZ5"));
    QTest::qWait(30);
    EXPECT_TRUE(askedSymbols().isEmpty());
    EXPECT_EQ(panel.pill(0).text, QStringLiteral("EQUITY ONLY"));
    EXPECT_NE(painted().find(QStringLiteral("Equity symbol required \u2014 ESZ5 is a future")), nullptr);
}

} // namespace
} // namespace veltrane
