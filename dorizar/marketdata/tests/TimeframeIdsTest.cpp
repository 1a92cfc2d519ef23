// Timeframe ids to minutes, seconds, ids and spoken words.
#include "marketdata/TimeframeIds.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A minute id is a whole number followed by lower-case "m" or "h", worth 1 to 1440 minutes. Signs,
// spaces, fractions and a missing number all give 0, and so does "25h", whose 1500 minutes pass
// the limit.
TEST(TimeframeIdsTest, MinutesAndCustomMinutes)
{
    const struct {
        const char* id;
        int minutes;
        // Repeats the minutes unless the id is built in: "2h" gives 120 twice, while "4h" gives
        // 240 and then 0.
        int custom;
    } cases[] = {
        {"45m", 45, 45},   {"30m", 30, 0},    {"4h", 240, 0},   {"2h", 120, 120}, {"1m", 1, 0},
        {"5m", 5, 0},      {"15m", 15, 0},    {"1h", 60, 0},    {"24h", 1440, 1440}, {"1440m", 1440, 1440},
        {"1441m", 0, 0},   {"25h", 0, 0},     {"2000m", 0, 0},  {"0m", 0, 0},     {"0h", 0, 0},
        {"1D", 0, 0},      {"1W", 0, 0},      {"1MN", 0, 0},    {"VOL", 0, 0},    {"T500", 0, 0},
        {"R1", 0, 0},      {"PF1x3", 0, 0},   {"4H", 0, 0},     {"1M", 0, 0},     {"", 0, 0},
        {"m", 0, 0},       {"h", 0, 0},       {"-5m", 0, 0},    {"+5m", 0, 0},    {" 5m", 0, 0},
        {"5 m", 0, 0},     {"1.5h", 0, 0},    {"99999999999999999999m", 0, 0},    {"4294967296m", 0, 0},
    };
    for (const auto& c : cases) {
        // The rows too large for an int must come back as 0, not as a wrapped value: 4294967296 is
        // 2^32.
        EXPECT_EQ(timeframeMinutes(QString::fromLatin1(c.id)), c.minutes) << c.id;
        EXPECT_EQ(customTimeframeMinutes(QString::fromLatin1(c.id)), c.custom) << c.id;
    }
}

// Zero has two causes here: "15m" parses but is built in, while "15M" does not parse.
TEST(TimeframeIdsTest, BuiltInIdsAreNotCustomInAnyCase)
{
    // Upper-case hour ids are not minute ids at all; upper-case "M" is not a minute unit.
    for (const char* id : {"1m", "5m", "15m", "30m", "1h", "4h", "1H", "4H", "15M"})
        EXPECT_EQ(customTimeframeMinutes(QString::fromLatin1(id)), 0) << id;
}

// Only 60, 240 and 1440 change unit; other whole hours stay in minutes, so 120 gives "120m", not
// "2h".
TEST(TimeframeIdsTest, MinuteTimeframeToken)
{
    const struct {
        int minutes;
        const char* id;
    } cases[] = {{60, "1h"}, {240, "4h"}, {1440, "1D"}, {45, "45m"}, {1, "1m"}, {120, "120m"}, {30, "30m"}};
    for (const auto& c : cases)
        EXPECT_EQ(minuteTimeframeToken(c.minutes), QString::fromLatin1(c.id)) << c.minutes;
}

// Differs from the token at 1440, where "1D" would read back as 0 minutes.
TEST(TimeframeIdsTest, MenuLabelsKeepADayOfMinutesAsMinutes)
{
    const struct {
        int minutes;
        const char* id;
    } cases[] = {{60, "1h"}, {240, "4h"}, {1440, "1440m"}, {45, "45m"}, {1, "1m"}};
    for (const auto& c : cases)
        EXPECT_EQ(timeframeLabel(c.minutes), QString::fromLatin1(c.id)) << c.minutes;
    EXPECT_EQ(timeframeSeconds(timeframeLabel(1440)), 86400) << "still a bar of a day";
}

// Built-in lengths cannot be added to this list: 60 becomes "1h", whose custom value is 0. Nor can
// 1440, since its token "1D" is no minute id.
TEST(TimeframeIdsTest, CustomMinutesRoundTripThroughTheirToken)
{
    for (const int minutes : {2, 3, 7, 45, 90, 120, 720})
        EXPECT_EQ(customTimeframeMinutes(minuteTimeframeToken(minutes)), minutes) << minutes;
}

// Days, weeks and months count here too, in either case; a month is 30 days, 30 * 86400 = 2592000.
// "1M" is neither a minute nor a month.
TEST(TimeframeIdsTest, Seconds)
{
    const struct {
        const char* id;
        qint64 seconds;
    } cases[] = {{"1m", 60},       {"45m", 2700},   {"4h", 14400},  {"24h", 86400},   {"1D", 86400},
                 {"1d", 86400},    {"1W", 604800},  {"1w", 604800}, {"1MN", 2592000}, {"1mn", 2592000},
                 {"1M", 0},        {"2000m", 0},    {"25h", 0},     {"VOL", 0},       {"T500", 0},
                 {"R1", 0},        {"PF1x3", 0},    {"", 0},        {"2D", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(timeframeSeconds(QString::fromLatin1(c.id)), c.seconds) << c.id;
}

// A valid custom id such as "45m" gets no wording of its own either.
TEST(TimeframeIdsTest, Phrase)
{
    const struct {
        const char* id;
        const char* phrase;
    } cases[] = {{"1m", "1 minute"},   {"5m", "5 minute"}, {"15m", "15 minute"}, {"30m", "30 minute"},
                 {"1h", "hourly"},     {"4h", "4 hour"},   {"1D", "daily"},      {"1W", "weekly"},
                 // Exact comparisons: other spellings and unknown ids come back as given.
                 {"1d", "1d"},         {"1w", "1w"},       {"1H", "1H"},         {"45m", "45m"},
                 {"VOL", "VOL"},       {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(timeframePhrase(QString::fromLatin1(c.id)), QString::fromLatin1(c.phrase)) << c.id;
}

}  // namespace
}  // namespace veltrane
