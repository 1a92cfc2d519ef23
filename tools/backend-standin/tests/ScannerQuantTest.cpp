#include "ScannerQuantReplies.h"
#include "StandinTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace veltrane::standin {
namespace {

using testing::getJson;

// Ten minutes before the clock, for a minute.
// A minute of Friday's session, 09:20 in New York: the clock stands on Sunday, when the
// futures are shut.
QString depthQuery(int levels)
{
    // Two days before the Sunday clock is Friday at 09:30, so the offsets of 600,000 and 540,000
    // ms give 09:20 to 09:21.
    constexpr qint64 fridayMs = testing::kStartMs - 2 * 86'400'000;
    return QStringLiteral("/api/depth?symbol=ES&from=%1&to=%2&levels=%3")
        .arg(fridayMs - 600'000)
        .arg(fridayMs - 540'000)
        .arg(levels);
}

TEST(ScannerQuantReplyTest, AnswersRepeatForOneSeedAndMoveWithAnother)
{
    const QString paths[] = {QStringLiteral("/api/panels/penny-scanner"), QStringLiteral("/api/panels/correlation-matrix"),
                             QStringLiteral("/api/panels/market-monitor?date=20240628"),
                             QStringLiteral("/api/panels/market-monitor?date=20240628&from=60000&to=65000"),
                             depthQuery(20)};
    // The three servers share one clock, so a difference between their answers can come only from
    // the seed. Fields that depend on time alone are equal in all of them.
    const std::unique_ptr<BackendStandin> first = testing::startStandinAt(testing::kStartMs, 31);
    const std::unique_ptr<BackendStandin> again = testing::startStandinAt(testing::kStartMs, 31);
    const std::unique_ptr<BackendStandin> other = testing::startStandinAt(testing::kStartMs, 32);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QJsonObject answer = getJson(*first, path);
        EXPECT_EQ(getJson(*again, path), answer);
        // A path whose reply ignored the seed would pass the check above and fail here.
        EXPECT_NE(getJson(*other, path), answer);
    }
}

// The clock is Sunday 2024-06-30: the recorded sessions are the five weekdays before it.
TEST(ScannerQuantReplyTest, TheMarketMonitorReplaysRecordedSessionsInAgreeingWindows)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonArray sessions = getJson(*standin, QStringLiteral("/api/panels/market-monitor?list=1")).value("sessions").toArray();
    ASSERT_EQ(sessions.size(), kMonitorSessions);
    // Sessions are listed newest first, from Friday back to Monday.
    EXPECT_EQ(sessions.first().toString(), QStringLiteral("20240628"));
    EXPECT_EQ(sessions.last().toString(), QStringLiteral("20240624"));

    const QJsonObject record = getJson(*standin, QStringLiteral("/api/panels/market-monitor?date=20240628"));
    // 13:30 UTC is 09:30 in New York in summer. The value is a string because nanoseconds since
    // the epoch, here 1719581400000000000, are far above 2^53 and would lose digits as a JSON
    // double.
    EXPECT_EQ(record.value("sessionStartNs").toString(),
              QString::number(QDateTime(QDate(2024, 6, 28), QTime(13, 30), Qt::UTC).toMSecsSinceEpoch() * 1'000'000));
    EXPECT_EQ(qint64(record.value("durationMs").toDouble()), kMonitorSessionMs);
    const QJsonArray symbols = record.value("symbols").toArray();
    ASSERT_GE(symbols.size(), 20);
    for (const QJsonValue& symbol : symbols)
        EXPECT_GT(symbol.toObject().value("open").toDouble(), 0.0);

    const auto window = [&](qint64 from, qint64 to) {
        return getJson(*standin, QStringLiteral("/api/panels/market-monitor?date=20240628&from=%1&to=%2").arg(from).arg(to));
    };
    // Asks for four seconds in one piece and then in two pieces that meet at 101,500. Because
    // windows are half open, a print exactly on the seam falls into the second piece only, so the
    // joined list must equal the whole one in content and order.
    const QJsonObject whole = window(100'000, 104'000);
    QJsonArray joined = window(100'000, 101'500).value("prints").toArray();
    for (const QJsonValue& print : window(101'500, 104'000).value("prints").toArray())
        joined.append(print);
    const QJsonArray prints = whole.value("prints").toArray();
    ASSERT_GE(prints.size(), 40);
    EXPECT_EQ(joined, prints);
    EXPECT_EQ(qint64(whole.value("to").toDouble()), 104'000);
    for (const QJsonValue& value : prints) {
        const QJsonArray print = value.toArray();
        ASSERT_EQ(print.size(), 4);
        EXPECT_GE(print[0].toDouble(), 100'000);
        EXPECT_LT(print[0].toDouble(), 104'000);
        // The second entry is an index into the symbols of the session's record, not a name, so it
        // is checked against that list before it is used. Prices must stay within 5% of that
        // symbol's open: an open of 200 allows 190 to 210.
        const int name = print[1].toInt();
        ASSERT_TRUE(name >= 0 && name < symbols.size());
        const double open = symbols[name].toObject().value("open").toDouble();
        EXPECT_NEAR(print[2].toDouble(), open, open * 0.05);
        EXPECT_GE(print[3].toInt(), 1);
    }
    // A long window is cut and says where it stopped.
    EXPECT_EQ(qint64(window(0, 10'000'000).value("to").toDouble()), kMonitorMaxWindowMs);
    // 2024-06-29 is a Saturday, so there is no session to replay.
    EXPECT_FALSE(getJson(*standin, QStringLiteral("/api/panels/market-monitor?date=20240629"), 404)
                     .value("error").toString().isEmpty());
}

TEST(ScannerQuantReplyTest, ThePennyScannerFillsSixListsInTheirOwnOrder)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonObject answer = getJson(*standin, QStringLiteral("/api/panels/penny-scanner"));
    // Integer division rounds the time down to a 15-second step: 40,000 would become 30,000.
    // Requests within one step therefore share the same stamp.
    EXPECT_EQ(qint64(answer.value("as_of_ms").toDouble()), testing::kStartMs / 15'000 * 15'000);
    for (const char* list : {"gainers", "premarket", "lowfloat", "most_active", "losers", "runners"}) {
        SCOPED_TRACE(list);
        const QJsonArray rows = answer.value(QLatin1String(list)).toArray();
        ASSERT_EQ(rows.size(), kPennyRowsPerList);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows[i].toObject();
            EXPECT_GT(row.value("price").toDouble(), 0.0);
            EXPECT_LT(row.value("price").toDouble(), 5.01);
            // The name is a char pointer, and a plain == would compare addresses, so it is wrapped
            // in a view to compare the text.
            if (QByteArrayView(list) == "losers") {
                EXPECT_LT(row.value("chg_pct").toDouble(), 0.0);
            }
            if (QByteArrayView(list) == "lowfloat") {
                EXPECT_LT(row.value("float").toDouble(), 10e6);
            }
            if (i > 0 && QByteArrayView(list) == "gainers") {
                // Gainers run downward by change. Equal neighbours pass, and the first row has
                // nothing before it to compare with.
                EXPECT_LE(row.value("chg_pct").toDouble(), rows[i - 1].toObject().value("chg_pct").toDouble());
            }
        }
    }
}

TEST(ScannerQuantReplyTest, TheCorrelationMatrixIsSymmetricAndSummedUpByItsSummary)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QJsonObject answer = getJson(*standin, QStringLiteral("/api/panels/correlation-matrix"));
    const QJsonArray symbols = answer.value("symbols").toArray();
    const QJsonArray cells = answer.value("cells").toArray();
    const qsizetype n = symbols.size();
    ASSERT_GE(n, 8);
    ASSERT_EQ(cells.size(), n * n);
    // The matrix arrives as one flat list, row by row: with n = 8, row 2 and column 3 are at 2 * 8
    // + 3 = 19. The size check above has to come first, or the index could run past the list.
    const auto rho = [&](qsizetype i, qsizetype j) { return cells[i * n + j].toObject().value("rho").toDouble(); };
    // Starts below the lowest possible correlation of -1, so the first pair replaces it even if
    // each pair is negative.
    double strongest = -2.0;
    for (qsizetype i = 0; i < n; ++i) {
        EXPECT_DOUBLE_EQ(rho(i, i), 1.0);
        for (qsizetype j = 0; j < n; ++j) {
            EXPECT_DOUBLE_EQ(rho(i, j), rho(j, i));
            EXPECT_LE(std::abs(rho(i, j)), 1.0);
            // A symbol against itself is 1.0 and would win each time, so the diagonal is left out.
            if (i != j)
                strongest = std::max(strongest, rho(i, j));
        }
    }
    const QJsonObject summary = answer.value("summary").toObject();
    // The summary is compared with the cells as sent, so both must carry the same rounding.
    EXPECT_DOUBLE_EQ(summary.value("strongest_pos_rho").toDouble(), strongest);
    EXPECT_LT(summary.value("strongest_neg_rho").toDouble(), 0.0);  // bonds or the dollar against stocks
    EXPECT_GT(summary.value("avg_abs_rho").toDouble(), 0.0);
}

TEST(ScannerQuantReplyTest, TheRecordedBookGivesTopOrTwentyLevelsASecond)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    for (const int levels : {1, 20}) {
        SCOPED_TRACE(levels);
        const QJsonArray snapshots = getJson(*standin, depthQuery(levels)).value("snapshots").toArray();
        // A minute at one snapshot a second gives about 60; a few may be absent.
        ASSERT_GE(snapshots.size(), 55);
        for (const QJsonValue& value : snapshots) {
            const QJsonObject snapshot = value.toObject();
            const QJsonArray bids = snapshot.value("bids").toArray();
            const QJsonArray asks = snapshot.value("asks").toArray();
            // As many levels as asked for, or all the book holds.
            ASSERT_EQ(bids.size() == 1, levels == 1);
            ASSERT_EQ(asks.size() == 1, levels == 1);
            ASSERT_TRUE(!bids.isEmpty() && bids.size() <= levels && !asks.isEmpty() && asks.size() <= levels);
            EXPECT_LT(bids[0].toObject().value("p").toDouble(), asks[0].toObject().value("p").toDouble());
            EXPECT_GT(bids[0].toObject().value("s").toDouble(), 0.0);
        }
    }
    EXPECT_FALSE(getJson(*standin, QStringLiteral("/api/depth?symbol=ES&from=5&to=1"), 400).value("error").toString().isEmpty());
}

