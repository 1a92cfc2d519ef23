/*
 * Checks how bars are grouped into session days, which levels each session yields, and how a
 * window shows, flashes and translates them. The static functions sessionSpans() and
 * sessionLevels() take bars directly, with the roll hour in UTC and the current time in seconds.
 * The window tests go the long way: bars are ingested into an engine under the hash of the symbol,
 * the symbol bus picks the symbol, and recompute() fills the rows. The window's clock reads the
 * fixture's time in milliseconds, so a test moves time by adding to it.
 */
#include "panels/duzatools/SessionStatsWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "TranslationMissRun.h"

#include <QDateTime>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kDay = 86400;
// Monday 2031-06-02 00:00 UTC.
const int64_t kMonday = QDateTime(QDate(2031, 6, 2), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();

EngineBar bar(int64_t time, double high, double low, double close, double volume = 10)
{
    // The low also fills the slot ahead of the high, since callers give no opening price.
    return EngineBar{time, low, high, low, close, volume, 0, 0};
}

// `count` one-minute bars from `start`, rising by 0.25 a bar.
void appendMinutes(std::vector<EngineBar>& bars, int64_t start, int count, double base = 100)
{
    // Each high is 1 above its close and each low 1 below. Thirty bars from base 200 end with a
    // close of 207.25 and a high of 208.25, the figure the painting test looks for.
    for (int i = 0; i < count; ++i)
        bars.push_back(bar(start + 60 * i, base + 0.25 * i + 1, base + 0.25 * i - 1, base + 0.25 * i));
}

TEST(SessionStatsSpans, ShortSessionsUnderHalfTheMedianDropExceptTheLast)
{
    std::vector<EngineBar> bars;
    // The median of the five sizes is 380, so sessions under 190 bars are dropped. The 100 goes,
    // while the 20 stays because it is the last session, which may still be filling.
    const int sizes[] = {390, 400, 380, 100, 20};
    for (int d = 0; d < 5; ++d)
        appendMinutes(bars, kMonday + d * kDay + 13 * 3600, sizes[d]);
    const auto spans = SessionStatsWindow::sessionSpans(bars, 0);
    std::vector<int> kept;
    for (const auto& span : spans)
        kept.push_back(span.last - span.first + 1);
    EXPECT_EQ(kept, (std::vector<int>{390, 400, 380, 20}));
    EXPECT_EQ(SessionStatsWindow::sessionSpans(std::vector<EngineBar>(bars.begin(), bars.begin() + 5), 0).size(), 1u)
        << "one session day is one row whatever its size";
}

TEST(SessionStatsSpans, TheRollHourCutsTheDay)
{
    // 21:59 UTC, with the next bar at 22:00. A roll hour of 22 puts the boundary between them,
    // while a roll at midnight leaves them in one day.
    const int64_t before = kMonday + 21 * 3600 + 59 * 60;
    const std::vector<EngineBar> bars{bar(before, 2, 1, 1.5), bar(before + 60, 2, 1, 1.5)};
    EXPECT_EQ(SessionStatsWindow::sessionSpans(bars, 22).size(), 2u);
    EXPECT_EQ(SessionStatsWindow::sessionSpans(bars, 0).size(), 1u);
    // The reverse case: 23:59 on Sunday and 00:00 on Monday split when the roll hour is 0. These
    // two-bar lists also show that a bar exactly on the roll hour opens the new session.
    const std::vector<EngineBar> midnight{bar(kMonday - 60, 2, 1, 1.5), bar(kMonday, 2, 1, 1.5)};
    EXPECT_EQ(SessionStatsWindow::sessionSpans(midnight, 0).size(), 2u);
}

TEST(SessionStatsLevels, VwapIbAndLabels)
{
    std::vector<EngineBar> bars;
    // Yesterday: no volume, and a second bar more than an hour after the first.
    bars.push_back(bar(kMonday + 14 * 3600, 105, 95, 100, 0));
    // 3,605 seconds after the first bar, just outside the opening hour. Its high of 120 therefore
    // counts for the day's high but not for ibHigh, which stays at 105.
    bars.push_back(bar(kMonday + 15 * 3600 + 5, 120, 99, 110, 0));
    // Today: typical prices 10 and 20 with volumes 1 and 3.
    const int64_t today = kMonday + kDay + 14 * 3600;
    bars.push_back(bar(today, 11, 9, 10, 1));
    bars.push_back(bar(today + 600, 21, 19, 20, 3));
    // The rows come newest first, although the bars run from old to new.
    const auto rows = SessionStatsWindow::sessionLevels(bars, 0, today + 3600);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, QStringLiteral("Today"));
    EXPECT_TRUE(rows[0].isToday);
    // Weighted by volume: (10 * 1 + 20 * 3) / 4 = 17.5.
    EXPECT_DOUBLE_EQ(rows[0].vwap, 17.5);
    // The second bar comes 600 seconds after the first, still within the opening hour, so its 21
    // counts here. The range is 21 - 9 = 12.
    EXPECT_DOUBLE_EQ(rows[0].ibHigh, 21);
    EXPECT_DOUBLE_EQ(rows[0].range, 12);
    EXPECT_EQ(rows[1].label, QStringLiteral("Mon Jun-2"));
    EXPECT_DOUBLE_EQ(rows[1].vwap, 110) << "no volume: the last close";
    EXPECT_DOUBLE_EQ(rows[1].ibHigh, 105);
    EXPECT_DOUBLE_EQ(rows[1].ibLow, 95);
    EXPECT_DOUBLE_EQ(rows[1].hod, 120);

    // A futures session opening Sunday 22:00 UTC is Monday's.
    const int64_t sunday = kMonday - 2 * 3600;
    // With a roll hour of 22 the session is named after the day it runs into. The current time is
    // three days after that Monday, so being the newest row is not enough to be called today.
    const auto futures = SessionStatsWindow::sessionLevels({bar(sunday, 2, 1, 1.5)}, 22, kMonday + 3 * kDay);
    ASSERT_EQ(futures.size(), 1u);
    EXPECT_EQ(futures[0].label, QStringLiteral("Mon Jun-2"));
    EXPECT_FALSE(futures[0].isToday) << "the newest session is not today's";

    // Milliseconds give the same sessions as seconds.
    std::vector<EngineBar> ms = bars;
    // Only the bar times are scaled. The current time passed below stays in seconds, so the unit
    // has to be recognised from the bars themselves.
    for (EngineBar& b : ms)
        b.time *= 1000;
    const auto same = SessionStatsWindow::sessionLevels(ms, 0, today + 3600);
    ASSERT_EQ(same.size(), 2u);
    EXPECT_DOUBLE_EQ(same[0].vwap, 17.5);
    EXPECT_DOUBLE_EQ(same[1].ibHigh, 105);
}

