/*
 * Checks how the stored display-zone mode and zone id turn into wall-clock times, UTC offsets,
 * labels and names. The path is the same throughout: preferences are written to the settings,
 * applyDisplayZonePreferences() takes them over, and the conversion functions then answer from
 * that applied state. That state is shared by the whole process, so a test has to apply its
 * preferences before it reads anything, and the fixture resets them afterwards. Most tests run a
 * table of UTC instants, often one second before and exactly at a clock change. Tests of local
 * mode also switch the TZ variable for a while.
 */
#include "settings/DisplayZone.h"

#include "IsolatedHomeFixture.h"
#include "voice/tests/UtcTestTime.h"

#include <QDateTime>
#include <QSettings>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>

namespace veltrane {
namespace {

using testing_support::utcSeconds;
using testing_support::utcTime;

// Wall-clock fields only, whatever zone or offset the date-time carries.
QString wallClock(const QDateTime& time)
{
    // Comparing QDateTime values directly would compare instants, so a wrong zone could pass
    // unseen. The text holds just the fields a user would read.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Gives each test its own preferences through applyPreferences() and undoes them at the end,
// because the applied zone lives outside the fixture object and would carry over into the next
// test.
class DisplayZoneTest : public testing_support::IsolatedHomeFixture {
protected:
    void TearDown() override
    {
        // Clearing the settings does not change the zone already in force, so the empty settings
        // must be applied as well, which brings exchange mode back. The base class goes last, so
        // both steps still run in the environment it set up.
        testing_support::TestSettings().clear();
        applyDisplayZonePreferences();
        IsolatedHomeFixture::TearDown();
    }

    // Null leaves the key absent.
    static void applyPreferences(const char* mode, const char* iana)
    {
        testing_support::TestSettings settings;
        // Table rows run one after another in the same test, so a key left from the row before
        // would make an "absent" case false.
        settings.clear();
        // A null pointer and an empty text are different cases: in custom mode an absent zone key
        // takes New York, while a stored empty zone falls back to exchange.
        if (mode)
            settings.setValue(QLatin1String(kDisplayTzModeKey), QString::fromLatin1(mode));
        if (iana)
            settings.setValue(QLatin1String(kDisplayTzIanaKey), QString::fromLatin1(iana));
        // applyDisplayZonePreferences() is not handed this settings object, so the values are
        // written out before it reads them.
        settings.sync();
        applyDisplayZonePreferences();
    }

    // QTimeZone built from an id that the system's zone data lacks is invalid, which lets tests
    // tell a missing zone from a wrong result.
    static bool zoneKnown(const char* iana) { return QTimeZone(QByteArray(iana)).isValid(); }
};

TEST_F(DisplayZoneTest, ModeComesFromThePreferencesWithExchangeAsTheFallback)
{
    // Anything that is not exactly "local", or "custom" with a usable zone, ends in exchange mode.
    // The instant is in January, so New York shows its winter offset, UTC-5.
    const struct {
        const char* name;
        const char* mode;
        const char* iana;
        DisplayZoneMode expected;
        const char* label; // in January 2026
        const char* zoneName;
    } cases[] = {
        {"nothing stored", nullptr, nullptr, DisplayZoneMode::Exchange, "ET", "ET"},
        {"exchange", "exchange", "Asia/Kolkata", DisplayZoneMode::Exchange, "ET", "ET"},
        {"local", "local", nullptr, DisplayZoneMode::Local, "LOC", "Local"},
        {"custom zone", "custom", "Asia/Kolkata", DisplayZoneMode::Custom, "UTC+5:30", "Kolkata"},
        {"custom without a zone takes New York", "custom", nullptr, DisplayZoneMode::Custom, "UTC-5", "New York"},
        {"custom zone the machine does not know", "custom", "Mars/Olympus_Mons", DisplayZoneMode::Exchange, "ET", "ET"},
        {"custom with an empty zone", "custom", "", DisplayZoneMode::Exchange, "ET", "ET"},
        {"mode texts are exact", "Custom", "Asia/Kolkata", DisplayZoneMode::Exchange, "ET", "ET"},
        {"unknown mode text", "utc", "Asia/Kolkata", DisplayZoneMode::Exchange, "ET", "ET"},
    };
    for (const auto& c : cases) {
        applyPreferences(c.mode, c.iana);
        EXPECT_EQ(displayZoneMode(), c.expected) << c.name;
        // displayZone() holds a valid zone in custom mode only; for exchange and local it must be
        // invalid, even when a zone id is stored.
        EXPECT_EQ(displayZone().isValid(), c.expected == DisplayZoneMode::Custom) << c.name;
        EXPECT_EQ(displayZoneLabel(utcSeconds("2026-01-15T12:00:00Z")), QString::fromLatin1(c.label)) << c.name;
        EXPECT_EQ(displayZoneName(), QString::fromLatin1(c.zoneName)) << c.name;
    }
    // A refused zone leaves the preference as the user stored it.
    applyPreferences("custom", "Mars/Olympus_Mons");
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kDisplayTzIanaKey)).toString(), QStringLiteral("Mars/Olympus_Mons"));
}

