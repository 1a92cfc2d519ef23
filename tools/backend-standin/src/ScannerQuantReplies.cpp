/*
 * Makes up the answers for the market monitor, the penny scanner, the correlation matrix and the
 * recorded book, and runs a moving-average backtest over the tape's bars. scannerQuantReply picks
 * a handler by exact path, while backtestRunReply is called on its own. The invented figures come
 * from random streams seeded by the market's seed and a time bucket, session or second, so
 * repeating a request within the same bucket gives the same figures. The order of the random draws
 * is therefore part of the result: adding, dropping or moving one changes the figures drawn after
 * it from that stream. The recorded book is the replay's depth answer, rewritten with shorter
 * keys.
 */
#include "ScannerQuantReplies.h"

#include "ChartReplies.h"
#include "ExchangeDays.h"
#include "MarketState.h"
#include "Instrument.h"
#include "Market.h"
#include "ReplayReplies.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace veltrane::standin {

namespace {

constexpr int64_t kScanDayMs = 86'400'000;

double roundCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// -- market monitor --

constexpr const char* kMonitorNames[] = {"AAPL", "MSFT", "NVDA", "AMZN", "META", "GOOGL", "TSLA", "AMD",  "NFLX", "AVGO",
                                         "JPM",  "BAC",  "XOM",  "CVX",  "UNH",  "LLY",   "WMT",  "COST", "HD",   "DIS",
                                         "BA",   "CAT",  "GE",   "INTC", "PLTR", "COIN",  "SPY",  "QQQ",  "IWM",  "SMCI"};

// The regular open of a session, 09:30 in New York in summer and in winter.
int64_t monitorStartMs(const QDate& session)
{
    return newYorkMs(session, 9, 30);
}

// Walks back from today in New York, skipping days the exchange is closed, until the list is full,
// so the newest session comes first.
std::vector<QDate> monitorSessions(int64_t nowMs)
{
    // Today's session counts once it has closed, on the exchange's own clock and days.
    QDate day = newYorkDate(nowMs);
    std::vector<QDate> sessions;
    for (; int(sessions.size()) < kMonitorSessions; day = day.addDays(-1)) {
        if (!isExchangeClosed(day) && monitorStartMs(day) + kMonitorSessionMs <= nowMs)
            sessions.push_back(day);
    }
    return sessions;
}

// The list names the newest sessions, but every closed session of the market's history stays
// recorded: a session picked from the list reads the same once newer ones have pushed it off.
bool isRecordedSession(const QDate& session, int64_t nowMs)
{
    // The validity test comes first because an unreadable date in the query arrives here as an
    // invalid QDate. The first market day itself is not accepted.
    return session.isValid() && session > firstMarketDay() && !isExchangeClosed(session) &&
           monitorStartMs(session) + kMonitorSessionMs <= nowMs;
}

// `name` is an index into kMonitorNames, and is not checked here.
double monitorOpen(uint32_t seed, const QDate& session, int name)
{
    // The session opens where its daily bar opens.
    const Instrument instrument = instrumentFor(QLatin1String(kMonitorNames[name]));
    const std::vector<Bar> bars = stateDailyBars(instrument, seed, session, session.addDays(1));
    // A session without a daily bar opens at the close of the open day before it.
    if (bars.empty())
        return roundCents(instrumentCloseOn(instrument, seed, openDayBefore(session)));
    // Bar prices are counted in ticks, so the open is multiplied by the tick size to give a price.
    return roundCents(double(bars.front().open) * instrument.tick);
}

// A name's price through the session: two slow swings of its own, the same for any window.
double monitorPrice(double open, int name, int64_t offsetMs)
{
    // `t` runs from 0 at the open to 1 at the close. The larger swing makes 1.3 cycles in a
    // session and the smaller one 11, and the name's index shifts the phase so that names don't
    // move together.
    const double t = double(offsetMs) / double(kMonitorSessionMs);
    const double drift = 0.012 * std::sin(2.0 * std::numbers::pi * (t * 1.3 + name * 0.173)) +
                         0.004 * std::sin(2.0 * std::numbers::pi * (t * 11.0 + name * 0.61));
    // Taking off the larger swing's value at `t` = 0 makes the session start near its open: only
    // the smaller swing is left there, at most 0.4% either way. Over the session the price stays
    // within 2.8% of the open.
    return roundCents(open * (1.0 + drift - 0.012 * std::sin(2.0 * std::numbers::pi * name * 0.173)));
}

// Serves three requests on one path: "list=1" names the sessions, a date alone describes that
// session and its symbols, and a date with "from" returns prints. Window times are milliseconds
// since the session's open, and each print names its symbol by its index in the symbols list.
HttpReply marketMonitorReply(const HttpRequest& request, Market& market)
{
    const std::vector<QDate> sessions = monitorSessions(market.nowMs());
    if (request.queryItem(QStringLiteral("list")) == QLatin1String("1")) {
        QJsonArray list;
        for (const QDate& day : sessions)
            list.append(day.toString(QStringLiteral("yyyyMMdd")));
        return HttpReply::json(200, QJsonObject{{QStringLiteral("sessions"), list}});
    }
    const QDate session = QDate::fromString(request.queryItem(QStringLiteral("date")), QStringLiteral("yyyyMMdd"));
    if (!isRecordedSession(session, market.nowMs()))
        return HttpReply::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("no recorded session")}});
    const int names = int(std::size(kMonitorNames));
    if (!request.query().hasQueryItem(QStringLiteral("from"))) {
        const int64_t startMs = monitorStartMs(session);
        QJsonArray symbols;
        for (int i = 0; i < names; ++i) {
            symbols.append(QJsonObject{{QStringLiteral("s"), QLatin1String(kMonitorNames[i])},
                                       {QStringLiteral("open"), monitorOpen(market.seed(), session, i)}});
        }
        // The start goes out as a string because nanoseconds since 1970 are beyond 2^53, above
        // which a JSON number held as a double loses digits. The print count is an estimate from
        // twenty a second, not a tally.
        return HttpReply::json(200, QJsonObject{{QStringLiteral("sessionStartNs"), QString::number(startMs * 1'000'000)},
                                                {QStringLiteral("durationMs"), double(kMonitorSessionMs)},
                                                {QStringLiteral("prints"), double(kMonitorSessionMs / 1000 * 20)},
                                                {QStringLiteral("symbols"), symbols}});
    }
    bool fromOk = false;
    bool toOk = false;
    // A negative start is read as 0, the session's open.
    const int64_t from = std::max<int64_t>(0, request.queryItem(QStringLiteral("from")).toLongLong(&fromOk));
    int64_t to = request.queryItem(QStringLiteral("to")).toLongLong(&toOk);
    if (!fromOk || !toOk || to < from)
        return HttpReply::json(400, QJsonObject{{QStringLiteral("error"), QStringLiteral("bad window")}});
    // The window is cut to the longest span served and to the session's end, and the reply's "to"
    // tells the caller where the prints stop. A start beyond the session's end yields no prints.
    to = std::min<int64_t>({to, from + kMonitorMaxWindowMs, kMonitorSessionMs});
    std::array<double, std::size(kMonitorNames)> opens{};
    for (int i = 0; i < names; ++i)
        opens[size_t(i)] = monitorOpen(market.seed(), session, i);
    // The window is half open and whole seconds are drawn before the filter below. From 1,500 to
    // 2,500, seconds 1 and 2 are generated in full and the prints from 1,500 to 2,499 kept, so
    // adjoining windows neither repeat nor lose a print.
    QJsonArray prints;
    // About twenty prints a second, each second drawn on its own so windows agree.
    for (int64_t second = from / 1000; second * 1000 < to; ++second) {
        TapeRandom random(tapeSeed(market.seed(), QStringLiteral("monitor/%1").arg(session.toJulianDay()),
                                   uint64_t(second)));
        // Gives 12 to 28 prints, 20 on average.
        const int count = 12 + int(random.below(17));
        struct MonitorPrint {
            int64_t at;
            int name;
            int size;
        };
        std::vector<MonitorPrint> secondPrints;
        for (int k = 0; k < count; ++k) {
            const int64_t at = second * 1000 + int64_t(random.below(1000));
            const int name = int(random.below(names));
            // Spreads sizes evenly on a log scale from 1 to 2,000, so small prints are common: a
            // draw of 0.5 gives a size of 45.
            secondPrints.push_back({at, name, int(std::round(std::exp(random.uniform() * std::log(2000.0))))});
        }
        // The times were drawn at random within the second, so they are put in order here. Prints
        // in the same millisecond keep the order they were drawn in.
        std::stable_sort(secondPrints.begin(), secondPrints.end(),
                         [](const MonitorPrint& a, const MonitorPrint& b) { return a.at < b.at; });
        for (const MonitorPrint& print : secondPrints) {
            if (print.at >= from && print.at < to) {
                prints.append(QJsonArray{double(print.at), print.name,
                                         monitorPrice(opens[size_t(print.name)], print.name, print.at), print.size});
            }
        }
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("prints"), prints}, {QStringLiteral("to"), double(to)}});
}

