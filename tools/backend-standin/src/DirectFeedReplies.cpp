/*
 * Answers in the formats of public market feeds: perpetual swaps, option summaries, stablecoin
 * prices, power prices and volatility index files. Prices of BTC and ETH come from the Market's
 * tapes and VIX family closes from the market state; the rest is drawn from TapeRandom streams
 * seeded by the market's seed, a name and a time bucket. The bucket's length decides how long a
 * figure holds, and the name is part of the seed, so renaming a table row changes its numbers.
 * Handlers that read a tape price call market.advance() first. File downloads enter through
 * directFeedFileReply, which picks the feed from the path.
 */
#include "DirectFeedReplies.h"

#include "AsrModelReplies.h"
#include "InventedNames.h"
#include "Market.h"
#include "MarketClass.h"
#include "ExchangeDays.h"
#include "MarketState.h"
#include "PanelReplies.h"
#include "TapeRandom.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

struct OptionVenueCoin {
    const char* currency;
    const char* tapeSymbol;
    // Spacing of the strikes in dollars. A step of 1000 or more also makes deribitBookSummaryReply
    // divide open interest by ten.
    double strikeStep;
    double baseIv;  // percent
};

constexpr OptionVenueCoin kOptionCoins[] = {
    {"BTC", "BTC", 1000.0, 52.0},
    {"ETH", "ETH", 50.0, 64.0},
};

// Days ahead of the listed expiries: dailies, weeklies, monthlies and quarterlies.
constexpr int kExpiryDaysAhead[] = {1, 2, 3, 7, 14, 21, 35, 63, 91, 182, 273};

// Builds the expiry part of an instrument name, with no leading zero on the day: 5 March 2027
// gives 5MAR27. The C locale keeps the month in English on any host.
QString deribitExpiryCode(const QDate& day)
{
    return QString::number(day.day()) + QLocale::c().toString(day, QStringLiteral("MMM")).toUpper() +
           day.toString(QStringLiteral("yy"));
}

// Gives 0 when the market has no tape for the symbol; deribitBookSummaryReply turns that into an
// empty result.
double lastPrice(Market& market, const char* symbol)
{
    MarketTape* tape = market.tape(QString::fromLatin1(symbol));
    if (!tape)
        return 0.0;
    return sessionQuote(QString::fromLatin1(symbol), *tape, market.nowMs() / 1000).value(QStringLiteral("last")).toDouble();
}

struct PerpListing {
    const char* instId;
    const char* tapeSymbol;  // empty: priced from basePrice
    double basePrice;
    // The centre of the daily draw in okxOpenInterestReply, which also multiplies it by the last
    // price for the dollar figure.
    double oiCoins;  // typical open interest in coins
};

constexpr PerpListing kPerpListings[] = {
    {"BTC-USDT-SWAP", "BTC", 0, 27000},      {"ETH-USDT-SWAP", "ETH", 0, 420000},
    {"SOL-USDT-SWAP", "", 146, 3800000},    {"XRP-USDT-SWAP", "", 0.62, 410000000},
    {"DOGE-USDT-SWAP", "", 0.145, 2900000000}, {"BNB-USDT-SWAP", "", 585, 240000},
    {"ADA-USDT-SWAP", "", 0.45, 520000000},  {"AVAX-USDT-SWAP", "", 28.5, 7200000},
    {"LINK-USDT-SWAP", "", 14.2, 16000000},  {"LTC-USDT-SWAP", "", 72, 1900000},
    {"DOT-USDT-SWAP", "", 6.1, 21000000},    {"TRX-USDT-SWAP", "", 0.121, 780000000},
    {"TON-USDT-SWAP", "", 5.4, 14000000},    {"SUI-USDT-SWAP", "", 1.1, 95000000},
    {"PEPE-USDT-SWAP", "", 0.0000112, 9e12}, {"BTC-USD-SWAP", "BTC", 0, 9000},
    {"ETH-USD-SWAP", "ETH", 0, 150000},      {"BTC-USDC-SWAP", "BTC", 0, 2500},
};

// Numbers travel as strings here. Ten significant digits in 'g' format switch to an exponent for
// very small or very large values: 0.0001 stays 0.0001, but 0.0000112 becomes 1.12e-05 and 9e12
// becomes 9e+12, so a reader must accept both forms.
QString okxNumber(double value)
{
    return QString::number(value, 'g', 10);
}

