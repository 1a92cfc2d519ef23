// The fundamentals card against the backend stand-in over a real socket, and from fixture
// files: the figures it reads, the colours and words it shows, its failures and futures.
#include "panels/fundamentals/FundamentalsWindow.h"
#include "panels/fundamentals/SecurityMasterWindow.h"

#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;
using testing_support::paintOf;
using testing_support::ScopedEnv;

// The path alone keys both the queued answers and the request counts. The symbol travels in the
// query, so one queued reply serves whichever symbol asks next.
constexpr char kFundamentalsPath[] = "/api/panels/fundamentals";
// The numbers are picked so the painted texts can be worked out: 3.2e12 becomes "$3.20T", and a
// target of 220 over a price of 200 gives an upside of +10.0%. The 52-week low has no matching
// high, so that chip has to stay a dash.
constexpr char kAppleFundamentals[] =
    R"({"overview":{"name":"Apple Inc.","market_cap":3.2e12,"week_52_low":164.08},)"
    R"("consensus":{"rating_label":"STRONG BUY","target_price":220,"current_price":200}})";
// Equals the card's minimum size, which the last card test checks, so the layout is painted at the
// smallest size the card accepts.
const QSize kFundaCardSize(800, 470);
// The card paints this em dash wherever the answer holds no usable value.
const QString kFundaDash = QStringLiteral("\u2014");

// Each test gets a new fixture and so a new card without a symbol or figures. The usual path is to
// queue an answer, set the symbol, wait for the fetcher's signal, then check both the frame's
// state and the recorded painting.
class FundamentalsWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // Asks for `symbol` with `body` queued as its answer and waits until it is read.
    void loadAnswer(const QString& symbol, const QByteArray& body)
    {
        // The reply is queued and the spy attached before the symbol is set, because setting it
        // starts the request. The ASSERT only leaves this helper, so after a timeout the calling
        // test still runs on.
        backend->queueReply(QLatin1String(kFundamentalsPath), jsonBody(body));
        QSignalSpy answered(card.fetcher(), &PanelDataFetcher::fetched);
        card.setSymbol(symbol);
        ASSERT_TRUE(answered.wait(testing_support::kCompanyWaitMs)) << symbol.toStdString();
    }

    // Paints afresh on each call, so a record taken before a state change does not show the new
    // state.
    PaintRecord painted() { return paintOf(card, kFundaCardSize); }

    // Built without a parent, so its lifetime is that of the fixture.
    FundamentalsWindow card{nullptr};
};

// The header's short code comes from the command line's table.
TEST_F(FundamentalsWindowTest, TheHeaderShowsThePanelsShortCode)
{
    // The two leading spaces and the bar belong to the drawn text and have to match as well.
    EXPECT_TRUE(painted().has(QStringLiteral("  \u2502 FA"))) << painted().joined().toStdString();
}

