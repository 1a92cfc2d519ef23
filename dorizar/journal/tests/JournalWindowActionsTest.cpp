// The journal window's actions: the timed status line and the undo of a delete, the
// multi-row hint and Ctrl+D, the blotter's context menu, the view modes and the day board,
// the empty-state panel and the entry actions.
#include "journal/JournalWindow.h"

#include "journal/AddTradeDialog.h"
#include "journal/BlotterSelection.h"
#include "journal/DayRitualCard.h"
#include "journal/DaySummary.h"
#include "journal/JournalAnalyticsView.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"
#include "journal/JournalDb.h"
#include "journal/JournalDebriefView.h"
#include "journal/TagChipWall.h"
#include "journal/TagEditorDialog.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"
#include "journal/ViewTabButton.h"
#include "journal/WatchedFolderImport.h"
#include "ui/Translate.h"

#include "GuiThreadStatements.h"
#include "JournalViewsTestSupport.h"
#include "OwnLoopProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;

// One entry of a context menu as the user sees it.
struct ShownMenuEntry {
    QString text;
    bool enabled = false;
    bool checked = false;
    QString toolTip;
    // Used inside the runner in rightClick, which hands the chosen entry's action back to the
    // window as the menu's result. The tests themselves read the copied text and flags instead.
    QAction* action = nullptr;
};

// What a context menu held, with its tag submenu apart.
struct ShownContextMenu {
    // Stays false when the window never asks for a menu. That is how a click below the rows is
    // told from a menu that opened and was dismissed.
    bool opened = false;
    QString tagMenuTitle;
    QList<ShownMenuEntry> entries;
    QList<ShownMenuEntry> tagEntries;

    // Matches the whole text exactly, so a caller must spell it as the action holds it: a doubled
    // ampersand, the "   (2 of 5)" suffix, or the tab and shortcut in "Copy tags from the trade
    // above\tCtrl+D". Trade entries are searched before tag entries, and the first match wins.
    // Null means that no entry has this text.
    const ShownMenuEntry* find(const QString& text) const
    {
        for (const QList<ShownMenuEntry>* list : {&entries, &tagEntries})
            for (const ShownMenuEntry& entry : *list)
                if (entry.text == text)
                    return &entry;
        return nullptr;
    }
};

// Fixture with its own helpers for filling the store, showing a window and driving its menu. The
// tests reach into the window's members directly, its timers and labels among them, so renaming
// one breaks them at compile time. Googletest builds a new fixture object for each test, so nextId
// starts at 8000 again every time.
class JournalWindowActionsTest : public testing_support::JournalViewsTest {
protected:
    void TearDown() override
    {
        // The importer is one shared instance that outlives the test's window. An empty folder
        // stops the watching, so a test that left early cannot hand an active watch to the next
        // one. It comes before the base class takes its own state down.
        WatchedFolderImport::instance().setFolder(QString());
        testing_support::JournalViewsTest::TearDown();
    }

