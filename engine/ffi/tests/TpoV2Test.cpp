/*
 * Feeds small chart documents to the TPO computation through its C interface and checks the
 * numbers, refusals and error texts that come back. Bars are built by hand or generated from a
 * fixed seed, turned into JSON, and passed with an Args through computeTpo, which holds the result
 * in an owning pointer. A refusal comes back as null, and its reason is then read with
 * veltrane_last_error on the same thread. That text survives a later success, so the pointer has
 * to be tested before the text means anything. Rows and sessions are read straight from the
 * result's arrays, so the owner must outlive those reads.
 */
#include "veltrane/tpo_v2.h"

#include "ChartJsonFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace veltrane::ffi {
namespace {

using testing::ChartFixtureOptions;
using testing::FixtureBar;
using testing::FixtureLevel;
using TpoPtr = std::unique_ptr<TpoV2Result, decltype(&veltrane_tpo_v2_free)>;

constexpr uint32_t kNewYork = VELTRANE_TPO_SESSION_NEW_YORK;
constexpr uint32_t kLondon = VELTRANE_TPO_SESSION_LONDON;
constexpr uint32_t kUtcDay = VELTRANE_TPO_SESSION_UTC_DAY;

// Seconds since the epoch for a UTC wall time. timegm ignores the machine's time zone, where
// mktime would shift the session boundaries from host to host. Dividing a midnight by 86400 gives
// the day number the sessions report: 2024-07-01 is 1719792000, which is day 19905.
int64_t utc(int year, int month, int day, int hour = 0, int minute = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<int64_t>(timegm(&tm));
}

// The defaults leave room for 4000 / 8 = 500 rows, so a narrow price range is not merged.
struct Args {
    double tickSize = 0.25;
    uint32_t numSessions = 8;
    float profileHeightPx = 4000.0f;  // tall: rows stay one tick unless a test shrinks it
    float minRowHeightPx = 8.0f;
    uint32_t sessionMode = kUtcDay;
};

// Returns null on refusal; unique_ptr does not run its deleter on null. Many tests pass a
// temporary JSON string and read the result after that string is gone, so the result must not
// point into it.
TpoPtr computeTpo(const std::string& json, const Args& a = {}, const char* symbol = "ES") {
    return TpoPtr(veltrane_tpo_v2_compute(symbol, json.c_str(), a.tickSize, a.numSessions, a.profileHeightPx,
                                          a.minRowHeightPx, a.sessionMode),
                  &veltrane_tpo_v2_free);
}

// A view into the result's own array, valid only while the owning TpoPtr lives.
std::span<const TpoV2Session> sessionsOf(const TpoV2Result& r) { return {r.sessions, r.session_count}; }

// A tpoBar at `time` spanning [low, high] with one level per entry of `levels`.
FixtureBar tpoBar(int64_t time, double low, double high, std::vector<FixtureLevel> levels) {
    FixtureBar b;
    b.time = time;
    b.open = low;
    b.close = high;
    b.low = low;
    b.high = high;
    // Fixed at 1 whatever the levels hold, so the volumes expected below come from the levels and
    // not from the bar.
    b.volume = 1.0;
    b.levels = std::move(levels);
    return b;
}

// Footprint bars every `stepMinutes` over `days` whole UTC days from 2024-07-01.
std::vector<FixtureBar> dailyBars(int days, int stepMinutes = 60) {
    ChartFixtureOptions o;
    o.seed = 7;
    o.startTime = utc(2024, 7, 1);
    o.barSeconds = stepMinutes * 60;
    // Multiplies before dividing so that no bars are lost to rounding: 30 days at 60 minutes give
    // 720 bars. A step that does not divide the 1440 minutes of a day evenly can leave the last
    // day short.
    o.barCount = static_cast<std::size_t>(days) * 24 * 60 / stepMinutes;
    o.levelsPerBar = 4;
    return testing::generateBars(o);
}

TEST(TpoV2Test, ReportsLayoutVersionThree) {
    EXPECT_EQ(veltrane_tpo_v2_abi_version(), 3);
    // The literal 3 above pins the number itself; this line alone would still pass if the header
    // and the library changed together.
    EXPECT_EQ(veltrane_tpo_v2_abi_version(), VELTRANE_TPO_V2_LAYOUT_VERSION);
}

TEST(TpoV2Test, KeepsTheMostRecentSessionsOldestFirst) {
    const std::string json = testing::toChartJson(dailyBars(30));
    struct Case {
        uint32_t wanted;
        std::size_t expected;
    };
    // The document holds 30 days, so 8 is the function's own ceiling and not a lack of data.
    // UINT32_MAX has to meet that same ceiling rather than overflow or reserve room for billions
    // of sessions.
    for (const Case c : {Case{20, 8}, Case{8, 8}, Case{3, 3}, Case{1, 1}, Case{UINT32_MAX, 8}}) {
        SCOPED_TRACE(c.wanted);
        Args a;
        a.numSessions = c.wanted;
        const TpoPtr r = computeTpo(json, a);
        ASSERT_TRUE(r) << veltrane_last_error();
        ASSERT_EQ(r->session_count, c.expected);
        // Day 30 is the newest in the document. With 3 wanted, index 0 must be lastDay - 2 and
        // index 2 must be lastDay.
        const int64_t lastDay = utc(2024, 7, 30) / 86400;
        const auto sessions = sessionsOf(*r);
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            EXPECT_EQ(sessions[i].day, lastDay - static_cast<int64_t>(c.expected - 1 - i));
            EXPECT_EQ(sessions[i].session_label, 0u);
        }
    }
}

