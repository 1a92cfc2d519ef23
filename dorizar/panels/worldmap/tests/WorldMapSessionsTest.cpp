// The market sessions: an exchange's state and countdown at an instant (lunch breaks,
// weekends, other weekdays, US holidays), the panel's rows, scroll and render, and the
// time machine's bar and the macro strip beside it.
#include "WorldMapTestSupport.h"

#include "marketdata/DepthBook.h"
#include "panels/worldmap/WorldExchanges.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// Checks the trading hours as plain calculations first, then as they appear in rendered frames.
// The calculations take an exchange and a local time and need no window. The panel and the time
// machine read a clock that the tests pin before rendering, which makes row order, distances and
// playhead positions repeatable. A frame also writes back into the window: it limits the scroll
// and the replay clock and refreshes the row hits, so those are read after renderFrame.
class WorldMapSessionsTest : public worldmap_test::WorldMapTest {
protected:
    void TearDown() override
    {
        // The pinned clock is set through a free function and not held by the fixture, so it would
        // carry over into the next test.
        setDepthClockMs(0);
        WorldMapTest::TearDown();
    }

    // An unknown name fails the test but still yields the first exchange, so the caller has a
    // valid reference to go on with. The table must not be empty.
    static const WorldExchange& exchange(const char* name)
    {
        for (const WorldExchange& e : worldExchanges())
            if (QLatin1String(e.name) == QLatin1String(name))
                return e;
        ADD_FAILURE() << name;
        return worldExchanges().front();
    }

    // The fields are wall-clock time in the given zone; QTimeZone applies daylight saving, so the
    // cases can be written as a trader there would read the clock.
    static QDateTime local(const char* zone, int y, int m, int d, int hour, int minute)
    {
        return QDateTime(QDate(y, m, d), QTime(hour, minute), QTimeZone(QByteArray(zone)));
    }
};

// minutes counts to the next change: the close or the lunch break while open, the next opening
// while closed.
struct StatusCase {
    const char* name;
    const char* exchange;
    const char* zone;
    int y, m, d, hour, minute;
    bool open;
    int minutes;
};

TEST_F(WorldMapSessionsTest, StatusAndCountdownFollowTheLocalClock)
{
    // New York at 10:00 has 360 minutes to its 16:00 close. Tokyo's lunch ends at 12:30, 30
    // minutes after noon. From Saturday noon to Monday 9:30 are 45 hours 30 minutes. On the
    // holiday, 11:00 is minute 660 and the opening is minute 570 three days later: 4320 + 570 -
    // 660 = 4230.
    const StatusCase cases[] = {
        // 2025-03-03 is a Monday.
        {"New York at 10:00 on a Monday", "New York Stock Exchange", "America/New_York", 2025, 3, 3, 10, 0, true, 360},
        {"fifty minutes before the close", "New York Stock Exchange", "America/New_York", 2025, 3, 3, 15, 10, true, 50},
        {"Tokyo's lunch break", "Tokyo Stock Exchange", "Asia/Tokyo", 2025, 3, 3, 12, 0, false, 30},
        {"Tokyo a minute before lunch", "Tokyo Stock Exchange", "Asia/Tokyo", 2025, 3, 3, 11, 29, true, 1},
        {"Riyadh on a Friday", "Saudi Exchange (Tadawul)", "Asia/Riyadh", 2025, 3, 7, 12, 0, false, 46 * 60},
        {"Riyadh on a Sunday at 10:00", "Saudi Exchange (Tadawul)", "Asia/Riyadh", 2025, 3, 9, 10, 0, true, 300},
        {"a Saturday noon counts days as hours", "Toronto Stock Exchange", "America/Toronto", 2025, 3, 8, 12, 0, false,
         45 * 60 + 30},
        // Independence Day, a Friday: New York waits for Monday; Toronto trades.
        {"New York on a US holiday", "New York Stock Exchange", "America/New_York", 2025, 7, 4, 11, 0, false,
         3 * 1440 + 570 - 660},
        {"Toronto on the same day", "Toronto Stock Exchange", "America/Toronto", 2025, 7, 4, 11, 0, true, 300},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SessionStatus status = sessionStatusAt(exchange(c.exchange), local(c.zone, c.y, c.m, c.d, c.hour, c.minute));
        EXPECT_TRUE(status.valid);
        EXPECT_EQ(status.open, c.open);
        EXPECT_EQ(status.minutesToNext, c.minutes);
        // The next change is the opposite of the present state, and a lunch break counts as
        // closed.
        EXPECT_EQ(status.nextIsOpen, !c.open);
    }
}

