/*
 * Feeds small JSON documents to the V2 workspaces and checks what comes back: a record read
 * through result(), or an EngineError. The helpers at the top build chart documents from fixture
 * bars, either a seeded walk or a flat series in which a test changes one bar by hand. Two table
 * tests cover the failures, first the argument checks made by the workspace classes and then the
 * refusals whose text comes from the engine. The later tests pin down the numbers in each kind of
 * record, who holds the record after a move, and that failures on parallel threads do not mix.
 */
#include "CatchEngineError.h"
#include "engine/AccountV2Workspace.h"
#include "engine/AlertsV2Workspace.h"
#include "engine/ChartV2Workspace.h"
#include "engine/EngineError.h"
#include "engine/FootprintV2Workspace.h"
#include "engine/OptionsChainV2Workspace.h"
#include "engine/OrdersV2Workspace.h"
#include "engine/PositionsV2Workspace.h"
#include "engine/ScannerV2Workspace.h"
#include "engine/TimeSalesV2Workspace.h"
#include "engine/TpoV2Workspace.h"

#include "ChartJsonFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

namespace veltrane {
namespace {

using Bars = std::vector<veltrane::testing::FixtureBar>;
using veltrane::testing::FixtureBar;
using veltrane::testing::FixtureLevel;

// Serialises fixture bars into the byte array that the chart, footprint and TPO workspaces take as
// their document.
QByteArray toJson(const Bars& bars)
{
    return QByteArray::fromStdString(veltrane::testing::toChartJson(bars));
}

// A seeded walk on the 0.25 grid, one bar per `step` seconds from `start`.
Bars generated(std::size_t count, uint64_t seed, bool withLevels, int64_t start = 1'700'000'000, int64_t step = 60)
{
    // The same arguments describe the same walk, so a test can compare a record with the bars it
    // was built from. Without levels levelsPerBar is 0, which leaves the bars without footprint
    // data.
    veltrane::testing::ChartFixtureOptions options;
    options.seed = seed;
    options.barCount = count;
    options.levelsPerBar = withLevels ? 8 : 0;
    options.startTime = start;
    options.barSeconds = step;
    return veltrane::testing::generateBars(options);
}

using veltrane::enginetest::catchEngineError;

std::string text(const QString& s)
{
    return s.toStdString();
}

// A flat bar around 4500 with buy volume above sell volume, so the cumulative delta keeps rising.
FixtureBar flatBar(int64_t time)
{
    FixtureBar bar;
    bar.time = time;
    bar.open = 4500.0;
    bar.high = 4501.0;
    bar.low = 4499.0;
    bar.close = 4500.5;
    bar.volume = 15.0;
    bar.buyVolume = 10.0;
    bar.sellVolume = 5.0;
    return bar;
}

// Bars are 60 seconds apart and identical but for their time. Each one adds 10 - 5 = 5 to the
// cumulative delta, so it runs 5, 10, 15 and so on without a single fall.
Bars flatDocument(int barCount)
{
    Bars document;
    for (int i = 0; i < barCount; ++i)
        document.push_back(flatBar(1'700'000'000 + i * 60));
    return document;
}

// Bars in `days` consecutive UTC days, four per day from 14:00, each with footprint levels.
QByteArray daysWithFootprint(int days)
{
    constexpr int64_t firstDay = 19'700; // 2023-12-10
    Bars document;
    for (int day = 0; day < days; ++day) {
        // The four bars start at 14:00, 14:30, 15:00 and 15:30, so a group stays well inside its
        // UTC day and cannot spill into the next session. Seeding with day + 1 gives the days
        // different walks.
        const Bars dayBars = generated(4, uint64_t(day + 1), true, (firstDay + day) * 86'400 + 14 * 3'600, 1'800);
        document.insert(document.end(), dayBars.begin(), dayBars.end());
    }
    return toJson(document);
}

// The messages here carry the class prefix but no engine tag such as "chart_v2:", which is how
// they differ from the refusals in the next test. The comparison is on the whole text, so
// rewording a check means changing this table too.
TEST(V2WorkspaceTest, ArgumentChecksThrowCode100BeforeTheEngineIsCalled)
{
    const QString es = QStringLiteral("ES");
    const QByteArray doc = toJson(flatDocument(3));
    // The length is given because a plain C string would end at the NUL. The 13 bytes are the 11
    // of a complete document, the NUL and one brace after it, so a reader that stopped at the NUL
    // would see valid JSON.
    const QByteArray withNul = QByteArray("{\"ohlc\":[]}\0{}", 13);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One row is a label for failure output, a call that has to throw, and the text expected from
    // it.
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // Rows that pass several bad arguments at once fix the order of the checks: tick size, then
    // symbol, then JSON, with the session count of the TPO workspace between tick size and symbol.
    // The other rows pass good values around the one bad argument, so no other check can answer
    // for it. The NaN row matters because NaN <= 0 is false: a check written that way would let it
    // through, while !(tickSize > 0) catches it.
    const std::vector<Case> cases = {
        {"chart tick size first", [&] { ChartV2Workspace::computeFromJson({}, {}, 0.0); },
         "ChartV2Workspace::computeFromJson: tickSize must be > 0"},
        {"chart NaN tick size", [&] { ChartV2Workspace::computeFromJson(es, doc, nan); },
         "ChartV2Workspace::computeFromJson: tickSize must be > 0"},
        {"chart empty symbol", [&] { ChartV2Workspace::computeFromJson({}, {}, 0.25); },
         "ChartV2Workspace::computeFromJson: empty symbol"},
        {"chart empty JSON", [&] { ChartV2Workspace::computeFromJson(es, {}, 0.25); },
         "ChartV2Workspace::computeFromJson: empty chart JSON"},
        {"chart JSON with a NUL", [&] { ChartV2Workspace::computeFromJson(es, withNul, 0.25); },
         "ChartV2Workspace::computeFromJson: embedded NUL in chart JSON"},
        {"chart symbol with a NUL", [&] { ChartV2Workspace::computeFromJson(QString(QChar(0)) + es, doc, 0.25); },
         "ChartV2Workspace::computeFromJson: embedded NUL in symbol"},
        {"footprint negative tick size", [&] { FootprintV2Workspace::computeFromJson(es, doc, -0.25); },
         "FootprintV2Workspace::computeFromJson: tickSize must be > 0"},
        {"footprint empty symbol", [&] { FootprintV2Workspace::computeFromJson({}, {}, 0.25); },
         "FootprintV2Workspace::computeFromJson: empty symbol"},
        {"footprint JSON with a NUL", [&] { FootprintV2Workspace::computeFromJson(es, withNul, 0.25); },
         "FootprintV2Workspace::computeFromJson: embedded NUL in chart JSON"},
        {"tpo tick size", [&] { TpoV2Workspace::computeFromJson({}, {}, 0.0, 0, 200.f, 8.f, 0); },
         "TpoV2Workspace::computeFromJson: tickSize must be > 0"},
        {"tpo no sessions", [&] { TpoV2Workspace::computeFromJson({}, {}, 0.25, 0, 200.f, 8.f, 0); },
         "TpoV2Workspace::computeFromJson: numSessions must be >= 1"},
        {"tpo empty symbol", [&] { TpoV2Workspace::computeFromJson({}, {}, 0.25, 1, 200.f, 8.f, 0); },
         "TpoV2Workspace::computeFromJson: empty symbol"},
        {"tpo empty JSON", [&] { TpoV2Workspace::computeFromJson(es, {}, 0.25, 1, 200.f, 8.f, 0); },
         "TpoV2Workspace::computeFromJson: empty chart JSON"},
        {"chain symbol first", [&] { OptionsChainV2Workspace::computeFromJson({}, {}); },
         "OptionsChainV2Workspace::computeFromJson: empty symbol"},
        {"chain empty JSON", [&] { OptionsChainV2Workspace::computeFromJson(es, {}); },
         "OptionsChainV2Workspace::computeFromJson: empty chain JSON"},
        {"tape symbol first", [&] { TimeSalesV2Workspace::computeFromJson({}, {}); },
         "TimeSalesV2Workspace::computeFromJson: empty symbol"},
        {"tape empty JSON", [&] { TimeSalesV2Workspace::computeFromJson(es, {}); },
         "TimeSalesV2Workspace::computeFromJson: empty tape JSON"},
        {"positions", [&] { PositionsV2Workspace::computeFromJson({}); },
         "PositionsV2Workspace::computeFromJson: empty positions JSON"},
        {"orders", [&] { OrdersV2Workspace::computeFromJson({}); },
         "OrdersV2Workspace::computeFromJson: empty orders JSON"},
        {"account", [&] { AccountV2Workspace::computeFromJson({}); },
         "AccountV2Workspace::computeFromJson: empty account JSON"},
        {"alerts", [&] { AlertsV2Workspace::computeFromJson({}); },
         "AlertsV2Workspace::computeFromJson: empty alerts JSON"},
        {"scanner", [&] { ScannerV2Workspace::computeFromJson({}); },
         "ScannerV2Workspace::computeFromJson: empty scanner JSON"},
        {"scanner JSON with a NUL", [&] { ScannerV2Workspace::computeFromJson(QByteArray("{}\0x", 4)); },
         "ScannerV2Workspace::computeFromJson: embedded NUL in scanner JSON"},
    };
    // The label is streamed into both expectations, since all rows share the same two lines and a
    // failure could not be told apart otherwise.
    for (const Case& c : cases) {
        const EngineError error = catchEngineError(c.call);
        EXPECT_EQ(error.code, 100) << c.name;
        EXPECT_EQ(error.message, QString::fromUtf8(c.message)) << c.name;
    }
}

// These inputs pass the argument checks and are turned down further in. The expected text is the
// class prefix, then an engine tag such as "tpo_v2:", then the reason, under the same code 100 as
// the argument checks; callers can tell the two kinds apart by message only.
TEST(V2WorkspaceTest, EngineRefusalsCarryTheClassPrefixAndTheEnginesText)
{
    const QString es = QStringLiteral("ES");
    const QByteArray noBars = "{\"ohlc\":[]}";
    // Three good bars without per-level rows. The chart tests accept flat bars like these, but
    // footprint and TPO have nothing to build from.
    const QByteArray noLevels = toJson(flatDocument(3));
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* messageStart;
    };
    // The rows with null show that a list key holding null is a parse failure, whereas a missing
    // key or an empty list is accepted for orders, positions, alerts and scanner in a later test.
    const std::vector<Case> cases = {
        {"chart without bars", [&] { ChartV2Workspace::computeFromJson(es, noBars, 0.25); },
         "ChartV2Workspace::computeFromJson: chart_v2: chart response has zero bars"},
        {"chart with a fractional time",
         [&] {
             // A time written as 1700000000.0 is refused although its value is whole, because the
             // field has to be an integer in the text. Column 29 is the end of that number: 9
             // characters up to the bracket, 8 for the brace and key, 12 for the number.
             ChartV2Workspace::computeFromJson(
                 es, "{\"ohlc\":[{\"time\":1700000000.0,\"open\":1,\"high\":1,\"low\":1,\"close\":1,\"volume\":1}]}",
                 0.25);
         },
         "ChartV2Workspace::computeFromJson: chart_v2: JSON parse failed: invalid type: floating point "
         "`1700000000`, expected i64 at line 1 column 29"},
        {"footprint without levels", [&] { FootprintV2Workspace::computeFromJson(es, noLevels, 0.25); },
         "FootprintV2Workspace::computeFromJson: footprint_v2: no bar had any per-level VAP rows — feed lacks "
         "footprint data"},
        {"tpo without levels", [&] { TpoV2Workspace::computeFromJson(es, noLevels, 0.25, 3, 200.f, 8.f, 2); },
         "TpoV2Workspace::computeFromJson: tpo_v2: no session window produced a valid SessionProfile (likely no "
         "footprint data)"},
        {"chain without strikes", [&] { OptionsChainV2Workspace::computeFromJson(es, "{\"entries\":[]}"); },
         "OptionsChainV2Workspace::computeFromJson: options_chain_v2: chain has zero strike entries"},
        {"tape without prints", [&] { TimeSalesV2Workspace::computeFromJson(es, "{\"prints\":[]}"); },
         "TimeSalesV2Workspace::computeFromJson: time_sales_v2: tape has zero prints"},
        {"tape not parsed", [&] { TimeSalesV2Workspace::computeFromJson(es, "{\"prints\":[{\"s\":1.0}]}"); },
         "TimeSalesV2Workspace::computeFromJson: time_sales_v2: JSON parse failed: "},
        {"account missing", [&] { AccountV2Workspace::computeFromJson("{}"); },
         "AccountV2Workspace::computeFromJson: account_v2: missing `account` key — single-account workspace "
         "requires one record"},
        {"orders null", [&] { OrdersV2Workspace::computeFromJson("{\"orders\":null}"); },
         "OrdersV2Workspace::computeFromJson: orders_v2: JSON parse failed: "},
        {"positions null", [&] { PositionsV2Workspace::computeFromJson("{\"positions\":null}"); },
         "PositionsV2Workspace::computeFromJson: positions_v2: JSON parse failed: "},
        {"alerts null", [&] { AlertsV2Workspace::computeFromJson("{\"alerts\":null}"); },
         "AlertsV2Workspace::computeFromJson: alerts_v2: JSON parse failed: "},
        {"scanner null", [&] { ScannerV2Workspace::computeFromJson("{\"scanner\":null}"); },
         "ScannerV2Workspace::computeFromJson: scanner_v2: JSON parse failed: "},
    };
    for (const Case& c : cases) {
        const EngineError error = catchEngineError(c.call);
        EXPECT_EQ(error.code, 100) << c.name;
        // Only the start is compared, as several rows stop at "JSON parse failed: " and leave the
        // parser's own detail open. fromUtf8 is needed because some expected texts contain a dash
        // outside ASCII.
        EXPECT_TRUE(error.message.startsWith(QString::fromUtf8(c.messageStart)))
            << c.name << ": " << text(error.message);
    }
}

// Calls the version check directly, since a real mismatch would need a different engine binary.
// Version 3 is the one the header was written for, so 3 passes and 4 has to name both numbers.
TEST(V2WorkspaceTest, TpoLayoutMismatchNamesBothVersions)
{
    EXPECT_NO_THROW(TpoV2Workspace::requireLayoutVersion(3));
    const EngineError error = catchEngineError([] { TpoV2Workspace::requireLayoutVersion(4); });
    EXPECT_EQ(error.code, 100);
    EXPECT_TRUE(error.message.startsWith(QStringLiteral(
        "TpoV2Workspace::computeFromJson: engine-ffi TPO V2 ABI mismatch (header v3, binary v4) — ")))
        << text(error.message);
}

// Checks that result() hands out a pointer to a record that outlives a move of the workspace, so
// the pointer stays good for as long as the final owner lives.
TEST(ChartV2WorkspaceTest, ResultIsTheEnginesRecordReadInPlace)
{
    const Bars document = generated(40, 7, true);
    ChartV2Workspace workspace = ChartV2Workspace::computeFromJson(QStringLiteral("ES"), toJson(document), 0.25);
    const ChartV2Result* record = workspace.result();
    // A null record has to end the test here, because the lines below read through the pointer.
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->bar_count, 40u);
    EXPECT_STREQ(record->symbol, "ES");
    // The first bar has no predecessor to average with, and its ha_open is expected to equal its
    // own open exactly.
    EXPECT_EQ(record->bars[0].ha_open, document[0].open);
    EXPECT_EQ(record->bars[39].time, document[39].time);

    // Moving hands the same record on; the moved-from object holds nothing.
    const auto shared = std::make_shared<const ChartV2Workspace>(std::move(workspace));
    EXPECT_EQ(shared->result(), record);
    // Reading the moved-from workspace is deliberate: null shows that ownership went over
    // completely and that two objects do not hold one record.
    EXPECT_EQ(workspace.result(), nullptr);
}

// Forty bars put both sides of the boundary in one document: bars 0 to 29 must have tier 0 and
// bars 30 to 39 tier 3.
TEST(ChartV2WorkspaceTest, ClimaxTiersAppearOnlyFromBarThirtyOn)
{
    const ChartV2Workspace workspace
        = ChartV2Workspace::computeFromJson(QStringLiteral("ES"), toJson(flatDocument(40)), 0.25);
    const ChartV2Result* record = workspace.result();
    ASSERT_EQ(record->bar_count, 40u);
    for (uint64_t i = 0; i < record->bar_count; ++i)
        EXPECT_EQ(record->bars[i].climax_tier, i < 30 ? 0 : 3) << i; // a rising delta reads RSI 100
}

// The level lies between two ticks on purpose. 4500.13 / 0.25 is 18000.52, which rounds to 18001
// ticks, or 4500.25; an unsnapped price or one rounded down would fail.
TEST(ChartV2WorkspaceTest, SwingLevelPriceIsSnappedToTheTickGrid)
{
    // With 31 bars, bar 15 has 15 neighbours on either side. Its high of 4510 stands above their
    // 4501, which makes it the one swing in the document.
    Bars document = flatDocument(31);
    document[15].high = 4510.0;
    // The fields are price, buy volume, sell volume and trade count. Sells of 25 against buys of
    // 12 are what set sell_dominant below.
    document[15].levels = std::vector<FixtureLevel>{{4500.13, 12.0, 25.0, 3}};

    const ChartV2Workspace workspace
        = ChartV2Workspace::computeFromJson(QStringLiteral("ES"), toJson(document), 0.25);

    const ChartV2Result* record = workspace.result();
    ASSERT_EQ(record->swing_level_count, 1u);
    EXPECT_EQ(record->swing_levels[0].bar_index, 15u);
    EXPECT_EQ(record->swing_levels[0].price, 4500.25);
    EXPECT_EQ(record->swing_levels[0].sell_dominant, 1);
}

// Three rows go in out of order and two come out. 100.1 / 0.25 is 400.4, which rounds to 400 ticks
// and so to 100.0, where a row already exists; the two must be added together and not listed
// twice.
TEST(FootprintV2WorkspaceTest, RowsAreSnappedMergedAndSortedByPrice)
{
    Bars document = flatDocument(1);
    document[0].levels = std::vector<FixtureLevel>{{100.1, 1.0, 2.0, 1}, {99.5, 4.0, 0.0, 1}, {100.0, 3.0, 1.0, 2}};

    const FootprintV2Workspace workspace
        = FootprintV2Workspace::computeFromJson(QStringLiteral("ES"), toJson(document), 0.25);

    const FootprintV2Result* record = workspace.result();
    ASSERT_EQ(record->bar_count, 1u);
    const FootprintV2Bar& bar = record->bars[0];
    ASSERT_EQ(bar.level_count, 2u);
    EXPECT_EQ(bar.levels[0].price, 99.5);
    EXPECT_EQ(bar.levels[1].price, 100.0);
    // The merged row sums its parts: buys 1 + 3 = 4, sells 2 + 1 = 3, trades 1 + 2 = 3.
    EXPECT_EQ(bar.levels[1].buy_volume, 4.0);
    EXPECT_EQ(bar.levels[1].sell_volume, 3.0);
    EXPECT_EQ(bar.levels[1].trade_count, 3u);
}

// Sessions come from the newest days of the document. With five days and three wanted they are
// days 19702 to 19704, and the last one is the day the document ends on.
TEST(TpoV2WorkspaceTest, SessionsAreOldestFirstWithOnlyTheNewestMarkedLast)
{
    // wanted is what the caller asks for and expected is what it gets; the two differ only in the
    // row that goes over the limit of eight.
    struct Case {
        const char* name;
        int days;
        int32_t wanted;
        size_t expected;
    };
    const Case cases[] = {
        {"one session", 1, 1, 1},
        {"three of five days", 5, 3, 3},
        {"never more than eight", 10, 10, 8},
    };
    for (const Case& c : cases) {
        const TpoV2Workspace workspace = TpoV2Workspace::computeFromJson(
            QStringLiteral("ES"), daysWithFootprint(c.days), 0.25, c.wanted, 200.f, 8.f, 2);
        const TpoV2Result* record = workspace.result();
        const std::vector<TpoV2Workspace::SessionEntry>& sessions = workspace.sessions();
        // These have to be fatal: the loop indexes both lists by the same i, and back() on an
        // empty vector is undefined.
        ASSERT_EQ(sessions.size(), c.expected) << c.name;
        ASSERT_EQ(record->session_count, c.expected) << c.name;
        for (size_t i = 0; i < sessions.size(); ++i) {
            // Compares addresses, not contents: an entry has to point into the record's own array
            // and not at a copy of the session.
            EXPECT_EQ(sessions[i].session, &record->sessions[i]) << c.name;
            EXPECT_EQ(sessions[i].isLast, i + 1 == sessions.size()) << c.name;
            // The first session has no earlier one to compare with. The strict less-than also
            // rules out the same day appearing twice.
            if (i > 0) {
                EXPECT_LT(sessions[i - 1].session->day, sessions[i].session->day) << c.name;
            }
        }
        EXPECT_EQ(sessions.back().session->day, 19'700 + c.days - 1) << c.name;
    }
}

// The session entries are raw pointers into the record, so a move must carry the record and the
// entries together. Copying the record to a new address would leave them dangling.
TEST(TpoV2WorkspaceTest, MovingKeepsTheSessionsPointingIntoTheSameRecord)
{
    TpoV2Workspace workspace
        = TpoV2Workspace::computeFromJson(QStringLiteral("ES"), daysWithFootprint(2), 0.25, 2, 200.f, 8.f, 2);
    // Remembered before the move so that the address can be compared afterwards.
    const TpoV2Session* first = workspace.sessions().front().session;

    const TpoV2Workspace moved = std::move(workspace);

    EXPECT_EQ(workspace.result(), nullptr);
    // The old object must give up its entries along with the record, or it would go on pointing at
    // memory that it no longer owns.
    EXPECT_TRUE(workspace.sessions().empty());
    ASSERT_EQ(moved.sessions().size(), 2u);
    EXPECT_EQ(moved.sessions().front().session, first);
}

// The strikes are given out of order, and the price of 104 is not itself a strike. The nearest one
// is 105, at a distance of 1 against 4 and 6, and its volatility is the mean of both sides: (20 +
// 22) / 2 = 21.
TEST(OptionsChainV2WorkspaceTest, RowsSortedAtTheMoneyVolatilityAndExpiry)
{
    const QByteArray chain = R"({"underlying":"SPY","underlying_price":104,
        "entries":[{"strike":110},{"strike":100},{"strike":105,"call_iv":20,"put_iv":22}],
        "expiries":["2025-01-17","2025-02-21"],"selected_expiry":1,"last_updated_ms":1700000000000})";

    const OptionsChainV2Workspace workspace = OptionsChainV2Workspace::computeFromJson(QStringLiteral("SPY"), chain);

    const OptionsChainV2Result* record = workspace.result();
    ASSERT_EQ(record->row_count, 3u);
    EXPECT_EQ(record->rows[0].strike, 100.0);
    EXPECT_EQ(record->rows[1].strike, 105.0);
    EXPECT_EQ(record->rows[2].strike, 110.0);
    EXPECT_EQ(record->atm_iv, 21.0);
    // selected_expiry counts from zero, so 1 picks 2025-02-21. The value is midnight UTC of that
    // day in seconds, while last_updated_ms stays in milliseconds.
    EXPECT_EQ(record->expiry_unix_s, 1740096000);
    EXPECT_EQ(record->last_updated_ms, 1700000000000);
    EXPECT_STREQ(record->underlying, "SPY");
}

// The side is given as a letter, as a word and as an empty string. The empty one is a valid print
// that belongs to neither side: it adds 4 to the total, 5 + 2 + 4 = 11, but nothing to the delta,
// 5 - 2 = 3.
TEST(TimeSalesV2WorkspaceTest, NetDeltaCountsBuysAgainstSellsAndTotalCountsAll)
{
    const QByteArray tape = R"({"prints":[{"ts":1,"p":10,"s":5,"side":"B"},{"ts":2,"p":11,"s":2,"side":"sell"},
        {"ts":3,"p":12,"s":4,"side":""}]})";

