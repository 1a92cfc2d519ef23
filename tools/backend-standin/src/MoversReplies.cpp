/*
 * Builds the market-movers reply by joining two sources: quotes read from the market's tapes for a
 * fixed list of symbols, and a handful of invented gappers drawn from a seeded random stream. Both
 * become rows that carry their JSON beside a sort key, and one sort at the end interleaves them.
 * The gappers' figures depend on the seed and the stock session alone, so they repeat from poll to
 * poll, while the listed symbols' prices follow the tapes. Tapes are requested first, then the
 * market is advanced once, and quotes are read after that.
 */
#include "MoversReplies.h"

#include "ExchangeDays.h"
#include "IssuerNames.h"
#include "Market.h"
#include "PanelReplies.h"
#include "TapeRandom.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::standin {
namespace {

struct MoverListing {
    const char* symbol;
    const char* sector;
};

// Every sector tag the scanner's filter knows has at least one name here.
constexpr MoverListing kMoverUniverse[] = {
    {"ES", "Index"},     {"YM", "Index"},    {"RTY", "Index"},  {"SPY", "Index"},  {"VIX", "Vol"},
    {"NQ", "Tech"},      {"QQQ", "Tech"},    {"NVDA", "Tech"},  {"AAPL", "Tech"},  {"GOOGL", "Tech"},
    {"AMZN", "Tech"},    {"TSLA", "Auto"},   {"META", "Media"}, {"NFLX", "Media"}, {"BTC", "Crypto"},
    {"ETH", "Crypto"},   {"CL", "Energy"},   {"GC", "Metal"},   {"ZN", "Rates"},   {"FGBL", "Rates"},
    {"6E", "FX"},        {"DXY", "FX"},      {"ZC", "Grains"},
};

// Gives 0 for a zero, negative or NaN base, so no infinity reaches the JSON or the sort. The
// result is a fraction kept to six decimals: 101.5 against 100 gives 0.015, not 1.5.
double moverFraction(double value, double base)
{
    if (!(base > 0.0))
        return 0.0;
    return std::round((value - base) / base * 1e6) / 1e6;
}

// The change and symbol are kept beside the finished JSON so that sorting need not look them up by
// key again.
struct MoverRow {
    QJsonObject json;
    double change = 0.0;
    QString symbol;
};

constexpr const char* kGapperSectors[] = {"Tech", "Media", "Auto", "Energy", "Metal"};
constexpr int kGappersPerSession = 6;

// A broad market always has a few names gapping on news: invented ones, drawn for the
// stock session the clock is in (the last one at weekends and holidays) from the seed.
std::vector<MoverRow> sessionGappers(const Market& market)
{
    const QDate session = equityQuoteDay(market.nowMs());
    // The session's day number is part of the seed, so each call within a session replays the same
    // draws. Adding, removing or reordering a draw below changes the later figures.
    TapeRandom random(tapeSeed(market.seed(), QStringLiteral("market-movers gappers"), uint64_t(session.toJulianDay())));
    std::vector<MoverRow> rows;
    while (int(rows.size()) < kGappersPerSession) {
        const Issuer issuer = inventedIssuer(random);
        const double sign = random.uniform() < 0.6 ? 1.0 : -1.0;
        // About three in five gap up. The size runs from 3% to 12%, and multiplying two uniform
        // draws crowds it towards the low end.
        const double gap = sign * (0.03 + 0.09 * random.uniform() * random.uniform());
        const double change = gap + random.normal() * 0.015;
        const double previous = std::round((3.0 + 80.0 * random.uniform()) * 100.0) / 100.0;
        const double volume = std::round(5e5 + 2e7 * random.uniform() * random.uniform());
        const bool taken = std::any_of(rows.begin(), rows.end(), [&](const MoverRow& row) { return row.symbol == issuer.ticker; });
        // A repeated ticker is dropped after its draws are spent, so the next pass continues down
        // the stream and the loop ends with distinct tickers.
        if (taken)
            continue;
        // Braced initialisers are evaluated left to right, which fixes the sector draw before the
        // relative volume draw.
        rows.push_back({{{QStringLiteral("symbol"), issuer.ticker},
                         {QStringLiteral("sector"), QString::fromLatin1(pickOf(random, kGapperSectors))},
                         {QStringLiteral("last_price"), std::round(previous * (1.0 + change) * 100.0) / 100.0},
                         {QStringLiteral("change_pct"), moverFraction(previous * (1.0 + change), previous)},
                         {QStringLiteral("gap_pct"), std::round(gap * 1e6) / 1e6},
                         {QStringLiteral("volume"), volume},
                         {QStringLiteral("rvol"), std::round((2.0 + 6.0 * random.uniform()) * 100.0) / 100.0},
                         {QStringLiteral("hit_52w_hi"), change > 0.08},
                         {QStringLiteral("hit_52w_lo"), change < -0.08}},
                        change,
                        issuer.ticker});
    }
    return rows;
}

}  // namespace