TEST(TpoV2Test, NewestWindowWithoutLevelsIsLeftOut) {
    std::vector<FixtureBar> bars = dailyBars(3);
    for (FixtureBar& b : bars) {
        // Drops the levels but keeps the bars, so July 3 still has prices and times in the
        // document, just nothing to build a volume profile from.
        if (b.time >= utc(2024, 7, 3)) b.levels.reset();
    }
    const TpoPtr r = computeTpo(testing::toChartJson(bars));
    ASSERT_TRUE(r) << veltrane_last_error();
    ASSERT_EQ(r->session_count, 2u);
    EXPECT_EQ(r->sessions[0].day, utc(2024, 7, 1) / 86400);
    EXPECT_EQ(r->sessions[1].day, utc(2024, 7, 2) / 86400);
}

// When no bar falls inside the chosen hours, the whole document becomes one session instead of a
// refusal. It carries the day of the first bar even though the third belongs to July 2, and its
// volume is 5 + 7 + 9 = 21.
TEST(TpoV2Test, BarsOutsideSessionHoursBecomeOneSession) {
    // 02:00 to 05:00 UTC: outside New York regular hours on both days.
    const std::vector<FixtureBar> bars = {
        tpoBar(utc(2024, 7, 1, 2), 100.0, 100.0, {{100.0, 5, 0, 1}}),
        tpoBar(utc(2024, 7, 1, 5), 101.0, 101.0, {{101.0, 7, 0, 1}}),
        tpoBar(utc(2024, 7, 2, 3), 102.0, 102.0, {{102.0, 9, 0, 1}}),
    };
    Args a;
    a.sessionMode = kNewYork;
    const TpoPtr r = computeTpo(testing::toChartJson(bars), a);
    ASSERT_TRUE(r) << veltrane_last_error();
    ASSERT_EQ(r->session_count, 1u);
    const TpoV2Session& s = r->sessions[0];
    EXPECT_EQ(s.day, utc(2024, 7, 1) / 86400);
    EXPECT_EQ(s.session_label, 0u);
    EXPECT_EQ(s.total_volume, 21u);
    EXPECT_EQ(s.volume_row_count, 3u);
}