    // Put into the book as it stands, opened minutes ago (later ids later), closed 90 s
    // after; `closed` false leaves it open.
    int64_t putTrade(const QString& symbol, const QList<int32_t>& tagIds = {}, bool closed = true)
    {
        // Starts an hour back and adds one minute per trade. The first id is 8001, and 8001 % 1000
        // is 1, so it closes 59 minutes ago; 8002 closes 58 minutes ago. Later ids therefore close
        // later, and a test that puts in fewer than 60 trades keeps every close in the past. The
        // increment must happen here because the next line uses the same id for the trade.
        const int64_t closeMs = QDateTime::currentMSecsSinceEpoch() - 3'600'000 + ++nextId % 1000 * 60'000;
        JournalTrade trade = closedTradeFixture(nextId, 10.0, closeMs);
        trade.symbol = symbol;
        trade.tagIds = tagIds;
        // An open trade is marked by both facts together: a close time of 0 and no exit fills. The
        // fixture gives a closed trade, so both have to be undone.
        if (!closed) {
            trade.closeMs = 0;
            trade.exitFills.clear();
        }
        store->storeTrade(trade);
        return trade.id;
    }
    static QString freshTagName(const char* stem)
    {
        // Six hex digits of a fresh UUID follow the stem, which keeps names from different tests
        // and runs apart. The stem still tells the tags apart in a failure message, and the digits
        // add no ampersand, so only the stem decides whether a menu text needs escaping.
        return QString::fromLatin1(stem) + QUuid::createUuid().toString(QUuid::Id128).left(6);
    }
    static std::unique_ptr<JournalWindow> shownWindow()
    {
        auto window = std::make_unique<JournalWindow>();
        // The whole range is chosen so that the period filter does not hide a trade by its date.
        // It also leaves the period box at index 3, which the test of today's review relies on as
        // its starting point.
        window->selectAllRange();
        window->resize(1280, 800);
        window->show();
        // EXPECT and not ASSERT, since googletest's ASSERT macros return without a value and so
        // cannot stand in a function that returns one. The same goes for tradeOf.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Searches the proxy, so the row is the one on screen after filtering and sorting, and it
    // changes when the sort order does. The result is -1 when the trade is not shown, which covers
    // both a deleted trade and a filtered one. Callers look the row up again instead of keeping
    // it.
    static int rowOf(const JournalWindow& window, qint64 tradeId)
    {
        for (int row = 0; row < window.blotterProxy->rowCount(); ++row)
            if (window.blotterProxy->index(row, 0).data(TradeIdRole).toLongLong() == tradeId)
                return row;
        return -1;
    }
    static void selectRows(JournalWindow& window, const QList<qint64>& ids)
    {
        // The full-width ranges are gathered first and applied in one step, so the window sees one
        // change to the final selection rather than growing counts. The multi-row hint depends on
        // that count. Selecting this way does not move the current row, which is a separate notion
        // in Qt. The ids must be in the blotter at this point.
        QItemSelection selection;
        for (qint64 id : ids) {
            const int row = rowOf(window, id);
            selection.select(window.blotterProxy->index(row, 0),
                             window.blotterProxy->index(row, window.blotterProxy->columnCount() - 1));
        }
        window.blotterView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // Right-clicks the trade's row and chooses the entry named `choose` (none: dismissed).
    static ShownContextMenu rightClick(JournalWindow& window, qint64 tradeId, const QString& choose = {})
    {
        ShownContextMenu shown;
        // Stands in for the menu's own event loop: the window builds its menu, calls this instead
        // of showing it, and treats the returned action as the user's choice. Null is a dismissed
        // menu. The menu is described before anything is chosen, so the snapshot shows the state
        // before the action ran.
        window.contextMenuRunner = [&](QMenu& menu, const QPoint&) -> QAction* {
            shown.opened = true;
            const auto describe = [](QAction* action) {
                return ShownMenuEntry{action->text(), action->isEnabled(), action->isChecked(), action->toolTip(),
                                      action};
            };
            for (QAction* action : menu.actions()) {
                // An action that carries a submenu is taken for the tag menu, so its title and
                // entries are kept apart from the trade entries. A second submenu would overwrite
                // the title and mix its entries in. Separators are left out at both levels.
                if (QMenu* sub = action->menu()) {
                    shown.tagMenuTitle = sub->title();
                    for (QAction* tagAction : sub->actions())
                        if (!tagAction->isSeparator())
                            shown.tagEntries.append(describe(tagAction));
                } else if (!action->isSeparator()) {
                    shown.entries.append(describe(action));
                }
            }
            const ShownMenuEntry* chosen = choose.isEmpty() ? nullptr : shown.find(choose);
            return chosen ? chosen->action : nullptr;
        };
        // A trade that is not shown has row -1, and the click then lands two pixels above the
        // bottom of the viewport. With only a few trades that is empty space. For a shown trade it
        // is the centre of the cell in column 1.
        const int row = rowOf(window, tradeId);
        const QPoint pos = row >= 0 ? window.blotterView->visualRect(window.blotterProxy->index(row, 1)).center()
                                    : QPoint(5, window.blotterView->viewport()->height() - 2);
        // Called by name through the meta-object, so the slot's name and its QPoint parameter must
        // stay as written here. Window and test share a thread, so the call is direct and the
        // snapshot is complete when it returns.
        QMetaObject::invokeMethod(&window, "onBlotterContextMenu", Q_ARG(QPoint, pos));
        // The runner holds references to this function's locals and must not outlive it.
        window.contextMenuRunner = {};
        return shown;
    }
    JournalTrade tradeOf(qint64 id) const
    {
        JournalTrade trade;
        EXPECT_TRUE(store->tradeById(id, trade)) << id;
        return trade;
    }
    // Ends a single-shot timer of the window now, as its interval would.
    static void runOut(QTimer* timer)
    {
        // The spy is attached before the timer is started, so the timeout cannot be missed.
        // Starting with 0 also overwrites the timer's interval, so a test has to check the 8000 or
        // 30000 before it calls this. The slots connected to the timeout have run by the time wait
        // returns.
        QSignalSpy fired(timer, &QTimer::timeout);
        timer->start(0);
        ASSERT_TRUE(fired.wait(2000));
    }
    // Compares the listed fields one by one. A scope field added to the filter has to be added
    // here too, or a board that fails to receive it goes unnoticed.
    static bool sameScope(const TradeFilter& a, const TradeFilter& b)
    {
        return a.from == b.from && a.symbol == b.symbol && a.excludeAccount == b.excludeAccount
               && a.account == b.account && a.direction == b.direction && a.tagIds == b.tagIds;
    }
    // The last id handed out. putTrade raises it before use, so the first trade of a test is 8001.
    int64_t nextId = 8000;
};

// -- status line and undo delete --

TEST_F(JournalWindowActionsTest, ASecondMessageReplacesTheFirstWithItsOwnEightSeconds)
{
    auto window = shownWindow();
    EXPECT_FALSE(window->statusLabel->isVisible());
    window->showStatus(QStringLiteral("first"));
    EXPECT_TRUE(window->statusLabel->isVisible());
    window->statusTimer->stop(); // as if its time were up but for the hiding
    window->showStatus(QStringLiteral("second"));
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("second"));
    // The timer was stopped by hand above, so only the second message can have started it again.
    // Without that stop, a timer still running from the first message would pass this check.
    EXPECT_TRUE(window->statusTimer->isActive());
    // Read before runOut, which sets the interval to 0.
    EXPECT_EQ(window->statusTimer->interval(), 8000);
    runOut(window->statusTimer);
    EXPECT_FALSE(window->statusLabel->isVisible());
}

TEST_F(JournalWindowActionsTest, DeletingFromTheMenuClearsTheEditorsAndOffersTheUndo)
{
    const int64_t id = putTrade(QStringLiteral("NQ"));
    // A second trade that is never touched. It shows at the end that neither the delete nor the
    // two restores reached beyond their own trade.
    const int64_t other = putTrade(QStringLiteral("ES"));
    auto window = shownWindow();
    // The trade has to be in the editors first, or their being cleared by the delete would prove
    // nothing.
    ASSERT_TRUE(window->selectTradeForTest(id));
    ASSERT_EQ(window->selectedTradeId, id);

    rightClick(*window, id, QStringLiteral("Delete this trade"));
    EXPECT_FALSE(store->tradeById(id));
    EXPECT_EQ(window->selectedTradeId, 0);
    EXPECT_FALSE(window->tradeNoteEdit->isEnabled()) << "the editors were cleared";
    EXPECT_EQ(window->statusLabel->text(), QString::fromUtf8("Deleted NQ LONG · %1.").arg(formatSignedDollars(10.0)));
    EXPECT_TRUE(window->undoDeleteButton->isVisible());
    EXPECT_TRUE(window->undoTimer->isActive());
    EXPECT_EQ(window->undoTimer->interval(), 30000);
    // The store drops the trade at once, but the blotter may follow a little later, so its row is
    // polled for up to two seconds. The way back below is awaited in the same manner.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(*window, id) == -1; }, 2000));

    window->undoDeleteButton->click();
    EXPECT_TRUE(store->tradeById(id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(*window, id) >= 0; }, 2000)) << "back in the blotter";
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Trade restored."));
    EXPECT_FALSE(window->undoDeleteButton->isVisible());
    EXPECT_FALSE(window->undoTimer->isActive());

    // The click has used up the held trade, so a second restore finds none. It must only say so,
    // without bringing the button back or adding the trade twice.
    window->restoreDeletedTrade();
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Nothing to restore."));
    EXPECT_FALSE(window->undoDeleteButton->isVisible());
    EXPECT_TRUE(store->tradeById(other));
}

// The status line's texts are filled at run time (a count, the deleted trade); each reads
// in the language shown.
TEST_F(JournalWindowActionsTest, TheStatusLineReadsInTheLanguageShown)
{
    // The language is set for the whole program. The guard puts English back even when an ASSERT
    // leaves the test early; otherwise the English texts expected by later tests would fail.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* deleted; // %1 the trade's net
        const char* restored;
        const char* nothing;
        const char* twoSelected;
    } cases[] = {
        {"de", "NQ LONG · %1 gelöscht.", "Trade wiederhergestellt.", "Nichts wiederherzustellen.",
         "2 Trades ausgewählt — der Editor bearbeitet nur die aktuelle Zeile. Rechtsklick, um alle 2 zu taggen, oder "
         "Strg+D, um die Tags der Zeile darüber zu kopieren."},
        {"ja", "NQ ロング · %1 を削除しました。", "トレードを復元しました。", "復元するものはありません。",
         "2 件のトレードを選択中 — エディターが編集するのは現在の行だけです。右クリックで 2 件すべてにタグを付けるか、"
         "Ctrl+D で上の行のタグをコピーします。"},
        {"ar", "حُذفت NQ شراء · %1.", "استُعيدت الصفقة.", "لا شيء للاستعادة.",
         "حُددت 2 صفقات — المحرر يحرر الصف الحالي فقط. انقر بزر الفأرة الأيمن لوسم الـ 2 كلها، أو اضغط Ctrl+D لنسخ "
         "وسوم الصف الذي في الأعلى."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Each language adds two trades to the same store, so six are there in the last round. The
        // steps go by id and not by row number or total, so the leftovers do not disturb them. The
        // window is built after the language is set and goes away at the end of the round.
        const int64_t id = putTrade(QStringLiteral("NQ"));
        const int64_t other = putTrade(QStringLiteral("ES"));
        auto window = shownWindow();

        window->deleteTradeWithUndo(id);
        EXPECT_EQ(window->statusLabel->text(), QString::fromUtf8(c.deleted).arg(formatSignedDollars(10.0)));
        window->restoreDeletedTrade();
        EXPECT_EQ(window->statusLabel->text(), QString::fromUtf8(c.restored));
        // The restore above emptied the undo, so this second call brings up the "nothing" text.
        window->restoreDeletedTrade();
        EXPECT_EQ(window->statusLabel->text(), QString::fromUtf8(c.nothing));
        // selectRows needs a real row for each id. Were the restored trade not yet back in the
        // blotter, the selection would hold one row and the hint for two would not appear.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(*window, id) >= 0; }, 2000));
        selectRows(*window, {id, other});
        EXPECT_EQ(window->statusLabel->text(), QString::fromUtf8(c.twoSelected));
    }
}

