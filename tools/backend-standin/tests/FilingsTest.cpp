#include "StandinTestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;

// Selects which members a table's answer must carry. A new value needs a case both in keptBy and
// in the switch of the first test.
enum class Table { Filings, Activist, Awards, Trials };

struct TablePath {
    const char* path;
    Table table;
};

// An entry added here is picked up by several tests at once: row checks, repeatability, and either
// the order of amounts (Awards) or the weekend and holiday check (the rest).
constexpr TablePath kTablePaths[] = {
    {"/api/panels/going-private", Table::Filings},       {"/api/panels/late-filers", Table::Filings},
    {"/api/panels/tender-offers", Table::Filings},       {"/api/panels/passive-stakes", Table::Filings},
    {"/api/panels/drug-shortages", Table::Filings},      {"/api/panels/tariff-tape", Table::Filings},
    {"/api/panels/buyback-filings", Table::Filings},     {"/api/panels/spinoff-filings", Table::Filings},
    {"/api/panels/bond-issuance", Table::Filings},       {"/api/panels/bankruptcy-filings", Table::Filings},
    {"/api/panels/restatement-filings", Table::Filings}, {"/api/panels/going-concern", Table::Filings},
    {"/api/panels/material-weakness", Table::Filings},   {"/api/panels/activist-stakes", Table::Activist},
    {"/api/panels/federal-contracts", Table::Awards},    {"/api/panels/defense-contracts", Table::Awards},
    {"/api/panels/federal-grants", Table::Awards},       {"/api/panels/nasa-contracts", Table::Awards},
    {"/api/panels/transport-contracts", Table::Awards},  {"/api/panels/homeland-contracts", Table::Awards},
    {"/api/panels/health-contracts", Table::Awards},     {"/api/panels/trial-setbacks", Table::Trials},
};

// The tables of the panels still to be built: the array their reader walks, the member
// without which it drops an element, and how many elements fill the panel.
struct ListPath {
    const char* pathAndQuery;
    const char* array;
    // Empty when the member named by array is a JSON object and not a list; then rows is not used
    // either.
    const char* keptBy;
    // A minimum: a longer list passes too.
    int rows;
};

constexpr ListPath kListPaths[] = {
    {"/api/panels/catalysts", "events", "company", 20},
    {"/api/panels/central-banks", "speeches", "topic", 20},
    {"/api/panels/regulatory", "items", "title", 20},
    {"/api/panels/prediction-markets", "contracts", "title", 20},
    {"/api/panels/wiki-buzz?symbol=NVDA", "series", "date", 60},
    {"/api/panels/fda-catalysts", "events", "company", 20},
    {"/api/panels/intel-screen", "signals", "symbol", 20},
    {"/api/panels/earnings-calendar", "entries", "symbol", 30},
    {"/api/panels/corp-actions-feed", "rows", "action", 20},
    {"/api/panels/ipo-pipeline", "rows", "company", 20},
    {"/api/calendar", "events", "event", 5},
    {"/api/panels/insider-activity?symbol=AAPL", "events", "insider_name", 20},
    {"/api/panels/analyst-ratings?symbol=NVDA", "changes", "firm", 20},
    {"/api/panels/fund-holdings", "funds", "cik", 20},
    {"/api/panels/corporate-blueprint?symbol=NVDA", "subsidiaries", "name", 10},
    {"/api/panels/company-relationships?symbol=NVDA", "mentions", "name", 6},
    {"/api/panels/financials?symbol=AAPL", "rows", "key", 13},
    {"/api/panels/capital-returns?symbol=AAPL", "buybacks", "period", 12},
    {"/api/panels/stock-scorecard?symbol=META", "history", "label", 5},
    {"/api/panels/peer-comparison?symbol=NVDA&limit=10", "peers", "symbol", 10},
    {"/api/panels/stock-screener?screen=&sort=revenue&dir=desc&limit=120", "rows", "ticker", 120},
    {"/api/panels/filing-diff?symbol=TSLA", "riskFactors", "", 0},
};

