#include "StandinTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QHash>
#include <QSet>

#include <iterator>
#include <set>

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
    EXPECT_GE(rows.front().date, QDate(2024, 6, 17));
    EXPECT_EQ(rows.back().date, QDate(2024, 7, 5));

    QDate previous;
    for (const CalendarRow& row : rows) {
        SCOPED_TRACE(row.date.toString(Qt::ISODate).toStdString() + " " + row.name.toStdString());
        ASSERT_TRUE(row.date.isValid());
        EXPECT_LE(row.date.dayOfWeek(), int(Qt::Friday));
        EXPECT_GE(row.date, previous) << "in date order";
        EXPECT_FALSE(row.name.isEmpty());
        EXPECT_TRUE(QSet<QString>({"high", "medium", "low"}).contains(row.importance));
        previous = row.date;
    }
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
    for (const QDate& wednesday : {QDate(2024, 6, 26), QDate(2024, 7, 3)})
        EXPECT_TRUE(has(wednesday, "Crude Oil Inventories")) << wednesday.toString(Qt::ISODate).toStdString();
    // Juneteenth (Wednesday) and Independence Day (Thursday) move the weekly
    // reports.
    EXPECT_TRUE(has(QDate(2024, 6, 20), "Crude Oil Inventories"));
    EXPECT_FALSE(has(QDate(2024, 6, 19), "Crude Oil Inventories"));
    EXPECT_FALSE(has(QDate(2024, 7, 4), "Initial Jobless Claims"));
    for (const QDate& thursday : {QDate(2024, 6, 20), QDate(2024, 6, 27), QDate(2024, 7, 3)})
        EXPECT_TRUE(has(thursday, "Initial Jobless Claims")) << thursday.toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(has(QDate(2024, 7, 5), "Nonfarm Payrolls")) << "the first Friday of July";
    EXPECT_FALSE(has(QDate(2024, 6, 28), "Nonfarm Payrolls"));
    EXPECT_TRUE(has(QDate(2024, 6, 27), "GDP Third Estimate")) << "the last Thursday of June";
    EXPECT_TRUE(has(QDate(2024, 6, 28), "Core PCE Price Index")) << "the last Friday of June";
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
        EXPECT_GE(rows.front().date, c.first) << c.name;
        EXPECT_LT(rows.front().date, c.first.addDays(5)) << c.name;
        EXPECT_LE(rows.back().date, c.first.addDays(18)) << c.name;
        EXPECT_GE(rows.back().date, c.first.addDays(14)) << c.name;
    }
}

TEST_F(EconCalendarTest, TheSameClockGivesTheSameBytesWhateverTheSeed)
{
    const QByteArray first = calendarBody(testing::kStartMs);
    EXPECT_EQ(calendarBody(testing::kStartMs), first);
    EXPECT_EQ(calendarBody(testing::kStartMs, 7), first) << "release dates are a schedule, not a draw";
    EXPECT_EQ(calendarBody(testing::kStartMs + 3'600'000), first) << "an hour later is the same day";
}

// The exchange holidays of 2024 and 2025, and two that fall on a payrolls
// Friday.
const QDate kHolidays[] = {
    {2024, 1, 1},   {2024, 1, 15},  {2024, 2, 19},  {2024, 3, 29},  {2024, 5, 27}, {2024, 6, 19},
    {2024, 7, 4},   {2024, 9, 2},   {2024, 11, 28}, {2024, 12, 25}, {2025, 1, 1},  {2025, 1, 20},
    {2025, 2, 17},  {2025, 4, 18},  {2025, 5, 26},  {2025, 6, 19},  {2025, 7, 4},  {2025, 9, 1},
    {2025, 11, 27}, {2025, 12, 25}, {2021, 1, 1},   {2020, 7, 3},
};