    const TimeSalesV2Workspace workspace = TimeSalesV2Workspace::computeFromJson(QStringLiteral("ES"), tape);

    const TimeSalesV2Result* record = workspace.result();
    ASSERT_EQ(record->print_count, 3u);
    EXPECT_EQ(record->prints[0].side, TIME_SALES_V2_BUY);
    EXPECT_EQ(record->prints[1].side, TIME_SALES_V2_SELL);
    EXPECT_EQ(record->prints[2].side, TIME_SALES_V2_NEITHER);
    EXPECT_EQ(record->net_delta, 3.0);
    EXPECT_EQ(record->total_size, 11.0);
    EXPECT_STREQ(record->symbol, "ES");
}

// The account is one object under its key and not a list, which is why the record's fields are
// read directly and there is no row count.
TEST(AccountV2WorkspaceTest, ReadsTheSingleAccount)
{
    const AccountV2Workspace workspace = AccountV2Workspace::computeFromJson(
        R"({"account":{"id":"U1234567","type":"margin","equity":10500.5,"open_positions":3,"currency":"USD"}})");

    const AccountV2Result* record = workspace.result();
    EXPECT_STREQ(record->id, "U1234567");
    EXPECT_STREQ(record->currency, "USD");
    EXPECT_EQ(record->equity, 10500.5);
    EXPECT_EQ(record->open_positions, 3);
}

