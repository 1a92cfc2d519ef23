#include "replay/GameFilmWindow.h"

#include "ReplayTestSupport.h"

#include "IsolatedHomeFixture.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "marketdata/SnapshotStore.h"
#include "services/LogRing.h"
#include "ui/Translate.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

namespace veltrane {
namespace {

using testing_support::replayTapeDocument;
using testing_support::replayTestApp;
using testing_support::replayWaitFor;

// A round minute; the window runs ten minutes.
constexpr qint64 kBarFromMs = 1781100000000;
// Ten minutes, so a full set of film bars is 10, and minute n of the window is both a seek
// position and a count of closed bars.
constexpr qint64 kBarToMs = kBarFromMs + 10 * 60'000;

// One-minute bars starting `firstMinute` minutes after the window opens.
QJsonArray filmBars(int firstMinute, int count)
{
    // Times are in seconds, while the window's own bounds are in milliseconds. A negative first
    // minute puts bars before the window. Prices and volume follow the bar's index, not its
    // minute: the bar at index 3 closes at 5000.75 with volume 103, which lets a test tell it from
    // its neighbours.
    QJsonArray bars;
    for (int i = 0; i < count; ++i) {
        const double close = 5000.0 + 0.25 * i;
        bars.append(QJsonObject{{QStringLiteral("time"), double(kBarFromMs / 1000 + 60 * (firstMinute + i))},
                                {QStringLiteral("open"), close - 0.25},
                                {QStringLiteral("high"), close + 0.5},
                                {QStringLiteral("low"), close - 0.5},
                                {QStringLiteral("close"), close},
                                {QStringLiteral("volume"), 100 + i}});
    }
    return bars;
}

QByteArray filmBarsDocument(const QJsonArray& bars)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

// Bars the film published to its private chart series.
int publishedFilmBars(const QString& key)
{
    // Reads what the chart would be given, not the window's own count, so a reveal that never
    // reached the store shows up. A key with nothing published parses to an empty document and
    // counts as 0.
    const QByteArray json = SnapshotStore::instance().historyJson(key, QStringLiteral("1m"));
    return int(QJsonDocument::fromJson(json).object().value(QLatin1String("ohlc")).toArray().size());
}

class GameFilmBarReplayTest : public testing_support::IsolatedHomeFixture {
protected:
    GameFilmBarReplayTest()
    {
        // The application object comes first, since Qt widgets cannot be built without one.
        replayTestApp();
        SnapshotStore::instance().clear();
    }
    ~GameFilmBarReplayTest() override { SnapshotStore::instance().clear(); }

