// The symbol profile against the backend stand-in: it follows the bus and asks while
// hidden, reads the fundamentals answer, words its failures with a hyphen and paints its
// range bar, cards and consensus.
#include "panels/fundamentals/SymbolProfileWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/UiPalette.h"

#include "CompanyPanelTestSupport.h"

#include <QSignalSpy>
#include <QTimer>

namespace veltrane {
namespace {

using testing_support::jsonBody;
using testing_support::PaintRecord;

constexpr char kProfilePath[] = "/api/panels/fundamentals";
// Chosen for edges: the target equals the price, the margin and the dividend yield are 0, the
// return is negative, the revenue is a text and the analyst count has a fraction.
constexpr char kHoldAnswer[] = R"({"overview":{"name":"Acme Corp","sector":"Industrials","exchange":"NYSE",
  "market_cap":2.5e9,"beta":1.5,"week_52_high":120,"week_52_low":80},
  "valuation":{"pe_ttm":18.25,"dividend_yield_pct":0},
  "profitability":{"net_margin_pct":0,"roe_pct":-3,"debt_to_equity":2.5,"revenue_ttm":"lots"},
  "consensus":{"current_price":100,"target_price":100,"rating_label":"HOLD","analyst_count":12.9}})";

// Without a bus symbol to wait for, a panel asks as soon as it is built, so a test that wants its
// own first answer has to queue it before the constructor.
class SymbolProfileWindowTest : public testing_support::CompanyPanelFixture {
protected:
    // The raw request targets in the order they arrived, undecoded, so that the tests can compare
    // the percent-encoding itself.
    QList<QByteArray> targets() const
    {
        QList<QByteArray> sent;
        for (const standin::HttpRequest& request : requestsTo(kProfilePath))
            sent << request.target;
        return sent;
    }
    static bool settled(SymbolProfileWindow& panel, const std::function<void()>& act)
    {
        return settledBy(panel.fetcher(), act);
    }
    void answerWith(const QByteArray& body, int status = 200)
    {
        backend->queueReply(QLatin1String(kProfilePath), jsonBody(body, 0, status));
    }
    // Null when no text has the prefix; otherwise it points into the record, which must stay alive
    // as long as the result is used.
    static const testing_support::PaintedText* textStarting(const PaintRecord& record, const QString& prefix)
    {
        for (const testing_support::PaintedText& text : record.texts)
            if (text.text.startsWith(prefix))
                return &text;
        return nullptr;
    }
};

TEST_F(SymbolProfileWindowTest, WithoutABusItAsksForAaplAtOnceAndAgainOnItsTimerWhileHidden)
{
    // Neither shown nor given a bus, so the request has to come from the constructor's own work
    // with the fallback symbol AAPL.
    SymbolProfileWindow panel(nullptr, nullptr);
    EXPECT_EQ(panel.frame().status, QStringLiteral("Connecting\u2026"));
    EXPECT_EQ(panel.minimumSize(), QSize(640, 460));
    ASSERT_TRUE(waitFor([&] { return panel.frame().hasData; })) << "the stand-in's Apple";
    EXPECT_EQ(targets(), QList<QByteArray>{"/api/panels/fundamentals?symbol=AAPL"});
    EXPECT_EQ(panel.frame().status, QStringLiteral("LIVE"));
    EXPECT_EQ(panel.name, QStringLiteral("Apple Inc"));
    EXPECT_TRUE(panel.current_price.has_value());
    EXPECT_GT(panel.frame().lastOkMs, 0);

    // 1,800,000 ms is half an hour. The timeout signal is therefore raised by hand below, and the
    // second request shows that the timer works for a hidden panel.
    ASSERT_EQ(panel.refreshTimer()->interval(), 1'800'000);
    ASSERT_TRUE(settled(panel, [&] {
        ASSERT_TRUE(QMetaObject::invokeMethod(panel.refreshTimer(), "timeout", Qt::DirectConnection));
    }));
    EXPECT_EQ(targets().size(), 2) << "hidden, and still asking";
}

TEST_F(SymbolProfileWindowTest, ABusSymbolIsSentWholeAndPercentEncoded)
{
    SymbolBus symbolBus;
    // Set before the panel exists: the first request must already carry the bus symbol and not the
    // fallback.
    symbolBus.setSymbol(QStringLiteral("ESZ5"));
    SymbolProfileWindow panel(nullptr, &symbolBus);
    ASSERT_TRUE(waitFor([&] { return targets().size() == 1; }));
    EXPECT_EQ(targets().first(), QByteArray("/api/panels/fundamentals?symbol=ESZ5")) << "no futures refusal";

    // The slash, equals sign and caret become %2F, %3D and %5E, while the dot stays as it is.
    ASSERT_TRUE(settled(panel, [&] { symbolBus.setSymbol(QStringLiteral("A/B=C^D.E")); }));
    EXPECT_EQ(targets().last(), QByteArray("/api/panels/fundamentals?symbol=A%2FB%3DC%5ED.E"));
    EXPECT_FALSE(panel.frame().hasData);
}

