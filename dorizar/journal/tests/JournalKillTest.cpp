// The journal under SIGKILL: a driver program holds closes, replays the recovery file or
// seeds the default tags, and is killed at a random moment; a second, undisturbed run
// then reports what the store holds. Seeded, so every run kills at the same offsets; a
// test passes only once one of its kills is seen to have come inside the operation.

#include "KillDriverRun.h"
#include "TestPaths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

constexpr int kHoldCount = 40;
constexpr int kBurstTrips = 3000;
constexpr int kTrials = 12;
constexpr int kParallel = 4;
constexpr int kRounds = 12;

using testing_support::valuesOf;

class JournalKillTest : public ::testing::Test {
protected:
    // A home of its own: journal.db, the recovery file and the log land under it.
    struct Home {
        QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/journal-kill-XXXXXX")};
        QString dataDir() const
        {
            return dir.path() + QStringLiteral("/.qttest/share/Veltrane Zorevav/Veltrane Dorizar");
        }
        QString heldFile() const { return dataDir() + QStringLiteral("/journal-held-closes.json"); }
    };

    using Run = testing_support::KillDriverRun;

    static Run runDriver(const Home& home, const QStringList& args, int killAfterMs = -1)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.dir.path());
        env.insert(QStringLiteral("VELTRANE_LOG_LEVEL"), QStringLiteral("info"));
        return testing_support::runKillDriver(testing_support::besideTestProgram(VELTRANE_JOURNAL_KILL_DRIVER), env,
                                              args, killAfterMs);
    }

    // The run after a kill: what the killed writes left is gone once it has opened the journal.
    static Run checkAfterKill(const Home& home)
    {
        Run check = runDriver(home, {QStringLiteral("check")});
        EXPECT_EQ(testing_support::killedWriteLeftovers(home.dir.path()).join(u' ').toStdString(), std::string());
        return check;
    }

    static int valueOf(const Run& run, const QByteArray& key)
    {
        const QList<QByteArray> values = valuesOf(run, key);
        return values.size() == 1 ? values.first().toInt() : -1;
    }

    // Close i of the hold run, stored how many times.
    static QHash<int, int> storedCloses(const Run& check)
    {
        QHash<int, int> stored;
        for (const QByteArray& trade : valuesOf(check, "trade")) {
            const QList<QByteArray> parts = trade.split(' ');
            EXPECT_EQ(parts.value(0), QByteArray("KILL"));
            ++stored[int((parts.value(1).toLongLong() - 1'000'005) / 10)];
        }
        return stored;
    }

    // Runs `trial` in rounds of kTrials, a few at once, each with its own kill delay: up to a
    // little past an undisturbed run, so kills land before, during and after the writes; each
    // round reaches further, as runs side by side on a busy machine are slower than the lone
    // one that set the pace. `trial` says whether its kill provably came inside the
    // operation; rounds go on until one did, at most kRounds. How many did.
    int runTrials(qint64 undisturbedMs, const std::function<bool(int trial, int killAfterMs)>& trial)
    {
        QRandomGenerator random(20261218);
        std::atomic<int> inside = 0;
        for (int round = 0; round < kRounds && inside == 0; ++round) {
            std::vector<int> delays;
            for (int i = 0; i < kTrials; ++i)
                delays.push_back(int(random.bounded(int(undisturbedMs * (5 + round) / 4) + 2)));
            std::vector<std::thread> workers;
            for (int worker = 0; worker < kParallel; ++worker) {
                workers.emplace_back([&, worker] {
                    for (int i = worker; i < kTrials; i += kParallel)
                        inside += trial(round * kTrials + i, delays[std::size_t(i)]) ? 1 : 0;
                });
            }
            for (std::thread& worker : workers)
                worker.join();
        }
        return inside;
    }
};

