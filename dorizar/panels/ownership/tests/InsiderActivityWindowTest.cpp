// The insider panel against the backend stand-in: how it follows a symbol, reads Form 4
// transactions, hands the chart its marks, fails, and paints its table.
#include "panels/ownership/InsiderActivityWindow.h"

#include "panels/ownership/AnalystRatingsWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "OwnershipTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::paintOf;
using Marks = InsiderActivityWindow::InsiderMarks;

// Tests queue replies and count requests by this exact path, so it has to match the one the panel
// asks for.
const QString kInsiderRoute = QStringLiteral("/api/panels/insider-activity");
// Midnight UTC at the start of 2024-05-03: 19846 days after the epoch, times 86400000 ms. A mark
// therefore carries the transaction's date without a time of day.
constexpr qint64 kMay3Ms = 1714694400000;

// Builds one row of the events array. The share count is a QJsonValue so that a test can pass a
// negative number for a sale, or another JSON type. Every row starts as an officer's trade worth
// 150000 dollars, and tests overwrite single keys after that.
QJsonObject trade(const char* name, const char* type, const char* date, QJsonValue shares = 1000)
{
    return {{"insider_name", name}, {"relationship", "OFFICER"}, {"tx_type", type},
            {"tx_date", date},      {"shares", shares},          {"value_usd", 150000}};
}

// Gives each test a fresh panel, its own fetcher and two spies: one counts the replies that
// reached the fetcher, the other records the marks the panel sent out.
class InsiderActivityWindowTest : public testing_support::SignedInStandinFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the panel built below sends its requests to the
        // backend.
        SignedInStandinFixture::SetUp();
        panel = std::make_unique<InsiderActivityWindow>();
        fetcher = panel->findChild<PanelDataFetcher*>();
        // The spies need the fetcher, so the test stops here if the panel does not hold one as a
        // child object.
        ASSERT_NE(fetcher, nullptr);
        answers = std::make_unique<QSignalSpy>(fetcher, &PanelDataFetcher::fetched);
        marks = std::make_unique<QSignalSpy>(panel.get(), &InsiderActivityWindow::insiderMarksReady);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the spies first, then the panel with its
        // fetcher, and the base fixture last.
        marks.reset();
        answers.reset();
        panel.reset();
        SignedInStandinFixture::TearDown();
    }

    // Plays one full round trip: queues the body, makes the panel ask, and waits up to 5 seconds
    // for the reply. It waits on the fetched signal alone, so a transfer that fails runs into the
    // timeout.
    void answer(const QJsonObject& body, const char* symbol = "AAPL")
    {
        backend->queueReply(kInsiderRoute, standin::HttpReply::json(200, body));
        // The count is taken before the panel asks, so replies from earlier calls in the same test
        // cannot end the wait.
        const qsizetype before = answers->size();
        // Setting the symbol the panel already shows sends nothing, so a second answer for it
        // needs refresh. The comparison is exact, which means the symbol must be given in the
        // panel's own upper-case form.
        if (panel->symbol() == QLatin1String(symbol))
            panel->refresh();
        else
            panel->setSymbol(QLatin1String(symbol));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers->size() > before; }, 5000));
    }

    // The signal carries the symbol at index 0 and the marks at index 1. At least one emission
    // must have been recorded before this is called.
    Marks lastMarks() const { return marks->last().at(1).value<Marks>(); }

    std::unique_ptr<InsiderActivityWindow> panel;
    // Owned by the panel; the pointer is valid only while the panel lives.
    PanelDataFetcher* fetcher = nullptr;
    std::unique_ptr<QSignalSpy> answers;
    std::unique_ptr<QSignalSpy> marks;
};

TEST_F(InsiderActivityWindowTest, ASymbolIsAskedForOnceAndFuturesNever)
{
    EXPECT_EQ(panel->status(), QStringLiteral("No symbol"));
    EXPECT_TRUE(paintOf(*panel, QSize(760, 320)).has(QStringLiteral("Select a symbol (links to the active chart group)")));
    panel->setSymbol(QStringLiteral("AAPL"));
    EXPECT_EQ(panel->status(), QStringLiteral("Loading AAPL…"));
    EXPECT_EQ(fetcher->transferTimeoutMs(), 9000);
    // The first of these trims and upper-cases to the current symbol and the other two are blank.
    // None may change the status or cause a request; the request at index 1 further down confirms
    // the latter.
    for (const char* same : {" aapl ", "", "  "})
        panel->setSymbol(QLatin1String(same));
    EXPECT_EQ(panel->status(), QStringLiteral("Loading AAPL…"));
    ASSERT_TRUE(waitForRequests(kInsiderRoute, 1));
    EXPECT_EQ(backend->recorder().requests(kInsiderRoute).first().queryItem(QStringLiteral("symbol")),
              QStringLiteral("AAPL"));

    panel->setSymbol(QStringLiteral("ES"));
    EXPECT_EQ(panel->status(), QStringLiteral("EQUITY ONLY"));
    EXPECT_TRUE(paintOf(*panel, QSize(760, 320)).has(QStringLiteral("Equity symbol required — ES is a future")));
    // The hex escape ends before the P, which is no hex digit, so the text holds the single byte
    // 0x01 between AA and PL.
    panel->setSymbol(QString::fromUtf8("AA\x01PL"));
    EXPECT_EQ(panel->status(), QStringLiteral("OFFLINE — invalid symbol")) << "control bytes never go out";
    panel->setSymbol(QStringLiteral("BRK&X=1"));
    // The second request seen is already the one for BRK&X=1, so neither the future nor the symbol
    // with the control byte went out. Unescaped, the ampersand would end the value at BRK and turn
    // X=1 into a parameter of its own.
    ASSERT_TRUE(waitForRequests(kInsiderRoute, 2));
    EXPECT_EQ(backend->recorder().requests(kInsiderRoute).at(1).queryItem(QStringLiteral("symbol")),
              QStringLiteral("BRK&X=1"))
        << "the symbol stays one query value";
}