TEST_F(JournalWindowActionsTest, DeletingAnotherTradeLeavesTheEditorsAlone)
{
    const int64_t shown = putTrade(QStringLiteral("NQ"));
    const int64_t doomed = putTrade(QStringLiteral("ES"));
    auto window = shownWindow();
    ASSERT_TRUE(window->selectTradeForTest(shown));
    window->deleteTradeWithUndo(doomed);
    EXPECT_FALSE(store->tradeById(doomed));
    EXPECT_EQ(window->selectedTradeId, shown);
    EXPECT_TRUE(window->tradeNoteEdit->isEnabled());
}

// After its undo window the trade's row is gone: the undo writes it again on the writer,
// the button waiting, disabled, until the row is on disk. A refused write keeps the undo
// for another try and the trade out of the book.
TEST_F(JournalWindowActionsTest, ARefusedRestoreKeepsTheButtonForAnotherTry)
{
    // The refusal can only be seen if the restore is a real insert on the writer, so the writer
    // has to run. The trade is deleted for good further down, because within the undo window there
    // would be nothing to write.
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const int64_t id = putTrade(QStringLiteral("CL"));
    auto window = shownWindow();
    window->deleteTradeWithUndo(id);
    // The undo window's delete went to the database; the way back is an insert.
    store->commitPendingDelete();
    store->flushWrites();
    // Runs a statement on the journal's own connection. The false keeps the lookup from opening
    // the connection if it is closed, and the result tells whether the statement succeeded.
    const auto journalFile = [](const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false));
        return query.exec(sql);
    };
    ASSERT_TRUE(journalFile(QStringLiteral(
        "CREATE TRIGGER refuse_restore BEFORE INSERT ON trades BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    {
        // The recorder is kept to this block so that it covers the click and the writer's answer,
        // while the trigger statements, which run from the test itself, stay outside it.
        testing_support::GuiThreadStatements gui;
        window->undoDeleteButton->click();
        EXPECT_FALSE(window->undoDeleteButton->isEnabled()) << "it waits for the journal's answer";
        EXPECT_EQ(window->statusLabel->text(), QString::fromUtf8("Restoring the trade…"));
        // The flush does more than wait for the write: the failure text and the button's new state
        // are checked right after it, with no event loop run in between.
        store->flushWrites();
        EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    }
    EXPECT_EQ(window->statusLabel->text(),
              QString::fromUtf8("Restore FAILED — the journal database refused the write. Try again."));
    EXPECT_TRUE(window->undoDeleteButton->isVisible());
    EXPECT_TRUE(window->undoDeleteButton->isEnabled());
    EXPECT_TRUE(window->undoTimer->isActive());
    EXPECT_TRUE(store->closedTrades().isEmpty()) << "nothing back before it is on disk";
    ASSERT_TRUE(journalFile(QStringLiteral("DROP TRIGGER refuse_restore")));

    testing_support::GuiThreadStatements gui;
    window->undoDeleteButton->click();
    // The click only sends the insert. If the trade went into the book first, a refused write
    // would leave one there that is not on disk, which is what the first half of this test rules
    // out.
    EXPECT_TRUE(store->closedTrades().isEmpty()) << "back only once on disk";
    store->flushWrites();
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Trade restored."));
    EXPECT_FALSE(window->undoDeleteButton->isVisible());
    ASSERT_EQ(store->closedTrades().size(), 1);
    // The insert creates a new row with a new id, so the trade cannot be looked up by the old one.
    // Anything that kept the old id across this kind of restore would point to no trade.
    const int64_t restored = store->closedTrades().first().id;
    EXPECT_NE(restored, id) << "a row of its own";
    EXPECT_EQ(testing_support::readJournalFile(
                  QStringLiteral("SELECT symbol FROM trades WHERE id = %1").arg(restored)).toString(),
              QStringLiteral("CL"));
}

TEST_F(JournalWindowActionsTest, TheUndoButtonGoesAfterItsThirtySecondsWhateverTheStatusShows)
{
    const int64_t id = putTrade(QStringLiteral("CL"));
    auto window = shownWindow();
    window->deleteTradeWithUndo(id);
    // Overwrites the delete's own message, to show that the two timers are independent: the
    // button's end must neither hide nor replace a status line it did not write.
    window->showStatus(QStringLiteral("something else"));
    runOut(window->undoTimer);
    EXPECT_FALSE(window->undoDeleteButton->isVisible());
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("something else"));
    EXPECT_TRUE(window->statusLabel->isVisible());
}

// Rows of `table` whose `column` holds `id` in the journal file.
int rowsOnDisk(const char* table, const char* column, int64_t id)
{
    // Both names go into the SQL as text, so they must be constants from the code. A result that
    // holds no number reads as 0.
    return testing_support::readJournalFile(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = %3")
                                                .arg(QLatin1String(table), QLatin1String(column), QString::number(id)))
        .toInt();
}

