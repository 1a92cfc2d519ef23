// The paper book under SIGKILL: a driver program trades entries with brackets and is
// killed at a random moment once its file holds a position; a second, undisturbed run
// restores the saved book and reports every position with its protection, and nothing the
// killed writes left stays beside it. Seeded, so every run kills at the same offsets.

#include "KillDriverRun.h"
#include "TestPaths.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

// Checks that a book saved by a killed process comes back whole. Each test first lets the driver
// run to its end in a scratch home, and the length of that run sets the range of kill delays. Four
// threads then share out the trials: a trial starts the driver in a fresh home, kills it after its
// delay, and runs "check" in that same home to print what was restored. The printed lines are
// compared with the rule under test. Atomic counters, read after the threads are joined, prove
// that some kills landed in the middle of the work.
constexpr int kEntries = 120;
constexpr int kKills = 100;
constexpr int kParallel = 4;

using testing_support::KillDriverRun;
using testing_support::killedWriteLeftovers;
using testing_support::valuesOf;

// One run of the driver in `home`; killed `killAfterMs` after its "ready" unless negative.
KillDriverRun runPaperDriver(const QString& home, const QStringList& args, int killAfterMs = -1)
{
    return testing_support::runKillDriverAtHome(VELTRANE_PAPER_KILL_DRIVER, home, args, killAfterMs);
}

