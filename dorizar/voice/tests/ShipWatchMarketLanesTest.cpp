// The narration lanes about the market around the focus symbol.
#include "voice/ShipWatch.h"

#include "ui/Translate.h"

#include "IsolatedHomeFixture.h"
#include "LogTestSupport.h"
#include "VoiceTestApp.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr qint64 kMarketLanesWallMs = 1'700'000'000'000;

// One watch serves all the calls of a test and remembers what each lane last said. An expected
// silence therefore often depends on the line spoken just before it, and steps cannot be reordered
// freely.
class ShipWatchMarketLanesTest : public testing_support::IsolatedHomeFixture {
protected:
    ShipWatchMarketLanesTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        watch.setClock([this] { return wallMs; });
    }
    // Names the values by position, so the first is Nvidia and the second Apple in the expected
    // texts. The index wraps after seven names, so an eighth value would be a second Nvidia.
    static QList<NarrationLeg> legs(std::initializer_list<double> values)
    {
        static const char* const names[] = {"Nvidia", "Apple", "Microsoft", "Alphabet", "Amazon", "Meta", "Tesla"};
        QList<NarrationLeg> out;
        int i = 0;
        for (double value : values)
            out.append({QLatin1String(names[i++ % 7]), value});
        return out;
    }
    // Six levels a side of the given sizes, best first.
    static DepthBook sixLevels(int bidSize, int askSize, bool crossed = false)
    {
        // Bids run from 5000.00 down to 4998.75 and asks from 5000.25 up to 5001.50. The crossed
        // argument sets only the flag; the prices stay apart, so a test of a crossed book relies
        // on the flag alone.
        DepthBook book;
        book.tickSize = 0.25;
        book.crossed = crossed;
        for (int i = 0; i < 6; ++i) {
            book.bids.push_back({5000.0 - 0.25 * i, bidSize});
            book.asks.push_back({5000.25 + 0.25 * i, askSize});
        }
        return book;
    }

    qint64 wallMs = kMarketLanesWallMs;
    ShipWatch watch;
};

TEST_F(ShipWatchMarketLanesTest, TheIndexMovingAgainstItsMegacapsIsSaidOncePerGapBucket)
{
    // Six of the seven legs are up and their mean is about 0.61, with Nvidia the strongest at 1.2.
    // An index at -0.2 is thus moving against a broad rise.
    const QList<NarrationLeg> basket = legs({1.2, 0.8, 0.5, -0.1, 0.9, 0.6, 0.4});
    const QString sp = QStringLiteral("the S and P");
    EXPECT_TRUE(watch.divergenceLine(QStringLiteral("ES"), sp, -0.1, basket).isEmpty()) << "the index barely moves";
    // The call just before it, at -0.1, said nothing. The line names the strongest leg and gives
    // the index move without its sign, since "down" already carries it. The lower-case symbol
    // shares its memory with "ES", which is why the next call is a repeat.
    EXPECT_EQ(watch.divergenceLine(QStringLiteral("es"), sp, -0.2, basket),
              QStringLiteral("Nvidia is up 1.2 percent and the S and P is down 0.2. They are pulling apart. A turn "
                             "could be setting up."));
    EXPECT_TRUE(watch.divergenceLine(QStringLiteral("ES"), sp, -0.2, basket).isEmpty()) << "the same bucket";
    EXPECT_TRUE(watch.divergenceLine(QStringLiteral("ES"), sp, 0.4, basket).isEmpty()) << "moving with the basket";
    EXPECT_TRUE(watch.divergenceLine(QStringLiteral("ES"), sp, -0.5, legs({1.2, 0.8})).isEmpty()) << "two legs";
    // Only three of the five legs are up and their mean is 0.28, so the basket has no clear common
    // direction to set against the index.
    EXPECT_TRUE(watch.divergenceLine(QStringLiteral("ES"), sp, -0.5, legs({1.2, -0.8, 0.5, -0.4, 0.9})).isEmpty())
        << "too narrow";
}