// The delete leaves the book at once and the file once its undo window ends: that goes to
// the writer, so neither the click nor the end of the window runs a statement here.
TEST_F(JournalWindowActionsTest, ADeleteReachesTheFileOnTheWriterWithoutAStatementOnTheGuiThread)
{
    // Unlike putTrade, this also inserts the trade into the journal file. The fixture gets id 0,
    // and the id returned by the insert is put on the trade before it enters the book, so that
    // book and file speak of the same row.
    const auto putOnDisk = [this](const QString& symbol, const QList<int32_t>& tagIds) {
        JournalTrade trade = closedTradeFixture(0, 10.0, QDateTime::currentMSecsSinceEpoch() - 600'000);
        trade.symbol = symbol;
        trade.tagIds = tagIds;
        trade.id = JournalDb::instance().insertTrade(trade);
        store->storeTrade(trade);
        return trade.id;
    };
    // The terminal's store runs its writer.
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const int64_t id = putOnDisk(QStringLiteral("GC"), {1});
    const int64_t next = putOnDisk(QStringLiteral("SI"), {});
    auto window = shownWindow();
    // The rows are counted before the delete as well. A query that failed would also read as 0, so
    // the zeros at the end mean something only because the same queries found rows here.
    ASSERT_EQ(rowsOnDisk("trades", "id", id), 1);
    ASSERT_EQ(rowsOnDisk("trade_tags", "trade_id", id), 1);
    ASSERT_GT(rowsOnDisk("fills", "trade_id", id), 0);

    // Starts after the setup, whose inserts ran on this thread and would otherwise be counted.
    testing_support::GuiThreadStatements gui;
    window->deleteTradeWithUndo(id);
    // A second delete ends the first one's undo window, as its timer would.
    window->deleteTradeWithUndo(next);
    // Only one delete is held for undo at a time. The second delete above ended the first one's
    // window, and this call ends the second one's, so both are on their way to the file.
    store->commitPendingDelete();
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
    EXPECT_FALSE(store->tradeById(id));
    EXPECT_FALSE(store->tradeById(next));

    store->flushWrites();
    // One deleted trade has rows in three tables. Each is checked, since a leftover fill or tag
    // row would belong to a trade that no longer exists.
    for (const int64_t gone : {id, next}) {
        EXPECT_EQ(rowsOnDisk("trades", "id", gone), 0) << gone;
        EXPECT_EQ(rowsOnDisk("fills", "trade_id", gone), 0) << gone;
        EXPECT_EQ(rowsOnDisk("trade_tags", "trade_id", gone), 0) << gone;
    }
}

// Writes already sent to the writer are not waited for: the delete leaves the book at once
// while the writer is held, and the trade's row goes after them.
TEST_F(JournalWindowActionsTest, ADeleteNeverWaitsOnTheGuiThreadForWritesSentBefore)
{
    TradeStoreTestHooks::setWriterRunning(*store, true);
    const int64_t rated = putTrade(QStringLiteral("ES"));
    const int64_t doomed = putTrade(QStringLiteral("NQ"));
    auto window = shownWindow();
    TradeStoreTestHooks::holdWriter(*store, true);
    // Gives the held writer something to do. With an empty queue, a delete that waits for earlier
    // writes could return at once and the test would pass for the wrong reason.
    store->setRating(rated, 2);

    // Should the delete wait for the held writer, the watchdog lets it go after a while and says so.
    std::mutex mutex;
    std::condition_variable returnedCv;
    bool returned = false;
    std::atomic<bool> hadToRelease = false;
    // Without this thread a delete that waits would hang the test for good, since the only thread
    // that could release the writer would be the one waiting. It uses locals by reference and must
    // be joined before they go. Nothing between here and the join may leave the function, because
    // destroying a joinable thread ends the program; hence no ASSERT in that stretch.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The predicate is checked before waiting, so a delete that returns before this thread
        // gets here is not missed, and a spurious wake-up does not count as one. False comes back
        // only when five seconds have passed with the flag still unset.
        if (!returnedCv.wait_for(lock, std::chrono::seconds(5), [&] { return returned; })) {
            hadToRelease = true;
            TradeStoreTestHooks::holdWriter(*store, false);
        }
    });
    testing_support::GuiThreadStatements gui;
    window->deleteTradeWithUndo(doomed);
    {
        // The flag is set under the mutex, so the watchdog cannot check it and fall asleep between
        // the change and the notification. The lock is released before notifying so that the woken
        // thread can take it.
        const std::lock_guard lock(mutex);
        returned = true;
    }
    returnedCv.notify_one();
    // After the join hadToRelease has its final value, and the writer is still held unless the
    // watchdog had to let it go.
    watchdog.join();
    EXPECT_FALSE(hadToRelease) << "the delete waited for the writer";
    EXPECT_FALSE(store->tradeById(doomed));
    EXPECT_TRUE(window->undoDeleteButton->isVisible());
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();

    // The writer has to be let go before the flush, which waits for its queue.
    TradeStoreTestHooks::holdWriter(*store, false);
    store->flushWrites();
    EXPECT_TRUE(gui.statements.isEmpty()) << gui.names();
}

TEST_F(JournalWindowActionsTest, AnOpenTradeIsNotDeleted)
{
    const int64_t open = putTrade(QStringLiteral("ES"), {}, false);
    auto window = shownWindow();
    window->deleteTradeWithUndo(open);
    EXPECT_TRUE(store->tradeById(open));
    EXPECT_FALSE(window->undoDeleteButton->isVisible());
    // No message either: the call returns without any sign. The menu is where the reason is given,
    // as the tooltip of the disabled entry.
    EXPECT_FALSE(window->statusLabel->isVisible());
}

// -- the multi-row hint and Ctrl+D --

TEST_F(JournalWindowActionsTest, SelectingSeveralRowsNamesTheCountAtBothPlaces)
{
    // Elements of a braced list are evaluated left to right, so ids[0] is the ES trade and has the
    // lowest id.
    const QList<qint64> ids = {putTrade(QStringLiteral("ES")), putTrade(QStringLiteral("NQ")),
                               putTrade(QStringLiteral("CL"))};
    auto window = shownWindow();
    selectRows(*window, ids);
    EXPECT_EQ(window->statusLabel->text(),
              QString::fromUtf8("3 trades selected — the editor edits the current row only. Right-click to tag all 3, "
                                "or Ctrl+D to copy the row above's tags."));
    // A marker text, to tell "writes nothing" from "clears the line". Going back to one row must
    // leave whatever is shown, even though the hint was there a moment ago.
    window->showStatus(QStringLiteral("kept"));
    selectRows(*window, {ids[0]});
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("kept")) << "one row shows nothing";
}

TEST_F(JournalWindowActionsTest, CtrlDCopiesTheTagsOfTheRowAbove)
{
    const int tag = store->createTag(freshTagName("Above"), 0, 2, 0);
    const int64_t first = putTrade(QStringLiteral("ES"), {tag});
    const int64_t second = putTrade(QStringLiteral("NQ"));
    auto window = shownWindow();
    // "Above" means above on screen, so the order has to be fixed. Ascending by symbol puts ES
    // directly over NQ, and the check below makes sure of it before the key is pressed.
    window->blotterView->sortByColumn(BlotterSymbol, Qt::AscendingOrder);
    ASSERT_EQ(rowOf(*window, first) + 1, rowOf(*window, second));
    ASSERT_TRUE(window->selectTradeForTest(second));
    // The key has to reach a blotter that has the focus in an active window, as it would for a
    // user. Both are set up explicitly because a newly exposed window need not be active yet.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->blotterView->setFocus();
    QTest::keyClick(window->blotterView, Qt::Key_D, Qt::ControlModifier);
    // The tags and their status line come once the writer has written them.
    store->flushWrites();
    EXPECT_EQ(tradeOf(second).tagIds, QList<int32_t>{tag});
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Copied 1 tag from the trade above onto 1 trade."));
}

// -- the context menu --