    static QByteArray emptyTape() { return replayTapeDocument(kBarFromMs, kBarToMs, {}); }
};

TEST_F(GameFilmBarReplayTest, AnEmptyTapeReplaysTheBarsAndRevealsThemOnlyAsTheClockMoves)
{
    GameFilmWindow film(nullptr, true);
    film.loadFromJson(QStringLiteral("ES"), emptyTape(), filmBarsDocument(filmBars(0, 10)), {});
    ASSERT_TRUE(film.barMode());
    EXPECT_EQ(film.stateLabel->text(), QStringLiteral("BAR REPLAY — NO TAPE"));
    EXPECT_TRUE(film.stateLabel->styleSheet().contains(QStringLiteral("#ff6b35")));
    // The clock opens at the start of the window, where no minute has closed yet, so nothing is
    // revealed or published.
    EXPECT_EQ(film.clockMs(), kBarFromMs);
    EXPECT_EQ(film.revealedBarCount(), 0);
    EXPECT_EQ(publishedFilmBars(QStringLiteral("ES.GF")), 0);
    EXPECT_TRUE(film.playButton->isEnabled());
    EXPECT_TRUE(film.scrubSlider->isEnabled());
    // The slider runs in milliseconds of the window, not in bars.
    EXPECT_EQ(film.scrubSlider->maximum(), 10 * 60'000);
    // Ten bars cover all ten minutes, so nothing is partial.
    EXPECT_TRUE(film.partialBadge->isHidden());
    EXPECT_FALSE(film.partialBadge->text().contains(QStringLiteral("BARS")));
    // Vir Ado has nothing to fill against.
    EXPECT_FALSE(film.buyMktButton->isEnabled());
    EXPECT_FALSE(film.qtySpin->isEnabled());
    EXPECT_TRUE(film.simBanner->text().contains(QStringLiteral("BAR REPLAY, NO TAPE")));
    EXPECT_TRUE(film.noTapeOverlay->text().contains(QStringLiteral("BAR REPLAY — 1-minute bars")));

    struct Step {
        const char* name;
        qint64 seekTo;
        int revealed;
    };
    // The reveal clips both ways.
    const Step steps[] = {{"forward to five minutes before the end", kBarToMs - 5 * 60'000, 5},
                          {"back to nine minutes before the end", kBarToMs - 9 * 60'000, 1},
                          {"past the end lands on the last bar", kBarToMs + 3 * 60'000, 10}};
    // A bar appears when its minute is over. Five minutes in, the bars of minutes 0 to 4 are
    // shown; seeking back to one minute in must take four of them away again, from the store as
    // well. A seek three minutes past the end still gives 10 bars. The chart's film overlay has to
    // keep the same clock as the window.
    for (const Step& s : steps) {
        film.seekTo(s.seekTo);
        EXPECT_EQ(film.revealedBarCount(), s.revealed) << s.name;
        EXPECT_EQ(publishedFilmBars(QStringLiteral("ES.GF")), s.revealed) << s.name;
        EXPECT_EQ(film.clockLabel->text(), QStringLiteral("BAR %1 / 10").arg(s.revealed)) << s.name;
        EXPECT_EQ(film.chart()->parts().overlays.film.clockMs(), film.clockMs()) << s.name;
    }
    EXPECT_TRUE(film.stateLabel->text().contains(QStringLiteral("BAR REPLAY")));
}

TEST_F(GameFilmBarReplayTest, TheBarStepFollowsTheSpeedAndPlayAfterTheLastBarStartsOver)
{
    GameFilmWindow film(nullptr, false);
    film.loadFromJson(QStringLiteral("ES"), emptyTape(), filmBarsDocument(filmBars(0, 6)), {});
    ASSERT_TRUE(film.barMode());
    struct Case {
        double speed;
        int intervalMs;
    };
    // The step is 1000 ms divided by the speed, cut to whole milliseconds and held at 4000: 16x
    // gives 62.5, so 62, and 0.1x would give 10,000 but stays at 4000.
    const Case cases[] = {{16, 62}, {1, 1000}, {0.25, 4000}, {0.1, 4000}};
    for (const Case& c : cases) {
        film.feed()->setSpeed(c.speed);
        film.restartBarTimer();
        ASSERT_NE(film.barTimer(), nullptr);
        EXPECT_EQ(film.barTimer()->interval(), c.intervalMs) << c.speed;
    }
    // The 16x button retimes a running bar replay.
    film.speedButtons[4]->click();
    EXPECT_EQ(film.barTimer()->interval(), 62);

    film.seekTo(kBarToMs);
    EXPECT_EQ(film.revealedBarCount(), 6);
    // With the clock at the end there is nothing left to play, so the button rewinds to the start
    // of the window first.
    film.playButton->click();
    EXPECT_EQ(film.clockMs(), kBarFromMs);
    EXPECT_TRUE(film.barTimer()->isActive());
    EXPECT_EQ(film.playButton->text(), QStringLiteral("PAUSE"));
    // The 62 ms step set above keeps this wait short. Reaching the end has to stop the timer and
    // give the button its play text back, or a finished replay would look as if it were still
    // running.
    ASSERT_TRUE(replayWaitFor([&] { return film.stateLabel->text() == QStringLiteral("BAR REPLAY · FINISHED"); }));
    EXPECT_EQ(film.revealedBarCount(), 6);
    EXPECT_FALSE(film.barTimer()->isActive());
    EXPECT_EQ(film.playButton->text(), QStringLiteral("▶ PLAY"));
}

TEST_F(GameFilmBarReplayTest, BarsThatEndEarlyShowPartialBars)
{
    struct Case {
        const char* name;
        int bars;
        bool partial;
        const char* covers;
    };
    // One missing minute is enough for the badge. The tip counts both the bars and the minutes
    // they cover, so 7 bars read as the first 7 of the 10 minutes.
    const Case cases[] = {{"three minutes short", 7, true, "7 one-minute bars cover the first 7 of the 10 minutes"},
                          {"one minute short", 9, true, "9 one-minute bars cover the first 9 of the 10 minutes"},
                          {"the whole window", 10, false, ""}};
    for (const Case& c : cases) {
        GameFilmWindow film(nullptr, false);
        film.loadFromJson(QStringLiteral("ES"), emptyTape(), filmBarsDocument(filmBars(0, c.bars)), {});
        ASSERT_TRUE(film.barMode()) << c.name;
        EXPECT_EQ(!film.partialBadge->isHidden(), c.partial) << c.name;
        if (!c.partial)
            continue;
        EXPECT_EQ(film.partialBadge->text(), QStringLiteral("PARTIAL BARS")) << c.name;
        EXPECT_TRUE(film.partialBadge->toolTip().contains(QString::fromLatin1(c.covers))) << c.name;
    }
}

// The bar replay's notice and its tips read in the language shown, as its badges do.
TEST_F(GameFilmBarReplayTest, TheBarReplaysNoticeAndTipsReadInTheLanguageShown)
{
    // The language is set for the whole process, and an ASSERT leaves the test early, so a guard
    // puts English back on each way out.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        // Set before the window is built, so that texts made in its constructor are covered as
        // well as those made on loading.
        setLanguage(QString::fromLatin1(code));
        GameFilmWindow film(nullptr, false);
        film.loadFromJson(QStringLiteral("ES"), emptyTape(), filmBarsDocument(filmBars(0, 10)), {});
        ASSERT_TRUE(film.barMode());
        const struct {
            const char* what;
            QString shown;
            const char* english;
        } texts[] = {
            {"the notice", film.noTapeOverlay->text(), "BAR REPLAY — 1-minute bars from chart history"},
            {"the no-tape tip", film.noTapeBadge->toolTip(), "No ticks were recorded for this window"},
            {"the scrub tip", film.scrubSlider->toolTip(), "Scrub the BAR clock."},
        };
        for (const auto& t : texts) {
            // An empty text would pass the check below without having been translated.
            EXPECT_FALSE(t.shown.isEmpty()) << t.what;
            EXPECT_FALSE(t.shown.contains(QString::fromUtf8(t.english))) << t.what << ": " << t.shown.toStdString();
        }
    }
}

TEST_F(GameFilmBarReplayTest, BarsOutsideTheWindowLeaveTheFallbackPending)
{
    // Bars at minutes -3 and -2 are valid history but none starts inside the window, so the window
    // neither enters bar mode nor gives up on finding bars.
    GameFilmWindow film(nullptr, false);
    // Both bars lie in the padding before the window opens.
    film.loadFromJson(QStringLiteral("ES"), emptyTape(), filmBarsDocument(filmBars(-3, 2)), {});
    EXPECT_FALSE(film.barMode());
    EXPECT_TRUE(film.barFallbackPending());
    EXPECT_EQ(film.stateLabel->text(), QStringLiteral("NO TAPE FOR THIS WINDOW"));
}

TEST_F(GameFilmBarReplayTest, ABlindDrillNeverSeeksPastItsClock)
{
    GameFilmWindow film(nullptr, true);
    // Blind mode is on before the load, so the bars arrive under its rules.
    film.setBlindMode(true);
    film.loadFromJson(QStringLiteral("ES"), emptyTape(), filmBarsDocument(filmBars(0, 10)), {});
    ASSERT_TRUE(film.barMode());
    film.seekTo(kBarFromMs + 5 * 60'000);
    // The seek five minutes ahead is refused and the clock stays at the start. The label shows
    // "--" for the total, so it does not give away how many bars are to come.
    EXPECT_EQ(film.clockMs(), kBarFromMs);
    EXPECT_EQ(film.clockLabel->text(), QStringLiteral("BAR 0 / --"));
}

TEST_F(GameFilmBarReplayTest, ThePlaceholderBookIsRebuiltAfterTwelveTicks)
{
    struct Case {
        const char* name;
        const char* symbol;
        double first;
        double second;
        bool rebuilt;
    };
    // The distance is counted in the symbol's own ticks: 0.25 for ES, so 12 ticks are 3.00 points,
    // and 0.01 for crude, so 12 ticks are 0.12. Prices such as 70.12 have no exact binary form,
    // which makes the crude rows a check on rounding at the threshold too.
    const Case cases[] = {{"ES eleven ticks up", "ES", 5000.0, 5002.75, false},
                          {"ES twelve ticks up", "ES", 5000.0, 5003.0, true},
                          {"ES twelve ticks down", "ES", 5000.0, 4997.0, true},
                          {"crude eleven ticks", "CL", 70.0, 70.11, false},
                          {"crude twelve ticks", "CL", 70.0, 70.12, true}};
    for (const Case& c : cases) {
        GameFilmWindow film(nullptr, false);
        film.resetForWindow(QString::fromLatin1(c.symbol), kBarFromMs, kBarToMs, QString());
        film.showPlaceholderBook(c.first, false);
        ASSERT_EQ(film.placeholderBookBuilds(), 1) << c.name;
        film.showPlaceholderBook(c.second, false);
        EXPECT_EQ(film.placeholderBookBuilds(), c.rebuilt ? 2 : 1) << c.name;
        // Below the threshold the book keeps its old center, so small moves add up from the last
        // rebuild rather than from the last price.
        EXPECT_DOUBLE_EQ(film.syntheticBookCenter(), c.rebuilt ? c.second : c.first) << c.name;
    }
    // No price, or a recorded book without force, leaves the ladder alone.
    GameFilmWindow film(nullptr, false);
    film.resetForWindow(QStringLiteral("ES"), kBarFromMs, kBarToMs, QString());
    // Force does not help here: zero and NaN give no price to build a ladder around.
    film.showPlaceholderBook(0.0, true);
    film.showPlaceholderBook(std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_EQ(film.placeholderBookBuilds(), 0);
}

TEST_F(GameFilmBarReplayTest, TapePrintsFormTheMinuteInPlayOverTheClosedBars)
{
    GameFilmWindow film(nullptr, false);
    // Print times are in microseconds. The 20 prints run from 3:00.5 to 3:02.4 of the window, all
    // inside its fourth minute.
    QList<testing_support::ReplayTapePrint> prints =
        testing_support::replayEvenPrints((kBarFromMs + 3 * 60'000) * 1000 + 500'000, 20, 100'000);
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), replayTapeDocument(kBarFromMs, kBarToMs, prints),
                                  filmBarsDocument(filmBars(0, 10)), {}));
    EXPECT_FALSE(film.barMode());
    // The first print put the placeholder ladder around it.
    EXPECT_DOUBLE_EQ(film.syntheticBookCenter(), 5000.0);
    // Two seconds into minute 3, so minutes 0 to 2 are closed and minute 3 is still forming.
    film.feed()->advanceTo(kBarFromMs + 3 * 60'000 + 2'000);
    const QJsonArray ohlc = QJsonDocument::fromJson(SnapshotStore::instance().historyJson(QStringLiteral("ES.GF"),
                                                                                          QStringLiteral("1m")))
                                .object()
                                .value(QLatin1String("ohlc"))
                                .toArray();
    // Three closed bars and the forming one, seeded by the last print.
    ASSERT_EQ(ohlc.size(), 4);
    EXPECT_EQ(qint64(ohlc.last().toObject().value(QLatin1String("time")).toDouble()), (kBarFromMs + 3 * 60'000) / 1000);
    // The history bar for this minute has volume 103. Showing it now would reveal the whole minute
    // ahead of the clock, so the forming bar must not be that one.
    EXPECT_EQ(ohlc.last().toObject().value(QLatin1String("volume")).toDouble(), 0.0);
}

class GameFilmBarsBackendTest : public testing_support::ReplayStandinTest {
protected:
    // Windows of earlier tests may have published under the same key, and a leftover series would
    // pass for this window's bars.
    GameFilmBarsBackendTest() { SnapshotStore::instance().clear(); }

    // The stand-in answers the window with no tape.
    void queueEmptyTape()
    {
        standin().queueReply(QStringLiteral("/replay/ticks"),
                             standin::HttpReply::json(200, QJsonDocument::fromJson(replayTapeDocument(from, to, {})).object()));
    }
    // Bars closing at 5000, one a minute from `firstMinute` up to `endMinute` (not included).
    QJsonArray closingBars(int firstMinute, int endMinute) const
    {
        // Just a time and a close, the two fields these tests need for a bar to be accepted.
        QJsonArray bars;
        for (int minute = firstMinute; minute < endMinute; ++minute)
            bars.append(QJsonObject{{QStringLiteral("time"), double(from / 1000 + 60 * minute)},
                                    {QStringLiteral("close"), 5000.0}});
        return bars;
    }

    // A round minute; the window runs ten minutes.
    const qint64 from = (kStandinStartMs + 20 * 60'000) / 60'000 * 60'000;
    // Must stay declared after `from`, since members are initialized in the order they are
    // declared.
    const qint64 to = from + 10 * 60'000;
};

TEST_F(GameFilmBarsBackendTest, AWindowWithoutTapeAsksChartHistoryAndReplaysItsBars)
{
    // Replies are queued before the window loads, as the requests start from there.
    queueEmptyTape();
    // One bar in the padding before, eight inside, one beyond the padding after.
    QJsonArray bars = closingBars(-2, 8);
    // Ten minutes after the end, far outside the range asked for, so the window has to drop it
    // even though the server sent it.
    bars.append(QJsonObject{{QStringLiteral("time"), double(to / 1000 + 600)}, {QStringLiteral("close"), 5000.0}});
    standin().queueReply(QStringLiteral("/api/chart"),
                         standin::HttpReply::json(200, QJsonObject{{QStringLiteral("ohlc"), bars}}));
    GameFilmWindow film(nullptr, false);
    film.loadWindow(QStringLiteral("ES"), from, to, QString());
    ASSERT_TRUE(replayWaitFor([&] { return film.barMode(); }));
    const QList<standin::HttpRequest> asked = requests("/api/chart");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("resolution")), QStringLiteral("1m"));
    // The request reaches 3 minutes before the window and 2 minutes past it, in whole seconds.
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("from")), QString::number(from / 1000 - 180));
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("to")), QString::number(to / 1000 + 120));
    EXPECT_EQ(asked.first().header("User-Agent"), QByteArray("veltrane-dorizar/gamefilm"));
    EXPECT_TRUE(asked.first().header("Authorization").isEmpty());
    // Minutes -2 to 7 are kept, ten bars with the padding; the marks to replay are just the eight
    // from minute 0 on. Eight of ten minutes make the bars partial.
    EXPECT_EQ(film.barCount(), 10);
    EXPECT_EQ(film.barMarks().size(), 8);
    EXPECT_EQ(film.revealedBarCount(), 0);
    EXPECT_EQ(film.stateLabel->text(), QStringLiteral("BAR REPLAY — NO TAPE"));
    EXPECT_EQ(film.partialBadge->text(), QStringLiteral("PARTIAL BARS"));
}

TEST_F(GameFilmBarsBackendTest, BarsPast16MiBAreRefusedWithALogLine)
{
    queueEmptyTape();
    // These eight bars would start a bar replay in a reply of normal size, so a refusal can come
    // from the size alone.
    standin().queueReply(QStringLiteral("/api/chart"),
                         testing_support::replayOversizedReply(QJsonObject{{QStringLiteral("ohlc"), closingBars(0, 8)}}));
    GameFilmWindow film(nullptr, false);
    film.loadWindow(QStringLiteral("ES"), from, to, QString());
    ASSERT_TRUE(replayWaitFor([] {
        return renderLogRing().text.find("GameFilmWindow: bars of ES refused: reply larger than 16 MiB") !=
               std::string::npos;
    }));
    // Work already queued runs first, so the empty result below is not merely seen too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(film.barCount(), 0);
    EXPECT_FALSE(film.barMode());
}

} // namespace
} // namespace veltrane