TEST_F(JournalKillTest, HeldClosesSurviveAKillAtAnyMoment)
{
    const QStringList hold{QStringLiteral("hold"), QString::number(kHoldCount)};
    Home calibration;
    const Run undisturbed = runDriver(calibration, hold);
    ASSERT_EQ(valuesOf(undisturbed, "held").size(), kHoldCount);

    const int inside = runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        Home home;
        const Run killed = runDriver(home, hold, killAfterMs);
        const qsizetype acknowledged = valuesOf(killed, "held").size();
        const Run check = checkAfterKill(home);
        const QHash<int, int> stored = storedCloses(check);
        for (int i = 0; i < acknowledged; ++i)
            EXPECT_EQ(stored.value(i), 1) << "trial " << trial << ", close " << i << " of " << acknowledged;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            EXPECT_EQ(it.value(), 1) << "trial " << trial << ", close " << it.key() << " stored twice";
            // At most the one close being held when the kill came was not acknowledged yet.
            EXPECT_LE(it.key(), acknowledged) << "trial " << trial;
        }
        EXPECT_EQ(valueOf(check, "pending"), 0) << "trial " << trial;
        EXPECT_EQ(valueOf(check, "file"), 0) << "trial " << trial;
        return killed.killed && acknowledged > 0 && acknowledged < kHoldCount;
    });
    EXPECT_GT(inside, 0) << "every kill came before the first close was held or after the last";
}

// Closes the writer had committed form a prefix of the burst: a kill after the flush loses
// none, and no trip comes back open whose close is stored.
TEST_F(JournalKillTest, AKillAfterABurstLosesNoFlushedCloseAndRestoresNoClosedTrip)
{
    const QStringList burst{QStringLiteral("burst"), QString::number(kBurstTrips)};
    const auto closeIndex = [](const QByteArray& trade) {
        const QList<QByteArray> parts = trade.split(' ');
        EXPECT_EQ(parts.value(0), QByteArray("BURST"));
        return int((parts.value(1).toLongLong() - 3'000'005) / 10);
    };
    const auto openIndices = [](const Run& check) {
        std::vector<int> open;
        for (const QByteArray& trip : valuesOf(check, "open"))
            open.push_back(int((trip.split(' ').value(1).toLongLong() - 3'000'000) / 10));
        return open;
    };
    Home calibration;
    const Run undisturbed = runDriver(calibration, burst);
    ASSERT_EQ(valuesOf(undisturbed, "flushed").size(), 1);
    const Run calibrated = runDriver(calibration, {QStringLiteral("check")});
    ASSERT_EQ(valuesOf(calibrated, "trade").size(), kBurstTrips);
    ASSERT_EQ(openIndices(calibrated), std::vector<int>{kBurstTrips});

    const int inside = runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        Home home;
        const Run killed = runDriver(home, burst, killAfterMs);
        const bool recorded = valuesOf(killed, "recorded").size() == 1;
        const bool flushed = valuesOf(killed, "flushed").size() == 1;
        const Run check = checkAfterKill(home);
        QHash<int, int> stored;
        for (const QByteArray& trade : valuesOf(check, "trade"))
            ++stored[closeIndex(trade)];
        for (int i = 0; i < int(stored.size()); ++i)
            EXPECT_EQ(stored.value(i), 1) << "trial " << trial << ", close " << i << " of " << stored.size();
        if (flushed) {
            EXPECT_EQ(stored.size(), kBurstTrips) << "trial " << trial;
        }
        const std::vector<int> open = openIndices(check);
        EXPECT_LE(open.size(), 1u) << "trial " << trial;
        for (const int trip : open)
            EXPECT_EQ(trip, int(stored.size())) << "trial " << trial << ": the trip after the last stored close";
        EXPECT_EQ(valueOf(check, "pending"), 0) << "trial " << trial;
        return killed.killed && recorded && !flushed;
    });
    EXPECT_GT(inside, 0) << "every kill came before the burst was booked or after it was committed";
}

