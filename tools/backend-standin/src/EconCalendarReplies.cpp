#include "EconCalendarReplies.h"

#include "Market.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <iterator>
#include <vector>

namespace veltrane::standin {
namespace {

struct EconRelease {
    const char* name;
    const char* importance;
};

constexpr EconRelease kEconCrudeInventories{"Crude Oil Inventories", "low"};
constexpr EconRelease kEconJoblessClaims{"Initial Jobless Claims", "medium"};
constexpr EconRelease kEconPayrollsDay[] = {{"Nonfarm Payrolls", "high"}, {"Unemployment Rate", "high"}};

// The releases a day may draw, whatever its weekday.
constexpr EconRelease kEconDrawPool[] = {
    {"CPI", "high"},
    {"Core CPI", "high"},
    {"PPI", "medium"},
    {"Retail Sales", "high"},
    {"ISM Manufacturing PMI", "high"},
    {"ISM Services PMI", "medium"},
    {"Existing Home Sales", "medium"},
    {"Pending Home Sales", "low"},
    {"New Home Sales", "medium"},
    {"Housing Starts", "medium"},
    {"Industrial Production", "medium"},
    {"Michigan Consumer Sentiment", "medium"},
    {"Consumer Confidence", "medium"},
    {"JOLTS Job Openings", "medium"},
    {"FOMC Minutes", "high"},
    {"Beige Book", "medium"},
    {"GDP Advance Estimate", "high"},
    {"Core PCE Price Index", "high"},
    {"Durable Goods Orders", "medium"},
    {"Trade Balance", "low"},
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

}  // namespace

HttpReply econCalendarReply(const Market& market)
{
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone(QByteArrayLiteral("America/New_York"))).date();
    const QDate firstMonday = today.addDays(1 - today.dayOfWeek() - 7 * kEconWeeksBefore);
    QJsonArray events;
    for (int week = 0; week < kEconWeeksShown; ++week) {
        const QDate monday = firstMonday.addDays(7 * week);
        const std::vector<int> order = econWeekOrder(monday, market.seed());
        size_t nextDraw = 0;
        for (int weekday = 0; weekday < 5; ++weekday) {
            const QDate day = monday.addDays(weekday);
            for (const EconRelease& release : econReleasesOn(day, order, nextDraw, market.seed()))
                events.append(econEventJson(day, release));
        }
    }
    return HttpReply::json(200, {{QStringLiteral("events"), events}});
}

}  // namespace veltrane::standin