// Walks one panel through the three states in order: a failure with nothing to show, a good answer
// that clears the error, and a failure that keeps the card.
TEST_F(SymbolProfileWindowTest, FailuresAreOfflineBeforeDataAndStaleAfterWithTheReasonKept)
{
    // Sent with status 200, so the "error" member alone makes it a failure, and its text becomes
    // the reason shown.
    answerWith(R"({"error":"upstream down"})");
    SymbolProfileWindow panel(nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return panel.frame().status.startsWith(QLatin1String("OFFLINE")); }));
    EXPECT_EQ(panel.frame().status, QStringLiteral("OFFLINE - upstream down"));
    EXPECT_EQ(panel.lastError, QStringLiteral("upstream down"));
    panel.resize(640, 460);
    EXPECT_NE(testing_support::paintOf(panel, panel.size()).find(QStringLiteral("OFFLINE - upstream down")), nullptr);

    answerWith(kHoldAnswer);
    ASSERT_TRUE(settled(panel, [&] { panel.refresh(); }));
    EXPECT_EQ(panel.frame().status, QStringLiteral("LIVE"));
    EXPECT_TRUE(panel.lastError.isEmpty());

    // An array is no usable answer. As data has been read before, the status now says STALE where
    // the first failure said OFFLINE.
    answerWith("[1]");
    ASSERT_TRUE(settled(panel, [&] { panel.refresh(); }));
    EXPECT_EQ(panel.frame().status, QStringLiteral("STALE - bad json"));
    EXPECT_TRUE(panel.frame().hasData) << "the card stays";
    EXPECT_EQ(panel.pill(panel.frame().lastOkMs).color, uiPalette().textMuted);
}

TEST_F(SymbolProfileWindowTest, AnAnswerWithoutPriceValueOrEarningsIsNoData)
{
    // A name and a revenue do not make a card. The answer still counts as received, which is why
    // lastOkMs is set although the status is NO DATA.
    answerWith(R"({"overview":{"name":"Shell Co"},"profitability":{"revenue_ttm":5e6}})");
    SymbolProfileWindow panel(nullptr, nullptr);
    // Waits until the status is no longer "Connecting…", since hasData would not tell here that
    // the answer has come.
    ASSERT_TRUE(waitFor([&] { return !panel.frame().status.startsWith(QLatin1String("Conn")); }));
    EXPECT_EQ(panel.frame().status, QStringLiteral("NO DATA"));
    EXPECT_GT(panel.frame().lastOkMs, 0);
    panel.resize(640, 460);
    EXPECT_NE(testing_support::paintOf(panel, panel.size()).find(QStringLiteral("Awaiting fundamentals for AAPL...")),
              nullptr);
}

TEST_F(SymbolProfileWindowTest, TheCardColoursItsFiguresAndLeavesOutWhatDoesNotFit)
{
    answerWith(kHoldAnswer);
    SymbolProfileWindow panel(nullptr, nullptr);
    ASSERT_TRUE(waitFor([&] { return panel.frame().hasData; }));
    const UiPalette& palette = uiPalette();
    const PaintRecord card = testing_support::paintOf(panel, QSize(640, 460));

    // Traced from the answer: a net margin of 0 is "0.0%" in the positive colour, while a dividend
    // yield of 0 is "0.00%" in plain text colour. The target of 100 against a price of 100 gives
    // "(+0%)", still positive, and 12.9 analysts are cut to 12. The range's low end is negative,
    // its high end positive.
    const struct {
        const char* text;
        QColor colour;
    } cases[] = {
        {"HOLD", palette.magenta},        {"0.0%", palette.positive},       {"-3.0%", palette.negative},
        {"2.50", palette.accent},         {"1.50", palette.accent},         {"100.00  (+0%)", palette.positive},
        {"0.00%", palette.textPrimary},   {"12", palette.textPrimary},      {"80.00", palette.negative},
        {"120.00", palette.positive},     {"Acme Corp  -  Industrials  -  NYSE", palette.textMuted},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const testing_support::PaintedText* text = card.find(QString::fromUtf8(row.text));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->pen, row.colour);
    }
    EXPECT_NE(card.find(QStringLiteral("-")), nullptr) << "revenue that is no number";
    EXPECT_NE(textStarting(card, QStringLiteral("SYMBOL PROFILE")), nullptr);

    // With 260 pixels of height the consensus block is dropped as a whole, and the valuation above
    // it stays.
    const PaintRecord small = testing_support::paintOf(panel, QSize(640, 260));
    EXPECT_EQ(small.find(QStringLiteral("HOLD")), nullptr) << "no room for the consensus";
    EXPECT_NE(small.find(QStringLiteral("VALUATION")), nullptr);
}

} // namespace
} // namespace veltrane