// -- penny scanner --

constexpr const char* kPennyLists[] = {"gainers", "premarket", "lowfloat", "most_active", "losers", "runners"};
// 25 heads, 10 tails and an optional S make 500 different symbols. The row loop below repeats
// until a list is full of distinct symbols, so kPennyRowsPerList must not exceed that.
constexpr const char* kPennyHeads[] = {"AV", "BR", "CX", "DR", "EV", "FL", "GN", "HY", "IX", "JZ", "KL", "LV", "MX",
                                       "NV", "OR", "PX", "QT", "RV", "SN", "TR", "UX", "VR", "WK", "XT", "ZN"};
constexpr const char* kPennyTails[] = {"A", "E", "I", "O", "U", "X", "Y", "T", "N", "R"};

HttpReply pennyScannerReply(const HttpRequest& request, Market& market)
{
    // Refreshed every quarter-minute.
    const int64_t asOfMs = market.nowMs() / 15'000 * 15'000;
    // The number of the quarter-minute goes into the seed, so the figures hold until "as_of_ms"
    // moves on: clock times 45,000 to 59,999 both give 45,000.
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(asOfMs / 15'000));
    QJsonObject answer{{QStringLiteral("as_of_ms"), double(asOfMs)}};
    for (const char* list : kPennyLists) {
        const QByteArrayView name(list);
        std::vector<QJsonObject> rows;
        // Symbols are distinct within one list. The same symbol may turn up in another list with
        // different figures.
        QStringList taken;
        while (int(rows.size()) < kPennyRowsPerList) {
            const QString symbol = QLatin1String(kPennyHeads[random.below(std::size(kPennyHeads))]) +
                                   QLatin1String(kPennyTails[random.below(std::size(kPennyTails))]) +
                                   (random.uniform() < 0.5 ? QString() : QStringLiteral("S"));
            if (taken.contains(symbol))
                continue;
            taken.append(symbol);
            // The power leans prices toward the cheap end of 0.20 to 5.00: a draw of 0.5 gives
            // 1.90.
            const double price = roundCents(0.2 + 4.8 * std::pow(random.uniform(), 1.5));
            // Gains run from 8% to 68%, mostly in the lower part: a draw of 0.5 gives 23%. For the
            // losers that becomes -13.8%, while the most active may go either way.
            double change = 8.0 + 60.0 * std::pow(random.uniform(), 2.0);
            if (name == "losers")
                change = -std::min(85.0, change * 0.6);
            else if (name == "most_active")
                change = 25.0 * random.normal();
            QJsonObject row{{QStringLiteral("symbol"), symbol},
                            {QStringLiteral("price"), price},
                            {QStringLiteral("chg_pct"), std::round(change * 10.0) / 10.0},
                            {QStringLiteral("rvol"), std::round((1.5 + 12.0 * std::pow(random.uniform(), 2.0)) * 10.0) / 10.0}};
            // The premarket and gainers lists carry a gap on every row, the others on about half.
            // It is 30% to 90% of the change, with the same sign, and a row without one lacks the
            // key. The test stops early for those two lists and then uses no random draw.
            if (name == "premarket" || name == "gainers" || random.uniform() < 0.5)
                row.insert(QStringLiteral("gap_pct"), std::round(change * (0.3 + 0.6 * random.uniform()) * 10.0) / 10.0);
            // Log-even between 800,000 and 48 million shares, rounded to the thousand: a draw of
            // 0.5 gives 6,197,000. The low-float list caps this at 9.5 million and fills it in on
            // every row.
            const double floatShares = std::round(std::exp(std::log(8e5) + random.uniform() * std::log(60.0)) / 1000.0) * 1000.0;
            if (name == "lowfloat" || random.uniform() < 0.7)
                row.insert(QStringLiteral("float"), name == "lowfloat" ? std::min(floatShares, 9.5e6) : floatShares);
            rows.push_back(row);
        }
        // Rows are sorted by the largest key first: relative volume for the most active and the
        // runners, and the change for the rest. The losers' change is negated so that the deepest
        // fall leads.
        const auto key = [&](const QJsonObject& row) {
            if (name == "most_active" || name == "runners")
                return row.value(QStringLiteral("rvol")).toDouble();
            if (name == "losers")
                return -row.value(QStringLiteral("chg_pct")).toDouble();
            return row.value(QStringLiteral("chg_pct")).toDouble();
        };
        std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject& a, const QJsonObject& b) { return key(a) > key(b); });
        QJsonArray array;
        for (const QJsonObject& row : rows)
            array.append(row);
        answer.insert(QLatin1String(list), array);
    }
    return HttpReply::json(200, answer);
}