// A recording loop killed a hundred times: every trip the store told of is in the journal
// at the next start, once, and in the state told or a later one; a close told of never
// comes back open.
TEST_F(JournalKillTest, EveryTripTheRecordingLoopToldOfIsThereAfterAKillInTheStateItWasToldIn)
{
    constexpr int kKills = 100;
    constexpr qint64 kLoopOpenMs = 5'000'000;
    enum Told { Opened = 1, Updated = 2, Closed = 3 };
    QRandomGenerator random(20270102);
    std::vector<int> delays;
    for (int i = 0; i < kKills; ++i)
        delays.push_back(int(random.bounded(5, 60)));

    std::atomic<int> untoldOnDisk = 0;
    std::atomic<int> toldCloses = 0;
    const auto trial = [&](int kill) {
        Home home;
        const Run killed = runDriver(home, {QStringLiteral("loop")}, delays[std::size_t(kill)]);
        EXPECT_TRUE(killed.killed) << "kill " << kill;
        QHash<int, int> told;
        for (const auto& [word, state] : {std::pair{"opened", Opened}, {"updated", Updated}, {"closed", Closed}}) {
            for (const QByteArray& trip : valuesOf(killed, word))
                told[trip.toInt()] = std::max(told.value(trip.toInt()), int(state));
        }
        const Run check = checkAfterKill(home);
        QHash<int, int> stored;
        for (const QByteArray& trade : valuesOf(check, "trade"))
            ++stored[int((trade.split(' ').value(1).toLongLong() - 5 - kLoopOpenMs) / 10)];
        QHash<int, int> openQty;
        for (const QByteArray& trip : valuesOf(check, "open")) {
            const QList<QByteArray> parts = trip.split(' ');
            openQty.insert(int((parts.value(1).toLongLong() - kLoopOpenMs) / 10), parts.value(2).toInt());
        }
        for (auto it = told.cbegin(); it != told.cend(); ++it) {
            const int trip = it.key();
            if (it.value() == Closed) {
                ++toldCloses;
                EXPECT_EQ(stored.value(trip), 1) << "kill " << kill << ": closed trip " << trip;
                EXPECT_FALSE(openQty.contains(trip)) << "kill " << kill << ": closed trip " << trip << " came back open";
                continue;
            }
            EXPECT_EQ(stored.value(trip) + (openQty.contains(trip) ? 1 : 0), 1)
                << "kill " << kill << ": open trip " << trip;
            if (openQty.contains(trip)) {
                EXPECT_GE(openQty.value(trip), it.value()) << "kill " << kill << ": trip " << trip << " went back";
            }
        }
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            EXPECT_EQ(it.value(), 1) << "kill " << kill << ": trip " << it.key() << " stored twice";
            untoldOnDisk += told.value(it.key()) == Closed ? 0 : 1;
        }
        EXPECT_EQ(valueOf(check, "pending"), 0) << "kill " << kill;
    };
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kParallel; ++worker) {
        workers.emplace_back([&, worker] {
            for (int kill = worker; kill < kKills; kill += kParallel)
                trial(kill);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_GT(toldCloses, 0) << "no kill came after the loop had told of a close";
    // Committed and not told yet: kills that came between a commit and its telling.
    EXPECT_GT(untoldOnDisk, 0) << "no kill came inside the booking of a close";
}

TEST_F(JournalKillTest, AKilledReplayNeitherLosesNorRepeatsAClose)
{
    Home source;
    ASSERT_EQ(valuesOf(runDriver(source, {QStringLiteral("hold"), QString::number(kHoldCount)}), "held").size(),
              kHoldCount);
    QFile template_(source.heldFile());
    ASSERT_TRUE(template_.open(QIODevice::ReadOnly));
    const QByteArray held = template_.readAll();

    const auto prepare = [&held](const Home& home) {
        ASSERT_TRUE(QDir().mkpath(home.dataDir()));
        QFile file(home.heldFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(held), held.size());
    };
    Home calibration;
    prepare(calibration);
    const Run undisturbed = runDriver(calibration, {QStringLiteral("replay")});
    ASSERT_EQ(storedCloses(runDriver(calibration, {QStringLiteral("check")})).size(), kHoldCount);

    const int inside = runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        Home home;
        prepare(home);
        runDriver(home, {QStringLiteral("replay")}, killAfterMs);
        // Some closes stored and the file not yet shrunk: the kill came inside the replay.
        const Run left = runDriver(home, {QStringLiteral("left")});
        const int storedBefore = valueOf(left, "trades");
        const Run check = checkAfterKill(home);
        const QHash<int, int> stored = storedCloses(check);
        EXPECT_EQ(stored.size(), kHoldCount) << "trial " << trial;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << "trial " << trial << ", close " << it.key();
        EXPECT_EQ(valueOf(check, "file"), 0) << "trial " << trial;
        return valueOf(left, "file") == 1 && storedBefore > 0 && storedBefore < kHoldCount;
    });
    EXPECT_GT(inside, 0) << "every kill came before the replay stored a close or after it had finished";
}

