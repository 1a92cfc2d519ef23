#include "selftest/LeakSoakMode.h"

#include "selftest/HarnessMeasures.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

// The other tests of this program free much memory before these run; given back as it is
// freed from the program's start, none of it is left for a leak to hide in.
const bool kFreedMemoryGivenBack = (giveFreedMemoryBackAtOnce(), true);

TEST(LeakSoakModeTest, RoundCountIsAnIntegerOfAtLeastFiftyElseFourHundred)
{
    const struct {
        const char* value;
        int rounds;
    } cases[] = {{"", 400}, {"1", 400}, {"49", 400}, {"50", 50}, {"1000", 1000}, {"12abc", 400}, {"-60", 400}};
    for (const auto& c : cases)
        EXPECT_EQ(leakSoakRounds(QString::fromLatin1(c.value)), c.rounds) << c.value;
}

// The soak of 50 rounds, run in a folder of its own: its failure count, what it printed and
// the lines of its result file.
struct SoakRun {
    int failures = -1;
    QByteArray printed;
    QByteArray result;
    QList<QByteArray> lines;
};

SoakRun runSoakInAFolderOfItsOwn()
{
    SoakRun run;
    const QTemporaryDir folder;
    const QString before = QDir::currentPath();
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        ADD_FAILURE() << "no folder to run the soak in";
        return run;
    }
    const CapturedStream out;
    run.failures = runLeakSoak(QStringLiteral("50"), out.file());
    QDir::setCurrent(before);
    run.printed = out.text();
    QFile file(QDir(folder.path()).filePath(QStringLiteral("leaksoak_result.txt")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no result file";
    run.result = file.readAll();
    run.lines = run.result.split('\n');
    return run;
}

// The result file holds every line; the summary reaches the error stream too, so a run whose
// file cannot be written still says what it found.
TEST(LeakSoakModeTest, ResultFileHoldsEveryLineAndTheSummaryIsPrinted)
{
    testing_support::panelTestApp();
    // A process that has run for a while holds freed memory its allocator would hand out
    // again: the deliberate leak must still show.
    {
        std::vector<std::unique_ptr<char[]>> freed;
        for (int i = 0; i < 64; ++i) {
            freed.push_back(std::make_unique<char[]>(633'600));
            std::memset(freed.back().get(), 1, 633'600);
        }
    }
    const SoakRun run = runSoakInAFolderOfItsOwn();
    EXPECT_EQ(run.failures, 0) << run.result.toStdString();
    EXPECT_EQ(run.printed, "leaksoak: ALL PASS (0 failure(s))\n");

    const QList<QByteArray>& lines = run.lines;
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("PASS L-B repaint/resize: base="));
    EXPECT_TRUE(lines[2].contains("(want LEAK-DETECTED)"));
    EXPECT_TRUE(lines[3].startsWith("PASS L-D snapshot-store LRU: keys=48 cap=48"));
    EXPECT_EQ(lines[4], "leaksoak: ALL PASS (0 failure(s))");
}

// Freed blocks among blocks still in use leave their allocator's segments partly used: what
// was freed stays committed for a while, and the deliberate leak could be handed it again
// without the process growing.
TEST(LeakSoakModeTest, ALeakShowsInAProcessHoldingFreedMemoryAmongLiveBlocks)
{
    testing_support::panelTestApp();
    constexpr int kBlocks = 160;
    constexpr std::size_t kBlockBytes = 633'600;
    std::vector<std::unique_ptr<char[]>> live;
    {
        std::vector<std::unique_ptr<char[]>> freed;
        for (int i = 0; i < kBlocks; ++i) {
            auto block = std::make_unique<char[]>(kBlockBytes);
            std::memset(block.get(), 1, kBlockBytes);
            (i % 8 == 0 ? live : freed).push_back(std::move(block));
        }
    }
    const SoakRun run = runSoakInAFolderOfItsOwn();
    ASSERT_GE(run.lines.size(), 3);
    EXPECT_TRUE(run.lines[2].startsWith("PASS L-C deliberate-leak")) << run.lines[2].toStdString();
    EXPECT_TRUE(run.lines[0].startsWith("PASS L-B")) << run.lines[0].toStdString();
}

} // namespace
} // namespace veltrane
