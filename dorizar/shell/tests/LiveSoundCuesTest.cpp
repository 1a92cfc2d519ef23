// The live sources of "Price cross" and the session bell: prints against the levels the
// level-touch engine tracks, and the session clock of the strip passing an opening.
#include "shell/LiveSoundCues.h"

#include "journal/LevelObject.h"
#include "journal/LevelTouchEngine.h"
#include "marketdata/TradeTick.h"

#include "audio/tests/CueRecorder.h"

#include "ShellTestApp.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

int64_t newYorkMs(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone("America/New_York"))
        .toMSecsSinceEpoch();
}

TEST(LiveSoundCuesTest, TheSessionIsTheOneTheStripsClockShows)
{
    struct Case {
        const char* name;
        int64_t ms;
        const char* symbol;
        bool open;
    };
    // Sunday 4 January 2026, then Tuesday 6 January.
    const Case cases[] = {
        {"futures, Sunday before the reopening", newYorkMs(2026, 1, 4, 17, 59, 59), "ES", false},
        {"futures, Sunday 18:00", newYorkMs(2026, 1, 4, 18, 0), "ES", true},
        {"futures, the daily halt", newYorkMs(2026, 1, 6, 17, 30), "ES", false},
        {"futures, Tuesday 18:00", newYorkMs(2026, 1, 6, 18, 0), "ES", true},
        {"cash, before the pre-market", newYorkMs(2026, 1, 6, 3, 59), "AAPL", false},
        {"cash, the pre-market", newYorkMs(2026, 1, 6, 4, 0), "AAPL", true},
        {"cash, Sunday evening", newYorkMs(2026, 1, 4, 19, 0), "AAPL", false},
        {"no chart runs the cash clock", newYorkMs(2026, 1, 4, 19, 0), "", false},
        {"a contract runs its root's clock", newYorkMs(2026, 1, 6, 17, 30), "ESH26", false},
        // A perpetual never closes: not at 03:48 New York, not in the futures' halt, not on Sunday.
        {"crypto before dawn", newYorkMs(2026, 1, 6, 3, 48), "BTC-PERP", true},
        {"crypto in the futures' halt", newYorkMs(2026, 1, 6, 17, 30), "ETH-PERP", true},
        {"crypto on Sunday", newYorkMs(2026, 1, 4, 12, 0), "BTC-PERP", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(liveCueSessionOpenAt(c.ms, QString::fromLatin1(c.symbol)), c.open) << c.name;
}

TEST(LiveSoundCuesTest, TheBellRingsOnceWhenTheClockPassesEachOpening)
{
    testing_support::shellTestApp();
    int64_t now = newYorkMs(2026, 1, 4, 17, 59, 58);
    QString symbol = QStringLiteral("ES");
    testing_support::CueRecorder counter;
    LiveSoundCues cues(nullptr, nullptr, [&now] { return now; }, [&symbol] { return symbol; }, counter.player());

    now += 1000;
    EXPECT_FALSE(cues.tickSessionBell()) << "17:59:59, still closed";
    now += 1000;
    EXPECT_TRUE(cues.tickSessionBell()) << "18:00:00, the Globex reopening";
    for (int i = 0; i < 5; ++i) {
        now += 1000;
        EXPECT_FALSE(cues.tickSessionBell()) << "the same session";
    }
    now = newYorkMs(2026, 1, 5, 17, 59, 59);
    EXPECT_FALSE(cues.tickSessionBell()) << "Monday's halt";
    now = newYorkMs(2026, 1, 5, 18, 0, 0);
    EXPECT_TRUE(cues.tickSessionBell()) << "Monday's reopening";

    symbol = QStringLiteral("AAPL");
    now = newYorkMs(2026, 1, 5, 19, 0, 0);
    EXPECT_FALSE(cues.tickSessionBell());
    symbol = QStringLiteral("ES");
    now += 1000;
    EXPECT_FALSE(cues.tickSessionBell()) << "a change of the chart's market is no opening";
    EXPECT_EQ(counter.played, std::vector<SoundEvent>(2, SoundEvent::session_open));
}

LevelObject liveCueLevel(int64_t id, double price, int32_t kind = LevelObject::kPlainLevel, bool muted = false)
{
    LevelObject level;
    level.id = id;
    level.symbol = QStringLiteral("ES");
    level.kind = kind;
    level.price1 = price;
    level.muted = muted;
    return level;
}

TEST(LiveSoundCuesTest, PrintsAcrossATrackedPlainLevelRaiseThePriceCross)
{
    testing_support::shellTestApp();
    LevelTouchEngine& engine = LevelTouchEngine::instance();
    engine.setLevels(QStringLiteral("ES"), {liveCueLevel(1, 5300), liveCueLevel(2, 5310, LevelObject::kPlainLevel, true),
                                            liveCueLevel(3, 5305, LevelObject::kZone)});
    testing_support::CueRecorder counter;
    LiveSoundCues cues(nullptr, nullptr, [] { return int64_t(0); }, [] { return QString(); }, counter.player());
    const auto prints = [&cues](std::initializer_list<double> prices) {
        QList<TradeTick> batch;
        for (const double price : prices)
            batch.append(TradeTick{QStringLiteral("ES"), price, 1.0, true, 0});
        cues.onPrints(batch);
    };

    prints({5302, 5299});
    EXPECT_EQ(counter.played.size(), 1u) << "across 5300";
    prints({5298, 5297.5});
    EXPECT_EQ(counter.played.size(), 1u) << "more prints on the same side";
    prints({5301, 5312, 5303});
    EXPECT_EQ(counter.played.size(), 2u) << "back across 5300; the muted level and the zone stay quiet";
    EXPECT_EQ(counter.played.back(), SoundEvent::price_cross);
    engine.setLevels(QStringLiteral("ES"), {});
    prints({5290});
    EXPECT_EQ(counter.played.size(), 2u) << "no level tracked any more";
}

} // namespace
} // namespace veltrane
