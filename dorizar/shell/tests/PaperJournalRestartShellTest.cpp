// The paper book across a restart of the shell, and the journal's open trips marked at
// the prints of their symbols, both through the shell as the start-up wires it.
#include "shell/MainShellWindow.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"

#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/TradeBus.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>

namespace veltrane {
namespace {

using testing_support::holdPaperPosition;
using testing_support::print;

// Both shells of a test read this one fixed depth clock, so no result depends on the time of day
// at which the test runs.
constexpr int64_t kRestartNowMs = 1'790'000'100'000;

// Fixture for tests that destroy the shell and build another on the same saved paper book and the
// same journal store. It keeps the warnings shown by the shells that restartShell makes, so a test
// can check that a restore was quiet or told the right reason.
class PaperJournalRestartShellTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        // The clock is set before the base builds its parts, so nothing made there reads another
        // time. TearDown puts it back to 0 last, for the same reason.
        setDepthClockMs(kRestartNowMs);
        StreamSourcesShellFixture::SetUp();
        store = &testing_support::journalTestStore();
    }
    void TearDown() override
    {
        // The recorder made in restartShell captures this fixture, so it is dropped while the
        // fixture still exists. The store is emptied too, because it is shared and its trips would
        // show up in the next test.
        ToastManager::instance().setRecorder({});
        store->clearTradesForTests();
        StreamSourcesShellFixture::TearDown();
        setDepthClockMs(0);
    }

    // A new shell on the same home, wired as the start-up wires it.
    void restartShell()
    {
        // Both resets come first because assigning the new shell directly would construct it while
        // the old one was still alive, and two shells would then share one saved book. The client
        // is made anew as well, since wirePrintConsumers below dereferences it after
        // giveShellItsSources has run.
        shell.reset();
        client.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The shell installs a recorder of its own.
        ToastManager::instance().setRecorder([this](int level, const QString& text) {
            if (level == ToastManager::Warning)
                warnings.append(text);
        });
        // The recorder has to be in place before this wiring. The saved book is read back in
        // wireJournalFollowUps, and a warning raised there would otherwise go to the shell's own
        // recorder and be missing from the list.
        giveShellItsSources();
        wirePrintConsumers(shell.get(), *client);
        wireContextKicks(shell.get());
        wireJournalFollowUps(shell.get());
    }

    // The name "paper" picks the futures book's file. A test that writes or reads the file itself
    // must use the same name as the engine's restoreState, or it would look at another book.
    static QString paperStatePath() { return PaperZorevavEngine::paperStatePath(QStringLiteral("paper")); }

    TradeStore* store = nullptr;
    QStringList warnings;
};

// Without a saved file the start-up must not create an empty engine. The null pointers are the
// sign of that, so code which runs after the start must be ready for a shell without a paper book.
TEST_F(PaperJournalRestartShellTest, NoSavedBookLeavesThePaperBookUnmade)
{
    restartShell();
    EXPECT_EQ(shell->paperEngine, nullptr);
    EXPECT_EQ(shell->orderState->optionsPaperEngine, nullptr);
}

TEST_F(PaperJournalRestartShellTest, ARestingOrderOfTheLastRunRestsAgainAndFillsFromPrints)
{
    giveShellItsSources();
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    // A buy of 2 at a limit of 4999.75. No print has come yet, so the order rests, and the
    // returned id is kept to prove later that the same order came back.
    const uint64_t id = book->placeOrder(QStringLiteral("ES"), true, 2, 4999.75, false, 0, 0, 0.25, 0);
    ASSERT_GT(id, 0u);
    // The save is forced here so that the file is there before the shell goes. The test then does
    // not depend on when the book would save by itself.
    book->flushState();
    ASSERT_TRUE(QFile::exists(paperStatePath()));

    restartShell();
    ASSERT_NE(shell->paperEngine, nullptr) << "a saved book is made at start-up";
    const QList<PaperOrder> orders = shell->paperEngine->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(orders.size(), 1);
    // The id must survive the restart. A restored order with a new id could no longer be found by
    // anything that remembered the old one.
    EXPECT_EQ(orders.first().id, id);
    EXPECT_TRUE(warnings.isEmpty());

    // The print at 4999.5 is one tick under the buy limit of 4999.75, so the order fills for its
    // full 2. It goes through the bus and not straight into the engine, which also proves that
    // restartShell connected the restored book to the prints.
    drainThroughBus({print("ES", 4999.5)});
    EXPECT_EQ(shell->paperEngine->positionFor(QStringLiteral("ES")).qty, 2);
    shell->paperEngine->flushState(); // the fill reaches the journal once the book holding it is on disk
    // The fill reached the journal as the paper book's trip.
    const TradeStore::OpenTrip* trip = store->openTrip(QStringLiteral("PAPER|ES"));
    // An open trip is looked up by account and symbol joined with a bar. The null check has to be
    // an ASSERT because the next line dereferences the pointer.
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->posQty, 2);
}