TEST_F(DisplayZoneTest, EasternOffsetByTheRuleOfItsYear)
{
    // Clocks change at 02:00 local time. In spring that is still standard time, so the change
    // comes at 07:00Z; in autumn it is daylight time, so it comes at 06:00Z. The rows for 12 March
    // and 2 November 2006 fall where the two rules disagree: the later rule would give -14400
    // there.
    const struct {
        const char* at;
        int32_t offset;
    } cases[] = {
        {"2023-03-12T06:59:59Z", -18000}, {"2023-03-12T07:00:00Z", -14400}, {"2023-11-05T05:59:59Z", -14400},
        {"2023-11-05T06:00:00Z", -18000}, {"2026-03-08T06:59:59Z", -18000}, {"2026-03-08T07:00:00Z", -14400},
        {"2026-11-01T05:59:59Z", -14400}, {"2026-11-01T06:00:00Z", -18000},
        // Before 2007: first Sunday of April to last Sunday of October.
        {"2006-03-12T12:00:00Z", -18000}, {"2006-04-02T06:59:59Z", -18000}, {"2006-04-02T07:00:00Z", -14400},
        {"2006-10-29T05:59:59Z", -14400}, {"2006-10-29T06:00:00Z", -18000}, {"2006-11-02T12:00:00Z", -18000},
        {"2006-12-31T23:59:59Z", -18000}, {"2007-03-11T06:59:59Z", -18000}, {"2007-03-11T07:00:00Z", -14400},
        {"2007-11-04T05:59:59Z", -14400}, {"2007-11-04T06:00:00Z", -18000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(easternUtcOffset(utcSeconds(c.at)), c.offset) << c.at;
}

// Hour by hour over fifty years of the two rules, against the machine's zone database.
TEST_F(DisplayZoneTest, EasternOffsetAgreesWithTheZoneDatabase)
{
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    if (!newYork.isValid())
        GTEST_SKIP() << "no America/New_York on this machine";
    const int64_t from = utcSeconds("1987-01-01T00:00:00Z");
    const int64_t to = utcSeconds("2037-01-01T00:00:00Z");
    // Both rules change the offset on a full UTC hour, so hourly steps miss no change. The range
    // covers about 438,000 hours, and ASSERT_EQ stops at the first mismatch, where EXPECT_EQ could
    // report thousands.
    for (int64_t t = from; t < to; t += 3600)
        ASSERT_EQ(easternUtcOffset(t), newYork.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC)))
            << wallClock(QDateTime::fromSecsSinceEpoch(t, Qt::UTC)).toStdString();
}

