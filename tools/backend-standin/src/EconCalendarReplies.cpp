/*
 * Works out the dates of US economic releases from scheduling rules and serves them in two JSON
 * shapes. Both replies take New York's today from the market's clock and ask econReleasesBetween
 * for a range. That function has addWeeklies and addMonth append entries for a wider span, then
 * cuts the list to the range and sorts it. Due days on which the exchange is closed are moved by
 * openDayWithinMonth, or by the short walks beside the weekly and FOMC entries. Nothing is kept
 * between calls.
 */
#include "EconCalendarReplies.h"

#include "ExchangeDays.h"
#include "Market.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <iterator>

namespace veltrane::standin {
namespace {

struct EconRelease {
    const char* name;
    const char* importance;
    const char* time;  // New York time of the release
};

// Which way a release due on a closed day moves first; it moves the other way
// when that would leave its month, `laterStep` days at first (payrolls wait for
// the next Friday).
enum class Move { Earlier, Later };

// An empty {} in the release table means these defaults: move later, one day at a time. laterStep
// is read only for Move::Earlier, once walking back has left the month.
struct Placement {
    Move move = Move::Later;
    int laterStep = 1;
};

// Returns due unchanged when the exchange is open that day. Otherwise the month check keeps a
// release from slipping into a neighbouring month, where it would stand beside that month's own
// release.
QDate openDayWithinMonth(const QDate& due, Placement placement)
{
    const auto walk = [&due](QDate day, int step) {
        while (isExchangeClosed(day))
            day = day.addDays(step);
        return day;
    };
    // Payrolls due on Friday 1 January walk back to December, so they jump seven days to Friday 8
    // January instead, and walk on from there if that day is closed too.
    if (placement.move == Move::Earlier) {
        const QDate earlier = walk(due, -1);
        if (earlier.month() == due.month())
            return earlier;
        return walk(isExchangeClosed(due) ? due.addDays(placement.laterStep) : due, 1);
    }
    // A release due on Saturday 28 February would reach Monday 2 March, so it goes back to Friday
    // 27 February.
    const QDate later = walk(due, 1);
    return later.month() == due.month() ? later : walk(due, -1);
}

QDate firstOnOrAfter(int year, int month, int date, int weekday)
{
    // Adding 7 before the remainder keeps the offset between 0 and 6. If the 10th is a Friday (5)
    // and a Wednesday (3) is wanted, (3 - 5 + 7) % 7 = 5 gives the 15th.
    const QDate from(year, month, date);
    return from.addDays((weekday - from.dayOfWeek() + 7) % 7);
}

QDate nthBusinessDayOf(int year, int month, int n)
{
    // The first of the month counts only if it is open. In a month that begins on a Saturday and
    // has no early holiday, the third business day is Wednesday the 5th.
    QDate day(year, month, 1);
    for (int seen = isExchangeClosed(day) ? 0 : 1; seen < n;) {
        day = day.addDays(1);
        if (!isExchangeClosed(day))
            ++seen;
    }
    return day;
}

struct MonthlyRelease {
    EconRelease release;
    // A plain function pointer, so the table's lambdas must not capture anything.
    QDate (*due)(int year, int month);
    Placement placement;
};

// The monthly releases and the day of the month each is due.
const MonthlyRelease kMonthlyReleases[] = {
    {{"ISM Manufacturing PMI", "high", "10:00"}, [](int y, int m) { return QDate(y, m, 1); }, {}},
    {{"JOLTS Job Openings", "medium", "10:00"}, [](int y, int m) { return nthWeekdayOf(y, m, Qt::Tuesday, 1); }, {}},
    {{"ISM Services PMI", "medium", "10:00"}, [](int y, int m) { return nthBusinessDayOf(y, m, 3); }, {}},
    {{"Nonfarm Payrolls", "high", "08:30"},
     [](int y, int m) { return nthWeekdayOf(y, m, Qt::Friday, 1); },
     {Move::Earlier, 7}},
    {{"Unemployment Rate", "high", "08:30"},
     [](int y, int m) { return nthWeekdayOf(y, m, Qt::Friday, 1); },
     {Move::Earlier, 7}},
    {{"Trade Balance", "low", "08:30"}, [](int y, int m) { return QDate(y, m, 5); }, {}},
    {{"Michigan Consumer Sentiment", "medium", "10:00"},
     [](int y, int m) { return nthWeekdayOf(y, m, Qt::Friday, 2); },
     {Move::Earlier, 1}},
    {{"CPI", "high", "08:30"}, [](int y, int m) { return firstOnOrAfter(y, m, 10, Qt::Wednesday); }, {}},
    {{"Core CPI", "high", "08:30"}, [](int y, int m) { return firstOnOrAfter(y, m, 10, Qt::Wednesday); }, {}},
    {{"PPI", "medium", "08:30"}, [](int y, int m) { return firstOnOrAfter(y, m, 11, Qt::Thursday); }, {}},
    {{"Retail Sales", "high", "08:30"}, [](int y, int m) { return QDate(y, m, 15); }, {}},
    {{"Industrial Production", "medium", "09:15"}, [](int y, int m) { return QDate(y, m, 16); }, {}},
    {{"Housing Starts", "medium", "08:30"}, [](int y, int m) { return QDate(y, m, 17); }, {}},
    {{"Existing Home Sales", "medium", "10:00"}, [](int y, int m) { return QDate(y, m, 21); }, {}},
    {{"New Home Sales", "medium", "10:00"}, [](int y, int m) { return QDate(y, m, 24); }, {}},
    {{"Durable Goods Orders", "medium", "08:30"}, [](int y, int m) { return QDate(y, m, 26); }, {}},
    {{"Consumer Confidence", "medium", "10:00"},
     [](int y, int m) { return lastWeekdayOf(y, m, Qt::Tuesday); },
     {Move::Earlier, 1}},
    {{"Pending Home Sales", "low", "10:00"}, [](int y, int m) { return QDate(y, m, 28); }, {}},
    {{"Core PCE Price Index", "high", "08:30"},
     [](int y, int m) { return lastWeekdayOf(y, m, Qt::Friday); },
     {Move::Earlier, 1}},
};

// GDP comes near every month's end: the advance estimate of a quarter, then the
// second and the third.
constexpr EconRelease kGdpEstimates[] = {
    {"GDP Advance Estimate", "high", "08:30"},
    {"GDP Second Estimate", "medium", "08:30"},
    {"GDP Third Estimate", "medium", "08:30"},
};

// The FOMC meets eight times a year and announces on the Wednesday its month's
// rule names.
struct FomcMeeting {
    int month;
    int week;  // the n-th Wednesday, 0 for the last
};
constexpr FomcMeeting kFomcMeetings[] = {{1, 0}, {3, 3}, {5, 1}, {6, 2}, {7, 0}, {9, 3}, {11, 1}, {12, 2}};

constexpr EconRelease kFomcDecision{"FOMC Rate Decision", "high", "14:00"};
constexpr EconRelease kFomcMinutes{"FOMC Minutes", "high", "14:00"};
constexpr EconRelease kBeigeBook{"Beige Book", "medium", "14:00"};
constexpr EconRelease kCrudeInventories{"Crude Oil Inventories", "low", "10:30"};
constexpr EconRelease kJoblessClaims{"Initial Jobless Claims", "medium", "08:30"};

EconCalendarEntry entryOf(const QDate& day, const EconRelease& release)
{
    return {day, QString::fromLatin1(release.name), QString::fromLatin1(release.importance),
            QString::fromLatin1(release.time)};
}

void addMonth(int year, int month, std::vector<EconCalendarEntry>& entries)
{
    for (const MonthlyRelease& monthly : kMonthlyReleases)
        entries.push_back(entryOf(openDayWithinMonth(monthly.due(year, month), monthly.placement), monthly.release));
    // GDP is due on the month's last Thursday. (month - 1) % 3 picks the estimate: January, April,
    // July and October give 0, the advance one, and the two months after each give the second and
    // the third.
    entries.push_back(entryOf(openDayWithinMonth(lastWeekdayOf(year, month, Qt::Thursday), {Move::Earlier, 1}),
                              kGdpEstimates[(month - 1) % 3]));
    for (const FomcMeeting& meeting : kFomcMeetings) {
        if (meeting.month != month)
            continue;
        const QDate decision =
            openDayWithinMonth(meeting.week == 0 ? lastWeekdayOf(year, month, Qt::Wednesday)
                                                 : nthWeekdayOf(year, month, Qt::Wednesday, meeting.week),
                               {Move::Earlier, 1});
        entries.push_back(entryOf(decision, kFomcDecision));
        // The minutes and the Beige Book count from the decision day after any holiday move, and
        // may land in another month, so they walk to an open day without the month check.
        QDate minutes = decision.addDays(21);
        while (isExchangeClosed(minutes))
            minutes = minutes.addDays(1);
        entries.push_back(entryOf(minutes, kFomcMinutes));
        QDate beige = decision.addDays(-14);
        while (isExchangeClosed(beige))
            beige = beige.addDays(-1);
        entries.push_back(entryOf(beige, kBeigeBook));
    }
}

// Weekly reports move in opposite directions: a closed Wednesday pushes inventories to the next
// open day, while a closed Thursday, such as Thanksgiving, pulls claims back to Wednesday. Either
// can therefore cross the edge of the range given here.
void addWeeklies(const QDate& first, const QDate& last, std::vector<EconCalendarEntry>& entries)
{
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        if (day.dayOfWeek() == Qt::Wednesday) {
            QDate report = day;
            while (isExchangeClosed(report))
                report = report.addDays(1);
            entries.push_back(entryOf(report, kCrudeInventories));
        }
        if (day.dayOfWeek() == Qt::Thursday) {
            QDate report = day;
            while (isExchangeClosed(report))
                report = report.addDays(-1);
            entries.push_back(entryOf(report, kJoblessClaims));
        }
    }
}

QDate newYorkToday(const Market& market)
{
    // The date is taken in New York because the UTC date is already tomorrow there during the
    // evening.
    return QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone(QByteArrayLiteral("America/New_York"))).date();
}

}  // namespace