// -- correlation matrix --

struct CorrelationAsset {
    const char* symbol;
    const char* name;
    const char* group;
    std::array<double, 3> loadings;  // equity, rates, commodities
    double dailyVol;                  // percent
};

constexpr CorrelationAsset kCorrelationAssets[] = {
    {"SPY", "S&P 500", "Equities", {0.95, 0.1, 0.1}, 1.0},
    {"QQQ", "Nasdaq-100", "Equities", {0.9, 0.2, 0.0}, 1.3},
    {"IWM", "Russell 2000", "Equities", {0.85, 0.15, 0.1}, 1.5},
    {"NVDA", "NVIDIA", "Equities", {0.7, 0.1, 0.0}, 3.0},
    {"XLE", "Energy sector", "Equities", {0.5, 0.0, 0.7}, 1.6},
    {"TLT", "Long Treasuries", "Rates", {-0.25, 0.95, 0.0}, 0.9},
    {"IEF", "7-10Y Treasuries", "Rates", {-0.2, 0.9, 0.0}, 0.5},
    {"HYG", "High yield", "Credit", {0.7, 0.35, 0.1}, 0.4},
    {"GLD", "Gold", "Commodities", {0.1, 0.4, 0.6}, 0.9},
    {"USO", "Crude oil", "Commodities", {0.3, -0.1, 0.85}, 2.2},
    {"UUP", "US dollar", "FX", {-0.35, -0.3, -0.3}, 0.4},
    {"BTC-USD", "Bitcoin", "Crypto", {0.45, 0.05, 0.1}, 3.2},
};