// The bars share one price, so only the summed volume tells which of them were taken: 4 for New
// York, 3 + 4 = 7 for London, and 3 + 4 + 5 = 12 for the UTC day. The 22:00 bar is outside both
// cities' hours.
TEST(TpoV2Test, SessionModeChoosesTheHours) {
    // 07:00 UTC is inside London summer hours only; 14:00 UTC is inside both.
    const std::vector<FixtureBar> bars = {
        tpoBar(utc(2024, 7, 1, 7), 100.0, 100.0, {{100.0, 3, 0, 1}}),
        tpoBar(utc(2024, 7, 1, 14), 100.0, 100.0, {{100.0, 4, 0, 1}}),
        tpoBar(utc(2024, 7, 1, 22), 100.0, 100.0, {{100.0, 5, 0, 1}}),
    };
    const std::string json = testing::toChartJson(bars);
    struct Case {
        const char* name;
        uint32_t mode;
        uint64_t volume;
    };
    for (const Case c : {Case{"new_york", kNewYork, 4}, Case{"london", kLondon, 7}, Case{"utc_day", kUtcDay, 12},
                         Case{"unknown_acts_as_new_york", 7, 4}}) {
        SCOPED_TRACE(c.name);
        Args a;
        a.sessionMode = c.mode;
        const TpoPtr r = computeTpo(json, a);
        ASSERT_TRUE(r) << veltrane_last_error();
        ASSERT_EQ(r->session_count, 1u);
        EXPECT_EQ(r->sessions[0].total_volume, c.volume);
    }
}

TEST(TpoV2Test, ExportsOneSessionFieldByField) {
    const int64_t t0 = utc(2024, 7, 1, 14);
    const std::vector<FixtureBar> bars = {
        tpoBar(t0, 100.0, 101.0, {{100.0, 3, 1, 2}, {100.5, 8, 2, 5}, {101.0, 0.4, 0.4, 1}}),
        tpoBar(t0 + 1800, 100.5, 101.0, {{100.5, 1, 4, 2}, {101.0, 2, 0, 1}}),
        tpoBar(t0 + 3600, 100.0, 100.25, {{100.25, 1, 1, 1}}),
    };
    Args a;
    a.tickSize = 0.25;
    // The document names itself DOC while the call says MES; the result must carry the caller's
    // symbol.
    const TpoPtr r = computeTpo(testing::toChartJson(bars, "DOC"), a, "MES");
    ASSERT_TRUE(r) << veltrane_last_error();
    EXPECT_STREQ(r->symbol, "MES");
    EXPECT_EQ(r->aggregation, 1u);
    EXPECT_EQ(r->tick_size, 0.25);
    ASSERT_EQ(r->session_count, 1u);
    const TpoV2Session& s = r->sessions[0];

    // Volume rows 400, 401, 402, 404 (prices 100, 100.25, 100.5, 101).
    ASSERT_EQ(s.volume_row_count, 4u);
    // Row 404 gets 0.4 and 0.4 from the first bar and 2 and 0 from the second. The total of 2.8 is
    // reported as 3 while the sides are 2 and 0, so a row's volume need not equal the sum of its
    // two sides.
    const TpoV2VolumeRow expectedRows[] = {{400, 4, 3, 1}, {401, 2, 1, 1}, {402, 15, 9, 6}, {404, 3, 2, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.volume_rows[i].row, expectedRows[i].row);
        EXPECT_EQ(s.volume_rows[i].volume, expectedRows[i].volume);
        EXPECT_EQ(s.volume_rows[i].buy_volume, expectedRows[i].buy_volume);
        EXPECT_EQ(s.volume_rows[i].sell_volume, expectedRows[i].sell_volume);
    }
    EXPECT_EQ(s.total_volume, 24u);
    EXPECT_EQ(s.max_row_volume, 15u);
    EXPECT_EQ(s.vpoc_index, 2u);
    // Target round(16.8) = 17: below pair 6 beats above pair 3, 15 + 2 = 17.
    EXPECT_EQ(s.val_index, 1u);
    EXPECT_EQ(s.vah_index, 2u);
    // The vpoc is the middle of its row, 100.5 + 0.125. The area's bounds are outer edges: the top
    // of row 402 is 100.75 and the bottom of row 401 is 100.25. By the same rule price_high is
    // 101.25, one tick above the highest traded price.
    EXPECT_DOUBLE_EQ(s.vpoc, 100.625);
    EXPECT_DOUBLE_EQ(s.vah, 100.75);
    EXPECT_DOUBLE_EQ(s.val, 100.25);
    EXPECT_DOUBLE_EQ(s.price_low, 100.0);
    EXPECT_DOUBLE_EQ(s.price_high, 101.25);
    EXPECT_EQ(s.value_area_fraction, 0.7);
    EXPECT_EQ(s.tick_size, 0.25);

    // TPO rows 400..404; periods A (0), B (1), C (2).
    ASSERT_EQ(s.tpo_row_count, 5u);
    ASSERT_NE(s.tpo_rows, nullptr);
    // Bit n stands for period n. The first bar covers rows 400 to 404, the second 402 to 404 and
    // the third 400 to 401, so row 400 has bits 0 and 2, and row 402 has bits 0 and 1.
    const uint64_t masks[] = {0b101, 0b101, 0b011, 0b011, 0b011};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.tpo_rows[i].row, 400 + static_cast<int64_t>(i));
        EXPECT_EQ(s.tpo_rows[i].period_mask, masks[i]);
        EXPECT_EQ(s.tpo_rows[i].period_mask_hi, 0u);
        EXPECT_EQ(s.tpo_rows[i].tpo_count, 2u);
        EXPECT_EQ(s.tpo_rows[i].single_print, 0u);
    }
    EXPECT_EQ(s.period_count, 3u);
    EXPECT_EQ(s.max_tpo_count, 2u);
    EXPECT_DOUBLE_EQ(s.tpoc, 100.125);  // every row ties: the lowest wins
    EXPECT_EQ(s.bar_period_count, 3u);
    // This is the raw candle high, not the upper edge of its row, which would be 101.25.
    EXPECT_DOUBLE_EQ(s.ib_high, 101.0);  // the third tpoBar is an hour in
    EXPECT_DOUBLE_EQ(s.ib_low, 100.0);
    EXPECT_DOUBLE_EQ(r->price_low, 100.0);
    EXPECT_DOUBLE_EQ(r->price_high, 101.25);
}

