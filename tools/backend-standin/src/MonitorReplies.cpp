/*
 * Serves made-up trading sessions to a market monitor: the list of dates, one session's opening
 * record, or the prints of a time window. Nothing is stored; opens and prints are recomputed from
 * the market's seed, the date and the symbol or time step, so repeated and overlapping requests
 * agree. marketMonitorReply checks the date against the current list before anything is built from
 * it.
 */
#include "MonitorReplies.h"

#include "Market.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane::standin {
namespace {

constexpr int kMonitorSessions = 5;
constexpr int64_t kMonitorDurationMs = 23'400'000;  // 09:30 to 16:00
// At most ten minutes a request, which bounds the reply at 6000 steps, about 3600 prints.
constexpr int64_t kMonitorMaxWindowMs = 600'000;
constexpr double kMonitorPrintsPerSecond = 6.0;

struct MonitorName {
    const char* symbol;
    double open;
};

// Prints name their symbol by its index here, and the session record lists the symbols in the same
// order, so a client joins the two by position. The index also sets a name's phase in printPrice.
constexpr MonitorName kMonitorNames[] = {
    {"AAPL", 227.4}, {"MSFT", 431.2}, {"NVDA", 131.8}, {"AMZN", 186.5}, {"GOOGL", 165.3}, {"META", 571.9},
    {"TSLA", 248.1}, {"AVGO", 172.6}, {"JPM", 221.7},  {"V", 289.4},    {"UNH", 588.2},   {"XOM", 118.9},
    {"LLY", 905.3},  {"JNJ", 157.6},  {"WMT", 80.45},  {"MA", 497.1},   {"PG", 171.3},    {"HD", 402.8},
    {"COST", 887.6}, {"ABBV", 193.2}, {"MRK", 109.7},  {"CVX", 153.4},  {"KO", 69.82},    {"PEP", 166.9},
    {"AMD", 156.3},  {"NFLX", 702.5}, {"CRM", 286.1},  {"BAC", 41.37},  {"ORCL", 167.9},  {"INTC", 22.84},
    {"DIS", 95.16},  {"CSCO", 53.28}, {"PFE", 28.93},  {"T", 21.64},    {"F", 10.87},     {"SOFI", 9.42},
};
constexpr int kMonitorNameCount = int(std::size(kMonitorNames));

// The last five weekdays before the stand-in's day, newest first.
QStringList sessionDates(const Market& market)
{
    // Stepping back before the first test leaves the current UTC day out. Only the weekday is
    // tested, so a holiday counts as a session. On a Monday the list runs from Friday back to the
    // Monday before.
    QDate day = QDateTime::fromMSecsSinceEpoch(market.nowMs(), Qt::UTC).date();
    QStringList dates;
    while (dates.size() < kMonitorSessions) {
        day = day.addDays(-1);
        if (day.dayOfWeek() <= 5)
            dates << day.toString(QStringLiteral("yyyyMMdd"));
    }
    return dates;
}

// Varies the table's open by a normal draw of 1 percent, rounded to cents. Seeded by date and
// symbol, it gives the session record and the print prices the same open.
double sessionOpen(const Market& market, const QString& date, int index)
{
    TapeRandom draw(tapeSeed(market.seed(), date + QLatin1String(kMonitorNames[index].symbol)));
    return std::round(kMonitorNames[index].open * (1.0 + draw.normal() * 0.01) * 100.0) / 100.0;
}

// The price of a name at an offset: a slow swing and a faster wobble around its open.
double printPrice(double open, int index, int64_t offsetMs)
{
    const double t = double(offsetMs) / 1000.0;
    // The swings add up to at most 1.4 percent either way. The slow one takes about 5.4 hours a
    // cycle and the fast one about 5 minutes, and the index shifts both so names don't move
    // together.
    const double move = 0.012 * std::sin(t / 3100.0 + index) + 0.002 * std::sin(t / 47.0 + index * 1.7);
    return std::round(open * (1.0 + move) * 100.0) / 100.0;
}

QJsonObject sessionRecord(const Market& market, const QString& date)
{
    const QDate day = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    const int64_t startMs = QDateTime(day, QTime(14, 30), Qt::UTC).toMSecsSinceEpoch();
    QJsonArray symbols;
    for (int i = 0; i < kMonitorNameCount; ++i)
        symbols.append(QJsonObject{{QStringLiteral("s"), QString::fromLatin1(kMonitorNames[i].symbol)},
                                   {QStringLiteral("open"), sessionOpen(market, date, i)}});
    // Sent as text because nanoseconds since the epoch are past 2^53, where a JSON number held as
    // a double loses digits. "prints" is the expected count, 6 * 23400 = 140400, not a tally.
    return {{QStringLiteral("sessionStartNs"), QString::number(startMs * 1'000'000)},
            {QStringLiteral("durationMs"), double(kMonitorDurationMs)},
            {QStringLiteral("prints"), double(int64_t(kMonitorPrintsPerSecond * kMonitorDurationMs / 1000))},
            {QStringLiteral("symbols"), symbols}};
}

// Prints fall on whole 100 ms steps of the session, each step drawn on its own, so any
// split of a span into windows gives the same prints.
QJsonObject printWindow(const Market& market, const QString& date, int64_t from, int64_t to)
{
    QJsonArray prints;
    // Rounds from up to the next step: 250 starts at 300, and 300 stays. With `to` left out,
    // neighbouring windows neither repeat nor miss a step.
    for (int64_t step = (from + 99) / 100 * 100; step < to; step += 100) {
        TapeRandom draw(tapeSeed(market.seed(), date, uint64_t(step)));
        // Ten steps a second at a chance of 0.6 average six prints.
        if (draw.uniform() >= kMonitorPrintsPerSecond / 10.0)
            continue;
        const int index = int(draw.below(kMonitorNameCount));
        const double price = printPrice(sessionOpen(market, date, index), index, step);
        // Round lots from 100 to 5000, and one print in twenty or so a hundred times larger.
        const int64_t size = 100 * (1 + draw.below(50)) * (draw.uniform() < 0.05 ? 100 : 1);
        prints.append(QJsonArray{double(step), index, price, double(size)});
    }
    return {{QStringLiteral("prints"), prints}, {QStringLiteral("to"), double(to)}};
}

// A missing or non-numeric value fails the conversion and is refused. The session's end itself is
// allowed, as `to` is exclusive.
bool readOffset(const HttpRequest& request, const char* key, int64_t& out)
{
    bool ok = false;
    out = request.queryItem(QLatin1String(key)).toLongLong(&ok);
    return ok && out >= 0 && out <= kMonitorDurationMs;
}

}  // namespace