TEST_F(JournalWindowActionsTest, TheTagMenuCountsTheSelectedTradesThatCarryEachTag)
{
    const int some = store->createTag(freshTagName("Some"), 0, 0, 0);
    const int every = store->createTag(freshTagName("Every"), 1, 1, -1);
    const QString ampName = freshTagName("R&D");
    const int amp = store->createTag(ampName, 3, 4, 0);
    QList<qint64> ids;
    // The first two trades carry both tags and the other three only the second one. That gives one
    // tag on two of five, one on five of five, and a third on none.
    for (int i = 0; i < 5; ++i)
        ids.append(putTrade(QStringLiteral("ES"), i < 2 ? QList<int32_t>{some, every} : QList<int32_t>{every}));
    auto window = shownWindow();
    selectRows(*window, ids);

    // The clicked trade belongs to the selection, so the menu speaks for all five. It is also one
    // that lacks the partial tag, which shows that the check mark follows the selection and not
    // the clicked row.
    ShownContextMenu shown = rightClick(*window, ids[3]);
    ASSERT_TRUE(shown.opened);
    EXPECT_EQ(selectedTradeIds(window->blotterView).size(), 5) << "a selected row keeps the selection";
    EXPECT_EQ(shown.tagMenuTitle, QStringLiteral("Tag 5 trades"));
    // Finds an entry by the start of its text, since the count suffix varies. Ampersands in the
    // stored name are doubled first, as they are in the menu. It always searches the first menu,
    // because that is the snapshot it refers to, even when called after later right-clicks.
    const auto entryOf = [&](int tagId) -> const ShownMenuEntry* {
        for (const JournalTag& tag : store->tags())
            if (tag.id == tagId)
                for (const ShownMenuEntry& entry : shown.tagEntries)
                    if (entry.text.startsWith(QString(tag.name).replace(QLatin1Char('&'), QStringLiteral("&&"))))
                        return &entry;
        return nullptr;
    };
    struct Case {
        const char* name;
        int tagId;
        QString suffix;
        bool checked;
        const char* tip;
    };
    const Case cases[] = {
        {"on two of five", some, QStringLiteral("   (2 of 5)"), false, "Apply to 5 trades"},
        {"on all five", every, QString(), true, "Remove from 5 trades"},
        {"on none, with an ampersand", amp, QString(), false, "Apply to 5 trades"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownMenuEntry* entry = entryOf(c.tagId);
        ASSERT_NE(entry, nullptr);
        // A copy of the stored name. The replace in the comparison below changes it in place,
        // which must not touch the store's tag.
        QString name;
        for (const JournalTag& tag : store->tags())
            if (tag.id == c.tagId)
                name = tag.name;
        // A doubled ampersand shows as one, never as a mnemonic.
        EXPECT_EQ(entry->text, name.replace(QLatin1Char('&'), QStringLiteral("&&")) + c.suffix);
        EXPECT_EQ(entry->checked, c.checked);
        EXPECT_EQ(entry->toolTip, QString::fromLatin1(c.tip));
    }
    EXPECT_TRUE(entryOf(amp)->text.contains(QStringLiteral("R&&D")));

    // Applying the partial tag puts it on all five; choosing the full one takes it off all.
    rightClick(*window, ids[3], entryOf(some)->text);
    store->flushWrites();
    for (qint64 id : ids)
        EXPECT_TRUE(tradeOf(id).tagIds.contains(some)) << id;
    // The text comes from the first menu and still fits: this tag was on all five then and still
    // is, so its entry has no suffix. Taking one full tag off all the trades reports itself with
    // the same words as clearing all their tags.
    rightClick(*window, ids[3], entryOf(every)->text);
    store->flushWrites();
    for (qint64 id : ids)
        EXPECT_FALSE(tradeOf(id).tagIds.contains(every)) << id;
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Cleared tags on 5 trades."));
}

TEST_F(JournalWindowActionsTest, ARightClickOnAnUnselectedRowSelectsItAlone)
{
    const QList<qint64> ids = {putTrade(QStringLiteral("ES")), putTrade(QStringLiteral("NQ")),
                               putTrade(QStringLiteral("CL"))};
    auto window = shownWindow();
    // Two other rows are selected first, so the right-click has something to replace. Had the old
    // selection stayed, the menu would act on trades the user did not click.
    selectRows(*window, {ids[0], ids[1]});
    const ShownContextMenu shown = rightClick(*window, ids[2]);
    EXPECT_EQ(selectedTradeIds(window->blotterView), QList<qint64>{ids[2]});
    // Selection and current row are separate, and both have to move: the menu goes by the first,
    // the editors by the second.
    EXPECT_EQ(window->currentRowTradeId(), ids[2]);
    EXPECT_EQ(shown.tagMenuTitle, QStringLiteral("Tag this trade"));
    EXPECT_NE(shown.find(QStringLiteral("Clear tags from this trade")), nullptr);
    EXPECT_FALSE(shown.find(QStringLiteral("Clear tags from this trade"))->enabled) << "no tags to clear";
}

// The context menu counts the selection at run time; each of its phrases reads whole in the
// language shown, for one trade and for several.
TEST_F(JournalWindowActionsTest, TheMenusCountedPhrasesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Only the first trade carries the tag. With all three selected the entry therefore reads one
    // of three, and its tooltip offers to apply the tag to all of them.
    const int tag = store->createTag(freshTagName("Counted"), 0, 0, 0);
    const QList<qint64> ids = {putTrade(QStringLiteral("ES"), {tag}), putTrade(QStringLiteral("NQ")),
                               putTrade(QStringLiteral("CL"))};
    const struct {
        const char* language;
        const char* clearOne;
        const char* clearThree;
        const char* applyThree;  // the tag's tooltip when some of the three lack it
        const char* tagOfThree;  // %1 the tag's name
    } cases[] = {
        {"de", "Tags von diesem Trade entfernen", "Tags von 3 Trades entfernen", "Auf 3 Trades anwenden", "%1   (1 von 3)"},
        {"ja", "このトレードのタグを消去", "3 件のトレードのタグを消去", "3 件のトレードに適用", "%1   （3 件中 1 件）"},
        {"ar", "مسح الوسوم من هذه الصفقة", "مسح الوسوم من 3 صفقات", "تطبيق على 3 صفقات", "%1   (1 من 3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        auto window = shownWindow();
        // The new window has no multi-row selection, so this click selects the second trade alone
        // and brings up the singular phrase. That trade has no tags, but the entry is still listed
        // and can be found by its text.
        const ShownContextMenu one = rightClick(*window, ids[1]);
        EXPECT_NE(one.find(QString::fromUtf8(c.clearOne)), nullptr);
        selectRows(*window, ids);
        const ShownContextMenu three = rightClick(*window, ids[0]);
        EXPECT_NE(three.find(QString::fromUtf8(c.clearThree)), nullptr);
        const JournalTag* counted = nullptr;
        for (const JournalTag& known : store->tags())
            if (known.id == tag)
                counted = &known;
        ASSERT_NE(counted, nullptr);
        // The name goes in unescaped, which works because this tag's name has no ampersand.
        const ShownMenuEntry* entry = three.find(QString::fromUtf8(c.tagOfThree).arg(counted->name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->toolTip, QString::fromUtf8(c.applyThree));
    }
}

TEST_F(JournalWindowActionsTest, TheTradeEntriesActOnTheRightClickedTradeAlone)
{
    const QList<qint64> ids = {putTrade(QStringLiteral("ES")), putTrade(QStringLiteral("NQ")),
                               putTrade(QStringLiteral("CL"))};
    auto window = shownWindow();
    // All three are selected on purpose. The tag entries act on the whole selection, while the
    // entries tried here must keep to the one trade under the mouse.
    selectRows(*window, ids);
    QSignalSpy chart(window.get(), &JournalWindow::showTradeOnChartRequested);
    QSignalSpy replay(window.get(), &JournalWindow::replayRequested);
    QSignalSpy retrade(window.get(), &JournalWindow::retradeRequested);

    rightClick(*window, ids[1], QStringLiteral("Show this trade on Chart"));
    rightClick(*window, ids[1], QStringLiteral("REPLAY this trade (Game Film)"));
    rightClick(*window, ids[1], QStringLiteral("RE-TRADE this trade (Vir Ado)"));
    ASSERT_EQ(chart.count(), 1);
    EXPECT_EQ(chart.at(0).at(0).toLongLong(), ids[1]);
    ASSERT_EQ(replay.count(), 1);
    EXPECT_EQ(replay.at(0).at(0).toString(), QStringLiteral("NQ"));
    ASSERT_EQ(retrade.count(), 1);
    // The trade id is the fifth argument of this signal but the first of the chart one. The replay
    // signal is checked by its first argument, the symbol. Reordering the parameters breaks these
    // checks without a compile error.
    EXPECT_EQ(retrade.at(0).at(4).toLongLong(), ids[1]);

    rightClick(*window, ids[1], QStringLiteral("Delete this trade"));
    EXPECT_FALSE(store->tradeById(ids[1]));
    // The other two were still selected when the delete ran. This is the check that matters most
    // here, since a delete by selection would have taken them as well.
    EXPECT_TRUE(store->tradeById(ids[0]));
    EXPECT_TRUE(store->tradeById(ids[2]));
}

TEST_F(JournalWindowActionsTest, AnOpenTradeCanBeReplayedButNotReTradedOrDeleted)
{
    const int64_t open = putTrade(QStringLiteral("ES"), {}, false);
    auto window = shownWindow();
    const ShownContextMenu shown = rightClick(*window, open);
    ASSERT_TRUE(shown.opened);
    struct Case {
        const char* text;
        bool enabled;
        const char* tip;
    };
    const Case cases[] = {
        {"RE-TRADE this trade (Vir Ado)", false, "Open trades can't be re-traded — the tape isn't finished"},
        {"Delete this trade", false, "Open trades can't be deleted — close the position first"},
        {"REPLAY this trade (Game Film)", true, nullptr},
        {"Show this trade on Chart", true,
         "Jump the chart to this trade and draw the entry/exit arrows + the MFE/MAE excursion. Recent trades only — "
         "older trades open in the Vora Rivu."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ShownMenuEntry* entry = shown.find(QString::fromUtf8(c.text));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->enabled, c.enabled);
        // A null tip means that the tooltip is not checked for that entry, not that it has to be
        // empty.
        if (c.tip) {
            EXPECT_EQ(entry->toolTip, QString::fromUtf8(c.tip));
        }
    }
}

TEST_F(JournalWindowActionsTest, TheCopyEntryFollowsTheRowAboveInTheViewsOrder)
{
    const int first = store->createTag(freshTagName("Alpha"), 0, 0, 0);
    const int second = store->createTag(freshTagName("Beta"), 2, 3, 0);
    // The tags are given in the reverse of their creation order. The tooltip and the copied list
    // both have to keep the order of the trade above, and sorted ids would fail the checks below.
    const int64_t es = putTrade(QStringLiteral("ES"), {second, first});
    const int64_t nq = putTrade(QStringLiteral("NQ"));
    const int64_t cl = putTrade(QStringLiteral("CL"));
    auto window = shownWindow();
    const QString copy = QStringLiteral("Copy tags from the trade above\tCtrl+D");
    const auto nameOf = [&](int id) {
        for (const JournalTag& tag : store->tags())
            if (tag.id == id)
                return tag.name;
        return QString();
    };
    const QString tagged = QStringLiteral("Apply to this trade: %1, %2").arg(nameOf(second), nameOf(first));

    struct Case {
        const char* name;
        Qt::SortOrder order;
        qint64 clicked;
        bool enabled;
        QString tip;
    };
    // By symbol CL, ES, NQ; the other way round NQ, ES, CL.
    const Case cases[] = {
        {"the first row", Qt::AscendingOrder, cl, false, QStringLiteral("Nothing above the selection to copy from")},
        {"an untagged trade above", Qt::AscendingOrder, es, false, QStringLiteral("The trade above carries no tags")},
        {"a tagged trade above", Qt::AscendingOrder, nq, true, tagged},
        {"the order reversed", Qt::DescendingOrder, cl, true, tagged},
        {"the order reversed, first row", Qt::DescendingOrder, nq, false,
         QStringLiteral("Nothing above the selection to copy from")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->blotterView->sortByColumn(BlotterSymbol, c.order);
        const ShownMenuEntry* entry = rightClick(*window, c.clicked).find(copy);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->enabled, c.enabled);
        EXPECT_EQ(entry->toolTip, c.tip);
    }
    // The last case left the order descending, where NQ is the first row and has nothing to copy
    // from. Ascending puts the tagged ES trade above it again.
    window->blotterView->sortByColumn(BlotterSymbol, Qt::AscendingOrder);
    rightClick(*window, nq, copy);
    store->flushWrites();
    EXPECT_EQ(tradeOf(nq).tagIds, (QList<int32_t>{second, first}));
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Copied 2 tags from the trade above onto 1 trade."));
}

TEST_F(JournalWindowActionsTest, ClearTagsTakesEveryTagOffTheSelection)
{
    const int a = store->createTag(freshTagName("A"), 0, 0, 0);
    const int b = store->createTag(freshTagName("B"), 1, 1, 0);
    // Each trade carries a different tag and none is shared, so clearing has to work trade by
    // trade and cannot just remove the tags they have in common.
    const QList<qint64> ids = {putTrade(QStringLiteral("ES"), {a}), putTrade(QStringLiteral("NQ"), {b})};
    auto window = shownWindow();
    selectRows(*window, ids);
    rightClick(*window, ids[0], QStringLiteral("Clear tags from 2 trades"));
    store->flushWrites();
    for (qint64 id : ids)
        EXPECT_TRUE(tradeOf(id).tagIds.isEmpty()) << id;
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Cleared tags on 2 trades."));
}

// The selection's menu counts its trades in the Arabic number form of the count.
TEST_F(JournalWindowActionsTest, TheSelectionsMenuCountsTradesInTheArabicNumberForms)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("ar"));
    QList<qint64> ids;
    // Eleven is the smallest count that needs the third form. In Arabic, two has a dual with no
    // digit in the text, 3 to 10 take the plural, and from 11 on the noun is singular with another
    // ending.
    for (int i = 0; i < 11; ++i)
        ids << putTrade(QStringLiteral("ES"));
    auto window = shownWindow();
    const struct {
        int count;
        const char* clear;
    } cases[] = {{2, "مسح الوسوم من صفقتين"}, {3, "مسح الوسوم من 3 صفقات"}, {11, "مسح الوسوم من 11 صفقةً"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Every slice begins with the first trade, so the right-click below hits a selected row
        // and the count stays at 2, 3 or 11. A row outside the slice would reduce the selection to
        // one.
        selectRows(*window, ids.mid(0, c.count));
        EXPECT_NE(rightClick(*window, ids[0]).find(QString::fromUtf8(c.clear)), nullptr);
    }
}

TEST_F(JournalWindowActionsTest, AClickBelowTheRowsOpensNoMenu)
{
    putTrade(QStringLiteral("ES"));
    auto window = shownWindow();
    // No trade has the id -1, so the click goes to the empty space near the bottom. One trade in a
    // window 800 pixels high leaves that space free.
    EXPECT_FALSE(rightClick(*window, -1).opened);
}

// -- view modes and the day board --

TEST_F(JournalWindowActionsTest, AModeOutsideTheTabsShowsTheBlotter)
{
    auto window = shownWindow();
    for (int mode : {-1, 9, 42}) {
        // Moves to another view first. Otherwise the blotter would still be showing from the round
        // before, and a bad mode that did nothing at all would pass.
        window->setViewMode(JournalViewLevels);
        window->setViewMode(mode);
        EXPECT_EQ(window->viewStack->currentIndex(), 0) << mode;
        // Checks every tab, not just the first: exactly one may be checked, so the one for the
        // view just left has to be released.
        for (int tab = 0; tab < JournalViewModeCount; ++tab)
            EXPECT_EQ(window->viewTabs[tab]->isChecked(), tab == 0) << mode << " tab " << tab;
    }
}

TEST_F(JournalWindowActionsTest, ABoardOrTheDayPageGetsTheCurrentFilterWhenShown)
{
    auto window = shownWindow();
    window->symbolEdit->setText(QStringLiteral("NQ"));
    struct Case {
        int mode;
        int board;
    };
    // View mode and board number are different numberings, and all these modes share page 1 of the
    // stack. Showing the page is therefore not enough; the right board on it has to be set too.
    for (const Case& c : {Case{JournalViewSetups, 1}, Case{JournalViewRegime, 4}, Case{JournalViewPlan, 6}}) {
        SCOPED_TRACE(c.mode);
        // Cleared in each round, so that a true value afterwards can only come from this change of
        // view. The flag left by the previous board would hide a missing update.
        window->analyticsView->dirty = false; // as a paint leaves it
        window->setViewMode(c.mode);
        EXPECT_EQ(window->viewStack->currentIndex(), 1);
        EXPECT_EQ(window->analyticsView->board, c.board);
        EXPECT_TRUE(window->analyticsView->dirty);
        EXPECT_TRUE(sameScope(window->analyticsView->filter, window->currentFilter()));
        EXPECT_EQ(window->analyticsView->scopeLabel, window->periodCombo->currentText());
    }

    window->debriefView->dirty = false;
    // The filters are emptied so that the symbol found afterwards was delivered by opening the day
    // page and not left over from typing it into the field.
    window->debriefView->filter = TradeFilter{};
    window->dayRitualCard->scopeFilter = TradeFilter{};
    window->setViewMode(JournalViewDay);
    EXPECT_EQ(window->viewStack->currentIndex(), 2);
    EXPECT_TRUE(window->debriefView->dirty);
    EXPECT_EQ(window->debriefView->filter.symbol, QStringLiteral("NQ"));
    EXPECT_EQ(window->dayRitualCard->scopeFilter.symbol, QStringLiteral("NQ"));

    // Cleared once more for the opposite check: going back to the blotter must not make the day
    // page rebuild.
    window->debriefView->dirty = false;
    window->setViewMode(JournalViewBlotter);
    EXPECT_FALSE(window->debriefView->dirty) << "the blotter changes only the page and the tabs";
}

TEST_F(JournalWindowActionsTest, TodaysReviewOpensTheDayBoardOnTodayWithTheMistakeFieldFocused)
{
    auto window = shownWindow();
    // Starts the card on another day, with the period box at index 3 and another view in front, so
    // each thing checked afterwards had to be moved by the one call.
    window->dayRitualCard->setDate(QDate::currentDate().addDays(-3));
    // A widget reports having the focus only while its window is active. Without this the last
    // check would fail even when the field had been focused correctly.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_EQ(window->periodCombo->currentIndex(), 3);

    window->focusTodayReview();
    store->flushWrites(); // the day card's page is read on the writer
    EXPECT_EQ(window->periodCombo->currentIndex(), 0);
    EXPECT_EQ(window->viewStack->currentIndex(), 2);
    EXPECT_TRUE(window->viewTabs[JournalViewDay]->isChecked());
    EXPECT_EQ(window->debriefView->day, QDate::currentDate());
    EXPECT_EQ(window->dayRitualCard->date, QDate::currentDate());
    EXPECT_TRUE(window->dayRitualCard->reviewMistakeEdit->hasFocus());
}

TEST_F(JournalWindowActionsTest, TheSessionCloseSavesTheCardsTypingAndPointsToTheDayBoard)
{
    const QDate earlier = QDate::currentDate().addDays(-2);
    auto window = shownWindow();
    window->setViewMode(JournalViewDay);
    window->debriefView->setDay(earlier);
    store->flushWrites(); // the day card's page is read on the writer
    ASSERT_EQ(window->dayRitualCard->date, earlier) << "the card follows the debrief's day";
    const QString plan = QUuid::createUuid().toString(QUuid::Id128);
    QTest::keyClicks(window->dayRitualCard->planBiasEdit, plan);
    // The typing is still unsaved at this point and waits for the timer. The close must not rely
    // on it, because moving the card to today first would lose the text or put it under the wrong
    // day.
    ASSERT_TRUE(window->dayRitualCard->saveTimer.isActive());

    window->onSessionMark(QStringLiteral("OPEN"));
    EXPECT_FALSE(window->statusLabel->isVisible()) << "only the close does anything";
    EXPECT_EQ(window->debriefView->day, earlier);

    window->debriefView->dirty = false;
    window->onSessionMark(QStringLiteral("POST"));
    // Read without a flush and without the timer having run out, so the note must be readable as
    // soon as the call returns. The random text cannot come from an earlier run.
    EXPECT_EQ(JournalDb::instance().loadDayNote(earlier).planBias, plan) << "saved to the card's old day";
    EXPECT_EQ(window->debriefView->day, QDate::currentDate());
    EXPECT_EQ(window->dayRitualCard->date, QDate::currentDate());
    EXPECT_TRUE(window->debriefView->dirty);
    EXPECT_EQ(window->statusLabel->text(), QString::fromUtf8("Session closed — your debrief is on the DAY board."));
    // Page 2 was in front already. The close points to the day board in words and leaves the page
    // alone.
    EXPECT_EQ(window->viewStack->currentIndex(), 2) << "the view stays where it was";
}

// -- the empty state and the entry actions --

TEST_F(JournalWindowActionsTest, AnEmptyJournalShowsTheIntakePanelUntilATradeArrives)
{
    auto window = shownWindow();
    // Page 0 of this stack is the blotter and page 1 the intake panel.
    ASSERT_EQ(window->blotterStack->currentIndex(), 1);
    QWidget* panel = window->blotterStack->widget(1);
    QStringList texts;
    // Collects every label on the panel in child order, and the comparison below takes the whole
    // list. A label added, removed or moved on the panel has to be reflected there.
    for (QLabel* label : panel->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("AUTO-JOURNAL"), QStringLiteral("Trades journal themselves."),
                                  QStringLiteral("Route your orders through a connected broker and every live fill "
                                                 "logs itself here. No typing."),
                                  QString::fromUtf8("Order routing today: Rithmic and FIX brokers. Data-only "
                                                    "connections don't journal fills yet — use IMPORT CSV.")}));

    // The kicker paints in the accent, the title in the primary text colour.
    const QImage image = render(*panel);
    // Counts the pixels close to the accent colour. Text is painted with soft edges, so single
    // pixels vary between machines; a tolerance per channel and a minimum of eleven hits stand in
    // for an exact image.
    int accent = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A hit needs red above 230, green from 78 to 136 (0x6b is 107) and blue from 24 to 82
            // (0x35 is 53).
            accent += c.red() > 230 && qAbs(c.green() - 0x6b) < 30 && qAbs(c.blue() - 0x35) < 30;
        }
    EXPECT_GT(accent, 10);
    // The wrapped lines get the height their wrapping needs, none cut off.
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            // The height needed is computed for the width the label actually has. A smaller height
            // would cut off the last line of wrapped text.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }

    const int64_t id = putTrade(QStringLiteral("ES"));
    // Emitted by hand so that the window looks at the store again after the trade was put in. The
    // page is checked right after, so the window has to react within the signal.
    emit store->storeReset();
    EXPECT_EQ(window->blotterStack->currentIndex(), 0);
    window->deleteTradeWithUndo(id);
    EXPECT_EQ(window->blotterStack->currentIndex(), 1) << "the last trade gone, the panel is back";
}