TEST_F(DisplayZoneTest, CustomZoneLabelShowsItsOffsetAtTheInstant)
{
    // The label leaves out minutes when they are zero and writes the sign once: 19800 seconds is 5
    // hours 30 minutes, "UTC+5:30", and -12600 is "UTC-3:30". A zero offset reads "UTC+0". The
    // Berlin pair shows that the label follows the instant and not the current date.
    const struct {
        const char* iana;
        const char* at;
        int32_t offset;
        const char* label;
    } cases[] = {
        {"America/New_York", "2026-01-15T12:00:00Z", -18000, "UTC-5"},
        {"America/New_York", "2026-07-15T12:00:00Z", -14400, "UTC-4"},
        {"Asia/Kolkata", "2026-07-15T12:00:00Z", 19800, "UTC+5:30"},
        {"Asia/Kathmandu", "2026-07-15T12:00:00Z", 20700, "UTC+5:45"},
        {"Europe/London", "2026-01-15T12:00:00Z", 0, "UTC+0"},
        {"Europe/London", "2026-07-15T12:00:00Z", 3600, "UTC+1"},
        {"America/St_Johns", "2026-01-15T12:00:00Z", -12600, "UTC-3:30"},
        {"Pacific/Kiritimati", "2026-01-15T12:00:00Z", 50400, "UTC+14"},
        {"Europe/Berlin", "2026-03-29T00:59:59Z", 3600, "UTC+1"},
        {"Europe/Berlin", "2026-03-29T01:00:00Z", 7200, "UTC+2"},
    };
    for (const auto& c : cases) {
        // A zone the machine lacks would be refused and leave exchange mode in force, which would
        // look like wrong offsets. The failure names the real cause, and the other rows still run.
        if (!zoneKnown(c.iana)) {
            ADD_FAILURE() << c.iana << " missing from the zone database";
            continue;
        }
        applyPreferences("custom", c.iana);
        const int64_t t = utcSeconds(c.at);
        EXPECT_EQ(customZoneUtcOffset(t), c.offset) << c.iana << " " << c.at;
        EXPECT_EQ(displayZoneOffsetAt(t), c.offset) << c.iana << " " << c.at;
        EXPECT_EQ(displayZoneLabel(t), QString::fromLatin1(c.label)) << c.iana << " " << c.at;
        char buffer[kDisplayZoneLabelSize];
        EXPECT_STREQ(displayZoneLabelC(t, buffer), c.label) << c.iana;
    }
    applyPreferences("exchange", nullptr);
    // Outside custom mode this function gives 0, even though the display offset at this instant
    // would be Eastern daylight time, -14400.
    EXPECT_EQ(customZoneUtcOffset(utcSeconds("2026-07-15T12:00:00Z")), 0);
}

// Exchange mode shows Eastern wall time in a UTC date-time, whatever zone the input carries.
TEST_F(DisplayZoneTest, ExchangeTimeShiftsByTheEasternOffsetOfTheInstant)
{
    applyPreferences(nullptr, nullptr);
    // At the March change the shown time jumps from 01:59:59 to 03:00:00. In November 01:59:59 is
    // followed by 01:00:00, so an hour of wall time appears twice and only the offset tells the
    // two apart.
    const struct {
        const char* at;
        const char* shown;
        int32_t offset;
    } cases[] = {
        {"2024-07-01T12:00:00Z", "2024-07-01 08:00:00", -14400},
        {"2024-01-15T03:00:00Z", "2024-01-14 22:00:00", -18000},
        {"2026-03-08T06:59:59Z", "2026-03-08 01:59:59", -18000},
        {"2026-03-08T07:00:00Z", "2026-03-08 03:00:00", -14400},
        {"2026-11-01T05:59:59Z", "2026-11-01 01:59:59", -14400},
        {"2026-11-01T06:00:00Z", "2026-11-01 01:00:00", -18000},
        {"2006-04-02T07:00:00Z", "2006-04-02 03:00:00", -14400},
    };
    for (const auto& c : cases) {
        const QDateTime utc = utcTime(c.at);
        EXPECT_EQ(wallClock(toDisplayTime(utc)), QString::fromLatin1(c.shown)) << c.at;
        // The same instant, now carried at +5:30 with other clock fields. The result must not
        // move, so the conversion has to start from the instant and not from the fields.
        EXPECT_EQ(wallClock(toDisplayTime(utc.toOffsetFromUtc(19800))), QString::fromLatin1(c.shown)) << c.at;
        EXPECT_EQ(displayZoneOffsetAt(utc.toSecsSinceEpoch()), c.offset) << c.at;
    }
    // An invalid date-time stays invalid and does not turn into a shifted, plausible one.
    EXPECT_FALSE(toDisplayTime(QDateTime()).isValid());
}