TEST_F(JournalKillTest, AKilledSeedIsCompleteAfterTheNextOpen)
{
    Home calibration;
    const Run undisturbed = runDriver(calibration, {QStringLiteral("seed")});

    const int inside = runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        Home home;
        runDriver(home, {QStringLiteral("seed")}, killAfterMs);
        // The schema made and the seed's transaction not committed: the kill came inside the open.
        const Run left = runDriver(home, {QStringLiteral("left")});
        EXPECT_EQ(valueOf(left, "tags") > 0, valueOf(left, "mark") == 1) << "trial " << trial << ": a torn seed";
        const Run check = checkAfterKill(home);
        EXPECT_EQ(valueOf(check, "tags"), 21) << "trial " << trial;
        EXPECT_EQ(valueOf(check, "groups"), 4) << "trial " << trial;
        EXPECT_EQ(valueOf(check, "mark"), 1) << "trial " << trial;
        return valueOf(left, "schema") > 0 && valueOf(left, "mark") == 0;
    });
    EXPECT_GT(inside, 0) << "every kill came before the schema was made or after the seed was committed";
}

// A write of the recovery file a kill cut short at its rename left its temporary: the
// journal's opening removes it, whichever moments the kills above happened to hit.
TEST_F(JournalKillTest, TheJournalsOpeningRemovesTheRecoveryFilesTemporaries)
{
    Home home;
    ASSERT_TRUE(QDir().mkpath(home.dataDir()));
    const QString leftover = home.heldFile() + QStringLiteral(".QxZrWk");
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"v\":");
    file.close();
    checkAfterKill(home);
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

// Not a kill: an ordinary quit inside the delete's undo window.
TEST_F(JournalKillTest, ATradeDeletedJustBeforeQuittingIsGoneAtTheNextStart)
{
    Home home;
    const Run quit = runDriver(home, {QStringLiteral("delete")});
    ASSERT_TRUE(quit.lines.contains("done")) << "the driver quit by itself";
    const Run check = runDriver(home, {QStringLiteral("check")});
    EXPECT_TRUE(valuesOf(check, "trade").isEmpty()) << "the deleted trade came back";
}

// Whether a folder holds an entry whose name starts with `prefix`.
bool holdsEntryStarting(const QString& folder, const QString& prefix)
{
    return !QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
}

