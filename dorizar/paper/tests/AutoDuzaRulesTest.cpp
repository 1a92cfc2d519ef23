// The duza's rules (defaults, JSON, plan text, session clock) and its trade record.
#include "paper/AutoDuzaRules.h"
#include "paper/DuzaTrade.h"

#include "AutoDuzaTestSupport.h"
#include "PaperTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Text that doesn't parse gives an empty object instead of an error, so a typo in a test's JSON
// shows up as default rules.
QJsonObject duzaRulesObject(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(AutoDuzaRulesTest, TheResearchedDefaultsCarryThreeSessionsInOrder)
{
    // Other code addresses sessions by position, so the order matters as much as the content. The
    // first leg of the cash session must be the wall leg and the second the overnight one.
    const AutoDuzaRules rules = AutoDuzaRules::researchedDefaults();
    ASSERT_EQ(rules.sessions.size(), 3);
    EXPECT_EQ(rules.sessions.at(0).id, QStringLiteral("asia"));
    EXPECT_EQ(rules.sessions.at(1).id, QStringLiteral("london"));
    EXPECT_EQ(rules.sessions.at(2).id, QStringLiteral("cash"));
    const int london = rules.sessionIndex(QStringLiteral("london"));
    ASSERT_EQ(london, 1);
    // 475 is 07:55, and the 580 below is 09:40, both in minutes since midnight.
    EXPECT_EQ(rules.sessions.at(london).armUntil, 475);
    const AutoDuzaLeg& wall = rules.sessions.at(2).legs.first();
    EXPECT_EQ(wall.id, QStringLiteral("wall"));
    EXPECT_TRUE(wall.insideRange);
    EXPECT_EQ(wall.fromMinute, 580);
    EXPECT_EQ(rules.sessions.at(2).legs.at(1).stopFracOfRange, 0.3);
    EXPECT_EQ(rules.sessions.at(2).legs.at(4).maxTouches, 3);
    EXPECT_EQ(rules.sessions.at(2).legs.at(4).retouchPts, 6.0) << "unlisted fields keep the plain defaults";
    EXPECT_EQ(rules.sessionIndex(QStringLiteral("Cash")), -1) << "exact ids only";
    // Default construction and the researched set must write the same JSON, so a book that was
    // never configured trades the researched plan.
    EXPECT_EQ(AutoDuzaRules().toJson(), rules.toJson()) << "a record nobody configured";
}

// ok tells whether the input was accepted as written, while check looks at the rules that came
// out. The two are separate because a rejected value still leaves rules that can be used.
struct RulesReadCase {
    const char* name;
    const char* json;
    bool ok;
    std::function<void(const AutoDuzaRules&)> check;
};

class AutoDuzaRulesReadTest : public ::testing::TestWithParam<RulesReadCase> {};

TEST_P(AutoDuzaRulesReadTest, ReadsWhatIsInRangeAndFlagsWhatIsNot)
{
    // Starts false, so a case that expects true passes only if fromJson sets the flag itself.
    bool ok = false;
    const AutoDuzaRules rules = AutoDuzaRules::fromJson(duzaRulesObject(GetParam().json), &ok);
    EXPECT_EQ(ok, GetParam().ok);
    GetParam().check(rules);
}

const char kOneCashLeg[] = R"({"sessions":[{"id":"cash","from":570,"to":955,"legs":[{"id":"x","levels":["put_wall"]}]}]})";

// A bad number falls back on its own: a cost of 99 becomes 0, a quantity of 25 becomes 1, and the
// leg around a bad stop survives. Structure fails upward: a leg without levels is dropped, then a
// session without legs, and if no session is left the three defaults return. A symbol that is too
// long goes back to ES without clearing ok.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoDuzaRulesReadTest,
    ::testing::Values(
        RulesReadCase{"cost_in_range", R"({"costPts":0.5})", true,
                      [](const AutoDuzaRules& r) { EXPECT_EQ(r.costPts, 0.5); }},
        RulesReadCase{"cost_out_of_range_is_never_charged", R"({"costPts":99})", false,
                      [](const AutoDuzaRules& r) { EXPECT_EQ(r.costPts, 0.0); }},
        RulesReadCase{"only_cash", kOneCashLeg, true,
                      [](const AutoDuzaRules& r) {
                          // A sessions list replaces the defaults instead of merging into them, so
                          // Asia and London must vanish from the plan text too.
                          ASSERT_EQ(r.sessions.size(), 1);
                          EXPECT_FALSE(r.describe().contains(QStringLiteral("London")));
                          EXPECT_FALSE(r.describe().contains(QStringLiteral("Asia")));
                      }},
        RulesReadCase{"qty_and_stop_out_of_range",
                      R"({"qty":25,"sessions":[{"id":"cash","from":570,"to":955,
                          "legs":[{"id":"x","levels":["put_wall"],"stopPts":9999}]}]})",
                      false,
                      [](const AutoDuzaRules& r) {
                          // Two bad values in one input: the quantity goes back to 1 and the stop
                          // to 12, while the leg keeps its id and its session.
                          EXPECT_EQ(r.qty, 1);
                          ASSERT_EQ(r.sessions.size(), 1);
                          ASSERT_EQ(r.sessions.first().legs.size(), 1);
                          EXPECT_EQ(r.sessions.first().legs.first().id, QStringLiteral("x"));
                          EXPECT_EQ(r.sessions.first().legs.first().stopPts, 12.0);
                      }},
        RulesReadCase{"touches_out_of_range",
                      R"({"sessions":[{"id":"cash","legs":[{"id":"x","levels":["put_wall"],"maxTouches":20}]}]})",
                      false, [](const AutoDuzaRules& r) { EXPECT_EQ(r.sessions.first().legs.first().maxTouches, 2); }},
        RulesReadCase{"leg_without_levels_drops_its_session",
                      R"({"sessions":[{"id":"cash","legs":[{"id":"x","levels":[]}]},
                          {"id":"london","from":180,"to":565,"legs":[{"id":"y","levels":["asia_high"]}]}]})",
                      false,
                      [](const AutoDuzaRules& r) {
                          // Cash loses its only leg and goes with it. London is valid and stays,
                          // so the defaults are not brought back.
                          ASSERT_EQ(r.sessions.size(), 1);
                          EXPECT_EQ(r.sessions.first().id, QStringLiteral("london"));
                      }},
        RulesReadCase{"empty_window_dropped_and_defaults_stay",
                      R"({"sessions":[{"id":"cash","from":600,"to":600,"legs":[{"id":"x","levels":["put_wall"]}]}]})",
                      false, [](const AutoDuzaRules& r) { EXPECT_EQ(r.sessions.size(), 3); }},
        RulesReadCase{"past_midnight_session_keeps_arm_until",
                      R"({"sessions":[{"id":"asia","from":1080,"to":1619,"armUntil":1440,
                          "legs":[{"id":"x","levels":["ib_high"],"regime":" Positive "}]}]})",
                      true,
                      [](const AutoDuzaRules& r) {
                          // Times past midnight count on from the evening: 1440 is 00:00 and 1619
                          // is 02:59. Both must survive writing and reading without being wrapped
                          // to 0 and 179. The regime is stored trimmed and in lower case.
                          const AutoDuzaRules back = AutoDuzaRules::fromJson(r.toJson());
                          EXPECT_EQ(back.sessions.first().armUntil, 1440);
                          EXPECT_EQ(back.sessions.first().to, 1619);
                          EXPECT_EQ(back.sessions.first().legs.first().regime, QStringLiteral("positive"));
                      }},
        RulesReadCase{"unknown_regime", R"({"sessions":[{"id":"cash","legs":[{"id":"x","levels":["a"],"regime":"flat"}]}]})",
                      false, [](const AutoDuzaRules& r) { EXPECT_EQ(r.sessions.first().legs.first().regime, "any"); }},
        RulesReadCase{"symbol_trimmed_and_upper_cased", R"({"symbol":" nq "})", true,
                      [](const AutoDuzaRules& r) { EXPECT_EQ(r.symbol, QStringLiteral("NQ")); }},
        RulesReadCase{"symbol_too_long", R"({"symbol":"ABCDEFGHIJ"})", true,
                      [](const AutoDuzaRules& r) { EXPECT_EQ(r.symbol, QStringLiteral("ES")); }},
        RulesReadCase{"older_single_session_form",
                      R"({"sessionFrom":575,"legs":[{"id":"x","levels":["put_wall"]},"skipped"]})", true,
                      [](const AutoDuzaRules& r) {
                          // The older form has its legs at the top level and changes just the cash
                          // session, so Asia and London keep their defaults. The plain string in
                          // the legs list is passed over without clearing ok.
                          ASSERT_EQ(r.sessions.size(), 3);
                          EXPECT_EQ(r.sessions.at(2).from, 575);
                          EXPECT_EQ(r.sessions.at(2).legs.size(), 1);
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever toJson writes has to lie within the ranges fromJson accepts; otherwise saved rules
// would come back changed and flagged.
TEST(AutoDuzaRulesTest, ACostSurvivesTheRoundTrip)
{
    AutoDuzaRules rules;
    rules.costPts = 0.5;
    bool ok = false;
    EXPECT_EQ(AutoDuzaRules::fromJson(rules.toJson(), &ok).costPts, 0.5);
    EXPECT_TRUE(ok);
}

TEST(AutoDuzaRulesTest, ThePlanSaysEachSessionAndTheClosingSentence)
{
    const QString plan = AutoDuzaRules::researchedDefaults().describe();
    // The overnight leg is described with its fixed stop of 12 although its real stop follows the
    // range, because the plan is written before any range is known.
    EXPECT_TRUE(plan.contains(QStringLiteral(
        "The cash session from 09:30 ET: the morning call wall and put wall from 09:40: a limit 1 in front, target 6, "
        "stop 12 through; last night's Globex high and low on positive-gamma days from 09:40: a limit 1 in front, target "
        "5, stop 12 through;")))
        << plan.toStdString();
    EXPECT_TRUE(plan.endsWith(QStringLiteral(
        "1 × ES on paper, done for the day at -30 pts, no commissions. Arm it and every round trip lands in the journal "
        "with a note.")));
    EXPECT_TRUE(plan.contains(QStringLiteral("The Asia session from 18:00 ET: the Globex-open half hour's high and low")));
    // This is London's cut-off, 475 minutes, put into words.
    EXPECT_TRUE(plan.contains(QStringLiteral("Nothing new after 07:55.")));
}

TEST(AutoDuzaRulesTest, AnNqBookDescribesItself)
{
    // These legs name no regime, so their phrases leave out the gamma condition that the default
    // overnight leg carries. A cost above 0 replaces the words about no commissions.
    const AutoDuzaRules rules = AutoDuzaRules::fromJson(duzaRulesObject(R"({"symbol":"NQ","qty":1,"tick":0.25,
        "pointValue":20,"dailyStopPts":-120,"maxTradesPerDay":6,"costPts":0.5,"sessions":[{"id":"cash","from":570,
        "to":955,"legs":[{"id":"overnight","levels":["on_high","on_low"],"offsetPts":2,"targetPts":50,"stopPts":120,
        "maxTouches":1,"retouchPts":40,"fromMinute":580},{"id":"ib","levels":["ib_high","ib_low"],"offsetPts":2,
        "targetPts":15,"stopPts":100,"maxTouches":1,"retouchPts":40,"fromMinute":600}]}]})"));
    const QString plan = rules.describe();
    // Read as UTF-8 because the multiplication sign in the size is not ASCII.
    for (const char* part :
         {"The cash session from 09:30 ET", "last night's Globex high and low from 09:40: a limit 2 in front, target 50, stop 120 through",
          "the first half hour's high and low from 10:00: a limit 2 in front, target 15, stop 100 through", "1 × NQ",
          "done for the day at -120 pts", "0.5 pt per round trip charged"})
        EXPECT_TRUE(plan.contains(QString::fromUtf8(part))) << part << "\n" << plan.toStdString();
}

// A session includes its first minute and excludes its last: 02:58 is still Asia, 02:59 belongs to
// nobody, and 03:00, minute 180, is London. 16:40 lies in the gap before the evening open.
TEST(AutoDuzaRulesTest, TheSessionClockMapsMinutesToSessions)
{
    const AutoDuzaRules rules;
    const struct {
        int minute;
        int session;
    } cases[] = {{18 * 60 + 5, 0}, {30, 0}, {2 * 60 + 58, 0}, {2 * 60 + 59, -1}, {180, 1}, {570, 2}, {16 * 60 + 40, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(activeSession(rules, c.minute), c.session) << c.minute;
    // Asia runs past midnight, so 00:30 becomes 30 + 1440 = 1470 and can be compared with its end
    // at 1619. Cash ends on the day it starts, so the same minute stays 30.
    EXPECT_EQ(sessMinute(rules.sessions.first(), 30), 1470);
    EXPECT_EQ(sessMinute(rules.sessions.at(2), 30), 30);
}

TEST(AutoDuzaRulesTest, TextHelpers)
{
    // A tiny negative must come out as plain 0, without a minus sign left over from rounding.
    EXPECT_EQ(duzaNumberText(-0.001), QStringLiteral("0"));
    EXPECT_EQ(duzaNumberText(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(duzaNumberText(12), QStringLiteral("12"));
    EXPECT_EQ(duzaNumberText(-30), QStringLiteral("-30"));
    EXPECT_EQ(duzaClockText(1440 % 1440), QStringLiteral("00:00"));
    EXPECT_EQ(duzaClockText(570), QStringLiteral("09:30"));
    // The clock text doesn't wrap: 1560 is 26 hours. Callers with a session minute past midnight
    // have to reduce it by 1440 first, as the midnight line above does.
    EXPECT_EQ(duzaClockText(1560), QStringLiteral("26:00"));
    EXPECT_EQ(duzaPointsText(4), QStringLiteral("+4.00"));
    EXPECT_EQ(duzaPointsText(-13), QStringLiteral("-13.00"));
    EXPECT_EQ(duzaDollarsText(200), QStringLiteral("$200"));
    // The minus sign goes in front of the dollar sign.
    EXPECT_EQ(duzaDollarsText(-650), QStringLiteral("-$650"));
    // An index outside the list gives a plain default session with an empty id and an end of 955,
    // so callers need no bounds check of their own. 3 is one past the last default session and -1
    // is what a failed id lookup returns.
    EXPECT_EQ(duzaSessionAt({}, 3).to, 955);
    EXPECT_TRUE(duzaSessionAt({}, -1).id.isEmpty());
    // A level group without a phrase of its own is shown under its raw name.
    EXPECT_EQ(levelGroupPhrase(QStringLiteral("custom"), false), QStringLiteral("custom"));
}

// -- the trade record --

DuzaTrade putWallLong()
{
    // An open long. Exit time, result and side are left at their defaults, and tests which need a
    // closed or a short trade set those fields themselves.
    DuzaTrade t;
    t.seq = 3;
    t.date = QStringLiteral("2026-09-08");
    t.session = QStringLiteral("cash");
    t.leg = QStringLiteral("wall");
    t.levelKey = QStringLiteral("put_wall");
    t.label = QStringLiteral("the put wall");
    t.levelPx = 6500.0;
    t.entryPx = 6501.0;
    // Built in UTC so that the expected JSON text doesn't depend on the time zone of the machine
    // running the test.
    t.entryAt = QDateTime(QDate(2026, 9, 8), QTime(13, 41), QTimeZone::utc()).toMSecsSinceEpoch();
    return t;
}

TEST(DuzaTradeTest, AStoppedTradeSurvivesTheRoundTrip)
{
    DuzaTrade t = putWallLong();
    t.exitPx = 6487.0;
    t.exitAt = t.entryAt + 12 * 60000;
    t.stopPx = 6488.0;
    t.slipPts = 1.0;
    t.result = QStringLiteral("stop");
    // The numbers agree with each other: 6487 - 6501 = -14 points, at 50 dollars a point -700,
    // with one point of slippage past the stop at 6488.
    t.pts = -14.0;
    t.usd = -700.0;
    const QJsonObject json = t.toJson();
    EXPECT_EQ(json.value(QLatin1String("entryAt")).toString(), QStringLiteral("2026-09-08T13:41:00Z"));
    const DuzaTrade back = duzaTradeFromJson(json);
    EXPECT_EQ(back.stopPx, 6488.0);
    EXPECT_EQ(back.slipPts, 1.0);
    EXPECT_EQ(back.exitAt, t.exitAt);
    EXPECT_EQ(back.seq, 3);
    // Writing the trade again and comparing the whole object covers the fields that have no check
    // of their own.
    EXPECT_EQ(back.toJson(), json);
}

TEST(DuzaTradeTest, AnOpenTradeWritesAnEmptyExitAndReadsBackOpen)
{
    const QJsonObject json = putWallLong().toJson();
    // An exit time of 0 means still open. It is written as empty text, since as a date it would
    // read as the start of 1970, and empty text reads back as open.
    EXPECT_EQ(json.value(QLatin1String("exitAt")).toString(), QString());
    EXPECT_TRUE(duzaTradeFromJson(json).isOpen());
}

TEST(DuzaTradeTest, ReadingFallsBackToTheDefaults)
{
    // Each unusable field falls back alone: a quantity of 1.5 gives 1, an entry time that isn't a
    // date gives 0, and the missing session gives cash. The side is case-sensitive, so SHORT in
    // capitals stays a long.
    const DuzaTrade t = duzaTradeFromJson(duzaRulesObject(R"({"side":"SHORT","qty":1.5,"entryAt":"soon"})"));
    EXPECT_TRUE(t.isLong) << "only the exact word short";
    EXPECT_EQ(t.qty, 1);
    EXPECT_EQ(t.entryAt, 0);
    EXPECT_EQ(t.session, QStringLiteral("cash"));
    EXPECT_FALSE(duzaTradeFromJson(duzaRulesObject(R"({"side":"short"})")).isLong);
}

// From 18:00 on, an Asia minute belongs to the next calendar day; after midnight the date is
// already right and stays. Weekends aren't skipped: day 5 becomes 6. The weekday is carried along
// from the argument, not worked out from the date, and wraps from 6 to 0 while the date rolls into
// the new year.
TEST(DuzaTradeTest, TheTradeDateOfAnEveningSessionIsTheNextDay)
{
    const AutoDuzaRules rules;
    const AutoDuzaSession& asia = rules.sessions.first();
    EXPECT_EQ(duzaDateKey(asia, 18 * 60 + 5, QStringLiteral("2026-09-06"), 0),
              std::make_pair(QStringLiteral("2026-09-07"), 1));
    EXPECT_EQ(duzaDateKey(asia, 18 * 60 + 5, QStringLiteral("2026-09-11"), 5),
              std::make_pair(QStringLiteral("2026-09-12"), 6));
    EXPECT_EQ(duzaDateKey(asia, 30, QStringLiteral("2026-09-08"), 2), std::make_pair(QStringLiteral("2026-09-08"), 2));
    EXPECT_EQ(duzaDateKey(rules.sessions.at(2), 600, QStringLiteral("2026-12-31"), 4),
              std::make_pair(QStringLiteral("2026-12-31"), 4));
    EXPECT_EQ(duzaDateKey(asia, 1100, QStringLiteral("2026-12-31"), 6), std::make_pair(QStringLiteral("2027-01-01"), 0));
}

// Whole numbers from one to ten are spelled out, with the singular for one. Larger ones use
// digits, fractions get two decimals, and zero stays a digit.
TEST(DuzaTradeTest, PointsAreSpokenInWordsUpToTen)
{
    const struct {
        double points;
        const char* text;
    } cases[] = {{1, "one point"}, {2, "two points"}, {10, "ten points"}, {12, "12 points"}, {1.5, "1.50 points"}, {0, "0 points"}};
    for (const auto& c : cases)
        EXPECT_EQ(pointsPhrase(c.points), QString::fromLatin1(c.text)) << c.points;
}

TEST(DuzaTradeTest, TheSentenceSaysWhatWasDoneAndHowItEnded)
{
    DuzaTrade t = putWallLong();
    // The distance is worked out from entry and level, 6501 - 6500, and the regime comes in as an
    // argument because the trade doesn't store it. An open trade ends after the paper remark, with
    // no exit sentence.
    EXPECT_EQ(duzaTradeSentence(t, QStringLiteral("positive")),
              QStringLiteral("Long 1 at 6501.00, one point in front of the put wall (6500.00), cash session, positive "
                             "gamma. Tavrin duza, paper."));
    t.exitPx = 6507.0;
    // 12 minutes and 59 seconds are given as 12 min: whole minutes, rounded down.
    t.exitAt = t.entryAt + 12 * 60000 + 59000;
    t.pts = 6.0;
    t.result = QStringLiteral("target");
    EXPECT_TRUE(duzaTradeSentence(t, QStringLiteral("positive"))
                    .endsWith(QStringLiteral("Tavrin duza, paper. Target at 6507.00: +6.00 pts in 12 min.")));

    DuzaTrade atLevel = putWallLong();
    // At a distance of zero the wording changes to "at" the level. With an empty regime the gamma
    // phrase goes too, and the sentence ends right after the session.
    atLevel.entryPx = atLevel.levelPx;
    EXPECT_TRUE(duzaTradeSentence(atLevel, QString()).contains(QStringLiteral("at the put wall (6500.00), cash session. ")));
    atLevel.entryPx = 6502.0;
    EXPECT_TRUE(duzaTradeSentence(atLevel, QString()).contains(QStringLiteral("two points in front of")));

    DuzaTrade asiaShort = putWallLong();
    asiaShort.isLong = false;
    asiaShort.session = QStringLiteral("asia");
    asiaShort.exitAt = asiaShort.entryAt + 60000;
    asiaShort.result = QStringLiteral("stop");
    // The sentence prints the stored points and doesn't recompute them. exitPx was never set here,
    // which is why the expected text reads 0.00 next to -13.00 points.
    asiaShort.pts = -13.0;
    const QString sentence = duzaTradeSentence(asiaShort, QString());
    EXPECT_TRUE(sentence.startsWith(QStringLiteral("Short"))) << sentence.toStdString();
    EXPECT_TRUE(sentence.contains(QStringLiteral("the Asia session")));
    EXPECT_TRUE(sentence.endsWith(QStringLiteral("Stopped at 0.00: -13.00 pts in 1 min.")));
}

} // namespace
} // namespace veltrane
