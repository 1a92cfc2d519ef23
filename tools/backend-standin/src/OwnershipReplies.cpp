/*
 * Answers three panel paths with invented documents: insider filings and analyst ratings for one
 * symbol, and a roster of funds with one fund's book. ownershipReply picks the builder by path,
 * and each builder works from the market's seed and clock. Nothing is stored between requests:
 * every document is rebuilt from generators seeded by a text key, often joined by a day or a
 * quarter, so filings, rating actions and fund books are tied to their own dates. A generator is a
 * sequence, so adding, dropping or reordering a draw changes the values drawn after it, and
 * changing a key's text changes all that hangs on it.
 */
#include "OwnershipReplies.h"

#include "CompanyReplies.h"
#include "Instrument.h"
#include "InventedNames.h"
#include "IssuerNames.h"
#include "MarketState.h"
#include "TapeRandom.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <vector>

namespace veltrane::standin {
namespace {

// Indexed by the insider's place in the pool modulo five, not drawn, so one insider keeps one
// relationship in all their filings. The repeats set the mix: of eight insiders, places 0, 1, 5
// and 6 are officers.
constexpr const char* kRelationships[] = {"OFFICER", "OFFICER", "DIRECTOR", "DIRECTOR", "TENPCT"};

struct InsiderTrade {
    const char* code;
    double share;  // how often it is filed
};

// The shares add up to 1, which drawTrade relies on when it walks them. Raising one means lowering
// another, or the last entries lose their part of the range.
constexpr InsiderTrade kInsiderTrades[] = {
    {"OPENMARKETSELL", 0.45}, {"OPENMARKETBUY", 0.15}, {"GRANT", 0.2}, {"OPTIONEXERCISE", 0.15}, {"GIFT", 0.05},
};

// Picks a code by taking each share off the draw until what is left falls inside one. A draw of
// 0.5 misses the first share, leaves 0.05, and lands in OPENMARKETBUY's 0.15.
const char* drawTrade(TapeRandom& random)
{
    double draw = random.uniform();
    for (const InsiderTrade& trade : kInsiderTrades) {
        if (draw < trade.share)
            return trade.code;
        draw -= trade.share;
    }
    // Reached only if the draw outlasts the shares, as rounding in the subtractions could allow at
    // the very top of the range.
    return kInsiderTrades[0].code;
}

// Builds the filings and their 30-day summary in one pass, so the totals come from the same events
// that are listed.
QJsonObject insiderDocument(const QString& symbol, uint32_t seed, int64_t nowMs)
{
    const Instrument instrument = instrumentFor(symbol);
    // The company's insiders and each day's filings come from the symbol and the day, not the
    // day asked: a filing reads the same at every clock.
    TapeRandom people(tapeSeed(seed, QStringLiteral("insiders ") + symbol));
    // A place in this list is the insider's identity: it sets the name, the relationship and the
    // size of the holding, so the order of the draws must hold.
    std::vector<QString> insiders;
    for (int i = 0; i < 8; ++i)
        insiders.push_back(inventedPerson(people));
    // The same key finds the filing days and seeds each day's draws.
    const QString subject = QStringLiteral("insider ") + symbol;
    const QDate today = standinToday(nowMs);
    QJsonArray events;
    int buys = 0;
    int sells = 0;
    double bought = 0;
    double sold = 0;
    QSet<QString> buyers;
    QSet<QString> sellers;
    for (const QDate& day : datedBusinessDays(seed, subject, nowMs, 0.35, 90)) {
        // A fresh generator for each day keeps a filing independent of how many other days are in
        // the window.
        TapeRandom random = datedRandom(seed, subject, day);
        const size_t who = size_t(random.below(int64_t(insiders.size())));
        const QString code = QString::fromLatin1(drawTrade(random));
        // Gifts leave the holding as sales do, so both carry negative shares, though a gift enters
        // none of the summary's figures.
        const bool sale = code == QLatin1String("OPENMARKETSELL") || code == QLatin1String("GIFT");
        // The exponential favours small trades: a draw of 0 gives 500 shares, 0.5 about 6,100 and
        // one near 1 about 74,200.
        const double shares = std::round(500.0 * std::exp(random.uniform() * 5.0)) * (sale ? -1.0 : 1.0);
        // Priced at the close before its day, known whenever the filing shows.
        const double price = instrumentCloseOn(instrument, seed, openDayBefore(day));
        // Taken from the absolute share count, so the value stays positive for a sale; the draw
        // moves the price up to 1% either side of the close.
        const double value = std::round(std::abs(shares) * price * (0.99 + 0.02 * random.uniform()));
        const char* relationship = kRelationships[who % std::size(kRelationships)];
        // The holding is assumed, not tracked: 200,000 shares for the first insider and 100,000
        // more for each place after. A sale of 10,000 by the first reads -5.0%.
        const double holdingChangePct = shares / (2e5 + 1e5 * double(who)) * 100.0;
        QJsonObject event{{QStringLiteral("insider_name"), insiders[who]},
                          {QStringLiteral("relationship"), QString::fromLatin1(relationship)},
                          {QStringLiteral("tx_type"), code},
                          {QStringLiteral("tx_date"), day.toString(Qt::ISODate)},
                          {QStringLiteral("shares"), shares},
                          {QStringLiteral("pct_change_holding"), std::round(holdingChangePct * 10.0) / 10.0}};
        // Grants and gifts go out without the key rather than with a zero; an option exercise does
        // carry a value.
        if (code != QLatin1String("GRANT") && code != QLatin1String("GIFT"))
            event.insert(QStringLiteral("value_usd"), value);
        events.append(event);
        // The event is already listed by now, so older filings stay in the table and only miss the
        // summary. A filing exactly 30 days old still counts.
        if (day.daysTo(today) > 30)
            continue;
        if (code == QLatin1String("OPENMARKETBUY")) {
            ++buys;
            bought += value;
            buyers.insert(insiders[who]);
        } else if (code == QLatin1String("OPENMARKETSELL")) {
            ++sells;
            sold += value;
            sellers.insert(insiders[who]);
        }
    }
    const QJsonObject summary{{QStringLiteral("buy_count_30d"), buys},
                              {QStringLiteral("sell_count_30d"), sells},
                              {QStringLiteral("unique_buyers_30d"), int(buyers.size())},
                              {QStringLiteral("unique_sellers_30d"), int(sellers.size())},
                              {QStringLiteral("buy_value_30d"), bought},
                              {QStringLiteral("sell_value_30d"), sold}};
    return {{QStringLiteral("symbol"), symbol}, {QStringLiteral("events"), events}, {QStringLiteral("summary"), summary}};
}

constexpr const char* kResearchFirms[] = {
    "Harbor Point Securities", "Ridgeway Capital Markets", "Northbeck Research", "Saltmarsh & Co",
    "Valecrest Partners",      "Ironvale Securities",      "Thornbury Equity Research", "Coldwater Advisors",
    "Pellham Brothers",        "Westmarch Capital",        "Ashcombe Research",  "Brackwell Securities",
};
constexpr const char* kRatingCodes[] = {"STRONGSELL", "SELL", "HOLD", "BUY", "STRONGBUY"};

// The entries of a braced list are evaluated in the order written, so the five draws follow the
// order of the keys, and moving a line changes the counts.
QJsonObject ratingCounts(TapeRandom& random, double tilt)
{
    // tilt > 0 leans the firms towards buy.
    const auto count = [&random](double mean) {
        // The floor matters at the ends of the tilt: at -1 the strong-buy mean is 4 - 6 = -2, and
        // without it the count could go out negative.
        return int(std::max<int64_t>(0, roundHalfAway(mean + random.normal() * 1.5)));
    };
    return {{QStringLiteral("n_strong_buy"), count(4.0 + 6.0 * tilt)},
            {QStringLiteral("n_buy"), count(10.0 + 8.0 * tilt)},
            {QStringLiteral("n_hold"), count(12.0 - 4.0 * tilt)},
            {QStringLiteral("n_sell"), count(2.0 - 1.5 * tilt)},
            {QStringLiteral("n_strong_sell"), count(0.8 - 0.6 * tilt)}};
}

QJsonObject analystDocument(const QString& symbol, uint32_t seed, int64_t nowMs)
{
    const StandinCompany* company = standinCompanyFor(symbol);
    const Instrument instrument = instrumentFor(symbol);
    const double price = std::round(lastCloseOf(symbol, seed, nowMs) * 100.0) / 100.0;
    TapeRandom lean(tapeSeed(seed, QStringLiteral("analyst target ") + symbol));
    // A symbol without a company record gets a drawn ratio around 1; the null check must stay
    // ahead of the member read.
    const double targetOverPrice = company ? company->targetOverPrice : 1.0 + lean.normal() * 0.1;
    // A target 12% over the price gives 0.6; from 20% either way the tilt stays at its limit,
    // which bounds the means ratingCounts works with.
    const double tilt = std::clamp((targetOverPrice - 1.0) * 5.0, -1.0, 1.0);
    // Each month's counts are drawn from the symbol and that month: this month's are the consensus.
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
    // Keyed on the first of the month, so every day of a month gives the same counts, and the
    // trend's "0m" row repeats the consensus counts.
    const auto monthCounts = [&](int monthsBack) {
        TapeRandom month = datedRandom(seed, QStringLiteral("analyst counts ") + symbol,
                                       QDate(today.year(), today.month(), 1).addMonths(-monthsBack));
        return ratingCounts(month, tilt);
    };
    QJsonObject consensus = monthCounts(0);
    // The spread is in parts of the price, not of the mean: at a price of 100 and a ratio of 1.1
    // the mean is 110, the high 135 and the low 80.
    consensus.insert(QStringLiteral("target_mean"), std::round(price * targetOverPrice * 100.0) / 100.0);
    consensus.insert(QStringLiteral("target_high"), std::round(price * (targetOverPrice + 0.25) * 100.0) / 100.0);
    consensus.insert(QStringLiteral("target_low"), std::round(price * (targetOverPrice - 0.3) * 100.0) / 100.0);
    consensus.insert(QStringLiteral("last_price"), price);

    // Each action is drawn from the symbol and its own day: it reads the same at every clock.
    const QString subject = QStringLiteral("analyst ") + symbol;
    QJsonArray changes;
    for (const QDate& day : datedBusinessDays(seed, subject, nowMs, 0.25, 120)) {
        TapeRandom dayRandom = datedRandom(seed, subject, day);
        const int from = int(dayRandom.below(5));
        const double draw = dayRandom.uniform();
        // Under 0.3 the rating rises a step, from there to 0.5 it drops one, otherwise it holds.
        // The limits keep the index inside kRatingCodes.
        const int to = draw < 0.3 ? std::min(4, from + 1) : draw < 0.5 ? std::max(0, from - 1) : from;
        // Named from the ratings after the limits, not from the draw alone: a draw of 0.1 on
        // STRONGBUY cannot rise, so it reads REITERATED. Only an unmoved rating with a draw of
        // 0.85 or more is INITIATED.
        const char* action = to > from ? "UPGRADE" : to < from ? "DOWNGRADE" : draw < 0.85 ? "REITERATED" : "INITIATED";
        // Each target set against the close before its day, known whenever the action shows.
        const double prior = instrumentCloseOn(instrument, seed, openDayBefore(day)) * (targetOverPrice + dayRandom.normal() * 0.12);
        // The target follows the rating, 8% a step before noise: a prior of 100 going from HOLD to
        // BUY centres on 108.
        const double next = prior * (1.0 + (to - from) * 0.08 + dayRandom.normal() * 0.04);
        QJsonObject change{{QStringLiteral("firm"), QString::fromLatin1(pickOf(dayRandom, kResearchFirms))},
                           {QStringLiteral("action"), QString::fromLatin1(action)},
                           {QStringLiteral("to_rating"), QString::fromLatin1(kRatingCodes[to])},
                           {QStringLiteral("date"), day.toString(Qt::ISODate)},
                           {QStringLiteral("price_target_new"), std::round(next)}};
        // A first rating has nothing before it, so both prior fields are left out.
        if (QLatin1String(action) != QLatin1String("INITIATED")) {
            change.insert(QStringLiteral("from_rating"), QString::fromLatin1(kRatingCodes[from]));
            change.insert(QStringLiteral("price_target_prior"), std::round(prior));
        }
        changes.append(change);
    }
    QJsonArray trend;
    for (int back = 0; back < 4; ++back) {
        QJsonObject month = monthCounts(back);
        month.insert(QStringLiteral("period"), back == 0 ? QStringLiteral("0m") : QStringLiteral("-%1m").arg(back));
        trend.append(month);
    }
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("consensus"), consensus},
            {QStringLiteral("changes"), changes},
            {QStringLiteral("trend"), trend}};
}