bool hasControlCharacters(const QByteArray& body)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC2 would be -62 and count as
    // below 0x20. Line feeds and tabs count as control characters, so the JSON must come
    // unindented; an escaped \n inside a string is two printable characters and passes.
    return std::any_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The answer at `path`, checked for what every table must be: found, and its text free of
// control characters and of middle dots sent as Latin-1.
QJsonObject tableAnswer(HttpClient& http, const BackendStandin& standin, const QString& path)
{
    const testing::Response response = http.get(endpoint(standin, path));
    EXPECT_EQ(response.status, 200);
    EXPECT_FALSE(hasControlCharacters(response.body));
    // A middle dot is C2 B7 in UTF-8. If those bytes are taken for Latin-1 and encoded again they
    // become C3 82 C2 B7, so C3 82 gives the mistake away.
    EXPECT_FALSE(response.body.contains("\xc3\x82")) << "a middle dot sent as Latin-1";
    return response.json();
}

// The member a row cannot do without, as its reader drops the row when it is empty.
const char* keptBy(Table table)
{
    switch (table) {
    case Table::Filings: return "detail";
    case Table::Activist: return "activist";
    case Table::Awards: return "recipient";
    case Table::Trials: return "sponsor";
    }
    // Reached only by a value outside the enum; the switch has no default.
    return "";
}

TEST(FilingsReplyTest, EveryTapeListsEnoughRowsOnRecentBusinessDaysNewestFirst)
{
    // 2024-06-30 is a Sunday: the newest filing can be Friday the 28th at the latest.
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    // Has to name the same day as testing::kStartMs, or the date limits below shift.
    const QDate today(2024, 6, 30);
    HttpClient http;
    for (const TablePath& c : kTablePaths) {
        SCOPED_TRACE(c.path);
        const QJsonObject answer = tableAnswer(http, *standin, QString::fromLatin1(c.path));
        const QJsonArray rows = answer.value("rows").toArray();
        // Also guarantees that rows.first() further down has a row to return.
        ASSERT_GE(rows.size(), 20);
        // ISO dates sort as text in date order, so strings are enough for comparing. This start
        // value is later than any real row, which lets the first row pass.
        QString newer = QStringLiteral("9999-12-31");
        for (const QJsonValue& value : rows) {
            const QJsonObject row = value.toObject();
            EXPECT_FALSE(row.value(keptBy(c.table)).toString().trimmed().isEmpty());
            // Award rows get no date checks here; they are ordered by amount, which
            // TheLargestAwardsComeFirst tests.
            if (c.table == Table::Awards)
                continue;
            const QString date = row.value("date").toString();
            const QDate day = QDate::fromString(date, Qt::ISODate);
            ASSERT_TRUE(day.isValid()) << date.toStdString();
            // Qt numbers the days from Monday as 1, so 5 is Friday.
            EXPECT_LE(day.dayOfWeek(), 5);
            EXPECT_LE(day, today);
            // Ninety days before 2024-06-30 is 2024-04-01, the oldest date allowed.
            EXPECT_GE(day, today.addDays(-90));
            // Equal dates are fine: several rows may share a day.
            EXPECT_LE(date, newer);
            newer = date;
        }
        switch (c.table) {
        case Table::Filings:
            EXPECT_FALSE(answer.value("hero_label").toString().isEmpty());
            EXPECT_FALSE(answer.value("sub").toString().isEmpty());
            // The Filings tables carry the same counts as the Activist one, so they go through its
            // checks as well.
            [[fallthrough]];
        case Table::Activist: {
            const int fresh = int(std::count_if(rows.begin(), rows.end(), [](const QJsonValue& row) {
                return row.toObject().value("is_new").toBool();
            }));
            // toBool() turns a missing member into false, so without this check a table lacking
            // is_new could still agree with a new_count of 0.
            EXPECT_TRUE(rows.first().toObject().value("is_new").isBool());
            // The default of -1 makes a missing count fail; 0 would match a table with no new
            // rows.
            EXPECT_EQ(answer.value("new_count").toInt(-1), fresh);
            EXPECT_EQ(answer.value("total_count").toInt(-1), rows.size());
            break;
        }
        case Table::Awards:
            EXPECT_TRUE(answer.value("hero_str").toString().startsWith(QLatin1Char('$')));
            EXPECT_TRUE(rows.first().toObject().value("amount_str").toString().startsWith(QLatin1Char('$')));
            break;
        case Table::Trials: {
            // Counts rows, not phases: a row whose phase reads "P2/P3" adds one.
            const int late = int(std::count_if(rows.begin(), rows.end(), [](const QJsonValue& row) {
                const QString phase = row.toObject().value("phase").toString();
                return phase.contains(QLatin1String("P2")) || phase.contains(QLatin1String("P3")) ||
                       phase.contains(QLatin1String("P4"));
            }));
            EXPECT_EQ(answer.value("count").toInt(-1), rows.size());
            EXPECT_EQ(answer.value("phase_late").toInt(-1), late);
            break;
        }
        }
    }
}