TEST(PaperKillTest, EveryRestoredPositionCarriesItsStopAndTarget)
{
    const QStringList trade{QStringLiteral("trade"), QString::number(kEntries)};
    // The calibration has a home of its own, so its finished book can't be restored by a trial.
    QTemporaryDir calibration(QDir::tempPath() + QStringLiteral("/paper-kill-XXXXXX"));
    const KillDriverRun undisturbed = runPaperDriver(calibration.path(), trade);
    // A short calibration run would give a wrong time span for the kills, so the test stops here.
    ASSERT_EQ(valuesOf(undisturbed, "entry").size(), kEntries);
    // Two of every three entries stay open.
    ASSERT_EQ(valuesOf(runPaperDriver(calibration.path(), {QStringLiteral("check")}), "book").size(),
              kEntries * 2 / 3);

    QRandomGenerator random(20261219);
    std::vector<int> delays;
    // With 800 ms measured, bounded(1002) yields 0 to 1001 ms: the extra quarter lets some kills
    // fall after the last entry, and the 2 keeps the bound above zero for a run of 0 ms. All
    // delays are drawn before a thread starts, so the generator needs no lock and the threads just
    // read the vector.
    for (int i = 0; i < kKills; ++i)
        delays.push_back(int(random.bounded(int(undisturbed.afterReadyMs * 5 / 4) + 2)));
    std::atomic<int> restoredPositions{0};
    std::atomic<int> killedWhileTrading{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kParallel; ++worker) {
        // The worker number is captured by value because the loop changes it while the threads
        // run; the rest is captured by reference and outlives them through the joins below.
        workers.emplace_back([&, worker] {
            // Worker 1 takes trials 1, 5, 9 up to 97, so no two threads share a trial and no queue
            // is needed.
            for (int trial = worker; trial < kKills; trial += kParallel) {
                QTemporaryDir home(QDir::tempPath() + QStringLiteral("/paper-kill-XXXXXX"));
                const KillDriverRun killed = runPaperDriver(home.path(), trade, delays[std::size_t(trial)]);
                // A kill that came after all 120 entries were reported proves nothing about a
                // half-done write and isn't counted.
                if (killed.killed && valuesOf(killed, "entry").size() < kEntries)
                    ++killedWhileTrading;
                // The same home as the killed run: this start has to restore whatever that run
                // left on disk.
                const KillDriverRun check = runPaperDriver(home.path(), {QStringLiteral("check")});
                EXPECT_TRUE(valuesOf(check, "rejected").isEmpty()) << "trial " << trial;
                EXPECT_EQ(killedWriteLeftovers(home.path()), QStringList()) << "trial " << trial;
                for (const QByteArray& book : valuesOf(check, "book")) {
                    const QList<QByteArray> fields = book.split(' ');
                    // A failed ASSERT returns from this lambda, which ends the remaining trials of
                    // this thread while the others go on.
                    ASSERT_EQ(fields.size(), 4) << book.toStdString();
                    // The position is signed, the protection quantities are not: a short of 2 has
                    // to read "-2 2 2" after the symbol.
                    const int held = std::abs(fields.at(1).toInt());
                    if (held == 0) {
                        EXPECT_EQ(fields.at(2).toInt() + fields.at(3).toInt(), 0)
                            << "trial " << trial << ": protection without a position, " << book.toStdString();
                        continue;
                    }
                    ++restoredPositions;
                    EXPECT_EQ(fields.at(2).toInt(), held) << "trial " << trial << ": stop, " << book.toStdString();
                    EXPECT_EQ(fields.at(3).toInt(), held) << "trial " << trial << ": target, " << book.toStdString();
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // Without this the loop over the books could pass by finding nothing to check.
    EXPECT_GT(restoredPositions.load(), kKills) << "most kills left positions to restore";
    EXPECT_GT(killedWhileTrading.load(), 0) << "every kill came after the last entry";
}

TEST(PaperKillTest, ACancelToldIsNeverUndoneByAKill)
{
    constexpr int kCancels = 60;
    constexpr int kCancelKills = 40;
    const QStringList cancel{QStringLiteral("cancel"), QString::number(kCancels)};
    QTemporaryDir calibration(QDir::tempPath() + QStringLiteral("/paper-kill-XXXXXX"));
    const KillDriverRun undisturbed = runPaperDriver(calibration.path(), cancel);
    ASSERT_EQ(valuesOf(undisturbed, "cancelled").size(), kCancels);
    // A full run leaves no order, so an order restored in a trial is one whose cancel was not
    // finished.
    ASSERT_TRUE(valuesOf(runPaperDriver(calibration.path(), {QStringLiteral("check")}), "order").isEmpty());

    QRandomGenerator random(20270103);
    std::vector<int> delays;
    for (int i = 0; i < kCancelKills; ++i)
        delays.push_back(int(random.bounded(int(undisturbed.afterReadyMs) + 2)));
    std::atomic<int> killedWhileCancelling{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kParallel; ++worker) {
        workers.emplace_back([&, worker] {
            for (int trial = worker; trial < kCancelKills; trial += kParallel) {
                QTemporaryDir home(QDir::tempPath() + QStringLiteral("/paper-kill-XXXXXX"));
                const KillDriverRun killed = runPaperDriver(home.path(), cancel, delays[std::size_t(trial)]);
                // Just the cancels reported before the kill are binding. An order whose cancel was
                // still under way may come back or stay away, and both pass.
                const QList<QByteArray> cancelled = valuesOf(killed, "cancelled");
                if (killed.killed && cancelled.size() < kCancels)
                    ++killedWhileCancelling;
                const KillDriverRun check = runPaperDriver(home.path(), {QStringLiteral("check")});
                EXPECT_TRUE(valuesOf(check, "rejected").isEmpty()) << "trial " << trial;
                EXPECT_EQ(killedWriteLeftovers(home.path()), QStringList()) << "trial " << trial;
                // Whole lines are compared, so the driver has to name an order the same way under
                // "order" and "cancelled".
                for (const QByteArray& back : valuesOf(check, "order"))
                    EXPECT_FALSE(cancelled.contains(back))
                        << "trial " << trial << ": the cancelled order on " << back.toStdString() << " came back";
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(killedWhileCancelling.load(), 0) << "every kill came after the last cancel";
}

// The lockout cuts an exit larger than the position by a cancel and a new order: a kill
// never restores the position without an exit.
TEST(PaperKillTest, ACutExitIsNeverLostByAKill)
{
    constexpr int kCuts = 60;
    constexpr int kCutKills = 40;
    const QStringList cut{QStringLiteral("cut"), QString::number(kCuts)};
    QTemporaryDir calibration(QDir::tempPath() + QStringLiteral("/paper-kill-XXXXXX"));
    const KillDriverRun undisturbed = runPaperDriver(calibration.path(), cut);
    ASSERT_EQ(valuesOf(undisturbed, "cut").size(), kCuts);
    const QList<QByteArray> cutBack = valuesOf(runPaperDriver(calibration.path(), {QStringLiteral("check")}), "exit");
    ASSERT_EQ(cutBack.size(), kCuts);
    // The last two fields are the position and its exit quantity: one contract held, one contract
    // to close it.
    for (const QByteArray& exit : cutBack)
        ASSERT_TRUE(exit.endsWith(" 1 1")) << exit.toStdString();

    QRandomGenerator random(20270104);
    std::vector<int> delays;
    for (int i = 0; i < kCutKills; ++i)
        delays.push_back(int(random.bounded(int(undisturbed.afterReadyMs) + 2)));
    std::atomic<int> killedWhileCutting{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kParallel; ++worker) {
        workers.emplace_back([&, worker] {
            for (int trial = worker; trial < kCutKills; trial += kParallel) {
                QTemporaryDir home(QDir::tempPath() + QStringLiteral("/paper-kill-XXXXXX"));
                const KillDriverRun killed = runPaperDriver(home.path(), cut, delays[std::size_t(trial)]);
                if (killed.killed && valuesOf(killed, "cut").size() < kCuts)
                    ++killedWhileCutting;
                const KillDriverRun check = runPaperDriver(home.path(), {QStringLiteral("check")});
                EXPECT_TRUE(valuesOf(check, "rejected").isEmpty()) << "trial " << trial;
                EXPECT_EQ(killedWriteLeftovers(home.path()), QStringList()) << "trial " << trial;
                for (const QByteArray& exit : valuesOf(check, "exit")) {
                    const QList<QByteArray> fields = exit.split(' ');
                    ASSERT_EQ(fields.size(), 3) << exit.toStdString();
                    // A flat position needs no exit. For a held one the test asks for at least 1,
                    // not exactly 1, because a kill before the cut rightly restores the larger
                    // exit.
                    if (fields.at(1).toInt() != 0)
                        EXPECT_GE(fields.at(2).toInt(), 1)
                            << "trial " << trial << ": a position came back without its exit, " << exit.toStdString();
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(killedWhileCutting.load(), 0) << "every kill came after the last cut";
}

} // namespace
} // namespace veltrane
