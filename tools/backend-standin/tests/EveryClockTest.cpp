// The stand-in asked as a trader's terminal asks it, at moments days apart and in one running
// stand-in across 00:00 UTC: a date reads one number on every route at every clock.
#include "StandinTestSupport.h"

#include "CompanyReplies.h"
#include "DirectFeedReplies.h"
#include "EventsReplies.h"
#include "ExchangeDays.h"
#include "FilingsReplies.h"
#include "Instrument.h"
#include "MarketClass.h"
#include "MarketState.h"
#include "PanelFamilies.h"
#include "PositioningFlowReplies.h"
#include "RatesCreditReplies.h"
#include "RatesPanelReplies.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QRegularExpression>
#include <QTimeZone>

#include "marketdata/SymbolCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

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

// A weekday in session and the Sunday after, the clocks a trader reads the same filings at.
const qint64 kWednesdayMs = utcMs(2026, 12, 30, 15, 30);
const qint64 kNextSundayMs = utcMs(2027, 1, 3, 15, 30);

// date -> the records of that date, each as compact JSON, in the order answered.
using DatedRecords = std::map<QString, QStringList>;

DatedRecords datedRecords(const QJsonArray& records, const char* dateKey)
{
    DatedRecords out;
    for (const QJsonValue& record : records)
        out[record.toObject().value(QLatin1String(dateKey)).toString()]
            << QString::fromUtf8(QJsonDocument(record.toObject()).toJson(QJsonDocument::Compact));
    return out;
}

// Every date both answers cover reads the same records, none where the other has none.
int expectSameRecordsOnSharedDates(const DatedRecords& first, const DatedRecords& second, const std::string& what)
{
    if (first.empty() || second.empty()) {
        ADD_FAILURE() << what << ": no records";
        return 0;
    }
    const QString from = std::max(first.begin()->first, second.begin()->first);
    const QString to = std::min(first.rbegin()->first, second.rbegin()->first);
    std::set<QString> dates;
    for (const DatedRecords* records : {&first, &second})
        for (const auto& [date, _] : *records)
            if (date >= from && date <= to)
                dates.insert(date);
    for (const QString& date : dates) {
        const auto a = first.find(date);
        const auto b = second.find(date);
        EXPECT_EQ((a == first.end() ? QStringList() : a->second).join(u'\n').toStdString(),
                  (b == second.end() ? QStringList() : b->second).join(u'\n').toStdString())
            << what << " on " << date.toStdString();
    }
    return int(dates.size());
}

// A company's insider filings and analysts' actions of a date, and a quarter's 13F reports,
// are the same in session and at the weekend after.
TEST(EveryClockTest, EveryFilingAndAnalystActionOfADateReadsTheSameAtEveryClock)
{
    QStringList paths;
    for (const StandinCompany& company : standinCompanies()) {
        const QString symbol = QString::fromLatin1(company.symbol);
        paths << QStringLiteral("/api/panels/insider-activity?symbol=") + symbol
              << QStringLiteral("/api/panels/analyst-ratings?symbol=") + symbol;
    }
    QList<QJsonObject> answers[2];
    QList<QJsonObject> funds[2];
    for (const int at : {0, 1}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(at == 0 ? kWednesdayMs : kNextSundayMs);
        answers[at] = testing::getJsonAll(*standin, paths);
        QStringList fundPaths;
        for (const QJsonValue& fund : getJson(*standin, QStringLiteral("/api/panels/fund-holdings")).value("funds").toArray())
            fundPaths << QStringLiteral("/api/panels/fund-holdings?cik=") + fund.toObject().value("cik").toString();
        ASSERT_FALSE(fundPaths.isEmpty());
        funds[at] = testing::getJsonAll(*standin, fundPaths);
    }
    int compared = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const bool insiders = paths[i].contains(QLatin1String("insider"));
        const char* list = insiders ? "events" : "changes";
        const char* dateKey = insiders ? "tx_date" : "date";
        compared += expectSameRecordsOnSharedDates(datedRecords(answers[0][i].value(QLatin1String(list)).toArray(), dateKey),
                                                   datedRecords(answers[1][i].value(QLatin1String(list)).toArray(), dateKey),
                                                   paths[i].toStdString());
    }
    EXPECT_GT(compared, 10 * paths.size());
    // Both clocks read the same quarter's reports: one roster, one book per filer.
    ASSERT_EQ(funds[0].size(), funds[1].size());
    for (qsizetype i = 0; i < funds[0].size(); ++i)
        EXPECT_EQ(funds[0][i], funds[1][i]) << funds[0][i].value("name").toString().toStdString();
}

// Every dated events and filings tape lists the same records for a date in session and at the
// weekend after (a wire's "MM-dd" date is a date of the last weeks).
TEST(EveryClockTest, EveryDatedTapeListsTheSameRecordsForADateAtEveryClock)
{
    const QStringList paths = datedEventPaths() + datedFilingPaths();
    ASSERT_GT(paths.size(), 8);
    QList<QJsonObject> answers[2];
    for (const int at : {0, 1})
        answers[at] = testing::getJsonAll(*startStandinAt(at == 0 ? kWednesdayMs : kNextSundayMs), paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QJsonObject& answer = answers[0][i];
        const auto listed = std::find_if(answer.begin(), answer.end(), [](const QJsonValue& value) {
            return value.isArray() && !value.toArray().isEmpty() && value.toArray().first().toObject().contains("date");
        });
        ASSERT_NE(listed, answer.end()) << paths[i].toStdString();
        const QJsonArray first = listed.value().toArray();
        const QJsonArray second = answers[1][i].value(listed.key()).toArray();
        EXPECT_GT(expectSameRecordsOnSharedDates(datedRecords(first, "date"), datedRecords(second, "date"),
                                                 paths[i].toStdString()),
                  5)
            << paths[i].toStdString();
    }
}

// Every positioning list reads the same for the date it stands for, whenever it is asked: the
// Saturday and Sunday of a weekend, the Monday after them and the weekday before.
TEST(EveryClockTest, EveryPositioningListReadsTheSameForItsDateAtEveryClock)
{
    const qint64 clocks[] = {kWednesdayMs, utcMs(2027, 1, 2, 15, 30), kNextSundayMs, utcMs(2027, 1, 4, 15, 30)};
    // The date an answer stands for; the undated ones stand for the last session before the
    // clock's day (ETF flows) or for the clock's half of its month (short interest).
    using DateOf = std::function<QString(const QJsonObject&, qint64)>;
    const std::map<QString, DateOf> dateOf = {
        {QStringLiteral("/api/panels/regsho"),
         [](const QJsonObject& answer, qint64) {
             return answer.value("ssr").toArray().first().toObject().value("trigger").toString().section(u' ', 0, 0);
         }},
        {QStringLiteral("/api/panels/short-interest"),
         [](const QJsonObject&, qint64 clockMs) {
             const QDate day = QDateTime::fromMSecsSinceEpoch(clockMs, QTimeZone::utc()).date();
             return day.toString(QStringLiteral("yyyyMM")) + (day.day() > 15 ? u'b' : u'a');
         }},
        {QStringLiteral("/api/panels/short-volume"), [](const QJsonObject& answer, qint64) { return answer.value("date").toString(); }},
        {QStringLiteral("/api/panels/ftd"), [](const QJsonObject& answer, qint64) { return answer.value("period").toString(); }},
        {QStringLiteral("/api/panels/dark-pool"), [](const QJsonObject& answer, qint64) { return answer.value("week").toString(); }},
        {QStringLiteral("/api/panels/etf-flows"),
         [](const QJsonObject&, qint64 clockMs) {
             return openDayBefore(QDateTime::fromMSecsSinceEpoch(clockMs, QTimeZone::utc()).date()).toString(Qt::ISODate);
         }},
        {QStringLiteral("/api/panels/cot-report"),
         [](const QJsonObject& answer, qint64) {
             return answer.value("entries").toArray().first().toObject().value("report_date").toString();
         }},
    };
    QStringList paths;
    for (const QString& path : positioningFlowPaths()) {
        ASSERT_TRUE(dateOf.count(path)) << "a positioning route without its date: " << path.toStdString();
        if (path.endsWith(QLatin1String("dark-pool")))
            paths << path + QStringLiteral("?symbol=AAPL") << path + QStringLiteral("?symbol=TSLA");
        else
            paths << path;
    }
    QList<QJsonObject> answers[std::size(clocks)];
    for (size_t at = 0; at < std::size(clocks); ++at)
        answers[at] = testing::getJsonAll(*startStandinAt(clocks[at]), paths);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const DateOf& date = dateOf.at(paths[i].section(u'?', 0, 0));
        int shared = 0;
        for (size_t a = 0; a < std::size(clocks); ++a) {
            for (size_t b = a + 1; b < std::size(clocks); ++b) {
                const QString day = date(answers[a][i], clocks[a]);
                ASSERT_FALSE(day.isEmpty()) << paths[i].toStdString();
                if (day != date(answers[b][i], clocks[b]))
                    continue;
                ++shared;
                EXPECT_EQ(QJsonDocument(answers[a][i]).toJson(QJsonDocument::Compact).toStdString(),
                          QJsonDocument(answers[b][i]).toJson(QJsonDocument::Compact).toStdString())
                    << paths[i].toStdString() << " for " << day.toStdString() << " asked at " << clocks[a] << " and "
                    << clocks[b];
            }
        }
        EXPECT_GT(shared, 0) << paths[i].toStdString();
    }
}