HttpReply correlationMatrixReply(const HttpRequest& request, Market& market)
{
    // Seeded by the number of the UTC day, so the same request gives the same matrix until
    // midnight UTC.
    TapeRandom random = requestRandom(market.seed(), request, uint64_t(market.nowMs() / kScanDayMs));
    constexpr size_t n = std::size(kCorrelationAssets);
    // Reported with each cell to go with the 60D label. The correlations come from the loadings,
    // and no returns are sampled.
    constexpr int observations = 60;
    // Each asset's loadings, nudged by the day, with the rest of its variance its own.
    std::array<std::array<double, 3>, n> loadings{};
    for (size_t i = 0; i < n; ++i) {
        for (size_t f = 0; f < 3; ++f)
            loadings[i][f] = kCorrelationAssets[i].loadings[f] + 0.08 * random.normal();
    }
    // The 0.2 is the part of the variance an asset shares with no other. It keeps the divisor
    // above zero and correlations between different assets below 1.
    const auto variance = [&](size_t i) {
        double common = 0.0;
        for (double l : loadings[i])
            common += l * l;
        return common + 0.2;
    };
    QJsonArray symbols;
    for (const CorrelationAsset& asset : kCorrelationAssets) {
        symbols.append(QJsonObject{{QStringLiteral("symbol"), QLatin1String(asset.symbol)},
                                   {QStringLiteral("display_name"), QLatin1String(asset.name)},
                                   {QStringLiteral("group"), QLatin1String(asset.group)}});
    }
    QJsonArray cells;
    double sumAbs = 0.0;
    int pairs = 0;
    std::array<size_t, 2> strongestPos{0, 1};
    std::array<size_t, 2> strongestNeg{0, 1};
    // Both starting values lie outside the range of a correlation, so the first pair replaces
    // them. The lowest value is reported as the strongest negative even if it is above zero.
    double posRho = -2.0;
    double negRho = 2.0;
    std::array<std::array<double, n>, n> rho{};
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j <= i; ++j) {
            double cov = 0.0;
            for (size_t f = 0; f < 3; ++f)
                cov += loadings[i][f] * loadings[j][f];
            // Without the daily nudge, SPY and QQQ give 0.875 / sqrt(1.1225 * 1.05) = 0.806. An
            // asset against itself is set to 1, since the formula would give less because of the
            // 0.2.
            const double value = i == j ? 1.0 : std::clamp(cov / std::sqrt(variance(i) * variance(j)), -0.99, 0.99);
            // Half the matrix is computed and mirrored, which keeps it symmetric.
            rho[i][j] = rho[j][i] = std::round(value * 1000.0) / 1000.0;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // Beta of the row's asset on the column's, so unlike the correlation it is not
            // symmetric. With a correlation of 0.806, QQQ on SPY is 0.806 * 1.3 / 1.0 = 1.05, and
            // SPY on QQQ is 0.62.
            const double beta = rho[i][j] * kCorrelationAssets[i].dailyVol / kCorrelationAssets[j].dailyVol;
            cells.append(QJsonObject{{QStringLiteral("rho"), rho[i][j]},
                                     {QStringLiteral("n_obs"), observations},
                                     {QStringLiteral("beta"), std::round(beta * 100.0) / 100.0}});
            // Cells are listed row by row for the full square, 144 for the 12 assets, but the
            // summary takes each of the 66 pairs once and leaves out the diagonal.
            if (j <= i)
                continue;
            sumAbs += std::abs(rho[i][j]);
            ++pairs;
            if (rho[i][j] > posRho) {
                posRho = rho[i][j];
                strongestPos = {i, j};
            }
            if (rho[i][j] < negRho) {
                negRho = rho[i][j];
                strongestNeg = {i, j};
            }
        }
    }
    return HttpReply::json(
        200,
        QJsonObject{{QStringLiteral("window_label"), QStringLiteral("60D")},
                    {QStringLiteral("symbols"), symbols},
                    {QStringLiteral("cells"), cells},
                    {QStringLiteral("summary"),
                     QJsonObject{{QStringLiteral("avg_abs_rho"), std::round(sumAbs / pairs * 1000.0) / 1000.0},
                                 {QStringLiteral("strongest_pos_a"), QLatin1String(kCorrelationAssets[strongestPos[0]].symbol)},
                                 {QStringLiteral("strongest_pos_b"), QLatin1String(kCorrelationAssets[strongestPos[1]].symbol)},
                                 {QStringLiteral("strongest_pos_rho"), posRho},
                                 {QStringLiteral("strongest_neg_a"), QLatin1String(kCorrelationAssets[strongestNeg[0]].symbol)},
                                 {QStringLiteral("strongest_neg_b"), QLatin1String(kCorrelationAssets[strongestNeg[1]].symbol)},
                                 {QStringLiteral("strongest_neg_rho"), negRho}}}});
}

