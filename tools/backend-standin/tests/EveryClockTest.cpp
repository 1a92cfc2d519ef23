// The stand-in asked as a trader's terminal asks it, at moments days apart and in one running
// stand-in across 00:00 UTC: a date reads one number on every route at every clock.
#include "StandinTestSupport.h"

#include "ExchangeDays.h"
#include "MarketState.h"
#include "PanelFamilies.h"
#include "PositioningFlowReplies.h"
#include "RatesPanelReplies.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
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

// Every bank's rate moves only on the trading day after one of its meetings, by whole steps of
// the size it moves, and its monthly panel shows those steps.
TEST(EveryClockTest, EveryPolicyRateStepsOnlyAfterItsBanksMeetings)
{
    const quint32 kSeed = StandinOptions{}.seed;
    const QDate last = newYorkDate(kTuesdayMs);
    for (int b = 0; b < kForeignBanks; ++b) {
        const auto bank = ForeignBank(b);
        SCOPED_TRACE(foreignBankPath(bank));
        const double step = foreignBankStep(bank);
        QDate previous = openDayBefore(QDate(2018, 1, 2));
        double rate = marketStateOn(kSeed, previous).foreignPolicy[size_t(b)];
        int moves = 0;
        for (QDate day = previous.addDays(1); day <= last; day = day.addDays(1)) {
            if (isExchangeClosed(day))
                continue;
            const double now = marketStateOn(kSeed, day).foreignPolicy[size_t(b)];
            if (now != rate) {
                ++moves;
                EXPECT_TRUE(isForeignDecisionDay(bank, previous)) << "moved on " << day.toString(Qt::ISODate).toStdString();
                const double steps = (now - rate) / step;
                EXPECT_NEAR(steps, std::round(steps), 1e-6) << day.toString(Qt::ISODate).toStdString();
                EXPECT_LE(std::abs(steps), 2.0 + 1e-9) << day.toString(Qt::ISODate).toStdString();
            }
            rate = now;
            previous = day;
        }
        EXPECT_GT(moves, 2) << "a bank that never moves in nine years";
        // The panel's months are the state's month ends.
        const QJsonArray spark = getJson(*startStandinAt(kTuesdayMs), QString::fromLatin1(foreignBankPath(bank)))
                                     .value(QStringLiteral("spark"))
                                     .toArray();
        ASSERT_GT(spark.size(), 24);
        for (qsizetype i = 1; i < spark.size(); ++i) {
            const double steps = (spark[i].toDouble() - spark[i - 1].toDouble()) / step;
            EXPECT_NEAR(steps, std::round(steps), 1e-6) << "month " << i;
        }
    }
}

// The euro's money-market rates keep to their corridor on every day: €STR under the deposit
// rate, Euribor over €STR by a term premium and the moves the market expects.
TEST(EveryClockTest, EuroMoneyRatesKeepToTheirCorridor)
{
    const quint32 kSeed = StandinOptions{}.seed;
    for (QDate day(2016, 1, 4); day <= QDate(2027, 1, 1); day = day.addDays(1)) {
        if (isExchangeClosed(day))
            continue;
        const PolicyCloses p = marketStateOn(kSeed, day).policy;
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        EXPECT_LT(p.estr, p.ecbDeposit);
        EXPECT_GT(p.estr, p.ecbDeposit - 0.15);
        EXPECT_NEAR(p.euribor3m - p.estr, 0.10, 0.5);
        EXPECT_NEAR(p.euribor12m - p.estr, 0.20, 1.2);
        // The longer term prices more of the same expected moves.
        if (std::abs(p.euribor3m - p.estr - 0.10) > 0.01) {
            EXPECT_EQ(p.euribor12m - p.estr - 0.20 > 0, p.euribor3m - p.estr - 0.10 > 0);
        }
        if (HasFailure())
            return;
    }
}

// Every dated field of an answer ("date", "op_date", "trigger" ...) and its text.
void collectDates(const QJsonValue& value, const QString& key, QList<QPair<QString, QString>>& out)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectDates(element, key, out);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectDates(it.value(), it.key(), out);
    } else if (value.isString() && (key.endsWith(QLatin1String("date")) || key == QLatin1String("trigger"))) {
        out.append({key, value.toString()});
    }
}

// A settlement, an auction, an operation, a trigger or a fail falls on an open day of the one
// calendar, never after the moment asked: at a session, the weekend after, the morning after
// New Year's Day, and on Martin Luther King Day.
TEST(EveryClockTest, NothingIsDatedOnAClosedDayOrInTheFuture)
{
    QStringList paths = ratesPanelPaths() + positioningFlowPaths();
    for (QString& path : paths)
        path += QStringLiteral("?symbol=AAPL");
    paths.append(QStringLiteral("/api/panels/market-monitor?list=1"));
    const QTimeZone newYork("America/New_York");
    for (const qint64 nowMs : {kTuesdayMs, kSundayMs, utcMs(2027, 1, 4, 14, 0), utcMs(2027, 1, 18, 15, 0)}) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, newYork);
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        const QList<QJsonObject> answers = testing::getJsonAll(*standin, paths);
        int checked = 0;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QList<QPair<QString, QString>> dates;
            collectDates(answers[i], QString(), dates);
            for (const QJsonValue& session : answers[i].value(QStringLiteral("sessions")).toArray())
                dates.append({QStringLiteral("session"), session.toString()});
            for (const auto& [key, text] : dates) {
                QDate day = QDate::fromString(text.left(10), Qt::ISODate);
                if (!day.isValid())
                    day = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
                if (!day.isValid())
                    continue;
                ++checked;
                const std::string where = paths[i].toStdString() + " " + key.toStdString() + " " + text.toStdString() +
                                          " at " + now.toString(Qt::ISODate).toStdString();
                EXPECT_FALSE(isExchangeClosed(day)) << where;
                EXPECT_LE(day, now.date()) << where;
                const QDateTime stamped(day, QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss")), newYork);
                if (key == QLatin1String("trigger")) {
                    EXPECT_LE(stamped, now) << where;
                }
            }
        }
        EXPECT_GT(checked, 200);
    }
}

}  // namespace
}  // namespace veltrane::standin