TEST(FilingsReplyTest, EveryEventCompanyAndOwnershipTableFillsItsPanel)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    HttpClient http;
    for (const ListPath& c : kListPaths) {
        SCOPED_TRACE(c.pathAndQuery);
        const QJsonObject answer = tableAnswer(http, *standin, QString::fromLatin1(c.pathAndQuery));
        EXPECT_FALSE(answer.contains("error"));
        // True when the string is empty, as its first character is then the terminator.
        if (!*c.keptBy) {
            EXPECT_TRUE(answer.value(c.array).isObject());
            continue;
        }
        const QJsonArray rows = answer.value(c.array).toArray();
        // EXPECT_GE lets the loop below still run on a short table, so rows with an empty member
        // are reported as well.
        EXPECT_GE(rows.size(), c.rows);
        for (const QJsonValue& row : rows)
            EXPECT_FALSE(row.toObject().value(c.keptBy).toString().isEmpty());
    }
}

// Compares whole bodies byte for byte, so member order and number formatting must repeat too, not
// just the values. The first server is the reference for the other four, each of which differs
// from it in one thing: a minute, the seed, a day or 92 days.
TEST(FilingsReplyTest, TheSameSeedAndDayGiveTheSameTablesAndAnotherSeedOrDayOthers)
{
    const std::unique_ptr<BackendStandin> first = testing::startStandinAt(testing::kStartMs);
    const std::unique_ptr<BackendStandin> second = testing::startStandinAt(testing::kStartMs + 60'000);
    const std::unique_ptr<BackendStandin> reseeded = testing::startStandinAt(testing::kStartMs, 7);
    const std::unique_ptr<BackendStandin> nextDay = testing::startStandinAt(testing::kStartMs + 86'400'000);
    // The LL suffix is needed: 92 days are 7,948,800,000 ms, beyond a 32-bit int. Counted from
    // 2024-06-30 they lead to 2024-09-30.
    const std::unique_ptr<BackendStandin> nextQuarter = testing::startStandinAt(testing::kStartMs + 92 * 86'400'000LL);
    HttpClient http;
    QStringList paths;
    for (const TablePath& c : kTablePaths)
        paths.append(QString::fromLatin1(c.path));
    for (const ListPath& c : kListPaths)
        paths.append(QString::fromLatin1(c.pathAndQuery));
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray body = http.get(endpoint(*first, path)).body;
        // A minute later must change nothing, so no answer may carry the time of the request.
        EXPECT_EQ(http.get(endpoint(*second, path)).body, body);
        // The release calendar is a schedule: the seed draws none of its dates.
        if (path != QLatin1String("/api/calendar")) {
            EXPECT_NE(http.get(endpoint(*reseeded, path)).body, body);
        }
        // A quarter's 13F reports stand until the next quarter's are in, and so do a company's
        // filed quarters; a fiscal year's screened filers stand the year.
        const bool filedForAQuarter = path.startsWith(QLatin1String("/api/panels/fund-holdings")) ||
                                      path.startsWith(QLatin1String("/api/panels/financials")) ||
                                      path.startsWith(QLatin1String("/api/panels/capital-returns"));
        // Three cases follow: tables that hold for a quarter and must have changed after 92 days,
        // the screener, which must merely hold overnight, and the rest, which must change from one
        // day to the next.
        if (filedForAQuarter) {
            EXPECT_EQ(http.get(endpoint(*nextDay, path)).body, body);
            EXPECT_NE(http.get(endpoint(*nextQuarter, path)).body, body);
        } else if (path.startsWith(QLatin1String("/api/panels/stock-screener"))) {
            EXPECT_EQ(http.get(endpoint(*nextDay, path)).body, body);
        } else {
            EXPECT_NE(http.get(endpoint(*nextDay, path)).body, body);
        }
    }
}

