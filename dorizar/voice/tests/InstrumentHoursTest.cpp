// Each instrument's session by its own exchange's hours, read on that exchange's clock.
#include "voice/InstrumentHours.h"

#include "marketdata/InstrumentCatalogue.h"
#include "voice/ExchangeCalendar.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A wall-clock moment in a zone of the time-zone database, so the test's clock is not the
// arithmetic under test.
int64_t at(const char* zone, int year, int month, int day, int hour, int minute)
{
    const QDateTime local(QDate(year, month, day), QTime(hour, minute), QTimeZone(zone));
    EXPECT_TRUE(local.isValid()) << zone;
    return local.toSecsSinceEpoch();
}

constexpr char kChicago[] = "America/Chicago";
constexpr char kFrankfurt[] = "Europe/Berlin";
constexpr char kNewYork[] = "America/New_York";

TEST(InstrumentHoursTest, EachInstrumentKeepsItsOwnExchangesHoursBreaksAndHolidays)
{
    struct Case {
        const char* name;
        const char* symbol;
        int64_t moment;
        SessionPhase phase;
    };
    const Case cases[] = {
        {"corn before its break", "ZC", at(kChicago, 2027, 1, 5, 7, 44), SessionGlobex},
        {"corn on its midday break", "ZC", at(kChicago, 2027, 1, 5, 8, 0), SessionClosed},
        {"a corn contract on the break", "ZCH7", at(kChicago, 2027, 1, 5, 8, 29), SessionClosed},
        {"soybeans' day session", "ZS", at(kChicago, 2027, 1, 5, 8, 30), SessionRth},
        {"wheat after its close", "ZW", at(kChicago, 2027, 1, 5, 13, 20), SessionClosed},
        {"corn's evening opens the next day", "ZC", at(kChicago, 2027, 1, 5, 19, 0), SessionGlobex},
        {"corn on Sunday evening before its open", "ZC", at(kChicago, 2027, 1, 3, 18, 30), SessionClosed},
        {"corn on a US holiday", "ZC", at(kChicago, 2027, 1, 18, 10, 0), SessionClosed},
        {"lean hogs' day session", "HE", at(kChicago, 2027, 1, 5, 10, 0), SessionRth},
        {"lean hogs overnight", "HE", at(kChicago, 2027, 1, 5, 3, 0), SessionClosed},
        {"the DAX future late in its day", "FDAX", at(kFrankfurt, 2027, 1, 5, 21, 30), SessionPost},
        {"the DAX future after its close", "FDAX", at(kFrankfurt, 2027, 1, 5, 22, 30), SessionClosed},
        {"the DAX future at its open", "FDAXH7", at(kFrankfurt, 2027, 1, 5, 1, 10), SessionPre},
        {"the DAX future before its open", "FDAX", at(kFrankfurt, 2027, 1, 5, 1, 9), SessionClosed},
        {"the Stoxx future in the cash hours", "FESX", at(kFrankfurt, 2027, 1, 5, 9, 0), SessionRth},
        {"the DAX future while New York has summer time and Frankfurt not", "FDAX",
         at(kFrankfurt, 2027, 3, 16, 21, 59), SessionPost},
        {"the DAX future after its close in summer time", "FDAX", at(kFrankfurt, 2027, 7, 6, 22, 30), SessionClosed},
        {"the DAX future on Good Friday", "FDAX", at(kFrankfurt, 2027, 3, 26, 10, 0), SessionClosed},
        {"the DAX future on Easter Monday", "FDAX", at(kFrankfurt, 2027, 3, 29, 10, 0), SessionClosed},
        {"the DAX future on US Thanksgiving", "FDAX", at(kFrankfurt, 2027, 11, 25, 10, 0), SessionRth},
        {"the DAX future on a Saturday", "FDAX", at(kFrankfurt, 2027, 1, 9, 10, 0), SessionClosed},
        {"the S&P future on its daily break", "ES", at(kChicago, 2027, 1, 5, 16, 30), SessionClosed},
        {"the S&P future overnight", "ES", at(kNewYork, 2027, 1, 5, 3, 48), SessionGlobex},
        {"crude on Sunday before its open", "CL", at(kChicago, 2027, 1, 10, 16, 59), SessionClosed},
        {"crude on Sunday evening", "CL", at(kChicago, 2027, 1, 10, 17, 0), SessionGlobex},
        {"the perpetual on a Sunday", "BTC-PERP", at(kNewYork, 2027, 1, 10, 12, 0), SessionRth},
        {"the perpetual in the futures' break", "ETH-PERP", at(kChicago, 2027, 1, 5, 16, 30), SessionRth},
        {"a stock in its pre-market", "AAPL", at(kNewYork, 2027, 1, 5, 4, 1), SessionPre},
        {"a stock on a Sunday", "AAPL", at(kNewYork, 2027, 1, 10, 12, 0), SessionClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString symbol = QString::fromLatin1(c.symbol);
        EXPECT_EQ(QString(sessionPhaseName(instrumentSessionAt(symbol, c.moment))).toStdString(),
                  QString(sessionPhaseName(c.phase)).toStdString());
        EXPECT_EQ(instrumentTradesAt(symbol, c.moment), c.phase != SessionClosed);
    }
}

TEST(InstrumentHoursTest, HistoryWhileShutEndsWhereTheInstrumentsOwnSessionEnded)
{
    struct Case {
        const char* name;
        const char* symbol;
        int64_t moment;
        int64_t end;
    };
    const Case cases[] = {
        {"the perpetual on a Saturday", "BTC-PERP", at(kNewYork, 2027, 1, 9, 12, 0), at(kNewYork, 2027, 1, 9, 12, 0)},
        {"the S&P future on a Saturday", "ES", at(kNewYork, 2027, 1, 9, 12, 0), at(kNewYork, 2027, 1, 8, 17, 0)},
        {"the DAX future after its close", "FDAX", at(kFrankfurt, 2027, 1, 5, 23, 0), at(kFrankfurt, 2027, 1, 5, 22, 0)},
        {"the DAX future on a Saturday", "FDAX", at(kFrankfurt, 2027, 1, 9, 9, 0), at(kFrankfurt, 2027, 1, 8, 22, 0)},
        {"the DAX future while it trades", "FDAX", at(kFrankfurt, 2027, 1, 5, 10, 0), at(kFrankfurt, 2027, 1, 5, 10, 0)},
        {"corn on its midday break", "ZC", at(kChicago, 2027, 1, 5, 8, 10), at(kChicago, 2027, 1, 5, 7, 45)},
        {"a stock on a Saturday", "AAPL", at(kNewYork, 2027, 1, 9, 12, 0), at(kNewYork, 2027, 1, 8, 20, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(instrumentLastSessionEndMs(QString::fromLatin1(c.symbol), c.moment * 1000),
                                                 QTimeZone::utc())
                      .toString(Qt::ISODate)
                      .toStdString(),
                  QDateTime::fromSecsSinceEpoch(c.end, QTimeZone::utc()).toString(Qt::ISODate).toStdString());
    }
}

TEST(InstrumentHoursTest, EurexKeepsItsOwnHolidays)
{
    struct Case {
        int year, month, day;
        bool holiday;
    };
    const Case cases[] = {
        {2027, 1, 1, true},   {2027, 3, 26, true},  {2027, 3, 29, true},  {2027, 5, 1, true},
        {2027, 12, 24, true}, {2027, 12, 31, true}, {2024, 3, 29, true},  {2024, 4, 1, true},
        {2027, 11, 25, false}, {2027, 7, 5, false}, {2027, 3, 25, false}, {2027, 3, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        EXPECT_EQ(isEurexHoliday(c.year, c.month, c.day), c.holiday);
    }
}

} // namespace
} // namespace veltrane