TEST(TpoV2Test, WideRangeOnAShortProfileMergesRows) {
    // 100 to 200 at tick 0.25 is 400 rows; 64 px at 8 px a row needs 50 ticks a row: capped at 32.
    const std::vector<FixtureBar> bars = {
        tpoBar(utc(2024, 7, 1, 14), 100.0, 200.0, {{100.0, 2, 0, 1}, {100.25, 3, 0, 1}, {108.0, 4, 1, 1}}),
    };
    struct Case {
        const char* name;
        float heightPx;
        uint32_t factor;
    };
    // At 8 px a row, 800 px hold 100 rows, so 400 rows need a factor of 4; 3200 px hold all 400
    // and nothing is merged.
    for (const Case c : {Case{"short", 64.0f, 32}, Case{"medium", 800.0f, 4}, Case{"tall", 3200.0f, 1}}) {
        SCOPED_TRACE(c.name);
        Args a;
        a.profileHeightPx = c.heightPx;
        const TpoPtr r = computeTpo(testing::toChartJson(bars), a);
        ASSERT_TRUE(r) << veltrane_last_error();
        EXPECT_EQ(r->aggregation, c.factor);
        EXPECT_DOUBLE_EQ(r->tick_size, 0.25 * c.factor);
        EXPECT_DOUBLE_EQ(r->sessions[0].tick_size, 0.25 * c.factor);
        // Fine rows 400, 401 and 432 fold into floor(row / factor).
        const TpoV2Session& s = r->sessions[0];
        // Integer division equals floor here because the rows are not negative: 400 / 32 gives 12
        // and 400 / 4 gives 100. Merging moves volume between rows but must not change the total
        // of 2 + 3 + 5.
        EXPECT_EQ(s.volume_rows[0].row, 400 / static_cast<int64_t>(c.factor));
        EXPECT_EQ(s.total_volume, 10u);
    }
}

