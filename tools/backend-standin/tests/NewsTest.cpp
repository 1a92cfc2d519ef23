#include "NewsReplies.h"
#include "StandinTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include "EconCalendarReplies.h"
#include "ExchangeDays.h"

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kStartMs;
using testing::startStandin;

class NewsTest : public ::testing::Test {
protected:
    NewsTest()
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
    }

    QJsonArray headlines()
    {
        const testing::Response response = http.get(endpoint(*standin, QStringLiteral("/api/news")));
        EXPECT_EQ(response.status, 200);
        return response.json().value(QStringLiteral("headlines")).toArray();
    }

    qint64 nowMs = kStartMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(NewsTest, TheWireListsItsLatestHeadlinesNewestFirst)
{
    const QJsonArray list = headlines();
    ASSERT_EQ(list.size(), kNewsHeadlineCount);
    QSet<QString> ids;
    QDateTime previous;
    for (const QJsonValue& value : list) {
        const QJsonObject item = value.toObject();
        SCOPED_TRACE(item.value(QStringLiteral("id")).toString().toStdString());
        ids.insert(item.value(QStringLiteral("id")).toString());
        EXPECT_FALSE(item.value(QStringLiteral("title")).toString().isEmpty());
        EXPECT_FALSE(item.value(QStringLiteral("source")).toString().isEmpty());
        EXPECT_FALSE(item.value(QStringLiteral("summary")).toString().isEmpty());
        EXPECT_FALSE(item.value(QStringLiteral("symbols")).toArray().isEmpty());
        const int importance = item.value(QStringLiteral("importance")).toInt(-1);
        EXPECT_TRUE(importance >= 0 && importance <= 2);
        const QDateTime time = QDateTime::fromString(item.value(QStringLiteral("time")).toString(), Qt::ISODate);
        ASSERT_TRUE(time.isValid());
        EXPECT_LE(time.toMSecsSinceEpoch(), nowMs);
        if (previous.isValid()) {
            EXPECT_GE(previous.toMSecsSinceEpoch() - time.toMSecsSinceEpoch(), kNewsEveryMs);
            EXPECT_EQ(time.toMSecsSinceEpoch() % kNewsEveryMs, 0);
        }
        previous = time;
    }
    EXPECT_EQ(ids.size(), kNewsHeadlineCount);
}

TEST_F(NewsTest, TheSameClockGivesTheSameBytesAndANewSlotPushesTheOldestOut)
{
    const QByteArray first = http.get(endpoint(*standin, QStringLiteral("/api/news"))).body;
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/api/news"))).body, first);

    const QJsonArray before = headlines();
    nowMs = nextNewsMs(StandinOptions{}.seed, nowMs);
    const QJsonArray after = headlines();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after.first().toObject().value(QStringLiteral("id")), before.first().toObject().value(QStringLiteral("id")));
    // Every headline but the oldest moved one place down, unchanged.
    for (int i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i].toObject(), before[i - 1].toObject()) << i;
}

// A headline's template: its title with its symbol taken out.
QString templateOf(const QJsonObject& headline)
{
    QString title = headline.value(QStringLiteral("title")).toString();
    return title.replace(headline.value(QStringLiteral("symbols")).toArray().first().toString(), QStringLiteral("%1"));
}

QDateTime newYorkTimeOf(const QJsonObject& headline)
{
    return QDateTime::fromString(headline.value(QStringLiteral("time")).toString(), Qt::ISODate)
        .toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York")));
}