HttpReply marketMonitorReply(const Market& market, const HttpRequest& request)
{
    const QStringList dates = sessionDates(market);
    if (request.queryItem(QStringLiteral("list")) == QLatin1String("1"))
        return HttpReply::json(200, {{QStringLiteral("sessions"), QJsonArray::fromStringList(dates)}});
    const QString date = request.queryItem(QStringLiteral("date"));
    // An unknown or empty date is answered with status 200 and an error field, unlike a bad
    // window's 400.
    if (!dates.contains(date))
        return HttpReply::json(200, {{QStringLiteral("error"), QStringLiteral("no tape")}});
    // Either bound alone asks for a window, and the check below then refuses it because the other
    // is missing. Equal bounds pass and give no prints.
    const bool window = !request.queryItem(QStringLiteral("from")).isEmpty() ||
                        !request.queryItem(QStringLiteral("to")).isEmpty();
    if (!window)
        return HttpReply::json(200, sessionRecord(market, date));
    int64_t from = 0;
    int64_t to = 0;
    if (!readOffset(request, "from", from) || !readOffset(request, "to", to) || to < from ||
        to - from > kMonitorMaxWindowMs)
        return HttpReply::error(400, QStringLiteral("bad window"));
    return HttpReply::json(200, printWindow(market, date, from, to));
}

}  // namespace veltrane::standin
