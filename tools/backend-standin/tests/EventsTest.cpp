#include "StandinTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;

qint64 newYorkMs(const QDate& day, const QTime& time)
{
    return QDateTime(day, time, QTimeZone(QByteArrayLiteral("America/New_York"))).toMSecsSinceEpoch();
}

TEST(EventsReplyTest, TheBriefingCalendarRunsFromTodayToTheEndOfNextWeek)
{
    // Wednesday 2024-07-10, 09:00 in New York.
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(newYorkMs(QDate(2024, 7, 10), QTime(9, 0)));
    HttpClient http;
    const QJsonArray events = http.get(endpoint(*standin, QStringLiteral("/api/calendar"))).json().value("events").toArray();
    ASSERT_FALSE(events.isEmpty());
    bool wednesdayCrude = false;
    for (const QJsonValue& value : events) {
        const QJsonObject event = value.toObject();
        const QDate day = QDate::fromString(event.value("date").toString(), Qt::ISODate);
        SCOPED_TRACE(event.value("date").toString().toStdString());
        EXPECT_GE(day, QDate(2024, 7, 10));
        EXPECT_LE(day, QDate(2024, 7, 19));
        const QString time = event.value("time").toString();
        EXPECT_EQ(time.size(), day == QDate(2024, 7, 10) ? 5 : 9) << time.toStdString();
        EXPECT_TRUE(QStringList({"high", "medium", "low"}).contains(event.value("impact").toString()));
        wednesdayCrude |= day == QDate(2024, 7, 10) && time == QLatin1String("10:30") &&
                          event.value("event").toString() == QLatin1String("Crude Oil Inventories");
    }
    EXPECT_TRUE(wednesdayCrude);
}

TEST(EventsReplyTest, TheIntelScreenIsTheLastOneBuiltAfterACloseBestFirst)
{
    struct Case {
        QDate day;
        QTime time;
        const char* screenDay;
    };
    for (const Case& c : {Case{QDate(2024, 7, 10), QTime(17, 0), "2024-07-09"},
                          Case{QDate(2024, 7, 10), QTime(17, 30), "2024-07-10"},
                          Case{QDate(2024, 7, 8), QTime(9, 0), "2024-07-05"},
                          Case{QDate(2024, 7, 7), QTime(12, 0), "2024-07-05"}}) {
        SCOPED_TRACE(c.screenDay);
        const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(newYorkMs(c.day, c.time));
        HttpClient http;
        const QJsonObject screen = http.get(endpoint(*standin, QStringLiteral("/api/panels/intel-screen"))).json();
        EXPECT_EQ(screen.value("day").toString(), QString::fromLatin1(c.screenDay));
        const QJsonArray rows = screen.value("signals").toArray();
        for (qsizetype i = 1; i < rows.size(); ++i)
            EXPECT_GE(rows.at(i - 1).toObject().value("confluence").toInt(), rows.at(i).toObject().value("confluence").toInt());
    }
}

TEST(EventsReplyTest, EventTimesAndReportDatesSitWhereTheClockPutsThem)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    const QDate today(2024, 6, 30);
    HttpClient http;
    const QJsonArray filings =
        http.get(endpoint(*standin, QStringLiteral("/api/panels/catalysts"))).json().value("events").toArray();
    qint64 newer = testing::kStartMs;
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    for (const QJsonValue& value : filings) {
        const QDateTime time = QDateTime::fromString(value.toObject().value("time").toString(), Qt::ISODate);
        const qint64 at = time.toMSecsSinceEpoch();
        EXPECT_LE(at, newer);
        // A day and a half of business days: on a Sunday clock they reach back over the weekend.
        EXPECT_GT(at, testing::kStartMs - (36 + 48) * 3'600'000LL);
        EXPECT_LE(time.toTimeZone(newYork).date().dayOfWeek(), 5) << time.toString(Qt::ISODate).toStdString();
        newer = at;
    }
    const QJsonArray entries =
        http.get(endpoint(*standin, QStringLiteral("/api/panels/earnings-calendar"))).json().value("entries").toArray();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QDate day = QDate::fromString(entry.value("report_date").toString(), Qt::ISODate);
        ASSERT_TRUE(day.isValid());
        EXPECT_LE(day.dayOfWeek(), 5);
        // An unconfirmed date carries no count.
        if (!entry.value("days_to_report").isNull()) {
            EXPECT_EQ(entry.value("days_to_report").toInt(), today.daysTo(day));
        }
    }
}