// -- recorded book --

QJsonArray levelsAsPs(const QJsonArray& levels, int keep)
{
    QJsonArray out;
    for (qsizetype i = 0; i < levels.size() && i < keep; ++i) {
        const QJsonObject level = levels[i].toObject();
        out.append(QJsonObject{{QStringLiteral("p"), level.value(QStringLiteral("price"))},
                               {QStringLiteral("s"), level.value(QStringLiteral("size"))}});
    }
    return out;
}

// The replay's book for each second of the window, in the short form, cut to the levels asked.
HttpReply recordedDepthReply(const HttpRequest& request, Market& market)
{
    // "1" asks for the first level of each side. Any other value, or none, gives up to 20.
    const int levels = request.queryItem(QStringLiteral("levels")) == QLatin1String("1") ? 1 : 20;
    const HttpReply replay = replayDepthReply(market, request);
    const QJsonObject book = QJsonDocument::fromJson(replay.body).object();
    // A refused window is passed on as the replay wrote it, with its status and error text.
    if (replay.status != 200 || book.contains(QStringLiteral("error")))
        return replay;
    QJsonArray snapshots;
    for (const QJsonValue& value : book.value(QStringLiteral("snapshots")).toArray()) {
        const QJsonObject snapshot = value.toObject();
        snapshots.append(QJsonObject{{QStringLiteral("t"), snapshot.value(QStringLiteral("t"))},
                                     {QStringLiteral("bids"), levelsAsPs(snapshot.value(QStringLiteral("bids")).toArray(), levels)},
                                     {QStringLiteral("asks"), levelsAsPs(snapshot.value(QStringLiteral("asks")).toArray(), levels)}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("snapshots"), snapshots}});
}