TEST(ScannerQuantReplyTest, ABacktestRunsTheCrossoverOnTheSymbolsBars)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    testing::HttpClient http;
    const auto run = [&](const QByteArray& body) {
        return http.post(testing::endpoint(*standin, QStringLiteral("/api/backtest/run")), body,
                         {{"Content-Type", "application/json"}});
    };
    // Adjacent raw strings are joined into a single JSON body, so each piece has to keep its own
    // commas.
    const testing::Response done =
        run(R"({"source":"sma","params":{"fast_len":10,"slow_len":30},"symbol":"SPY","start":"2023-07-01",)"
            R"("end":"2024-06-28","timeframe":"1D","initial_equity":100000,"fees_per_share":0.005,"slippage_bps":1,)"
            R"("fill_model":"next_open"})");
    ASSERT_EQ(done.status, 200);
    const QJsonObject answer = done.json();
    EXPECT_TRUE(answer.value("errors").toArray().isEmpty());
    const QJsonObject summary = answer.value("summary").toObject();
    const QJsonArray values = answer.value("equity_curve").toObject().value("values").toArray();
    const QJsonArray trades = answer.value("trades").toArray();
    ASSERT_GE(values.size(), 240);  // a year of daily bars
    // The curve, the trades and the summary describe one run, so the summary is worked out again
    // from the other two.
    EXPECT_DOUBLE_EQ(summary.value("final_equity").toDouble(), values.last().toDouble());
    EXPECT_EQ(summary.value("n_trades").toInt(), trades.size());
    ASSERT_GT(trades.size(), 0);
    int wins = 0;
    for (const QJsonValue& trade : trades) {
        // A trade that breaks even counts as a win, which has to match the rule behind win_rate.
        wins += trade.toObject().value("pnl").toDouble() >= 0 ? 1 : 0;
        EXPECT_GE(trade.toObject().value("bars_held").toInt(), 1);
    }
    // The tolerance leaves room for a rate rounded to four decimals: one win in three may be sent
    // as 0.3333. The division is valid because an empty trade list has already ended the test.
    EXPECT_NEAR(summary.value("win_rate").toDouble(), double(wins) / trades.size(), 1e-4);
    EXPECT_LE(summary.value("max_drawdown_pct").toDouble(), 0.0);

    // A fast length above the slow one is a readable request with bad parameters: it gets status
    // 200 and a message in "errors". A body that is not JSON gets status 400 and a single "error"
    // instead.
    const testing::Response refused = run(R"({"params":{"fast_len":30,"slow_len":10},"symbol":"SPY"})");
    ASSERT_EQ(refused.status, 200);
    EXPECT_FALSE(refused.json().value("errors").toArray().first().toObject().value("message").toString().isEmpty());
    const testing::Response broken = run("not json");
    EXPECT_EQ(broken.status, 400);
    EXPECT_FALSE(broken.json().value("error").toString().isEmpty());
}