std::vector<EconCalendarEntry> econReleasesBetween(const QDate& first, const QDate& last)
{
    std::vector<EconCalendarEntry> entries;
    // A month's minutes and a weekly report moved by a holiday can land next to
    // the range.
    addWeeklies(first.addDays(-7), last.addDays(7), entries);
    // Starting from the first of the month makes sure the month of last is reached even when first
    // falls late in its own month.
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1))
        addMonth(month.year(), month.month(), entries);
    // A decision on 29 July has its minutes on 19 August, so a range that starts in August needs
    // July's entries as well. This month lies before the loop's first one, so no month is added
    // twice.
    const QDate previous = QDate(first.year(), first.month(), 1).addMonths(-1);
    addMonth(previous.year(), previous.month(), entries);

    const auto outside = [&](const EconCalendarEntry& entry) { return entry.day < first || entry.day > last; };
    entries.erase(std::remove_if(entries.begin(), entries.end(), outside), entries.end());
    // Times compare correctly as text because they are zero-padded. Entries with the same day and
    // time keep the order they were added in, so CPI stays ahead of Core CPI.
    std::stable_sort(entries.begin(), entries.end(), [](const EconCalendarEntry& a, const EconCalendarEntry& b) {
        return a.day != b.day ? a.day < b.day : a.time < b.time;
    });
    return entries;
}

