/*
 * Builds the six penny-scanner lists from one table of symbols without keeping anything between
 * requests. Each request works out a quote for every symbol from seeds made of the market's seed,
 * the symbol and the time, then filters, sorts and cuts that one set of quotes once per list.
 * Repeated requests within the same time bucket therefore give the same reply. One generator
 * passes through all the lists to choose which optional numbers go out as null, so the order in
 * which lists and rows are built is part of the result.
 */
#include "ScannerReplies.h"

#include "Market.h"
#include "TapeRandom.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace veltrane::standin {
namespace {

constexpr int64_t kPennyBucketMs = 15000;
// Half of the 28 symbols below, so even the lists that keep every quote are cut.
constexpr size_t kPennyListRows = 14;

struct PennyListing {
    const char* symbol;
    double basePrice;
    double floatShares;  // 0: the feed has no float for it
};

constexpr PennyListing kPennyUniverse[] = {
    {"SOUN", 5.42, 310e6}, {"MARA", 8.91, 260e6}, {"RIOT", 7.35, 240e6}, {"PLUG", 2.18, 600e6},
    {"FCEL", 1.12, 0},     {"GEVO", 1.74, 235e6}, {"SNDL", 1.95, 0},     {"TLRY", 1.63, 800e6},
    {"NKLA", 0.84, 0},     {"BBIG", 0.31, 12e6},  {"MULN", 0.22, 18e6},  {"GNS", 1.48, 6.5e6},
    {"HOLO", 3.12, 9.8e6}, {"AMC", 4.57, 330e6},  {"BNGO", 0.96, 45e6},  {"OCGN", 1.21, 230e6},
    {"IDEX", 0.41, 0},     {"CLOV", 2.86, 400e6}, {"WKHS", 0.77, 28e6},  {"FFIE", 0.18, 14e6},
    {"XELA", 0.09, 3.2e6}, {"ATER", 1.37, 11e6},  {"CEI", 0.52, 16e6},   {"APDN", 2.44, 7.1e6},
    {"SIRI", 3.98, 3.8e9}, {"NIO", 6.12, 1.6e9},  {"LCID", 3.05, 1.1e9}, {"BTBT", 2.67, 92e6},
};

struct PennyQuote {
    const PennyListing* listing;
    double price;
    double chgPct;
    double gapPct;
    double rvol;
    double volume;
};

// The scale is a power of ten, not a count of decimals: 5.4267 at 100 becomes 543 / 100 = 5.43.
double rounded(double value, double scale)
{
    return std::round(value * scale) / scale;
}

// Takes two draws per row, gap first and then relative volume, so adding or moving one shifts the
// nulls of every later row. A symbol in two lists may have a number in one and null in the other.
QJsonObject quoteJson(const PennyQuote& quote, TapeRandom& draw)
{
    // The feed leaves out a few optional numbers now and then.
    const auto optional = [&](double value) { return draw.uniform() < 0.12 ? QJsonValue() : QJsonValue(value); };
    const double floatShares = quote.listing->floatShares;
    return QJsonObject{
        {QStringLiteral("symbol"), QString::fromLatin1(quote.listing->symbol)},
        {QStringLiteral("price"), rounded(quote.price, 100)},
        {QStringLiteral("chg_pct"), rounded(quote.chgPct, 100)},
        {QStringLiteral("gap_pct"), optional(rounded(quote.gapPct, 100))},
        {QStringLiteral("float"), floatShares > 0 ? QJsonValue(floatShares) : QJsonValue()},
        {QStringLiteral("rvol"), optional(rounded(quote.rvol, 10))},
        {QStringLiteral("volume"), std::round(quote.volume)},
    };
}

// Takes the quotes by value because it erases and reorders them, while the caller reuses its set
// for the next list. Sorting sees the full numbers, as nulls are chosen only when a row is
// written.
QJsonArray topRows(std::vector<PennyQuote> quotes, const std::function<bool(const PennyQuote&)>& keep,
                   const std::function<bool(const PennyQuote&, const PennyQuote&)>& before, TapeRandom& draw)
{
    quotes.erase(std::remove_if(quotes.begin(), quotes.end(), [&](const PennyQuote& q) { return !keep(q); }),
                 quotes.end());
    // Stable, so ties keep the order of the symbol table.
    std::stable_sort(quotes.begin(), quotes.end(), before);
    QJsonArray rows;
    for (size_t i = 0; i < quotes.size() && i < kPennyListRows; ++i)
        rows.append(quoteJson(quotes[i], draw));
    return rows;
}

}  // namespace