// A kill between the book's file and the journal: the start-up makes them agree, the
// journal's fills the record.
TEST_F(PaperJournalRestartShellTest, AtStartTheSavedBookAndTheJournalAreMadeToAgree)
{
    // The two cases are the two ways in which the files can differ after a kill. Either the book
    // has a fill that the journal lacks, and the journal must gain it, or the journal has a close
    // that the book lacks, and the book must go flat.
    for (const bool closeInJournal : {false, true}) {
        SCOPED_TRACE(closeInJournal ? "the journal holds the close" : "the journal lacks the entry");
        // The shell goes first, so no live book is left while the saved files and the trips are
        // removed. Each pass then starts from nothing, and the second one does not see the fills
        // of the first.
        shell.reset();
        testing_support::forgetSavedPaperBooks();
        store->clearTradesForTests();
        QList<PaperFill> fills;
        {
            // The last run: its book landed on disk, its journal never heard of the fill.
            PaperZorevavEngine lastRun;
            lastRun.restoreState(QStringLiteral("paper"));
            // The engine gets a last price before the order, so the market order fills at once and
            // the single fill expected below exists when the state is flushed. Nothing connects
            // this engine to the store, which is why the journal stays empty.
            testing_support::givePaperLast(lastRun, QStringLiteral("ES"), 5000.0);
            lastRun.placeOrder(QStringLiteral("ES"), true, 2, 0.0, true, 8, 4, 0.25, 0);
            lastRun.flushState();
            // The fills are copied out before the engine ends with its scope. The entry's key,
            // price and time are needed afterwards, to write the journal's side of the story and
            // to look the fill up again.
            fills = lastRun.recentFills();
        }
        ASSERT_EQ(fills.size(), 1);
        const PaperFill& entry = fills.first();
        if (closeInJournal) {
            // The buy carries the saved fill's own key, so the start-up can see that the journal
            // already holds it and need not add it again. The sell has a key the book does not
            // know. Together they give 2 - 2 = 0, a closed trip that the saved book still shows as
            // long 2.
            for (const bool buy : {true, false}) {
                ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), buy ? QStringLiteral("BUY") : QStringLiteral("SELL"),
                                              2, entry.price, 0.0, QString(), entry.price, QStringLiteral("PAPER"),
                                              entry.ms, QString(), buy ? entry.key : QStringLiteral("close"), 0,
                                              QString()));
            }
            // The close is on disk before the kill the restart stands for.
            store->flushWrites();
        }
        restartShell();
        ASSERT_NE(shell->paperEngine, nullptr);
        // The position is read after the restart has settled the difference. It is 0 when the
        // journal had the close, and 2 when the journal only lacked the entry.
        const PaperPosition held = shell->paperEngine->positionFor(QStringLiteral("ES"));
        const TradeStore::OpenTrip* trip = store->openTrip(QStringLiteral("PAPER|ES"));
        if (closeInJournal) {
            EXPECT_EQ(held.qty, 0) << "the journal closed it";
            EXPECT_TRUE(shell->paperEngine->ordersFor(QStringLiteral("ES")).isEmpty());
            // A closed trip is no longer an open one, so the look-up gives null. A trip here would
            // mean that the saved entry had been recorded a second time on top of the close.
            EXPECT_EQ(trip, nullptr);
        } else {
            EXPECT_EQ(held.qty, 2);
            ASSERT_NE(trip, nullptr) << "the saved fill reached the journal";
            EXPECT_EQ(trip->posQty, 2);
            // The quantity alone would also fit a fill recorded without its key. Finding the key
            // shows that the journal can recognise this fill again if the same saved book is read
            // once more.
            EXPECT_TRUE(store->holdsFillKey(QString(), entry.key));
        }
    }
}

TEST_F(PaperJournalRestartShellTest, ADamagedSavedBookIsSetAsideAndTheUserToldWhy)
{
    // No book has been saved in this test, so the folder may not exist yet, and opening the file
    // for writing would not create it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(paperStatePath()).absolutePath()));
    {
        QFile file(paperStatePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // This is valid JSON with the expected format name, so only the version number can be the
        // reason for the refusal. That is what lets the test pin the exact wording of the warning
        // below.
        file.write(R"({"fmt":"veltrane.paper.state","ver":2})");
    }
    restartShell();
    // A file that is present leads to an engine even when its content is refused, unlike the start
    // with no file at all. The engine must then be empty and hold nothing half read.
    ASSERT_NE(shell->paperEngine, nullptr);
    EXPECT_TRUE(shell->paperEngine->activeSymbols().isEmpty());
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Paper book — Saved paper state was not restored (saved by a different version "
                                                   "(file v2, this build reads v1)). The paper book started empty.")});
    // The refused file has to survive under another name, because the new empty book is saved at
    // the original path and would overwrite it.
    EXPECT_TRUE(QFile::exists(paperStatePath() + QStringLiteral(".rejected")));
}