HttpReply marketMoversReply(Market& market)
{
    // The returned pointers are ignored here; the loop below asks again once the market has
    // advanced.
    for (const MoverListing& listing : kMoverUniverse)
        market.tape(QString::fromLatin1(listing.symbol));
    market.advance();
    std::vector<MoverRow> rows;
    for (const MoverListing& listing : kMoverUniverse) {
        const QString symbol = QString::fromLatin1(listing.symbol);
        const MarketTape* tape = market.tape(symbol);
        // A symbol without a tape simply has no row.
        if (!tape)
            continue;
        const QJsonObject quote = sessionQuote(symbol, *tape, market.nowMs() / 1000);
        const double previous = quote.value(QStringLiteral("prev_close")).toDouble();
        const double last = quote.value(QStringLiteral("last")).toDouble();
        const double change = moverFraction(last, previous);
        // Before the bell a stock's gap is where it trades now; after it, where it opened.
        const bool premarket = tape->instrument().kind == InstrumentClass::Equity &&
                               equitySessionAt(market.nowMs()) == EquitySession::Pre;
        // Before the bell the gap therefore equals the change, since both compare the last price
        // with the previous close.
        const double gapPrice = premarket ? last : quote.value(QStringLiteral("open")).toDouble();
        // The day's relative volume and range position hold for the day, per symbol.
        TapeRandom day(tapeSeed(market.seed(), symbol, uint64_t(market.nowMs() / 86'400'000) ^ 0x4d0f));
        // The exponential keeps the ratio positive and centred on 1: a draw of +1 gives 2.01, a
        // draw of -1 gives 0.5.
        const double rvol = std::round(std::exp(day.normal() * 0.7) * 100.0) / 100.0;
        // One draw serves both flags, and each also needs the matching sign of change, so a row
        // never claims a high and a low together.
        const double rangeDraw = day.uniform();
        rows.push_back({{{QStringLiteral("symbol"), symbol},
                         {QStringLiteral("sector"), QString::fromLatin1(listing.sector)},
                         {QStringLiteral("last_price"), last},
                         {QStringLiteral("change_pct"), change},
                         {QStringLiteral("gap_pct"), moverFraction(gapPrice, previous)},
                         {QStringLiteral("volume"), quote.value(QStringLiteral("volume")).toDouble()},
                         {QStringLiteral("rvol"), rvol},
                         {QStringLiteral("hit_52w_hi"), change > 0 && rangeDraw < 0.18},
                         {QStringLiteral("hit_52w_lo"), change < 0 && rangeDraw > 0.88}},
                        change,
                        symbol});
    }
    for (MoverRow& gapper : sessionGappers(market))
        rows.push_back(std::move(gapper));
    // Falls rank with rises by size, so -0.04 comes before 0.03.
    std::stable_sort(rows.begin(), rows.end(), [](const MoverRow& a, const MoverRow& b) {
        const double sizeA = std::abs(a.change);
        const double sizeB = std::abs(b.change);
        return sizeA != sizeB ? sizeA > sizeB : a.symbol < b.symbol;
    });
    QJsonArray array;
    for (const MoverRow& row : rows)
        array.append(row.json);
    return HttpReply::json(200, {{QStringLiteral("rows"), array}, {QStringLiteral("data_state"), QStringLiteral("live")}});
}

}  // namespace veltrane::standin
