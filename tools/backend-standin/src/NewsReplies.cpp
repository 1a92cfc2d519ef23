#include "NewsReplies.h"

#include "EconCalendarReplies.h"
#include "ExchangeDays.h"
#include "Instrument.h"
#include "Market.h"
#include "RatesPanelReplies.h"
#include "MarketState.h"
#include "TapeRandom.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>
#include <vector>

namespace veltrane::standin {
namespace {

// When on the New York clock a headline may run.
enum class NewsWhen {
    Session,     // an exchange day, 09:30 to the regular close (13:00 on a half day)
    Extended,    // an exchange day, 04:00 to the end of after-hours (17:00 on a half day)
    AfterClose,  // an exchange day, the two hours after the regular close
    Weekend,     // a Saturday or a Sunday before Globex opens
    SundayOpen   // Sunday from 18:00, as the futures open a week that began on Friday's settle
};

// What a headline needs beside its hours.
enum class NewsNeeds {
    Nothing,
    ResultsSeason,  // the weeks companies report in
    CpiAhead,       // CPI due within two days
    CpiToday,       // CPI out this morning
    EiaDay,         // Wednesday's crude inventories, from 10:30
    AuctionDay,     // a note or bond auction on the Treasury's calendar, from 13:00
    Expiry,         // a Friday
};

struct NewsTemplate {
    const char* title;    // %1 the symbol
    const char* summary;  // %1 the symbol, %2 its move in percent
    NewsWhen when;
    NewsNeeds needs;
    int direction;        // +1 when its symbol rose, -1 when it fell, 0 either
    bool stocksOnly;
};

constexpr NewsTemplate kNewsTemplates[] = {
    {"%1 jumps after results beat estimates", "%1 rose %2% as guidance came in above forecasts.", NewsWhen::Extended,
     NewsNeeds::ResultsSeason, +1, true},
    {"%1 falls as results miss on margins", "%1 lost %2% after the quarter's margins came in short.", NewsWhen::Extended,
     NewsNeeds::ResultsSeason, -1, true},
    {"%1 slips as traders trim risk ahead of CPI", "%1 eased %2% while desks cut exposure before the inflation print.",
     NewsWhen::Session, NewsNeeds::CpiAhead, -1, false},
    {"%1 firms into the CPI print", "%1 gained %2% as desks positioned for a cooler inflation reading.", NewsWhen::Session,
     NewsNeeds::CpiAhead, +1, false},
    {"CPI lands; %1 swings in the first minutes", "The inflation print moved rate bets and %1 ran %2% off its level.",
     NewsWhen::Extended, NewsNeeds::CpiToday, 0, false},
    {"Fed speakers keep the rate path in focus; %1 steady",
     "Two regional presidents repeated that policy stays data dependent; %1 moved %2%.", NewsWhen::Session,
     NewsNeeds::Nothing, 0, false},
    {"Crude stocks draw; %1 extends gains", "Inventories fell more than expected and %1 added %2% into the settlement.",
     NewsWhen::Session, NewsNeeds::EiaDay, +1, false},
    {"Crude stocks build; %1 gives ground", "Inventories rose against a forecast draw and %1 shed %2%.", NewsWhen::Session,
     NewsNeeds::EiaDay, -1, false},
    {"Option volume in %1 spikes into expiry", "Call volume in %1 ran at twice its average; it moved %2%.",
     NewsWhen::Session, NewsNeeds::Expiry, 0, false},
    {"Treasury yields climb after a soft auction; %1 under pressure",
     "The tail on the sale lifted yields and %1 gave back %2%.", NewsWhen::Session, NewsNeeds::AuctionDay, -1, false},
    {"Strong auction pulls yields lower; %1 bid", "The sale stopped through and %1 gained %2%.", NewsWhen::Session,
     NewsNeeds::AuctionDay, +1, false},
    {"%1 block trade crosses above the offer", "A large print went through above the offer; %1 is %2% from the open.",
     NewsWhen::Session, NewsNeeds::Nothing, +1, false},
    {"%1 heavy into the close as sellers press", "Selling built through the afternoon and %1 finished %2% lower.",
     NewsWhen::AfterClose, NewsNeeds::Nothing, -1, false},
    {"Analyst lifts %1 target on margin outlook", "The new target implies further upside; %1 trades %2% higher.",
     NewsWhen::Extended, NewsNeeds::Nothing, +1, true},
    {"Analyst cuts %1 to neutral on valuation", "The downgrade cites a full multiple; %1 trades %2% lower.",
     NewsWhen::Extended, NewsNeeds::Nothing, -1, true},
    {"Week ahead: %1 in focus after the last session's move",
     "Desks look to the coming calendar after %1 moved %2% in the last session.", NewsWhen::Weekend, NewsNeeds::Nothing, 0,
     false},
    {"Futures open the week; %1 first to move", "%1 opened the week's trade %2% from Friday's settle.",
     NewsWhen::SundayOpen, NewsNeeds::Nothing, 0, false},
};
constexpr int kTemplates = int(std::size(kNewsTemplates));

constexpr const char* kNewsSources[] = {"Stand-in Wire", "Desk Notes", "Macro Brief", "Flow Monitor"};
constexpr const char* kNewsSymbols[] = {"ES", "NQ", "CL", "GC", "NVDA", "AAPL", "TSLA", "MSFT", "SPY", "BTC-PERP"};
constexpr const char* kNewsStocks[] = {"NVDA", "AAPL", "TSLA", "MSFT"};

template <typename T, size_t N>
const T& newsPick(TapeRandom& random, const T (&table)[N])
{
    return table[random.below(int64_t(N))];
}

// What the calendar holds on one New York day.
struct NewsDay {
    QDate day;
    bool open;
    bool results;
    bool cpiAhead;
    bool cpiToday;
    bool eia;
    bool auction;
    bool expiry;
};

NewsDay newsDayOf(const QDate& day)
{
    NewsDay d{day, !isExchangeClosed(day), false, false, false, false, false, false};
    // Results come out from the second to the sixth week after a quarter ends.
    const int month = day.month();
    const int sinceQuarter = (month - 1) % 3 * 31 + day.day();
    d.results = d.open && (month - 1) % 3 <= 1 && sinceQuarter >= 10 && sinceQuarter <= 45;
    for (const EconCalendarEntry& entry : econReleasesBetween(day, day.addDays(2))) {
        if (entry.name != QLatin1String("CPI"))
            continue;
        d.cpiToday = d.cpiToday || entry.day == day;
        d.cpiAhead = d.cpiAhead || entry.day > day;
    }
    d.eia = d.open && day.dayOfWeek() == Qt::Wednesday;
    d.auction = holdsCouponAuction(day);
    d.expiry = d.open && day.dayOfWeek() == Qt::Friday;
    return d;
}

// Whether a template may run at `minute` (of the New York day) of `d`.
bool runsAt(const NewsTemplate& t, const NewsDay& d, int minute)
{
    // The week opens on Sunday evening when Monday trades, measured from Friday's settle.
    const bool sundayOpen = d.day.dayOfWeek() == Qt::Sunday && minute >= 18 * 60 && !isExchangeClosed(d.day.addDays(1)) &&
                            !isExchangeClosed(d.day.addDays(-2));
    const int close = regularCloseMinute(d.day);
    switch (t.when) {
    case NewsWhen::Session:
        if (!d.open || minute < 9 * 60 + 30 || minute >= close)
            return false;
        break;
    case NewsWhen::Extended:
        if (!d.open || minute < 4 * 60 || minute >= afterHoursEndMinute(d.day))
            return false;
        break;
    case NewsWhen::AfterClose:
        if (!d.open || minute < close || minute >= close + 120)
            return false;
        break;
    case NewsWhen::Weekend:
        if (d.day.dayOfWeek() < Qt::Saturday || sundayOpen || minute < 7 * 60 || minute >= 21 * 60)
            return false;
        break;
    case NewsWhen::SundayOpen:
        if (!sundayOpen)
            return false;
        break;
    }
    switch (t.needs) {
    case NewsNeeds::Nothing: return true;
    case NewsNeeds::ResultsSeason: return d.results;
    case NewsNeeds::CpiAhead: return d.cpiAhead;
    case NewsNeeds::CpiToday: return d.cpiToday && minute >= 8 * 60 + 30;
    case NewsNeeds::EiaDay: return d.eia && minute >= 10 * 60 + 30;
    case NewsNeeds::AuctionDay: return d.auction && minute >= 13 * 60 + 5;
    case NewsNeeds::Expiry: return d.expiry;
    }
    return false;
}

// How busy the wire is: a headline in most of the session's slots, fewer around it, few at
// night and at the weekend.
double chanceAt(const NewsDay& d, int minute)
{
    if (!d.open)
        return d.day.dayOfWeek() == Qt::Sunday && minute >= 18 * 60 ? 0.08 : 0.03;
    if (minute >= 9 * 60 + 30 && minute < 16 * 60)
        return 0.12;
    if (minute >= 4 * 60 && minute < 20 * 60)
        return 0.06;
    return 0.015;
}

// The move of `symbol` a headline at `slotMs` speaks of, in percent: where the state's day
// stands at that moment against the close its quote measures from, never a price still to come.
double sessionMovePct(const QString& symbol, uint32_t seed, int64_t slotMs)
{
    const Instrument instrument = instrumentFor(symbol);
    const double now = instrument.priceOfRow(stateRowAt(instrument, seed, slotMs * 1000, 0).row);
    const double before = instrumentCloseOn(instrument, seed, openDayBefore(equityQuoteDay(slotMs)));
    return before > 0 ? (now / before - 1.0) * 100.0 : 0.0;
}

// The headlines of one New York day, oldest first: each slot of the day may carry one, its
// template one the day has not used yet that fits the hour, the calendar and its symbol's move.
std::vector<QJsonObject> headlinesOf(uint32_t seed, const QDate& day)
{
    const NewsDay d = newsDayOf(day);
    TapeRandom random(tapeSeed(seed, QStringLiteral("news"), uint64_t(day.toJulianDay())));
    bool used[kTemplates] = {};
    std::vector<QJsonObject> out;
    const int64_t firstMs = newYorkMs(day, 0, 0);
    const int64_t firstSlot = (firstMs + kNewsEveryMs - 1) / kNewsEveryMs;
    for (int64_t slot = firstSlot;; ++slot) {
        const int64_t slotMs = slot * kNewsEveryMs;
        if (newYorkDate(slotMs) != day)
            break;
        const int minute = int((slotMs - firstMs) / 60'000);
        if (random.uniform() >= chanceAt(d, minute))
            continue;
        const bool stock = random.uniform() < 0.5;
        const QString symbol = QString::fromLatin1(stock ? newsPick(random, kNewsStocks) : newsPick(random, kNewsSymbols));
        const double move = sessionMovePct(symbol, seed, slotMs);
        std::vector<int> fits;
        for (int t = 0; t < kTemplates; ++t) {
            const NewsTemplate& text = kNewsTemplates[t];
            if (used[t] || !runsAt(text, d, minute) || (text.stocksOnly && !stock))
                continue;
            if (text.direction != 0 && (move > 0) != (text.direction > 0))
                continue;
            fits.push_back(t);
        }
        if (fits.empty())
            continue;
        const int t = fits[size_t(random.below(int64_t(fits.size())))];
        used[t] = true;
        const NewsTemplate& text = kNewsTemplates[t];
        QJsonArray symbols{symbol};
        if (random.uniform() < 0.4) {
            const QString second = QString::fromLatin1(newsPick(random, kNewsSymbols));
            if (second != symbol)
                symbols.append(second);
        }
        const double draw = random.uniform();
        const int importance = draw < 0.2 ? 2 : draw < 0.55 ? 1 : 0;
        const QString source = QString::fromLatin1(newsPick(random, kNewsSources));
        out.push_back({{QStringLiteral("id"), QStringLiteral("news-%1").arg(slot)},
                       {QStringLiteral("title"), QString::fromLatin1(text.title).arg(symbol)},
                       {QStringLiteral("time"), QDateTime::fromMSecsSinceEpoch(slotMs, Qt::UTC).toString(Qt::ISODate)},
                       {QStringLiteral("source"), source},
                       {QStringLiteral("importance"), importance},
                       {QStringLiteral("summary"),
                        QString::fromLatin1(text.summary).arg(symbol, QString::number(std::abs(move), 'f', 1))},
                       {QStringLiteral("symbols"), symbols},
                       {QStringLiteral("slot_ms"), double(slotMs)}});
    }
    return out;
}

// The newest `count` headlines at or before `nowMs`, newest first.
std::vector<QJsonObject> latestHeadlines(uint32_t seed, int64_t nowMs, int count)
{
    std::vector<QJsonObject> out;
    QDate day = newYorkDate(nowMs);
    for (int back = 0; back < 60 && int(out.size()) < count; ++back, day = day.addDays(-1)) {
        std::vector<QJsonObject> ofDay = headlinesOf(seed, day);
        for (auto it = ofDay.rbegin(); it != ofDay.rend() && int(out.size()) < count; ++it) {
            if (int64_t(it->value(QStringLiteral("slot_ms")).toDouble()) <= nowMs)
                out.push_back(*it);
        }
    }
    for (QJsonObject& headline : out)
        headline.remove(QStringLiteral("slot_ms"));
    return out;
}

}  // namespace

int64_t nextNewsMs(uint32_t seed, int64_t nowMs)
{
    for (int ahead = 0; ahead < 60; ++ahead) {
        for (const QJsonObject& headline : headlinesOf(seed, newYorkDate(nowMs).addDays(ahead))) {
            const int64_t at = int64_t(headline.value(QStringLiteral("slot_ms")).toDouble());
            if (at > nowMs)
                return at;
        }
    }
    return nowMs + kNewsEveryMs;
}

HttpReply newsReply(const Market& market)
{
    QJsonArray headlines;
    for (const QJsonObject& headline : latestHeadlines(market.seed(), market.nowMs(), kNewsHeadlineCount))
        headlines.append(headline);
    return HttpReply::json(200, {{QStringLiteral("headlines"), headlines}});
}

}  // namespace veltrane::standin
