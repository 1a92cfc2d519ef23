// The paper book and the journal under SIGKILL: a driver trades on paper with its journal
// and is killed at a seeded point of its fills, then started again in the same home, 100
// times. At every start the book's file holds every acknowledged fill; after the start's
// reconcile the book and the journal's paper trip agree, the journal holds each fill once,
// and what it holds are the first fills in the order they were booked. Seeded, so every
// run kills at the same points.

#include "TestPaths.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

constexpr int kKills = 100;
constexpr int kParallel = 4;
constexpr int kOps = 400;
// Kills fall on one of the first fill or acknowledgement lines of a run.
constexpr int kLatestKillLine = 60;

struct DriverRun {
    QList<QByteArray> lines;
    bool killed = false;
};

// One run in `home`, killed once it printed its `killAtLine`-th fill or ack line (never
// when 0). The lines it printed before it died count.
DriverRun runDriver(const QString& home, quint32 seed, int ops, int killAtLine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("VELTRANE_LOG_LEVEL"), QStringLiteral("info"));
    QProcess driver;
    driver.setProcessEnvironment(env);
    driver.start(testing_support::besideTestProgram(VELTRANE_PAPER_JOURNAL_KILL_DRIVER),
                 {QStringLiteral("trade"), QString::number(seed), QString::number(ops)});
    DriverRun run;
    if (!driver.waitForStarted(10'000)) {
        ADD_FAILURE() << "the driver did not start";
        return run;
    }
    QByteArray pending;
    int counted = 0;
    const auto takeLines = [&] {
        pending += driver.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            run.lines.append(line);
            const bool counts = line.startsWith("fill ") || line.startsWith("ack ");
            if (!run.killed && killAtLine > 0 && counts && ++counted == killAtLine) {
                driver.kill();
                run.killed = true;
            }
        }
    };
    while (!run.killed && driver.waitForReadyRead(30'000))
        takeLines();
    driver.waitForFinished(30'000);
    takeLines();
    if (!run.killed) {
        EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    }
    return run;
}

// What one home has seen: every fill booked in the book so far, in order, and the index of
// the newest one a run acknowledged or a restart brought back.
struct Ledger {
    struct Fill {
        QByteArray key;
        int qty = 0;
    };
    QList<Fill> fills;
    qsizetype mustHold = -1;
    int insideBooking = 0;
    int unsaid = 0;
    bool lastRunKilled = false;

    // A run killed in the instant after a step booked a fill, while its writer already had
    // the file on disk, never said that fill: the saved book's newest fills after the last
    // one said are that run's. Only right after the last said fill, and only after a kill.
    void takeUnsaidFills(const QList<Fill>& saved)
    {
        if (!lastRunKilled || fills.isEmpty())
            return;
        qsizetype lastSaid = saved.size() - 1;
        while (lastSaid >= 0 && saved.at(lastSaid).key != fills.last().key)
            --lastSaid;
        if (lastSaid < 0)
            return;
        for (qsizetype i = lastSaid + 1; i < saved.size(); ++i) {
            fills.append(saved.at(i));
            ++unsaid;
        }
    }

    // The book's file on its own, before the journal is asked: it holds every fill that
    // was acknowledged, and the position its fills give.
    void checkSavedBook(int savedQty, const QByteArray& newestSaved, const std::string& trial) const
    {
        qsizetype newest = -1;
        for (qsizetype i = fills.size() - 1; i >= 0 && newest < 0; --i)
            newest = fills.at(i).key == newestSaved ? i : -1;
        EXPECT_GE(newest, mustHold) << trial << ": the saved book is older than its last acknowledged fill";
        int net = 0;
        for (qsizetype i = 0; i <= newest; ++i)
            net += fills.at(i).qty;
        EXPECT_EQ(savedQty, net) << trial << ": the saved position is not the sum of its fills";
    }

    // The start report of a run against what the runs before it acknowledged.
    void checkStart(const DriverRun& run, const std::string& trial)
    {
        int bookQty = 0;
        int journalQty = 0;
        double bookAvg = 0.0;
        double journalAvg = 0.0;
        int savedQty = 0;
        QList<Fill> saved;
        QList<QByteArray> parts;
        QHash<QByteArray, int> heldQty; // by the fill's own key: a turning fill is held in two parts
        for (const QByteArray& line : run.lines) {
            if (line == "ready")
                break;
            const QList<QByteArray> fields = line.split(' ');
            if (fields.first() == "book" && fields.size() == 3) {
                bookQty = fields.at(1).toInt();
                bookAvg = fields.at(2).toDouble();
            } else if (fields.first() == "journal" && fields.size() == 3) {
                journalQty = fields.at(1).toInt();
                journalAvg = fields.at(2).toDouble();
            } else if (fields.first() == "saved" && fields.size() == 2) {
                savedQty = fields.at(1).toInt();
            } else if (fields.first() == "bkey" && fields.size() == 3) {
                saved.append(Fill{fields.at(1), fields.at(2).toInt()});
            } else if (fields.first() == "jkey" && fields.size() == 3) {
                parts.append(fields.at(1));
                heldQty[fields.at(1).split('/').first()] += fields.at(2).toInt();
            }
        }
        takeUnsaidFills(saved);
        checkSavedBook(savedQty, saved.isEmpty() ? QByteArray() : saved.last().key, trial);
        EXPECT_EQ(bookQty, journalQty) << trial << ": the book and the journal disagree";
        if (bookQty != 0 && bookQty == journalQty) {
            EXPECT_NEAR(bookAvg, journalAvg, 1e-6) << trial;
        }
        EXPECT_EQ(QSet<QByteArray>(parts.cbegin(), parts.cend()).size(), parts.size())
            << trial << ": a fill is in the journal twice";
        const qsizetype restored = heldQty.size();
        ASSERT_LE(restored, fills.size()) << trial << ": the journal holds a fill no run booked";
        EXPECT_GT(restored, mustHold) << trial << ": an acknowledged fill is gone";
        int net = 0;
        int wrong = 0;
        for (qsizetype i = 0; i < restored; ++i) {
            const Fill& fill = fills.at(i);
            net += fill.qty;
            wrong += heldQty.value(fill.key, 0) == fill.qty ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0) << trial << ": of the first " << restored
                            << " fills booked the journal lacks or changed " << wrong;
        EXPECT_EQ(journalQty, net) << trial << ": the position is not the sum of the fills held";
        // What was never on disk is gone for good; what came back must stay.
        fills.resize(restored);
        mustHold = restored - 1;
    }

    // The fills and acknowledgements after its start.
    void follow(const DriverRun& run)
    {
        bool started = false;
        QByteArray lastCounted;
        for (const QByteArray& line : run.lines) {
            started = started || line == "ready";
            if (!started)
                continue;
            const QList<QByteArray> fields = line.split(' ');
            if (fields.first() == "fill" && fields.size() == 3) {
                fills.append(Fill{fields.at(1), fields.at(2).toInt()});
                lastCounted = line;
            } else if (fields.first() == "ack" && fields.size() == 2) {
                for (qsizetype i = fills.size() - 1; i > mustHold; --i) {
                    if (fills.at(i).key == fields.at(1)) {
                        mustHold = i;
                        break;
                    }
                }
                lastCounted = line;
            }
        }
        // Killed between a fill and its being told: inside the booking.
        if (run.killed && lastCounted.startsWith("fill "))
            ++insideBooking;
        lastRunKilled = run.killed;
    }
};

TEST(PaperJournalKillTest, AfterEveryKillTheBookAndTheJournalAgreeAndHoldEveryAcknowledgedFill)
{
    QRandomGenerator random(20270102);
    std::vector<int> killLines;
    for (int i = 0; i < kKills; ++i)
        killLines.push_back(1 + int(random.bounded(kLatestKillLine)));
    std::atomic<int> killed{0};
    std::atomic<int> insideBooking{0};
    std::atomic<int> acknowledged{0};
    std::atomic<int> unsaid{0};
    std::vector<std::thread> workers;
    for (int worker = 0; worker < kParallel; ++worker) {
        workers.emplace_back([&, worker] {
            QTemporaryDir home(QDir::tempPath() + QStringLiteral("/paper-journal-kill-XXXXXX"));
            Ledger ledger;
            for (int trial = worker; trial < kKills; trial += kParallel) {
                const DriverRun run = runDriver(home.path(), quint32(trial + 1), kOps, killLines[std::size_t(trial)]);
                const std::string name = "trial " + std::to_string(trial);
                ledger.checkStart(run, name);
                ledger.follow(run);
                if (run.killed)
                    ++killed;
            }
            const DriverRun last = runDriver(home.path(), 0, 0, 0);
            ledger.checkStart(last, "the last start of worker " + std::to_string(worker));
            insideBooking += ledger.insideBooking;
            unsaid += ledger.unsaid;
            acknowledged += int(ledger.mustHold + 1);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(killed.load(), kKills) << "a run ended before its kill point";
    EXPECT_GT(insideBooking.load(), kKills / 10) << "too few kills came between a fill and its being told";
    EXPECT_GT(acknowledged.load(), kKills) << "the homes kept too few fills to show anything";
    std::fprintf(stderr,
                 "%d of %d kills came between a fill and its being told; %d fills held at the end, %d of them "
                 "saved before their run could say them\n",
                 insideBooking.load(), kKills, acknowledged.load(), unsaid.load());
}

} // namespace
} // namespace veltrane