// Last price and the 24-hour open of a listing; the open stays put for the hour.
std::pair<double, double> perpPrices(Market& market, const PerpListing& listing)
{
    TapeRandom hour(tapeSeed(market.seed(), QString::fromLatin1(listing.instId), uint64_t(market.nowMs() / 3'600'000)));
    double last = 0.0;
    if (*listing.tapeSymbol) {
        last = lastPrice(market, listing.tapeSymbol);
    } else {
        // The hour's draw sets the level and the minute's draw moves it a tenth as much. For a
        // base of 146, draws of 1 and -1 give 146 x (1 + 0.02 - 0.002) = 148.628.
        TapeRandom minute(tapeSeed(market.seed(), QString::fromLatin1(listing.instId), uint64_t(market.nowMs() / 60'000)));
        last = listing.basePrice * (1.0 + hour.normal() * 0.02 + minute.normal() * 0.002);
    }
    const double open = last * (1.0 - hour.normal() * 0.025);
    return {last, open};
}

// The envelope of a successful answer: code "0", an empty message and the rows in data. Failures
// use the same three keys with another code and an empty array.
QJsonObject okxAnswer(const QJsonArray& data)
{
    return {{QStringLiteral("code"), QStringLiteral("0")}, {QStringLiteral("msg"), QString()}, {QStringLiteral("data"), data}};
}

// The refusal shared by the ticker and open interest handlers for any instType but SWAP. The
// echoed value is cut to 40 characters, which bounds the reply whatever the request sent.
HttpReply okxSwapOnly(const HttpRequest& request)
{
    return HttpReply::json(400, {{QStringLiteral("code"), QStringLiteral("51000")},
                                 {QStringLiteral("msg"), QStringLiteral("Parameter instType error: %1")
                                                             .arg(request.queryItem(QStringLiteral("instType")).left(40))},
                                 {QStringLiteral("data"), QJsonArray()}});
}

struct GridZone {
    const char* name;
    int ptid;
    // Dollars per MWh before the daily shape and noise of gridPrice are applied.
    double basePrice;
};

constexpr GridZone kNyisoZones[] = {
    {"CAPITL", 61757, 48}, {"CENTRL", 61754, 36}, {"DUNWOD", 61760, 52}, {"GENESE", 61753, 33},
    {"H Q", 61844, 30},    {"HUD VL", 61758, 47}, {"LONGIL", 61762, 64}, {"MHK VL", 61756, 41},
    {"MILLWD", 61759, 50}, {"N.Y.C.", 61761, 58}, {"NORTH", 61755, 24},  {"NPX", 61845, 45},
    {"O H", 61846, 32},    {"PJM", 61847, 39},    {"WEST", 61752, 19},
};

// The only nodes caisoSingleZipReply answers for. It picks their base prices by name prefix, so a
// new hub would get the fallback of 41 there.
constexpr const char* kCaisoHubs[] = {"TH_NP15_GEN-APND", "TH_SP15_GEN-APND", "TH_ZP26_GEN-APND"};

// Sends a finished body as it is with status 200. Besides the CSV and zip files it carries the
// CoinGecko answer, whose top level is an array and not an object.
HttpReply textReply(const QByteArray& body, const QByteArray& contentType)
{
    HttpReply reply;
    reply.status = 200;
    reply.headers = {{"Content-Type", contentType}};
    reply.body = body;
    return reply;
}

// A zone's price at one interval: its own level, a daily shape and a little noise.
double gridPrice(uint32_t seed, const QString& key, double base, int64_t intervalStartS)
{
    // Keyed by the five-minute interval, not by the request, so a row fetched again later reads
    // the same price.
    TapeRandom noise(tapeSeed(seed, key, uint64_t(intervalStartS / 300)));
    const double hour = double(intervalStartS % 86400) / 3600.0;
    // The hour is UTC. The sine is 0 at 09:00, peaks at 15:00 with a factor of 1.35 and bottoms at
    // 03:00 with 0.65, so a base of 48 ranges from 31.20 to 64.80 before noise.
    const double shape = 1.0 + 0.35 * std::sin((hour - 9.0) / 24.0 * 2.0 * M_PI);
    return std::round((base * shape + noise.normal() * base * 0.08) * 100.0) / 100.0;
}

// Builds one day's zone file in New York time. Only today's and yesterday's dates exist; any other
// gets a 404.
HttpReply nyisoZoneFileReply(Market& market, const QDate& day)
{
    const QTimeZone newYork("America/New_York");
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone::utc()).toTimeZone(newYork);
    if (day != now.date() && day != now.date().addDays(-1))
        return HttpReply::error(404, QStringLiteral("no such file"));
    const QDateTime dayStart(day, QTime(0, 0), newYork);
    // Today's file stops at the present, yesterday's at the midnight that closes it. Building both
    // midnights in the zone keeps the bounds right on days when the clocks change.
    const QDateTime dayEnd = day == now.date() ? now : QDateTime(day.addDays(1), QTime(0, 0), newYork);
    QByteArray csv = "\"Time Stamp\",\"Name\",\"PTID\",\"LBMP ($/MWHr)\",\"Marginal Cost Losses ($/MWHr)\","
                     "\"Marginal Cost Congestion ($/MWHr)\"\r\n";
    // The last two hours of the day's intervals, oldest first, as the file grows.
    const int64_t endS = dayEnd.toSecsSinceEpoch() / 300 * 300;
    // Shortly after midnight fewer than two hours exist, and the maximum keeps the rows inside the
    // day: at 00:12 the file holds 00:00, 00:05 and 00:10.
    const int64_t startS = std::max<int64_t>(dayStart.toSecsSinceEpoch(), endS - 7200);
    // Both ends are included, so a full two hours is 25 stamps, and a finished day's last stamp is
    // the following midnight.
    for (int64_t at = startS; at <= endS; at += 300) {
        const QString stamp = QDateTime::fromSecsSinceEpoch(at, newYork).toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
        for (const GridZone& zone : kNyisoZones) {
            const QString name = QString::fromLatin1(zone.name);
            const double lbmp = gridPrice(market.seed(), name, zone.basePrice, at);
            // A stream of its own, so the draws for losses and congestion neither repeat nor
            // disturb the one behind the price. Losses come to between 2 and 7 percent of the
            // price.
            TapeRandom parts(tapeSeed(market.seed(), name + QStringLiteral("parts"), uint64_t(at / 300)));
            const double losses = std::round(lbmp * (0.02 + parts.uniform() * 0.05) * 100.0) / 100.0;
            const double congestion = std::round(-parts.normal() * lbmp * 0.12 * 100.0) / 100.0;
            csv += QStringLiteral("\"%1\",\"%2\",%3,%4,%5,%6\r\n")
                       .arg(stamp, name, QString::number(zone.ptid), QString::number(lbmp, 'f', 2),
                            QString::number(losses, 'f', 2), QString::number(congestion, 'f', 2))
                       .toUtf8();
        }
    }
    return textReply(csv, "text/csv");
}

struct CboeIndex {
    const char* symbol;
    // Read only when held is null; rows with a held member leave it at 0.
    double level;  // where the index sits on the stand-in's days
    bool ohlc;     // a DATE,OPEN,HIGH,LOW,CLOSE file, else DATE,<symbol>
    // Names the field of VolatilityCloses to read, so one code path serves each index of the
    // family.
    double VolatilityCloses::*held = nullptr;  // the VIX family closes where the market state has it
};

// The VIX family closes where the market state has it on each day, its curve rising from 9
// days to a year; the others wander about their usual levels, each day's close drawn from its
// date alone, so a date reads one close whichever day the file is fetched.
constexpr CboeIndex kCboeIndices[] = {
    {"VIX9D", 0.0, true, &VolatilityCloses::vix9d}, {"VIX", 0.0, true, &VolatilityCloses::vix},
    {"VIX3M", 0.0, true, &VolatilityCloses::vix3m}, {"VIX6M", 0.0, true, &VolatilityCloses::vix6m},
    {"VIX1Y", 0.0, true, &VolatilityCloses::vix1y}, {"VVIX", 86.0, false},
    {"SKEW", 141.0, false},                         {"DSPX", 22.5, false},
};

// Writes sixty trading days of one index, oldest first. A row comes from one of three sources: the
// daily chart's bar for VIX, the market state for an index with a held member, or walkedClose for
// the others.
HttpReply cboeHistoryReply(Market& market, const QString& symbol)
{
    const auto named = [&symbol](const CboeIndex& candidate) { return symbol == QLatin1String(candidate.symbol); };
    const auto found = std::find_if(std::begin(kCboeIndices), std::end(kCboeIndices), named);
    if (found == std::end(kCboeIndices))
        return HttpReply::error(404, QStringLiteral("no such file"));
    const CboeIndex& index = *found;
    QByteArray csv = index.ohlc ? QByteArray("DATE,OPEN,HIGH,LOW,CLOSE\n") : QByteArray("DATE,") + index.symbol + '\n';
    // Sixty trading days up to the market's last close, one close each.
    QList<QDate> days;
    // Walks back from the latest market day and prepends, which leaves the list in ascending order
    // for the loop that carries previousDay along.
    for (QDate day = marketDayAt(market.nowMs()); days.size() < 60; day = openDayBefore(day))
        days.prepend(day);
    const auto walkedClose = [&](const QDate& day) {
        TapeRandom draw(tapeSeed(market.seed(), QString::fromLatin1(index.symbol), uint64_t(day.toJulianDay())));
        // This key does not contain the symbol, so the indices without a held member rise and fall
        // together; the draw above adds a smaller move of their own. For VVIX at 86, a shared draw
        // of 0.5 and an own draw of -1 give 86 x (1 + 0.03 - 0.015) = 87.29.
        TapeRandom shared(tapeSeed(market.seed(), QStringLiteral("cboe vol day"), uint64_t(day.toJulianDay())));
        return index.level * (1.0 + shared.normal() * 0.06 + draw.normal() * 0.015);
    };
    // The VIX's own rows are the daily chart's bars: one bar a day wherever it is read.
    QHash<qint64, Bar> charted;
    const Instrument vix = instrumentFor(QString::fromLatin1(index.symbol));
    if (index.held == &VolatilityCloses::vix) {
        // The end is one day past the last date so that the last day's bar falls inside the range.
        // Bars are keyed by days since 1970, and the lookup below must count the same way.
        for (const Bar& bar : stateDailyBars(vix, market.seed(), days.first(), days.last().addDays(1)))
            charted.insert(floorDiv(bar.timeS, kDayS), bar);
    }
    // Gives the first row a close to open from, although that earlier day is not in the file.
    QDate previousDay = openDayBefore(days.first());
    for (const QDate& day : days) {
        const auto bar = charted.constFind(QDate(1970, 1, 1).daysTo(day));
        if (bar != charted.constEnd()) {
            csv += QStringLiteral("%1,%2,%3,%4,%5\n")
                       .arg(day.toString(QStringLiteral("MM/dd/yyyy")), QString::number(vix.priceOfRow(bar->open), 'f', 2),
                            QString::number(vix.priceOfRow(bar->high), 'f', 2), QString::number(vix.priceOfRow(bar->low), 'f', 2),
                            QString::number(vix.priceOfRow(bar->close), 'f', 2))
                       .toUtf8();
            // Must be set here as well, because the continue skips the update at the foot of the
            // loop and a following generated row opens from this day's close.
            previousDay = day;
            continue;
        }
        // Used for the row's day and for the day before it, so an open starts from exactly the
        // close that the previous generated row printed.
        const auto closeOn = [&](const QDate& on) {
            return index.held ? marketStateOn(market.seed(), on).volatility.*index.held : walkedClose(on);
        };
        // The suffix separates this stream from the one in walkedClose, which has the same seed,
        // symbol and day.
        TapeRandom draw(tapeSeed(market.seed(), QString::fromLatin1(index.symbol) + QStringLiteral(" open"),
                                 uint64_t(day.toJulianDay())));
        const double close = closeOn(day);
        const QString date = day.toString(QStringLiteral("MM/dd/yyyy"));
        if (index.ohlc) {
            // The day opens near the close before and ranges a little past both.
            const double open = closeOn(previousDay) * (1.0 + draw.normal() * 0.02);
            // The high starts from the larger of open and close and only goes up, the low from the
            // smaller and only goes down, so a row's range contains both. Open 20, close 21 and
            // draws of 0.5 give a high of 21.21 and a low of 19.80.
            csv += QStringLiteral("%1,%2,%3,%4,%5\n")
                       .arg(date, QString::number(open, 'f', 2),
                            QString::number(std::max(open, close) * (1.0 + 0.02 * std::abs(draw.normal())), 'f', 2),
                            QString::number(std::min(open, close) * (1.0 - 0.02 * std::abs(draw.normal())), 'f', 2),
                            QString::number(close, 'f', 2))
                       .toUtf8();
        } else {
            csv += QStringLiteral("%1,%2\n").arg(date, QString::number(close, 'f', 2)).toUtf8();
        }
        previousDay = day;
    }
    return textReply(csv, "text/csv");
}

struct StableCoin {
    // Matched against the request's ids and used as the seed name, so a new id means new prices.
    const char* id;
    const char* symbol;
    const char* name;
    double marketCap;
    double pegNoise;  // typical distance from the peg, as a fraction
    double offset;    // a steady lean off the peg
};

// Answered under the ids the terminal asks for, each coin named from the stand-in's own list.
constexpr StableCoin kStableCoins[] = {
    {"tether", "hvd", "Halvard Dollar", 140.2e9, 0.00015, 0.0002},
    {"usd-coin", "cnd", "Corlan Dollar", 60.9e9, 0.0001, 0.0},
    {"dai", "vsd", "Vessmark Dollar", 5.3e9, 0.0003, 0.0},
    {"first-digital-usd", "tbd", "Tollbridge Dollar", 2.1e9, 0.0006, -0.0004},
    {"true-usd", "qnd", "Quennel Dollar", 0.49e9, 0.0012, -0.0009},
    {"frax", "ord", "Orrin Dollar", 0.32e9, 0.0009, -0.0006},
    {"ethena-usde", "ysd", "Yarrowby Dollar", 5.9e9, 0.0005, 0.0003},
    {"paypal-usd", "pld", "Pellam Dollar", 0.85e9, 0.0003, 0.0},
    {"usds", "krd", "Kestrow Dollar", 7.1e9, 0.0002, 0.0},
    {"magic-internet-money", "wsd", "Wendle Dollar", 0.04e9, 0.004, -0.006},
};

}  // namespace

// Answers for the requested ids that are in the table, in the table's order and not the request's.
// Unknown ids are left out without an error, and a request that matches none gets an empty array.
HttpReply coinGeckoMarketsReply(Market& market, const HttpRequest& request)
{
    if (request.queryItem(QStringLiteral("vs_currency")) != QLatin1String("usd"))
        return HttpReply::json(400, {{QStringLiteral("error"), QStringLiteral("invalid vs_currency")}});
    const QStringList ids = request.queryItem(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QJsonArray coins;
    for (const StableCoin& coin : kStableCoins) {
        if (!ids.contains(QLatin1String(coin.id)))
            continue;
        const QString id = QString::fromLatin1(coin.id);
        TapeRandom minute(tapeSeed(market.seed(), id, uint64_t(market.nowMs() / 60'000)));
        // Read in a fixed order: high, low, market cap, then percentage change. A draw added
        // between them changes the ones after it for the whole day.
        TapeRandom day(tapeSeed(market.seed(), id, uint64_t(market.nowMs() / 86'400'000)));
        const double price = std::round((1.0 + coin.offset + minute.normal() * coin.pegNoise) * 1e6) / 1e6;
        // The day's range is drawn apart from the minute's price, so the price itself is taken
        // into the maximum here and the minimum below; otherwise it could lie outside its own
        // 24-hour range.
        const double high = std::max(price, 1.0 + coin.offset + std::abs(day.normal()) * coin.pegNoise * 2.5);
        const double low = std::min(price, 1.0 + coin.offset - std::abs(day.normal()) * coin.pegNoise * 2.5);
        // The change is turned from a fraction into a percentage with four decimals in one step:
        // 0.00015 x 1e6 = 150, and 150 / 1e4 = 0.015 percent.
        coins.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("symbol"), QString::fromLatin1(coin.symbol)},
                                 {QStringLiteral("name"), QString::fromLatin1(coin.name)},
                                 {QStringLiteral("current_price"), price},
                                 {QStringLiteral("market_cap"), std::round(coin.marketCap * (1.0 + day.normal() * 0.004))},
                                 {QStringLiteral("high_24h"), std::round(high * 1e6) / 1e6},
                                 {QStringLiteral("low_24h"), std::round(low * 1e6) / 1e6},
                                 {QStringLiteral("price_change_percentage_24h"), std::round(day.normal() * coin.pegNoise * 1e6) / 1e4}});
    }
    return textReply(QJsonDocument(coins).toJson(QJsonDocument::Compact), "application/json");
}

// Returns the last two hours of five-minute prices for the requested hubs as one CSV inside a zip.
// Nodes not in kCaisoHubs are skipped, so a request with none of them still gets an archive,
// holding just the header.
HttpReply caisoSingleZipReply(Market& market, const HttpRequest& request)
{
    if (request.queryItem(QStringLiteral("queryname")) != QLatin1String("PRC_INTVL_LMP"))
        return HttpReply::error(400, QStringLiteral("unknown queryname"));
    const QStringList nodes = request.queryItem(QStringLiteral("node")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int64_t endS = market.nowMs() / 1000 / 300 * 300;
    QByteArray csv = "INTERVALSTARTTIME_GMT,INTERVALENDTIME_GMT,OPR_DT,OPR_HR,OPR_INTERVAL,NODE_ID_XML,NODE_ID,NODE,"
                     "LMP_TYPE,MARKET_RUN_ID,XML_DATA_ITEM,PNODE_RESMRID,GRP_TYPE,MW,POS,GROUP\n";
    for (const QString& node : nodes) {
        bool known = false;
        for (const char* hub : kCaisoHubs)
            known = known || node == QLatin1String(hub);
        if (!known)
            continue;
        const double base = node.startsWith(QLatin1String("TH_NP15")) ? 44 : node.startsWith(QLatin1String("TH_SP15")) ? 38 : 41;
        // The end is excluded because the interval starting there is still running. That makes 24
        // intervals per node, each with five rows.
        for (int64_t at = endS - 7200; at < endS; at += 300) {
            const QDateTime start = QDateTime::fromSecsSinceEpoch(at, QTimeZone::utc());
            const QString stamp = start.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'-00:00'"));
            const QString stop = start.addSecs(300).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'-00:00'"));
            const double lmp = gridPrice(market.seed(), node, base, at);
            TapeRandom parts(tapeSeed(market.seed(), node + QStringLiteral("parts"), uint64_t(at / 300)));
            const double mcc = std::round(parts.normal() * 2.5 * 100.0) / 100.0;
            // Losses run from -2 to +4 percent of the price.
            const double mcl = std::round(lmp * (parts.uniform() * 0.06 - 0.02) * 100.0) / 100.0;
            const double mghg = 0.0;
            // Energy is whatever remains after the other parts, so the components add up to the
            // total: a price of 40.00 with congestion 1.50 and losses 0.40 leaves 38.10.
            const std::pair<const char*, double> values[] = {
                {"LMP", lmp}, {"MCE", lmp - mcc - mcl - mghg}, {"MCC", mcc}, {"MCL", mcl}, {"MGHG", mghg}};
            for (const auto& [type, value] : values) {
                // Hour and interval both count from 1: a start of 14:35 is hour 15, interval 8.
                // The node fills four columns through the repeated %6.
                csv += QStringLiteral("%1,%2,%3,%4,%5,%6,%6,%6,%7,RTM,LMP_PRC,%6,ALL,%8,1,1\n")
                           .arg(stamp, stop, start.date().toString(Qt::ISODate), QString::number(start.time().hour() + 1),
                                QString::number(start.time().minute() / 5 + 1), node, QString::fromLatin1(type),
                                QString::number(value, 'f', 5))
                           .toUtf8();
            }
        }
    }
    const QString name = QStringLiteral("%1_%1_RTM_LMP_GRP_N_N_v3_csv.csv")
                             .arg(QDateTime::fromSecsSinceEpoch(endS, QTimeZone::utc()).toString(QStringLiteral("yyyyMMdd")));
    return textReply(zipArchiveBytes({ZipEntrySpec{name, csv, false}}), "application/x-zip-compressed");
}

QStringList cboeHistoryIndices()
{
    QStringList indices;
    for (const CboeIndex& index : kCboeIndices)
        indices << QString::fromLatin1(index.symbol);
    return indices;
}

// Nothing is returned for a path that belongs to neither file feed, which lets the caller tell
// "not a feed file" from a feed file that does not exist; the latter gets a 404 reply.
std::optional<HttpReply> directFeedFileReply(const HttpRequest& request, Market& market)
{
    static const QRegularExpression nyisoFile(QStringLiteral("^/public/csv/realtime/(\\d{8})realtime_zone\\.csv$"));
    const QString path = request.path();
    if (const QRegularExpressionMatch match = nyisoFile.match(path); match.hasMatch()) {
        const QDate day = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
        // Eight digits satisfy the pattern without being a date: 20270231 ends here.
        if (!day.isValid())
            return HttpReply::error(404, QStringLiteral("no such file"));
        return nyisoZoneFileReply(market, day);
    }
    // Only capitals and digits match, so a lower-case symbol yields no reply at all, while an
    // unlisted capital one gets the 404 of cboeHistoryReply.
    static const QRegularExpression cboeFile(QStringLiteral("^/api/global/us_indices/daily_prices/([A-Z0-9]+)_History\\.csv$"));
    if (const QRegularExpressionMatch match = cboeFile.match(path); match.hasMatch())
        return cboeHistoryReply(market, match.captured(1));
    return std::nullopt;
}

HttpReply okxTickersReply(Market& market, const HttpRequest& request)
{
    if (request.queryItem(QStringLiteral("instType")) != QLatin1String("SWAP"))
        return okxSwapOnly(request);
    // Comes before the loop because perpPrices reads the BTC and ETH tapes.
    market.advance();
    QJsonArray data;
    for (const PerpListing& listing : kPerpListings) {
        const auto [last, open] = perpPrices(market, listing);
        data.append(QJsonObject{{QStringLiteral("instType"), QStringLiteral("SWAP")},
                                {QStringLiteral("instId"), QString::fromLatin1(listing.instId)},
                                {QStringLiteral("last"), okxNumber(last)},
                                {QStringLiteral("open24h"), okxNumber(open)},
                                {QStringLiteral("ts"), QString::number(market.nowMs())}});
    }
    return HttpReply::json(200, okxAnswer(data));
}

HttpReply okxFundingRateReply(Market& market, const HttpRequest& request)
{
    const QString instId = request.queryItem(QStringLiteral("instId"));
    const PerpListing* listing = nullptr;
    for (const PerpListing& candidate : kPerpListings) {
        if (instId == QLatin1String(candidate.instId))
            listing = &candidate;
    }
    if (!listing) {
        return HttpReply::json(400, {{QStringLiteral("code"), QStringLiteral("51001")},
                                     {QStringLiteral("msg"), QStringLiteral("Instrument ID does not exist")},
                                     {QStringLiteral("data"), QJsonArray()}});
    }
    const int64_t period = 8 * 3'600'000;
    // Periods are counted from the epoch, so they start at 00:00, 08:00 and 16:00 UTC. At 09:30
    // the next funding is 16:00 and fundingTime is 08:00; exactly on a boundary, next is a full
    // period away.
    const int64_t next = (market.nowMs() / period + 1) * period;
    // One rate per funding period, mostly a little positive as perpetuals tend to trade.
    TapeRandom draw(tapeSeed(market.seed(), instId, uint64_t(next / period)));
    // Centred on 0.01 percent: a draw of 1 gives 0.0001 + 0.00035 = 0.00045, and draws below about
    // -0.29 make the rate negative.
    const double rate = std::round((0.0001 + draw.normal() * 0.00035) * 1e8) / 1e8;
    return HttpReply::json(200, okxAnswer({QJsonObject{{QStringLiteral("instType"), QStringLiteral("SWAP")},
                                                       {QStringLiteral("instId"), instId},
                                                       {QStringLiteral("fundingRate"), okxNumber(rate)},
                                                       {QStringLiteral("fundingTime"), QString::number(next - period)},
                                                       {QStringLiteral("nextFundingTime"), QString::number(next)}}}));
}

HttpReply okxOpenInterestReply(Market& market, const HttpRequest& request)
{
    if (request.queryItem(QStringLiteral("instType")) != QLatin1String("SWAP"))
        return okxSwapOnly(request);
    market.advance();
    QJsonArray data;
    for (const PerpListing& listing : kPerpListings) {
        TapeRandom day(tapeSeed(market.seed(), QString::fromLatin1(listing.instId), uint64_t(market.nowMs() / 86'400'000)));
        // Held for the UTC day, while the dollar figure follows the price. A draw of 0.5 on 27000
        // coins gives 27000 x 1.06 = 28620.
        const double coins = std::round(listing.oiCoins * (1.0 + day.normal() * 0.12));
        const double last = perpPrices(market, listing).first;
        data.append(QJsonObject{{QStringLiteral("instType"), QStringLiteral("SWAP")},
                                {QStringLiteral("instId"), QString::fromLatin1(listing.instId)},
                                {QStringLiteral("oiCcy"), okxNumber(coins)},
                                {QStringLiteral("oiUsd"), okxNumber(std::round(coins * last))},
                                {QStringLiteral("ts"), QString::number(market.nowMs())}});
    }
    return HttpReply::json(200, okxAnswer(data));
}

// Lists a call and a put for each strike of each expiry around the tape's price. Both random
// streams are read in loop order, so adding an expiry or changing a strike step gives different
// draws to the rows that come after it.
HttpReply deribitBookSummaryReply(Market& market, const HttpRequest& request)
{
    const QString currency = request.queryItem(QStringLiteral("currency"));
    const OptionVenueCoin* coin = nullptr;
    for (const OptionVenueCoin& candidate : kOptionCoins) {
        if (currency == QLatin1String(candidate.currency))
            coin = &candidate;
    }
    if (!coin || request.queryItem(QStringLiteral("kind")) != QLatin1String("option"))
        return HttpReply::json(400, {{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid params")}}}});
    market.advance();
    const double spot = lastPrice(market, coin->tapeSymbol);
    // Without a price there is no forward to place strikes around, and the logarithm below would
    // have no meaning. Written as a negation, the test also catches NaN.
    if (!(spot > 0.0))
        return HttpReply::json(200, {{QStringLiteral("result"), QJsonArray()}});
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone::utc());
    // Open interest holds for the day; IVs move a little with each answer.
    TapeRandom day(tapeSeed(market.seed(), currency, uint64_t(market.nowMs() / 86'400'000) ^ 0xde51));
    TapeRandom tick(tapeSeed(market.seed(), currency, uint64_t(market.nowMs() / 60'000)));
    QJsonArray rows;
    for (const int ahead : kExpiryDaysAhead) {
        // Calendar days from the UTC date, so the whole set of expiries moves on by one at
        // midnight UTC.
        const QDate expiry = now.date().addDays(ahead);
        const double years = ahead / 365.25;
        const double forward = std::round(spot * (1.0 + 0.06 * years) * 100.0) / 100.0;
        // Near expiries carry a premium that fades within weeks and far ones a discount. Before
        // noise, BTC at 7 days is 52 + 2.98 - 0.55 = 54.43 percent and at 273 days about 48.54.
        const double termIv = coin->baseIv + 6.0 * std::exp(-ahead / 10.0) - 4.0 * std::sqrt(years) + tick.normal() * 0.4;
        // The floor of 0.18 gives expiries of up to a week a reach of 8.1 percent either side;
        // from 14 days on the square root of time takes over.
        const double reach = 0.45 * std::max(std::sqrt(years), 0.18);
        // Rounding inward to the strike grid keeps the strikes within reach. A BTC forward of
        // 60000 with 8.1 percent spans 55140 to 64860, giving strikes 56000 to 64000.
        const double low = std::ceil(forward * (1.0 - reach) / coin->strikeStep) * coin->strikeStep;
        const double high = std::floor(forward * (1.0 + reach) / coin->strikeStep) * coin->strikeStep;
        // Expiries beyond 40 days list every second strike, counted from low, so high itself may
        // not be listed.
        const double step = coin->strikeStep * (ahead > 40 ? 2.0 : 1.0);
        const QString code = deribitExpiryCode(expiry);
        for (double strike = low; strike <= high; strike += step) {
            const double moneyness = std::log(strike / forward);
            for (const bool call : {true, false}) {
                // Puts carry the skew and more of the open interest below the forward.
                const double skew = call ? -8.0 * moneyness : -14.0 * moneyness;
                // The squared term lifts both wings. At a strike 10 percent below the forward it
                // adds about 0.33 points, on top of a skew of 1.48 for the put and 0.84 for the
                // call.
                const double iv = termIv + skew + 30.0 * moneyness * moneyness + tick.normal() * 0.3;
                const double nearness = std::exp(-std::abs(moneyness) * 6.0);
                // The out-of-the-money option of a strike gets full weight and the other 0.55; a
                // strike equal to the forward counts as out of the money for the call.
                const double side = call == (strike >= forward) ? 1.0 : 0.55;
                double oi = std::round(day.uniform() * 900.0 * nearness * side / std::sqrt(1.0 + ahead / 30.0)) /
                            (coin->strikeStep >= 1000.0 ? 10.0 : 1.0);
                // Leaves about one row in twelve without open interest. The draw is made for every
                // row, so a zeroed row does not shift the numbers of the next.
                if (day.uniform() < 0.08)
                    oi = 0.0;
                rows.append(QJsonObject{
                    {QStringLiteral("instrument_name"),
                     QStringLiteral("%1-%2-%3-%4").arg(currency, code, QString::number(strike, 'f', 0), QLatin1String(call ? "C" : "P"))},
                    {QStringLiteral("mark_iv"), std::round(std::max(iv, 8.0) * 100.0) / 100.0},
                    {QStringLiteral("open_interest"), oi},
                    {QStringLiteral("underlying_price"), forward},
                    {QStringLiteral("base_currency"), currency},
                    {QStringLiteral("quote_currency"), currency},
                });
            }
        }
    }
    return HttpReply::json(200, {{QStringLiteral("result"), rows}, {QStringLiteral("usIn"), qint64(market.nowMs() * 1000)}});
}

QStringList stablecoinNames()
{
    return namesOf(kStableCoins, &StableCoin::name);
}

// Lists only the index histories, whose names are fixed; the zone files depend on the date. The
// format must keep matching the pattern in directFeedFileReply, or a listed path would get no
// reply there.
QStringList directFeedFilePaths()
{
    QStringList paths;
    for (const CboeIndex& index : kCboeIndices)
        paths << QStringLiteral("/api/global/us_indices/daily_prices/%1_History.csv").arg(QLatin1String(index.symbol));
    return paths;
}

}  // namespace veltrane::standin