TEST_F(DisplayZoneTest, CustomZoneShowsThatZonesWallTime)
{
    if (!zoneKnown("Europe/Berlin"))
        GTEST_SKIP() << "no Europe/Berlin on this machine";
    applyPreferences("custom", "Europe/Berlin");
    // Berlin changes at 01:00Z, so 01:59:59 is followed by 03:00:00. The last row passes midnight
    // into the next year.
    const struct {
        const char* at;
        const char* shown;
    } cases[] = {
        {"2026-01-15T12:00:00Z", "2026-01-15 13:00:00"},
        {"2026-07-15T12:00:00Z", "2026-07-15 14:00:00"},
        {"2026-03-29T00:59:59Z", "2026-03-29 01:59:59"},
        {"2026-03-29T01:00:00Z", "2026-03-29 03:00:00"},
        {"2026-12-31T23:30:00Z", "2027-01-01 00:30:00"},
    };
    for (const auto& c : cases) {
        const QDateTime shown = toDisplayTime(utcTime(c.at));
        EXPECT_EQ(wallClock(shown), QString::fromLatin1(c.shown)) << c.at;
        // Exchange mode puts shifted fields into a UTC date-time, but a custom zone's result still
        // stands for the input's instant, so its epoch seconds must equal the input's.
        EXPECT_EQ(shown.toSecsSinceEpoch(), utcSeconds(c.at)) << "the instant itself stays " << c.at;
    }
}

TEST_F(DisplayZoneTest, LocalModeFollowsTheMachinesZone)
{
    // The stored Berlin zone must have no effect in local mode. The preferences are applied before
    // TZ changes below, so the machine's zone has to be looked up at conversion and not kept from
    // the apply.
    applyPreferences("local", "Europe/Berlin");
    const struct {
        const char* at;
        const char* shown;
        int32_t offset;
    } cases[] = {
        {"2026-01-15T12:00:00Z", "2026-01-15 04:00:00", -28800},
        {"2026-07-15T12:00:00Z", "2026-07-15 05:00:00", -25200},
        {"2026-03-08T09:59:59Z", "2026-03-08 01:59:59", -28800},
        {"2026-03-08T10:00:00Z", "2026-03-08 03:00:00", -25200},
    };
    {
        // Fixes the machine's zone for this block, so the expected times do not depend on where
        // the test runs. Setting the variable is not enough by itself; tzset() makes the C library
        // read it again.
        testing_support::ScopedEnv tz("TZ", "America/Los_Angeles");
        tzset();
        for (const auto& c : cases) {
            const QDateTime shown = toDisplayTime(utcTime(c.at));
            EXPECT_EQ(wallClock(shown), QString::fromLatin1(c.shown)) << c.at;
            EXPECT_EQ(shown.toSecsSinceEpoch(), utcSeconds(c.at)) << c.at;
            EXPECT_EQ(displayZoneOffsetAt(utcSeconds(c.at)), c.offset) << c.at;
            EXPECT_EQ(displayZoneLabel(utcSeconds(c.at)), QStringLiteral("LOC")) << c.at;
        }
    }
    // Placed after the block so that tz is already gone. Called inside it, tzset() would still
    // read Los Angeles, and the C library could keep that zone for later tests.
    tzset();
}

TEST_F(DisplayZoneTest, BrokenDownTimeGivesTheDisplayZonesCalendarFields)
{
    // std::tm counts years from 1900 and months from 0, which is corrected here. The weekday
    // (Sunday is 0) and the day of the year (1 January is 0) are printed as they are.
    const auto fields = [](const std::tm& t) {
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d wday %d yday %d", t.tm_year + 1900, t.tm_mon + 1,
                                 t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday, t.tm_yday);
    };
    // In the first row 5 March is day 31 + 28 + 5 - 1 = 63 of the year. The second row is already
    // 6 March in UTC but must keep the date, weekday and day of year of 5 March. The last row
    // reaches midnight of the new year in Kolkata, so the day of the year starts again at 0.
    const struct {
        const char* mode;
        const char* iana;
        const char* at;
        const char* shown;
    } cases[] = {
        {nullptr, nullptr, "2026-03-05T14:30:00Z", "2026-03-05 09:30:00 wday 4 yday 63"},
        {nullptr, nullptr, "2026-03-06T04:59:59Z", "2026-03-05 23:59:59 wday 4 yday 63"},
        {nullptr, nullptr, "2026-07-01T04:00:00Z", "2026-07-01 00:00:00 wday 3 yday 181"},
        {"custom", "Asia/Kolkata", "2026-12-31T18:30:00Z", "2027-01-01 00:00:00 wday 5 yday 0"},
    };
    for (const auto& c : cases) {
        if (c.iana != nullptr && !zoneKnown(c.iana))
            continue;
        applyPreferences(c.mode, c.iana);
        EXPECT_EQ(fields(toDisplayBrokenDownTime(utcSeconds(c.at))), QString::fromLatin1(c.shown)) << c.at;
    }
}

