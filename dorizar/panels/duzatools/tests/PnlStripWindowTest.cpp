/*
 * Checks a strip that shows one row per account for the trades closed today, both through its row
 * data and through the texts and pens it paints. The tests put trades into the fixture's store,
 * build a window whose clock is pinned to 20:00 of one fixed day, then read rows() or a recorded
 * painting. Trades therefore have to be stored before make(), unless the test is about a refresh.
 * The label switches are free functions whose state outlasts a window, so they are set back after
 * use.
 */
#include "panels/duzatools/PnlStripWindow.h"

#include "journal/TradeStore.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include "journal/tests/JournalViewsTestSupport.h"
#include "PaintRecording.h"

#include <QDateTime>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// No zone is given, so this is local midnight and the day boundary under test is the local one.
const QDateTime kMidnight(QDate(2031, 6, 4), QTime(0, 0));

class PnlStripWindowTest : public testing_support::JournalViewsTest {
protected:
    void TearDown() override
    {
        // Reset here and not in the test, so that an assertion ending the test early cannot carry
        // the live label into the next one.
        setStreamLiveLabelActive(false);
        JournalViewsTest::TearDown();
    }
    void close(int64_t id, const QString& account, const QString& symbol, double net, int64_t closeMs)
    {
        JournalTrade trade = closedTradeFixture(id, net, closeMs);
        trade.account = account;
        trade.symbol = symbol;
        store->storeTrade(trade);
    }
    // Minutes count from 09:00, so minute 5 closes at 09:05, well before the pinned clock.
    void closeToday(int64_t id, const QString& account, const QString& symbol, double net, int minute)
    {
        close(id, account, symbol, net, kMidnight.addSecs(9 * 3600 + 60 * minute).toMSecsSinceEpoch());
    }
    std::unique_ptr<PnlStripWindow> make()
    {
        auto window = std::make_unique<PnlStripWindow>();
        // The clock goes in before reload(), because the day it falls in decides which trades
        // become rows.
        window->setClock([] { return kMidnight.addSecs(20 * 3600).toMSecsSinceEpoch(); });
        window->reload();
        return window;
    }
    static testing_support::PaintRecord paint(PnlStripWindow& window)
    {
        return testing_support::paintOf(window, QSize(760, 140));
    }
};

TEST_F(PnlStripWindowTest, ALossThenAWinGivesTheDaysFigures)
{
    closeToday(1, QStringLiteral("APEX-1"), QStringLiteral("NQ"), -100, 0);
    closeToday(2, QStringLiteral("APEX-1"), QStringLiteral("ES"), 30, 5);
    auto window = make();
    ASSERT_EQ(window->rows().size(), 1);
    const PnlStripRow& row = window->rows().front();
    // The running total goes 0, -100, -70. It never rises above its start, so the run-up is 0, and
    // its lowest point gives the drawdown of -100 although the day ends at -70.
    EXPECT_DOUBLE_EQ(row.netPnl, -70);
    EXPECT_DOUBLE_EQ(row.runup, 0);
    EXPECT_DOUBLE_EQ(row.drawdown, -100);
    EXPECT_DOUBLE_EQ(row.avgWin, 30);
    EXPECT_DOUBLE_EQ(row.avgLoss, -100);
    // NQ closed first, so the symbols are listed in sorted order and not in order of closing.
    EXPECT_EQ(row.symbols, QStringLiteral("ES NQ"));

    const auto record = paint(*window);
    EXPECT_TRUE(record.has(QStringLiteral("-70.00")));
    EXPECT_TRUE(record.has(QStringLiteral("+0.00")));
    EXPECT_TRUE(record.has(QStringLiteral("-100.00")));
    EXPECT_TRUE(record.has(QStringLiteral("+30.00")));
    EXPECT_EQ(record.find(QStringLiteral("-70.00"))->pen, uiPalette().negative);
}