constexpr const char* kFundKinds[] = {"PASSIVE", "ACTIVEMUTUAL", "HEDGEFUND", "VALUE", "QUANT", "SOVEREIGNPENSION"};
constexpr int kRosterSize = 30;
// A position's change on the quarter; the first four are counted.
constexpr const char* kHoldingStates[] = {"NEW", "ADD", "CUT", "EXIT", "HOLD"};
// Places in kHoldingStates, which also index the counts in fundDocument; reordering the states
// means changing these too.
constexpr size_t kAdded = 1;
constexpr size_t kReduced = 2;

struct RosterFund {
    QString cik;
    QString name;
    QString kind;
    double bookValue;
};

// The last quarter whose 13F reports are in: they are due 45 days after it ends.
QDate reportedQuarterEnd(int64_t nowMs)
{
    const QDate filedBy = standinToday(nowMs).addDays(-45);
    // Steps to the first day of the quarter holding filedBy, then back one day. On 15 May filedBy
    // is 31 March and the answer is 31 December; on 16 May it is 1 April and the answer is 31
    // March.
    return QDate(filedBy.year(), ((filedBy.month() - 1) / 3) * 3 + 1, 1).addDays(-1);
}

// The 13F filers of the roster, drawn from the reported quarter: the same at every clock
// until the next quarter's reports are in.
std::vector<RosterFund> fundRoster(uint32_t seed, int64_t nowMs)
{
    TapeRandom random(tapeSeed(seed, QStringLiteral("fund-holdings roster"), uint64_t(reportedQuarterEnd(nowMs).toJulianDay())));
    std::vector<RosterFund> funds;
    QSet<QString> names;
    // Runs until the roster has its full number of distinct names. All four values are drawn
    // before the name is checked, so a rejected candidate is dropped whole.
    while (int(funds.size()) < kRosterSize) {
        const QString name = inventedInvestor(random);
        // Registry numbers from a range no real filer holds.
        const QString cik = QString::number(9'991'000'000 + random.below(900'000));
        const QString kind = QString::fromLatin1(pickOf(random, kFundKinds));
        // Books run from 500 million to nearly 550 billion dollars, with small ones as likely as
        // large on a log scale.
        const double book = std::round(5e8 * std::exp(random.uniform() * 7.0));
        if (!names.contains(name)) {
            names.insert(name);
            funds.push_back({cik, name, kind, book});
        }
    }
    // Largest book first, which is also the order the roster is answered in.
    std::sort(funds.begin(), funds.end(), [](const RosterFund& a, const RosterFund& b) { return a.bookValue > b.bookValue; });
    return funds;
}