// -- backtest --

struct BacktestSummary {
    double finalEquity = 0.0;
    std::vector<double> curve;
    std::vector<std::pair<double, int>> trades;  // pnl, bars held
};

// Long while the fast average is above the slow one; signals on a bar's close fill at
// the next bar's open, less the slippage, and every share pays the fee each way.
BacktestSummary runCrossover(const std::vector<double>& opens, const std::vector<double>& closes, int fast, int slow,
                             double initial, double feePerShare, double slippageBps)
{
    BacktestSummary run;
    double cash = initial;
    double shares = 0.0;
    double entryCost = 0.0;
    int entryBar = 0;
    double fastSum = 0.0;
    double slowSum = 0.0;
    bool wantLong = false;
    for (size_t i = 0; i < closes.size(); ++i) {
        if (i > 0) {
            const bool holding = shares > 0.0;
            if (wantLong && !holding) {
                const double price = opens[i] * (1.0 + slippageBps / 1e4);
                // Buys whole shares with all the cash, fee included. With 10,000 in cash, an open
                // of 100, 5 bps of slippage and a fee of 0.01, a share costs 100.06, so 99 are
                // bought for 9,905.94. If not even one is affordable, the purchase is tried again
                // on each bar while the signal lasts.
                shares = std::floor(cash / (price + feePerShare));
                if (shares > 0.0) {
                    entryCost = shares * (price + feePerShare);
                    cash -= entryCost;
                    entryBar = int(i);
                }
            } else if (!wantLong && holding) {
                const double proceeds = shares * (opens[i] * (1.0 - slippageBps / 1e4) - feePerShare);
                cash += proceeds;
                // Both fees and both slippages are in the result. Selling those 99 shares at an
                // open of 110 brings 99 * (109.945 - 0.01) = 10,883.57, a gain of about 977.63.
                run.trades.emplace_back(proceeds - entryCost, int(i) - entryBar);
                shares = 0.0;
            }
        }
        fastSum += closes[i];
        slowSum += closes[i];
        // Drops the close that has left the window, so each sum covers just its own length. With a
        // fast length of 2, bar 2 removes bar 0 and leaves bars 1 and 2.
        if (i >= size_t(fast))
            fastSum -= closes[i - size_t(fast)];
        if (i >= size_t(slow))
            slowSum -= closes[i - size_t(slow)];
        // No signal is given until the slow average has its full count of closes. For a slow
        // length of 30 the first one comes at bar 29, counting from 0.
        if (i + 1 >= size_t(slow))
            wantLong = fastSum / fast > slowSum / slow;
        run.curve.push_back(cash + shares * closes[i]);
    }
    run.finalEquity = run.curve.empty() ? initial : run.curve.back();
    return run;
}

// Settings that can't be run are answered with status 200 and a filled "errors" list, which is
// empty after a successful run. A body that isn't a JSON object, or an unknown symbol, gets a 400
// instead.
HttpReply backtestErrors(const QString& message)
{
    return HttpReply::json(200, QJsonObject{{QStringLiteral("errors"),
                                             QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}});
}

}  // namespace