// Every release of a calendar read week by week over a moving clock, as one
// list.
class EconScheduleTest : public EconCalendarTest {
protected:
    void readWeeks(const QDate& from, const QDate& to)
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        const std::unique_ptr<BackendStandin> standin = startStandin(options);
        for (QDate day = from; day <= to; day = day.addDays(7)) {
            nowMs = QDateTime(day, QTime(16, 0), Qt::UTC).toMSecsSinceEpoch();
            const QJsonArray events = testing::getJson(*standin, QStringLiteral("/api/panels/econ-calendar"))
                                          .value(QStringLiteral("events"))
                                          .toArray();
            for (const QJsonValue& value : events) {
                const QJsonObject event = value.toObject();
                const QDate date = QDate::fromString(event.value(QStringLiteral("date")).toString(), Qt::ISODate);
                const QString name = event.value(QStringLiteral("name")).toString();
                releases[name].insert(date);
            }
        }
    }

    QList<QDate> datesOf(const char* name, int year, int month) const
    {
        QList<QDate> dates;
        for (const QDate& date : releases.value(QLatin1String(name)))
            if (date.year() == year && date.month() == month)
                dates.append(date);
        return dates;
    }

    qint64 nowMs = 0;
    QHash<QString, QSet<QDate>> releases;
};