TEST(TpoV2Test, SessionWithoutTpoProfileHasNullRowsAndNaNPrices) {
    // One bad high spans billions of rows: the candle adds no TPOs, its levels still count.
    const std::vector<FixtureBar> bars = {tpoBar(utc(2024, 7, 1, 14), 100.0, 1e12, {{100.0, 5, 5, 2}})};
    const TpoPtr r = computeTpo(testing::toChartJson(bars));
    ASSERT_TRUE(r) << veltrane_last_error();
    const TpoV2Session& s = r->sessions[0];
    EXPECT_EQ(s.total_volume, 10u);
    EXPECT_EQ(s.tpo_row_count, 0u);
    EXPECT_EQ(s.tpo_rows, nullptr);
    // NaN is unequal even to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(s.tpoc));
    EXPECT_TRUE(std::isnan(s.tpo_vah));
    EXPECT_TRUE(std::isnan(s.tpo_val));
    EXPECT_EQ(s.period_count, 0u);
    EXPECT_EQ(s.max_tpo_count, 0u);
    // The bad candle is left out of the TPO rows only; its high still reaches this field
    // unchanged.
    EXPECT_DOUBLE_EQ(s.ib_high, 1e12);
}

// The pointers are borrowed: the strings behind symbol and json must outlive the table. Either may
// be null, which is itself a case.
struct TpoRefusalCase {
    const char* name;
    const char* symbol;
    const char* json;
    double tickSize;
    uint32_t numSessions;
    std::string expected;  // whole text, or its start when `prefixOnly`
    bool prefixOnly = false;
};

// Several cases are wrong in more than one way, and the text shows which check came first: tick
// size, session count, symbol, JSON pointer, parsing, bar count, then usable sessions.
TEST(TpoV2Test, RefusalsReturnNullWithTheirReasonInCheckOrder) {
    const std::string noLevels = testing::toChartJson(testing::flatBars(5));
    const std::string zeroVolume =
        testing::toChartJson(std::vector<FixtureBar>{tpoBar(utc(2024, 7, 1, 14), 1.0, 1.0, {{1.0, 0.4, 0.2, 0}})});
    const std::string good = testing::toChartJson(dailyBars(1));
    // 0xC3 opens a two-byte UTF-8 sequence, but the terminator follows at once, so the text is cut
    // off in mid-character.
    const char badUtf8[] = {'E', static_cast<char>(0xC3), 0};
    const std::string noSessions = "tpo_v2: no session window produced a valid SessionProfile (likely no footprint data)";
    const std::vector<TpoRefusalCase> cases = {
        {"negative_tick_before_null_symbol", nullptr, nullptr, -0.25, 0, "tpo_v2: tick_size must be > 0"},
        {"zero_tick", "ES", good.c_str(), 0.0, 8, "tpo_v2: tick_size must be > 0"},
        {"nan_tick", "ES", good.c_str(), std::nan(""), 8, "tpo_v2: tick_size must be > 0"},
        {"zero_sessions_before_null_symbol", nullptr, nullptr, 0.25, 0, "tpo_v2: num_sessions must be >= 1"},
        {"null_symbol_before_null_json", nullptr, nullptr, 0.25, 8, "tpo_v2: symbol pointer is null or not UTF-8"},
        {"symbol_not_utf8", badUtf8, good.c_str(), 0.25, 8, "tpo_v2: symbol pointer is null or not UTF-8"},
        {"null_json", "ES", nullptr, 0.25, 8, "tpo_v2: chart_json pointer is null or not UTF-8"},
        {"json_not_utf8", "ES", badUtf8, 0.25, 8, "tpo_v2: chart_json pointer is null or not UTF-8"},
        {"no_ohlc", "ES", R"({"symbol":"ES"})", 0.25, 8, "tpo_v2: JSON parse failed: missing field `ohlc` at line 1 column 15"},
        {"empty_document", "ES", "", 0.25, 8, "tpo_v2: JSON parse failed: EOF while parsing a value", true},
        {"zero_bars", "ES", R"({"ohlc":[]})", 0.25, 8, "tpo_v2: chart response has zero bars"},
        {"bars_without_levels", "ES", noLevels.c_str(), 0.25, 8, noSessions},
        {"levels_without_volume", "ES", zeroVolume.c_str(), 0.25, 8, noSessions},
    };
    for (const TpoRefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the function directly because computeTpo takes a std::string, which cannot be
        // built from a null pointer.
        const TpoPtr r(veltrane_tpo_v2_compute(c.symbol, c.json, c.tickSize, c.numSessions, 400.0f, 8.0f, kUtcDay),
                       &veltrane_tpo_v2_free);
        EXPECT_EQ(r, nullptr);
        const std::string text = veltrane_last_error();
        if (c.prefixOnly) {
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
        } else {
            EXPECT_EQ(text, c.expected);
        }
    }
}