// A change of exactly 0 counts as neither up nor down, so up and down need not add up to the row
// count. In the same way an rsi of 50 falls in neither extreme, while 25 and 75 do.
TEST(ScannerV2WorkspaceTest, CountsBreadthOverItsRows)
{
    const ScannerV2Workspace workspace = ScannerV2Workspace::computeFromJson(
        R"({"scanner":[{"symbol":"AAPL","change_pct":1.5,"rsi":75},{"symbol":"MSFT","change_pct":-2,"rsi":25},
            {"symbol":"NVDA","change_pct":0,"rsi":50}]})");

    const ScannerV2Result* record = workspace.result();
    ASSERT_EQ(record->row_count, 3u);
    EXPECT_STREQ(record->rows[1].symbol, "MSFT");
    EXPECT_EQ(record->up, 2u);
    EXPECT_EQ(record->down, 1u);
    EXPECT_EQ(record->oversold, 1u);
    EXPECT_EQ(record->overbought, 1u);
}

// Five statuses fall into three counters whatever their letter case. A rejected order is counted
// as cancelled and a partly filled one as still working, which gives 1 + 2 + 2 = 5.
TEST(OrdersV2WorkspaceTest, CountsWorkingFilledAndCancelled)
{
    const OrdersV2Workspace workspace = OrdersV2Workspace::computeFromJson(
        R"({"orders":[{"id":"1","status":"FILLED"},{"id":"2","status":"Cancelled"},{"id":"3","status":"REJECTED"},
            {"id":"4","status":"Partial"},{"id":"5","status":"Working"}]})");

    const OrdersV2Result* record = workspace.result();
    ASSERT_EQ(record->row_count, 5u);
    EXPECT_EQ(record->filled_count, 1u);
    EXPECT_EQ(record->cancelled_count, 2u);
    EXPECT_EQ(record->working_count, 2u);
}

