#include "journal/JournalWindow.h"

#include "journal/BlotterSelection.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"
#include "journal/JournalDb.h"
#include "journal/PlaybookPickerChip.h"
#include "journal/StarRater.h"
#include "journal/TagChipWall.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "GuiThreadStatements.h"
#include "JournalViewsTestSupport.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

class JournalWindowPaneTest : public testing_support::JournalViewsTest {
protected:
    // Put into the book as it stands: opened `openMs`, closed `closeMs` (0 = still open).
    int64_t putTrade(int64_t openMs, int64_t closeMs, double net = 10.0)
    {
        JournalTrade trade = closedTradeFixture(++nextId, net, closeMs > 0 ? closeMs : openMs + 1);
        trade.openMs = openMs;
        trade.closeMs = closeMs;
        trade.entryFills[0].unixMs = openMs;
        if (closeMs <= 0)
            trade.exitFills.clear();
        store->storeTrade(trade);
        return trade.id;
    }
    static std::unique_ptr<JournalWindow> allTimeWindow()
    {
        auto window = std::make_unique<JournalWindow>();
        window->selectAllRange();
        return window;
    }
    int64_t nextId = 7000;
};

// -- replay and re-trade --

TEST_F(JournalWindowPaneTest, AThreeMinuteTradeGoesToTheReplayAndTheDrillWithItsWindowsAndLines)
{
    const int64_t open = QDateTime::currentMSecsSinceEpoch() - 600'000;
    const int64_t close = open + 180'000;
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 4.5, QString(), 0.0,
                                  QStringLiteral("PAPER"), open, QString(), QString(), 1, QString()));
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5010.0, 0.0, QString(), 0.0,
                                  QStringLiteral("PAPER"), close, QString(), QString(), 1, QString()));
    store->flushWrites();
    const int64_t id = store->closedTrades().last().id;
    auto window = allTimeWindow();
    QSignalSpy replays(window.get(), &JournalWindow::replayRequested);
    QSignalSpy retrades(window.get(), &JournalWindow::retradeRequested);

    ASSERT_TRUE(window->selectTradeForTest(id));
    ASSERT_TRUE(window->replayButton->isEnabled());
    QTest::mouseClick(window->replayButton, Qt::LeftButton);
    QTest::mouseClick(window->replayTradeButton, Qt::LeftButton);
    ASSERT_EQ(replays.size(), 2) << "the filter row's button and the pane's";
    for (const QList<QVariant>& replay : replays) {
        EXPECT_EQ(replay[0].toString(), QStringLiteral("ES"));
        EXPECT_EQ(replay[1].toLongLong(), open - 60'000);
        EXPECT_EQ(replay[2].toLongLong(), close + 60'000);
        EXPECT_EQ(replay[3].toString().toStdString(), "LONG 1 · 5000.00 → 5010.00 · +$495.50");
    }

    QTest::mouseClick(window->retradeButton, Qt::LeftButton);
    ASSERT_EQ(retrades.size(), 1);
    EXPECT_EQ(retrades[0][0].toString(), QStringLiteral("ES"));
    EXPECT_EQ(retrades[0][1].toLongLong(), open - 120'000);
    EXPECT_EQ(retrades[0][2].toLongLong(), close + 600'000);
    EXPECT_EQ(retrades[0][3].toString().toStdString(), "RE-TRADE · LONG 1 · 5000.00 → 5010.00 · +$500.00");
    EXPECT_EQ(retrades[0][4].toLongLong(), id);
}

TEST_F(JournalWindowPaneTest, TheDrillWindowIsCappedAtSixAndAHalfHours)
{
    const int64_t minute = 60'000;
    const int64_t open = QDateTime::currentMSecsSinceEpoch() - 2 * 86'400'000LL;
    struct Case {
        const char* name;
        int64_t holdMs;
        int64_t toAfterOpen;
        bool suffix;
    };
    const Case cases[] = {
        {"3 min", 3 * minute, 13 * minute, false},
        {"6 h 20 min", 380 * minute, 23'400'000 - 2 * minute, false},
        {"6 h 28 min, exit on the last millisecond", 388 * minute, 23'400'000 - 2 * minute, false},
        {"7 h", 420 * minute, 23'400'000 - 2 * minute, true},
    };
    auto window = allTimeWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t id = putTrade(open, open + c.holdMs);
        QSignalSpy retrades(window.get(), &JournalWindow::retradeRequested);
        window->retradeForTest(id);
        ASSERT_EQ(retrades.size(), 1);
        EXPECT_EQ(retrades[0][1].toLongLong(), open - 2 * minute);
        EXPECT_EQ(retrades[0][2].toLongLong(), open + c.toAfterOpen);
        EXPECT_LE(retrades[0][2].toLongLong() - retrades[0][1].toLongLong(), 23'400'000);
        EXPECT_EQ(retrades[0][3].toString().endsWith(QString::fromUtf8(" · exit after the drill ends")), c.suffix);
    }
}

TEST_F(JournalWindowPaneTest, OpenUnknownAndInconsistentTradesGiveNoDrill)
{
    const int64_t open = QDateTime::currentMSecsSinceEpoch() - 300'000;
    const int64_t openTrade = putTrade(open, 0);
    const int64_t backwards = putTrade(open, open - 1000);
    auto window = allTimeWindow();
    QSignalSpy replays(window.get(), &JournalWindow::replayRequested);
    QSignalSpy retrades(window.get(), &JournalWindow::retradeRequested);
    for (qlonglong id : {qlonglong(0), qlonglong(openTrade), qlonglong(backwards), qlonglong(987654)})
        window->retradeForTest(id);
    EXPECT_EQ(retrades.size(), 0);

    window->replayTrade(0);
    window->replayTrade(987654);
    EXPECT_EQ(replays.size(), 0);
    // An open trade replays one minute either side of its entry, with "open" for the exit.
    window->replayTrade(openTrade);
    ASSERT_EQ(replays.size(), 1);
    EXPECT_EQ(replays[0][1].toLongLong(), open - 60'000);
    EXPECT_EQ(replays[0][2].toLongLong(), open + 60'000);
    EXPECT_EQ(replays[0][3].toString().toStdString(), "LONG 1 · 5000.00 → open · +$10.00");

    ASSERT_TRUE(window->selectTradeForTest(openTrade));
    EXPECT_TRUE(window->replayTradeButton->isEnabled());
    EXPECT_FALSE(window->retradeButton->isEnabled());
}

// -- detail editors --

TEST_F(JournalWindowPaneTest, FillingThePaneWritesNothingBack)
{
    const int tag = store->createTag(QStringLiteral("Pane"), 0, 2, 0);
    ASSERT_GT(tag, 0);
    const int64_t open = QDateTime::currentMSecsSinceEpoch() - 3 * 86'400'000LL;
    JournalTrade trade = closedTradeFixture(++nextId, 12.0, open + 60'000);
    trade.rating = 2;
    trade.note = QStringLiteral("held the retest");
    trade.tagIds = {tag};
    trade.playbookSnapshotId = 5;
    trade.playbookNodeId = 3;
    trade.playbookLabel = QStringLiteral("Opening drive");
    trade.playbookColorIndex = 4;
    store->storeTrade(trade);
    const QDate day = QDateTime::fromMSecsSinceEpoch(trade.openMs).date();
    store->saveDayNoteText(day, QStringLiteral("trend day"));
    auto window = allTimeWindow();

    QSignalSpy updates(store, &TradeStore::tradeUpdated);
    QSignalSpy playbook(window->playbookChip, &PlaybookPickerChip::playbookChanged);
    ASSERT_TRUE(window->selectTradeForTest(trade.id));
    EXPECT_FALSE(window->dayNoteEdit->isEnabled()) << "waits for the day's page";
    store->flushWrites();
    EXPECT_TRUE(window->dayNoteEdit->isEnabled());
    EXPECT_EQ(window->selectedTradeId, trade.id);
    EXPECT_EQ(window->starRater->rating, 2);
    EXPECT_EQ(window->tradeNoteEdit->toPlainText(), QStringLiteral("held the retest"));
    EXPECT_EQ(window->editorTagWall->activeTagIds, QList<int>{tag});
    EXPECT_EQ(window->noteDay, day);
    EXPECT_EQ(window->dayNoteEdit->toPlainText(), QStringLiteral("trend day"));
    EXPECT_FALSE(window->noteSaveTimer->isActive());
    EXPECT_FALSE(window->dayNoteSaveTimer->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(updates.size(), 0);
    EXPECT_EQ(playbook.size(), 0);
    store->deleteTag(tag);
    store->flushWrites();
}

TEST_F(JournalWindowPaneTest, ANoteFlushedByARowChangeLandsOnTheFirstTrade)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t first = putTrade(now - 900'000, now - 800'000);
    const int64_t second = putTrade(now - 700'000, now - 600'000);
    auto window = allTimeWindow();
    ASSERT_TRUE(window->selectTradeForTest(first));
    QTest::keyClicks(window->tradeNoteEdit, QStringLiteral("late entry"));
    ASSERT_TRUE(window->noteSaveTimer->isActive());

    ASSERT_TRUE(window->selectTradeForTest(second));
    EXPECT_FALSE(window->noteSaveTimer->isActive());
    JournalTrade a;
    JournalTrade b;
    ASSERT_TRUE(store->tradeById(first, a));
    ASSERT_TRUE(store->tradeById(second, b));
    EXPECT_EQ(a.note, QStringLiteral("late entry"));
    EXPECT_TRUE(b.note.isEmpty());
    EXPECT_TRUE(window->tradeNoteEdit->toPlainText().isEmpty());

    // The same row again reloads nothing: what is being typed stays.
    QTest::keyClicks(window->tradeNoteEdit, QStringLiteral("x"));
    ASSERT_TRUE(window->selectTradeForTest(second));
    EXPECT_EQ(window->tradeNoteEdit->toPlainText(), QStringLiteral("x"));
    EXPECT_TRUE(window->noteSaveTimer->isActive());
}

TEST_F(JournalWindowPaneTest, TheDayNoteIsSavedUnderTheDayOfTheTradeOrToday)
{
    const int64_t open = QDateTime::currentMSecsSinceEpoch() - 5 * 86'400'000LL;
    const int64_t id = putTrade(open, open + 60'000);
    const QDate tradeDay = QDateTime::fromMSecsSinceEpoch(open).date();
    const QDate today = QDate::currentDate();
    store->saveDayNoteText(tradeDay, QString());
    store->saveDayNoteText(today, QString());
    auto window = allTimeWindow();
    EXPECT_EQ(window->noteDay, today) << "no trade: today's note";

    ASSERT_TRUE(window->selectTradeForTest(id));
    store->flushWrites(); // the day's page is read on the writer
    QTest::keyClicks(window->dayNoteEdit, QStringLiteral("FOMC day"));
    ASSERT_TRUE(window->dayNoteSaveTimer->isActive());
    window->flushPendingNoteSaves();
    EXPECT_EQ(JournalDb::instance().loadDayNote(tradeDay).note, QStringLiteral("FOMC day"));
    EXPECT_TRUE(JournalDb::instance().loadDayNote(today).note.isEmpty());

    window->blotterView->selectionModel()->clearCurrentIndex();
    EXPECT_EQ(window->selectedTradeId, 0);
    store->flushWrites();
    QTest::keyClicks(window->dayNoteEdit, QStringLiteral("flat"));
    window.reset();
    EXPECT_EQ(JournalDb::instance().loadDayNote(today).note, QStringLiteral("flat"));
    store->saveDayNoteText(tradeDay, QString());
    store->saveDayNoteText(today, QString());
}

// The day's page is read and written on the writer: the editor waits, disabled, for it, the
// GUI thread runs no statement, and a refused save says so and leaves the stored page.
TEST_F(JournalWindowPaneTest, TheDayNoteIsReadAndWrittenOnTheWriter)
{
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const int64_t open = QDateTime::currentMSecsSinceEpoch() - 6 * 86'400'000LL;
    const int64_t id = putTrade(open, open + 60'000);
    const QDate day = QDateTime::fromMSecsSinceEpoch(open).date();
    ASSERT_TRUE(testing_support::savedDayNoteText(*store, day, QStringLiteral("gap and go")));
    auto window = allTimeWindow();
    store->flushWrites();
    const auto onDisk = [day] {
        return testing_support::readJournalFile(
                   QStringLiteral("SELECT note FROM day_notes WHERE date = '%1'").arg(day.toString(Qt::ISODate)))
            .toString();
    };
    const auto journal = [](const char* sql) {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false));
        return query.exec(QString::fromLatin1(sql));
    };

    {
        testing_support::GuiThreadStatements gui;
        ASSERT_TRUE(window->selectTradeForTest(id));
        EXPECT_FALSE(window->dayNoteEdit->isEnabled()) << "waits for the day's page";
        store->flushWrites();
        EXPECT_TRUE(window->dayNoteEdit->isEnabled());
        EXPECT_EQ(window->dayNoteEdit->toPlainText(), QStringLiteral("gap and go"));
        window->dayNoteEdit->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->dayNoteEdit, QStringLiteral(", faded"));
        window->flushPendingNoteSaves();
        store->flushWrites();
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    EXPECT_EQ(onDisk(), QStringLiteral("gap and go, faded"));

    ASSERT_TRUE(
        journal("CREATE TRIGGER refuse_day BEFORE UPDATE ON day_notes BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    QTest::keyClicks(window->dayNoteEdit, QStringLiteral("!"));
    window->flushPendingNoteSaves();
    store->flushWrites();
    ASSERT_TRUE(journal("DROP TRIGGER refuse_day"));
    EXPECT_EQ(window->statusLabel->text(), QString::fromUtf8("The day note could not be saved — see the log."));
    EXPECT_EQ(onDisk(), QStringLiteral("gap and go, faded")) << "the stored page stays whole";
    ASSERT_TRUE(testing_support::savedDayNoteText(*store, day, QString()));
}

TEST_F(JournalWindowPaneTest, RatingsAndTagsFromThePaneAreWrittenAtOnce)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t id = putTrade(now - 900'000, now - 800'000);
    const int tag = store->createTag(QStringLiteral("Patient"), 2, 6, 0);
    ASSERT_GT(tag, 0);
    auto window = allTimeWindow();
    ASSERT_TRUE(window->selectTradeForTest(id));
    QSignalSpy updates(store, &TradeStore::tradeUpdated);

    struct Case {
        int asked;
        int stored;
        int writes;
    };
    // A rating equal to the stored one writes nothing.
    for (const Case& c : {Case{2, 2, 1}, Case{2, 2, 0}, Case{7, 3, 1}, Case{-4, 0, 1}}) {
        updates.clear();
        emit window->starRater->ratingChanged(c.asked);
        // Told once the writer has written it.
        store->flushWrites();
        JournalTrade trade;
        ASSERT_TRUE(store->tradeById(id, trade));
        EXPECT_EQ(trade.rating, c.stored) << c.asked;
        EXPECT_EQ(updates.size(), c.writes) << c.asked;
    }

    emit window->editorTagWall->tagToggled(tag);
    JournalTrade trade;
    ASSERT_TRUE(store->tradeById(id, trade));
    EXPECT_EQ(trade.tagIds, QList<int32_t>{tag});
    EXPECT_EQ(window->editorTagWall->activeTagIds, QList<int>{tag});

    emit window->playbookChip->playbookChanged(9, 4, QStringLiteral("Fade the open"), 2);
    ASSERT_TRUE(store->tradeById(id, trade));
    EXPECT_EQ(trade.playbookNodeId, 4);
    EXPECT_EQ(trade.playbookLabel, QStringLiteral("Fade the open"));

    // Without a loaded trade the pane writes nothing.
    window->blotterView->selectionModel()->clearCurrentIndex();
    updates.clear();
    emit window->starRater->ratingChanged(1);
    emit window->editorTagWall->tagToggled(tag);
    EXPECT_EQ(updates.size(), 0);
    store->deleteTag(tag);
    store->flushWrites();
}

// The stars and the playbook chip write on the writer: nothing of them runs on the GUI
// thread, and the trade is told updated once each is on disk.
TEST_F(JournalWindowPaneTest, TheStarsAndThePlaybookChipWriteOnTheWriterAndTellOnceOnDisk)
{
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    JournalTrade trade = closedTradeFixture(0, 10.0, now - 800'000);
    trade.id = JournalDb::instance().insertTrade(trade);
    ASSERT_GT(trade.id, 0);
    store->storeTrade(trade);
    auto window = allTimeWindow();
    ASSERT_TRUE(window->selectTradeForTest(trade.id));
    QSignalSpy updates(store, &TradeStore::tradeUpdated);

    testing_support::GuiThreadStatements gui;
    emit window->starRater->ratingChanged(2);
    emit window->playbookChip->playbookChanged(9, 4, QStringLiteral("Fade the open"), 2);
    EXPECT_EQ(updates.size(), 0) << "told only once on disk";
    store->flushWrites();
    EXPECT_EQ(updates.size(), 2);
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    EXPECT_EQ(testing_support::readJournalFile(
                  QStringLiteral("SELECT rating || ' ' || playbook_snapshot_id || ' ' || playbook_node_id || ' ' || "
                                 "playbook_label || ' ' || playbook_color_index FROM trades WHERE id = %1")
                      .arg(trade.id))
                  .toString(),
              QStringLiteral("2 9 4 Fade the open 2"));
}

TEST_F(JournalWindowPaneTest, SelectingAFilteredOutTradeFailsAndKeepsTheSelection)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t shown = putTrade(now - 900'000, now - 800'000);
    JournalTrade nq = closedTradeFixture(++nextId, 3.0, now - 700'000);
    nq.symbol = QStringLiteral("NQ");
    store->storeTrade(nq);
    auto window = allTimeWindow();
    window->symbolEdit->setText(QStringLiteral("ES"));
    ASSERT_TRUE(window->selectTradeForTest(shown));
    EXPECT_FALSE(window->selectTradeForTest(nq.id)) << "hidden by the symbol filter";
    EXPECT_FALSE(window->selectTradeForTest(424242)) << "unknown";
    EXPECT_EQ(window->selectedTradeId, shown);
    EXPECT_EQ(window->currentRowTradeId(), shown);
}

TEST_F(JournalWindowPaneTest, TheSelectionSurvivesARefreshAndFollowsANewId)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    QList<int64_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.append(putTrade(now - 900'000 + i * 100'000, now - 850'000 + i * 100'000));
    auto window = allTimeWindow();
    ASSERT_TRUE(window->selectTradeForTest(ids[1]));
    QModelIndex other;
    for (int row = 0; row < window->blotterProxy->rowCount(); ++row)
        if (window->blotterProxy->index(row, 0).data(TradeIdRole).toLongLong() == ids[2])
            other = window->blotterProxy->index(row, 0);
    ASSERT_TRUE(other.isValid());
    window->blotterView->selectionModel()->select(other, QItemSelectionModel::Select | QItemSelectionModel::Rows);

    window->blotterModel->refresh();
    EXPECT_EQ(window->currentRowTradeId(), ids[1]);
    QList<qint64> selected = selectedTradeIds(window->blotterView);
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<qint64>{ids[1], ids[2]}));

    // A delayed write gives the trade its stored id; the pane follows it.
    emit store->tradeIdChanged(ids[1], 99'001);
    EXPECT_EQ(window->selectedTradeId, 99'001);
}

} // namespace
} // namespace veltrane