QString quarterOf(const QDate& day)
{
    return QStringLiteral("%1-Q%2").arg(QString::number(day.year()), QString::number((day.month() - 1) / 3 + 1));
}

QJsonObject fundDocument(const RosterFund& fund, uint32_t seed, int64_t nowMs)
{
    const QDate quarterEnd = reportedQuarterEnd(nowMs);
    // A quarter's book is drawn from the filer and the quarter, one report at every clock.
    TapeRandom random(tapeSeed(seed, QStringLiteral("fund-holdings ") + fund.cik, uint64_t(quarterEnd.toJulianDay())));
    QJsonArray holdings;
    const int positions = 30 + int(random.below(40));
    std::vector<double> values;
    for (int i = 0; i < positions; ++i)
        values.push_back(std::exp(random.normal() * 1.2));
    // Largest first, so the first ten positions are the top ten summed below.
    std::sort(values.begin(), values.end(), std::greater<>());
    double total = 0;
    for (const double value : values)
        total += value;
    int counts[4] = {};  // new, added, reduced, exited
    double top10 = 0;
    // Invented issuers only, each once: a filing of the listed names would put real holding
    // companies (and the firms real funds are named after) in an invented fund's book.
    QSet<QString> held;
    for (int i = 0; i < positions; ++i) {
        // Weights become parts of the book, so the positions add up to it before rounding: a
        // weight of 3 in a total of 60 is 5%. The total cannot be zero, as exponentials are
        // positive and there are at least 30.
        const double value = fund.bookValue * values[size_t(i)] / total;
        top10 += i < 10 ? value : 0.0;
        QString issuer = inventedIssuer(random).name.toUpper();
        // The retries are capped so that the loop ends whatever names are drawn.
        for (int tries = 0; tries < 20 && held.contains(issuer); ++tries)
            issuer = inventedIssuer(random).name.toUpper();
        held.insert(issuer);
        const double draw = random.uniform();
        // Bands of 10% new, 30% added, 25% reduced, 5% exited and the remaining 30% held; a draw
        // of 0.5 is a cut.
        const size_t state = draw < 0.1 ? 0 : draw < 0.4 ? 1 : draw < 0.65 ? 2 : draw < 0.7 ? 3 : 4;
        QJsonObject holding{{QStringLiteral("issuer"), issuer},
                            {QStringLiteral("state"), QString::fromLatin1(kHoldingStates[state])},
                            {QStringLiteral("shares"), std::round(value / (20.0 + random.uniform() * 300.0))},
                            {QStringLiteral("value_usd"), std::round(value)},
                            {QStringLiteral("book_pct"), std::round(value / fund.bookValue * 10000.0) / 100.0}};
        // HOLD has place 4, one past the counters, so this test keeps it from writing outside the
        // array.
        if (state < std::size(counts))
            ++counts[state];
        if (state == kAdded || state == kReduced) {
            const double change = (2.0 + random.uniform() * 60.0) * (state == kAdded ? 1.0 : -1.0);
            holding.insert(QStringLiteral("change_pct"), std::round(change * 10.0) / 10.0);
        }
        holdings.append(holding);
    }
    return {{QStringLiteral("state"), QStringLiteral("reporting")},
            {QStringLiteral("cik"), fund.cik},
            {QStringLiteral("name"), fund.name},
            {QStringLiteral("kind"), fund.kind},
            {QStringLiteral("quarter"), quarterOf(quarterEnd)},
            {QStringLiteral("quarter_prior"), quarterOf(quarterEnd.addMonths(-3))},
            {QStringLiteral("has_prior"), true},
            {QStringLiteral("book_value_usd"), fund.bookValue},
            {QStringLiteral("positions"), positions},
            {QStringLiteral("top10_pct"), std::round(top10 / fund.bookValue * 1000.0) / 10.0},
            {QStringLiteral("new_count"), counts[0]},
            {QStringLiteral("added_count"), counts[1]},
            {QStringLiteral("reduced_count"), counts[2]},
            {QStringLiteral("exited_count"), counts[3]},
            {QStringLiteral("holdings"), holdings}};
}