class SessionStatsWindowTest : public ::testing::Test {
protected:
    // The application has to exist before make() builds the first widget.
    SessionStatsWindowTest() { testing_support::panelTestApp(); }
    void ingest(const QString& symbol, const std::vector<EngineBar>& bars)
    {
        ASSERT_EQ(engine.ingestBars(fnv1a64(symbol), bars), 0);
    }
    std::unique_ptr<SessionStatsWindow> make(const QString& symbol)
    {
        // The symbol is set before the window is built, so the first recompute() already works on
        // it. Afterwards a test can change the symbol through the bus alone.
        bus.setSymbol(symbol);
        auto window = std::make_unique<SessionStatsWindow>(&engine, &bus);
        window->setClock([this] { return now; });
        window->recompute();
        // The pixel positions read in the painting test depend on this size.
        window->resize(800, 260);
        return window;
    }
    testing_support::PaintRecord paint(SessionStatsWindow& window)
    {
        testing_support::RecordingDevice device(window.size());
        window.render(&device);
        return device.record();
    }

    EngineHandle engine;
    SymbolBus bus;
    // Wednesday 2031-06-04 15:00 UTC, in milliseconds. Bars starting two days after kMonday are
    // therefore today's. The window's clock reads this member on each call.
    int64_t now = (kMonday + 2 * kDay + 15 * 3600) * 1000;
};

TEST_F(SessionStatsWindowTest, NoBarsLoadsForTwelveSecondsThenSaysSo)
{
    auto window = make(QStringLiteral("SSNOBARS"));
    EXPECT_TRUE(window->rows().empty());
    {
        auto device = paint(*window);
        EXPECT_TRUE(device.has(QStringLiteral("LOADING")));
        EXPECT_TRUE(device.joined().contains(QStringLiteral("Awaiting session bars...")));
    }
    // Just past twelve seconds. No recompute() follows, so the change from loading to no bars has
    // to be decided while painting.
    now += 12001;
    auto device = paint(*window);
    EXPECT_TRUE(device.has(QStringLiteral("NO BARS")));
    EXPECT_TRUE(device.joined().contains(QStringLiteral("nothing has been ingested to group")));
}

