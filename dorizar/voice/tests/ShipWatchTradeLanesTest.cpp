// The narration lanes that read the focus symbol's prints, the day moves and the session clock.
#include "voice/ShipWatch.h"

#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Tuesday 2023-11-14 10:00 New York time.
constexpr qint64 kLanesCashWallMs = 1'699'974'000'000;

// The tests mostly call the lane methods directly and compare the returned text; an empty string
// means nothing is said. gtest builds a new fixture for each test, so levels, ranges and sides
// start fresh.
class ShipWatchTradeLanesTest : public testing_support::IsolatedHomeFixture {
protected:
    ShipWatchTradeLanesTest() { testing_support::voiceTestApp(); }

    // The print entry's order: the crossing lane keeps the side the push lane reads.
    QString pushAt(double price)
    {
        watch.levelCrossLine(QStringLiteral("ES"), price, wallMs);
        wallMs += 1000;
        return watch.pushFailedLine(QStringLiteral("ES"), price);
    }

    qint64 wallMs = kLanesCashWallMs;
    ShipWatch watch;
};

// The band is 0.03 % of 5000, or 1.5 points either way, so 4999 is inside while 4990 and 5002 are
// outside. A push counts when the price leaves on the side it came from. The first is silent, the
// second to sixth are numbered, and the seventh is "Another".
TEST_F(ShipWatchTradeLanesTest, APushIntoALevelThatLeavesOnTheSideItCameFromIsCountedFromTheSecond)
{
    // Levels are stored under "es" and read under "ES", so the case of a symbol must not separate
    // them.
    watch.setLevels(QStringLiteral("es"), {{5000.0, QStringLiteral("the call wall")}});
    EXPECT_TRUE(pushAt(4990.0).isEmpty()) << "outside the band";
    QStringList lines;
    for (int push = 1; push <= 7; ++push) {
        EXPECT_TRUE(pushAt(4999.0).isEmpty()) << "into the 0.03 % band";
        lines.append(pushAt(4990.0));
    }
    EXPECT_EQ(lines, (QStringList{QString(), QStringLiteral("Second push into the call wall and it has not gone through."),
                                  QStringLiteral("Third push into the call wall and it has not gone through."),
                                  QStringLiteral("Fourth push into the call wall and it has not gone through."),
                                  QStringLiteral("Fifth push into the call wall and it has not gone through."),
                                  QStringLiteral("Sixth push into the call wall and it has not gone through."),
                                  QStringLiteral("Another push into the call wall and it has not gone through.")}));
    EXPECT_TRUE(pushAt(4999.0).isEmpty());
    EXPECT_TRUE(pushAt(5002.0).isEmpty()) << "through the level is no failed push";
    EXPECT_TRUE(watch.pushFailedLine(QStringLiteral("NQ"), 5000.0).isEmpty()) << "a symbol without levels";
    EXPECT_TRUE(watch.pushFailedLine(QStringLiteral("ES"), 0.0).isEmpty());
}

TEST_F(ShipWatchTradeLanesTest, SessionExtremesNameTheEarlierSessionsTakenOutAndTheCashSessionsFirstNewHigh)
{
    // The date is an integer in the form yyyymmdd, so adding one gives the next day only within a
    // month.
    constexpr int kDate = 20231114;
    struct Print {
        const char* name;
        int minute;
        double price;
        const char* line;
    };
    // The rows share one watch and must keep this order. Asia's low moves from 5000 to 4990, so
    // 4985 in London hours takes it out. London's low then moves from 4985 to 4980, so 4970 at
    // 10:00 takes that out and opens the cash range; 4975 is its first new high, 4960 its new low.
    const Print prints[] = {
        {"02:00 records the Asia range", 120, 5000.0, ""},
        {"the Asia low moves", 150, 4990.0, ""},
        {"03:20 under the Asia low", 200, 4985.0, "Took out the Asia low."},
        {"once", 210, 4980.0, ""},
        {"10:00 under the London low", 600, 4970.0, "Took out the London low."},
        {"a new cash high", 601, 4975.0, "New session high."},
        {"later new highs are silent", 602, 4976.0, ""},
        {"a new cash low", 603, 4960.0, "New session low."},
        {"16:30 belongs to no session", 990, 4900.0, ""},
        {"17:59 neither", 1079, 5100.0, ""},
        {"no price", 604, 0.0, ""},
    };
    for (const Print& p : prints) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(watch.sessionExtremeLine(QStringLiteral("ES"), p.price, p.minute, kDate), QLatin1String(p.line));
    }
    EXPECT_TRUE(watch.sessionExtremeLine(QStringLiteral("ES"), 4990.0, 610, kDate + 1).isEmpty())
        << "another date starts its own ranges";
}

