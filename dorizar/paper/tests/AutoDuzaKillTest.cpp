// The automated duza under SIGKILL: a driver program trades a day after another and is
// killed at a random moment once it told its first close; a second, undisturbed run loads
// the state file and reports its ledger, which holds every close the killed run told, and
// nothing the killed writes left stays beside it; and one that flattens its trade day after
// day, whose restored paper book holds the trade only with its stop and target. Seeded, so
// every run kills at the same offsets.

#include "KillDriverRun.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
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

constexpr int kDuzaDays = 60;
constexpr int kDuzaKills = 100;
constexpr int kDuzaParallel = 4;
constexpr int kFlattenDays = 6;
constexpr int kFlattenKills = 48;

using testing_support::KillDriverRun;
using testing_support::killedWriteLeftovers;
using testing_support::valuesOf;

// One run of the driver in `home`; killed `killAfterMs` after its "ready" unless negative.
KillDriverRun runDuzaDriver(const QString& home, const QStringList& args, int killAfterMs = -1)
{
    return testing_support::runKillDriverAtHome(VELTRANE_DUZA_KILL_DRIVER, home, args, killAfterMs);
}

// The copies a load sets aside when the state file does not parse.
QStringList unreadableCopies(const QString& home)
{
    QStringList found;
    QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String(".unreadable-")))
            found << path;
    }
    return found;
}

TEST(AutoDuzaKillTest, EveryToldCloseIsInTheLedgerTheNextStartLoads)
{
    const QStringList trade{QStringLiteral("trade"), QString::number(kDuzaDays)};
    QTemporaryDir calibration(QDir::tempPath() + QStringLiteral("/duza-kill-XXXXXX"));
    const KillDriverRun undisturbed = runDuzaDriver(calibration.path(), trade);
    ASSERT_EQ(valuesOf(undisturbed, "closed").size(), kDuzaDays);
    ASSERT_EQ(valuesOf(runDuzaDriver(calibration.path(), {QStringLiteral("check")}), "trade").size(), kDuzaDays);

    QRandomGenerator random(20270104);
    std::vector<int> delays;
    for (int i = 0; i < kDuzaKills; ++i)
        delays.push_back(int(random.bounded(int(undisturbed.afterReadyMs * 5 / 4) + 2)));
    std::atomic<int> killedWhileTrading{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kDuzaParallel; ++worker) {
        workers.emplace_back([&, worker] {
            for (int trial = worker; trial < kDuzaKills; trial += kDuzaParallel) {
                QTemporaryDir home(QDir::tempPath() + QStringLiteral("/duza-kill-XXXXXX"));
                const KillDriverRun killed = runDuzaDriver(home.path(), trade, delays[std::size_t(trial)]);
                const QList<QByteArray> told = valuesOf(killed, "closed");
                if (killed.killed && told.size() < kDuzaDays)
                    ++killedWhileTrading;
                const KillDriverRun check = runDuzaDriver(home.path(), {QStringLiteral("check")});
                const QList<QByteArray> ledger = valuesOf(check, "trade");
                for (const QByteArray& date : told)
                    EXPECT_TRUE(ledger.contains(date + " target"))
                        << "trial " << trial << ": the close told on " << date.toStdString() << " was lost";
                EXPECT_EQ(unreadableCopies(home.path()), QStringList()) << "trial " << trial;
                EXPECT_EQ(killedWriteLeftovers(home.path()), QStringList()) << "trial " << trial;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(killedWhileTrading.load(), 0) << "every kill came after the last day";
}

// Killed while it flattens day after day on a slow disk: the paper book the next start
// restores holds the duza's position only with its stop and target resting, and once the
// killed run told a close, no position at all; every told close is in the ledger.
TEST(AutoDuzaKillTest, TheRestoredBookNeverHoldsTheFlattenedTradeWithoutItsStopAndTarget)
{
    const QStringList flatten{QStringLiteral("flatten"), QString::number(kFlattenDays)};
    QTemporaryDir calibration(QDir::tempPath() + QStringLiteral("/duza-kill-XXXXXX"));
    const KillDriverRun undisturbed = runDuzaDriver(calibration.path(), flatten);
    ASSERT_EQ(valuesOf(undisturbed, "closed").size(), kFlattenDays);
    ASSERT_EQ(valuesOf(undisturbed, "entered").size(), kFlattenDays);
    ASSERT_EQ(valuesOf(runDuzaDriver(calibration.path(), {QStringLiteral("book")}), "book"),
              QList<QByteArray>{"0 0 0"});

    QRandomGenerator random(20270105);
    std::vector<int> delays;
    for (int i = 0; i < kFlattenKills; ++i)
        delays.push_back(int(random.bounded(int(undisturbed.afterReadyMs * 5 / 4) + 2)));
    std::atomic<int> killedWhileTrading{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kDuzaParallel; ++worker) {
        workers.emplace_back([&, worker] {
            for (int trial = worker; trial < kFlattenKills; trial += kDuzaParallel) {
                QTemporaryDir home(QDir::tempPath() + QStringLiteral("/duza-kill-XXXXXX"));
                const KillDriverRun killed = runDuzaDriver(home.path(), flatten, delays[std::size_t(trial)]);
                const QList<QByteArray> told = valuesOf(killed, "closed");
                if (killed.killed && told.size() < kFlattenDays)
                    ++killedWhileTrading;
                // The last thing the killed run told about its trades; a day it began may be
                // on disk before its entry is told.
                QByteArray lastTold;
                for (const QByteArray& line : killed.lines)
                    if (line.startsWith("closed ") || line.startsWith("entered ") || line.startsWith("session "))
                        lastTold = line;
                const KillDriverRun check = runDuzaDriver(home.path(), {QStringLiteral("book")});
                const QList<QByteArray> book = valuesOf(check, "book");
                ASSERT_EQ(book.size(), 1) << "trial " << trial;
                const QList<QByteArray> held = book.first().split(' ');
                ASSERT_EQ(held.size(), 3) << "trial " << trial;
                const int qty = held.at(0).toInt();
                if (qty != 0) {
                    EXPECT_EQ(held.at(1).toInt(), std::abs(qty))
                        << "trial " << trial << ": the position came back without its stop";
                    EXPECT_EQ(held.at(2).toInt(), std::abs(qty))
                        << "trial " << trial << ": the position came back without its target";
                }
                if (lastTold.startsWith("closed ")) {
                    EXPECT_EQ(qty, 0) << "trial " << trial << ": the told " << lastTold.toStdString()
                                      << " came back open";
                }
                const QList<QByteArray> ledger = valuesOf(check, "trade");
                for (const QByteArray& date : told)
                    EXPECT_TRUE(ledger.contains(date + " flat"))
                        << "trial " << trial << ": the close told on " << date.toStdString() << " was lost";
                EXPECT_EQ(killedWriteLeftovers(home.path()), QStringList()) << "trial " << trial;
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(killedWhileTrading.load(), 0) << "every kill came after the last day";
}

} // namespace
} // namespace veltrane