TEST_F(PaperJournalRestartShellTest, OpenTripsAreMarkedAtTheRangeOfEachBatchOfTheirSymbol)
{
    restartShell();
    // One long ES at 5000 in the MANUAL account and one short NQ at 18000 in the SIM account. The
    // prints below move in favour of both, so it shows which accounts are marked.
    ASSERT_TRUE(store->recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                  QStringLiteral("MANUAL"), 1000, QString(), QString(), 1, QString()));
    ASSERT_TRUE(store->recordFill(QStringLiteral("NQ"), QStringLiteral("SELL"), 1, 18000.0, 0.0, QString(), 0.0,
                                  QStringLiteral("SIM"), 1000, QString(), QString(), 1, QString()));
    // The opening fills are told of first, once on disk.
    store->flushWrites();
    // The spy is made after the flush, so the updates for the two opening fills are not counted
    // among those caused by the prints.
    QSignalSpy updated(store, &TradeStore::tradeUpdated);

    // The ES prints name the contract ESZ6 while the trip is held under ES, so the marking has to
    // go by the root. CL has no trip and must change nothing.
    drainThroughBus({print("ESZ6", 5001.0), print("ESZ6", 5004.0), print("NQ", 17990.0), print("ESZ6", 4999.0),
                     print("ESZ6", 5002.0), print("CL", 70.0)});

    const TradeStore::OpenTrip* trip = store->openTrip(QStringLiteral("MANUAL|ES"));
    ASSERT_NE(trip, nullptr);
    // ES is worth 50 a point. From the entry at 5000 the high of 5004 gives 4 x 50 = 200, the low
    // of 4999 gives -50, and the last print of 5002 gives 100. Marking at the last print alone
    // would lose the two extremes.
    EXPECT_DOUBLE_EQ(trip->trade.mfe, 200.0) << "the batch's high";
    EXPECT_DOUBLE_EQ(trip->trade.mae, -50.0) << "the batch's low";
    EXPECT_DOUBLE_EQ(trip->trade.grossPnl, 100.0) << "the batch's last";
    EXPECT_EQ(updated.size(), 1) << "one update per trip and half second";
    const TradeStore::OpenTrip* simulated = store->openTrip(QStringLiteral("SIM|NQ"));
    ASSERT_NE(simulated, nullptr);
    // The short from 18000 would show a gain at 17990 if this path marked it. The zero proves that
    // trips of the SIM account are left alone.
    EXPECT_DOUBLE_EQ(simulated->trade.mfe, 0.0) << "the simulator's trips are marked by the replay window";
}

TEST_F(PaperJournalRestartShellTest, RestoredPaperPositionsFillThePositionsTableAndTheOpenPnl)
{
    // The table exists before the restore (a default dock) or is opened after it.
    for (const bool tableFirst : {true, false}) {
        SCOPED_TRACE(tableFirst ? "table before the restore" : "table after the restore");
        shell.reset();
        // A first start: no saved book and no paper trip in the journal.
        testing_support::forgetSavedPaperBooks();
        store->clearTradesForTests();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        holdPaperPosition(*book, QStringLiteral("ES"), 2, 5000.0);
        holdPaperPosition(*book, QStringLiteral("NQ"), -1, 18000.0);

        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // With the table first, the rows have to arrive while the book is being restored. With the
        // table last, it has to pick up a book that already holds its positions. Both ways must
        // end in the same two rows.
        if (tableFirst)
            shell->createPositionsDock();
        wireJournalFollowUps(shell.get());
        if (!tableFirst)
            shell->createPositionsDock();
        ASSERT_NE(shell->tradeDockState->positionsWindow, nullptr);
        PositionsModel* model = shell->tradeDockState->positionsWindow->model();
        // Exactly two rows: a position reported both by the restore and by the opening of the
        // table must not be listed twice.
        ASSERT_EQ(model->rowCount(), 2);
        const int es = model->rowForSymbol(QStringLiteral("ES"));
        const int nq = model->rowForSymbol(QStringLiteral("NQ"));
        ASSERT_GE(es, 0);
        ASSERT_GE(nq, 0);
        EXPECT_EQ(model->row(es).quantity, 2);
        EXPECT_DOUBLE_EQ(model->row(es).averagePrice, 5000.0);
        EXPECT_EQ(model->row(nq).quantity, -1);
        EXPECT_DOUBLE_EQ(model->row(nq).averagePrice, 18000.0);

        // The lockout's open P&L counts them: ES 2 x 10 points x 50, NQ 1 x 10 points x 20.
        model->markRow(es, 5010.0);
        model->markRow(nq, 17990.0);
        EXPECT_DOUBLE_EQ(shell->aggregateOpenPnl(), 1000.0 + 200.0);

        // A partial close leaves the rest of the long, not a short.
        holdPaperPosition(*shell->paperEngine, QStringLiteral("ES"), -1, 5010.0);
        // The helper trades the given quantity and does not set the position to it, so selling 1
        // out of a long 2 leaves 1.
        ASSERT_EQ(shell->paperEngine->positionFor(QStringLiteral("ES")).qty, 1);
        // The row is looked up again because the index found before the fill need not still belong
        // to ES.
        const int after = model->rowForSymbol(QStringLiteral("ES"));
        ASSERT_GE(after, 0);
        EXPECT_EQ(model->row(after).quantity, 1);
    }
}

