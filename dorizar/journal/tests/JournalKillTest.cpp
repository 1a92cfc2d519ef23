// The journal under SIGKILL: a driver program holds closes, replays the recovery file or
// seeds the default tags, and is killed at a random moment; a second, undisturbed run
// then reports what the store holds. Seeded, so every run kills at the same offsets.

#include "KillDriverRun.h"
#include "TestPaths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

constexpr int kHoldCount = 40;
constexpr int kTrials = 12;
constexpr int kParallel = 4;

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

    // Runs `trial` kTrials times, a few at once, each with its own kill delay: up to a
    // little past an undisturbed run, so kills land before, during and after the writes.
    void runTrials(qint64 undisturbedMs, const std::function<void(int trial, int killAfterMs)>& trial)
    {
        QRandomGenerator random(20261218);
        std::vector<int> delays;
        for (int i = 0; i < kTrials; ++i)
            delays.push_back(int(random.bounded(int(undisturbedMs * 5 / 4) + 2)));
        std::vector<std::thread> workers;
        for (int worker = 0; worker < kParallel; ++worker) {
            workers.emplace_back([&, worker] {
                for (int i = worker; i < kTrials; i += kParallel)
                    trial(i, delays[std::size_t(i)]);
            });
        }
        for (std::thread& worker : workers)
            worker.join();
    }
};

TEST_F(JournalKillTest, HeldClosesSurviveAKillAtAnyMoment)
{
    const QStringList hold{QStringLiteral("hold"), QString::number(kHoldCount)};
    Home calibration;
    const Run undisturbed = runDriver(calibration, hold);
    ASSERT_EQ(valuesOf(undisturbed, "held").size(), kHoldCount);

    runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        Home home;
        const Run killed = runDriver(home, hold, killAfterMs);
        const qsizetype acknowledged = valuesOf(killed, "held").size();
        const Run check = runDriver(home, {QStringLiteral("check")});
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
    });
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

    runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        Home home;
        prepare(home);
        runDriver(home, {QStringLiteral("replay")}, killAfterMs);
        const Run check = runDriver(home, {QStringLiteral("check")});
        const QHash<int, int> stored = storedCloses(check);
        EXPECT_EQ(stored.size(), kHoldCount) << "trial " << trial;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << "trial " << trial << ", close " << it.key();
        EXPECT_EQ(valueOf(check, "file"), 0) << "trial " << trial;
    });
}

TEST_F(JournalKillTest, AKilledSeedIsCompleteAfterTheNextOpen)
{
    Home calibration;
    const Run undisturbed = runDriver(calibration, {QStringLiteral("seed")});

    runTrials(undisturbed.afterReadyMs, [&](int trial, int killAfterMs) {
        Home home;
        runDriver(home, {QStringLiteral("seed")}, killAfterMs);
        const Run check = runDriver(home, {QStringLiteral("check")});
        EXPECT_EQ(valueOf(check, "tags"), 21) << "trial " << trial;
        EXPECT_EQ(valueOf(check, "groups"), 4) << "trial " << trial;
        EXPECT_EQ(valueOf(check, "mark"), 1) << "trial " << trial;
    });
}

} // namespace
} // namespace veltrane