HttpReply backtestRunReply(Market& market, const HttpRequest& request)
{
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    if (!document.isObject())
        return HttpReply::error(400, QStringLiteral("body must be a JSON object"));
    const QJsonObject body = document.object();
    const QJsonObject params = body.value(QStringLiteral("params")).toObject();
    const int fast = params.value(QStringLiteral("fast_len")).toInt(10);
    const int slow = params.value(QStringLiteral("slow_len")).toInt(30);
    if (fast < 1 || slow <= fast)
        return backtestErrors(QStringLiteral("fast_len must be at least 1 and below slow_len"));
    // A request without a symbol runs on ES, while a blank one is refused below.
    const QString symbol = body.value(QStringLiteral("symbol")).toString(QStringLiteral("ES")).trimmed().toUpper();
    MarketTape* tape = symbol.isEmpty() ? nullptr : market.tape(symbol);
    if (!tape)
        return HttpReply::error(400, QStringLiteral("unknown symbol: %1").arg(symbol.left(32)));
    // The backtest window writes days in lower case ("1d").
    QString timeframe = body.value(QStringLiteral("timeframe")).toString(QStringLiteral("1D"));
    if (timeframe.endsWith(u'd'))
        timeframe.back() = u'D';
    const std::optional<qint64> resolution = resolutionSeconds(timeframe);
    if (!resolution)
        return backtestErrors(QStringLiteral("unknown timeframe"));
    const qint64 nowS = market.nowMs() / 1000;
    const QDate startDate = QDate::fromString(body.value(QStringLiteral("start")).toString(), Qt::ISODate);
    const QDate endDate = QDate::fromString(body.value(QStringLiteral("end")).toString(), Qt::ISODate);
    // The end date is included: the range runs to the following midnight UTC, but not past the
    // clock. Without a valid start date it goes back 365 days from there.
    const qint64 toS = endDate.isValid() ? std::min(nowS, QDateTime(endDate.addDays(1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch())
                                         : nowS;
    qint64 fromS = startDate.isValid() ? QDateTime(startDate, QTime(0, 0), Qt::UTC).toSecsSinceEpoch()
                                       : toS - 365 * 86'400;
    // A range too long for the bar limit loses its oldest part, so the newest bars are the ones
    // tested.
    fromS = std::max(fromS, toS - *resolution * kBacktestMaxBars);
    if (fromS >= toS)
        return backtestErrors(QStringLiteral("the start date is after the end date"));
    market.advance();
    std::vector<double> opens;
    std::vector<double> closes;
    const Instrument& instrument = tape->instrument();
    // A bar with no trading is left out of both lists, which keeps opens and closes paired by
    // index.
    for (const Bar& bar : timeBars(*tape, *resolution, fromS, toS, false)) {
        if (bar.isEmpty())
            continue;
        opens.push_back(instrument.priceOfRow(bar.open));
        closes.push_back(instrument.priceOfRow(bar.close));
    }
    // One bar more than the slow length is needed, so that the first possible signal has a next
    // open to fill at.
    if (int(closes.size()) <= slow)
        return backtestErrors(QStringLiteral("not enough bars for slow_len %1").arg(slow));
    const double initial = body.value(QStringLiteral("initial_equity")).toDouble(100'000.0);
    const BacktestSummary run = runCrossover(opens, closes, fast, slow, initial,
                                             body.value(QStringLiteral("fees_per_share")).toDouble(0.0),
                                             body.value(QStringLiteral("slippage_bps")).toDouble(0.0));

    std::vector<double> returns;
    double peak = initial;
    double worstDrawdown = 0.0;
    for (size_t i = 0; i < run.curve.size(); ++i) {
        // The first return is measured against the starting equity, the others against the bar
        // before.
        returns.push_back((run.curve[i] - (i ? run.curve[i - 1] : initial)) / (i ? run.curve[i - 1] : initial));
        peak = std::max(peak, run.curve[i]);
        // Drawdown is zero or negative, in percent of the highest equity so far, which starts at
        // the initial equity: 99,000 after a peak of 110,000 is -10.
        worstDrawdown = std::min(worstDrawdown, (run.curve[i] - peak) / peak * 100.0);
    }
    double mean = 0.0;
    for (double r : returns)
        mean += r / double(returns.size());
    double variance = 0.0;
    double downside = 0.0;
    for (double r : returns) {
        variance += (r - mean) * (r - mean) / double(returns.size());
        // Only falls count toward the downside, measured from zero, but they are averaged over all
        // bars, rising ones included.
        downside += r < 0 ? r * r / double(returns.size()) : 0.0;
    }
    // The number of bars in a year of 252 trading days. Bars of 300 seconds give 23,400 / 300 = 78
    // a day and 19,656 a year, and a daily bar gives 252.
    const double perYear = 252.0 * std::max(1.0, 23'400.0 / double(std::min<qint64>(*resolution, 23'400)));
    // Returns 0 when there is no deviation, as in a run that never traded, instead of dividing by
    // zero.
    const auto annualised = [&](double deviation) { return deviation > 0 ? mean / deviation * std::sqrt(perYear) : 0.0; };
    double wins = 0.0;
    double gains = 0.0;
    double losses = 0.0;
    QJsonArray trades;
    for (const auto& [pnl, held] : run.trades) {
        trades.append(QJsonObject{{QStringLiteral("pnl"), roundCents(pnl)}, {QStringLiteral("bars_held"), held}});
        // A trade that breaks even counts as a win.
        wins += pnl >= 0 ? 1 : 0;
        (pnl >= 0 ? gains : losses) += std::abs(pnl);
    }
    const double count = double(run.trades.size());
    // Years are counted from the bars tested, not from the dates asked. For example, 126 daily
    // bars are half a year, so a growth of 10% over them gives 1.1^2 - 1 = 21% a year.
    const double years = double(closes.size()) / perYear;
    QJsonArray values;
    for (double value : run.curve)
        values.append(roundCents(value));
    // Returns and drawdown are given in percent, but the win rate is a fraction: two wins in three
    // trades give 0.6667. Ratios that would divide by zero, such as the profit factor of a run
    // without losses, are sent as 0.
    return HttpReply::json(
        200, QJsonObject{{QStringLiteral("errors"), QJsonArray()},
                         {QStringLiteral("summary"),
                          QJsonObject{{QStringLiteral("initial_equity"), initial},
                                      {QStringLiteral("final_equity"), roundCents(run.finalEquity)},
                                      {QStringLiteral("total_return_pct"), roundCents((run.finalEquity / initial - 1.0) * 100.0)},
                                      {QStringLiteral("sharpe"), roundCents(annualised(std::sqrt(variance)))},
                                      {QStringLiteral("sortino"), roundCents(annualised(std::sqrt(downside)))},
                                      {QStringLiteral("max_drawdown_pct"), roundCents(worstDrawdown)},
                                      {QStringLiteral("win_rate"), count > 0 ? std::round(wins / count * 1e4) / 1e4 : 0.0},
                                      {QStringLiteral("profit_factor"), losses > 0 ? roundCents(gains / losses) : 0.0},
                                      {QStringLiteral("expectancy"), count > 0 ? roundCents((gains - losses) / count) : 0.0},
                                      {QStringLiteral("n_trades"), int(count)},
                                      {QStringLiteral("cagr"),
                                       years > 0 ? roundCents((std::pow(run.finalEquity / initial, 1.0 / years) - 1.0) * 100.0)
                                                 : 0.0}}},
                         {QStringLiteral("equity_curve"), QJsonObject{{QStringLiteral("values"), values}}},
                         {QStringLiteral("trades"), trades}});
}

// An empty result means the path is not one of these, so the caller can look elsewhere.
std::optional<HttpReply> scannerQuantReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/panels/market-monitor"))
        return marketMonitorReply(request, market);
    if (path == QLatin1String("/api/panels/penny-scanner"))
        return pennyScannerReply(request, market);
    if (path == QLatin1String("/api/panels/correlation-matrix"))
        return correlationMatrixReply(request, market);
    if (path == QLatin1String("/api/depth"))
        return recordedDepthReply(request, market);
    return std::nullopt;
}

// Lists the same paths scannerQuantReply compares against, so a path added to one belongs in the
// other too.
QStringList scannerQuantPaths()
{
    return {QStringLiteral("/api/panels/market-monitor"), QStringLiteral("/api/panels/penny-scanner"),
            QStringLiteral("/api/panels/correlation-matrix"), QStringLiteral("/api/depth")};
}

}  // namespace veltrane::standin