TEST_F(PaperJournalRestartShellTest, ABookThatCannotBeSavedTellsTheUserWhereAndWhy)
{
    // A file where the state folder should be.
    const QString folder = QFileInfo(paperStatePath()).absolutePath();
    // Only the parent of the state folder is made. The folder's own path is then taken by a plain
    // file, so creating the folder must fail when the book is saved.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QStringList errors;
    ToastManager::instance().setRecorder([&errors](int level, const QString& text) {
        if (level == ToastManager::Error)
            errors.append(text);
    });
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    ASSERT_GT(book->placeOrder(QStringLiteral("ES"), true, 1, 4999.75, false, 0, 0, 0.25, 0), 0u);
    // Nothing asks for a save here. The book has to save by itself after the order, fail, and
    // report it, so the test waits for the toast.
    ASSERT_TRUE(testing_support::waitFor([&errors] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Paper book not saved — %1: cannot create the folder %2")
                                      .arg(paperStatePath(), folder)});
    EXPECT_EQ(book->ordersFor(QStringLiteral("ES")).size(), 1) << "the book in memory is kept";

    // The next change fails the same way: the user was told already.
    ASSERT_GT(book->placeOrder(QStringLiteral("ES"), true, 1, 4999.50, false, 0, 0, 0.25, 0), 0u);
    // The second save is forced and the pending events are run before counting. Without both, the
    // count of 1 could just mean that the second failure had not been reported yet.
    book->flushState();
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1) << "one toast for one lasting failure";
    // The blocking file is removed so that later tests can create the folder again.
    QFile::remove(folder);
}

TEST_F(PaperJournalRestartShellTest, WhyABookWasNotSavedReadsInTheLanguageShown)
{
    // The language holds for the whole process. The guard sets it back even when an ASSERT leaves
    // the test early, so later tests still read English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const QString folder = QFileInfo(paperStatePath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const auto removeBlocker = qScopeGuard([&folder] { QFile::remove(folder); });
    QStringList errors;
    ToastManager::instance().setRecorder([&errors](int level, const QString& text) {
        if (level == ToastManager::Error)
            errors.append(text);
    });
    // The expected reasons are written out here and not fetched through translate, so a missing
    // translation fails the test. The %1 is where the folder goes.
    const struct {
        const char* language;
        const char* reason;
    } cases[] = {
        {"de", "der Ordner %1 kann nicht angelegt werden"},
        {"ja", "フォルダー %1 を作成できません"},
        {"ar", "تعذّر إنشاء المجلد %1"},
    };
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    double price = 4999.75;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The obstacle stays the same for the three languages, yet each one must bring its own
        // toast. In the test before, nothing changed between the two saves and the second one
        // stayed quiet.
        setLanguage(QString::fromLatin1(c.language));
        // The list is emptied before the order, so the wait below cannot be satisfied by the toast
        // of the previous language.
        errors.clear();
        ASSERT_GT(book->placeOrder(QStringLiteral("ES"), true, 1, price, false, 0, 0, 0.25, 0), 0u);
        price -= 0.25;
        book->flushState();
        ASSERT_TRUE(testing_support::waitFor([&errors] { return !errors.isEmpty(); }));
        // The expected body is the file's path, a colon and the reason with the folder filled in.
        // The title is translated at this point, while the case's language is still set, and
        // recordText joins the two as the recorder receives them.
        const QString body = paperStatePath() + QStringLiteral(": ") + QString::fromUtf8(c.reason).arg(folder);
        EXPECT_EQ(errors, QStringList{ToastManager::recordText(translate(QStringLiteral("Paper book not saved")), body)});
    }
}

} // namespace
} // namespace veltrane