TEST_F(ShipWatchTradeLanesTest, AFlowShiftIsSaidOnceTheNewSideHoldsAMinute)
{
    // A steady 70 % buying tape, a print a second.
    qint64 t = kLanesCashWallMs;
    QStringList lines;
    // The loop feeds 4000 lots, 2800 bought and 1200 sold. The 5000-lot sale after it makes that
    // 2800 against 6200, so one print turns the flow even if no old volume has faded.
    for (int i = 0; i < 400; ++i, t += 1000) {
        lines.append(watch.flowShiftLine(QStringLiteral("ES"), 7, true, t));
        lines.append(watch.flowShiftLine(QStringLiteral("ES"), 3, false, t));
    }
    lines.removeAll(QString());
    EXPECT_TRUE(lines.isEmpty()) << "taking the first side is no shift";

    // A heavy seller turns the flow at once; the turn must hold for 60 s.
    EXPECT_TRUE(watch.flowShiftLine(QStringLiteral("ES"), 5000, false, t).isEmpty());
    // The hold counts from the print that turned the flow, at t; one millisecond short of the
    // minute stays silent.
    EXPECT_TRUE(watch.flowShiftLine(QStringLiteral("ES"), 10, false, t + 59999).isEmpty());
    EXPECT_EQ(watch.flowShiftLine(QStringLiteral("ES"), 10, false, t + 60000), QStringLiteral("Sellers are taking over."));
    EXPECT_TRUE(watch.flowShiftLine(QStringLiteral("ES"), 10, false, t + 61000).isEmpty()) << "said once";
    // A print with size zero, or with time zero as in the next check, yields no line.
    EXPECT_TRUE(watch.flowShiftLine(QStringLiteral("ES"), 0, true, t + 62000).isEmpty());
    EXPECT_TRUE(watch.flowShiftLine(QStringLiteral("ES"), 10, true, 0).isEmpty());
}

TEST_F(ShipWatchTradeLanesTest, ADayMoveIsSaidAsItEntersANewHalfPercentBandPastOneAndAHalf)
{
    // The rows share one watch, so order matters. 1.6 lies in the band from 1.5 to 2.0, 1.9 is
    // still there, and 2.1 enters the next. The sign is part of the band: -1.8 is new although 1.6
    // was said, and -1.7 stays with it.
    const struct {
        double percent;
        const char* line;
    } moves[] = {{1.4, ""},
                 {1.6, "The S and P up 1.6 percent on the day."},
                 {1.9, ""},
                 {2.1, "The S and P up 2.1 percent on the day."},
                 {-1.8, "The S and P down 1.8 percent on the day."},
                 {-1.7, ""}};
    for (const auto& m : moves)
        EXPECT_EQ(watch.dayMoveLine(QStringLiteral("es"), QStringLiteral("The S and P"), m.percent), QLatin1String(m.line))
            << m.percent;
}

TEST_F(ShipWatchTradeLanesTest, SessionMarksAreSaidOncePerDateInTheirWindows)
{
    struct Mark {
        const char* name;
        int minute;
        int weekday;
        int date;
        bool holiday;
        const char* line;
    };
    // "Once" is kept by date: the open is said again on the 15th although the 14th has had its
    // line. Minutes count from midnight in New York, so 1021 is 17:01 and 1080 is 18:00; weekday 0
    // is Sunday.
    const Mark marks[] = {
        {"Friday 17:01", 1021, 5, 20231117, false, "Globex is closed for the weekend. Back Sunday at six."},
        {"Thursday 17:01", 1021, 4, 20231116, false, "Globex pauses for the hour. Back at six."},
        {"Saturday", 570, 6, 20231118, false, ""},
        {"a weekday's cash open", 571, 2, 20231114, false, "The cash session is open."},
        {"once per date", 572, 2, 20231114, false, ""},
        {"past the window", 573, 2, 20231114, false, ""},
        {"the next date", 570, 3, 20231115, false, "The cash session is open."},
        {"Sunday's Globex open", 1080, 0, 20231119, false, "Globex is open. The overnight session has started."},
        {"a holiday morning", 545, 4, 20231123, true, "It is a holiday session. Volume is going to be thin today."},
        {"the holiday once", 555, 4, 20231123, true, ""},
        {"no mark at noon", 720, 2, 20231114, false, ""},
    };
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(watch.sessionMarkLine(m.minute, m.weekday, m.date, m.holiday), QLatin1String(m.line));
    }
}

// The same lanes are reached through onTrade() here. Around 80.0 the band is 0.024 either way, so
// 79.99 is inside and 79.0 outside; the five prices make two failed pushes, and the second speaks.
// The first print opens the session range, and 79.99 is then its first new high.
TEST_F(ShipWatchTradeLanesTest, TheFocusPrintsFeedTheFailedPushAndExtremeLanesIntoTheQueue)
{
    watch.setClock([this] { return wallMs; });
    watch.setFocusSymbol(QStringLiteral("CL"));
    watch.setLevels(QStringLiteral("CL"), {{80.0, QStringLiteral("the gamma flip")}});
    QStringList lanes;
    const auto feed = [&](double price) {
        watch.onTrade(QStringLiteral("CL"), price, 1, true);
        wallMs += 30000;
        // The queue is read before flushNarration(). The lane name goes in front of the text, so
        // the checks can tell which lane queued it.
        for (const NarrationItem& item : watch.narrationQueue())
            lanes.append(item.lane + QLatin1Char(':') + item.text);
        watch.flushNarration();
    };
    for (double price : {79.0, 79.99, 79.0, 79.99, 79.0})
        feed(price);
    EXPECT_TRUE(lanes.contains(QStringLiteral("absorption:Second push into the gamma flip and it has not gone through.")))
        << lanes.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lanes.contains(QStringLiteral("extreme:New session high."))) << lanes.join(QLatin1Char('|')).toStdString();

    testing_support::TestSettings().setValue(QLatin1String(kNarrationAbsorptionCalloutsKey), false);
    wallMs += 1000;  // past the reload hold
    lanes.clear();
    // With the switch on, these prices would make the third and fourth failed pushes, so the
    // silence comes from the switch and not from a lack of pushes.
    for (double price : {79.99, 79.0, 79.99, 79.0})
        feed(price);
    for (const QString& lane : std::as_const(lanes))
        EXPECT_FALSE(lane.startsWith(QLatin1String("absorption:"))) << "the lane's switch is off";
}

} // namespace
} // namespace veltrane