TEST_F(FundamentalsWindowTest, AFullAnswerShowsItsChipsConsensusAndDashesForWhatIsMissing)
{
    // Given in lower case on purpose: the request target below must carry AAPL.
    loadAnswer(QStringLiteral("aapl"), kAppleFundamentals);
    ASSERT_EQ(requestsTo(kFundamentalsPath).size(), 1);
    EXPECT_EQ(requestsTo(kFundamentalsPath).first().target, QByteArray("/api/panels/fundamentals?symbol=AAPL"));
    EXPECT_TRUE(card.frame().hasData);
    EXPECT_EQ(card.frame().status, QStringLiteral("LIVE"));

    const UiPalette& palette = uiPalette();
    const PaintRecord shown = painted();
    // Stops the test if the word was not drawn, since the next line dereferences what find
    // returns.
    ASSERT_TRUE(shown.has(QStringLiteral("LIVE")));
    EXPECT_EQ(shown.find(QStringLiteral("LIVE"))->pen, palette.statusOk) << "the raw word, no age";
    EXPECT_EQ(shown.after(QStringLiteral("MCAP"))->text, QStringLiteral("$3.20T"));
    EXPECT_EQ(shown.after(QStringLiteral("LAST"))->text, QStringLiteral("200.00"));
    EXPECT_EQ(shown.after(QStringLiteral("52W"))->text, kFundaDash) << "a low without a high leaves the cell empty";
    EXPECT_EQ(shown.after(QStringLiteral("52W"))->pen, palette.textDim);

    // 220 / 200 - 1 is 0.10, shown with an explicit plus sign and in the positive colour because
    // it is above zero.
    const auto upside = shown.after(QStringLiteral("Upside"));
    ASSERT_TRUE(upside);
    EXPECT_EQ(upside->text, QStringLiteral("+10.0%"));
    EXPECT_EQ(upside->pen, palette.positive);
    const auto rating = shown.after(QStringLiteral("Rating"));
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating->text, QStringLiteral("STRONG BUY"));
    EXPECT_EQ(rating->pen, palette.positive);
    EXPECT_EQ(shown.after(QStringLiteral("Target"))->text, QStringLiteral("220.00"));
    // None of these figures is in the answer, so each label must still be drawn, followed by a
    // dash instead of a zero or a gap.
    for (const char* label : {"P/E (ttm)", "PEG", "Revenue (ttm)", "Rev Growth YoY", "ROE", "Mean (1-5)",
                              "# Analysts", "Short % Float", "Employees"}) {
        SCOPED_TRACE(label);
        const auto value = shown.after(QLatin1String(label));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->text, kFundaDash);
    }
    EXPECT_TRUE(shown.has(QStringLiteral("Apple Inc.")));
    EXPECT_TRUE(shown.has(QStringLiteral("VALUATION")));
    EXPECT_TRUE(shown.has(QStringLiteral("Fundamentals \u00b7 follows the active chart symbol")));
}

