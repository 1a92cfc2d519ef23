#include "EconCalendarReplies.h"

#include "Market.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <iterator>
#include <vector>

namespace veltrane::standin {
namespace {

struct EconRelease {
    const char* name;
    const char* importance;
    const char* time;  // New York time of the release
};

constexpr EconRelease kEconCrudeInventories{"Crude Oil Inventories", "low", "10:30"};
constexpr EconRelease kEconJoblessClaims{"Initial Jobless Claims", "medium", "08:30"};
constexpr EconRelease kEconPayrollsDay[] = {{"Nonfarm Payrolls", "high", "08:30"}, {"Unemployment Rate", "high", "08:30"}};

// The releases a day may draw, whatever its weekday.
constexpr EconRelease kEconDrawPool[] = {
    {"CPI", "high", "08:30"},
    {"Core CPI", "high", "08:30"},
    {"PPI", "medium", "08:30"},
    {"Retail Sales", "high", "08:30"},
    {"ISM Manufacturing PMI", "high", "10:00"},
    {"ISM Services PMI", "medium", "10:00"},
    {"Existing Home Sales", "medium", "10:00"},
    {"Pending Home Sales", "low", "10:00"},
    {"New Home Sales", "medium", "10:00"},
    {"Housing Starts", "medium", "08:30"},
    {"Industrial Production", "medium", "09:15"},
    {"Michigan Consumer Sentiment", "medium", "10:00"},
    {"Consumer Confidence", "medium", "10:00"},
    {"JOLTS Job Openings", "medium", "10:00"},
    {"FOMC Minutes", "high", "14:00"},
    {"Beige Book", "medium", "14:00"},
    {"GDP Advance Estimate", "high", "08:30"},
    {"Core PCE Price Index", "high", "08:30"},
    {"Durable Goods Orders", "medium", "08:30"},
    {"Trade Balance", "low", "08:30"},
};
constexpr int kEconDrawPoolSize = int(std::size(kEconDrawPool));

// From last week's Monday to next week's Sunday.
constexpr int kEconWeeksBefore = 1;
constexpr int kEconWeeksShown = 3;

QJsonObject econEventJson(const QDate& day, const EconRelease& release)
{
    return {{QStringLiteral("date"), day.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("name"), QString::fromLatin1(release.name)},
            {QStringLiteral("importance"), QString::fromLatin1(release.importance)}};
}

// The drawn releases of a week, in the order its days take them: no release twice a week.
std::vector<int> econWeekOrder(const QDate& monday, uint32_t seed)
{
    TapeRandom random(tapeSeed(seed, QStringLiteral("econ-calendar week ") + monday.toString(Qt::ISODate)));
    std::vector<int> order(kEconDrawPoolSize);
    for (int i = 0; i < kEconDrawPoolSize; ++i)
        order[size_t(i)] = i;
    for (int i = kEconDrawPoolSize - 1; i > 0; --i)
        std::swap(order[size_t(i)], order[size_t(random.below(i + 1))]);
    return order;
}

std::vector<EconRelease> econReleasesOn(const QDate& day, const std::vector<int>& weekOrder, size_t& nextDraw,
                                        uint32_t seed)
{
    std::vector<EconRelease> releases;
    if (day.dayOfWeek() == Qt::Wednesday)
        releases.push_back(kEconCrudeInventories);
    if (day.dayOfWeek() == Qt::Thursday)
        releases.push_back(kEconJoblessClaims);
    if (day.dayOfWeek() == Qt::Friday && day.day() <= 7)
        releases.insert(releases.end(), std::begin(kEconPayrollsDay), std::end(kEconPayrollsDay));

    TapeRandom random(tapeSeed(seed, QStringLiteral("econ-calendar ") + day.toString(Qt::ISODate)));
    const int64_t draws = 1 + random.below(2);
    for (int64_t i = 0; i < draws && nextDraw < weekOrder.size(); ++i)
        releases.push_back(kEconDrawPool[weekOrder[nextDraw++]]);
    return releases;
}

// The releases of one New York week, day by day, from Monday to Friday.
template <typename Visit>
void forEachEconRelease(const QDate& monday, uint32_t seed, Visit visit)
{
    const std::vector<int> order = econWeekOrder(monday, seed);
    size_t nextDraw = 0;
    for (int weekday = 0; weekday < 5; ++weekday) {
        const QDate day = monday.addDays(weekday);
        for (const EconRelease& release : econReleasesOn(day, order, nextDraw, seed))
            visit(day, release);
    }
}

QDate newYorkToday(const Market& market)
{
    return QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone(QByteArrayLiteral("America/New_York"))).date();
}

}  // namespace

HttpReply econCalendarReply(const Market& market)
{
    const QDate today = newYorkToday(market);
    const QDate firstMonday = today.addDays(1 - today.dayOfWeek() - 7 * kEconWeeksBefore);
    QJsonArray events;
    for (int week = 0; week < kEconWeeksShown; ++week) {
        forEachEconRelease(firstMonday.addDays(7 * week), market.seed(),
                           [&events](const QDate& day, const EconRelease& release) {
                               events.append(econEventJson(day, release));
                           });
    }
    return HttpReply::json(200, {{QStringLiteral("events"), events}});
}

HttpReply calendarReply(const Market& market)
{
    const QDate today = newYorkToday(market);
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    QJsonArray events;
    for (const QDate& week : {monday, monday.addDays(7)}) {
        forEachEconRelease(week, market.seed(), [&](const QDate& day, const EconRelease& release) {
            if (day < today)
                return;
            // Later days name their weekday: "Thu 08:30".
            QString time = QString::fromLatin1(release.time);
            if (day != today)
                time = QLocale::c().dayName(day.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
            events.append(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)},
                                      {QStringLiteral("time"), time},
                                      {QStringLiteral("event"), QString::fromLatin1(release.name)},
                                      {QStringLiteral("impact"), QString::fromLatin1(release.importance)}});
        });
    }
    return HttpReply::json(200, {{QStringLiteral("events"), events}});
}

}  // namespace veltrane::standin
