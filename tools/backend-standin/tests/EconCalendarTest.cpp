#include "StandinTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

struct CalendarRow {
    QDate date;
    QString name;
    QString importance;
};

class EconCalendarTest : public ::testing::Test {
protected:
    QByteArray calendarBody(qint64 clockMs, quint32 seed = StandinOptions{}.seed)
    {
        StandinOptions options;
        options.seed = seed;
        options.clockMs = [clockMs] { return clockMs; };
        const std::unique_ptr<BackendStandin> standin = startStandin(options);
        const testing::Response response = http.get(endpoint(*standin, QStringLiteral("/api/panels/econ-calendar")));
        EXPECT_EQ(response.status, 200) << response.body.toStdString();
        return response.body;
    }

    std::vector<CalendarRow> calendarRows(qint64 clockMs)
    {
        std::vector<CalendarRow> rows;
        const QJsonArray events =
            QJsonDocument::fromJson(calendarBody(clockMs)).object().value(QStringLiteral("events")).toArray();
        for (const QJsonValue& value : events) {
            const QJsonObject event = value.toObject();
            EXPECT_EQ(event.size(), 3) << "date, name and importance only";
            rows.push_back({QDate::fromString(event.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd")),
                            event.value(QStringLiteral("name")).toString(),
                            event.value(QStringLiteral("importance")).toString()});
        }
        return rows;
    }

    static qint64 utcMs(int year, int month, int day, int hour, int minute)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
    }

    HttpClient http;
};

// The test clock is Sunday 2024-06-30, 09:30 in New York.
TEST_F(EconCalendarTest, WeekdaysFromLastWeeksMondayToNextWeeksFriday)
{
    const std::vector<CalendarRow> rows = calendarRows(testing::kStartMs);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().date, QDate(2024, 6, 17));
    EXPECT_EQ(rows.back().date, QDate(2024, 7, 5));

    QSet<QDate> days;
    QDate previous;
    for (const CalendarRow& row : rows) {
        SCOPED_TRACE(row.date.toString(Qt::ISODate).toStdString() + " " + row.name.toStdString());
        ASSERT_TRUE(row.date.isValid());
        EXPECT_LE(row.date.dayOfWeek(), int(Qt::Friday));
        EXPECT_GE(row.date, previous) << "in date order";
        EXPECT_FALSE(row.name.isEmpty());
        EXPECT_TRUE(QSet<QString>({"high", "medium", "low"}).contains(row.importance));
        previous = row.date;
        days.insert(row.date);
    }
    EXPECT_EQ(days.size(), 15) << "every weekday of the three weeks has a release";
    QHash<QDate, QSet<QString>> weekNames;
    for (const CalendarRow& row : rows) {
        QSet<QString>& names = weekNames[row.date.addDays(1 - row.date.dayOfWeek())];
        EXPECT_FALSE(names.contains(row.name)) << "twice in one week: " << row.name.toStdString();
        names.insert(row.name);
    }

    const auto has = [&](const QDate& date, const char* name) {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const CalendarRow& row) { return row.date == date && row.name == QLatin1String(name); });
    };
    for (const QDate& wednesday : {QDate(2024, 6, 19), QDate(2024, 6, 26), QDate(2024, 7, 3)})
        EXPECT_TRUE(has(wednesday, "Crude Oil Inventories")) << wednesday.toString(Qt::ISODate).toStdString();
    for (const QDate& thursday : {QDate(2024, 6, 20), QDate(2024, 6, 27), QDate(2024, 7, 4)})
        EXPECT_TRUE(has(thursday, "Initial Jobless Claims")) << thursday.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(has(QDate(2024, 7, 5), "Nonfarm Payrolls")) << "the first Friday of July";
    EXPECT_FALSE(has(QDate(2024, 6, 28), "Nonfarm Payrolls"));
}

TEST_F(EconCalendarTest, TheWindowMovesOnMondayMidnightInNewYork)
{
    struct Case {
        const char* name;
        qint64 clockMs;
        QDate first;
    };
    // New York is UTC-4 in summer: Monday 00:00 there is 04:00 UTC.
    const Case cases[] = {
        {"Sunday 23:59 in New York, Monday in UTC", utcMs(2024, 7, 1, 3, 59), QDate(2024, 6, 17)},
        {"Monday 00:01 in New York", utcMs(2024, 7, 1, 4, 1), QDate(2024, 6, 24)},
        {"Friday 23:59 in New York", utcMs(2024, 7, 6, 3, 59), QDate(2024, 6, 24)},
    };
    for (const Case& c : cases) {
        const std::vector<CalendarRow> rows = calendarRows(c.clockMs);
        ASSERT_FALSE(rows.empty()) << c.name;
        EXPECT_EQ(rows.front().date, c.first) << c.name;
        EXPECT_EQ(rows.back().date, c.first.addDays(18)) << c.name;
    }
}

TEST_F(EconCalendarTest, TheSameSeedAndClockGiveTheSameBytes)
{
    const QByteArray first = calendarBody(testing::kStartMs);
    EXPECT_EQ(calendarBody(testing::kStartMs), first);
    EXPECT_NE(calendarBody(testing::kStartMs, 7), first) << "another seed draws other releases";
    EXPECT_EQ(calendarBody(testing::kStartMs + 3'600'000), first) << "an hour later is the same day";
}

}  // namespace
}  // namespace veltrane::standin