// Wide bars at different prices pile their rows up in one profile; a small
// document must not build millions of them.
TEST(TpoV2Test, SessionOverTheRowLimitIsRefusedWithTheLimitNamed) {
    // A minimum row height of 0 keeps rows at one tick; merging would shrink the profile below the
    // limit under test.
    const Args oneTickRows{.tickSize = 1.0, .minRowHeightPx = 0.0f};
    std::vector<FixtureBar> disjoint;
    std::vector<FixtureBar> overlapping;
    for (int i = 0; i < 3; ++i) {
        const double low = i * 60000.0;
        const int64_t time = utc(2024, 7, 1, 14, i);
        // Each bar spans 60000 rows, below the limit by itself, but the three ranges do not meet
        // and add up to 180000.
        disjoint.push_back(tpoBar(time, low, low + 59999.0, {{low, 2.0, 1.0, 3}}));
        // The same 99999 rows three times over: shared rows count once, so this passes where a sum
        // over bars, 299997, would not. Levels at 120000 lie above the candles and add no TPO
        // rows.
        overlapping.push_back(tpoBar(time, 0.0, 99998.0, {{low, 2.0, 1.0, 3}}));
    }

    EXPECT_EQ(computeTpo(testing::toChartJson(disjoint), oneTickRows), nullptr);
    EXPECT_STREQ(veltrane_last_error(), "tpo_v2: session TPO profile exceeds 100000 rows");

    const TpoPtr r = computeTpo(testing::toChartJson(overlapping), oneTickRows);
    ASSERT_TRUE(r) << veltrane_last_error();
    EXPECT_EQ(sessionsOf(*r)[0].tpo_row_count, 99999u);
}

// A success does not clear the stored text, so callers must decide by the returned pointer and not
// by whether a text is present.
TEST(TpoV2Test, SuccessKeepsTheLastFailureText) {
    EXPECT_FALSE(TpoPtr(veltrane_tpo_v2_compute("ES", "{}", 0.25, 0, 400.0f, 8.0f, 0), &veltrane_tpo_v2_free));
    ASSERT_TRUE(computeTpo(testing::toChartJson(dailyBars(1))));
    EXPECT_STREQ(veltrane_last_error(), "tpo_v2: num_sessions must be >= 1");
}

// Needs a direct call, since unique_ptr skips its deleter for null.
TEST(TpoV2Test, FreeAcceptsNull) { veltrane_tpo_v2_free(nullptr); }

TEST(TpoV2ConcurrencyTest, ParallelComputesAgreeAndKeepTheirOwnErrors) {
    const std::string json = testing::toChartJson(dailyBars(10, 30));
    const TpoPtr reference = computeTpo(json);
    ASSERT_TRUE(reference);
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. Elements of vector<bool> could share a byte and would race.
    std::vector<int> agreed(4, 0);
    std::vector<std::string> errors(4);
    for (std::size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const TpoPtr r = computeTpo(json);
                // The order matters: the pointer and the session count are checked before index 7
                // is read. Ten days capped at 8 sessions make 7 the newest. A full match adds 1,
                // so five rounds give 5.
                agreed[t] += r && r->session_count == reference->session_count &&
                             r->sessions[7].total_volume == reference->sessions[7].total_volume &&
                             r->sessions[7].vpoc == reference->sessions[7].vpoc;
            }
            Args bad;
            // Odd threads fail on the session count and even ones on the tick size, so a text
            // leaking between threads would show up as the wrong reason.
            bad.numSessions = t % 2 ? 0 : 8;
            bad.tickSize = t % 2 ? 0.25 : -1.0;
            (void)computeTpo(json, bad);
            // Read inside the thread because the last error belongs to the thread that failed; the
            // main thread would not see it.
            errors[t] = veltrane_last_error();
        });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(agreed[t], 5);
        EXPECT_EQ(errors[t], t % 2 ? "tpo_v2: num_sessions must be >= 1" : "tpo_v2: tick_size must be > 0");
    }
}

}  // namespace
}  // namespace veltrane::ffi
