#include "services/StartupSampler.h"

#include "services/Logger.h"

#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;

const std::regex kSampleLine(R"(WARN  StartupSampler stack #([0-9]+): ((?:.+? <- )+))");
const std::regex kRankingLine(R"(WARN    ([0-9]+)x  (.+))");
const std::regex kSummaryLine(R"(WARN  StartupSampler: ([0-9]+) samples — top leaf frames:)");

int threadCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The log's lines without their time stamps.
std::vector<std::string> loggedLines()
{
    flushLogging();
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stamp = QByteArray(kPinnedStamp.data(), static_cast<qsizetype>(kPinnedStamp.size())) + ' ';
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(stamp))
            lines.push_back(line.mid(stamp.size()).toStdString());
    }
    return lines;
}

bool logHas(std::string_view text)
{
    for (const std::string& line : loggedLines()) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// A joined thread can stay listed under /proc for a moment after join returns, so a
// count is taken once it has held still for 100 ms.
int settledThreadCount()
{
    int count = threadCount();
    auto stableSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - stableSince < 100ms) {
        std::this_thread::sleep_for(5ms);
        const int now = threadCount();
        if (now != count) {
            count = now;
            stableSince = std::chrono::steady_clock::now();
        }
    }
    return count;
}

// Sleeps in short steps (so the sampler finds this thread in nanosleep) until `done`.
bool sleepUntil(const std::function<bool()>& done, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

class StartupSamplerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        setLogClock(&pinnedNow);
        initLogging();
    }

    void TearDown() override
    {
        shutdownLogging();
        setLogClock(nullptr);
    }

    QTemporaryDir temp_;
    ScopedEnv home_{"HOME", temp_.path().toStdString()};
    ScopedEnv level_{"VELTRANE_LOG_LEVEL", std::nullopt};
};

using StartupSamplerTest = StartupSamplerFixture;
using StartupSamplerConcurrencyTest = StartupSamplerFixture;

TEST_F(StartupSamplerTest, WithoutTheVariableNoThreadStartsAndNothingIsLogged)
{
    const ScopedEnv sample("VELTRANE_SAMPLE_STARTUP", std::nullopt);
    const int before = threadCount();
    startStartupSampler();
    EXPECT_EQ(threadCount(), before);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(logHas("StartupSampler"));
}

TEST_F(StartupSamplerConcurrencyTest, LogsTheFirstThreeAndEveryTwentyFifthStackThenTheLeafRanking)
{
    std::unique_ptr<StartupSampler> sampler = StartupSampler::forCurrentThread({130, 1ms});
    ASSERT_NE(sampler, nullptr);
    std::atomic<bool> finished{false};
    std::thread samplerThread([&] {
        sampler->run();
        finished = true;
    });
    const bool ended = sleepUntil([&] { return finished.load(); }, 60s);
    samplerThread.join();
    ASSERT_TRUE(ended);

    std::vector<int> sampleNumbers;
    std::vector<std::pair<int, std::string>> ranking;
    int summaries = 0;
    int taken = 0;
    std::smatch match;
    for (const std::string& line : loggedLines()) {
        if (std::regex_match(line, match, kSampleLine)) {
            sampleNumbers.push_back(std::stoi(match[1]));
            const std::string frames = match[2];
            // Demangled names hold '<' of their own, so frames are counted by separator.
            std::ptrdiff_t names = 0;
            for (std::size_t at = frames.find(" <- "); at != std::string::npos; at = frames.find(" <- ", at + 4))
                ++names;
            EXPECT_GE(names, 2) << "the raw stack holds words pointing into modules: " << line;
            EXPECT_LE(names, 12) << line;
        } else if (std::regex_match(line, match, kSummaryLine)) {
            ++summaries;
            taken = std::stoi(match[1]);
        } else if (std::regex_match(line, match, kRankingLine)) {
            ranking.emplace_back(std::stoi(match[1]), match[2]);
        }
    }
    EXPECT_EQ(summaries, 1);
    // A cycle whose sample could not be taken (the target busy in the kernel on a loaded
    // machine) is skipped and not counted; nearly all of them are taken.
    EXPECT_LE(taken, 130);
    EXPECT_GE(taken, 100);
    std::vector<int> expectedNumbers{1, 2, 3};
    for (int n = 25; n <= taken; n += 25)
        expectedNumbers.push_back(n);
    EXPECT_EQ(sampleNumbers, expectedNumbers);
    ASSERT_FALSE(ranking.empty());
    EXPECT_LE(ranking.size(), 25u);
    int total = 0;
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        total += ranking[i].first;
        if (i > 0) {
            EXPECT_LE(ranking[i].first, ranking[i - 1].first);
        }
    }
    EXPECT_LE(total, taken);
    // This thread spent the run sleeping, so that is where most samples found it.
    EXPECT_NE(ranking.front().second.find("nanosleep"), std::string::npos) << ranking.front().second;
}

TEST_F(StartupSamplerConcurrencyTest, TheVariableStartsOneDetachedSamplerPerProcess)
{
    const ScopedEnv sample("VELTRANE_SAMPLE_STARTUP", "1");
    // The first thread of a process makes ThreadSanitizer start a helper thread of its
    // own; it must not be counted as the sampler.
    std::thread([] {}).join();
    const int before = settledThreadCount();
    startStartupSampler({40, 1ms});
    EXPECT_EQ(threadCount(), before + 1);
    startStartupSampler({40, 1ms});
    EXPECT_EQ(threadCount(), before + 1);

    ASSERT_TRUE(sleepUntil([] { return logHas("StartupSampler: 40 samples — top leaf frames:"); }, 60s));
    EXPECT_TRUE(logHas("StartupSampler stack #25: "));
    EXPECT_TRUE(sleepUntil([&] { return threadCount() == before; }, 10s)) << "the sampler ends by itself";
}

} // namespace
} // namespace veltrane
