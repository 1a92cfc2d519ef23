// The market clock: the status reply and its failures, the countdown's text and colour,
// the header word, and offscreen renders of the state band against the backend stand-in.
#include "panels/boards/MarketClockWindow.h"

#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "StandinPanelFixture.h"
#include "TranslationMissRun.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

constexpr int64_t kClockNowMs = 1'790'000'000'000;

// Qt allows one application object per process and needs it before the first widget, so an
// existing QApplication is reused and one is made only when there is none.
QApplication& marketClockTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static rather than locals.
    static int argc = 1;
    static char name[] = "dorizar_panels_boards_tests";
    static char* argv[] = {name, nullptr};
    // Held by a static pointer and not deleted here, so later tests in the same process find it
    // through instance().
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QByteArray marketClockStatusBody(const char* state, const char* dataState = "live", double nextMs = 0,
                      const char* label = "")
{
    // The time is printed with 'f' and no decimals because the default format would turn
    // 1790000000000 into 1.79e+12 and lose its digits. The four values go in by a single arg()
    // call, so a percent sign inside one isn't taken for a place marker.
    return QStringLiteral(R"({"state":"%1","detail":"Regular session","next_change_label":"%2",)"
                          R"("next_change_ms":%3,"data_state":"%4"})")
        .arg(QLatin1String(state), QLatin1String(label), QString::number(nextMs, 'f', 0), QLatin1String(dataState))
        .toUtf8();
}