TEST_F(DisplayZoneTest, EveryApplyOfThePreferencesBumpsTheGeneration)
{
    const uint64_t before = displayZoneGeneration();
    applyPreferences("local", nullptr);
    const uint64_t afterLocal = displayZoneGeneration();
    // Applies the same mode a second time on purpose: the generation counts applies, not changes
    // of the result.
    applyPreferences("local", nullptr);
    EXPECT_GT(afterLocal, before);
    EXPECT_GT(displayZoneGeneration(), afterLocal);
}


TEST_F(DisplayZoneTest, StoredModeAndZoneGiveLabelAndName)
{
    // The name is the last part of the id with underscores turned into spaces, so
    // "America/Argentina/Buenos_Aires" reads "Buenos Aires", and an id without a slash, "UTC", is
    // used whole. A refused id gives the exchange label and name.
    const struct {
        const char* name;
        const char* mode;
        const char* iana;
        const char* at;
        const char* label;
        const char* zoneName;
    } cases[] = {
        {"Kolkata", "custom", "Asia/Kolkata", "2024-01-15T12:00:00Z", "UTC+5:30", "Kolkata"},
        {"London in winter", "custom", "Europe/London", "2024-01-15T12:00:00Z", "UTC+0", "London"},
        {"London in summer", "custom", "Europe/London", "2024-07-01T12:00:00Z", "UTC+1", "London"},
        {"three-part id", "custom", "America/Argentina/Buenos_Aires", "2024-01-15T12:00:00Z", "UTC-3", "Buenos Aires"},
        {"UTC", "custom", "UTC", "2024-01-15T12:00:00Z", "UTC+0", "UTC"},
        {"exchange ignores the id", "exchange", "Asia/Kolkata", "2024-01-15T12:00:00Z", "ET", "ET"},
        {"not a zone", "custom", "Not/AZone", "2024-01-15T12:00:00Z", "ET", "ET"},
        {"local", "local", "Asia/Kolkata", "2024-01-15T12:00:00Z", "LOC", "Local"},
        {"other mode text", "Local", "Asia/Kolkata", "2024-01-15T12:00:00Z", "ET", "ET"},
        // Only listed identifiers: these name files under the zone folder, or outside it.
        {"path out of the zone folder", "custom", "../../../../etc/passwd", "2024-01-15T12:00:00Z", "ET", "ET"},
        {"unlisted file in the zone folder", "custom", "posix/Europe/London", "2024-07-01T12:00:00Z", "ET", "ET"},
        {"dot segments", "custom", "Europe/../Europe/London", "2024-07-01T12:00:00Z", "ET", "ET"},
    };
    for (const auto& c : cases) {
        applyPreferences(c.mode, c.iana);
        EXPECT_EQ(displayZoneLabel(utcSeconds(c.at)), QString::fromLatin1(c.label)) << c.name;
        EXPECT_EQ(displayZoneName(), QString::fromLatin1(c.zoneName)) << c.name;
        // Falling back to exchange changes only what is applied. The stored id must survive, or a
        // zone unknown on this machine would be lost from the user's settings.
        EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kDisplayTzIanaKey)).toString(), QString::fromLatin1(c.iana))
            << "the preference stays as stored: " << c.name;
    }
}

TEST_F(DisplayZoneTest, EachApplyRaisesTheGenerationByExactlyOne)
{
    // Covers a repeat of the same mode, real changes and a text that falls back to exchange; each
    // must count as one apply.
    const char* modes[] = {"local", "local", "custom", "exchange", "exchange", "nonsense"};
    for (const char* mode : modes) {
        const uint32_t before = displayZoneGeneration();
        applyPreferences(mode, "Asia/Kolkata");
        EXPECT_EQ(displayZoneGeneration(), before + 1) << mode;
    }
}