TEST_F(WorldMapSessionsTest, AnUnknownZoneIsInvalidAndClosed)
{
    const WorldExchange nowhere{"Nowhere", "Atlantis", "Ocean/Atlantis", 0, 0, 540, 960, -1, -1, 31};
    const SessionStatus status = sessionStatusAt(nowhere, QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(status.valid);
    EXPECT_FALSE(status.open);
    // -1 keeps "no countdown" apart from a change due in 0 minutes.
    EXPECT_EQ(status.minutesToNext, -1);
}

TEST_F(WorldMapSessionsTest, CountdownsReadHoursAndPaddedMinutes)
{
    EXPECT_EQ(formatCountdown(45), QStringLiteral("45m"));
    // 125 is 2 x 60 + 5, and the minutes are padded to two digits. Hours are not turned into days,
    // so 2730 reads 45h30m.
    EXPECT_EQ(formatCountdown(125), QStringLiteral("2h05m"));
    EXPECT_EQ(formatCountdown(2730), QStringLiteral("45h30m"));
}

TEST_F(WorldMapSessionsTest, PanelListsFiftyFiveCitiesOpenFirstAndScrollsWithinThem)
{
    // Monday 2025-03-03 15:00 UTC: New York, Toronto and Europe open.
    setDepthClockMs(QDateTime(QDate(2025, 3, 3), QTime(15, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    auto map = makeMap(1000, 700);
    map->showMacroBrief = false;
    // The layer panel's groups folded leave the column to the list.
    map->groupCollapsed.fill(true);
    // Far past the 55 rows, so the frame has to pull it back.
    map->sessionScroll = 500;
    const QImage image = renderFrame(*map);
    ASSERT_GT(map->sessionsPanelRect.width(), 0.0);
    // The number of visible rows depends on the window's height, so it is taken from the frame.
    // With 20 rows, for example, the panel would be 19 x 20 + 36 = 416 px high and the scroll
    // would stop at 35.
    const int shown = int(map->sessionRowHits.size());
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 55);
    EXPECT_FLOAT_EQ(map->sessionsPanelRect.top(), 34.0f);
    EXPECT_FLOAT_EQ(map->sessionsPanelRect.height(), 19.0f * shown + 36.0f);
    EXPECT_EQ(map->sessionScroll, 55 - shown) << "the scroll stops at the last row";

    // Once the macro strip shows, the list starts under it.
    map->haveRates = true;
    map->us10yPct = 4.2;
    renderFrame(*map);
    EXPECT_FLOAT_EQ(map->sessionsPanelRect.top(), 54.0f);
    // Switched off again so the panel returns to y 34, which the pixel positions below assume.
    map->haveRates = false;

    // The earlier frames left the scroll at its end; the open exchanges are at the top of the
    // list.
    map->sessionScroll = 0;
    const QImage top = renderFrame(*map);
    // The first row is open: its dot at (22, T + 36) is live green or closing yellow.
    const QColor dot(top.pixel(22, 34 + 36));
    EXPECT_GT(dot.green(), 150);
    EXPECT_LT(dot.blue(), 120);
    // The accent header.
    int accent = 0;
    // The box holds 112 x 14 pixels. Exact matches are counted, so blended edges of the letters do
    // not count, and more than 20 is enough to show the text is there.
    for (int y = 38; y < 52; ++y)
        for (int x = 18; x < 130; ++x)
            accent += QColor(top.pixel(x, y)).rgb() == uiPalette().accent.rgb() ? 1 : 0;
    EXPECT_GT(accent, 20);

    map->showSessions = false;
    renderFrame(*map);
    EXPECT_EQ(map->sessionsPanelRect.width(), 0.0);
    // The hits are cleared along with the panel; otherwise a click could still find a row that is
    // no longer drawn.
    EXPECT_TRUE(map->sessionRowHits.empty());
}

TEST_F(WorldMapSessionsTest, TimeMachineBarReadsTheDistanceAndPinsItsClock)
{
    const int64_t now = 1750000000000;
    setDepthClockMs(now);
    auto map = makeMap(1000, 700);
    map->timeMachine = true;
    // behindMs is set before the frame and pinnedBehindMs is what the frame must leave, held
    // between 0 and 86400000. A negative distance is a clock in the future.
    struct Case {
        const char* name;
        int64_t behindMs;
        int64_t pinnedBehindMs;
    };
    const Case cases[] = {
        {"at the live edge", 0, 0},
        {"59 s back", 59000, 59000},
        {"three hours five minutes back", (3 * 60 + 5) * 60000LL, (3 * 60 + 5) * 60000LL},
        {"two days back is pulled to 24 h", 2 * 86400000LL, 86400000LL},
        {"a future clock is pulled to now", -600000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->timeMachineMs = now - c.behindMs;
        const QImage image = renderFrame(*map);
        EXPECT_EQ(map->timeMachineMs, now - c.pinnedBehindMs);
        // The playhead sits on the track at its share of the day.
        const double x = 196.0 + (1000.0 - 322.0) * double(86400000LL - c.pinnedBehindMs) / 86400000.0;
        // The track starts at x 196 and is 678 px wide here. Three hours five minutes back leaves
        // 0.8715 of the day, so the playhead is at about x 787; the live edge is at x 874.
        EXPECT_EQ(QColor(image.pixel(int(std::lround(x)), 700 - 19)).rgb(), uiPalette().accent.rgb());
    }
    // The slider: x 196 is 24 hours back, the track's end is now.
    map->scrubTimeMachine(196.0f);
    EXPECT_EQ(map->timeMachineMs, now - 86400000LL);
    // x 2000 lies beyond the track's end and is held there, so dragging past it cannot move the
    // clock into the future.
    map->scrubTimeMachine(2000.0f);
    EXPECT_EQ(map->timeMachineMs, now);
}

TEST_F(WorldMapSessionsTest, StripFormatsAndOnlyItsMainFeedsShowIt)
{
    EXPECT_EQ(formatStripPercent(4.25), QStringLiteral("4.25%"));
    // A value that is not a number becomes a dash, not digits.
    EXPECT_EQ(formatStripPercent(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
    EXPECT_EQ(formatStripLevel(16.54), QStringLiteral("16.5"));

    auto map = makeMap(1000, 700);
    // Both panels are off so that the strip is what differs between the two images.
    map->showMacroBrief = false;
    map->showSessions = false;
    // These two values are present in both frames. They do not bring up the strip by themselves;
    // the Kp value added later does.
    map->haveEnso = true;
    map->ensoLabel = QStringLiteral("La Nina");
    map->haveGasStorage = true;
    map->euGasStoragePct = 60.0;
    const QImage without = renderFrame(*map);
    map->haveKp = true;
    map->kpIndex = 6.0;
    const QImage with = renderFrame(*map);
    int changed = 0;
    for (int x = 0; x < 1000; ++x)
        changed += without.pixel(x, 36) != with.pixel(x, 36) ? 1 : 0;
    EXPECT_GT(changed, 100) << "the strip draws once a main feed has answered";
    // Kp of 5 and more is written in red, the last item.
    int red = 0;
    // The margin of 60 over green leaves out white and grey text, whose channels are nearly equal,
    // however bright it is.
    for (int x = 0; x < 1000; ++x)
        for (int y = 30; y < 42; ++y)
            red += qRed(with.pixel(x, y)) > 150 && qRed(with.pixel(x, y)) > qGreen(with.pixel(x, y)) + 60 ? 1 : 0;
    EXPECT_GT(red, 5);
}

} // namespace
} // namespace veltrane
