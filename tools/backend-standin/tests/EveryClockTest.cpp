// The stand-in asked as a trader's terminal asks it, at moments days apart and in one running
// stand-in across 00:00 UTC: a date reads one number on every route at every clock.
#include "StandinTestSupport.h"

#include "PanelFamilies.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <map>

namespace veltrane::standin {
namespace {

using testing::getJson;
using testing::startStandinAt;
using testing::utcMs;

// Tuesday 29 December 2026 in the regular session, the Sunday after, and two weeks on.
const qint64 kTuesdayMs = utcMs(2026, 12, 29, 16, 0);
const qint64 kSundayMs = utcMs(2027, 1, 3, 3, 30);
const qint64 kTwoWeeksOnMs = utcMs(2027, 1, 12, 16, 0);

// series name -> (date -> value) of every series document and sheet row of an answer.
using DatedValues = std::map<QString, std::map<QString, double>>;

void collectSeries(const QString& name, const QJsonObject& document, DatedValues& out)
{
    const QJsonArray spark = document.value(QStringLiteral("spark")).toArray();
    const QJsonArray dates = document.value(QStringLiteral("spark_dates")).toArray();
    if (!spark.isEmpty() && spark.size() == dates.size()) {
        for (qsizetype i = 0; i < spark.size(); ++i)
            out[name][dates[i].toString()] = spark[i].toDouble();
    }
    for (const QJsonValue& row : document.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject object = row.toObject();
        collectSeries(name + u'/' + object.value(QStringLiteral("group")).toString() + u'/' +
                          object.value(QStringLiteral("label")).toString(),
                      object, out);
    }
}

DatedValues everySeriesAt(qint64 nowMs)
{
    const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
    // A member series without a panel of its own is read through its table.
    QStringList paths = seriesRoutePaths();
    paths.removeIf([](const QString& path) { return !path.startsWith(u'/'); });
    const QList<QJsonObject> answers = testing::getJsonAll(*standin, paths);
    DatedValues out;
    for (qsizetype i = 0; i < paths.size(); ++i)
        collectSeries(paths[i], answers[i], out);
    return out;
}

// Every series of every family reads one value for one date: in session, at the weekend and
// two weeks later, on every date the answers share.
TEST(EveryClockTest, EverySeriesReadsOneValueForADateAtEveryClock)
{
    const DatedValues tuesday = everySeriesAt(kTuesdayMs);
    ASSERT_GT(tuesday.size(), 300u) << "every family's series";
    for (const qint64 laterMs : {kSundayMs, kTwoWeeksOnMs}) {
        const DatedValues later = everySeriesAt(laterMs);
        int compared = 0;
        for (const auto& [name, dated] : tuesday) {
            const auto other = later.find(name);
            ASSERT_NE(other, later.end()) << name.toStdString();
            for (const auto& [date, value] : dated) {
                const auto at = other->second.find(date);
                if (at == other->second.end())
                    continue;
                ++compared;
                EXPECT_EQ(at->second, value) << name.toStdString() << " on " << date.toStdString() << " asked at "
                                             << laterMs;
            }
        }
        EXPECT_GT(compared, 10000);
    }
}

}  // namespace
}  // namespace veltrane::standin