// Every index of Cboe's history files reads one row for a date, in session and at the weekend.
TEST(EveryClockTest, EveryCboeHistoryReadsOneRowForADateAtEveryClock)
{
    const QStringList indices = cboeHistoryIndices();
    ASSERT_GT(indices.size(), 5);
    std::map<QString, QString> rows[2];
    for (const int at : {0, 1}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(at == 0 ? kWednesdayMs : kNextSundayMs);
        testing::HttpClient http;
        for (const QString& index : indices) {
            const testing::Response reply =
                http.get(testing::endpoint(*standin, QStringLiteral("/api/global/us_indices/daily_prices/%1_History.csv").arg(index)));
            ASSERT_EQ(reply.status, 200) << index.toStdString();
            const QList<QByteArray> lines = reply.body.trimmed().split('\n');
            for (qsizetype line = 1; line < lines.size(); ++line) {
                const QString row = QString::fromLatin1(lines[line]);
                rows[at][index + u' ' + row.section(u',', 0, 0)] = row;
            }
        }
    }
    int compared = 0;
    for (const auto& [key, row] : rows[0]) {
        const auto other = rows[1].find(key);
        if (other == rows[1].end())
            continue;
        ++compared;
        EXPECT_EQ(other->second.toStdString(), row.toStdString()) << key.toStdString();
    }
    EXPECT_GT(compared, 50 * indices.size());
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

// The euro's money-market rates keep to their corridor on every day of the ECB table: €STR
// under the deposit rate, Euribor over €STR by a term premium and the moves the market
// expects, the twelve-month rate pricing more of the same moves than the three-month.
TEST(EveryClockTest, EuroMoneyRatesKeepToTheirCorridor)
{
    DatedValues table;
    collectSeries(QString(), getJson(*startStandinAt(kTuesdayMs), QStringLiteral("/api/panels/ecb-euro-table")), table);
    const std::map<QString, double>& estr = table.at(QStringLiteral("/MONEY MARKET/€STR"));
    const std::map<QString, double>& three = table.at(QStringLiteral("/MONEY MARKET/Euribor 3M"));
    const std::map<QString, double>& twelve = table.at(QStringLiteral("/MONEY MARKET/Euribor 12M"));
    const std::map<QString, double>& deposit = table.at(QStringLiteral("/POLICY RATES/Deposit facility"));
    ASSERT_GT(estr.size(), 200u);
    int signed_ = 0;
    for (const auto& [date, overnight] : estr) {
        SCOPED_TRACE(date.toStdString());
        ASSERT_TRUE(three.count(date) && twelve.count(date));
        const double gap3 = three.at(date) - overnight - 0.10;
        const double gap12 = twelve.at(date) - overnight - 0.20;
        EXPECT_NEAR(gap3, 0.0, 0.5);
        if (std::abs(gap3) > 0.01) {
            ++signed_;
            EXPECT_EQ(gap12 > 0, gap3 > 0);
            EXPECT_GT(std::abs(gap12), std::abs(gap3));
        }
        // The deposit rate of the month is its month-end's: the day's lies between the ends.
        const QDate day = QDate::fromString(date, Qt::ISODate);
        const auto month = deposit.find(date.left(7));
        const auto before = deposit.find(day.addMonths(-1).toString(QStringLiteral("yyyy-MM")));
        if (month != deposit.end() && before != deposit.end()) {
            EXPECT_LT(overnight, std::max(month->second, before->second));
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(signed_, 20);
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

// A symbol's daily bars by day, before the day its quote shows (those are the state's).
std::map<QDate, QJsonObject> dailyBars(const BackendStandin& standin, const QString& symbol, qint64 nowMs)
{
    std::map<QDate, QJsonObject> out;
    const QDate quoteDay = equityQuoteDay(nowMs);
    for (const QJsonValue& bar :
         getJson(standin, QStringLiteral("/api/chart?symbol=%1&resolution=1D&days=400").arg(symbol)).value("ohlc").toArray()) {
        const QDate day = QDateTime::fromSecsSinceEpoch(bar.toObject().value("time").toInteger(), QTimeZone::utc()).date();
        if (day < quoteDay)
            out[day] = bar.toObject();
    }
    return out;
}

// Insider trades at the close before their day, analysts' targets about the last close, the fundamentals'
// volume the quote's, the monitor's opens the chart's: in session and at the weekend.
TEST(EveryClockTest, EveryPriceTargetAndVolumeIsTheStatesForItsDate)
{
    std::map<QString, double> lastPriceAt[2];
    for (const qint64 nowMs : {kTuesdayMs, kSundayMs}) {
        const QString at = QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()).toString(Qt::ISODate);
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        for (const QString symbol : {QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA")}) {
            SCOPED_TRACE(symbol.toStdString() + " at " + at.toStdString());
            const std::map<QDate, QJsonObject> bars = dailyBars(*standin, symbol, nowMs);
            ASSERT_GT(bars.size(), 200u);
            int priced = 0;
            const QJsonObject insiders = getJson(*standin, QStringLiteral("/api/panels/insider-activity?symbol=") + symbol);
            for (const QJsonValue& value : insiders.value("events").toArray()) {
                const QJsonObject event = value.toObject();
                const auto bar = bars.find(openDayBefore(QDate::fromString(event.value("tx_date").toString(), Qt::ISODate)));
                if (!event.contains("value_usd") || bar == bars.end())
                    continue;
                ++priced;
                const double paid = event.value("value_usd").toDouble() / std::abs(event.value("shares").toDouble());
                EXPECT_NEAR(paid / bar->second.value("close").toDouble(), 1.0, 0.012) << event.value("tx_date").toString().toStdString();
            }
            EXPECT_GT(priced, 5);
            const QJsonObject consensus =
                getJson(*standin, QStringLiteral("/api/panels/analyst-ratings?symbol=") + symbol).value("consensus").toObject();
            const double last = consensus.value("last_price").toDouble();
            lastPriceAt[nowMs == kSundayMs][symbol] = last;
            EXPECT_NEAR(consensus.value("target_mean").toDouble() / last, 1.1, 0.45);
            if (nowMs == kTuesdayMs) {
                EXPECT_NEAR(last, bars.rbegin()->second.value("close").toDouble(), 0.011) << "Monday's close";
            }
            // One average volume, the quote's and the fundamentals'.
            const double quoted = getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=") + symbol)
                                      .value("quotes").toArray().first().toObject().value("avg_volume").toDouble();
            const QJsonObject overview =
                getJson(*standin, QStringLiteral("/api/panels/fundamentals?symbol=") + symbol).value("overview").toObject();
            EXPECT_EQ(overview.value("avg_volume_30d").toDouble(), quoted);
        }
        // The monitor's sessions open where the chart's days do.
        const QJsonArray sessions = getJson(*standin, QStringLiteral("/api/panels/market-monitor?list=1")).value("sessions").toArray();
        ASSERT_FALSE(sessions.isEmpty());
        const QString session = sessions.last().toString();
        const QDate sessionDay = QDate::fromString(session, QStringLiteral("yyyyMMdd"));
        for (const QJsonValue& value : getJson(*standin, QStringLiteral("/api/panels/market-monitor?date=") + session)
                                           .value("symbols").toArray()) {
            const QString symbol = value.toObject().value("s").toString();
            const std::map<QDate, QJsonObject> bars = dailyBars(*standin, symbol, nowMs);
            ASSERT_TRUE(bars.count(sessionDay)) << symbol.toStdString();
            EXPECT_NEAR(value.toObject().value("open").toDouble(), bars.at(sessionDay).value("open").toDouble(), 0.0051)
                << symbol.toStdString() << " on " << session.toStdString();
        }
        // The world's indices stand where their markets took them, on a weekend as in session:
        // one may close on a round level by chance, not all of them.
        int round = 0;
        for (const QJsonValue& value : getJson(*standin, QStringLiteral("/api/panels/macro-indices")).value("indices").toArray()) {
            const QJsonObject index = value.toObject();
            const double last = index.value("last_price").toDouble();
            SCOPED_TRACE(index.value("symbol").toString().toStdString() + " at " + at.toStdString());
            EXPECT_GT(last, 0.0);
            if (index.value("category").toString() == QLatin1String("EQUITY")) {
                round += std::fmod(last, 50.0) == 0.0 ? 1 : 0;
                EXPECT_LT(std::abs(index.value("change").toDouble() / last), 0.05);
            }
        }
        EXPECT_LE(round, 1) << "the world's indices on their round levels";
    }
    // The weekend reads Friday's close, as Monday morning will.
    const std::unique_ptr<BackendStandin> monday = startStandinAt(utcMs(2027, 1, 4, 8, 0));
    for (const auto& [symbol, last] : lastPriceAt[1]) {
        EXPECT_EQ(getJson(*monday, QStringLiteral("/api/panels/analyst-ratings?symbol=") + symbol)
                      .value("consensus").toObject().value("last_price").toDouble(),
                  last)
            << symbol.toStdString();
    }
}

// A company's shares are one count at every clock, and its market cap those shares at the
// price of the moment: the fundamentals' at the quote's last, the earnings calendar's at the
// last close, in session and at the weekend.
TEST(EveryClockTest, EveryMarketCapIsTheCompanysSharesAtTheStatesPrice)
{
    QStringList paths;
    for (const StandinCompany& company : standinCompanies()) {
        const QString symbol = QString::fromLatin1(company.symbol);
        paths << QStringLiteral("/api/panels/fundamentals?symbol=") + symbol
              << QStringLiteral("/api/panels/financials?symbol=") + symbol
              << QStringLiteral("/api/panels/batch-quote?symbols=") + symbol;
    }
    paths << QStringLiteral("/api/panels/earnings-calendar");
    std::map<QString, double> sharesAt[2];
    for (const qint64 nowMs : {kTuesdayMs, kSundayMs}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        const QList<QJsonObject> answers = testing::getJsonAll(*standin, paths);
        std::map<QString, double> calendarCaps;
        for (const QJsonValue& entry : answers.last().value("entries").toArray())
            calendarCaps[entry.toObject().value("symbol").toString()] = entry.toObject().value("market_cap_usd").toDouble();
        int checked = 0;
        for (qsizetype i = 0; i + 2 < answers.size(); i += 3) {
            const QString symbol = paths[i].section(u'=', 1);
            SCOPED_TRACE(symbol.toStdString() + " at " + std::to_string(nowMs));
            double shares = 0;
            for (const QJsonValue& row : answers[i + 1].value("rows").toArray()) {
                if (row.toObject().value("key").toString() == QLatin1String("sharesOutstanding"))
                    shares = row.toObject().value("values").toArray().first().toDouble();
            }
            ASSERT_GT(shares, 0.0);
            sharesAt[nowMs == kSundayMs][symbol] = shares;
            const double last = answers[i + 2].value("quotes").toArray().first().toObject().value("last").toDouble();
            const double cap = answers[i].value("overview").toObject().value("market_cap").toDouble();
            EXPECT_NEAR(cap / shares, last, 0.011) << "the fundamentals' market cap";
            ASSERT_TRUE(calendarCaps.count(symbol));
            const double close = lastCloseOf(symbol, StandinOptions{}.seed, nowMs);
            EXPECT_NEAR(calendarCaps[symbol] / shares, close, 0.6e6 / shares + 0.011) << "the earnings calendar's market cap";
            ++checked;
        }
        EXPECT_GT(checked, 10);
    }
    EXPECT_EQ(sharesAt[0], sharesAt[1]);
}

// symbol -> batch quote, asked in lots the route takes.
QHash<QString, QJsonObject> quotesOf(const BackendStandin& standin, const QStringList& symbols)
{
    QStringList lots;
    for (qsizetype i = 0; i < symbols.size(); i += 150)
        lots.append(QStringLiteral("/api/panels/batch-quote?symbols=") + symbols.mid(i, 150).join(u','));
    QHash<QString, QJsonObject> out;
    for (const QJsonObject& answer : testing::getJsonAll(standin, lots)) {
        for (const QJsonValue& row : answer.value("quotes").toArray())
            out.insert(row.toObject().value("symbol").toString(), row.toObject());
    }
    return out;
}

// The state's close of a symbol on `day`, on its tick.
double stateClose(const QString& symbol, const QDate& day)
{
    const Instrument instrument = instrumentFor(symbol);
    return instrument.priceOfRow(instrument.rowOfPrice(instrumentCloseOn(instrument, StandinOptions{}.seed, day)));
}

// Every symbol the terminal offers that keeps a week (crypto trades through it).
QStringList weekdaySymbols()
{
    QStringList out;
    for (const QString& symbol : symbolCatalog()) {
        if (!marketClassOf(instrumentFor(symbol)).weekends)
            out.append(symbol);
    }
    return out;
}

// At the weekend every quote's last is its last session's close in the state, and a stock's or
// an index family's previous close the session's before: as Monday morning will measure them.
TEST(EveryClockTest, AtTheWeekendEveryQuoteIsTheLastSessionOfTheState)
{
    const QStringList symbols = weekdaySymbols();
    ASSERT_GT(symbols.size(), 50);
    // New Year's Day is shut: the last session is Thursday's.
    const QDate last(2026, 12, 31);
    const QDate before(2026, 12, 30);
    ASSERT_EQ(openDayBefore(newYorkDate(kSundayMs)), last);
    const QHash<QString, QJsonObject> quotes = quotesOf(*startStandinAt(kSundayMs), symbols);
    int checked = 0;
    for (const QString& symbol : symbols) {
        const QJsonObject quote = quotes.value(symbol);
        if (quote.isEmpty())
            continue;
        ++checked;
        const double tick = instrumentFor(symbol).tick;
        EXPECT_NEAR(quote.value("last").toDouble(), stateClose(symbol, last), tick / 2) << symbol.toStdString();
        if (keepsRegularClose(instrumentFor(symbol))) {
            EXPECT_NEAR(quote.value("prev_close").toDouble(), stateClose(symbol, before), tick / 2) << symbol.toStdString();
        }
    }
    EXPECT_GT(checked, 50);
}

// One stand-in kept running from Tuesday's session across 00:00 UTC: each market's Tuesday
// closes at the state's close, the tape's last print of the session, the panel's date and the
// quote of a shut market alike.
TEST(EveryClockTest, ARunningStandinClosesEachSessionAtTheStatesClose)
{
    qint64 nowMs = kTuesdayMs;
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 0.2;
    const std::unique_ptr<BackendStandin> standin = testing::startStandin(options);
    const QStringList symbols = weekdaySymbols().mid(0, 120) + QStringList{"CL", "WTI", "VIX", "10Y", "ES", "SPY", "AAPL"};
    quotesOf(*standin, symbols);
    for (const qint64 stepMs : {3'600'000LL * 3, 3'600'000LL * 3, 3'600'000LL * 4}) {
        nowMs += stepMs;
        quotesOf(*standin, symbols);
    }
    // Wednesday 02:00 UTC, 21:00 in New York.
    ASSERT_EQ(nowMs, utcMs(2026, 12, 30, 2, 0));
    const QDate tuesday(2026, 12, 29);
    const QHash<QString, QJsonObject> quotes = quotesOf(*standin, symbols);
    int shut = 0;
    for (const QString& symbol : symbols) {
        const Instrument instrument = instrumentFor(symbol);
        const double tick = instrument.tick;
        // The last minute of Tuesday's session on the chart.
        const QJsonArray bars = getJson(*standin, QStringLiteral("/api/chart?symbol=%1&resolution=1m&from=%2&to=%3")
                                                      .arg(symbol, QString::number(kTuesdayMs / 1000),
                                                           QString::number(utcMs(2026, 12, 30, 1, 0) / 1000)))
                                    .value("ohlc").toArray();
        double sessionClose = 0;
        qint64 previousS = 0;
        for (const QJsonValue& bar : bars) {
            const qint64 timeS = bar.toObject().value("time").toInteger();
            if (previousS && timeS - previousS > 30 * 60)
                break;  // the session's end: the market shut after the bar before
            sessionClose = bar.toObject().value("close").toDouble();
            previousS = timeS;
        }
        ASSERT_FALSE(bars.isEmpty()) << symbol.toStdString();
        EXPECT_NEAR(sessionClose, stateClose(symbol, tuesday), tick / 2) << symbol.toStdString() << " on the chart";
        // And Tuesday's daily bar: the UTC day's for what quotes the UTC day, the Globex day's
        // for an index future, whose evening opened Wednesday. (A cash index's tape keeps one
        // bar from its start: its evening joins the quote's day.)
        const bool eveningJoinsDay = instrument.kind == InstrumentClass::Index && marketClassOf(instrument).index != nullptr;
        for (const QJsonValue& bar : getJson(*standin, QStringLiteral("/api/chart?symbol=%1&resolution=1D&days=5").arg(symbol))
                                         .value("ohlc").toArray()) {
            if (!eveningJoinsDay &&
                QDateTime::fromSecsSinceEpoch(bar.toObject().value("time").toInteger(), QTimeZone::utc()).date() == tuesday) {
                EXPECT_NEAR(bar.toObject().value("close").toDouble(), stateClose(symbol, tuesday), tick / 2)
                    << symbol.toStdString() << " on the daily chart";
            }
        }
        // A stock's market is shut at 21:00: its quote holds the close.
        const QJsonObject quote = quotes.value(symbol);
        if (!quote.isEmpty() && marketClassOf(instrument).hours == TradingHours::Equity) {
            ++shut;
            EXPECT_NEAR(quote.value("last").toDouble(), stateClose(symbol, tuesday), tick / 2) << symbol.toStdString();
        }
    }
    EXPECT_GT(shut, 20);
    // The panel's Tuesday is the chart's.
    const QJsonObject wti = getJson(*standin, QStringLiteral("/api/panels/wti-spot"));
    const QJsonArray dates = wti.value("spark_dates").toArray();
    ASSERT_EQ(dates.last().toString(), QStringLiteral("2026-12-29"));
    EXPECT_NEAR(wti.value("spark").toArray().last().toDouble(), stateClose(QStringLiteral("WTI"), tuesday), 0.0051);
}

// The VIX curve of every day of the history rises from nine days to a year while the VIX is
// calm, flattens as it climbs and inverts in fear; the chart service has no bar for a session
// before it opens, and its previous close is the quote's.
TEST(EveryClockTest, TheVixCurveInvertsAsSpotRisesAndNoBarComesBeforeItsSession)
{
    int calm = 0;
    int fearful = 0;
    for (QDate day(2014, 1, 6); day <= QDate(2027, 1, 1); day = day.addDays(1)) {
        if (isExchangeClosed(day))
            continue;
        const VolatilityCloses v = marketStateOn(StandinOptions{}.seed, day).volatility;
        const double term[] = {v.vix9d, v.vix, v.vix3m, v.vix6m, v.vix1y};
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString() + " VIX " + std::to_string(v.vix));
        if (v.vix < 17.0) {
            ++calm;
            EXPECT_TRUE(std::is_sorted(std::begin(term), std::end(term)));
        } else if (v.vix > 25.0) {
            ++fearful;
            EXPECT_TRUE(std::is_sorted(std::begin(term), std::end(term), std::greater<>()));
        }
        // Flatter the higher the VIX: a year's premium over nine days shrinks.
        if (v.vix < 14.0) {
            EXPECT_GT(v.vix1y - v.vix9d, 3.0);
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(calm, 100);
    EXPECT_GT(fearful, 20);
    // Tuesday before New York's open and in its session; the Sunday after.
    for (const auto& [nowMs, withToday] : {std::pair{utcMs(2026, 12, 29, 13, 0), false}, std::pair{kTuesdayMs, true},
                                           std::pair{kSundayMs, false}}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        const QJsonObject result = getJson(*standin, QStringLiteral("/v8/finance/chart/%5EVIX?range=5d&interval=1d"))
                                       .value("chart").toObject().value("result").toArray().first().toObject();
        const QJsonArray stamps = result.value("timestamp").toArray();
        ASSERT_FALSE(stamps.isEmpty());
        const qint64 newestS = stamps.last().toInteger();
        EXPECT_LE(newestS * 1000, nowMs) << "a bar stamped before its session opens, asked at " << nowMs;
        EXPECT_EQ(newYorkDate(newestS * 1000) == newYorkDate(nowMs), withToday) << nowMs;
        const QJsonObject quote = getJson(*standin, QStringLiteral("/api/panels/batch-quote?symbols=VIX"))
                                      .value("quotes").toArray().first().toObject();
        EXPECT_NEAR(result.value("meta").toObject().value("previousClose").toDouble(), quote.value("prev_close").toDouble(), 0.005)
            << nowMs;
    }
}

// Related markets quote as real ones do: the Dow with its future and its fund, gold spot under
// the front month by its usual basis, in session and at the weekend.
TEST(EveryClockTest, RelatedMarketsQuoteTogether)
{
    const QStringList symbols{"DJI", "YM", "DIA", "XAU", "GC", "SPX", "SPY"};
    for (const qint64 nowMs : {kTuesdayMs, kSundayMs}) {
        const QHash<QString, QJsonObject> quotes = quotesOf(*startStandinAt(nowMs), symbols);
        const auto change = [&quotes](const char* symbol) { return quotes.value(QLatin1String(symbol)).value("change_pct").toDouble(); };
        for (const char* member : {"YM", "DIA"}) {
            const double larger = std::max(std::abs(change("DJI")), std::abs(change(member)));
            EXPECT_NEAR(change("DJI"), change(member), 0.2 * larger + 0.08) << member << " at " << nowMs;
        }
        EXPECT_NEAR(change("SPX"), change("SPY"), 0.2 * std::max(std::abs(change("SPX")), std::abs(change("SPY"))) + 0.08);
        const double basis = quotes.value("GC").value("prev_close").toDouble() - quotes.value("XAU").value("prev_close").toDouble();
        EXPECT_NEAR(basis, 18.0, 0.5) << "at " << nowMs;
    }
}


// Every listed instrument the predicate takes, by its tape key.
QStringList listedWhere(const std::function<bool(const Instrument&)>& takes)
{
    QStringList out;
    for (const Instrument& instrument : listedInstruments()) {
        if (takes(instrument))
            out.append(instrument.key);
    }
    return out;
}

// The index futures: what tracks a stock index on the Globex week.
QStringList globexIndexFamily()
{
    return listedWhere([](const Instrument& instrument) {
        return instrument.kind == InstrumentClass::Future && marketClassOf(instrument).index != nullptr;
    });
}

qint64 utcMidnightS(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

// One market day as every route of a stand-in reads it: the quote's day is `day`, measured
// from the state's close of `previous`, the daily chart's last bar is that day (its close the
// quote's last, the bar before it the state's close of `previous`), the panels' change is the
// quote's, and the stream's book stands at the quote's last. Shut, the last is the state's
// close of `day`.
struct MarketDay {
    QDate day;
    QDate previous;
    bool shut = false;
};

void expectOneDay(const BackendStandin& standin, const QStringList& symbols, const MarketDay& expected,
                  const std::function<double(const QString&, const QJsonObject&)>& panelChangePct, const std::string& at)
{
    const QHash<QString, QJsonObject> quotes = quotesOf(standin, symbols);
    QStringList charts;
    for (const QString& symbol : symbols)
        charts.append(QStringLiteral("/api/chart?symbol=%1&resolution=1D&days=12").arg(symbol));
    const QList<QJsonObject> dailies = testing::getJsonAll(standin, charts);
    testing::StreamClient stream(standin.wsUrl().toString() + QStringLiteral("/ws"));
    for (const QString& symbol : symbols)
        stream.send({{"type", "subscribe"}, {"channel", QStringLiteral("depth:") + symbol}});
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        const QString& symbol = symbols[i];
        SCOPED_TRACE(symbol.toStdString() + " at " + at);
        const double tick = instrumentFor(symbol).tick;
        const QJsonObject quote = quotes.value(symbol);
        ASSERT_FALSE(quote.isEmpty());
        const double last = quote.value("last").toDouble();
        const double previous = quote.value("prev_close").toDouble();
        EXPECT_NEAR(previous, stateClose(symbol, expected.previous), tick / 2) << "the quote's previous close";
        EXPECT_NEAR(quote.value("change").toDouble(), last - previous, 1e-6);
        if (expected.shut) {
            EXPECT_NEAR(last, stateClose(symbol, expected.day), tick / 2) << "a shut market's last";
        }
        const QJsonArray bars = dailies[i].value("ohlc").toArray();
        ASSERT_GE(bars.size(), 2);
        const QJsonObject today = bars.last().toObject();
        const QJsonObject before = bars[bars.size() - 2].toObject();
        EXPECT_EQ(today.value("time").toInteger(), utcMidnightS(expected.day)) << "the daily chart's last bar";
        EXPECT_NEAR(today.value("close").toDouble(), last, tick / 2) << "the last daily bar's close";
        EXPECT_NEAR(today.value("open").toDouble(), quote.value("open").toDouble(), tick / 2) << "the last daily bar's open";
        EXPECT_EQ(before.value("time").toInteger(), utcMidnightS(expected.previous)) << "the daily bar before";
        EXPECT_NEAR(before.value("close").toDouble(), previous, tick / 2) << "the daily bar before closes at the previous close";
        EXPECT_NEAR(panelChangePct(symbol, quote), quote.value("change_pct").toDouble(), 0.0011) << "the panel's change";
    }
    ASSERT_TRUE(stream.waitForFrames(QStringLiteral("depth:") + symbols.last(), 1));
    for (const QString& symbol : symbols) {
        const QList<QJsonObject> books = stream.framesOn(QStringLiteral("depth:") + symbol);
        ASSERT_FALSE(books.isEmpty()) << symbol.toStdString();
        const QJsonObject book = books.last().value("data").toObject();
        const double bid = book.value("bids").toArray().first().toObject().value("price").toDouble();
        const double ask = book.value("asks").toArray().first().toObject().value("price").toDouble();
        const double last = quotes.value(symbol).value("last").toDouble();
        const double tick = instrumentFor(symbol).tick;
        EXPECT_TRUE(bid - tick / 2 <= last && last <= ask + tick / 2)
            << symbol.toStdString() << " at " << at << ": the stream's book " << bid << "/" << ask << ", the quote " << last;
    }
}

// The world strip's change of an index, as a percent of its previous close; the quote's own
// where the strip does not show it.
std::function<double(const QString&, const QJsonObject&)> stripChange(const BackendStandin& standin)
{
    QHash<QString, double> change;
    for (const QJsonValue& value : getJson(standin, QStringLiteral("/api/panels/macro-indices")).value("indices").toArray())
        change.insert(value.toObject().value("symbol").toString(), value.toObject().value("change").toDouble());
    return [change](const QString& symbol, const QJsonObject& quote) {
        if (!change.contains(symbol))
            return quote.value("change_pct").toDouble();
        return change.value(symbol) / quote.value("prev_close").toDouble() * 100.0;
    };
}

const QDate kMonday(2026, 12, 28);
const QDate kTuesday(2026, 12, 29);
const QDate kWednesday(2026, 12, 30);
const QDate kThursday(2026, 12, 31);

// Tuesday and Wednesday on the New York clock (five hours behind UTC in December).
qint64 newYorkAt(const QDate& day, int hour, int minute)
{
    return newYorkMs(day, hour, minute);
}

// An index future trades the Globex day: from 18:00 the evening before to the 17:00 break,
// measured from the settlement at the regular close the day before, closing at the state's
// close of its day. Across the break the next day
// begins from that close; across 00:00 UTC nothing rolls; the weekend holds the last session
// and Sunday's evening opens Monday's day. Each clock asked of a fresh stand-in.
TEST(EveryClockTest, AnIndexFutureRollsItsDayAtTheGlobexBreakOnEveryRoute)
{
    const QStringList family = globexIndexFamily();
    ASSERT_GE(family.size(), 4) << "ES, NQ, YM and RTY";
    const std::pair<qint64, MarketDay> clocks[] = {
        {newYorkAt(kTuesday, 11, 0), {kTuesday, kMonday}},
        {newYorkAt(kTuesday, 16, 59), {kTuesday, kMonday}},
        {newYorkAt(kTuesday, 17, 1), {kTuesday, kMonday, true}},
        {newYorkAt(kTuesday, 18, 1), {kWednesday, kTuesday}},
        {utcMs(2026, 12, 30, 0, 1), {kWednesday, kTuesday}},
        {kSundayMs, {kThursday, kWednesday, true}},
        {newYorkAt(QDate(2027, 1, 3), 18, 30), {QDate(2027, 1, 4), kThursday}},
    };
    for (const auto& [nowMs, expected] : clocks) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        expectOneDay(*standin, family, expected, stripChange(*standin),
                     QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString());
        if (HasFatalFailure())
            return;
    }
}

// The same days in one stand-in kept running from Tuesday's session across the break, 00:00
// UTC and into Wednesday's session and its break.
TEST(EveryClockTest, ARunningIndexFutureRollsItsDayAtTheGlobexBreak)
{
    qint64 nowMs = newYorkAt(kTuesday, 11, 0);
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 0.2;
    const std::unique_ptr<BackendStandin> standin = testing::startStandin(options);
    const QStringList family = globexIndexFamily();
    const std::pair<qint64, MarketDay> clocks[] = {
        {newYorkAt(kTuesday, 11, 0), {kTuesday, kMonday}},
        {newYorkAt(kTuesday, 16, 59), {kTuesday, kMonday}},
        {newYorkAt(kTuesday, 17, 1), {kTuesday, kMonday, true}},
        {newYorkAt(kTuesday, 18, 1), {kWednesday, kTuesday}},
        {utcMs(2026, 12, 30, 0, 1), {kWednesday, kTuesday}},
        {newYorkAt(kWednesday, 11, 0), {kWednesday, kTuesday}},
        {newYorkAt(kWednesday, 17, 1), {kWednesday, kTuesday, true}},
        {newYorkAt(kWednesday, 18, 1), {kThursday, kWednesday}},
    };
    for (const auto& [atMs, expected] : clocks) {
        nowMs = atMs;
        expectOneDay(*standin, family, expected, stripChange(*standin),
                     QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString());
        if (HasFatalFailure())
            return;
    }
}

// The FX matrix's change of a currency against the dollar, in percent; a dollar-based pair
// (USD/JPY) reads the dollar's row.
std::function<double(const QString&, const QJsonObject&)> matrixChange(const BackendStandin& standin)
{
    QHash<QString, double> change;
    for (const QJsonValue& value : getJson(standin, QStringLiteral("/api/panels/fx-matrix")).value("cells").toArray()) {
        const QJsonObject cell = value.toObject();
        change.insert(cell.value("base").toString() + u'/' + cell.value("quote").toString(), cell.value("change_pct").toDouble());
    }
    return [change](const QString& symbol, const QJsonObject&) {
        const QString key = instrumentFor(symbol).key;
        const QString pair = key == QLatin1String("JPY") ? QStringLiteral("USD/JPY") : key + QStringLiteral("/USD");
        EXPECT_TRUE(change.contains(pair)) << pair.toStdString();
        return change.value(pair, 1e9);
    };
}

// Every currency pair the stand-in quotes, as the terminal names them too (EURUSD, EUR/USD and
// the chart's EURUSD=X): its day rolls at New York's 17:00, from the state's close of the
// trading day before; the daily chart, the quote and the FX matrix read one day just before
// New York's 17:00, just after it and after 00:00 UTC, asked fresh and of one stand-in kept running.
TEST(EveryClockTest, EveryCurrencyReadsOneDayAroundNewYorksFiveOClockAndMidnightUtc)
{
    const QStringList pairs = listedWhere([](const Instrument& instrument) { return instrument.kind == InstrumentClass::Currency; });
    ASSERT_GE(pairs.size(), 3);
    const std::pair<qint64, MarketDay> clocks[] = {
        {newYorkAt(kTuesday, 16, 59), {kTuesday, kMonday}},
        {newYorkAt(kTuesday, 17, 1), {kWednesday, kTuesday}},
        {utcMs(2026, 12, 30, 0, 1), {kWednesday, kTuesday}},
    };
    qint64 nowMs = newYorkAt(kTuesday, 11, 0);
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 0.5;
    const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
    quotesOf(*running, pairs);
    for (const auto& [atMs, expected] : clocks) {
        const std::string at = QDateTime::fromMSecsSinceEpoch(atMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
        const std::unique_ptr<BackendStandin> fresh = startStandinAt(atMs);
        expectOneDay(*fresh, pairs, expected, matrixChange(*fresh), at + " fresh");
        nowMs = atMs;
        expectOneDay(*running, pairs, expected, matrixChange(*running), at + " running");
        if (HasFatalFailure())
            return;
    }
    // The names the terminal gives a pair trade on its tape.
    const std::unique_ptr<BackendStandin> standin = startStandinAt(kTuesdayMs);
    const QStringList spellings{"EURUSD", "EUR/USD", "EURUSD=X", "GBPUSD", "GBP/USD", "GBPUSD=X", "USDJPY", "USD/JPY", "USDJPY=X"};
    const QHash<QString, QJsonObject> quotes = quotesOf(*standin, pairs + spellings);
    for (const QString& spelling : spellings) {
        const QString key = instrumentFor(spelling).key;
        EXPECT_TRUE(pairs.contains(key)) << spelling.toStdString() << " trades as " << key.toStdString();
        EXPECT_EQ(quotes.value(spelling).value("last"), quotes.value(key).value("last")) << spelling.toStdString();
        EXPECT_EQ(quotes.value(spelling).value("prev_close"), quotes.value(key).value("prev_close")) << spelling.toStdString();
    }
}

// symbol -> its daily chart's bars, oldest first.
QHash<QString, QJsonArray> dailyChartsOf(const BackendStandin& standin, const QStringList& symbols)
{
    QStringList paths;
    for (const QString& symbol : symbols)
        paths.append(QStringLiteral("/api/chart?symbol=%1&resolution=1D&days=12").arg(symbol));
    const QList<QJsonObject> answers = testing::getJsonAll(standin, paths);
    QHash<QString, QJsonArray> out;
    for (qsizetype i = 0; i < symbols.size(); ++i)
        out.insert(symbols[i], answers[i].value("ohlc").toArray());
    return out;
}

// One stand-in kept running from Tuesday's session through the regular close, the Globex
// break, the evening before 00:00 UTC, the night and into Wednesday's session reads what a
// stand-in started fresh at each of those moments reads: every previous close and every
// daily bar that has ended, bar for bar; and a family measured from one close moves as one.
TEST(EveryClockTest, ARunningStandinReadsEachLaterMomentAsAFreshOneDoes)
{
    qint64 nowMs = newYorkAt(kTuesday, 11, 0);
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 0.2;
    const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
    QStringList symbols = weekdaySymbols().mid(0, 100) +
                          QStringList{"ES", "SPX", "SPY", "NQ", "QQQ", "AAPL", "CL", "WTI", "VIX", "10Y", "EURUSD"};
    symbols.removeDuplicates();
    ASSERT_GT(symbols.size(), 50);
    quotesOf(*running, symbols);
    const qint64 clocks[] = {newYorkAt(kTuesday, 16, 30), newYorkAt(kTuesday, 18, 30), utcMs(2026, 12, 30, 0, 1),
                             newYorkAt(kWednesday, 11, 0)};
    for (const qint64 atMs : clocks) {
        const std::string at = QDateTime::fromMSecsSinceEpoch(atMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
        // Brought up in steps, as a session's requests bring it.
        while (nowMs < atMs) {
            nowMs = std::min(atMs, nowMs + 3'600'000);
            quotesOf(*running, {"ES", "AAPL", "CL"});
        }
        const std::unique_ptr<BackendStandin> fresh = startStandinAt(atMs);
        const QHash<QString, QJsonObject> freshQuotes = quotesOf(*fresh, symbols);
        const QHash<QString, QJsonObject> runningQuotes = quotesOf(*running, symbols);
        const QHash<QString, QJsonArray> freshDays = dailyChartsOf(*fresh, symbols);
        const QHash<QString, QJsonArray> runningDays = dailyChartsOf(*running, symbols);
        for (const QString& symbol : symbols) {
            SCOPED_TRACE(symbol.toStdString() + " at " + at);
            const QJsonObject f = freshQuotes.value(symbol);
            const QJsonObject r = runningQuotes.value(symbol);
            ASSERT_FALSE(f.isEmpty());
            ASSERT_FALSE(r.isEmpty());
            const double tick = instrumentFor(symbol).tick;
            EXPECT_NEAR(r.value("prev_close").toDouble(), f.value("prev_close").toDouble(), tick / 2) << "the previous close";
            const QJsonArray a = freshDays.value(symbol);
            const QJsonArray b = runningDays.value(symbol);
            ASSERT_GE(a.size(), 5);
            ASSERT_EQ(a.size(), b.size()) << "one daily bar a day";
            EXPECT_EQ(a.last().toObject().value("time"), b.last().toObject().value("time")) << "today's bar";
            // Every day before today has ended: one bar for it.
            for (qsizetype i = 0; i + 1 < a.size(); ++i) {
                const QJsonObject x = a[i].toObject();
                const QJsonObject y = b[i].toObject();
                for (const char* key : {"time", "open", "high", "low", "close"})
                    EXPECT_EQ(x.value(key).toDouble(), y.value(key).toDouble()) << key << " of the daily bar at " << x.value("time").toInteger();
            }
        }
        if (atMs == clocks[0]) {
            // After the regular close the future has settled where its index closed: the cash
            // index, shut at 16:00, against the future's 16:00 settlement; the fund, trading on
            // after-hours with its future, against the future's last.
            const qint64 settlesS = newYorkAt(kTuesday, 16, 0) / 1000;
            const QJsonArray settling = getJson(*fresh, QStringLiteral("/api/chart?symbol=ES&resolution=1m&from=%1&to=%2")
                                                            .arg(settlesS - 60).arg(settlesS)).value("ohlc").toArray();
            ASSERT_EQ(settling.size(), 1);
            const QJsonObject es = freshQuotes.value(QStringLiteral("ES"));
            const double settled = (settling.first().toObject().value("close").toDouble() / es.value("prev_close").toDouble() - 1) * 100;
            const std::tuple<const char*, const char*, double> pairs[] = {
                {"ES", "SPX", settled}, {"NQ", "QQQ", freshQuotes.value(QStringLiteral("NQ")).value("change_pct").toDouble()}};
            for (const auto& [future, index, a] : pairs) {
                const double b = freshQuotes.value(QLatin1String(index)).value("change_pct").toDouble();
                EXPECT_NEAR(a, b, 0.2 * std::max(std::abs(a), std::abs(b)) + 0.08) << future << " and " << index << " at " << at;
            }
        }
        if (HasFatalFailure())
            return;
    }
}

// What trades through 00:00 UTC (crude, the VIX, a yield, a currency) keeps its day to its
// own 17:00 New York: across midnight UTC each minute opens where the one before closed and
// the quote is measured from the same close, asked fresh on either side and of one stand-in
// kept running across it.
TEST(EveryClockTest, WhatTradesThroughMidnightUtcNeverGapsThere)
{
    const QStringList symbols{"CL", "WTI", "VIX", "10Y", "EURUSD"};
    const qint64 beforeMs = utcMs(2026, 12, 29, 23, 58);
    const qint64 afterMs = utcMs(2026, 12, 30, 0, 5);
    qint64 nowMs = utcMs(2026, 12, 29, 23, 50);
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 1.0;
    const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
    quotesOf(*running, symbols);
    for (; nowMs < afterMs; nowMs += 60'000)
        quotesOf(*running, symbols);
    const QHash<QString, QJsonObject> before = quotesOf(*startStandinAt(beforeMs), symbols);
    const std::unique_ptr<BackendStandin> fresh = startStandinAt(afterMs);
    const QHash<QString, QJsonObject> after = quotesOf(*fresh, symbols);
    const QHash<QString, QJsonObject> kept = quotesOf(*running, symbols);
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        const double tick = instrumentFor(symbol).tick;
        const double previous = stateClose(symbol, kTuesday);
        EXPECT_NEAR(before.value(symbol).value("prev_close").toDouble(), previous, tick / 2) << "before 00:00 UTC";
        EXPECT_NEAR(after.value(symbol).value("prev_close").toDouble(), previous, tick / 2) << "after 00:00 UTC";
        EXPECT_NEAR(kept.value(symbol).value("prev_close").toDouble(), previous, tick / 2) << "kept running";
        for (const BackendStandin* standin : {fresh.get(), running.get()}) {
            const QJsonArray bars = getJson(*standin, QStringLiteral("/api/chart?symbol=%1&resolution=1m&from=%2&to=%3")
                                                          .arg(symbol, QString::number(beforeMs / 1000 - 600),
                                                               QString::number(afterMs / 1000 - 60)))
                                        .value("ohlc").toArray();
            ASSERT_GE(bars.size(), 14);
            for (qsizetype i = 1; i < bars.size(); ++i) {
                EXPECT_NEAR(bars[i].toObject().value("open").toDouble(), bars[i - 1].toObject().value("close").toDouble(), tick / 2)
                    << "the minute at " << bars[i].toObject().value("time").toInteger();
            }
        }
    }
}

// A past day's bars at every intraday resolution lie inside that day's daily bar and end its
// regular session (its Globex day or its UTC day, for what keeps one) on the daily bar's close; and the
// day reads the same, daily bar and intraday bars, at every clock after it.
TEST(EveryClockTest, EveryResolutionOfAPastDayLiesInsideItsDailyBarAndEndsOnItsClose)
{
    const QStringList symbols{"AAPL", "SPY", "SPX", "ES", "CL", "EURUSD", "10Y", "VIX", "BTC-USD"};
    const char* const resolutions[] = {"1m", "5m", "15m", "30m", "1h"};
    const QDate days[] = {QDate(2026, 12, 24), kMonday};
    // date|symbol|resolution -> the bars of that day.
    std::map<std::string, QJsonArray> seen;
    for (const qint64 nowMs : {newYorkAt(kTuesday, 11, 0), newYorkAt(kWednesday, 19, 30), kSundayMs}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        const QHash<QString, QJsonArray> dailies = dailyChartsOf(*standin, symbols);
        for (const QString& symbol : symbols) {
            const Instrument instrument = instrumentFor(symbol);
            const bool sessionDay = keepsRegularClose(instrument) || keepsGlobexDay(instrument);
            for (const QDate& day : days) {
                QJsonObject daily;
                for (const QJsonValue& bar : dailies.value(symbol)) {
                    if (bar.toObject().value("time").toInteger() == utcMidnightS(day))
                        daily = bar.toObject();
                }
                ASSERT_FALSE(daily.isEmpty()) << symbol.toStdString() << " has a bar on " << day.toString(Qt::ISODate).toStdString();
                const std::string dayKey = day.toString(Qt::ISODate).toStdString() + '|' + symbol.toStdString();
                if (seen.count(dayKey + "|1D"))
                    EXPECT_TRUE(seen[dayKey + "|1D"] == QJsonArray{daily}) << "the daily bar moved with the clock";
                seen[dayKey + "|1D"] = QJsonArray{daily};
                // The regular session to its settlement (a half day's early; the end of the Globex
                // day for what settles there), or the whole UTC day.
                const int globexEnd = marketClassOf(instrument).hours == TradingHours::Fx ? 17 * 60 : globexDayEndMinute(day);
                const qint64 settlesS = keepsRegularClose(instrument) ? regularCloseMs(day) / 1000
                                                                      : newYorkMs(day, globexEnd / 60, globexEnd % 60) / 1000;
                const qint64 fromS = sessionDay ? newYorkMs(day, 9, 30) / 1000 : utcMidnightS(day);
                const qint64 toS = sessionDay ? settlesS : utcMidnightS(day) + 86'400;
                for (const char* resolution : resolutions) {
                    SCOPED_TRACE(dayKey + '|' + resolution);
                    const QJsonArray bars =
                        getJson(*standin, QStringLiteral("/api/chart?symbol=%1&resolution=%2&from=%3&to=%4")
                                              .arg(symbol, QLatin1String(resolution), QString::number(fromS), QString::number(toS)))
                            .value("ohlc").toArray();
                    ASSERT_FALSE(bars.isEmpty());
                    for (const QJsonValue& value : bars) {
                        const QJsonObject bar = value.toObject();
                        EXPECT_LE(bar.value("high").toDouble(), daily.value("high").toDouble()) << bar.value("time").toInteger();
                        EXPECT_GE(bar.value("low").toDouble(), daily.value("low").toDouble()) << bar.value("time").toInteger();
                    }
                    EXPECT_EQ(bars.last().toObject().value("close").toDouble(), daily.value("close").toDouble()) << "the close";
                    const std::string key = dayKey + '|' + resolution;
                    if (seen.count(key))
                        EXPECT_TRUE(seen[key] == bars) << "the bars moved with the clock";
                    seen[key] = bars;
                }
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// A stand-in kept running quotes today as one begun at that moment quotes it, for every kind of
// market, through the regular close, New York's 17:00, 00:00 UTC and the next regular open: the
// same previous close and open, and a last, high and low on the state's path of the day (at most
// the path's move since the running tape's newest print apart), not on a walk of its own.
TEST(EveryClockTest, ARunningStandinQuotesTodayAsAFreshOneDoes)
{
    const QStringList symbols{"AAPL", "SPY", "SPX", "ES", "CL", "VIX", "10Y", "EURUSD", "BTC-USD"};
    qint64 nowMs = newYorkAt(kTuesday, 11, 0);
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 5.0;
    const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
    quotesOf(*running, symbols);
    const qint64 clocks[] = {newYorkAt(kTuesday, 15, 40), newYorkAt(kTuesday, 16, 20), newYorkAt(kTuesday, 17, 10),
                             utcMs(2026, 12, 30, 0, 10), newYorkAt(kWednesday, 9, 50)};
    for (const qint64 atMs : clocks) {
        const std::string at = QDateTime::fromMSecsSinceEpoch(atMs, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
        while (nowMs < atMs) {
            nowMs = std::min(atMs, nowMs + 20 * 60'000);
            quotesOf(*running, {symbols.first()});
        }
        const std::unique_ptr<BackendStandin> fresh = startStandinAt(atMs);
        const QHash<QString, QJsonObject> freshQuotes = quotesOf(*fresh, symbols);
        const QHash<QString, QJsonObject> runningQuotes = quotesOf(*running, symbols);
        const QHash<QString, QJsonArray> freshDays = dailyChartsOf(*fresh, symbols);
        const QHash<QString, QJsonArray> runningDays = dailyChartsOf(*running, symbols);
        for (const QString& symbol : symbols) {
            SCOPED_TRACE(symbol.toStdString() + " at " + at);
            const double tick = instrumentFor(symbol).tick;
            const QJsonObject f = freshQuotes.value(symbol);
            const QJsonObject r = runningQuotes.value(symbol);
            ASSERT_FALSE(f.isEmpty());
            ASSERT_FALSE(r.isEmpty());
            for (const char* key : {"prev_close", "open"})
                EXPECT_NEAR(r.value(key).toDouble(), f.value(key).toDouble(), tick / 2) << key;
            for (const char* key : {"last", "high", "low"})
                EXPECT_NEAR(r.value(key).toDouble(), f.value(key).toDouble(), 1.5 * tick) << key;
            ASSERT_FALSE(freshDays.value(symbol).isEmpty());
            ASSERT_FALSE(runningDays.value(symbol).isEmpty());
            const QJsonObject a = freshDays.value(symbol).last().toObject();
            const QJsonObject b = runningDays.value(symbol).last().toObject();
            EXPECT_EQ(a.value("time"), b.value("time")) << "today's daily bar";
            EXPECT_NEAR(b.value("open").toDouble(), a.value("open").toDouble(), tick / 2) << "today's open";
            for (const char* key : {"high", "low", "close"})
                EXPECT_NEAR(b.value(key).toDouble(), a.value(key).toDouble(), 1.5 * tick) << key << " of today's daily bar";
        }
        if (HasFatalFailure())
            return;
    }
}

// The bars of `resolution` of a symbol opening in [fromS, toS).
QJsonArray barsOf(const BackendStandin& standin, const QString& symbol, const char* resolution, qint64 fromS, qint64 toS)
{
    return getJson(standin, QStringLiteral("/api/chart?symbol=%1&resolution=%2&from=%3&to=%4")
                                .arg(symbol, QLatin1String(resolution), QString::number(fromS), QString::number(toS)))
        .value("ohlc").toArray();
}

void expectSameBars(const QJsonArray& expected, const QJsonArray& actual, const std::string& what)
{
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        for (const char* key : {"time", "open", "high", "low", "close"})
            EXPECT_EQ(expected[i].toObject().value(key).toDouble(), actual[i].toObject().value(key).toDouble())
                << what << ": " << key << " of the bar at " << expected[i].toObject().value("time").toInteger();
    }
}

// A stand-in kept running from Tuesday's session to Thursday's printed Wednesday itself: that day
// reads, at every resolution the chart takes, what a stand-in begun on Thursday reads, inside
// Wednesday's daily bar and ending on its close; each daily bar is the one its date fixes, and
// every bar longer than a day is made of the daily bars it holds (the first one's open, the
// highest high, the lowest low, the last one's close), a week's opening on its Monday.
TEST(EveryClockTest, EveryResolutionOfADayARunningStandinPrintedIsTheStatesDay)
{
    const QStringList symbols{"AAPL", "SPX", "ES", "CL", "EURUSD", "VIX", "BTC-USD"};
    const qint64 startMs = newYorkAt(kTuesday, 11, 0);
    const qint64 endMs = newYorkAt(kThursday, 11, 0);
    qint64 nowMs = startMs;
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 1.0;
    const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
    const std::unique_ptr<BackendStandin> before = startStandinAt(startMs);
    const QHash<QString, QJsonArray> daysBefore = dailyChartsOf(*before, symbols);
    quotesOf(*running, symbols);
    while (nowMs < endMs) {
        nowMs = std::min(endMs, nowMs + 3'600'000);
        quotesOf(*running, {symbols.first()});
    }
    const std::unique_ptr<BackendStandin> after = startStandinAt(endMs);
    const QHash<QString, QJsonArray> daysAfter = dailyChartsOf(*after, symbols);
    const QHash<QString, QJsonArray> daysRunning = dailyChartsOf(*running, symbols);
    const std::pair<const char*, qint64> intraday[] = {{"1m", 60},      {"5m", 300},        {"15m", 900},  {"30m", 1800},
                                                       {"1h", 3600},    {"90m", 5400},      {"2h", 7200},  {"3h", 10'800},
                                                       {"4h", 14'400}};
    const std::pair<const char*, qint64> longer[] = {{"2D", 2 * 86'400}, {"3D", 3 * 86'400}, {"1W", 7 * 86'400},
                                                     {"2W", 14 * 86'400}, {"25h", 25 * 3600}, {"1500m", 1500 * 60},
                                                     {"1MN", 0}};
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        const Instrument instrument = instrumentFor(symbol);
        // Every day that has ended reads one bar at every clock after it.
        const QJsonArray& ran = daysRunning.value(symbol);
        const QJsonArray& later = daysAfter.value(symbol);
        ASSERT_GE(later.size(), 5);
        QJsonArray endedRunning;
        QJsonArray endedLater;
        for (qsizetype i = 0; i + 1 < later.size(); ++i)
            endedLater.append(later[i]);
        for (qsizetype i = 0; i + 1 < ran.size(); ++i)
            endedRunning.append(ran[i]);
        expectSameBars(endedLater, endedRunning, "the ended daily bars, running and begun after");
        for (const QJsonValue& bar : daysBefore.value(symbol)) {
            const qint64 timeS = bar.toObject().value("time").toInteger();
            if (timeS >= utcMidnightS(kTuesday))
                continue;
            const auto same = std::find_if(later.begin(), later.end(), [&](const QJsonValue& v) { return v.toObject().value("time").toInteger() == timeS; });
            if (same != later.end())
                expectSameBars(QJsonArray{bar}, QJsonArray{*same}, "a daily bar before Tuesday, begun then and after");
        }
        QJsonObject wednesday;
        for (const QJsonValue& bar : later) {
            if (bar.toObject().value("time").toInteger() == utcMidnightS(kWednesday))
                wednesday = bar.toObject();
        }
        ASSERT_FALSE(wednesday.isEmpty());
        const bool sessionDay = keepsRegularClose(instrument) || keepsGlobexDay(instrument);
        const qint64 fromS = sessionDay ? newYorkMs(kWednesday, 9, 30) / 1000 : utcMidnightS(kWednesday);
        const int settlesHour = keepsRegularClose(instrument) ? 16 : 17;
        const qint64 toS = sessionDay ? newYorkMs(kWednesday, settlesHour, 0) / 1000 : utcMidnightS(kWednesday) + 86'400;
        for (const auto& [resolution, seconds] : intraday) {
            SCOPED_TRACE(resolution);
            const QJsonArray bars = barsOf(*running, symbol, resolution, fromS, toS);
            ASSERT_FALSE(bars.isEmpty());
            expectSameBars(barsOf(*after, symbol, resolution, fromS, toS), bars, "Wednesday, running and begun after");
            // A bar that runs on past the close holds the evening or the next day.
            if (toS % seconds != 0)
                continue;
            for (const QJsonValue& value : bars) {
                EXPECT_LE(value.toObject().value("high").toDouble(), wednesday.value("high").toDouble());
                EXPECT_GE(value.toObject().value("low").toDouble(), wednesday.value("low").toDouble());
            }
            EXPECT_EQ(bars.last().toObject().value("close").toDouble(), wednesday.value("close").toDouble()) << "the close";
        }
        // Asked without a window, the newest weeks and months end with the current ones.
        for (const auto& [resolution, opensS] : {std::pair{"1W", utcMidnightS(QDate(2026, 12, 28))},
                                                 std::pair{"1MN", utcMidnightS(QDate(2026, 12, 1))}}) {
            const QJsonArray newest = getJson(*running, QStringLiteral("/api/chart?symbol=%1&resolution=%2").arg(symbol, QLatin1String(resolution)))
                                          .value("ohlc").toArray();
            ASSERT_GT(newest.size(), 12) << resolution;
            EXPECT_EQ(newest.last().toObject().value("time").toInteger(), opensS) << resolution;
        }
        // Long bars of the last weeks, of each stand-in, from its own daily bars.
        const qint64 longFromS = utcMidnightS(kThursday.addDays(-70));
        const qint64 longToS = utcMidnightS(kThursday.addDays(1));
        for (const BackendStandin* standin : {running.get(), after.get()}) {
            const QJsonArray days = barsOf(*standin, symbol, "1D", longFromS - 30 * 86'400, longToS + 86'400);
            for (const auto& [resolution, seconds] : longer) {
                SCOPED_TRACE(resolution);
                const QJsonArray bars = barsOf(*standin, symbol, resolution, longFromS, longToS);
                ASSERT_GE(bars.size(), 2);
                for (qsizetype i = 0; i < bars.size(); ++i) {
                    const QJsonObject bar = bars[i].toObject();
                    const qint64 openS = bar.value("time").toInteger();
                    const QDate openDay = QDateTime::fromSecsSinceEpoch(openS, QTimeZone::utc()).date();
                    // A month's bar (no fixed length) runs to the first of the next.
                    const qint64 endS = seconds > 0 ? openS + seconds : utcMidnightS(openDay.addMonths(1));
                    if (seconds == 0) {
                        EXPECT_EQ(openDay.day(), 1) << openS;
                    }
                    if (seconds % (7 * 86'400) == 0 && seconds > 0) {
                        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(openS, QTimeZone::utc()).date().dayOfWeek(), 1) << openS;
                    }
                    QJsonObject made;
                    for (const QJsonValue& value : days) {
                        const QJsonObject day = value.toObject();
                        const qint64 dayS = day.value("time").toInteger();
                        if (dayS < openS || dayS >= endS)
                            continue;
                        if (made.isEmpty()) {
                            made = day;
                            made.insert("time", openS);
                            continue;
                        }
                        made.insert("high", std::max(made.value("high").toDouble(), day.value("high").toDouble()));
                        made.insert("low", std::min(made.value("low").toDouble(), day.value("low").toDouble()));
                        made.insert("close", day.value("close"));
                    }
                    ASSERT_FALSE(made.isEmpty()) << "a bar without a day at " << openS;
                    expectSameBars(QJsonArray{made}, QJsonArray{bar}, "a bar made of its days");
                }
            }
        }
        if (HasFatalFailure())
            return;
    }
}

// Every date an answer carries (its keys ending in "date", "trigger", and its series' dates).
QList<QPair<QString, QDate>> datesOf(const QJsonObject& answer)
{
    QList<QPair<QString, QString>> texts;
    collectDates(answer, QString(), texts);
    std::function<void(const QJsonValue&)> sparks = [&](const QJsonValue& value) {
        if (value.isArray()) {
            for (const QJsonValue& element : value.toArray())
                sparks(element);
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            for (const QJsonValue& date : object.value(QStringLiteral("spark_dates")).toArray())
                texts.append({QStringLiteral("spark_dates"), date.toString()});
            for (auto it = object.begin(); it != object.end(); ++it)
                sparks(it.value());
        }
    };
    sparks(answer);
    QList<QPair<QString, QDate>> out;
    for (const auto& [key, text] : texts) {
        const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
        if (day.isValid())
            out.append({key, day});
    }
    return out;
}

// The bond market's records (auctions, repo and reverse repo operations, settlements, the NY
// Fed's daily rates) skip Columbus Day and Veterans Day, when the exchanges trade but the bond
// market is shut; weekly options expire on the trading day before a shut Friday.
TEST(EveryClockTest, EachCalendarKeepsItsOwnMarketsClosedDays)
{
    const QDate columbus(2026, 10, 12);
    const QDate veterans(2026, 11, 11);
    ASSERT_FALSE(isExchangeClosed(columbus));
    ASSERT_FALSE(isExchangeClosed(veterans));
    // The rates panels' settlements, auctions and operations, and the NY Fed's rates.
    const QStringList paths = ratesPanelPaths() + QStringList{"/api/panels/sofr", "/api/panels/funding-plumbing-table"};
    for (const qint64 nowMs : {utcMs(2026, 10, 14, 15, 0), utcMs(2026, 11, 13, 15, 0)}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        const QList<QJsonObject> answers = testing::getJsonAll(*standin, paths);
        int bondDays = 0;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            for (const auto& [key, day] : datesOf(answers[i])) {
                EXPECT_NE(day, columbus) << paths[i].toStdString() << ' ' << key.toStdString();
                EXPECT_NE(day, veterans) << paths[i].toStdString() << ' ' << key.toStdString();
                bondDays += day.daysTo(QDate(2026, 10, 9)) == 0 || day.daysTo(QDate(2026, 11, 10)) == 0 ? 1 : 0;
            }
        }
        EXPECT_GT(bondDays, 10) << "the days either side are dated";
    }

    const std::unique_ptr<BackendStandin> standin = startStandinAt(utcMs(2026, 12, 20, 15, 0));
    QStringList expiries;
    for (const QJsonValue& expiry : getJson(*standin, QStringLiteral("/api/panels/options-chain?symbol=SPY")).value("expiries").toArray())
        expiries.append(expiry.toString());
    EXPECT_FALSE(expiries.contains(QStringLiteral("2026-12-25")));
    EXPECT_FALSE(expiries.contains(QStringLiteral("2027-01-01")));
    EXPECT_TRUE(expiries.contains(QStringLiteral("2026-12-24"))) << expiries.join(u' ').toStdString();
    EXPECT_TRUE(expiries.contains(QStringLiteral("2026-12-31"))) << expiries.join(u' ').toStdString();
    const QByteArray pinRisk = QJsonDocument(getJson(*standin, QStringLiteral("/api/panels/pin-risk-table?symbol=SPY"))).toJson();
    EXPECT_FALSE(pinRisk.contains("Dec 25"));
    EXPECT_FALSE(pinRisk.contains("Jan 01"));
    EXPECT_TRUE(pinRisk.contains("Dec 24"));
}

// In New York's evening, after 19:00 and before 00:00 UTC has become its midnight, no filing,
// insider trade or dated tape carries tomorrow's date; and an insider's trade, an analyst's
// target and a headline are priced from nothing after the clock.
TEST(EveryClockTest, NothingIsDatedOrPricedAfterTheClockInNewYork)
{
    const qint64 eveningMs = newYorkAt(kTuesday, 19, 30);
    ASSERT_EQ(QDateTime::fromMSecsSinceEpoch(eveningMs, QTimeZone::utc()).date(), kWednesday);
    QStringList paths = datedEventPaths() + datedFilingPaths();
    for (const char* symbol : {"AAPL", "TSLA", "MSFT"}) {
        paths.append(QStringLiteral("/api/panels/insider-activity?symbol=%1").arg(QLatin1String(symbol)));
        paths.append(QStringLiteral("/api/panels/analyst-ratings?symbol=%1").arg(QLatin1String(symbol)));
    }
    {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(eveningMs);
        const QList<QJsonObject> answers = testing::getJsonAll(*standin, paths);
        int dated = 0;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            for (const auto& [key, day] : datesOf(answers[i])) {
                ++dated;
                EXPECT_LE(day, kTuesday) << paths[i].toStdString() << ' ' << key.toStdString();
            }
        }
        EXPECT_GT(dated, 50);
    }
    // In Tuesday's session a trade or a target dated Tuesday is priced at Monday's close, the
    // last one made; the same at every later clock.
    for (const qint64 nowMs : {newYorkAt(kTuesday, 11, 0), newYorkAt(kWednesday, 11, 0)}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(nowMs);
        for (const char* symbol : {"AAPL", "TSLA", "MSFT", "NVDA", "AMZN", "META"}) {
            const QJsonObject insiders = getJson(*standin, QStringLiteral("/api/panels/insider-activity?symbol=%1").arg(QLatin1String(symbol)));
            for (const QJsonValue& value : insiders.value("events").toArray()) {
                const QJsonObject event = value.toObject();
                if (!event.contains("value_usd"))
                    continue;
                const QDate day = QDate::fromString(event.value("tx_date").toString(), Qt::ISODate);
                const double price = event.value("value_usd").toDouble() / std::abs(event.value("shares").toDouble());
                const double before = stateClose(QLatin1String(symbol), openDayBefore(day));
                EXPECT_NEAR(price, before, 0.011 * before) << symbol << " on " << day.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

// A headline's move is where its symbol stood at the headline's minute: a stand-in started then
// quotes that move.
TEST(EveryClockTest, AHeadlinesMoveIsItsSymbolsMoveAtItsMinute)
{
    const qint64 nowMs = newYorkAt(kTuesday, 15, 0);
    const QJsonObject news = getJson(*startStandinAt(nowMs), QStringLiteral("/api/news"));
    int checked = 0;
    for (const QJsonValue& value : news.value("headlines").toArray()) {
        const QJsonObject item = value.toObject();
        static const QRegularExpression percent(QStringLiteral("([0-9]+\\.[0-9])%"));
        const QRegularExpressionMatch match = percent.match(item.value("summary").toString());
        const QJsonArray symbols = item.value("symbols").toArray();
        if (!match.hasMatch() || symbols.isEmpty())
            continue;
        const QString symbol = symbols.first().toString();
        const qint64 atMs = QDateTime::fromString(item.value("time").toString(), Qt::ISODate).toMSecsSinceEpoch();
        const QJsonObject quote = quotesOf(*startStandinAt(atMs), {symbol}).value(symbol);
        EXPECT_NEAR(match.captured(1).toDouble(), std::abs(quote.value("change_pct").toDouble()), 0.051)
            << symbol.toStdString() << " at " << item.value("time").toString().toStdString() << ": "
            << item.value("summary").toString().toStdString();
        if (++checked == 8)
            break;
    }
    EXPECT_GE(checked, 4);
}

// date -> the daily chart's bar of a symbol, over `days` days.
std::map<QDate, QJsonObject> yearOfBars(const BackendStandin& standin, const QString& symbol, int days = 400)
{
    std::map<QDate, QJsonObject> out;
    for (const QJsonValue& bar :
         getJson(standin, QStringLiteral("/api/chart?symbol=%1&resolution=1D&days=%2").arg(symbol).arg(days)).value("ohlc").toArray())
        out[QDateTime::fromSecsSinceEpoch(bar.toObject().value("time").toInteger(), QTimeZone::utc()).date()] = bar.toObject();
    return out;
}

// Related markets price one another on every date: heating oil is crude plus its crack; each
// real yield is its nominal yield less a breakeven that stays a breakeven; Cboe's VIX file and
// the VIX chart read one bar for a date.
TEST(EveryClockTest, RelatedMarketsPriceOneAnotherOnEveryDate)
{
    const std::unique_ptr<BackendStandin> standin = startStandinAt(kTuesdayMs);
    // Ten years of days.
    const std::map<QDate, QJsonObject> crude = yearOfBars(*standin, QStringLiteral("CL"), 3650);
    const std::map<QDate, QJsonObject> heatingOil = yearOfBars(*standin, QStringLiteral("HO"), 3650);
    int days = 0;
    for (const auto& [day, bar] : heatingOil) {
        if (!crude.count(day) || day >= kTuesday)
            continue;
        ++days;
        const double crack = bar.value("close").toDouble() * 42.0 - crude.at(day).value("close").toDouble();
        EXPECT_TRUE(crack >= 8.0 && crack <= 70.0) << "heating oil's crack " << crack << " on " << day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_GT(days, 2400);

    // The 10-year breakeven the real yield implies, date by date, and their daily moves.
    const QJsonObject real = getJson(*standin, QStringLiteral("/api/panels/real-yield-10y"));
    const std::map<QDate, QJsonObject> nominal = yearOfBars(*standin, QStringLiteral("10Y"));
    const QJsonArray reals = real.value("spark").toArray();
    const QJsonArray dates = real.value("spark_dates").toArray();
    ASSERT_EQ(reals.size(), dates.size());
    std::vector<std::pair<double, double>> moves;
    double lastReal = 0;
    double lastNominal = 0;
    for (qsizetype i = 0; i < dates.size(); ++i) {
        const QDate day = QDate::fromString(dates[i].toString(), Qt::ISODate);
        if (!nominal.count(day))
            continue;
        const double r = reals[i].toDouble();
        const double n = nominal.at(day).value("close").toDouble();
        EXPECT_TRUE(n - r >= 1.2 && n - r <= 3.5) << "the 10-year breakeven " << n - r << " on " << day.toString(Qt::ISODate).toStdString();
        if (lastNominal != 0)
            moves.push_back({r - lastReal, n - lastNominal});
        lastReal = r;
        lastNominal = n;
    }
    ASSERT_GT(moves.size(), 150u);
    double sxy = 0, sxx = 0, syy = 0;
    for (const auto& [dr, dn] : moves) {
        sxy += dr * dn;
        sxx += dr * dr;
        syy += dn * dn;
    }
    EXPECT_GT(sxy / std::sqrt(sxx * syy), 0.5) << "real yields move with the nominal ones";
    for (const QJsonValue& value : getJson(*standin, QStringLiteral("/api/panels/tips-breakeven")).value("rows").toArray()) {
        const QJsonObject row = value.toObject();
        const double breakeven = row.value("breakeven").toDouble();
        EXPECT_TRUE(breakeven >= 1.2 && breakeven <= 3.5) << row.value("tenor").toString().toStdString() << ' ' << breakeven;
        EXPECT_NEAR(row.value("nominal").toDouble() - row.value("real").toDouble(), breakeven, 0.0101);
    }

    testing::HttpClient http;
    const testing::Response file =
        http.get(testing::endpoint(*standin, QStringLiteral("/api/global/us_indices/daily_prices/VIX_History.csv")));
    ASSERT_EQ(file.status, 200);
    const std::map<QDate, QJsonObject> vix = yearOfBars(*standin, QStringLiteral("VIX"));
    int rows = 0;
    for (const QByteArray& line : file.body.trimmed().split('\n').mid(1)) {
        const QStringList cells = QString::fromLatin1(line).split(u',');
        ASSERT_EQ(cells.size(), 5);
        const QDate day = QDate::fromString(cells[0], QStringLiteral("MM/dd/yyyy"));
        if (day >= kTuesday || !vix.count(day))
            continue;
        ++rows;
        const QJsonObject bar = vix.at(day);
        const char* keys[] = {"open", "high", "low", "close"};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(cells[k + 1].toDouble(), bar.value(keys[k]).toDouble(), 0.0051) << keys[k] << " on " << cells[0].toStdString();
    }
    EXPECT_GT(rows, 50);
}

// "route|date|its words" -> its numbers, of every dated record of an answer: an object in a list
// that carries a date.
void collectDatedRecords(const QString& route, const QJsonValue& value, std::map<QString, QString>& out)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            const QJsonObject record = element.toObject();
            QString date;
            QString words;
            QString numbers;
            for (auto it = record.begin(); it != record.end(); ++it) {
                if (it.key().endsWith(QLatin1String("date")) && it.value().isString())
                    date = it.value().toString();
                else if (it.value().isString())
                    words += it.key() + u'=' + it.value().toString() + u' ';
                else if (it.value().isDouble())
                    numbers += it.key() + u'=' + QString::number(it.value().toDouble()) + u' ';
            }
            if (!date.isEmpty())
                out[route + u'|' + date + u'|' + words] += numbers;
            collectDatedRecords(route, element, out);
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectDatedRecords(route, it.value(), out);
    }
}

std::map<QString, QString> ratesPanelRecords(const BackendStandin& standin, const QString& query)
{
    QStringList paths = ratesPanelPaths();
    for (QString& path : paths)
        path += query;
    const QList<QJsonObject> answers = testing::getJsonAll(standin, paths);
    std::map<QString, QString> out;
    for (qsizetype i = 0; i < paths.size(); ++i)
        collectDatedRecords(ratesPanelPaths()[i], answers[i], out);
    return out;
}

// Every dated record of the rates panels (auctions, reverse repo and buyback operations) reads
// one set of numbers for its date: fresh on Wednesday, in one stand-in kept running from then to
// the Sunday after, and fresh on that Sunday; and a symbol added to these market-wide panels
// changes none of their numbers.
TEST(EveryClockTest, EveryRatesRecordReadsOneNumberForItsDateAtEveryClock)
{
    qint64 nowMs = kWednesdayMs;
    StandinOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    options.sessionClockMs = nowMs;
    options.printsPerSecond = 0.2;
    const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
    const std::map<QString, QString> fresh[] = {ratesPanelRecords(*startStandinAt(kWednesdayMs), QString()),
                                                ratesPanelRecords(*startStandinAt(kNextSundayMs), QString())};
    ratesPanelRecords(*running, QString());
    nowMs = kNextSundayMs;
    const std::map<QString, QString> later = ratesPanelRecords(*running, QString());
    int shared = 0;
    for (const auto& [key, numbers] : fresh[0]) {
        const auto other = fresh[1].find(key);
        if (other == fresh[1].end())
            continue;
        ++shared;
        EXPECT_EQ(other->second.toStdString(), numbers.toStdString()) << key.toStdString();
        EXPECT_EQ(later.at(key).toStdString(), numbers.toStdString()) << key.toStdString() << " kept running";
    }
    EXPECT_GT(shared, 40);
    const std::unique_ptr<BackendStandin> standin = startStandinAt(kWednesdayMs);
    const std::map<QString, QString> plain = ratesPanelRecords(*standin, QString());
    std::map<QString, QString> asked;
    for (const auto& [key, numbers] : ratesPanelRecords(*standin, QStringLiteral("?symbol=AAPL")))
        asked[key] = numbers;
    EXPECT_TRUE(plain == asked) << "a symbol changes a market-wide panel";
    QStringList paths = ratesPanelPaths();
    const QList<QJsonObject> without = testing::getJsonAll(*standin, paths);
    for (QString& path : paths)
        path += QStringLiteral("?symbol=AAPL");
    const QList<QJsonObject> with = testing::getJsonAll(*standin, paths);
    for (qsizetype i = 0; i < paths.size(); ++i)
        EXPECT_EQ(with[i], without[i]) << paths[i].toStdString();
}

// A listed company's coming report keeps its date, its time of day and its estimate whenever the
// calendar is asked: on Tuesday, on Wednesday and two weeks on; it does not report "today" every day.
TEST(EveryClockTest, AListedCompanysReportReadsTheSameAtEveryClock)
{
    std::map<QString, QString> seen;
    for (const qint64 nowMs : {kTuesdayMs, kWednesdayMs, kTwoWeeksOnMs}) {
        int listed = 0;
        for (const QJsonValue& value : getJson(*startStandinAt(nowMs), QStringLiteral("/api/panels/earnings-calendar")).value("entries").toArray()) {
            const QJsonObject entry = value.toObject();
            const QString symbol = entry.value("symbol").toString();
            if (!standinCompanyFor(symbol))
                continue;
            ++listed;
            const QString report = entry.value("report_date").toString() + u' ' + entry.value("time_of_day").toString() + u' ' +
                                   QString::number(entry.value("eps_estimate").toDouble()) + u' ' +
                                   QString::number(entry.value("implied_move").toDouble());
            if (seen.count(symbol))
                EXPECT_EQ(seen[symbol].toStdString(), report.toStdString()) << symbol.toStdString() << " at " << nowMs;
            seen[symbol] = report;
        }
        EXPECT_GT(listed, 10);
    }
}

}  // namespace
}  // namespace veltrane::standin

namespace veltrane::standin {
namespace {

QStringList everyRoutePath(BackendStandin& standin)
{
    return testing::everyGetPath(standin);
}

// The query every route is asked with: a stock for the routes that need one, a daily chart.
constexpr char kEveryRouteQuery[] = "?symbol=AAPL&resolution=1D";

bool isDateLike(const QJsonValue& value);

// A CSV file's rows as records of its header's fields: numbers as numbers, a US date
// ("12/29/2026", "12/29/2026 14:05:00") as its ISO form, so a file's rows are held to the rule
// of every other dated record.
QJsonArray csvRecords(const QByteArray& body)
{
    static const QRegularExpression usDate(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})(.*)$"));
    const auto cells = [](const QString& line) {
        QStringList out;
        for (QString cell : line.split(u','))
            out << cell.remove(u'"').trimmed();
        return out;
    };
    QStringList lines = QString::fromUtf8(body).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    const QStringList header = cells(lines.takeFirst());
    QJsonArray records;
    for (const QString& line : lines) {
        const QStringList row = cells(line);
        QJsonObject record;
        for (qsizetype i = 0; i < std::min(header.size(), row.size()); ++i) {
            bool number = false;
            const double value = row[i].toDouble(&number);
            const QRegularExpressionMatch date = usDate.match(row[i]);
            record.insert(header[i], number ? QJsonValue(value)
                                     : date.hasMatch() ? QJsonValue(date.captured(3) + u'-' + date.captured(1) + u'-' + date.captured(2) + date.captured(4))
                                                       : QJsonValue(row[i]));
        }
        records.append(record);
    }
    return records;
}

// The answers of many paths and queries at once, each its JSON document, a CSV file's rows as
// an array of records (none for any other body).
QList<QJsonDocument> documentsOf(const BackendStandin& standin, const QStringList& pathsAndQueries)
{
    QList<QJsonDocument> out;
    for (const testing::Response& response : testing::getAll(standin, pathsAndQueries)) {
        const bool ok = response.status == 200;
        const bool csv = response.header("Content-Type").startsWith("text/csv");
        out.append(!ok ? QJsonDocument() : csv ? QJsonDocument(csvRecords(response.body)) : QJsonDocument::fromJson(response.body));
    }
    return out;
}

bool isDateLike(const QJsonValue& value)
{
    // A day (a file's "2026_12_29" and "20261229" too, a wire's "12-29"), a month, or a fiscal
    // quarter's label.
    static const QRegularExpression date(QStringLiteral(
        "^(\\d{4}[-_]\\d{2}([-_]\\d{2})?([T ]\\d{2}:\\d{2}(:\\d{2})?)?|20\\d{6}$|\\d{2}-\\d{2}$|Q[1-4] \\d{4}|FY ?\\d{4})"));
    return value.isString() && date.match(value.toString()).hasMatch();
}

// A count of days from now, the clock itself, a company's size at today's close, or the
// analysts' consensus against it: these follow the clock by what they are.
bool countsFromTheClock(const QString& where)
{
    static const QSet<QString> kOfTheClock = {QStringLiteral("as_of_ms"),    QStringLiteral("market_cap_usd"),
                                              QStringLiteral("last_price"),  QStringLiteral("target_mean"),
                                              QStringLiteral("target_high"), QStringLiteral("target_low")};
    const QString key = where.section(u'.', -1).section(u'[', 0, 0);
    return key == QLatin1String("days") || key.startsWith(QLatin1String("days_")) || kOfTheClock.contains(key);
}

bool carriesADate(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    return std::any_of(object.begin(), object.end(), [](const QJsonValueConstRef field) { return isDateLike(field); });
}

void collectEveryDatedRecord(const QString& where, const QJsonValue& value, std::map<QString, QString>& out);

// A dated record's words and numbers, through the parts of it that carry no date of their own;
// a part that does is a record of its own.
void flattenRecord(const QString& where, const QString& prefix, const QJsonValue& value, QString& words, QString& numbers,
                   std::map<QString, QString>& out)
{
    if (value.isString()) {
        words += prefix + u'=' + value.toString() + u' ';
    } else if (value.isDouble()) {
        if (!countsFromTheClock(prefix))
            numbers += prefix + u'=' + QString::number(value.toDouble(), 'g', 10) + u' ';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (carriesADate(array[i]))
                collectEveryDatedRecord(where + u'/' + prefix, array[i], out);
            else
                flattenRecord(where, prefix + u'[' + QString::number(i) + u']', array[i], words, numbers, out);
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (carriesADate(it.value()))
                collectEveryDatedRecord(where + u'/' + prefix + u'.' + it.key(), it.value(), out);
            else
                flattenRecord(where, prefix + u'.' + it.key(), it.value(), words, numbers, out);
        }
    }
}

// "route#where|its dates and words" -> its numbers, of every object anywhere in an answer that
// carries a date-like field.
void collectEveryDatedRecord(const QString& where, const QJsonValue& value, std::map<QString, QString>& out)
{
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectEveryDatedRecord(where, element, out);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject record = value.toObject();
    if (!carriesADate(value)) {
        for (auto it = record.begin(); it != record.end(); ++it)
            collectEveryDatedRecord(where + u'/' + it.key(), it.value(), out);
        return;
    }
    QString words;
    QString numbers;
    flattenRecord(where, QString(), value, words, numbers, out);
    out[where + u'|' + words] += numbers;
}

// Every date-like string of an answer, and every number with where it sits.
void collectDatesAndNumbers(const QString& where, const QJsonValue& value, QStringList& dates, QString& numbers)
{
    if (isDateLike(value)) {
        dates.append(value.toString());
    } else if (value.isDouble()) {
        if (!countsFromTheClock(where))
            numbers += where + u'=' + QString::number(value.toDouble(), 'g', 10) + u' ';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            collectDatesAndNumbers(where + u'[' + QString::number(i) + u']', array[i], dates, numbers);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectDatesAndNumbers(where + u'.' + it.key(), it.value(), dates, numbers);
    }
}

// The routes that refuse the plain query: what each asks for instead, the days it names in its
// query rather than in its answer (a recorded session of the market monitor, as it lists them).
QStringList dayQueriesOf(const BackendStandin& standin)
{
    QStringList queries{QStringLiteral("/api/panels/board?list=1")};
    const QJsonObject listed = getJson(standin, QStringLiteral("/api/panels/market-monitor?list=1"));
    const QJsonArray sessions = listed.value(QStringLiteral("sessions")).toArray();
    for (const QJsonValue& session : sessions) {
        if (queries.size() > 6)
            break;
        for (const char* window : {"", "&from=0&to=60000"})
            queries << QStringLiteral("/api/panels/market-monitor?date=") + session.toString() + QLatin1String(window);
    }
    return queries;
}

// Every dated record of one stand-in at one clock: by its dates and words ("route#where|words"),
// its numbers; and by its place in the answer with its dates left out ("route#where|words#n",
// the n-th of that shape), its dates and its numbers.
struct DatedAnswers {
    std::map<QString, QString> byDate;
    std::map<QString, std::pair<QString, QString>> byPlace;
};

// A record's words with every date in them as "<date>", and its dates.
std::pair<QString, QString> withoutDates(const QString& words)
{
    static const QRegularExpression date(
        QStringLiteral("=(\\d{4}[-_]\\d{2}([-_]\\d{2})?([T ]\\d{2}:\\d{2}(:\\d{2})?)?|20\\d{6}(?= )|\\d{2}-\\d{2}(?= )|Q[1-4] \\d{4}|FY ?\\d{4})"));
    QString dates;
    for (const QRegularExpressionMatch& match : date.globalMatch(words))
        dates += match.captured(1) + u' ';
    return {QString(words).replace(date, QStringLiteral("=<date>")), dates};
}

DatedAnswers everyDatedRecord(const BackendStandin& standin, const QStringList& paths, const QStringList& dayQueries)
{
    QStringList asked;
    for (const QString& path : paths)
        asked << path + QLatin1String(kEveryRouteQuery);
    const QList<QJsonDocument> documents = documentsOf(standin, asked + dayQueries);
    DatedAnswers out;
    for (qsizetype i = 0; i < dayQueries.size(); ++i) {
        const QJsonDocument& document = documents[paths.size() + i];
        QStringList dates;
        QString numbers;
        collectDatesAndNumbers(QString(), document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), dates, numbers);
        out.byDate[dayQueries[i].section(u'?', 0, 0) + QStringLiteral("#asked|") + dayQueries[i]] = numbers;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QJsonDocument& document = documents[i];
        const QJsonValue answer = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        std::map<QString, QString> records;
        collectEveryDatedRecord(paths[i] + u'#', answer, records);
        std::map<QString, int> shapes;
        for (const auto& [key, numbers] : records) {
            out.byDate[key] = numbers;
            const auto [shape, dates] = withoutDates(key);
            out.byPlace[shape + u'#' + QString::number(shapes[shape]++)] = {dates, numbers};
        }
        // An answer that lists the same dates at two clocks reads the same numbers for them, however
        // it lays them out (a table of quarters beside its rows of values).
        QStringList dates;
        QString numbers;
        collectDatesAndNumbers(QString(), answer, dates, numbers);
        if (!dates.isEmpty()) {
            out.byDate[paths[i] + QStringLiteral("#whole|") + dates.join(u',')] = numbers;
            out.byPlace[paths[i] + QStringLiteral("#whole")] = {dates.join(u','), numbers};
        }
    }
    return out;
}

// Figures that say something of their date: three numbers at least, not all one value (a
// count, a flag or a held rate may well read the same on another date).
bool tellsItsDate(const QString& numbers)
{
    QSet<QString> values;
    int count = 0;
    for (const QString& field : numbers.split(u' ', Qt::SkipEmptyParts)) {
        values.insert(field.section(u'=', -1));
        ++count;
    }
    return count >= 3 && values.size() >= 2;
}

// The routes whose dated records still read other numbers at another clock, each named for what
// moves: they are left to mend, and every other route must hold.
const QSet<QString> kRoutesStillMovingWithTheClock = {
};

// A month on from the Tuesday, past the middle of the month: a new month's figures are out.
const qint64 kMonthOnMs = utcMs(2027, 2, 2, 16, 0);

// Every dated record of every route reads one set of numbers for its date and its words, and
// no record reads its figures under another date: fresh at a Tuesday, the Wednesday and the
// Sunday after, two weeks and a month on, and in stand-ins kept running from one of those
// moments to another.
TEST(EveryClockTest, EveryDatedRecordOfEveryRouteReadsOneNumberAtEveryClock)
{
    std::map<QString, std::pair<int, QString>> moving;  // route -> records that moved, the first
    const auto moved = [&moving](const QString& route, const QString& what) {
        auto& [count, first] = moving[route];
        if (count++ == 0)
            first = what;
    };
    std::set<QString> compared;
    QStringList paths;
    QStringList dayQueries;
    {
        const std::unique_ptr<BackendStandin> first = startStandinAt(kTuesdayMs);
        paths = everyRoutePath(*first);
        dayQueries = dayQueriesOf(*first);
    }
    ASSERT_GT(paths.size(), 200);
    struct Asked {
        QString how;
        qint64 atMs;
        DatedAnswers records;
    };
    std::vector<Asked> answers;
    for (const qint64 clockMs : {kTuesdayMs, kWednesdayMs, kNextSundayMs, kTwoWeeksOnMs, kMonthOnMs})
        answers.push_back({QStringLiteral("fresh at %1").arg(clockMs), clockMs, everyDatedRecord(*startStandinAt(clockMs), paths, dayQueries)});
    for (const auto& [fromMs, toMs] : {std::pair{kWednesdayMs, kNextSundayMs}, std::pair{kTuesdayMs, kTwoWeeksOnMs}}) {
        qint64 nowMs = fromMs;
        StandinOptions options;
        options.clockMs = [&nowMs] { return nowMs; };
        options.sessionClockMs = nowMs;
        options.printsPerSecond = 0.2;
        const std::unique_ptr<BackendStandin> running = testing::startStandin(options);
        everyDatedRecord(*running, paths, dayQueries);
        nowMs = toMs;
        answers.push_back({QStringLiteral("running from %1 to %2").arg(fromMs).arg(toMs), toMs, everyDatedRecord(*running, paths, dayQueries)});
    }
    for (std::size_t a = 0; a < answers.size(); ++a) {
        for (std::size_t b = a + 1; b < answers.size(); ++b) {
            // A running stand-in against a fresh one at the same moment is the running test's.
            if (answers[a].atMs == answers[b].atMs)
                continue;
            const QString clocks = QStringLiteral(" (%1 / %2)").arg(answers[a].how, answers[b].how);
            const DatedAnswers& first = answers[a].records;
            const DatedAnswers& second = answers[b].records;
            // An answer's whole layout is held only where it looks back: one listing dates to
            // come (an option chain's expiries) is priced from its moment.
            const QString earlier =
                QDateTime::fromMSecsSinceEpoch(std::min(answers[a].atMs, answers[b].atMs), QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd"));
            const auto looksAhead = [&earlier](const QString& key) {
                if (!key.contains(QLatin1String("#whole|")))
                    return false;
                const QStringList dates = key.section(u'|', 1).split(u',');
                return std::any_of(dates.begin(), dates.end(), [&earlier](const QString& date) { return date.left(10) > earlier; });
            };
            for (const auto& [key, numbers] : first.byDate) {
                const auto found = second.byDate.find(key);
                if (found == second.byDate.end() || looksAhead(key))
                    continue;
                compared.insert(key.section(u'#', 0, 0));
                if (found->second != numbers)
                    moved(key.section(u'#', 0, 0), key + QStringLiteral(" : ") + numbers + QStringLiteral(" / ") + found->second + clocks);
            }
            // A figure of one date is not served again under another. A route whose figures
            // moved to later dates reads so in many of its records; one record that happens to
            // repeat its numbers a week later is chance.
            std::map<QString, std::tuple<int, int, QString>> redatedOf;  // route -> asked again, the same, the first
            std::set<QString> wholeAgain;  // routes whose whole answer reads the same under other dates
            for (const auto& [key, datesAndNumbers] : first.byPlace) {
                const auto found = second.byPlace.find(key);
                if (found == second.byPlace.end() || found->second.first == datesAndNumbers.first || !tellsItsDate(datesAndNumbers.second))
                    continue;
                auto& [redated, same, what] = redatedOf[key.section(u'#', 0, 0)];
                ++redated;
                if (found->second.second == datesAndNumbers.second && key.endsWith(QLatin1String("#whole")))
                    wholeAgain.insert(key.section(u'#', 0, 0));
                if (found->second.second == datesAndNumbers.second && same++ == 0)
                    what = key + QStringLiteral(" : the same ") + datesAndNumbers.second + QStringLiteral("on ") + datesAndNumbers.first +
                           QStringLiteral("/ ") + found->second.first + clocks;
            }
            for (const auto& [route, redated] : redatedOf) {
                const auto& [count, same, what] = redated;
                if (wholeAgain.count(route) || (same >= 2 && same * 4 >= count))
                    moved(route, what);
            }
        }
    }
    for (const auto& [route, what] : moving) {
        if (!kRoutesStillMovingWithTheClock.contains(route))
            ADD_FAILURE() << route.toStdString() << ": " << what.first << " records, first " << what.second.toStdString();
    }
    for (const QString& route : kRoutesStillMovingWithTheClock)
        EXPECT_TRUE(moving.count(route)) << route.toStdString() << " holds now: take it off the list";
    EXPECT_GT(compared.size(), 150u);
}

// The routes whose answers still follow a query item they do not read.
const QSet<QString> kRoutesStillDrawingFromTheQuery = {
};

// A query item no route reads changes no answer: what a route draws follows what it is asked,
// not how the query is spelled.
TEST(EveryClockTest, AQueryItemNoRouteReadsChangesNoAnswer)
{
    const std::unique_ptr<BackendStandin> standin = startStandinAt(kWednesdayMs);
    const QStringList paths = everyRoutePath(*standin);
    QStringList plain;
    QStringList padded;
    for (const QString& path : paths) {
        plain << path + QLatin1String(kEveryRouteQuery);
        padded << path + QLatin1String(kEveryRouteQuery) + QLatin1String("&unread=1");
    }
    const QList<QJsonDocument> without = documentsOf(*standin, plain);
    const QList<QJsonDocument> with = documentsOf(*standin, padded);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const bool differs = with[i] != without[i];
        if (kRoutesStillDrawingFromTheQuery.contains(paths[i]))
            EXPECT_TRUE(differs) << paths[i].toStdString() << " holds now: take it off the list";
        else
            EXPECT_FALSE(differs) << paths[i].toStdString();
    }
}

}  // namespace
}  // namespace veltrane::standin

namespace veltrane::standin {
namespace {

// The yield curve's weekly 2s10s carries no dates: a week later every week stands one place
// further back, so the oldest weeks, before the tenors' own histories, must read as they did.
TEST(EveryClockTest, TheCurvesOlderWeeklySpreadsReadTheSameAWeekLater)
{
    const auto history = [](int64_t clockMs) {
        const QJsonObject curve = testing::getJson(*testing::startStandinAt(clockMs), QStringLiteral("/api/panels/yield-curve"));
        return curve.value(QStringLiteral("spread_history")).toArray();
    };
    // Two Tuesdays with no holiday of the bond market between them.
    const int64_t tuesday = QDateTime(QDate(2026, 9, 15), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch();
    const QJsonArray before = history(tuesday);
    const QJsonArray after = history(tuesday + 7 * 86'400'000LL);
    ASSERT_EQ(before.size(), 78);
    ASSERT_EQ(after.size(), 78);
    for (int w = 0; w < 12; ++w)
        EXPECT_DOUBLE_EQ(after[w].toDouble(), before[w + 1].toDouble()) << "week " << w;
}

// An index future's daily open is fixed once for its day: the quote's open through the day and
// the daily bar of that day, asked in its session, after its settlement and the day after.
TEST(EveryClockTest, AnIndexFuturesDailyOpenIsFixedOnceForItsDay)
{
    const QStringList family = globexIndexFamily();
    std::map<std::string, double> opens;
    for (const qint64 atMs : {newYorkAt(kTuesday, 3, 0), newYorkAt(kTuesday, 11, 0), newYorkAt(kTuesday, 16, 30),
                              newYorkAt(kWednesday, 11, 0), kSundayMs}) {
        const std::unique_ptr<BackendStandin> standin = startStandinAt(atMs);
        const QHash<QString, QJsonArray> dailies = dailyChartsOf(*standin, family);
        const QHash<QString, QJsonObject> quotes = quotesOf(*standin, family);
        for (const QString& symbol : family) {
            SCOPED_TRACE(symbol.toStdString() + " at " + std::to_string(atMs));
            double open = 0;
            for (const QJsonValue& bar : dailies.value(symbol)) {
                if (bar.toObject().value("time").toInteger() == utcMidnightS(kTuesday))
                    open = bar.toObject().value("open").toDouble();
            }
            ASSERT_NE(open, 0);
            if (newYorkDate(atMs) == kTuesday) {
                EXPECT_EQ(quotes.value(symbol).value("open").toDouble(), open) << "the quote's open";
            }
            const auto [seen, fresh] = opens.emplace(symbol.toStdString(), open);
            EXPECT_EQ(seen->second, open) << "Tuesday's open moved";
        }
    }
}


// The exchanges' half days (the day after Thanksgiving, 24 December, 3 July) end early: the
// regular session and a cash index at 13:00, a stock's after-hours at 17:00, the index futures
// at 13:15, each settling at 13:00 on the state's close; a full day beside them keeps its hours.
TEST(EveryClockTest, AHalfDayEndsEachSessionEarly)
{
    struct Case {
        QDate day;
        int regularEnd;     // New York minutes
        int afterHoursEnd;
        int globexEnd;
    };
    const Case cases[] = {
        {QDate(2026, 12, 24), 13 * 60, 17 * 60, 13 * 60 + 15},
        {QDate(2026, 11, 27), 13 * 60, 17 * 60, 13 * 60 + 15},
        {QDate(2025, 7, 3), 13 * 60, 17 * 60, 13 * 60 + 15},
        {QDate(2026, 12, 23), 16 * 60, 20 * 60, 17 * 60},
    };
    const std::unique_ptr<BackendStandin> standin = startStandinAt(kTuesdayMs);
    for (const Case& c : cases) {
        ASSERT_EQ(isHalfDay(c.day), c.regularEnd != 16 * 60) << c.day.toString(Qt::ISODate).toStdString();
        // Each market's last minute, and the end of the window asked (before the evening's Globex day).
        const std::tuple<const char*, int, int> markets[] = {
            {"SPX", c.regularEnd, 20}, {"AAPL", c.afterHoursEnd, 20}, {"ES", c.globexEnd, 18}};
        for (const auto& [symbol, endMinute, untilHour] : markets) {
            SCOPED_TRACE(std::string(symbol) + " on " + c.day.toString(Qt::ISODate).toStdString());
            const QJsonArray bars = getJson(*standin, QStringLiteral("/api/chart?symbol=%1&resolution=1m&from=%2&to=%3")
                                                          .arg(QLatin1String(symbol), QString::number(newYorkAt(c.day, 9, 30) / 1000),
                                                               QString::number(newYorkAt(c.day, untilHour, 0) / 1000)))
                                        .value("ohlc").toArray();
            ASSERT_FALSE(bars.isEmpty());
            EXPECT_EQ(bars.last().toObject().value("time").toInteger(), newYorkAt(c.day, endMinute / 60, endMinute % 60) / 1000 - 60)
                << "the day's last minute";
            const qint64 settlesS = newYorkAt(c.day, c.regularEnd / 60, 0) / 1000 - 60;
            const auto settling = std::find_if(bars.begin(), bars.end(), [&](const QJsonValue& bar) {
                return bar.toObject().value("time").toInteger() == settlesS;
            });
            ASSERT_NE(settling, bars.end());
            EXPECT_NEAR(settling->toObject().value("close").toDouble(), stateClose(QLatin1String(symbol), c.day),
                        instrumentFor(QLatin1String(symbol)).tick / 2)
                << "the regular close";
        }
    }
}


// The Treasury's daily statement reads one set of figures for its record day at every clock:
// its debt, its cash balance and the change are the record day's, however late they are asked.
TEST(EveryClockTest, TheTreasurysDailyStatementIsFixedByItsRecordDay)
{
    std::map<QString, QJsonObject> byRecordDay;
    int repeated = 0;
    for (const qint64 atMs : {utcMs(2026, 12, 29, 13, 0), utcMs(2026, 12, 29, 21, 0), utcMs(2026, 12, 30, 3, 0),
                              utcMs(2026, 12, 30, 13, 0), utcMs(2026, 12, 31, 13, 0), utcMs(2027, 1, 1, 15, 0), kSundayMs,
                              utcMs(2027, 1, 4, 13, 0)}) {
        QJsonObject fiscal = getJson(*startStandinAt(atMs), QStringLiteral("/api/panels/treasury-fiscal"));
        ASSERT_FALSE(fiscal.isEmpty());
        const QString recordDay = fiscal.value("debt_record_date").toString();
        EXPECT_EQ(fiscal.value("tga_date").toString(), recordDay);
        const auto [seen, fresh] = byRecordDay.emplace(recordDay, fiscal);
        if (fresh)
            continue;
        ++repeated;
        for (const char* key : {"total_debt_usd", "debt_held_public_usd", "intragov_usd", "tga_balance_b", "tga_prev_b", "tga_change_b"})
            EXPECT_EQ(seen->second.value(key), fiscal.value(key)) << key << " of " << recordDay.toStdString() << " asked at " << atMs;
    }
    EXPECT_GE(repeated, 2) << "some clocks share a record day";
    // Each statement's previous balance is the statement before's balance.
    int followed = 0;
    for (auto it = byRecordDay.begin(); std::next(it) != byRecordDay.end(); ++it) {
        const QDate laterDay = QDate::fromString(std::next(it)->first, Qt::ISODate);
        if (bondDayOnOrBefore(laterDay.addDays(-1)) != QDate::fromString(it->first, Qt::ISODate))
            continue;
        ++followed;
        const QJsonObject& later = std::next(it)->second;
        EXPECT_EQ(later.value("tga_prev_b").toDouble(), it->second.value("tga_balance_b").toDouble())
            << "the balance before " << std::next(it)->first.toStdString();
        EXPECT_NEAR(later.value("tga_change_b").toDouble(),
                    later.value("tga_balance_b").toDouble() - later.value("tga_prev_b").toDouble(), 0.11);
    }
    EXPECT_GE(followed, 3);
}

} // namespace
} // namespace veltrane::standin