TEST_F(InsiderActivityWindowTest, OpenMarketSalesAreChartedAsSales)
{
    // Six rows with one twist each. The nameless row has the latest real date, so it would take
    // the first mark if it were kept, and the gift's month 13 cannot be read as a date.
    answer({{"events", QJsonArray{trade("A", "OPENMARKETSELL", "2024-05-03", -1500),
                                  trade("B", "OPENMARKETBUY", "2024-05-02"), trade("C", "GRANT", "2024-05-01"),
                                  trade("D", "S", "2024-04-30"), trade("E", "GIFT", "2024-13-40"),
                                  trade("", "OPENMARKETBUY", "2024-05-04")}}});
    ASSERT_EQ(marks->size(), 1);
    EXPECT_EQ(marks->last().at(0).toString(), QStringLiteral("AAPL"));
    const Marks got = lastMarks();
    ASSERT_EQ(got.size(), 4) << "no mark for an unreadable date, no row without a name";
    // The second value of a mark is 1 for a sale and 0 otherwise. Both OPENMARKETSELL and the
    // short code S count as sales, while the grant is marked 0 like the purchase.
    EXPECT_EQ(got[0], (std::pair<qint64, int>{kMay3Ms, 1}));
    EXPECT_EQ(got[1].second, 0);
    EXPECT_EQ(got[2].second, 0);
    EXPECT_EQ(got[3].second, 1);
    ASSERT_EQ(panel->transactions().size(), 5u);
    // Dates are compared as text, so the unreadable 2024-13-40 sorts above 2024-05-03 because 1 is
    // greater than 0 in the month. The row stays in the table although it gets no mark.
    EXPECT_EQ(panel->transactions().front().txDate, QStringLiteral("2024-13-40")) << "text order, newest first";
    EXPECT_EQ(panel->status(), QStringLiteral("LIVE"));
}

TEST_F(InsiderActivityWindowTest, EmptyAnswersClearTheMarksAndFailuresKeepTheTable)
{
    answer({{"events", QJsonArray{}}});
    EXPECT_EQ(panel->status(), QStringLiteral("NO FORM-4 DATA"));
    // An empty answer still emits, with an empty list, and that is what lets the chart drop marks
    // it drew before.
    EXPECT_TRUE(lastMarks().isEmpty());
    EXPECT_TRUE(paintOf(*panel, QSize(760, 320)).has(QStringLiteral("No recent Form-4 activity for AAPL")));
    // The failure slot is called directly, without a request. With no rows to keep the status is
    // OFFLINE; further down, with one row held, failures read STALE instead.
    panel->onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel->status(), QStringLiteral("OFFLINE — timeout"));
    EXPECT_EQ(paintOf(*panel, QSize(760, 320)).count(QStringLiteral("OFFLINE — timeout")), 2) << "header and body";

    answer({{"events", QJsonArray{trade("A", "OPENMARKETBUY", "2024-05-03")}}});
    // Taken after the good answer, so that any later emission can only come from the two failures
    // below.
    const qsizetype emitted = marks->size();
    panel->onFetched(R"({"error":"upstream down"})");
    EXPECT_EQ(panel->status(), QStringLiteral("STALE — upstream down"));
    EXPECT_EQ(panel->transactions().size(), 1u);
    panel->onFetched("not json");
    EXPECT_EQ(panel->status(), QStringLiteral("STALE — bad json"));
    EXPECT_EQ(marks->size(), emitted) << "no marks on a failure";
}

