#include "ExchangeDays.h"
#include "PanelReplies.h"
#include "StandinTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

TEST(FixtureNameTest, NamesFollowThePanelFixtureRule)
{
    struct Case {
        QString path;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("/api/panels/board?preset=us"), QStringLiteral("panels_board_preset_us.json")},
        {QStringLiteral("/api/panels/fx-matrix"), QStringLiteral("panels_fx-matrix.json")},
        {QStringLiteral("/map-data/fabs.json"), QStringLiteral("_map-data_fabs_json.json")},
        {QStringLiteral("/API/panels/x"), QStringLiteral("_API_panels_x.json")},
        {QStringLiteral("/api/panels/caf\u00e9?q=\u65e5"), QStringLiteral("panels_caf\u00e9_q_\u65e5.json")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixtureFileNameForPath(c.path), c.name) << c.path.toStdString();
}

TEST(FixtureNameTest, LongPathsAreShortenedWithTheirHash)
{
    const QString prefix = QStringLiteral("/api/panels/") + QString(70, u'a');
    const QString first = fixtureFileNameForPath(prefix + QString(120, u'b'));
    const QString second = fixtureFileNameForPath(prefix + QString(119, u'b') + u'c');
    EXPECT_EQ(first.size(), 81 + 5);
    EXPECT_TRUE(first.endsWith(QStringLiteral(".json")));
    EXPECT_EQ(first.left(70), second.left(70));
    EXPECT_NE(first, second);
}

class PanelsTest : public ::testing::Test {
protected:
    PanelsTest()
    {
        // A Wednesday 11:00 in New York, held: a print between the quote and the tape's
        // read would otherwise part them.
        constexpr qint64 kWednesdayMs = 1'719'414'000'000;
        StandinOptions options;
        options.fixturesDir = fixtures.path();
        options.clockMs = [] { return kWednesdayMs; };
        options.sessionClockMs = kWednesdayMs;
        standin = startStandin(options);
    }

    testing::Response get(const QString& pathAndQuery) { return http.get(endpoint(*standin, pathAndQuery)); }

