#include "ibkr_options/OptionsHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using veltrane::ffi::atm_strike_window;
using veltrane::ffi::format_expiry_date;
using veltrane::ffi::front_month_code;
using veltrane::ffi::normalize_expiry;
using veltrane::ffi::snapshot_field;
using veltrane::ffi::options_month_code;
using veltrane::ffi::parse_snapshot_record;
using veltrane::ffi::percent_value;
using veltrane::ffi::snapshot_number;
using veltrane::ffi::snapshot_volume;
using veltrane::ffi::whole_number;

system_clock::time_point utc(int y, unsigned m, unsigned d, int hour, int minute = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute};
}

TEST(IbkrOptionsMonthCodeTest, NewYorkDayPicksThisOrNextMonth) {
    struct Case {
        const char* name;
        system_clock::time_point now;
        const char* code;
    };
    const Case cases[] = {
        {"day 14 keeps the month", utc(2025, 1, 14, 12), "JAN25"},
        {"day 15 takes the next month", utc(2025, 1, 15, 12), "FEB25"},
        {"day 20 takes the next month", utc(2025, 1, 20, 12), "FEB25"},
        {"December rolls into the next year", utc(2025, 12, 20, 12), "JAN26"},
        {"23:30 New York on the 14th (winter) is still the 14th", utc(2025, 1, 15, 4, 30), "JAN25"},
        {"23:30 New York on the 14th (summer) is still the 14th", utc(2025, 7, 15, 3, 30), "JUL25"},
        {"00:30 New York on the 15th (summer)", utc(2025, 7, 15, 4, 30), "AUG25"},
        {"year with a leading zero", utc(2009, 12, 1, 12), "DEC09"},
        {"century rollover", utc(2099, 12, 31, 12), "JAN00"},
    };
    for (const Case& c : cases) EXPECT_EQ(options_month_code(c.now), c.code) << c.name;
}