TEST_F(JournalWindowActionsTest, TheEntryButtonsKeepOneDialogEachAndRaiseIt)
{
    auto window = shownWindow();
    QWidget* panel = window->blotterStack->widget(1);
    QPushButton* addManually = nullptr;
    // The button is found by its caption, which therefore has to match exactly, with the single
    // ellipsis character.
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8("ADD A TRADE MANUALLY…"))
            addManually = button;
    ASSERT_NE(addManually, nullptr);

    addManually->click();
    // A QPointer turns null when its dialog is destroyed. That lets the test watch the object go
    // without touching freed memory.
    QPointer<AddTradeDialog> first = window->addTradeDialog.data();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->parentWidget(), window.get());
    // A different button from the first one. Both entry points share one dialog, so a half-filled
    // form is not joined by a second.
    window->addTradeButton->click();
    EXPECT_EQ(window->addTradeDialog.data(), first.data()) << "a second press raises the open one";

    first->close();
    // Closing only schedules the deletion. It is carried out here by hand, since no event loop
    // runs in this test to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // With the old dialog gone, the window must notice that and build a new one, not raise a
    // pointer to a destroyed one.
    addManually->click();
    ASSERT_NE(window->addTradeDialog, nullptr);
    EXPECT_TRUE(window->addTradeDialog->isVisible());
    window->addTradeDialog->close();
}

