// The book and study alert self-tests as the command line runs them: their lines, streams
// and failure counts.
#include "AlertStudyFixtures.h"

#include "alerts/AlertStudySelfTest.h"
#include "alerts/AlertableStudyOutputs.h"
#include "alerts/BookAlertSelfTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// Runs the two alert self-tests in process and reads back what they print. A temporary stream
// stands in for standard output or error; it goes to the self-test as a plain FILE pointer, and
// its text is then split into lines that the tests count by prefix and compare whole. The last two
// tests go below the printed report, to the reading builder and to the sweep over study outputs,
// and check the values and counters directly.
struct TempStream {
    TempStream() : file(std::tmpfile(), &std::fclose) {}
    // Can be called after the code under test has written: it starts from the top of the file and
    // reads to the end, so the result covers all output so far.
    std::vector<std::string> lines()
    {
        // The stream was last used for writing, and C allows a read after that only once it has
        // been flushed or repositioned.
        std::fflush(file.get());
        std::rewind(file.get());
        std::string text;
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
            text.append(buffer, read);
        std::vector<std::string> result;
        std::istringstream split(text);
        // getline drops the line break, and a final line break adds no empty entry, so 37 printed
        // lines give a vector of 37.
        for (std::string line; std::getline(split, line);)
            result.push_back(line);
        return result;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file;
};

size_t countStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t count = 0;
    // rfind with position 0 can match only at the very start, so a prefix found later in a line is
    // not counted.
    for (const std::string& line : lines)
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

TEST(AlertSelfTestModesTest, BookAlertSelfTestPassesAllThirtySixChecksOnStandardOutput)
{
    TempStream out;
    TempStream err;
    EXPECT_EQ(runBookAlertSelfTest(out.file.get(), err.file.get()), 0);
    const std::vector<std::string> lines = out.lines();
    // Stops the test on a mismatch, which keeps the index 35 below within bounds. The 37 lines are
    // 36 checks and the closing failure count.
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(countStartingWith(lines, "BOOKALERTTEST ok:   "), 36u);
    EXPECT_EQ(lines.front(), "BOOKALERTTEST ok:   first payload never fires (no before to report)");
    EXPECT_EQ(lines[35], "BOOKALERTTEST ok:   a price row's summary is unchanged");
    EXPECT_EQ(lines.back(), "BOOKALERTTEST: 0 failure(s)");
    EXPECT_TRUE(err.lines().empty());
}

TEST(AlertSelfTestModesTest, BookTestReadingsAreEsReceivedASecondLaterWithoutTheOtherLevels)
{
    const GammaReading reading = makeBookTestReading(1754500000000, 6350, 28.4, QStringLiteral("negative"));
    EXPECT_EQ(reading.symbol, QStringLiteral("ES"));
    EXPECT_EQ(reading.receivedMs, 1754500001000);
    EXPECT_EQ(reading.callWall, 6350);
    EXPECT_EQ(reading.zeroDteShare, 28.4);
    EXPECT_EQ(reading.regime, QStringLiteral("negative"));
    EXPECT_FALSE(reading.hasNetGamma);
    EXPECT_EQ(reading.putWall, 0);
    EXPECT_EQ(reading.zeroGamma, 0);
}

TEST(AlertSelfTestModesTest, StudySelfTestPassesEveryCheckAndReachesAnUndefinedLastValue)
{
    TempStream out;
    EXPECT_EQ(runAlertStudySelfTest(out.file.get()), 0);
    const std::vector<std::string> lines = out.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(countStartingWith(lines, "ALERTSTUDYTEST ok: "), 8u);
    EXPECT_EQ(countStartingWith(lines, "ALERTSTUDYTEST FAIL"), 0u);
    EXPECT_EQ(countStartingWith(lines, "ALERTSTUDYTEST ok: real-output match [rsi] expected="), 1u);
    EXPECT_EQ(lines.back(), "ALERTSTUDYTEST: 0 failure(s)");
}

TEST(AlertSelfTestModesTest, GapSweepCountsEveryOutputAndRefusesTheOneUndefinedAtTheLastBar)
{
    test::registerAlertTestStudies();
    const std::vector<studies::Bar> bars = alertSelfTestBars();
    size_t listed = 0;
    // Counts only outputs from outside the test studies, so the expectation follows the registry
    // instead of a fixed number.
    for (const AlertableStudyOutput& output : alertableStudyOutputs())
        listed += output.typeId.startsWith(QLatin1String("test.alert.")) ? 0 : 1;
    TempStream out;
    StudyGapSweep sweep;
    sweepStudyOutputGaps(bars, "full", sweep, out.file.get());
    // The test studies add four outputs; their "gap" series is NaN at the last bar only.
    EXPECT_EQ(size_t(sweep.swept), listed + 4);
    // A lower bound, because the "gap" series accounts for one undefined output and other
    // registered studies may add more. Undefined outputs are not failures.
    EXPECT_GE(sweep.undefined, 1);
    EXPECT_EQ(sweep.failures, 0);
    EXPECT_TRUE(out.lines().empty());
}

} // namespace
} // namespace veltrane