TEST(EventsReplyTest, EarningsEntriesCarryTodaysPastAndUnconfirmedReports)
{
    // A Monday: the stand-in's start is a Sunday, when nothing reports.
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs + 86'400'000);
    HttpClient http;
    const QJsonArray entries =
        http.get(endpoint(*standin, QStringLiteral("/api/panels/earnings-calendar"))).json().value("entries").toArray();
    int today = 0, past = 0, unconfirmed = 0, noEstimate = 0, noImpliedMove = 0;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonValue days = entry.value("days_to_report");
        today += days.isDouble() && days.toInt() == 0 ? 1 : 0;
        past += days.isDouble() && days.toInt() < 0 ? 1 : 0;
        unconfirmed += days.isNull() ? 1 : 0;
        noEstimate += entry.value("eps_estimate").isNull() ? 1 : 0;
        const QJsonValue move = entry.value("implied_move");
        noImpliedMove += move.isNull() ? 1 : 0;
        if (move.isDouble()) {
            EXPECT_GT(move.toDouble(), 0.0);
            EXPECT_LT(move.toDouble(), 0.5) << "a fraction, not a percent";
        }
        for (const char* key : {"symbol", "report_date", "time_of_day", "revenue_estimate", "market_cap_usd"})
            EXPECT_TRUE(entry.contains(QLatin1String(key))) << key;
    }
    EXPECT_GE(today, 1);
    EXPECT_GE(past, 1);
    EXPECT_GE(unconfirmed, 1);
    EXPECT_GE(noEstimate, 1);
    EXPECT_GE(noImpliedMove, 1);
}

TEST(EventsReplyTest, WireRowsKeepTheirTimesAsTheClockMovesOn)
{
    for (const char* path : {"/api/panels/catalysts", "/api/panels/corp-actions-feed"}) {
        SCOPED_TRACE(path);
        // A Monday morning, when filings arrive too.
        const qint64 mondayMs = testing::kStartMs + 86'400'000;
        const std::unique_ptr<BackendStandin> earlier = testing::startStandinAt(mondayMs);
        const std::unique_ptr<BackendStandin> later = testing::startStandinAt(mondayMs + 2 * 3'600'000);
        HttpClient http;
        const QJsonObject before = http.get(endpoint(*earlier, QString::fromLatin1(path))).json();
        const QJsonObject after = http.get(endpoint(*later, QString::fromLatin1(path))).json();
        const QString array = before.contains("events") ? QStringLiteral("events") : QStringLiteral("rows");
        const QJsonArray old = before.value(array).toArray();
        const QJsonArray fresh = after.value(array).toArray();
        ASSERT_EQ(old.size(), fresh.size());
        // Two hours on, the newest rows of then are further down, unchanged; new rows are on top.
        qsizetype shift = 0;
        while (shift < fresh.size() && fresh.at(shift) != old.first())
            ++shift;
        ASSERT_GT(shift, 0);
        ASSERT_LT(shift, fresh.size());
        for (qsizetype i = 0; i + shift < fresh.size(); ++i)
            EXPECT_EQ(fresh.at(i + shift), old.at(i));
    }
}

TEST(EventsReplyTest, EachOfficialSpeaksForOneBankUnderANameNoInsiderBears)
{
    QHash<QString, QSet<QString>> banksOf;
    QSet<QString> insiderSurnames;
    HttpClient http;
    for (const quint32 seed : {StandinOptions{}.seed, 7u, 11u}) {
        for (int day = 0; day < 8; ++day) {
            const std::unique_ptr<BackendStandin> standin =
                testing::startStandinAt(testing::kStartMs + day * 86'400'000LL, seed);
            const QJsonArray speeches =
                http.get(endpoint(*standin, QStringLiteral("/api/panels/central-banks"))).json().value("speeches").toArray();
            for (const QJsonValue& speech : speeches) {
                const QStringList parts = speech.toObject().value("speaker").toString().split(QStringLiteral(", "));
                ASSERT_EQ(parts.size(), 2) << "surname, bank";
                banksOf[parts.at(0)].insert(parts.at(1));
            }
            const QJsonArray trades = http.get(endpoint(*standin, QStringLiteral("/api/panels/insider-activity?symbol=AAPL")))
                                          .json()
                                          .value("events")
                                          .toArray();
            for (const QJsonValue& trade : trades)
                insiderSurnames.insert(trade.toObject().value("insider_name").toString().section(u' ', -1));
        }
    }
    QSet<QString> banks;
    for (auto it = banksOf.cbegin(); it != banksOf.cend(); ++it) {
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " speaks for "
                                        << it.value().values().join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(insiderSurnames.contains(it.key())) << it.key().toStdString() << " is an insider too";
        banks.unite(it.value());
    }
    EXPECT_EQ(banks.size(), 5) << "every bank speaks";
    EXPECT_GE(banksOf.size(), 10);
    EXPECT_GE(insiderSurnames.size(), 5);
}

}  // namespace
}  // namespace veltrane::standin