// Net liquidation is the sum of qty * mark * mult with the sign kept: -2 * 10 * 100 = -2000, plus
// 1 * 20 * 1 = 20, gives -1980. A multiplier of 0 is replaced by 1, as it would otherwise wipe the
// position out of the sum.
TEST(PositionsV2WorkspaceTest, SumsNetLiquidationWithTheMultiplier)
{
    const PositionsV2Workspace workspace = PositionsV2Workspace::computeFromJson(
        R"({"positions":[{"symbol":"ES","qty":-2,"mark":10,"mult":100,"pnl_u":5},
                         {"symbol":"X","qty":1,"mark":20,"mult":0}]})");

    const PositionsV2Result* record = workspace.result();
    ASSERT_EQ(record->row_count, 2u);
    EXPECT_EQ(record->net_liq, -1980.0);
    EXPECT_EQ(record->rows[1].mult, 1.0);
    // The second position has no pnl_u and adds nothing to the total.
    EXPECT_EQ(record->total_pnl_u, 5.0);
}

// The state can come from a word, from the armed and fired flags, or from neither. Alert a has
// none of them and counts as armed, b and c are both triggered, and the cleared d counts as
// disabled.
TEST(AlertsV2WorkspaceTest, CountsAlertsByState)
{
    const AlertsV2Workspace workspace = AlertsV2Workspace::computeFromJson(
        R"({"alerts":[{"id":"a"},{"id":"b","state":"fired"},{"id":"c","armed":false,"fired":true},
            {"id":"d","state":"Cleared"}]})");

    const AlertsV2Result* record = workspace.result();
    ASSERT_EQ(record->row_count, 4u);
    EXPECT_EQ(record->armed_count, 1u);
    EXPECT_EQ(record->triggered_count, 2u);
    EXPECT_EQ(record->disabled_count, 1u);
}

