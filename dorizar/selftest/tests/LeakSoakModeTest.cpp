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
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const CapturedStream out;
    const int failures = runLeakSoak(QStringLiteral("50"), out.file());
    QDir::setCurrent(before);
    QFile file(QDir(folder.path()).filePath(QStringLiteral("leaksoak_result.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray result = file.readAll();
    EXPECT_EQ(failures, 0) << result.toStdString();
    EXPECT_EQ(out.text(), "leaksoak: ALL PASS (0 failure(s))\n");

    const QList<QByteArray> lines = result.split('\n');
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
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const CapturedStream out;
    runLeakSoak(QStringLiteral("50"), out.file());
    QDir::setCurrent(before);
    QFile file(QDir(folder.path()).filePath(QStringLiteral("leaksoak_result.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith("PASS L-C deliberate-leak")) << lines[2].toStdString();
    EXPECT_TRUE(lines[0].startsWith("PASS L-B")) << lines[0].toStdString();
}

} // namespace
} // namespace veltrane