// As at process start: nothing applied yet reads like "exchange" applied.
TEST_F(DisplayZoneTest, ExchangeFieldsAgreeBetweenBothConversions)
{
    applyPreferences("exchange", nullptr);
    // The 2006 rows make both conversions use the older rule. On 2 April, 06:59:59Z is one second
    // before the change and still shows 01:59; on 29 October, 06:00Z is the change itself and
    // shows 01:00 for the second time.
    const struct {
        const char* at;
        int year, month, day, hour, minute;
    } cases[] = {
        {"2024-07-01T12:00:00Z", 2024, 7, 1, 8, 0},
        {"2024-01-15T03:00:00Z", 2024, 1, 14, 22, 0},
        {"2006-04-02T06:59:59Z", 2006, 4, 2, 1, 59},
        {"2006-10-29T06:00:00Z", 2006, 10, 29, 1, 0},
    };
    for (const auto& c : cases) {
        const QDateTime shown = toDisplayTime(utcTime(c.at));
        const std::tm fields = toDisplayBrokenDownTime(utcSeconds(c.at));
        const int got[] = {shown.date().year(), shown.date().month(), shown.date().day(), shown.time().hour(),
                           shown.time().minute()};
        // Brings the std::tm fields to the same base as QDate, whose years and months need no
        // correction, so one expected array serves both.
        const int gotTm[] = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min};
        const int expected[] = {c.year, c.month, c.day, c.hour, c.minute};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(got[i], expected[i]) << c.at << " field " << i;
            EXPECT_EQ(gotTm[i], expected[i]) << c.at << " broken-down field " << i;
        }
    }
}

TEST_F(DisplayZoneTest, LocalBrokenDownTimeIsTheMachinesLocalBreakdown)
{
    applyPreferences("local", nullptr);
    // Adelaide has a half-hour offset and its summer in January, so a conversion that assumes
    // whole hours or northern seasons fails. 37800 seconds is 10:30, taking 12:00Z to 22:30; 34200
    // is 9:30, giving 21:30 in July.
    const struct {
        const char* at;
        const char* shown;
        long gmtoff;
    } cases[] = {
        {"2024-01-15T12:00:00Z", "2024-01-15 22:30", 37800},
        {"2024-07-01T12:00:00Z", "2024-07-01 21:30", 34200},
    };
    {
        testing_support::ScopedEnv tz("TZ", "Australia/Adelaide");
        tzset();
        for (const auto& c : cases) {
            const std::tm t = toDisplayBrokenDownTime(utcSeconds(c.at));
            EXPECT_EQ(QString::asprintf("%04d-%02d-%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                        t.tm_min),
                      QString::fromLatin1(c.shown))
                << c.at;
            // The breakdown must also carry the zone's own offset, not only the right clock
            // fields.
            EXPECT_EQ(t.tm_gmtoff, c.gmtoff) << c.at;
        }
    }
    tzset();
}

// The label never runs past its 12 bytes, whatever the zone's offset.
TEST_F(DisplayZoneTest, LabelStaysInsideItsBuffer)
{
    const struct {
        const char* mode;
        const char* iana;
    } cases[] = {{"exchange", nullptr}, {"local", nullptr}, {"custom", "America/St_Johns"}, {"custom", "Pacific/Kiritimati"}};
    for (const auto& c : cases) {
        applyPreferences(c.mode, c.iana);
        // Eight extra bytes follow the label's space, all filled with '#', so a write past the end
        // shows up as a changed byte and stays within this array.
        char area[kDisplayZoneLabelSize + 8];
        std::fill(std::begin(area), std::end(area), '#');
        // displayZoneLabelC() is given an array of exactly the label size, so the front of the
        // larger area is passed as one.
        auto& buffer = *reinterpret_cast<char(*)[kDisplayZoneLabelSize]>(area);
        const char* label = displayZoneLabelC(utcSeconds("2024-01-15T12:00:00Z"), buffer);
        // The returned pointer must be the caller's buffer in each mode, fixed labels such as "ET"
        // and "LOC" included.
        EXPECT_EQ(label, area) << c.mode;
        // Strictly less, because the closing zero byte needs a place within the label size too.
        EXPECT_LT(std::strlen(label), kDisplayZoneLabelSize) << c.mode;
        for (std::size_t i = kDisplayZoneLabelSize; i < sizeof area; ++i)
            EXPECT_EQ(area[i], '#') << c.mode << " byte " << i;
    }
}

} // namespace
} // namespace veltrane