TEST_F(JournalWindowActionsTest, AutoImportChoosesStopsAndKeepsTheTooltipTrue)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(folder.isValid() && elsewhere.isValid());
    WatchedFolderImport& importer = WatchedFolderImport::instance();
    // Puts the shared importer into a known state before the window is built, because the window's
    // tooltip reflects whatever folder is being watched.
    importer.setFolder(QString());
    auto window = shownWindow();
    const QString idle = QStringLiteral(
        "Watch a folder and auto-import broker export files as they land (re-importing the same file never "
        "double-counts).");
    ASSERT_EQ(window->autoImportButton->toolTip(), idle);
    // The two prompts below read these by reference, so changing a value here decides what the
    // next click is answered. An empty folder stands for a cancelled chooser.
    QString answer;
    int choice = AutoImportCancel;
    int asked = 0;
    window->autoImportPrompts.folder = [&](const QString& caption, const QString&) {
        EXPECT_EQ(caption, QStringLiteral("Choose a folder to auto-import"));
        return answer;
    };
    window->autoImportPrompts.choice = [&](const QString&) {
        ++asked;
        return choice;
    };

    window->autoImportButton->click();
    EXPECT_EQ(asked, 0) << "nothing watched: straight to the chooser";
    EXPECT_FALSE(importer.isActive());
    EXPECT_FALSE(window->statusLabel->isVisible()) << "a cancelled chooser says nothing";

    answer = folder.path();
    window->autoImportButton->click();
    EXPECT_EQ(importer.folder(), folder.path());
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Auto-importing new export files from %1").arg(folder.path()));
    EXPECT_EQ(window->autoImportButton->toolTip(), QStringLiteral("Auto-importing from %1").arg(folder.path()));

    // A change made from the Journal menu reaches the tooltip as well.
    importer.setFolder(elsewhere.path());
    // The folder was changed on the importer directly, without the window's button. The tooltip
    // can only follow if the window listens to the importer and does not just update itself after
    // its own clicks.
    EXPECT_EQ(window->autoImportButton->toolTip(), QStringLiteral("Auto-importing from %1").arg(elsewhere.path()));

    choice = AutoImportStop;
    window->autoImportButton->click();
    // One question after three clicks: the first two found nothing being watched and went straight
    // to the folder chooser, and only this one met an active watch.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(importer.isActive());
    EXPECT_EQ(window->statusLabel->text(), QStringLiteral("Auto-import stopped."));
    EXPECT_EQ(window->statusTimer->interval(), 8000);
    EXPECT_EQ(window->autoImportButton->toolTip(), idle);
}

