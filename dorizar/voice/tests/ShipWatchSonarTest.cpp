// The narration's sonar cues: a heavy print and a newly resting large order of the
// followed symbol raise their sound cues while the sonar mode is on.
#include "voice/ShipWatch.h"

#include "audio/SoundEngine.h"

#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

constexpr qint64 kSonarWallMs = 1'700'000'000'000;

class ShipWatchSonarTest : public testing_support::IsolatedHomeFixture {
protected:
    ShipWatchSonarTest() { testing_support::voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        SoundEngine::instance().setMuted(false);
        SoundEngine::instance().clearRaisedEvents();
    }

    std::unique_ptr<ShipWatch> followed(int sonarMode)
    {
        QSettings().setValue(QLatin1String(kNarrationSonarModeKey), sonarMode);
        auto watch = std::make_unique<ShipWatch>();
        watch->setClock([this] { return wallMs; });
        watch->setLevelsSymbol(QStringLiteral("ES"));
        return watch;
    }
    static int raised(SoundEvent event)
    {
        const QList<SoundEvent>& events = SoundEngine::instance().raisedEvents();
        return int(std::count(events.begin(), events.end(), event));
    }
    // Ten levels a side of 20 lots; one bid level holds `wall` lots.
    static std::shared_ptr<const DepthBook> bookWithWall(int wall, double wallPrice)
    {
        auto book = std::make_shared<DepthBook>();
        book->tickSize = 0.25;
        for (int i = 0; i < 10; ++i) {
            const double bid = 5000.0 - 0.25 * i;
            book->bids.push_back({bid, bid == wallPrice ? wall : 20});
            book->asks.push_back({5000.25 + 0.25 * i, 20});
        }
        return book;
    }

    qint64 wallMs = kSonarWallMs;
};

TEST_F(ShipWatchSonarTest, HeavyPrintSoundsItsCueOnlyInSonarModeAndAfterTheWarmup)
{
    struct Case {
        const char* name;
        int sonarMode;
        int quietPrints;
        int cues;
    };
    const Case cases[] = {
        {"sonar on, after 20 prints", 1, 20, 1},
        {"sonar on, as the 20th print", 1, 19, 0},
        {"sonar off", 0, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine::instance().clearRaisedEvents();
        std::unique_ptr<ShipWatch> watch = followed(c.sonarMode);
        QList<TradeTick> batch;
        for (int i = 0; i < c.quietPrints; ++i)
            batch.append({QStringLiteral("ES"), 5000.0, 10, true, 0});
        batch.append({QStringLiteral("es"), 5000.25, 5000, true, 0});
        batch.append({QStringLiteral("NQ"), 21000.0, 9000, true, 0});
        watch->onTrades(batch);
        EXPECT_EQ(raised(SoundEvent::dom_large_print), c.cues);
    }
}

TEST_F(ShipWatchSonarTest, LargePrintLineIsSpacedFifteenSecondsApart)
{
    std::unique_ptr<ShipWatch> watch = followed(1);
    for (int i = 0; i < 20; ++i)
        watch->largePrintLine(QStringLiteral("ES"), 5000.0, 10, true, wallMs);
    EXPECT_EQ(watch->largePrintLine(QStringLiteral("ES"), 5000.25, 5000, true, wallMs),
              QStringLiteral("the S and P - heavy buy print, 5000 at 5000.25."));
    EXPECT_TRUE(watch->largePrintLine(QStringLiteral("ES"), 5000.25, 5000, false, wallMs + 14999).isEmpty());
    EXPECT_FALSE(watch->largePrintLine(QStringLiteral("ES"), 5000.25, 9000, false, wallMs + 30000).isEmpty());
}

TEST_F(ShipWatchSonarTest, NewlyRestingWallSoundsOnceAndTheGovernorSpacesTheNext)
{
    std::unique_ptr<ShipWatch> watch = followed(1);
    watch->onDepthBook(QStringLiteral("ES"), bookWithWall(20, 0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 0) << "no large level";
    watch->onDepthBook(QStringLiteral("es"), bookWithWall(600, 4999.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 1);
    watch->onDepthBook(QStringLiteral("ES"), bookWithWall(600, 4999.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 1) << "the same wall is not new";
    wallMs += 5000;
    watch->onDepthBook(QStringLiteral("ES"), bookWithWall(700, 4998.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 1) << "under the dom lane's 20 s gap";
    wallMs += 61000;
    watch->onDepthBook(QStringLiteral("ES"), bookWithWall(800, 4999.5));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 2);
    watch->onDepthBook(QStringLiteral("NQ"), bookWithWall(900, 4997.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 2) << "another symbol's book";

    std::unique_ptr<ShipWatch> quiet = followed(0);
    quiet->onDepthBook(QStringLiteral("ES"), bookWithWall(600, 4999.0));
    EXPECT_EQ(raised(SoundEvent::dom_wall_build), 2) << "sonar off";
}

TEST_F(ShipWatchSonarTest, RestingSizeLineNamesTheLargestNewLevel)
{
    std::unique_ptr<ShipWatch> watch = followed(1);
    const QString line = watch->restingSizeLine(QStringLiteral("ES"), *bookWithWall(600, 4999.0));
    EXPECT_TRUE(line.startsWith(QStringLiteral("the S and P - large bid resting at "))) << line.toStdString();
}

} // namespace
} // namespace veltrane