TEST_F(FundamentalsWindowTest, DataIsAHeadlineFigureOrANameOtherThanTheSymbol)
{
    // hasData is the single expectation per row; the status word, the section heading and the
    // notice are all derived from it in the loop.
    struct Case {
        const char* name;
        const char* body;
        bool hasData;
    };
    // The first row must stay first: its name SYM0 equals the symbol only because the loop numbers
    // symbols from 0. Figures count only as JSON numbers, so "3.2e12" in quotes and null both
    // leave the card without data, and a group of the wrong type is treated as if it held nothing.
    const Case cases[] = {
        {"name equals the symbol", R"({"overview":{"name":"SYM0"}})", false},
        {"a company name", R"({"overview":{"name":"Apple Inc."}})", true},
        {"empty name", R"({"overview":{"name":""}})", false},
        {"nothing at all", R"({})", false},
        {"a string market cap", R"({"overview":{"market_cap":"3.2e12"}})", false},
        {"a null price", R"({"consensus":{"current_price":null}})", false},
        {"groups that are not objects", R"({"overview":[1],"valuation":"x"})", false},
        {"only a P/E", R"({"valuation":{"pe_ttm":30}})", true},
        {"only revenue", R"({"profitability":{"revenue_ttm":1e9}})", true},
        {"a data_state is not read", R"({"data_state":"no_filer","consensus":{"current_price":5}})", true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives SYM0, SYM1 and so on, so that no case asks for the symbol of the case before it.
        const QString symbol = QStringLiteral("SYM%1").arg(index++);
        loadAnswer(symbol, c.body);
        EXPECT_EQ(card.frame().hasData, c.hasData);
        EXPECT_EQ(card.frame().status, QLatin1String(c.hasData ? "LIVE" : "NO DATA"));
        const PaintRecord shown = painted();
        EXPECT_EQ(shown.has(QStringLiteral("VALUATION")), c.hasData);
        // None of the bodies that count as data has a PEG, so a filled card must show a dash
        // there, while an empty one shows the notice in place of its sections.
        if (!c.hasData)
            EXPECT_TRUE(shown.has(QStringLiteral("NO DATA")));
        else
            EXPECT_EQ(shown.after(QStringLiteral("PEG"))->text, kFundaDash);
    }
}

TEST_F(FundamentalsWindowTest, ValueColoursFollowTheirThresholds)
{
    const UiPalette& palette = uiPalette();
    // The label finds the value to check: the text drawn after it must match both text and color.
    struct Case {
        const char* name;
        const char* body;
        const char* label;
        QString text;
        QColor color;
    };
    // Upside needs a price above zero, so 0 and -4 give a dash, while 150 against 200 gives
    // -25.0%. Exactly zero is written "+0.0%" but keeps the plain colour. Ratings match by case,
    // so "buy" stays muted. The short interest limit is tested on the raw figure: 9.99 is also
    // written "10.0%", yet only 10 gets the accent. Extra fields such as pe_ttm 1 or revenue_ttm 1
    // are there so that the card has data at all.
    const Case cases[] = {
        {"price 0", R"({"consensus":{"target_price":220,"current_price":0,"rating_label":"BUY"}})", "Upside", kFundaDash,
         palette.textPrimary},
        {"negative price", R"({"consensus":{"target_price":220,"current_price":-4},"valuation":{"pe_ttm":1}})",
         "Upside", kFundaDash, palette.textPrimary},
        {"no target", R"({"consensus":{"current_price":200}})", "Upside", kFundaDash, palette.textPrimary},
        {"upside 0", R"({"consensus":{"target_price":200,"current_price":200}})", "Upside", "+0.0%",
         palette.textPrimary},
        {"downside", R"({"consensus":{"target_price":150,"current_price":200}})", "Upside", "-25.0%", palette.negative},
        {"hold", R"({"consensus":{"rating_label":"HOLD","current_price":1}})", "Rating", "HOLD", palette.textMuted},
        {"lower-case buy", R"({"consensus":{"rating_label":"buy","current_price":1}})", "Rating", "buy",
         palette.textMuted},
        {"sell", R"({"consensus":{"rating_label":"STRONG SELL","current_price":1}})", "Rating", "STRONG SELL",
         palette.negative},
        {"no rating", R"({"consensus":{"current_price":1}})", "Rating", kFundaDash, palette.textMuted},
        {"short 10", R"({"overview":{"short_interest_pct":10,"market_cap":1}})", "Short % Float", "10.0%",
         palette.accent},
        {"short 9.99", R"({"overview":{"short_interest_pct":9.99,"market_cap":1}})", "Short % Float", "10.0%",
         palette.textPrimary},
        {"growth 0", R"({"profitability":{"revenue_ttm":1,"revenue_growth_yoy_pct":0}})", "Rev Growth YoY", "+0.0%",
         palette.textPrimary},
        {"growth up", R"({"profitability":{"revenue_ttm":1,"eps_growth_yoy_pct":12.34}})", "EPS Growth YoY",
         "+12.3%", palette.positive},
        {"growth down", R"({"profitability":{"revenue_ttm":1,"revenue_growth_yoy_pct":-3}})", "Rev Growth YoY",
         "-3.0%", palette.negative},
        {"money", R"({"profitability":{"revenue_ttm":391000000000}})", "Revenue (ttm)", "$391B", palette.textPrimary},
        {"count", R"({"overview":{"market_cap":1,"employees":161000}})", "Employees", "161K", palette.textPrimary},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadAnswer(QStringLiteral("COL%1").arg(index++), c.body);
        // A card without data paints no sections, so a missing label would otherwise hide the real
        // cause.
        ASSERT_TRUE(card.frame().hasData);
        const auto value = painted().after(QLatin1String(c.label));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->text, c.text);
        EXPECT_EQ(value->pen, c.color) << value->pen.name().toStdString();
    }
}