TEST(IbkrOptionsStrikeWindowTest, CentresOnNearestStrike) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back(100.0 + 5.0 * i);
    struct Case {
        const char* name;
        std::vector<double> strikes;
        double price;
        std::size_t half;
        std::vector<double> window;
    };
    const Case cases[] = {
        {"equally near: the lower is the centre", {440, 445, 450, 455, 460}, 452.5, 8, {440, 445, 450, 455, 460}},
        {"tie with no width keeps the lowest", {455, 450}, 452.5, 0, {450}},
        {"price at the third of thirty", thirty, 110.0, 8, std::vector<double>(thirty.begin(), thirty.begin() + 11)},
        {"cut at the top end", thirty, 245.0, 2, {235, 240, 245}},
        {"unsorted input is sorted", {110, 100, 105}, 104.0, 0, {105}},
        {"non-finite and non-positive are dropped", {nan, -5, 0, inf, 105, 100, -inf}, 101.0, 8, {100, 105}},
        {"nothing usable", {nan, 0, -1}, 100.0, 8, {}},
        {"empty", {}, 100.0, 8, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(atm_strike_window(c.strikes, c.price, c.half), c.window) << c.name;
}

TEST(IbkrOptionsExpiryTest, OnlyEightDigitsAreReformatted) {
    const std::pair<const char*, const char*> cases[] = {
        {"20250117", "2025-01-17"}, {"", ""},           {"2025011", "2025011"},
        {"202501170", "202501170"}, {"2025-01-17", "2025-01-17"}, {"2025O117", "2025O117"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(format_expiry_date(in), out) << in;
}

TEST(IbkrOptionsSnapshotNumberTest, ReadsTextsNumbersAndOthers) {
    const auto record = parse_snapshot_record(
        R"({"31":"C452.10","87":"1,234","84":"","86":12.5,"7289":true,"7291":"-","7292":"1.2.3",)"
        R"("7293":null,"7294":-0.05,"88":{"a":1},"7311":5000,"85":"-7.25%","7295":"1e5",)"
        R"("7297":"1","7297":"2"})");
    struct Case {
        uint16_t field;
        double value;
    };
    const Case cases[] = {
        {31, 452.1}, {87, 1234},  {84, 0},    {86, 12.5},   {7289, 0},    {7291, 0},  {7292, 0},
        {7293, 0},   {7294, -0.05}, {88, 0},  {7311, 5000}, {85, -7.25},  {7295, 15},
        {7297, 2},   {9999, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(snapshot_number(record, c.field), c.value) << "field " << c.field;
}

TEST(IbkrOptionsSnapshotNumberTest, VolumeHonoursThousandAndMillionSuffixes) {
    const auto record = parse_snapshot_record(
        R"({"1":"1.2K","2":"3M","3":"1,234","4":12,"5":"K","6":"abc","7":"2.5k ","8":"0.7m","9":"1.2"})");
    const std::pair<uint16_t, double> cases[] = {{1, 1200}, {2, 3000000}, {3, 1234}, {4, 12},     {5, 0},
                                                 {6, 0},    {7, 2500},    {8, 700000}, {9, 1.2}, {10, 0}};
    for (const auto& [field, value] : cases) EXPECT_DOUBLE_EQ(snapshot_volume(record, field), value) << field;
    EXPECT_EQ(whole_number(snapshot_volume(record, 1)), 1200u);
    // Other fields keep the plain rule: the suffix is simply dropped.
    EXPECT_DOUBLE_EQ(snapshot_number(record, 1), 1.2);
}

TEST(IbkrOptionsConversionTest, WholeNumberAndPercent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(whole_number(12.9), 12u);
    EXPECT_EQ(whole_number(-3), 0u);
    EXPECT_EQ(whole_number(nan), 0u);
    EXPECT_EQ(whole_number(1e30), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(whole_number(18446744073709551616.0), std::numeric_limits<uint64_t>::max());

    const std::pair<double, double> percents[] = {{0.253, 25.3}, {2.5, 0}, {0, 0},  {-0.1, 0},
                                                  {2.0, 200},    {nan, 0}, {inf, 0}, {2.0000001, 0}};
    for (const auto& [in, out] : percents) EXPECT_DOUBLE_EQ(percent_value(in), out) << in;
}

TEST(IbkrChainHelpersTest, FrontMonthFollowsTheNewYorkDate) {
    struct Case {
        const char* name;
        system_clock::time_point now;
        const char* code;
    };
    const Case cases[] = {
        {"the 14th keeps the month", utc(2026, 3, 14, 16), "MAR26"},
        {"the 15th takes the next", utc(2026, 3, 15, 16), "APR26"},
        {"20 December 2026 is January 27", utc(2026, 12, 20, 16), "JAN27"},
        {"02:00 UTC on the 15th is still the 14th in New York", utc(2026, 3, 15, 2), "MAR26"},
    };
    for (const Case& c : cases) EXPECT_EQ(front_month_code(c.now), c.code) << c.name;
    EXPECT_EQ(front_month_code().size(), 5u);
}

TEST(IbkrChainHelpersTest, StrikeWindowKeepsUsableStrikesAroundTheSpot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> strikes;
        double spot;
        std::size_t n;
        std::vector<double> window;
    };
    const Case cases[] = {
        {"tie goes to the lower, one each side", {100, 105, 110, 115, 120}, 112.5, 1, {105, 110, 115}},
        {"half-width 8 takes all five", {100, 105, 110, 115, 120}, 112.5, 8, {100, 105, 110, 115, 120}},
        {"only the finite positive strike stays", {0, -5, nan, 50}, 40, 8, {50}},
        {"NaN spot centres on the lowest", {120, 100, 110}, nan, 1, {100, 110}},
        {"duplicates stay", {100, 100, 105}, 100, 8, {100, 100, 105}},
    };
    for (const Case& c : cases) EXPECT_EQ(atm_strike_window(c.strikes, c.spot, c.n), c.window) << c.name;
}

TEST(IbkrChainHelpersTest, NormalizeExpiryRewritesOnlyEightDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"20260116", "2026-01-16"}, {"2026-01-16", "2026-01-16"}, {"2026011", "2026011"}, {"2O260116", "2O260116"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_expiry(in), out) << in;
}

TEST(IbkrChainHelpersTest, SnapshotFieldHasNoValueForWhatDoesNotRead) {
    const auto row = parse_snapshot_record(
        R"({"31":"C123.45","84":"1,234.5","86":"","87":7,"88":"1.2.3","7289":true,"7291":null,"7292":"-","7293":-0.5})");
    struct Case {
        int32_t field;
        std::optional<double> value;
    };
    const Case cases[] = {
        {31, 123.45}, {84, 1234.5},  {86, std::nullopt},   {87, 7},  {88, std::nullopt}, {7289, std::nullopt},
        {7291, std::nullopt}, {7292, std::nullopt}, {7293, -0.5}, {7294, std::nullopt}, {-1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(snapshot_field(row, c.field), c.value) << "field " << c.field;
    // A chain row shows 0 where there is no value.
    EXPECT_EQ(snapshot_number(row, 86), 0.0);
}

}  // namespace