TEST_F(InsiderActivityWindowTest, TheTableShowsLabelsSignsAndTheSummary)
{
    // Zero shares and a null dollar value in one row: it must still be listed, as the figure 0 and
    // the label Exercise show.
    QJsonObject nullValue = trade("Null Value", "OPTIONEXERCISE", "2024-05-01", 0);
    nullValue.insert("value_usd", QJsonValue::Null);
    nullValue.insert("pct_change_holding", -0.5);
    QJsonObject big = trade("Big Stake", "OPENMARKETBUY", "2024-05-02", 1500);
    big.insert("relationship", "TENPCT");
    big.insert("pct_change_holding", 150);
    QJsonArray events{trade("Seller", "OPENMARKETSELL", "2024-05-03", -1500), big, nullValue};
    // Twenty older rows overfill the table. With 10 rows of room the three newer trades take the
    // first places and 7 fillers are left.
    for (int i = 0; i < 20; ++i)
        events.append(trade("Filler", "GRANT", "2024-01-01"));
    // The summary gives a sold value but no bought value, so the net amount has the same size as
    // the sold one and $2M appears twice.
    answer({{"events", events},
            {"summary", QJsonObject{{"buy_count_30d", 2}, {"sell_count_30d", 5}, {"unique_buyers_30d", 1},
                                    {"unique_sellers_30d", 3}, {"sell_value_30d", 2000000}}}});
    const PaintRecord shot = paintOf(*panel, QSize(760, 320));
    const UiPalette& palette = uiPalette();
    ASSERT_TRUE(shot.find(QStringLiteral("+1.5K")));
    EXPECT_EQ(shot.find(QStringLiteral("+1.5K"))->pen, palette.positive);
    EXPECT_EQ(shot.find(QStringLiteral("-1.5K"))->pen, palette.negative);
    EXPECT_EQ(shot.find(QStringLiteral("0"))->pen, palette.positive);
    EXPECT_EQ(shot.find(QStringLiteral("Sell"))->pen, palette.negative);
    EXPECT_TRUE(shot.has(QStringLiteral("10% Owner")));
    EXPECT_TRUE(shot.has(QStringLiteral("+150%")));
    EXPECT_EQ(shot.find(QStringLiteral("-0.5%"))->pen, palette.negative);
    EXPECT_TRUE(shot.has(QStringLiteral("Exercise")));
    EXPECT_TRUE(shot.has(QStringLiteral("$2M")));
    EXPECT_EQ(shot.count(QStringLiteral("$2M")), 2) << "SOLD and NET";
    EXPECT_TRUE(shot.hasContaining(QStringLiteral("Form 4 · 2 buy / 5 sell filings")));
    EXPECT_EQ(shot.count(QStringLiteral("2024-01-01")), 7) << "10 rows fit 320 px";
    // One decimal is kept for 12.34 and -4, while the 150 painted above loses its decimal. Zero
    // gets no plus sign.
    EXPECT_EQ(InsiderActivityWindow::formatStakePct(12.34), QStringLiteral("+12.3%"));
    EXPECT_EQ(InsiderActivityWindow::formatStakePct(-4), QStringLiteral("-4.0%"));
    EXPECT_EQ(InsiderActivityWindow::formatStakePct(0), QStringLiteral("0.0%"));
}

TEST_F(InsiderActivityWindowTest, TheStandInAnswersFollowTheSymbol)
{
    panel->setSymbol(QStringLiteral("MSFT"));
    // No reply is queued here: the backend answers by itself. The wait is on the marks, which the
    // panel emits after it has read the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !marks->isEmpty(); }, 5000));
    EXPECT_TRUE(panel->hasData()) << panel->status().toStdString();
    EXPECT_EQ(marks->last().at(0).toString(), QStringLiteral("MSFT"));
    EXPECT_FALSE(lastMarks().isEmpty());
}

TEST_F(InsiderActivityWindowTest, AReplyForAnEarlierSymbolNeverLandsUnderAFuture)
{
    // Both panels are driven through their common base class, so one loop holds them to the same
    // rule.
    struct Case {
        QString route;
        std::function<std::unique_ptr<EquitySymbolPanel>()> make;
    };
    const Case cases[] = {
        {kInsiderRoute, [] { return std::make_unique<InsiderActivityWindow>(); }},
        {QStringLiteral("/api/panels/analyst-ratings"), [] { return std::make_unique<AnalystRatingsWindow>(); }},
    };
    const QJsonObject body{{"events", QJsonArray{trade("A", "OPENMARKETBUY", "2024-05-02")}}};
    for (const Case& c : cases) {
        const std::unique_ptr<EquitySymbolPanel> late = c.make();
        // The spy has to listen before the symbol is set, or the reply could pass uncounted.
        QSignalSpy arrived(late->findChild<PanelDataFetcher*>(), &PanelDataFetcher::fetched);
        backend->queueReply(c.route, standin::HttpReply{200, {{"Content-Type", "application/json"}},
                                                        QJsonDocument(body).toJson(), 300});
        late->setSymbol(QStringLiteral("AAPL"));
        // The AAPL request must have reached the backend before the symbol changes; otherwise no
        // late reply would exist and the checks below would prove nothing.
        ASSERT_TRUE(waitForRequests(c.route, 1)) << c.route.toStdString();
        late->setSymbol(QStringLiteral("ESZ5"));
        // Waits until the AAPL reply has truly arrived. Checking earlier would pass even if the
        // panel took the rows in afterwards.
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 1; }, 5000)) << c.route.toStdString();
        EXPECT_EQ(late->status(), QStringLiteral("EQUITY ONLY")) << c.route.toStdString();
        EXPECT_FALSE(late->hasData()) << c.route.toStdString();
    }
}

} // namespace
} // namespace veltrane