    QTemporaryDir fixtures;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(PanelsTest, ServesPanelFixturesByTheirFileName)
{
    QFile file(fixtures.filePath(QStringLiteral("panels_board_preset_us.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"rows":[{"symbol":"ES"}]})");
    file.close();

    const testing::Response found = get(QStringLiteral("/api/panels/board?preset=us"));
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.body, QByteArray(R"({"rows":[{"symbol":"ES"}]})"));
    EXPECT_EQ(found.header("Content-Type"), QByteArray("application/json"));

    const testing::Response missing = get(QStringLiteral("/api/panels/board?preset=eu"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.json().value(QStringLiteral("fixture")).toString(), QStringLiteral("panels_board_preset_eu.json"));
    EXPECT_EQ(get(QStringLiteral("/api/elsewhere")).status, 404);
}

TEST_F(PanelsTest, QuotesComeFromTheTapes)
{
    const QJsonObject body = get(QStringLiteral("/api/panels/batch-quote?symbols=ES,NQ%2FX,AAPL")).json();
    EXPECT_EQ(body.value(QStringLiteral("data_state")).toString(), QStringLiteral("live"));
    const QJsonArray quotes = body.value(QStringLiteral("quotes")).toArray();
    ASSERT_EQ(quotes.size(), 3);
    const QJsonObject es = quotes[0].toObject();
    EXPECT_EQ(es.value(QStringLiteral("symbol")).toString(), QStringLiteral("ES"));
    EXPECT_EQ(quotes[1].toObject().value(QStringLiteral("symbol")).toString(), QStringLiteral("NQ/X"));
    const MarketTape* tape = standin->market().existingTape(QStringLiteral("ES"));
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(es.value(QStringLiteral("last")).toDouble(), tape->instrument().priceOfRow(tape->lastPrint().row));
    // An index future's previous close is the stocks' one: the last minute before the last regular close,
    // on the clock the market hours are read on.
    const qint64 shiftS = tape->sessionShiftS();
    const qint64 sessionNowMs = standin->market().nowMs() + shiftS * 1000;
    const qint64 closeS = newYorkMs(openDayBefore(equityQuoteDay(sessionNowMs)), 16, 0) / 1000 - shiftS;
    const QJsonArray minute = get(QStringLiteral("/api/chart?symbol=ES&resolution=1m&from=%1&to=%2")
                                      .arg(QString::number(closeS - 60), QString::number(closeS)))
                                  .json()
                                  .value(QStringLiteral("ohlc"))
                                  .toArray();
    ASSERT_EQ(minute.size(), 1);
    EXPECT_EQ(es.value(QStringLiteral("prev_close")).toDouble(), minute[0].toObject().value(QStringLiteral("close")).toDouble());
    for (const char* key : {"open", "high", "low", "volume", "change_pct"})
        EXPECT_TRUE(es.value(QString::fromLatin1(key)).isDouble()) << key;
    EXPECT_EQ(get(QStringLiteral("/api/panels/batch-quote")).status, 400);
}

// The macro monitor's markers trade near their real levels: a yield in percent, a currency
// near its rate, an index at its points, never a stock-like price.
TEST_F(PanelsTest, MacroMarkersAreQuotedAtTheirRealScales)
{
    const struct {
        const char* symbol;
        double low;
        double high;
    } markers[] = {{"DXY", 90, 120},     {"EUR", 0.9, 1.3},     {"JPY", 120, 180},    {"GBP", 1.0, 1.5},
                   {"5Y", 2, 7},          {"10Y", 2, 7},         {"30Y", 2, 7},        {"SPX", 4000, 7000},
                   {"NDX", 14000, 24000}, {"RUT", 1600, 2800},   {"VIX", 8, 40},       {"GC", 1800, 3500},
                   {"SI", 20, 45},        {"HG", 3, 6},          {"WTI", 50, 100},     {"BTC", 20000, 150000},
                   {"ETH", 1000, 8000}};
    QStringList symbols;
    for (const auto& marker : markers)
        symbols << QString::fromLatin1(marker.symbol);
    const QJsonArray quotes =
        get(QStringLiteral("/api/panels/batch-quote?symbols=") + symbols.join(u',')).json().value("quotes").toArray();
    ASSERT_EQ(quotes.size(), qsizetype(std::size(markers)));
    for (qsizetype i = 0; i < quotes.size(); ++i) {
        const QJsonObject quote = quotes[i].toObject();
        const auto& marker = markers[i];
        EXPECT_EQ(quote.value("symbol").toString(), QString::fromLatin1(marker.symbol));
        for (const char* key : {"last", "prev_close", "low", "high"}) {
            const double value = quote.value(QLatin1String(key)).toDouble();
            EXPECT_GT(value, marker.low) << marker.symbol << " " << key;
            EXPECT_LT(value, marker.high) << marker.symbol << " " << key;
        }
    }
}

TEST_F(PanelsTest, SymbolSearchPutsTickerMatchesFirst)
{
    const QJsonArray rows = get(QStringLiteral("/api/panels/symbol-search?q=es&limit=25")).json().value(QStringLiteral("rows")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first().toObject().value(QStringLiteral("ticker")).toString(), QStringLiteral("ES"));
    const QJsonArray byName = get(QStringLiteral("/api/panels/symbol-search?q=apple&limit=12")).json().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(byName.size(), 1);
    EXPECT_EQ(byName.first().toObject().value(QStringLiteral("ticker")).toString(), QStringLiteral("AAPL"));
    EXPECT_LE(get(QStringLiteral("/api/panels/symbol-search?q=&limit=2")).json().value(QStringLiteral("rows")).toArray().size(), 2);
}

TEST_F(PanelsTest, SymbolSearchFindsListedCompaniesBeyondTheTradedInstruments)
{
    const QJsonObject body = get(QStringLiteral("/api/panels/symbol-search?q=%20pl%20&limit=25")).json();
    EXPECT_EQ(body.value(QStringLiteral("query")).toString(), QStringLiteral("pl"));
    QStringList tickers;
    for (const QJsonValue& row : body.value(QStringLiteral("rows")).toArray())
        tickers.append(row.toObject().value(QStringLiteral("ticker")).toString());
    // Ticker prefixes first (the traded platinum future, then the directory), then names
    // that hold the text (the traded "Meta Platforms", "Apple", then "Riot Platforms",
    // "Consumer Staples").
    EXPECT_EQ(tickers, (QStringList{"PL", "PLTR", "META", "AAPL", "RIOT", "XLP"}));
    EXPECT_EQ(body.value(QStringLiteral("rows")).toArray().at(1).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Palantir Technologies Inc"));
}

TEST_F(PanelsTest, ReportsAreAcceptedAndKept)
{
    struct Case {
        const char* path;
        QByteArray body;
        int status;
        const char* kind;
    };
    const Case cases[] = {
        {"/api/panels/activation", R"({"event":"boot_done","version":"0.1.0","install":"i-1"})", 204, "activation"},
        {"/api/panels/activation", R"({"event":"launch","version":"0.1.0","install":"i-1","prev_phase":""})", 204, "launch"},
        {"/api/support/dorizar-crash", R"({"kind":"dorizar-crash","crashType":"SIGSEGV","message":"m"})", 200, "crash"},
        {"/dorizar/bug-report", R"({"description":"d","userName":""})", 200, "bug-report"},
        {"/api/support/dorizar-crash", "[1]", 400, nullptr},
    };
    qsizetype kept = 0;
    for (const Case& c : cases) {
        const testing::Response response =
            http.post(endpoint(*standin, QString::fromLatin1(c.path)), c.body, {{"X-Veltrane-Dorizar", "1"}});
        EXPECT_EQ(response.status, c.status) << c.path;
        if (!c.kind)
            continue;
        ASSERT_EQ(standin->submissions().size(), ++kept) << c.path;
        const Submission last = standin->submissions().last();
        EXPECT_EQ(last.kind, QString::fromLatin1(c.kind));
        EXPECT_EQ(QJsonDocument(last.body).toJson(QJsonDocument::Compact), QJsonDocument::fromJson(c.body).toJson(QJsonDocument::Compact));
        EXPECT_EQ(last.request.header("X-Veltrane-Dorizar"), QByteArray("1"));
    }
}

}  // namespace
}  // namespace veltrane::standin