TEST(FilingsReplyTest, TheLargestAwardsComeFirst)
{
    const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(testing::kStartMs);
    HttpClient http;
    // Turns an amount as shown into a number: "$1.25B" gives the scale 1e9, loses its last
    // character, then its dollar sign, and becomes 1.25e9. Any ending other than B or M is read as
    // thousands. The text is taken by value because chop() changes it.
    const auto dollars = [](QString text) {
        const double scale = text.endsWith('B') ? 1e9 : text.endsWith('M') ? 1e6 : 1e3;
        text.chop(1);
        return text.mid(1).toDouble() * scale;
    };
    for (const TablePath& c : kTablePaths) {
        if (c.table != Table::Awards)
            continue;
        SCOPED_TRACE(c.path);
        const QJsonArray rows = http.get(endpoint(*standin, QString::fromLatin1(c.path))).json().value("rows").toArray();
        // Without a minimum, an empty table would pass, as the loop would compare nothing.
        ASSERT_GE(rows.size(), 20);
        // Starts at 1 so that each row has one before it. The factor 1.001 allows a row to exceed
        // the previous one by 0.1%, which absorbs rounding in the shown amounts and in the
        // floating-point scaling.
        for (qsizetype i = 1; i < rows.size(); ++i)
            EXPECT_GE(dollars(rows.at(i - 1).toObject().value("amount_str").toString()) * 1.001,
                      dollars(rows.at(i).toObject().value("amount_str").toString()));
    }
}

// Every day an answer dates a row to: ISO days, month-and-day columns (in the year that puts
// them on or before today) and the New York day of a filing's time.
void collectEventDays(const QJsonValue& value, const QDate& today, QList<QDate>& days)
{
    // Walks the answer depth first and appends to days, so dates are found at whatever depth a
    // panel nests its rows. Duplicates are kept.
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            collectEventDays(element, today, days);
        return;
    }
    // A string, number or null converts to an empty object, so the loop does nothing and the
    // recursion ends there.
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString text = it.value().toString();
        // The T marks a full timestamp; a "time" holding only an hour has no day to collect.
        if (it.key() == QLatin1String("time") && text.contains(u'T')) {
            // The New York day can be the one before the UTC day: 2027-01-09T02:00Z, a Saturday,
            // is 21:00 on Friday the 8th there and must count as a Friday.
            days.append(QDateTime::fromString(text, Qt::ISODate)
                            .toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York")))
                            .date());
        } else if (it.key() == QLatin1String("date") || it.key() == QLatin1String("tx_date") ||
                   it.key() == QLatin1String("report_date")) {
            QDate day = QDate::fromString(text, Qt::ISODate);
            // Five characters are taken as month and day. With today at 2027-01-05, "01-04" stays
            // in 2027, while "12-28" would be 2027-12-28, after today, and so becomes 2026-12-28.
            if (!day.isValid() && text.size() == 5) {
                day = QDate::fromString(QStringLiteral("%1-%2").arg(QString::number(today.year()), text), Qt::ISODate);
                if (day > today)
                    day = day.addYears(-1);
            }
            // Text that is no date is passed over silently. The caller's check for an empty list
            // catches an answer in which nothing could be read.
            if (day.isValid())
                days.append(day);
        }
        // Runs for members already matched as well, which is harmless since a string yields no
        // further days.
        collectEventDays(it.value(), today, days);
    }
}