HttpReply econCalendarReply(const Market& market)
{
    const QDate today = newYorkToday(market);
    // Goes back to this week's Monday and then one week more: on a Wednesday, 1 - 3 - 7 = -9 days.
    // Eighteen days after that Monday is the Friday of next week.
    const QDate firstMonday = today.addDays(1 - today.dayOfWeek() - 7);
    QJsonArray events;
    for (const EconCalendarEntry& entry : econReleasesBetween(firstMonday, firstMonday.addDays(18))) {
        events.append(QJsonObject{{QStringLiteral("date"), entry.day.toString(QStringLiteral("yyyy-MM-dd"))},
                                  {QStringLiteral("name"), entry.name},
                                  {QStringLiteral("importance"), entry.importance}});
    }
    return HttpReply::json(200, {{QStringLiteral("events"), events}});
}

HttpReply calendarReply(const Market& market)
{
    const QDate today = newYorkToday(market);
    // On a Wednesday this adds 12 - 3 = 9 days and on a Sunday 5, each time reaching the Friday of
    // the week after the current Monday-to-Sunday one.
    const QDate nextFriday = today.addDays(12 - today.dayOfWeek());
    QJsonArray events;
    for (const EconCalendarEntry& entry : econReleasesBetween(today, nextFriday)) {
        // Later days name their weekday: "Thu 08:30".
        QString time = entry.time;
        // The C locale keeps the weekday names English whatever the system's language is.
        if (entry.day != today)
            time = QLocale::c().dayName(entry.day.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
        events.append(QJsonObject{{QStringLiteral("date"), entry.day.toString(Qt::ISODate)},
                                  {QStringLiteral("time"), time},
                                  {QStringLiteral("event"), entry.name},
                                  {QStringLiteral("impact"), entry.importance}});
    }
    return HttpReply::json(200, {{QStringLiteral("events"), events}});
}

}  // namespace veltrane::standin