// Each channel may differ by up to the tolerance, which absorbs rounding in the blend. Alpha isn't
// compared.
bool marketClockNear(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Gives the opaque colour that results from painting top at the given alpha over bottom. The added
// 0.5 rounds to nearest: channel 200 over 20 at 0.16 is 32 + 16.8 = 48.8, which becomes 49.
QColor marketClockOver(const QColor& top, double alpha, const QColor& bottom)
{
    const auto mix = [alpha](int t, int b) { return int(t * alpha + b * (1 - alpha) + 0.5); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

class MarketClockWindowTest : public testing_support::StandinPanelFixture {
protected:
    MarketClockWindowTest()
    {
        marketClockTestApp();
        standinClock = [] { return kClockNowMs; };
        sessionToken.reset();
    }

    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the window would be built although the fixture had failed.
        if (HasFatalFailure())
            return;
        clock = std::make_unique<MarketClockWindow>();
        clock->setClock([] { return kClockNowMs; });
        // The pixel positions probed below are fixed numbers that count on this size.
        clock->resize(320, 200);
    }

    void TearDown() override
    {
        // The window goes first, while what the base fixture set up is still there.
        clock.reset();
        StandinPanelFixture::TearDown();
    }

    // Draws the window without showing it. The image has the widget's size, so one pixel is one
    // layout unit and tests can probe by layout coordinates.
    QImage render()
    {
        QImage image(clock->size(), QImage::Format_ARGB32);
        clock->render(&image);
        return image;
    }

    // Looks for a single matching pixel in the right half of rows 2 to 19, where the status word
    // is drawn. The wide tolerance of 24 lets smoothed glyph edges match; a hit proves the colour
    // is there, not which word it belongs to.
    bool headerShows(const QImage& image, const QColor& colour)
    {
        for (int y = 2; y < 20; ++y) {
            for (int x = image.width() / 2; x < image.width(); ++x) {
                if (marketClockNear(image.pixelColor(x, y), colour, 24))
                    return true;
            }
        }
        return false;
    }

    std::unique_ptr<MarketClockWindow> clock;
};

TEST_F(MarketClockWindowTest, CountdownTextAndColourFollowTheRemainingTime)
{
    struct Case {
        const char* name;
        int64_t remainingMs;
        const char* text;
        QColor colour;
    };
    const UiPalette& palette = uiPalette();
    // The rows sit on both sides of each limit: below 60,000 ms is negative, from there to 299,999
    // accent, from 300,000 the plain text colour. Part seconds are cut off, so 59,999 reads 59,
    // and hours run past 99 instead of wrapping into days. Zero and less give the muted dash.
    const Case cases[] = {
        {"just under a minute", 59'999, "00:00:59", palette.negative},
        {"a minute", 60'000, "00:01:00", palette.accent},
        {"just under five minutes", 299'999, "00:04:59", palette.accent},
        {"five minutes", 300'000, "00:05:00", palette.textPrimary},
        {"a hundred hours", 100LL * 3'600'000, "100:00:00", palette.textPrimary},
        {"none", 0, "—", palette.textMuted},
        {"in the past", -5000, "—", palette.textMuted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarketClockWindow::countdownText(c.remainingMs), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(MarketClockWindow::countdownColor(c.remainingMs), c.colour) << c.name;
    }
}

TEST_F(MarketClockWindowTest, TheStandinsStatusArrivesOverTheSocketAndShowsLive)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return clock->hasState(); }, 5000)) << clock->errorText().toStdString();
    EXPECT_EQ(clock->state(), QStringLiteral("open"));
    EXPECT_TRUE(clock->live());
    EXPECT_EQ(clock->statusWord(), QStringLiteral("LIVE"));
    // The test asks for nothing itself: this one request is the window's own first poll.
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/api/panels/market-status")).size(), 1);
    EXPECT_TRUE(headerShows(render(), uiPalette().statusOk));
}

// The clock's rows are filled in the language shown and drawn as they are, never looked up
// again with the zone in.
TEST_F(MarketClockWindowTest, TheRowsAreNoTranslationMiss)
{
    // Without a state the window draws just its waiting line, so the rows under test need a reply
    // first.
    ASSERT_TRUE(QTest::qWaitFor([this] { return clock->hasState(); }, 5000)) << clock->errorText().toStdString();
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        const testing_support::TranslationMissRun run(code);
        // The image is dropped; drawing is what makes the window look up its texts while the run
        // is recording.
        render();
        const QStringList misses = run.missesWithoutRow();
        EXPECT_TRUE(misses.isEmpty()) << misses.join(u'|').toStdString();
    }
}

TEST_F(MarketClockWindowTest, TheBandTakesTheStateColour)
{
    struct Case {
        const char* state;
        QColor tone;
    };
    const UiPalette& palette = uiPalette();
    const Case cases[] = {{"open", palette.positive}, {"closed", palette.negative}, {"pre", palette.accent}};
    for (const Case& c : cases) {
        clock->onFetched(marketClockStatusBody(c.state));
        const QImage image = render();
        // The band starts at 22 + 8 = 30. The probes are offsets from there: the bar at y 50, the
        // tinted fill at y 33 and the dot at y 51.
        const int top = 22 + 8;
        EXPECT_TRUE(marketClockNear(image.pixelColor(11, top + 20), c.tone)) << c.state << " bar";
        const QColor fill = marketClockOver(c.tone, 0.16, palette.appBackground);
        EXPECT_TRUE(marketClockNear(image.pixelColor(200, top + 3), fill)) << c.state;
        EXPECT_TRUE(marketClockNear(image.pixelColor(26, top + 21), c.tone)) << c.state << " dot";
    }
}

TEST_F(MarketClockWindowTest, WithoutAStateOnlyTheWaitingLineShows)
{
    // The body is well-formed JSON, but an empty state counts as having none.
    clock->onFetched(marketClockStatusBody(""));
    EXPECT_FALSE(clock->hasState());
    EXPECT_EQ(clock->statusWord(), QStringLiteral("…"));
    const QImage image = render();
    const UiPalette& palette = uiPalette();
    // This is the spot where the bar would be, 30 + 20 = 50 down, so plain background here means
    // no band was drawn.
    EXPECT_TRUE(marketClockNear(image.pixelColor(11, 50), palette.appBackground)) << "no band";
}

TEST_F(MarketClockWindowTest, AnUnusableReplyKeepsTheValuesAndTurnsTheHeaderStale)
{
    clock->onFetched(marketClockStatusBody("open", "live", double(kClockNowMs + 90'000), "close"));
    ASSERT_EQ(clock->statusWord(), QStringLiteral("LIVE"));
    // Three ways to be unusable: not an object, an object without the fields, and no JSON at all.
    // Each must give the same error and leave the earlier state and next change alone.
    for (const QByteArray& bad : {QByteArrayLiteral("[]"), QByteArrayLiteral("{}"), QByteArrayLiteral("garbage")}) {
        clock->onFetched(bad);
        EXPECT_EQ(clock->errorText(), QStringLiteral("bad json")) << bad.constData();
        EXPECT_EQ(clock->state(), QStringLiteral("open"));
        EXPECT_EQ(clock->nextChangeMs(), kClockNowMs + 90'000);
        EXPECT_EQ(clock->statusWord(), QStringLiteral("STALE"));
    }
    EXPECT_TRUE(headerShows(render(), uiPalette().statusWarn));

    // A usable reply clears the error, so the header leaves STALE. The capital in "Live" then
    // keeps it from counting as live.
    clock->onFetched(marketClockStatusBody("open", "Live"));
    EXPECT_TRUE(clock->errorText().isEmpty());
    EXPECT_FALSE(clock->live()) << "exact comparison";
    EXPECT_EQ(clock->statusWord(), QStringLiteral("WARMING UP"));

    // A failed request marks the held values stale just as an unreadable reply does.
    clock->onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(clock->statusWord(), QStringLiteral("STALE"));
}

TEST_F(MarketClockWindowTest, EveryThirtiethTickPollsOnlyWhileVisible)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return clock->hasState(); }, 5000));
    const auto asked = [this] {
        return backend->recorder().requests(QStringLiteral("/api/panels/market-status")).size();
    };
    for (int i = 0; i < 30; ++i)
        clock->onTick();
    // The count returns to zero at the thirtieth tick even while the window is hidden; just the
    // request is left out.
    EXPECT_EQ(clock->tickCount(), 0);
    // That nothing was sent can't be waited for, so this gives a wrong request time to arrive
    // before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(asked(), 1) << "hidden: no poll";

    clock->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked() == 2; }, 5000)) << "showing polls at once";
    // With the first poll and the one from showing, the thirtieth visible tick brings the total to
    // three.
    for (int i = 0; i < 30; ++i)
        clock->onTick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked() == 3; }, 5000));
}

} // namespace
} // namespace veltrane