TEST_F(PnlStripWindowTest, AccountsDayBoundaryAndSimulatorDecideTheRows)
{
    closeToday(1, QStringLiteral("sim"), QStringLiteral("ES"), 500, 1);          // the simulator, any case
    closeToday(2, QString(), QStringLiteral("ES"), 10, 2);                      // no account: PAPER
    closeToday(3, QStringLiteral("paper"), QStringLiteral("CL"), 0, 3);         // its own row, break-even
    close(4, QStringLiteral("ZETA"), QStringLiteral("GC"), 40, kMidnight.toMSecsSinceEpoch());
    // If this trade of the day before leaked in, ZETA would read 1039 instead of 40.
    close(5, QStringLiteral("ZETA"), QStringLiteral("GC"), 999, kMidnight.toMSecsSinceEpoch() - 1);
    JournalTrade open = closedTradeFixture(6, 0, 0);
    // A close time of 0 means the trade is still open, so it must add no row.
    open.closeMs = 0;
    store->storeTrade(open);
    auto window = make();
    QStringList accounts;
    for (const PnlStripRow& row : window->rows())
        accounts << row.account;
    // Account names are case-sensitive: capitals sort ahead of small letters, and PAPER and paper
    // stay two rows.
    EXPECT_EQ(accounts, (QStringList{"PAPER", "ZETA", "paper"}));
    EXPECT_DOUBLE_EQ(window->rows()[1].netPnl, 40) << "midnight counts, a millisecond before does not";
    const PnlStripRow& breakEven = window->rows()[2];
    EXPECT_EQ(breakEven.trades, 1);
    EXPECT_EQ(breakEven.wins + breakEven.losses, 0);
}

TEST_F(PnlStripWindowTest, OnlyWinnersShowTheLossPlaceholderFaint)
{
    closeToday(1, QStringLiteral("A"), QStringLiteral("ES"), 25, 0);
    auto window = make();
    const auto record = paint(*window);
    const testing_support::PaintedText* avgLoss = record.find(QStringLiteral("--"));
    ASSERT_NE(avgLoss, nullptr);
    EXPECT_EQ(avgLoss->pen, uiPalette().textDim);
    EXPECT_DOUBLE_EQ(window->rows().front().drawdown, 0);
}

TEST_F(PnlStripWindowTest, LabelSwitchesRelabelAndHideAtPaintTime)
{
    closeToday(1, QString(), QStringLiteral("ES"), 25, 0);
    auto window = make();
    // The window is not reloaded between the switches, so the same rows have to come out under
    // different labels.
    setStreamLiveLabelActive(true);
    EXPECT_TRUE(paint(*window).has(QStringLiteral("LIVE")));

    setHideTradeModeLabels(true);
    const auto hidden = paint(*window);
    // Set back as soon as the painting is recorded, ahead of the assertions, one of which can end
    // the test early.
    setHideTradeModeLabels(false);
    EXPECT_FALSE(hidden.has(QStringLiteral("LIVE")));
    EXPECT_FALSE(hidden.has(QStringLiteral("PAPER")));
    EXPECT_FALSE(hidden.has(QStringLiteral("+25.00")));
    // These are pairs of en dashes, not the two hyphens that stand for a missing average loss. The
    // amounts are masked while the symbol checked below keeps its text and its accent pen.
    EXPECT_EQ(hidden.count(QStringLiteral("\u2013\u2013")), 4);
    const testing_support::PaintedText* symbols = hidden.find(QStringLiteral("ES"));
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols->pen, uiPalette().accent);
}

TEST_F(PnlStripWindowTest, AnEmptyDayShowsTheNoticeAndACloseRefreshesTheStrip)
{
    auto window = make();
    EXPECT_FALSE(window->hasRows());
    EXPECT_TRUE(paint(*window).joined().contains(QStringLiteral("No closed trades today")));
    EXPECT_EQ(window->refreshTimer()->interval(), PnlStripWindow::kRefreshMs);
    EXPECT_TRUE(window->refreshTimer()->isActive());

    closeToday(1, QStringLiteral("A"), QStringLiteral("ES"), 25, 0);
    // No event loop runs before the next check, so the refresh has to happen inside the emit and
    // cannot wait for the timer.
    emit store->tradeClosed(1);
    EXPECT_TRUE(window->hasRows());

    window->resize(760, 140);
    QImage image(window->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    window->render(&image);
    // The image starts out white, so finding the palette colour at x 2, y 138 shows that the
    // background is filled down to the bottom edge.
    EXPECT_EQ(image.pixelColor(2, image.height() - 2), uiPalette().appBackground);
}

} // namespace
} // namespace veltrane