TEST_F(JournalKillTest, AKilledExportLeavesTheArchiveAtItsDestinationProvedAndTheBookWhole)
{
    constexpr int kBookTrades = 60;
    const auto prepared = [](const Home& home, const QString& destination) {
        runDriver(home, {QStringLiteral("book"), QString::number(kBookTrades), QStringLiteral("30")});
        return valuesOf(runDriver(home, {QStringLiteral("export"), destination, QStringLiteral("1")}), "exported").size();
    };
    const Home timing;
    const QString timingDestination = timing.dir.path() + QStringLiteral("/out/book.zip");
    ASSERT_EQ(prepared(timing, timingDestination), 1);
    const Run undisturbed = runDriver(timing, {QStringLiteral("export"), timingDestination, QStringLiteral("3")});
    ASSERT_EQ(valuesOf(undisturbed, "exported").size(), 3);

    const int inside = runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        const Home home;
        const QString destination = home.dir.path() + QStringLiteral("/out/book.zip");
        EXPECT_EQ(prepared(home, destination), 1) << "trial " << trial;
        const Run killed = runDriver(home, {QStringLiteral("export"), destination, QStringLiteral("3")}, killAfterMs);
        const bool midWrite = killed.killed && holdsEntryStarting(QFileInfo(destination).absolutePath(),
                                                                  QStringLiteral("book.zip.part-"));

        const Run archive = runDriver(home, {QStringLiteral("archive"), destination});
        EXPECT_EQ(valueOf(archive, "archive"), 1) << "trial " << trial << " killed after " << killAfterMs << " ms";
        EXPECT_EQ(valueOf(archive, "closed"), kBookTrades) << "trial " << trial;
        const Run left = runDriver(home, {QStringLiteral("left")});
        EXPECT_EQ(valueOf(left, "trades"), kBookTrades) << "trial " << trial;
        return midWrite;
    });
    EXPECT_GT(inside, 0) << "every kill came before an export began writing or after the last was in place";
}

TEST_F(JournalKillTest, AKilledRestoreLeavesEitherTheOldBookOrTheRestoredOneNeverNeither)
{
    constexpr int kOldTrades = 3;
    constexpr int kArchivedTrades = 200;
    const Home source;
    const QString archive = source.dir.path() + QStringLiteral("/restore-me.zip");
    runDriver(source, {QStringLiteral("book"), QString::number(kArchivedTrades), QString::number(kArchivedTrades)});
    ASSERT_EQ(valuesOf(runDriver(source, {QStringLiteral("export"), archive, QStringLiteral("1")}), "exported").size(), 1);

    const auto staged = [&archive](const Home& home) {
        runDriver(home, {QStringLiteral("book"), QString::number(kOldTrades), QStringLiteral("0")});
        return valueOf(runDriver(home, {QStringLiteral("stage"), archive}), "staged");
    };
    const Home timing;
    ASSERT_EQ(staged(timing), 1);
    const Run undisturbed = runDriver(timing, {QStringLiteral("apply")});
    ASSERT_EQ(valueOf(runDriver(timing, {QStringLiteral("left")}), "trades"), kArchivedTrades);

    const int inside = runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        const Home home;
        EXPECT_EQ(staged(home), 1) << "trial " << trial;
        const Run killed = runDriver(home, {QStringLiteral("apply")}, killAfterMs);
        const QString data = home.dataDir();
        const bool midSwap = killed.killed && holdsEntryStarting(data, QStringLiteral("journal.db.replaced-"))
                             && QFileInfo::exists(data + QStringLiteral("/journal-restore-pending"));

        // The next open finishes or abandons what the kill interrupted.
        runDriver(home, {QStringLiteral("apply")});
        const Run left = runDriver(home, {QStringLiteral("left")});
        const int trades = valueOf(left, "trades");
        const bool replaced = holdsEntryStarting(data, QStringLiteral("journal.db.replaced-"));
        EXPECT_EQ(trades, replaced ? kArchivedTrades : kOldTrades)
            << "trial " << trial << " killed after " << killAfterMs << " ms";
        EXPECT_GT(valueOf(left, "schema"), 0) << "trial " << trial;
        return midSwap;
    });
    EXPECT_GT(inside, 0) << "every kill came before the old book was set aside or after the staging was gone";
}

} // namespace
} // namespace veltrane