TEST(ScannerQuantReplyTest, ABacktestAnswersEveryWindowTimeframeAndVariesWithSlowLength)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    testing::HttpClient http;
    // Runs one crossover and gives back its total return. The checks inside are EXPECT because an
    // ASSERT leaves with a bare return, which does not compile in a lambda that returns a double.
    const auto returnFor = [&](const char* timeframe, int slow) {
        const QByteArray body = QStringLiteral(R"({"source":"sma","params":{"fast_len":10,"slow_len":%1},"symbol":"ES",)"
                                               R"("timeframe":"%2","initial_equity":100000,"fees_per_share":0,)"
                                               R"("slippage_bps":1,"fill_model":"next_open"})")
                                    .arg(QString::number(slow), QLatin1String(timeframe))
                                    .toUtf8();
        const testing::Response reply = http.post(testing::endpoint(*standin, QStringLiteral("/api/backtest/run")),
                                                  body, {{"Content-Type", "application/json"}});
        EXPECT_EQ(reply.status, 200) << timeframe;
        const QJsonObject answer = reply.json();
        EXPECT_TRUE(answer.value("errors").toArray().isEmpty()) << timeframe;
        EXPECT_FALSE(answer.value("equity_curve").toObject().value("values").toArray().isEmpty()) << timeframe;
        return answer.value("summary").toObject().value("total_return_pct").toDouble();
    };
    // Only the checks inside the lambda matter here, so the returns are dropped. The daily
    // timeframe is written "1d" here and "1D" in the test above; both must be accepted.
    for (const char* timeframe : {"5m", "15m", "1h", "1d"})
        returnFor(timeframe, 30);
    // A sweep ranks slow lengths: they must not all give one return.
    std::set<double> returns;
    for (int slow : {20, 60, 100, 140, 200})
        returns.insert(returnFor("15m", slow));
    EXPECT_GT(returns.size(), 1u);
}

}  // namespace
}  // namespace veltrane::standin