// The wire follows the calendar and the market: a busy session, a quiet night and weekend,
// results only in their season, the CPI's headlines around its day, and no template twice in
// a New York day; asked in session, at the weekend after and across 00:00 UTC.
TEST_F(NewsTest, HeadlinesFollowTheCalendarAndNeverRepeatATemplateInADay)
{
    struct Moment {
        qint64 ms;
        bool season;  // within the weeks companies report in
    };
    const Moment moments[] = {
        {testing::utcMs(2026, 12, 30, 4, 0), false},   // Tuesday 23:00 in New York
        {testing::utcMs(2027, 1, 3, 22, 0), false},    // Sunday 17:00, the weekend behind it
        {testing::utcMs(2027, 1, 21, 4, 50), true},    // Wednesday night in the season
        {testing::utcMs(2027, 2, 11, 0, 30), true},    // Wednesday evening, CPI out that morning
    };
    int weekdayHeadlines = 0;
    int weekendHeadlines = 0;
    for (const Moment& moment : moments) {
        nowMs = moment.ms;
        SCOPED_TRACE(QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString());
        const QJsonArray list = headlines();
        ASSERT_EQ(list.size(), kNewsHeadlineCount);
        QHash<QDate, QSet<QString>> templatesOf;
        for (const QJsonValue& value : list) {
            const QJsonObject headline = value.toObject();
            const QDateTime at = newYorkTimeOf(headline);
            const QDate day = at.date();
            const QString text = templateOf(headline);
            EXPECT_FALSE(templatesOf[day].contains(text)) << text.toStdString() << " twice on " << day.toString(Qt::ISODate).toStdString();
            templatesOf[day].insert(text);
            (isExchangeClosed(day) ? weekendHeadlines : weekdayHeadlines) += 1;
            if (text.contains(QLatin1String("results"))) {
                EXPECT_TRUE(moment.season) << text.toStdString() << " out of the season";
                EXPECT_FALSE(isExchangeClosed(day));
            }
            if (text.contains(QLatin1String("CPI"))) {
                bool near = false;
                for (const EconCalendarEntry& entry : econReleasesBetween(day, day.addDays(2)))
                    near = near || entry.name == QLatin1String("CPI");
                EXPECT_TRUE(near) << text.toStdString() << " on " << day.toString(Qt::ISODate).toStdString();
            }
            // Outside the exchange's extended hours only the weekend's and the futures' open.
            const int minute = at.time().hour() * 60 + at.time().minute();
            if (!isExchangeClosed(day) && (minute < 4 * 60 || minute >= 20 * 60)) {
                ADD_FAILURE() << text.toStdString() << " at night, " << at.toString(Qt::ISODate).toStdString();
            }
        }
    }
    EXPECT_GT(weekdayHeadlines, 5 * weekendHeadlines) << "the weekend as busy as the week";
    // One stand-in across 00:00 UTC: what it showed before, it shows after.
    nowMs = testing::utcMs(2026, 12, 29, 23, 50);
    const QJsonArray before = headlines();
    nowMs = testing::utcMs(2026, 12, 30, 0, 10);
    const QJsonArray after = headlines();
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue& value : after)
        byId.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
    int kept = 0;
    for (const QJsonValue& value : before) {
        const QString id = value.toObject().value(QStringLiteral("id")).toString();
        if (byId.contains(id)) {
            ++kept;
            EXPECT_EQ(byId.value(id), value.toObject()) << id.toStdString();
        }
    }
    EXPECT_GT(kept, kNewsHeadlineCount / 2);
}

// Every headline fits its hour and the calendars: the session's own news inside the session (a
// half day's ending at 13:00), "heavy into the close … finished lower" only once the close has
// come, an auction's on a day the Treasury's auctions panel lists a note or a bond sold, the
// week's open on a Sunday between two trading days.
TEST_F(NewsTest, EachHeadlineFitsItsHourAndTheCalendars)
{
    QHash<QString, QJsonObject> seen;
    for (nowMs = testing::utcMs(2026, 11, 10, 0, 0); nowMs < testing::utcMs(2027, 2, 1, 0, 0); nowMs += 2 * 3'600'000) {
        for (const QJsonValue& value : headlines())
            seen.insert(value.toObject().value(QStringLiteral("id")).toString(), value.toObject());
    }
    nowMs = testing::utcMs(2027, 2, 5, 0, 0);
    const testing::Response auctions = http.get(endpoint(*standin, QStringLiteral("/api/panels/treasury-auctions")));
    ASSERT_EQ(auctions.status, 200);
    QSet<QDate> couponDays;
    for (const QJsonValue& row : auctions.json().value(QStringLiteral("auctions")).toArray()) {
        if (row.toObject().value(QStringLiteral("type")).toString() != QLatin1String("Bill"))
            couponDays.insert(QDate::fromString(row.toObject().value(QStringLiteral("auction_date")).toString(), Qt::ISODate));
    }
    ASSERT_GT(couponDays.size(), 15);
    const char* sessionNews[] = {"block trade", "Fed speakers", "ahead of CPI", "into the CPI print", "Crude stocks", "Option volume", "auction"};
    int intoTheClose = 0;
    int auctionNews = 0;
    for (const QJsonObject& headline : seen) {
        const QDateTime at = newYorkTimeOf(headline);
        const QDate day = at.date();
        const int minute = at.time().hour() * 60 + at.time().minute();
        const QString title = headline.value(QStringLiteral("title")).toString();
        SCOPED_TRACE(title.toStdString() + " at " + at.toString(Qt::ISODate).toStdString());
        const int close = regularCloseMinute(day);
        for (const char* text : sessionNews) {
            if (title.contains(QLatin1String(text)))
                EXPECT_TRUE(!isExchangeClosed(day) && minute >= 9 * 60 + 30 && minute < close) << "inside the session";
        }
        if (title.contains(QLatin1String("heavy into the close"))) {
            ++intoTheClose;
            EXPECT_TRUE(!isExchangeClosed(day) && minute >= close && minute < close + 120) << "after the close";
        }
        if (title.contains(QLatin1String("auction"))) {
            ++auctionNews;
            EXPECT_TRUE(couponDays.contains(day)) << "a day the Treasury sold notes or bonds";
            EXPECT_GE(minute, 13 * 60) << "after the sale's 13:00 result";
        }
        if (title.contains(QLatin1String("open the week"))) {
            EXPECT_EQ(day.dayOfWeek(), Qt::Sunday);
            EXPECT_FALSE(isExchangeClosed(day.addDays(1))) << "the Monday trades";
            EXPECT_FALSE(isExchangeClosed(day.addDays(-2))) << "from Friday's settle";
        }
    }
    EXPECT_GT(intoTheClose, 5);
    EXPECT_GT(auctionNews, 5);
}

}  // namespace
}  // namespace veltrane::standin