TEST_F(ShipWatchMarketLanesTest, AMegacapLeadingByFlowIsSaidAsItsBucketChanges)
{
    // The steps build on each other. In the first, Nvidia is only 0.15 ahead of Apple and nothing
    // is said. At 0.62 it speaks, 0.75 falls in the same bucket and 0.81 in the next. At -0.62 the
    // size is the same as before but the sign is not, so the line is said again with the selling
    // words. The leader is the leg with the largest absolute value, and a single leg has nothing
    // to lead.
    const struct {
        const char* name;
        QList<NarrationLeg> legs;
        const char* line;
    } steps[] = {
        {"the lead is too small", legs({0.5, 0.35, 0.1}), ""},
        {"a clear buyer", legs({0.62, 0.3, -0.1}), "Nvidia is leading the megacaps, buyers lifting the offer."},
        {"the same bucket", legs({0.75, 0.3, -0.1}), ""},
        {"the next bucket", legs({0.81, 0.3, -0.1}), "Nvidia is leading the megacaps, buyers lifting the offer."},
        {"the same leader selling", legs({-0.62, 0.3, -0.1}),
         "Nvidia is leading the megacaps lower, sellers hitting the bid."},
        {"one leg", legs({0.9}), ""},
    };
    for (const auto& step : steps)
        EXPECT_EQ(watch.megacapLeaderLine(step.legs), QLatin1String(step.line)) << step.name;
}

TEST_F(ShipWatchMarketLanesTest, TheMegacapDraggingTheIndexIsSaidOncePerHalfPercentBand)
{
    const QString sp = QStringLiteral("the S and P");
    // The leg named is the one that moved furthest in the index's direction: Nvidia at -2.3 for a
    // fall, Apple at 3.1 for the rise further down.
    EXPECT_EQ(watch.leadDragLine(QStringLiteral("ES"), sp, -0.6, legs({-2.3, -0.9, -0.2})),
              QStringLiteral("the S and P down 0.6 percent. Nvidia is the drag, off 2.3."));
    // Moves of 0.6 and 0.99 both lie between 0.5 and 1.0, so they share a band. The memory follows
    // the index's band and not the leader, so Apple taking over at -3.0 does not open it again.
    EXPECT_TRUE(watch.leadDragLine(QStringLiteral("ES"), sp, -0.99, legs({-0.1, -3.0, -0.2})).isEmpty())
        << "the same band, even with another leader";
    EXPECT_TRUE(watch.leadDragLine(QStringLiteral("ES"), sp, 0.3, legs({2.0, 0.1})).isEmpty()) << "too small a move";
    EXPECT_EQ(watch.leadDragLine(QStringLiteral("ES"), sp, 1.1, legs({0.5, 3.1, 0.4})),
              QStringLiteral("the S and P up 1.1 percent. Apple is the lead, up 3.1."));
    // Asked for NQ, because ES has just spoken at 1.1 and would be silent as a repeat. Here the
    // silence comes from the legs: 1.2 is too close to 1.0.
    EXPECT_TRUE(watch.leadDragLine(QStringLiteral("NQ"), sp, 1.1, legs({1.2, 1.0})).isEmpty())
        << "a leader that does not stand out";
}

// A line filled in before it is translated is a text no table knows: the template is the
// phrase, and the line leaves in the language in force.
TEST_F(ShipWatchMarketLanesTest, TheMegacapLeaderLineIsSaidInTheLanguageInForce)
{
    setLanguage(QStringLiteral("de"));
    const QString leader = watch.megacapLeaderLine(legs({0.62, 0.3, -0.1}));
    // The language holds for the whole process, so it is put back for the tests that follow. The
    // line was finished while German was in force and is not changed by the switch.
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(leader, QStringLiteral("Nvidia führt die Megacaps an, Käufer nehmen das Angebot auf."));
}

// In German the megacap's role is said in German, the name put into a translated phrase,
// and nothing of the line is a translation miss.
TEST_F(ShipWatchMarketLanesTest, TheDragAndTheLeadAreSaidInTheLanguageWithoutAMiss)
{
    QTemporaryDir folder;
    // Without a real folder the miss file could never be written, and the check that it does not
    // exist would prove nothing.
    ASSERT_TRUE(folder.isValid());
    const QString missFile = folder.filePath(QStringLiteral("misses.txt"));
    QString drag;
    QString lead;
    {
        const testing_support::ScopedEnv language(kLocaleEnvVar, "de");
        const testing_support::ScopedEnv misses(kMissFileEnvVar, missFile.toStdString());
        // The reset comes after both variables are set, so that the translation state is built
        // anew from them and not carried over from an earlier test.
        detail::resetTranslationStateForTesting();
        // The index name is translated here, inside the block, because the caller hands it over
        // ready to speak. An English name in a German line would not be what the lane receives in
        // use.
        const QString sp = translate(QStringLiteral("the S and P"));
        drag = watch.leadDragLine(QStringLiteral("ES"), sp, -0.6, legs({-2.3, -0.9, -0.2}));
        lead = watch.leadDragLine(QStringLiteral("ES"), sp, 1.1, legs({0.5, 3.1, 0.4}));
    }
    // A second reset once the variables' scope has ended, so that later tests do not go on with
    // the German state or the temporary miss file.
    detail::resetTranslationStateForTesting();
    EXPECT_TRUE(drag.contains(QStringLiteral("Nvidia bremst,"))) << drag.toStdString();
    EXPECT_TRUE(lead.contains(QStringLiteral("Apple führt,"))) << lead.toStdString();
    // The file is in a fresh folder and no step of the test creates it, so its existence alone
    // would show that a phrase was missing from the table.
    EXPECT_FALSE(QFile::exists(missFile)) << "a drag line recorded a miss";
}