HttpReply fundHoldingsReply(const HttpRequest& request, const Market& market)
{
    const std::vector<RosterFund> roster = fundRoster(market.seed(), market.nowMs());
    // Tests for the key, not its value: "?cik=" with nothing after it goes to the lookup and not
    // to the roster.
    if (!request.query().hasQueryItem(QStringLiteral("cik"))) {
        QJsonArray funds;
        for (const RosterFund& fund : roster)
            funds.append(QJsonObject{{QStringLiteral("cik"), fund.cik},
                                     {QStringLiteral("name"), fund.name},
                                     {QStringLiteral("book_value_usd"), fund.bookValue}});
        const QJsonArray excluded{QJsonObject{{QStringLiteral("name"), lateFilerName()}}};
        return HttpReply::json(200, {{QStringLiteral("funds"), funds}, {QStringLiteral("excluded"), excluded}});
    }
    const QString cik = request.queryItem(QStringLiteral("cik")).trimmed();
    for (const RosterFund& fund : roster) {
        if (fund.cik == cik) {
            return HttpReply::json(200, fundDocument(fund, market.seed(), market.nowMs()));
        }
    }
    // The asked number is cut to 20 characters so a long query is not echoed whole.
    return HttpReply::json(404, {{QStringLiteral("error"), QStringLiteral("no 13F filer with CIK %1").arg(cik.left(20))}});
}

}  // namespace

std::optional<HttpReply> ownershipReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/panels/fund-holdings"))
        return fundHoldingsReply(request, market);
    const bool insiders = path == QLatin1String("/api/panels/insider-activity");
    if (!insiders && path != QLatin1String("/api/panels/analyst-ratings"))
        return std::nullopt;
    // The generator handed in goes unused, because both documents seed their own.
    return symbolTableReply(request, market, [insiders, &market](const QString& symbol, TapeRandom&) {
        return HttpReply::json(200, insiders ? insiderDocument(symbol, market.seed(), market.nowMs())
                                             : analystDocument(symbol, market.seed(), market.nowMs()));
    });
}

QStringList researchFirmNames()
{
    return namesOf(kResearchFirms);
}

// Must name the same paths ownershipReply compares against; a new path has to be added in both.
QStringList ownershipPaths()
{
    return {QStringLiteral("/api/panels/fund-holdings"), QStringLiteral("/api/panels/insider-activity"),
            QStringLiteral("/api/panels/analyst-ratings")};
}

}  // namespace veltrane::standin
