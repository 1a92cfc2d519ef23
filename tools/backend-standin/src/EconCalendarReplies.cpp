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

std::vector<EconRelease> econReleasesOn(const QDate& day, uint32_t seed)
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
    std::vector<int> taken;
    while (int64_t(taken.size()) < draws) {
        const int index = int(random.below(kEconDrawPoolSize));
        if (std::find(taken.begin(), taken.end(), index) != taken.end())
            continue;
        taken.push_back(index);
        releases.push_back(kEconDrawPool[index]);
    }
    return releases;
}

}  // namespace

HttpReply econCalendarReply(const Market& market)
{
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(market.nowMs(), QTimeZone(QByteArrayLiteral("America/New_York"))).date();
    const QDate firstMonday = today.addDays(1 - today.dayOfWeek() - 7 * kEconWeeksBefore);
    QJsonArray events;
    for (int offset = 0; offset < 7 * kEconWeeksShown; ++offset) {
        const QDate day = firstMonday.addDays(offset);
        if (day.dayOfWeek() > Qt::Friday)
            continue;
        for (const EconRelease& release : econReleasesOn(day, market.seed()))
            events.append(econEventJson(day, release));
    }
    return HttpReply::json(200, {{QStringLiteral("events"), events}});
}

}  // namespace veltrane::standin