TEST_F(ShipWatchMarketLanesTest, TheCrossLaneRepeatsAReadOnlyAfterTwentyMinutes)
{
    CrossMarketSnapshot leads;
    leads.kind = CrossMarketRead::Leader;
    leads.partner = QStringLiteral("NQ");
    // Larger than the line will speak: the expected text says 9.9, so the spoken move is capped.
    leads.partnerMove = 12.0;
    const QString line = QStringLiteral("the Nasdaq is leading, up 9.9 percent in the last half hour. the S and P is "
                                        "following it.");
    // The contract code "esz5" is spoken as the S and P, and the next call in upper case counts as
    // the same symbol. That call comes one millisecond short of the twenty minutes, which are
    // 1'200'000 ms.
    EXPECT_EQ(watch.leadershipLine(QStringLiteral("esz5"), leads, wallMs), line);
    EXPECT_TRUE(watch.leadershipLine(QStringLiteral("ESZ5"), leads, wallMs + 1'199'999).isEmpty());
    CrossMarketSnapshot falls = leads;
    falls.partnerMove = -0.4;
    EXPECT_EQ(watch.leadershipLine(QStringLiteral("ESZ5"), falls, wallMs + 1'200'000),
              QStringLiteral("the Nasdaq is leading, off 0.4 percent in the last half hour. the S and P is following it."));
    CrossMarketSnapshot loose = leads;
    loose.kind = CrossMarketRead::Decoupled;
    // Spoken one millisecond after the last line for the same symbol: the wait applies to a repeat
    // of the same kind of read, so a change from leader to decoupled is said at once.
    EXPECT_EQ(watch.leadershipLine(QStringLiteral("ESZ5"), loose, wallMs + 1'200'001),
              QStringLiteral("the S and P has come off the Nasdaq over the last half hour. It is moving on its own."));
    EXPECT_TRUE(watch.leadershipLine(QStringLiteral("ESZ5"), CrossMarketSnapshot{}, wallMs).isEmpty());
    CrossMarketSnapshot unknown = leads;
    unknown.partner = QStringLiteral("XYZ");
    // GC has said nothing in this test, so the silence cannot come from the repeat rule.
    EXPECT_TRUE(watch.leadershipLine(QStringLiteral("GC"), unknown, wallMs).isEmpty()) << "no spoken name";
}

TEST_F(ShipWatchMarketLanesTest, ABookOutweighedThreeToOneIsSaidWhenTheWholeRatioChanges)
{
    // The books are fed in order and each leaves its whole ratio behind. Six levels of 36 against
    // 10 make 216 to 60, or 3.6, spoken as three. 3.9 is still three and stays silent. 2.5 is too
    // low to speak but is stored as two, so 3.1 counts as a change and three is said again. 120
    // against 10 is twelve to one, spoken as "more than ten". The last book would be five to one,
    // but a crossed book is not judged.
    const struct {
        const char* name;
        DepthBook book;
        const char* line;
    } books[] = {
        {"bids 90 to asks 25 a level", sixLevels(15, 4), ""},  // 90 / 24 per side: asks under 40
        {"3.6 to one", sixLevels(36, 10), "the S and P, bids outweigh offers, three to one."},
        {"3.9 is the same whole ratio", sixLevels(39, 10), ""},
        {"2.5 stores two", sixLevels(25, 10), ""},
        {"3.1 speaks again", sixLevels(31, 10), "the S and P, bids outweigh offers, three to one."},
        {"offers heavy", sixLevels(10, 120), "the S and P, offers outweigh bids, more than ten to one."},
        {"a crossed book", sixLevels(10, 50, true), ""},
    };
    for (const auto& b : books)
        EXPECT_EQ(watch.imbalanceLine(QStringLiteral("es"), b.book), QLatin1String(b.line)) << b.name;
}

