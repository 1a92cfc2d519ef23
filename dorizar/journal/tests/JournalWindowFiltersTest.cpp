/*
 * Puts closed trades with chosen accounts, times and tags into a journal store, drives a
 * JournalWindow through its filter controls, and checks that the blotter, strip, analytics,
 * debrief and day card agree on what passes. Trades go in through the store the window itself
 * reads, so a test stores them, builds the window, changes a control and then reads the views'
 * state. Most tests replace the window's clock with a fixed or movable one, which makes period
 * bounds and timer intervals exact numbers. Where a combo index is picked again, another is picked
 * first, because a combo box reports only a real change. The last tests compare the generated rich
 * text of the banner and the tag line word for word.
 */
#include "journal/JournalWindow.h"

#include "journal/BlotterSelection.h"
#include "journal/DayRitualCard.h"
#include "journal/JournalAnalyticsView.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"
#include "journal/JournalDebriefView.h"
#include "journal/JournalSummaryStrip.h"
#include "journal/TagChipWall.h"
#include "journal/TradeStore.h"

#include "JournalViewsTestSupport.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// Wednesday 16 December 2026, 10:30 local time.
const QDateTime kFiltersNow(QDate(2026, 12, 16), QTime(10, 30));

// JournalWindow is built without a store argument, yet it shows what goes in through the inherited
// store: both work on the same book.
class JournalWindowFiltersTest : public testing_support::JournalViewsTest {
protected:
    // A closed trade of the account, opened `openMs` (close 90 s later), put into the book.
    int64_t putTrade(const QString& account, int64_t openMs, double net = 10.0)
    {
        // The fixture takes the close time, so the 90 s are added here. An open at 09:30:00 is
        // passed on as a close at 09:31:30, and tests can reason in open times, which the period
        // bounds are checked against.
        JournalTrade trade = closedTradeFixture(++nextId, net, openMs + 90'000);
        trade.account = account;
        store->storeTrade(trade);
        return trade.id;
    }
    // Gives the moment `ms` earlier as epoch milliseconds: 3'600'000 before kFiltersNow is 09:30
    // on the same day.
    static int64_t before(const QDateTime& at, int64_t ms) { return at.toMSecsSinceEpoch() - ms; }
    // Builds a window on a fixed clock with the TODAY period chosen. Trades stored beforehand are
    // in its first filtered view; the lambda copies `now`, so the caller's value may go out of
    // scope.
    static std::unique_ptr<JournalWindow> windowAt(const QDateTime& now)
    {
        auto window = std::make_unique<JournalWindow>();
        window->setClock([now] { return now; });
        // The clock is read from the next refresh on; period 0 again re-reads the filter.
        window->selectAllRange();
        // Index 0 is taken up only as a change from another index, which is why the full range is
        // selected just before. Without that step the filter could keep bounds read before the
        // clock was replaced.
        window->periodCombo->setCurrentIndex(0);
        return window;
    }
    // Reads the proxy, not the model below it, so the result is what passes the filter.
    static QList<qint64> shownIds(const JournalWindow& window)
    {
        QList<qint64> ids;
        for (int row = 0; row < window.blotterProxy->rowCount(); ++row)
            ids.append(window.blotterProxy->index(row, 0).data(TradeIdRole).toLongLong());
        // Sorting makes the comparison independent of the blotter's row order. Expected lists must
        // therefore be in ascending id order, which is the order the trades were created in.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Looks an account up by its item data, since account entries come and go with the trades and
    // have no fixed index. Both roles must match: the kind of scope and the account name. Returns
    // -1 when there is no such entry.
    static int scopeIndexOf(const QComboBox& combo, const QString& account)
    {
        for (int i = 0; i < combo.count(); ++i)
            if (combo.itemData(i, Qt::UserRole).toInt() == AccountScopeAccount
                && combo.itemData(i, Qt::UserRole + 1).toString() == account)
                return i;
        return -1;
    }
    // Incremented before use, so the first trade of a test gets 4001 and later ones get higher
    // ids.
    int64_t nextId = 4000;
};

TEST_F(JournalWindowFiltersTest, NoSimLeavesTheSimulatorOutOfEveryViewAndAllBringsItBack)
{
    // Both trades today, also in the first minutes after local midnight.
    const int64_t now = std::max(QDateTime::currentMSecsSinceEpoch(),
                                 QDate::currentDate().startOfDay().toMSecsSinceEpoch() + 200'000);
    // This test runs on the real clock. With `now` at least 200 s past midnight, this open lies at
    // 00:00:50 or later, so the trade belongs to today even when the test starts at 00:00:01.
    const int64_t sim = putTrade(QStringLiteral("SIM"), now - 150'000, 50.0);
    const int64_t paper = putTrade(QStringLiteral("PAPER"), now - 140'000, -20.0);
    JournalWindow window;
    window.resize(1280, 800);
    window.show();
    // The day view is chosen so that the debrief is not the one on display; the dirty check in the
    // loop relies on it.
    window.setViewMode(JournalViewDay);

    struct Case {
        const char* name;
        int scope;
        QList<qint64> ids;
        int trades;
        const char* card;
    };
    // The first row comes back as the third, to show that leaving ALL removes the simulator trade
    // again. The ALL card adds up both trades: 50 - 20 = +30 net, one win and one loss.
    const Case cases[] = {
        {"NO SIM", 0, {paper}, 1, "1 trade · -$20 net · 0-1 · from your fills"},
        {"ALL", 1, {sim, paper}, 2, "2 trades · +$30 net · 1-1 · from your fills"},
        {"NO SIM again", 0, {paper}, 1, "1 trade · -$20 net · 0-1 · from your fills"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.accountCombo->setCurrentIndex(c.scope);
        EXPECT_EQ(shownIds(window), c.ids);
        EXPECT_EQ(window.summaryStrip->summary.trades, c.trades);
        EXPECT_EQ(window.analyticsView->filter.excludeAccount, window.debriefView->filter.excludeAccount);
        // Only NO SIM names an account to exclude. Under ALL the field must be empty again, or the
        // simulator trades would stay out.
        EXPECT_EQ(window.debriefView->filter.excludeAccount, c.scope == 0 ? QStringLiteral("SIM") : QString());
        // The debrief has already received the new filter here but still counts as dirty: a filter
        // change reaches it without rebuilding it at once.
        EXPECT_TRUE(window.debriefView->dirty);
        EXPECT_EQ(window.dayRitualCard->summaryLabel->text().toStdString(), std::string(c.card));
    }
}

TEST_F(JournalWindowFiltersTest, ThePeriodsStartAtMidnightOrTheSameClockTimeDaysBefore)
{
    const int64_t hour = 3'600'000;
    const int64_t day = 24 * hour;
    // 11 hours before 10:30 is 23:30 on the 15th, while the next trade, at 10 hours, opens at
    // 00:30 on the 16th. The pair brackets midnight, so TODAY must split them although both are
    // less than a day old.
    const int64_t yesterday = putTrade(QStringLiteral("PAPER"), before(kFiltersNow, 11 * hour));
    const int64_t thisMorning = putTrade(QStringLiteral("PAPER"), before(kFiltersNow, 10 * hour));
    // Despite the name this is 6 days and 23 hours ago: 9 December 11:30, one hour inside the 7D
    // bound of 10:30. A bound at the following midnight would lose it.
    const int64_t sixDays = putTrade(QStringLiteral("PAPER"), before(kFiltersNow, 7 * day - hour));
    const int64_t eightDays = putTrade(QStringLiteral("PAPER"), before(kFiltersNow, 8 * day));
    // 31 days back is 15 November 10:30, one day outside the 30D bound, so only ALL shows it.
    const int64_t monthAgo = putTrade(QStringLiteral("PAPER"), before(kFiltersNow, 31 * day));
    auto window = windowAt(kFiltersNow);

    struct Case {
        const char* name;
        int period;
        QDateTime from;
        QList<qint64> ids;
    };
    // Each period contains the trades of the one before it, so a bound that is too early or too
    // late shows up as an extra or a missing id.
    const Case cases[] = {
        {"TODAY", 0, QDateTime(QDate(2026, 12, 16), QTime(0, 0)), {thisMorning}},
        {"7D", 1, QDateTime(QDate(2026, 12, 9), QTime(10, 30)), {yesterday, thisMorning, sixDays}},
        {"30D", 2, QDateTime(QDate(2026, 11, 16), QTime(10, 30)), {yesterday, thisMorning, sixDays, eightDays}},
        {"ALL", 3, QDateTime(), {yesterday, thisMorning, sixDays, eightDays, monthAgo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first pass index 0 is already current, so that row checks the state windowAt left
        // behind.
        window->periodCombo->setCurrentIndex(c.period);
        EXPECT_EQ(window->currentFilter().from, c.from);
        // The periods have no upper bound; an invalid QDateTime means open-ended.
        EXPECT_FALSE(window->currentFilter().to.isValid());
        // The filter the window reports and the one the blotter applies are separate objects and
        // have to carry the same bound.
        EXPECT_EQ(window->blotterModel->filter.from, c.from);
        EXPECT_EQ(shownIds(*window), c.ids);
        EXPECT_EQ(window->summaryStrip->summary.trades, c.ids.size());
    }
}

TEST_F(JournalWindowFiltersTest, AFilterThatMatchesNothingShowsAnEmptyBlotterAndALowStrip)
{
    putTrade(QStringLiteral("PAPER"), before(kFiltersNow, 3'600'000));
    auto window = windowAt(kFiltersNow);
    // Baseline for the test: one visible row and the full strip height, both of which must return
    // after the filter is cleared.
    ASSERT_EQ(window->blotterProxy->rowCount(), 1);
    EXPECT_EQ(window->summaryStrip->height(), 37);

    // The spaces around the symbol are deliberate: the filter has to hold the trimmed text, or a
    // pasted symbol with blanks would match nothing.
    window->symbolEdit->setText(QStringLiteral("  ZZZ "));
    EXPECT_EQ(window->currentFilter().symbol, QStringLiteral("ZZZ"));
    EXPECT_EQ(window->blotterProxy->rowCount(), 0);
    // The store still holds a trade, so an empty result stays on the blotter page. Page choice
    // follows the journal's content, not the filter's result.
    EXPECT_EQ(window->blotterStack->currentIndex(), 0) << "the blotter, not the empty-journal page";
    EXPECT_EQ(window->summaryStrip->height(), 22);

    struct Case {
        int side;
        int direction;
    };
    // Combo index and direction differ: index 2 stands for -1. Ending on 0 leaves no side filter,
    // so the symbol is all the clear button has to undo below.
    for (const Case& c : {Case{1, 1}, Case{2, -1}, Case{0, 0}}) {
        window->sideCombo->setCurrentIndex(c.side);
        EXPECT_EQ(window->currentFilter().direction, c.direction) << c.side;
    }
    QTest::mouseClick(window->clearButton, Qt::LeftButton);
    EXPECT_TRUE(window->symbolEdit->text().isEmpty());
    EXPECT_EQ(window->blotterProxy->rowCount(), 1);
    EXPECT_EQ(window->summaryStrip->height(), 37);
}

// A scope must not stay on an account that no longer has trades: the blotter would be empty and
// the combo would have no entry to show for it.
TEST_F(JournalWindowFiltersTest, DeletingTheScopedAccountsLastTradeFallsBackToNoSim)
{
    const int64_t paper = putTrade(QStringLiteral("PAPER"), before(kFiltersNow, 3'600'000));
    const int64_t acme = putTrade(QStringLiteral("ACME"), before(kFiltersNow, 1'800'000));
    auto window = windowAt(kFiltersNow);
    const int acmeIndex = scopeIndexOf(*window->accountCombo, QStringLiteral("ACME"));
    ASSERT_GE(acmeIndex, 0);
    window->accountCombo->setCurrentIndex(acmeIndex);
    ASSERT_EQ(shownIds(*window), QList<qint64>{acme});
    EXPECT_EQ(window->currentFilter().account, QStringLiteral("ACME"));

    // Removes the only ACME trade while ACME is the chosen scope. The window has to react to the
    // store by itself; no control is touched before the checks.
    ASSERT_TRUE(store->deleteTrade(acme));
    EXPECT_EQ(window->accountCombo->currentIndex(), 0);
    EXPECT_EQ(scopeIndexOf(*window->accountCombo, QStringLiteral("ACME")), -1);
    // The combo index alone is not enough. The filter must have run again with the simulator
    // excluded, otherwise the blotter would still be scoped to ACME.
    EXPECT_EQ(window->blotterModel->filter.excludeAccount, QStringLiteral("SIM"));
    EXPECT_EQ(shownIds(*window), QList<qint64>{paper});
    // Committed only after the checks, so they show that the combo and the blotter already follow
    // deleteTrade itself.
    store->commitPendingDelete();
}

TEST_F(JournalWindowFiltersTest, TheScopeListIsLeftAloneWhileItIsOpen)
{
    putTrade(QStringLiteral("PAPER"), before(kFiltersNow, 3'600'000));
    auto window = windowAt(kFiltersNow);
    // The popup needs a window on screen, so this test shows it and waits until it is exposed.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // This local hides the fixture's before() helper for the rest of the test, which is why the
    // ACME open time below is computed by hand (10:20).
    const int before = window->accountCombo->count();
    window->accountCombo->showPopup();
    ASSERT_TRUE(window->accountCombo->view()->isVisible());

    putTrade(QStringLiteral("ACME"), kFiltersNow.toMSecsSinceEpoch() - 600'000);
    // Makes the window refresh while the list is open. ACME is in the store by now, but adding it
    // would shift entries the user is about to click.
    emit store->storeReset();
    EXPECT_EQ(window->accountCombo->count(), before) << "no entry moves under the pointer";

    window->accountCombo->hidePopup();
    // With the list closed, the next refresh may rebuild it, and ACME appears.
    emit store->storeReset();
    EXPECT_GE(scopeIndexOf(*window->accountCombo, QStringLiteral("ACME")), 0);
}

TEST_F(JournalWindowFiltersTest, TheFilterIsRunAgainAfterMidnightUnlessThePeriodIsAll)
{
    // The clock lambda below refers to this variable, so assigning to it moves the window's time.
    // It is declared before the window so that it outlives it.
    QDateTime now(QDate(2026, 12, 16), QTime(23, 59, 30));
    // Opened at 23:49:30, ten minutes before the clock's time and so still part of the 16th.
    const int64_t late = putTrade(QStringLiteral("PAPER"), before(now, 600'000));
    auto window = std::make_unique<JournalWindow>();
    window->setClock([&now] { return now; });
    window->selectAllRange();
    EXPECT_FALSE(window->dayChangeTimer->isActive()) << "ALL has no date to move on";

    window->periodCombo->setCurrentIndex(0);
    ASSERT_EQ(shownIds(*window), QList<qint64>{late});
    ASSERT_TRUE(window->dayChangeTimer->isActive());
    EXPECT_TRUE(window->dayChangeTimer->isSingleShot());
    // 30 s remain until midnight and 1 s is added, giving 31'000 ms. The extra second makes sure
    // the date has turned when the filter runs; firing early would compute the old day's bound
    // again.
    EXPECT_EQ(window->dayChangeTimer->interval(), 31'000) << "half a minute to midnight, plus a second";

    // The date turns: when the timer fires the blotter drops yesterday's trade.
    now = QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1));
    QSignalSpy fired(window->dayChangeTimer, &QTimer::timeout);
    // Restarting with 0 ms fires the timer at once instead of after 31 s. The spy is set up first
    // so that the signal cannot be missed.
    window->dayChangeTimer->start(0);
    ASSERT_TRUE(fired.wait(2000));
    EXPECT_EQ(window->blotterModel->filter.from, QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
    EXPECT_TRUE(shownIds(*window).isEmpty());
    EXPECT_EQ(window->summaryStrip->height(), 22);
    // A single-shot timer stops when it fires, so an active timer here means that the window's
    // handler started it again.
    EXPECT_TRUE(window->dayChangeTimer->isActive()) << "armed again for the next midnight";
}

// 7D and 30D start at the same clock time days before: a trade leaves them within a
// minute of turning too old, not at the next midnight.
TEST_F(JournalWindowFiltersTest, TheRollingPeriodsAreRunAgainAsTheClockMoves)
{
    const int64_t day = 24 * 3'600'000LL;
    QDateTime now = kFiltersNow;
    auto window = std::make_unique<JournalWindow>();
    window->setClock([&now] { return now; });
    // Pairs of period index and length in days: 1 is 7D, 2 is 30D.
    for (const auto& [period, days] : {std::pair{1, 7}, std::pair{2, 30}}) {
        SCOPED_TRACE(days);
        // The previous pass moved the clock on, so it is set back to 10:30 before the next trade
        // is placed.
        now = kFiltersNow;
        // Opens 20 s inside the bound, for 7D at 9 December 10:30:20. It drops out once the clock
        // has moved more than 20 s.
        const int64_t leaving = putTrade(QStringLiteral("PAPER"), before(now, days * day - 20'000));
        window->selectAllRange();
        window->periodCombo->setCurrentIndex(period);
        // Tests for the one id, not the whole list: in the 30D pass the trade from the 7D pass is
        // still in the book and inside the period.
        ASSERT_TRUE(shownIds(*window).contains(leaving));
        ASSERT_TRUE(window->dayChangeTimer->isActive());
        EXPECT_LE(window->dayChangeTimer->interval(), 60'000);

        // Moves the clock by exactly the time the timer would have waited. With an interval of 60
        // s the 7D bound becomes 10:31:00, 40 s past the open of the trade.
        now = now.addMSecs(window->dayChangeTimer->interval());
        QSignalSpy fired(window->dayChangeTimer, &QTimer::timeout);
        window->dayChangeTimer->start(0);
        ASSERT_TRUE(fired.wait(2000));
        EXPECT_FALSE(shownIds(*window).contains(leaving));
        EXPECT_EQ(window->blotterModel->filter.from, now.addDays(-days));
        EXPECT_TRUE(window->dayChangeTimer->isActive()) << "armed again";
    }
}

// Between two runs of the filter the clock moves on: a refresh then must not count a trade
// the blotter still shows, nor drop one.
TEST_F(JournalWindowFiltersTest, EveryViewReadsTheBlottersRollingBoundsUntilTheFilterRunsAgain)
{
    const int64_t day = 24 * 3'600'000LL;
    QDateTime now = kFiltersNow;
    // Opens at 9 December 10:30:10, 10 s after the current 7D bound.
    const int64_t edge = putTrade(QStringLiteral("PAPER"), before(now, 7 * day - 10'000));
    auto window = std::make_unique<JournalWindow>();
    window->setClock([&now] { return now; });
    window->selectAllRange();
    window->periodCombo->setCurrentIndex(1);
    ASSERT_EQ(shownIds(*window), QList<qint64>{edge});

    // A bound computed afresh would now be 10:30:30 and would drop the trade. The store reset that
    // follows must refresh the views on the old bound of 10:30:00 instead.
    now = now.addSecs(30);
    emit store->storeReset();
    // Even the filter the window hands out on request keeps the bound of the last run rather than
    // reading the clock.
    EXPECT_EQ(window->currentFilter().from, window->blotterModel->filter.from);
    EXPECT_EQ(window->summaryStrip->summary.trades, 1) << "the strip counts what the blotter shows";
    EXPECT_EQ(window->analyticsView->filter.from, window->blotterModel->filter.from);
    EXPECT_EQ(window->debriefView->filter.from, window->blotterModel->filter.from);

    // The next run takes the clock again, for every view at once.
    window->periodCombo->setCurrentIndex(2);
    // Going through 30D makes 7D a change of index, which runs the filter. The bound is then
    // 10:30:30, 20 s after the trade's open, so blotter and strip both lose it.
    window->periodCombo->setCurrentIndex(1);
    EXPECT_EQ(window->blotterModel->filter.from, now.addDays(-7));
    EXPECT_EQ(window->currentFilter().from, now.addDays(-7));
    EXPECT_TRUE(shownIds(*window).isEmpty());
    EXPECT_EQ(window->summaryStrip->summary.trades, 0);
}

TEST_F(JournalWindowFiltersTest, FilterTagsToggleAndATradeWithEitherTagPasses)
{
    const int first = store->createTag(QStringLiteral("Breakout"), 0, 0, 0);
    const int second = store->createTag(QStringLiteral("Fade"), 0, 1, 0);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Unlike in putTrade, the time passed here is the close itself: 50 minutes before 10:30, so
    // 09:40.
    JournalTrade a = closedTradeFixture(++nextId, 5.0, before(kFiltersNow, 3'000'000));
    a.tagIds = {first};
    JournalTrade b = closedTradeFixture(++nextId, 5.0, before(kFiltersNow, 2'000'000));
    b.tagIds = {second};
    // Stays without a tag, so it shows only while no tag is active.
    JournalTrade c = closedTradeFixture(++nextId, 5.0, before(kFiltersNow, 1'000'000));
    for (const JournalTrade& t : {a, b, c})
        store->storeTrade(t);
    auto window = windowAt(kFiltersNow);

    struct Step {
        int toggle;
        QList<int> active;
        QList<qint64> ids;
    };
    // The steps build on each other and their order matters: each toggle starts from the state the
    // previous row left. With both tags active a and b pass although neither has both; with none
    // active the tag filter is off and c returns.
    const Step steps[] = {
        {first, {first}, {a.id}},
        {second, {first, second}, {a.id, b.id}},
        {first, {second}, {b.id}},
        {second, {}, {a.id, b.id, c.id}},
    };
    for (const Step& step : steps) {
        // Emitting the wall's signal stands in for a click on the chip.
        emit window->filterTagWall->tagToggled(step.toggle);
        EXPECT_EQ(window->filterTagWall->activeTagIds, step.active);
        EXPECT_EQ(shownIds(*window), step.ids);
    }

    // A deleted filter tag leaves the filter.
    emit window->filterTagWall->tagToggled(first);
    // The steps ended with no active tag, so these two toggles switch both on again before one of
    // them is deleted.
    emit window->filterTagWall->tagToggled(second);
    store->deleteTag(first);
    store->flushWrites();
    EXPECT_EQ(window->filterTagWall->activeTagIds, QList<int>{second});
    // The chips and the blotter's filter must both forget the tag. A leftover id in the filter
    // would keep filtering by a tag that no chip can switch off.
    EXPECT_EQ(window->blotterModel->filter.tagIds, QList<int32_t>{second});
    store->deleteTag(second);
    store->flushWrites();
}

// -- book-source banner --

// The banner first says what the journal takes: paper trades always (it read "offline —
// connect a broker" while journaling every paper fill), live ones while a broker is on.
TEST_F(JournalWindowFiltersTest, TheBannerSaysWhereLiveTradesComeFrom)
{
    const int64_t hour = 3'600'000;
    struct Case {
        const char* name;
        QList<int64_t> liveOpenedAgo; // LIVE trades, opened this long before now
        bool live;
        bool hideLabels;
        const char* html;
    };
    // Offline, the advice depends on whether a LIVE trade was opened today: 30 hours ago is 04:30
    // on the 15th and gives "connect", 1 hour ago is 09:30 today and gives "reconnect". With
    // labels hidden, the words for paper and live and the "(LIVE)" suffix disappear.
    const Case cases[] = {
        {"offline, no live trade today", {30 * hour}, false, false,
         "<span style=\"color:#a0a5aa;font-weight:600;letter-spacing:1px;\">AUTO-JOURNAL</span><span "
         "style=\"color:#707780\"> journaling paper trades (1 today) ·</span><span style=\"color:#707780\"> "
         "offline — connect a broker in Broker Connections</span>"},
        {"offline after live trades today", {hour}, false, false,
         "<span style=\"color:#a0a5aa;font-weight:600;letter-spacing:1px;\">AUTO-JOURNAL</span><span "
         "style=\"color:#707780\"> journaling paper trades (1 today) ·</span><span style=\"color:#707780\"> "
         "offline — session dropped; reconnect your broker in Broker Connections</span>"},
        {"live, no live trade at all", {}, true, false,
         "<span style=\"color:#ff6b35;font-weight:600;letter-spacing:1px;\">AUTO-JOURNAL</span><span "
         "style=\"color:#a0a5aa\"> journaling paper and live trades ·</span><span style=\"color:#a0a5aa\"> armed — "
         "waiting for your first live fill</span>"},
        {"live, none at all, labels hidden", {}, true, true,
         "<span style=\"color:#ff6b35;font-weight:600;letter-spacing:1px;\">AUTO-JOURNAL</span><span "
         "style=\"color:#a0a5aa\"> journaling every trade ·</span><span style=\"color:#a0a5aa\"> armed — waiting "
         "for your first fill</span>"},
        // Today (Wednesday), Monday 10:00 of this week, last Sunday.
        {"live with trades", {hour, 48 * hour + 30 * 60'000, 72 * hour}, true, false,
         "<span style=\"color:#ff6b35;font-weight:600;letter-spacing:1px;\">AUTO-JOURNAL</span><span "
         "style=\"color:#a0a5aa\"> journaling paper and live trades</span><span style=\"color:#707780\"> · "
         "</span><span style=\"color:#a0a5aa\">1 trade(s) auto-logged today (LIVE)</span><span style=\"color:#707780\"> · </span><span style=\"color:#a0a5aa\">2 this week</span>"},
        {"live with trades, labels hidden", {hour}, true, true,
         "<span style=\"color:#ff6b35;font-weight:600;letter-spacing:1px;\">AUTO-JOURNAL</span><span "
         "style=\"color:#a0a5aa\"> journaling every trade</span><span style=\"color:#707780\"> · </span><span "
         "style=\"color:#a0a5aa\">1 trade(s) auto-logged today</span><span "
         "style=\"color:#707780\"> · </span><span style=\"color:#a0a5aa\">1 this week</span>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts its own trades, so the ones from the case before have to go first.
        store->clearTradesForTests();
        // Written before the window is created below, so the window finds the setting in place.
        testing_support::TestSettings().setValue(QStringLiteral("ui/hide_trade_mode_labels"), c.hideLabels);
        // Other accounts never count.
        putTrade(QStringLiteral("PAPER"), before(kFiltersNow, hour));
        putTrade(QStringLiteral("SIM"), before(kFiltersNow, hour));
        // In "live with trades" the three opens fall on Wednesday 09:30, Monday 10:00 and Sunday
        // 10:30. The week starts on Monday, so the banner says 1 today and 2 this week.
        for (int64_t ago : c.liveOpenedAgo)
            putTrade(QStringLiteral("LIVE"), before(kFiltersNow, ago));
        auto window = windowAt(kFiltersNow);
        window->setBrokerSessionLive(c.live);
        EXPECT_EQ(window->sourceBanner->text().toStdString(), std::string(c.html));
        EXPECT_EQ(window->sourceBanner->textFormat(), Qt::RichText);
    }
}

TEST_F(JournalWindowFiltersTest, TheSameSessionStateTwiceRebuildsNothing)
{
    auto window = windowAt(kFiltersNow);
    window->setBrokerSessionLive(true);
    const QString armed = window->sourceBanner->text();
    // The marker shows whether the banner is written again: any rebuild would replace it.
    window->sourceBanner->setText(QStringLiteral("marker"));
    window->setBrokerSessionLive(true);
    EXPECT_EQ(window->sourceBanner->text(), QStringLiteral("marker"));
    // A real change in each direction does rebuild, and with nothing new in the store the text
    // ends up the same as before the marker.
    window->setBrokerSessionLive(false);
    window->setBrokerSessionLive(true);
    EXPECT_EQ(window->sourceBanner->text(), armed);
}

// -- tag statistics line --

TEST_F(JournalWindowFiltersTest, TheTagLineShowsEachActiveTagsWinRateNetAndCount)
{
    // The name holds HTML special characters because the line is rich text: they must come out as
    // entities, or part of the name would be read as a tag.
    const int winner = store->createTag(QStringLiteral("A<&>B"), 0, 11, 0);
    const int flat = store->createTag(QStringLiteral("Scratch"), 1, 4, 0);
    const int thirds = store->createTag(QStringLiteral("Thirds"), 2, 0, 0);
    const int gone = store->createTag(QStringLiteral("Gone"), 2, 0, 0);
    ASSERT_GT(winner, 0);
    ASSERT_GT(gone, 0);
    const auto tagged = [&](double net, QList<int32_t> tags) {
        const int64_t id = ++nextId;
        // The id is added to the ten minutes, so each trade closes at its own millisecond: id 4001
        // closes 604'001 ms before 10:30.
        JournalTrade trade = closedTradeFixture(id, net, before(kFiltersNow, 600'000 + id));
        trade.tagIds = tags;
        store->storeTrade(trade);
    };
    // Three wins out of four give 75%, and 10 + 20 + 30 - 15 gives +$45.00.
    for (double net : {10.0, 20.0, 30.0, -15.0})
        tagged(net, {winner});
    // A net of 0 is neither a win nor a loss, so the line shows a dash for the rate rather than
    // 0%, while the trade still counts as (1).
    tagged(0.0, {flat});
    // Two wins out of three round to 67%. The net of exactly 0 is written without a sign and in
    // the neutral colour, despite the wins.
    for (double net : {10.0, 10.0, -20.0})
        tagged(net, {thirds});
    auto window = windowAt(kFiltersNow);
    // isHidden() is used because the window is never shown: isVisible() would be false in either
    // state, while isHidden() tells whether the label itself was hidden.
    EXPECT_TRUE(window->tagStatsLabel->isHidden()) << "no active tag";

    // Deleting the last active tag must hide the line too, not leave it with stale or empty text.
    emit window->filterTagWall->tagToggled(gone);
    store->deleteTag(gone);
    store->flushWrites();
    EXPECT_TRUE(window->tagStatsLabel->isHidden()) << "the only active tag was deleted";

    // Switched on in the order in which the expected text lists them.
    for (int tagId : {winner, flat, thirds})
        emit window->filterTagWall->tagToggled(tagId);
    const QString dot = QStringLiteral("<span style=\"color:#707780\"> &nbsp;·&nbsp; </span>");
    const QString expected =
        QStringLiteral("<span style=\"color:#f472b6\">A&lt;&amp;&gt;B</span> <span style=\"color:#a0a5aa\">75%</span> "
                       "<span style=\"color:#3b82f6\">+$45.00</span> <span style=\"color:#707780\">(4)</span>")
        + dot
        + QStringLiteral("<span style=\"color:#38bdf8\">Scratch</span> <span style=\"color:#a0a5aa\">—</span> "
                         "<span style=\"color:#f0f0f0\">$0.00</span> <span style=\"color:#707780\">(1)</span>")
        + dot
        + QStringLiteral("<span style=\"color:#22c55e\">Thirds</span> <span style=\"color:#a0a5aa\">67%</span> "
                         "<span style=\"color:#f0f0f0\">$0.00</span> <span style=\"color:#707780\">(3)</span>");
    EXPECT_EQ(window->tagStatsLabel->text().toStdString(), expected.toStdString());
    EXPECT_FALSE(window->tagStatsLabel->isHidden());
    for (int tagId : {winner, flat, thirds})
        store->deleteTag(tagId);
    store->flushWrites();
}

} // namespace
} // namespace veltrane