// Having no rows is a normal answer for these four, unlike a chart without bars or a tape without
// prints. A missing key, a bare array and an empty list are all tried. The record is read while
// the temporary workspace is still alive; keeping the pointer for a later line would not work.
TEST(V2WorkspaceTest, EmptyListsAreAcceptedWhereTheEngineAllowsThem)
{
    EXPECT_EQ(OrdersV2Workspace::computeFromJson("{}").result()->row_count, 0u);
    EXPECT_EQ(PositionsV2Workspace::computeFromJson("[]").result()->row_count, 0u);
    EXPECT_EQ(AlertsV2Workspace::computeFromJson("{\"alerts\":[]}").result()->row_count, 0u);
    EXPECT_EQ(ScannerV2Workspace::computeFromJson("{}").result()->row_count, 0u);
}

// Two kinds of failing call run side by side, and a thread must get the text of its own failure.
// If the last error were shared between threads, a tape message could turn up in a chart thread.
TEST(V2WorkspaceConcurrencyTest, EachThreadSeesItsOwnEngineFailure)
{
    // Shared by the threads by reference; they only read it, and it outlives them because of the
    // join below.
    const QByteArray good = toJson(generated(200, 3, true));
    std::vector<std::thread> threads;
    // Atomic because the threads add to it at the same time. It is checked once, after they have
    // ended.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // t is copied, since the loop goes on changing it while the threads run. Even threads
        // provoke the tape failure and odd ones the chart failure.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                try {
                    if (t % 2 == 0) {
                        TimeSalesV2Workspace::computeFromJson(QStringLiteral("ES"), "{\"prints\":[]}");
                    } else {
                        // A success right before the failing call checks that good and bad calls
                        // can alternate on a thread without spoiling one another.
                        const ChartV2Workspace ok = ChartV2Workspace::computeFromJson(QStringLiteral("ES"), good, 0.25);
                        if (ok.result()->bar_count != 200)
                            ++failures;
                        ChartV2Workspace::computeFromJson(QStringLiteral("ES"), "{\"ohlc\":[]}", 0.25);
                    }
                    // Reached only when the call above did not throw, which is a failure in
                    // itself.
                    ++failures;
                } catch (const EngineError& error) {
                    const QString expected = t % 2 == 0
                        ? QStringLiteral("TimeSalesV2Workspace::computeFromJson: time_sales_v2: tape has zero prints")
                        : QStringLiteral("ChartV2Workspace::computeFromJson: chart_v2: chart response has zero bars");
                    if (error.message != expected)
                        ++failures;
                }
            }
        });
    }
    // Joining has to come before the count is read and before the captured locals go out of scope.
    // Destroying a thread that is still joinable would end the process.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace veltrane