HttpReply pennyScannerReply(const Market& market)
{
    const int64_t nowMs = market.nowMs();
    const int64_t bucket = nowMs / kPennyBucketMs;
    std::vector<PennyQuote> quotes;
    // By reference, since each quote keeps a pointer to its table entry.
    for (const PennyListing& listing : kPennyUniverse) {
        const QString symbol = QString::fromLatin1(listing.symbol);
        // The day's shape is fixed per day; the last price wanders per bucket.
        TapeRandom day(tapeSeed(market.seed(), symbol, uint64_t(nowMs / 86'400'000)));
        TapeRandom tick(tapeSeed(market.seed(), symbol, uint64_t(bucket)));
        // Gap, day change, relative volume and volume come from the day's generator in this order;
        // another draw in between would change those after it.
        const double gapPct = day.normal() * 9.0;
        const double dayPct = gapPct + day.normal() * 14.0;
        const double rvol = std::max(0.2, std::exp(day.normal() * 0.9));
        const double chgPct = dayPct + tick.normal() * 0.8;
        // Keeps the price under $10 and above zero: 6.12 up 70% would be 10.40 and becomes 9.99,
        // while the change stays 70.
        const double price = std::clamp(listing.basePrice * (1.0 + chgPct / 100.0), 0.01, 9.99);
        const double volume = rvol * 4e6 * (1.0 + day.uniform());
        quotes.push_back({&listing, price, chgPct, gapPct, rvol, volume});
    }
    TapeRandom draw(tapeSeed(market.seed(), QStringLiteral("penny-scanner"), uint64_t(bucket)));
    const auto all = [](const PennyQuote&) { return true; };
    const auto byChangeUp = [](const PennyQuote& a, const PennyQuote& b) { return a.chgPct > b.chgPct; };
    // Braced entries are evaluated in written order, which fixes how the lists share the
    // generator. Gaps rank by size, so -20 comes before 12, and an unknown float of 0 stays out of
    // the low-float list.
    const QJsonObject document{
        {QStringLiteral("gainers"), topRows(quotes, [](const PennyQuote& q) { return q.chgPct > 0; }, byChangeUp, draw)},
        {QStringLiteral("premarket"),
         topRows(quotes, all, [](const PennyQuote& a, const PennyQuote& b) { return std::abs(a.gapPct) > std::abs(b.gapPct); },
                 draw)},
        {QStringLiteral("lowfloat"),
         topRows(quotes, [](const PennyQuote& q) { return q.listing->floatShares > 0 && q.listing->floatShares < 50e6; },
                 byChangeUp, draw)},
        {QStringLiteral("most_active"),
         topRows(quotes, all, [](const PennyQuote& a, const PennyQuote& b) { return a.volume > b.volume; }, draw)},
        {QStringLiteral("losers"),
         topRows(quotes, [](const PennyQuote& q) { return q.chgPct < 0; },
                 [](const PennyQuote& a, const PennyQuote& b) { return a.chgPct < b.chgPct; }, draw)},
        {QStringLiteral("runners"),
         topRows(quotes, [](const PennyQuote& q) { return q.rvol >= 1.5; },
                 [](const PennyQuote& a, const PennyQuote& b) { return a.rvol > b.rvol; }, draw)},
        {QStringLiteral("as_of_ms"), double(bucket * kPennyBucketMs)},
    };
    return HttpReply::json(200, document);
}

}  // namespace veltrane::standin