TEST_F(EconScheduleTest, MonthlyReleasesComeOnceAMonthOnTheirUsualDays)
{
    readWeeks(QDate(2023, 12, 25), QDate(2026, 1, 12));
    struct Schedule {
        const char* name;
        int firstDay;
        int lastDay;
    };
    const Schedule schedules[] = {
        {"Nonfarm Payrolls", 1, 7},
        {"Unemployment Rate", 1, 7},
        {"ISM Manufacturing PMI", 1, 3},
        {"CPI", 10, 16},
        {"Core CPI", 10, 16},
        {"Retail Sales", 15, 17},
        {"Core PCE Price Index", 22, 31},
        {"Consumer Confidence", 22, 31},
        {"Michigan Consumer Sentiment", 8, 14},
    };
    const std::set<QDate> holidays(std::begin(kHolidays), std::end(kHolidays));
    for (const Schedule& schedule : schedules) {
        for (QDate month(2024, 1, 1); month < QDate(2026, 1, 1); month = month.addMonths(1)) {
            SCOPED_TRACE(std::string(schedule.name) + " " + month.toString(QStringLiteral("yyyy-MM")).toStdString());
            const QList<QDate> dates = datesOf(schedule.name, month.year(), month.month());
            ASSERT_EQ(dates.size(), 1) << "once a month";
            EXPECT_GE(dates.front().day(), schedule.firstDay - 1) << "a holiday moves it one business day at most";
            EXPECT_LE(dates.front().day(), schedule.lastDay + 3);
        }
    }
    for (const auto& [name, dates] : releases.asKeyValueRange()) {
        for (const QDate& date : dates) {
            SCOPED_TRACE(name.toStdString() + " " + date.toString(Qt::ISODate).toStdString());
            EXPECT_LE(date.dayOfWeek(), int(Qt::Friday));
            EXPECT_FALSE(holidays.count(date)) << "on an exchange holiday";
        }
    }
    // Payrolls are a Friday's, unless that Friday is a holiday.
    for (const QDate& date : releases.value(QStringLiteral("Nonfarm Payrolls")))
        EXPECT_TRUE(date.dayOfWeek() == Qt::Friday || holidays.count(date.addDays(1)))
            << date.toString(Qt::ISODate).toStdString();
    // GDP's estimate of the month comes in its last week.
    for (QDate month(2024, 1, 1); month < QDate(2026, 1, 1); month = month.addMonths(1)) {
        const QList<QDate> gdp = datesOf("GDP Advance Estimate", month.year(), month.month()) +
            datesOf("GDP Second Estimate", month.year(), month.month()) +
            datesOf("GDP Third Estimate", month.year(), month.month());
        ASSERT_EQ(gdp.size(), 1) << month.toString(Qt::ISODate).toStdString();
        EXPECT_GE(gdp.front().day(), month.daysInMonth() - 7) << month.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(EconScheduleTest, TheFomcMeetsEightTimesAYearWithTheBeigeBookBeforeAndTheMinutesAfter)
{
    readWeeks(QDate(2023, 12, 25), QDate(2026, 1, 26));
    for (const int year : {2024, 2025}) {
        QList<QDate> decisions;
        for (const QDate& date : releases.value(QStringLiteral("FOMC Rate Decision")))
            if (date.year() == year)
                decisions.append(date);
        std::sort(decisions.begin(), decisions.end());
        ASSERT_EQ(decisions.size(), 8) << year;
        for (qsizetype i = 0; i < decisions.size(); ++i) {
            const QDate decision = decisions[i];
            SCOPED_TRACE(decision.toString(Qt::ISODate).toStdString());
            EXPECT_EQ(decision.dayOfWeek(), int(Qt::Wednesday));
            if (i > 0) {
                EXPECT_GE(decisions[i - 1].daysTo(decision), 35) << "five weeks apart at least";
                EXPECT_LE(decisions[i - 1].daysTo(decision), 56) << "eight weeks apart at most";
            }
            EXPECT_TRUE(releases.value(QStringLiteral("Beige Book")).contains(decision.addDays(-14)));
            const QSet<QDate> minutes = releases.value(QStringLiteral("FOMC Minutes"));
            EXPECT_TRUE(minutes.contains(decision.addDays(21)) || minutes.contains(decision.addDays(22)));
        }
    }
    for (const char* name : {"FOMC Rate Decision", "FOMC Minutes", "Beige Book"}) {
        for (QDate month(2024, 1, 1); month < QDate(2026, 1, 1); month = month.addMonths(1))
            EXPECT_LE(datesOf(name, month.year(), month.month()).size(), 1)
                << name << " " << month.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(EconScheduleTest, ReleasesDueOnAHolidayMoveToABusinessDayOfTheSameMonth)
{
    readWeeks(QDate(2020, 6, 22), QDate(2020, 7, 6));
    readWeeks(QDate(2020, 12, 21), QDate(2021, 1, 11));
    readWeeks(QDate(2024, 11, 11), QDate(2024, 12, 2));
    readWeeks(QDate(2025, 6, 23), QDate(2025, 7, 7));
    readWeeks(QDate(2025, 12, 8), QDate(2025, 12, 29));
    struct Moved {
        const char* why;
        const char* name;
        QDate due;
        QDate day;
    };
    const Moved cases[] = {
        {"3 July 2020 closed: payrolls the Thursday before", "Nonfarm Payrolls", {2020, 7, 3}, {2020, 7, 2}},
        {"1 January 2021 closed: payrolls the next Friday", "Nonfarm Payrolls", {2021, 1, 1}, {2021, 1, 8}},
        {"4 July 2025 closed: payrolls the Thursday before", "Nonfarm Payrolls", {2025, 7, 4}, {2025, 7, 3}},
        {"Thanksgiving 2024 on November's last Thursday: GDP the day before",
         "GDP Second Estimate",
         {2024, 11, 28},
         {2024, 11, 27}},
        {"Thanksgiving 2024: jobless claims the day before", "Initial Jobless Claims", {2024, 11, 28}, {2024, 11, 27}},
        {"Christmas 2025 on December's last Thursday: GDP the day before",
         "GDP Third Estimate",
         {2025, 12, 25},
         {2025, 12, 24}},
        {"1 December 2024 a Sunday: ISM on the Monday", "ISM Manufacturing PMI", {2024, 12, 1}, {2024, 12, 2}},
        {"1 January 2021 closed: ISM on the Monday", "ISM Manufacturing PMI", {2021, 1, 1}, {2021, 1, 4}},
    };
    for (const Moved& c : cases) {
        SCOPED_TRACE(c.why);
        const QSet<QDate> dates = releases.value(QLatin1String(c.name));
        EXPECT_TRUE(dates.contains(c.day));
        EXPECT_FALSE(dates.contains(c.due));
    }
}

}  // namespace
}  // namespace veltrane::standin