// The holiday list must reach back as far as the tables' rows do. It holds days the exchanges are
// closed, not calendar dates: 4 July 2026 is a Saturday, so Friday the 3rd stands in the list.
TEST(FilingsReplyTest, NoSpeechFilingOrEventFallsOnAWeekendOrAnExchangeHoliday)
{
    // The New York exchanges' holidays around the turn of 2027.
    const QList<QDate> holidays = {QDate(2026, 6, 19), QDate(2026, 7, 3),  QDate(2026, 9, 7),  QDate(2026, 11, 26),
                                   QDate(2026, 12, 25), QDate(2027, 1, 1), QDate(2027, 1, 18), QDate(2027, 2, 15)};
    // Awards are left out here too, while the tables listed by name are added from the second
    // list, with their queries.
    QStringList paths;
    for (const TablePath& c : kTablePaths) {
        if (c.table != Table::Awards)
            paths.append(QString::fromLatin1(c.path));
    }
    for (const char* path : {"/api/panels/catalysts", "/api/panels/central-banks", "/api/panels/regulatory",
                             "/api/panels/fda-catalysts", "/api/panels/ipo-pipeline", "/api/panels/earnings-calendar",
                             "/api/panels/insider-activity?symbol=AAPL", "/api/panels/analyst-ratings?symbol=NVDA"})
        paths.append(QString::fromLatin1(path));
    HttpClient http;
    int onHolidayWeeks = 0;
    // The Monday after Christmas, New Year's Day itself and the Tuesday after it.
    for (const QDateTime& clock : {QDateTime(QDate(2026, 12, 28), QTime(15, 0), Qt::UTC),
                                   QDateTime(QDate(2027, 1, 1), QTime(18, 0), Qt::UTC),
                                   QDateTime(QDate(2027, 1, 5), QTime(15, 0), Qt::UTC)}) {
        // Several seeds draw different dates, so a lucky draw cannot hide a bad one. Three clocks
        // and three seeds make nine servers, each asked for every path.
        for (const quint32 seed : {StandinOptions{}.seed, 7u, 11u}) {
            const std::unique_ptr<BackendStandin> standin = testing::startStandinAt(clock.toMSecsSinceEpoch(), seed);
            for (const QString& path : paths) {
                QList<QDate> days;
                // The clocks are in UTC, but at 15:00 and 18:00 it is 10:00 and 13:00 in New York,
                // so clock.date() is today in both places.
                collectEventDays(tableAnswer(http, *standin, path), clock.date(), days);
                EXPECT_FALSE(days.isEmpty()) << path.toStdString();
                for (const QDate& day : days) {
                    EXPECT_LE(day.dayOfWeek(), 5) << path.toStdString() << " " << day.toString(Qt::ISODate).toStdString();
                    EXPECT_FALSE(holidays.contains(day))
                        << path.toStdString() << " " << day.toString(Qt::ISODate).toStdString();
                    // The comparison adds 0 or 1. Three days either side of the two holidays cover
                    // 22 to 28 December and 29 December to 4 January, which meet without
                    // overlapping.
                    onHolidayWeeks += std::abs(day.daysTo(QDate(2026, 12, 25))) <= 3 ||
                                      std::abs(day.daysTo(QDate(2027, 1, 1))) <= 3;
                }
            }
        }
    }
    // Keeps the test from passing for lack of data: if hardly any rows fell near the holidays, the
    // checks above would prove little. The total runs over all clocks, seeds and paths.
    EXPECT_GT(onHolidayWeeks, 200) << "rows around the holidays";
}

}  // namespace
}  // namespace veltrane::standin