TEST_F(ShipWatchMarketLanesTest, TheLanesEntriesHoldTheirSwitchesAndQueueUnderTheirKeys)
{
    const QList<NarrationLeg> basket = legs({1.2, 0.8, 0.5, -0.1, 0.9, 0.6, 0.4});
    testing_support::TestSettings().setValue(QLatin1String(kNarrationDivergenceCalloutsKey), false);
    // The switch was turned off after the watch was built and still takes effect, so the settings
    // are read no later than this first call.
    watch.onDivergence(QStringLiteral("ES"), QStringLiteral("the S and P"), -0.2, basket);
    EXPECT_TRUE(watch.narrationQueue().isEmpty());
    testing_support::TestSettings().remove(QLatin1String(kNarrationDivergenceCalloutsKey));
    // The settings just read stand for the hold time, so without this step the next call would
    // still find the lane off.
    wallMs += kNarrationReloadHoldMs;
    // The same reading that was refused above is queued now: a lane that is switched off does not
    // remember a bucket, and so loses no line when it comes back on.
    watch.onDivergence(QStringLiteral("es"), QStringLiteral("the S and P"), -0.2, basket);
    watch.onLeadership(legs({0.62, 0.3, -0.1}));
    QStringList queued;
    for (const NarrationItem& item : watch.narrationQueue())
        queued.append(item.lane + QLatin1Char('/') + item.symbol);
    // The divergence line is filed under its symbol in upper case. The leadership line concerns
    // the whole basket and goes under the common key MAG7.
    EXPECT_EQ(queued, (QStringList{QStringLiteral("divergence/ES"), QStringLiteral("leadership/MAG7")}));

    testing_support::TestSettings().setValue(QLatin1String(kNarrationEnabledKey), false);
    wallMs += kNarrationReloadHoldMs;
    // A new reading, with the leader now selling, so it is not silent merely as a repeat of the
    // line queued before.
    watch.onLeadership(legs({-0.9, 0.3, -0.1}));
    EXPECT_EQ(watch.narrationQueue().size(), 2) << "the master switch is off";
    testing_support::TestSettings().remove(QLatin1String(kNarrationEnabledKey));
}

// The book lane asks at every depth book: a switch is read again only after the hold, or at
// once when the menu re-reads.
TEST_F(ShipWatchMarketLanesTest, ALanesSwitchIsReadAgainAfterTheHoldOrWhenTheMenuReReads)
{
    const QList<NarrationLeg> basket = legs({1.2, 0.8, 0.5, -0.1, 0.9, 0.6, 0.4});
    // This first call makes the watch read its switches and starts the hold at the present fake
    // time. It uses another lane, so the divergence lane has said nothing yet.
    watch.onLeadership(legs({0.62, 0.3, -0.1}));
    ASSERT_EQ(watch.narrationQueue().size(), 1);

    testing_support::TestSettings().setValue(QLatin1String(kNarrationDivergenceCalloutsKey), false);
    // One millisecond short of the hold, the last moment at which the old value must still count.
    wallMs += kNarrationReloadHoldMs - 1;
    watch.onDivergence(QStringLiteral("ES"), QStringLiteral("the S and P"), -0.2, basket);
    EXPECT_EQ(watch.narrationQueue().size(), 2) << "within the hold the switch read before stands";

    // Reads the switches without regard to the hold; the fake clock does not move between this and
    // the next call.
    watch.reloadSettingsNow();
    watch.onDivergence(QStringLiteral("NQ"), QStringLiteral("the Nasdaq"), -0.2, basket);
    EXPECT_EQ(watch.narrationQueue().size(), 2) << "the menu's re-read sees the switch off";

    // Past the lane's own gap as well.
    testing_support::TestSettings().remove(QLatin1String(kNarrationDivergenceCalloutsKey));
    wallMs += 10 * 60 * 1000;
    watch.onDivergence(QStringLiteral("NQ"), QStringLiteral("the Nasdaq"), -0.2, basket);
    // The reading refused for NQ a moment ago is accepted now, as the refusal left no trace in the
    // lane's memory.
    EXPECT_EQ(watch.narrationQueue().size(), 3);
}

} // namespace
} // namespace veltrane