TEST_F(SessionStatsWindowTest, FollowsTheBusAndFlashesOnANewHigh)
{
    std::vector<EngineBar> bars;
    appendMinutes(bars, kMonday + kDay + 14 * 3600, 30);
    appendMinutes(bars, kMonday + 2 * kDay + 14 * 3600, 30, 200);
    ingest(QStringLiteral("SSFLASH"), bars);
    // Starts on a symbol without bars, so the rows that appear after the switch can only come from
    // the bus signal.
    auto window = make(QStringLiteral("SSNOBARS2"));
    EXPECT_TRUE(window->rows().empty());
    bus.setSymbol(QStringLiteral("SSFLASH"));
    ASSERT_EQ(window->rows().size(), 2u);
    EXPECT_EQ(window->rows()[0].label, QStringLiteral("Today"));
    // The first values seen for a symbol have nothing to be compared with, so they set no
    // deadline. The key is the row's label and the level's name joined by a colon.
    EXPECT_EQ(window->flashDeadline(QStringLiteral("Today:hod")), 0);

    // A high of 500 against the earlier 208.25, one minute after the last bar and so still in
    // today's session.
    bars.push_back(bar(bars.back().time + 60, 500, 210, 300));
    ingest(QStringLiteral("SSFLASH"), bars);
    window->recompute();
    EXPECT_EQ(window->flashDeadline(QStringLiteral("Today:hod")), now + SessionStatsWindow::kFlashMs);
    EXPECT_EQ(window->flashDirection(QStringLiteral("Today:hod")), 1);
    EXPECT_TRUE(window->isFlashTimerActive());

    now += 200;
    // By now 200 ms have passed and the flash has run out. The tick has to stop the timer itself
    // when no flash is left, or it would go on firing for nothing.
    window->onFlashTick();
    EXPECT_FALSE(window->isFlashTimerActive());
}

TEST_F(SessionStatsWindowTest, PaintsTheLevelsWithTodayInTheAccent)
{
    std::vector<EngineBar> bars;
    appendMinutes(bars, kMonday + kDay + 14 * 3600, 30);
    appendMinutes(bars, kMonday + 2 * kDay + 14 * 3600, 30, 200);
    ingest(QStringLiteral("SSPAINT"), bars);
    auto window = make(QStringLiteral("SSPAINT"));
    auto device = paint(*window);
    EXPECT_TRUE(device.has(QStringLiteral("SESSION STATS - SSPAINT")));
    const testing_support::PaintedText* today = device.find(QStringLiteral("Today"));
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->pen, uiPalette().accent);
    const testing_support::PaintedText* hod = device.find(QStringLiteral("208.25"));
    ASSERT_NE(hod, nullptr);
    EXPECT_EQ(hod->pen, uiPalette().positive);
    EXPECT_TRUE(device.has(QStringLiteral("Lo->Hi")));
    EXPECT_TRUE(device.joined().contains(QStringLiteral("(UTC day)")));

    QImage image(window->size(), QImage::Format_ARGB32);
    // Both sessions run from base - 1 to base + 8.25, a range of 9.25 each, so they tie for the
    // widest. The second sample is one row, 17 pixels, further down.
    window->render(&image);
    // Both sessions span the widest range: their heat cells take the dark theme's high stop.
    EXPECT_EQ(image.pixelColor(270, 66), QColor(0x16, 0x32, 0x5e));
    EXPECT_EQ(image.pixelColor(270, 66 + 17), QColor(0x16, 0x32, 0x5e));
}


// The head is filled with the symbol in the language shown and drawn as it is, never looked
// up again with the symbol in.
TEST_F(SessionStatsWindowTest, TheFilledHeadIsNoTranslationMiss)
{
    std::vector<EngineBar> bars;
    appendMinutes(bars, kMonday + 2 * kDay + 14 * 3600, 30);
    ingest(QStringLiteral("SSHEAD"), bars);
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        // Has to be in place before the window is built, so the texts looked up during
        // construction and painting are covered as well.
        const testing_support::TranslationMissRun run(code);
        auto window = make(QStringLiteral("SSHEAD"));
        // The pattern is translated while it still holds %1 and the symbol is filled in
        // afterwards. Looking up the finished text would need an entry for each symbol.
        const QString head = translate(QStringLiteral("SESSION STATS - %1")).arg(QStringLiteral("SSHEAD"));
        paint(*window);
        EXPECT_FALSE(head.startsWith(QStringLiteral("SESSION STATS"))) << "read in the language shown";
        EXPECT_FALSE(run.misses().contains(head));
    }
}

} // namespace
} // namespace veltrane