TEST_F(FundamentalsWindowTest, FailuresUseAnEmDashAndNeverDropFiguresOnScreen)
{
    const UiPalette& palette = uiPalette();
    // No figures have been read yet, so an answer with an error field reads OFFLINE and carries
    // its text as the reason.
    loadAnswer(QStringLiteral("MSFT"), R"({"error":"upstream down"})");
    EXPECT_EQ(card.frame().status, QStringLiteral("OFFLINE \u2014 upstream down"));
    PaintRecord shown = painted();
    // The same words may also be drawn in the header, so the text alone does not pick out the
    // notice; the y position above 100 does.
    const testing_support::PaintedText* notice = nullptr;
    for (const testing_support::PaintedText& drawn : shown.texts)
        if (drawn.text == card.frame().status && drawn.at.y() > 100)
            notice = &drawn;
    ASSERT_NE(notice, nullptr) << "the centred notice, below the header";
    EXPECT_EQ(notice->pen, palette.textMuted);

    struct Step {
        const char* body;
        const char* status;
    };
    // The order matters. The first two failures come before any figures and read OFFLINE; the good
    // answer then fills the card, and the same kinds of failure after it read STALE. An error of
    // null still counts as a failure, only with an empty reason, which leaves the dash and its
    // trailing space.
    const Step steps[] = {
        {"[1]", "OFFLINE \u2014 bad json"},
        {R"({"error":null})", "OFFLINE \u2014 "},
        {kAppleFundamentals, "LIVE"},
        {R"({"error":"upstream down"})", "STALE \u2014 upstream down"},
        {"\"text\"", "STALE \u2014 bad json"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        // The symbol stays the same throughout, so refresh is what sends each further request. The
        // fetched signal comes for failed answers too, which lets one wait serve all the steps.
        backend->queueReply(QLatin1String(kFundamentalsPath), jsonBody(step.body));
        QSignalSpy answered(card.fetcher(), &PanelDataFetcher::fetched);
        card.refresh();
        ASSERT_TRUE(answered.wait(testing_support::kCompanyWaitMs));
        // Read as UTF-8 because the expected words hold an em dash, which a Latin-1 reading would
        // garble.
        EXPECT_EQ(card.frame().status, QString::fromUtf8(step.status));
    }
    // The last step was a failure, so everything checked from here on comes from the good answer
    // two steps earlier.
    EXPECT_TRUE(card.frame().hasData);
    EXPECT_DOUBLE_EQ(card.market_cap, 3.2e12);
    shown = painted();
    ASSERT_TRUE(shown.has(card.frame().status));
    EXPECT_EQ(shown.find(card.frame().status)->pen, palette.textMuted);
    EXPECT_EQ(shown.after(QStringLiteral("MCAP"))->text, QStringLiteral("$3.20T")) << "figures stay under STALE";
    EXPECT_EQ(shown.after(QStringLiteral("Upside"))->text, QStringLiteral("+10.0%"));
}

TEST_F(FundamentalsWindowTest, AFutureSendsNothingAndAnEquityAfterItFetchesAgain)
{
    loadAnswer(QStringLiteral("AAPL"), kAppleFundamentals);
    // The future is recognised after upper-casing, as the notice below names ESZ5. The status
    // changes within the call, so no wait is needed.
    card.setSymbol(QStringLiteral("esz5"));
    EXPECT_EQ(card.frame().status, QStringLiteral("EQUITY ONLY"));
    EXPECT_FALSE(card.frame().hasData);
    // Being empty, it cannot match the next equity symbol, and that symbol is fetched.
    EXPECT_TRUE(card.requestedSymbol.isEmpty());
    const PaintRecord shown = painted();
    EXPECT_TRUE(shown.has(QStringLiteral("Equity symbol required \u2014 ESZ5 is a future")));
    EXPECT_FALSE(shown.has(QStringLiteral("VALUATION")));

    card.setSymbol(QStringLiteral("MSFT"));
    EXPECT_EQ(card.frame().status, QStringLiteral("Loading MSFT\u2026"));
    EXPECT_TRUE(painted().has(QStringLiteral("Loading MSFT\u2026")));
    // Taken before the event loop runs again, while the request is still under way; the timeout is
    // in milliseconds.
    QNetworkReply* inFlight = replyInFlight(card);
    ASSERT_NE(inFlight, nullptr);
    EXPECT_EQ(inFlight->request().transferTimeout(), 9000);
    // One request came from AAPL and one from MSFT. Had the future sent its own, the exact count
    // below would be 3.
    ASSERT_TRUE(waitForRequests(kFundamentalsPath, 2));
    EXPECT_EQ(requestsTo(kFundamentalsPath).size(), 2) << "the future asked for nothing";
    EXPECT_EQ(requestsTo(kFundamentalsPath).last().target, QByteArray("/api/panels/fundamentals?symbol=MSFT"));
}

TEST_F(FundamentalsWindowTest, FixtureFilesAnswerWithoutASocketAndNoNetSendsNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The name follows from the request: the path after /api/ and the query, joined by
    // underscores, so /api/panels/fundamentals?symbol=AAPL is looked up here.
    QFile file(QDir(folder.path()).filePath(QStringLiteral("panels_fundamentals_symbol_AAPL.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kAppleFundamentals);
    // Closing flushes the buffered bytes, so the card reads the complete JSON.
    file.close();
    {
        // The block limits the life of this setting, so it does not overlap with the no-network
        // one below.
        ScopedEnv replay("VELTRANE_PANEL_FIXTURES", folder.path().toStdString());
        card.setSymbol(QStringLiteral("AAPL"));
        EXPECT_EQ(card.frame().status, QStringLiteral("Loading AAPL\u2026")) << "the answer waits for the event loop";
        QCoreApplication::processEvents();
        EXPECT_EQ(card.frame().status, QStringLiteral("LIVE"));
        EXPECT_EQ(replyInFlight(card), nullptr);
    }
    // A second card is needed because the first already shows AAPL as LIVE and could not prove
    // that loading never ends.
    FundamentalsWindow quiet(nullptr);
    {
        ScopedEnv noNet("VELTRANE_SHOT_NO_NET", "1");
        quiet.setSymbol(QStringLiteral("AAPL"));
        // Runs the event loop for a while, so a request sent by mistake would have time to reach
        // the backend.
        QTest::qWait(50);
        EXPECT_EQ(quiet.frame().status, QStringLiteral("Loading AAPL\u2026"));
        EXPECT_EQ(replyInFlight(quiet), nullptr);
    }
    // Covers both halves: neither the fixture file nor the silent card may have touched the
    // socket.
    EXPECT_TRUE(backend->recorder().requests().isEmpty());
}

TEST_F(FundamentalsWindowTest, ANewCardWaitsForASymbol)
{
    EXPECT_EQ(card.minimumSize(), QSize(800, 470));
    // With this attribute Qt does not clear the background first, so the card has to paint every
    // pixel itself; the fill of the whole 800 by 470 area below checks that.
    EXPECT_TRUE(card.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(card.frame().status, QStringLiteral("No symbol"));
    const PaintRecord shown = painted();
    EXPECT_TRUE(shown.has(QStringLiteral("Select a symbol (links to the active chart group)")));
    EXPECT_TRUE(shown.has(QStringLiteral("No symbol")));
    EXPECT_TRUE(shown.filled(QRectF(0, 0, 800, 470), uiPalette().panelBackground));
}

// A reply that was under way when the symbol turned to a future must not show the old
// company under the future's symbol.
template <class Panel>
void expectLateReplyIgnored(testing_support::CompanyPanelFixture& fixture, standin::BackendStandin& backend,
                            const char* path, const QByteArray& body)
{
    Panel panel(nullptr);
    backend.queueReply(QLatin1String(path), jsonBody(body, 300));
    // The two symbols are set with no turn of the event loop between them, so the AAPL reply can
    // only be handled once ESZ5 is current. The signal must still fire: it shows the panel
    // received the answer and ignored it, rather than never getting one.
    QSignalSpy answered(panel.fetcher(), &PanelDataFetcher::fetched);
    panel.setSymbol(QStringLiteral("AAPL"));
    panel.setSymbol(QStringLiteral("ESZ5"));
    ASSERT_TRUE(answered.wait(testing_support::kCompanyWaitMs)) << "the late reply did arrive";
    EXPECT_EQ(panel.frame().status, QStringLiteral("EQUITY ONLY"));
    EXPECT_FALSE(panel.frame().hasData);
    EXPECT_TRUE(paintOf(panel, QSize(800, 470)).has(QStringLiteral("EQUITY ONLY")));
    (void)fixture;
}

TEST_F(FundamentalsWindowTest, AReplyForTheSymbolBeforeAFutureChangesNothing)
{
    // Each panel has its own path, so the two runs do not take each other's queued answer. For the
    // security master a name alone would be enough to fill the card, so an accepted late reply
    // would show.
    expectLateReplyIgnored<FundamentalsWindow>(*this, *backend, kFundamentalsPath, kAppleFundamentals);
    expectLateReplyIgnored<SecurityMasterWindow>(*this, *backend, "/api/panels/security-master",
                                                 R"({"name":"Apple Inc."})");
}

} // namespace
} // namespace veltrane