TEST_F(JournalWindowActionsTest, ManageTagsRunsTheTagEditorOverTheWindow)
{
    auto window = shownWindow();
    const QString name = freshTagName("Managed");
    // Opened without a loop of its own: the editor is up once the click returns.
    EXPECT_FALSE(testing_support::ranItsOwnLoop([&] { window->manageTagsButton->click(); }));
    // The editor is modal but its opening does not block, so it can be fetched as the active modal
    // widget once the click is over. A dialog that ran its own loop would have held the test at
    // the click.
    auto* dialog = qobject_cast<TagEditorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    dialog->nameEdit->setText(name);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Add Tag"))
            button->click();
    dialog->accept();
    store->flushWrites(); // the journal's writer stores the added tag
    // Stays 0 if the name is not found, which the check below turns into a failure. Tags in the
    // store have ids above 0.
    int added = 0;
    for (const JournalTag& tag : store->tags())
        if (tag.name == name)
            added = tag.id;
    ASSERT_GT(added, 0);
    const auto hasChip = [added](const TagChipWall* wall) {
        return std::any_of(wall->chips.cbegin(), wall->chips.cend(),
                           [added](const TagChipSlot& chip) { return chip.tagId == added; });
    };
    // The window is the same one throughout, so the filter's chips have to follow the change to
    // the tags while it is open.
    EXPECT_TRUE(hasChip(window->filterTagWall));
}

} // namespace
} // namespace veltrane
