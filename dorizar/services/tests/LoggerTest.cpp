/*
 * Drives the logger through its public calls and compares the file it writes, and at times the log
 * ring, with exact expected lines. A test usually calls initLogging, logs, and then flushes or
 * shuts down before it reads, because lines are queued for a writer thread. The fixture gives each
 * test its own home folder, a pinned clock and an empty ring, so whole lines and file sizes are
 * predictable. Rotation is tested by growing the log file to just below or at the limit instead of
 * logging megabytes.
 */
#include "services/Logger.h"

#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

using testing_support::splitLines;

using namespace testing_support;

// Shared by the whole process, so a test that reads it sets it to zero first.
std::atomic<int> formatCalls{0};

// Counts how often the front end formats it.
struct CountedArg {};

} // namespace
} // namespace veltrane

// A specialization of fmt::formatter has to stand outside namespace veltrane, which is why the
// namespaces are closed above and opened again below. Parsing of the format spec is inherited from
// the string_view formatter.
template <>
struct fmt::formatter<veltrane::CountedArg> : fmt::formatter<std::string_view> {
    auto format(veltrane::CountedArg, fmt::format_context& ctx) const
    {
        ++veltrane::formatCalls;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

namespace veltrane {
namespace {

// Stamp, blank, tag, blank, text, line feed.
constexpr int64_t kLineOverhead = 31;

// The tag is expected with its padding to five characters, as in "INFO ", because nothing is
// padded here.
std::string stamped(std::string_view tag, std::string_view text)
{
    return std::string(kPinnedStamp) + " " + std::string(tag) + " " + std::string(text);
}

// The line names the log's full path, so its text and its length change with HOME.
std::string openingText()
{
    return "logging initialized; file=" + logFilePath().toStdString();
}

// Gives an empty array when the file cannot be opened or the offset cannot be reached; a negative
// maxBytes reads to the end.
QByteArray readFrom(const QString& path, qint64 offset = 0, qint64 maxBytes = -1)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return maxBytes < 0 ? file.readAll() : file.read(maxBytes);
}

// Grows (sparsely) or creates the file, keeping what is in it.
void resizeFile(const QString& path, qint64 size)
{
    // QFile does not create missing folders, so they are made first. A failed ASSERT leaves only
    // this helper; the calling test runs on.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(size));
}

// Number 1 is the newest file moved aside and number 5 the oldest one kept.
QString rotated(int n)
{
    return logFilePath() + QLatin1Char('.') + QString::number(n);
}

// Members are built before SetUp runs and destroyed after TearDown, so the logger is already
// closed when HOME is put back and the temporary folder is removed.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useUtc();
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        // Both names are part of the folder Qt returns for the application's local data, so they
        // are set before a test asks for logFilePath().
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        pinnedMs = kPinnedMs;
        setLogClock(&pinnedNow);
        clearLogRing();
    }

    void TearDown() override
    {
        // Goes first, so that the closing line still gets the pinned time. Some tests have shut
        // down already, which makes this a second call in a row.
        shutdownLogging();
        setLogClock(nullptr);
        clearLogRing();
    }

    // Bytes of the opening line in this test's log folder.
    static int64_t openingLineBytes()
    {
        // The size is taken without a flush, which relies on the opening line being in the file
        // when initLogging returns. The folder is removed afterwards so that the calling test
        // starts without a log.
        initLogging();
        const int64_t bytes = QFileInfo(logFilePath()).size();
        shutdownLogging();
        QDir(QFileInfo(logFilePath()).path()).removeRecursively();
        return bytes;
    }

    // Has to stay the first member: home_ is initialized from its path, and members are destroyed
    // in reverse order, so HOME is restored before the folder goes.
    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/logtest-XXXXXX")};
    ScopedEnv home_{"HOME", temp_.path().toStdString()};
    // Unset for the test, so that a level from the developer's own shell has no effect and the
    // minimum is Info.
    ScopedEnv level_{"VELTRANE_LOG_LEVEL", std::nullopt};
};

TEST(LogLevelFromEnvTest, NamesAndAbbreviationsIgnoringCaseElseInfo)
{
    struct Case {
        std::optional<std::string> value;
        LogLevel expected;
    };
    // Blanks are not trimmed: " warn" is an unknown name and gives Info. The " info" row could not
    // show this by itself, since Info is the result either way.
    const Case cases[] = {
        {std::nullopt, LogLevel::Info}, {"", LogLevel::Info},        {"W", LogLevel::Warn},
        {"Warning", LogLevel::Warn},    {"WARN", LogLevel::Warn},    {" info", LogLevel::Info},
        {" warn", LogLevel::Info},      {"verbose", LogLevel::Info}, {"t", LogLevel::Trace},
        {"TRACE", LogLevel::Trace},     {"d", LogLevel::Debug},      {"Debug", LogLevel::Debug},
        {"i", LogLevel::Info},          {"e", LogLevel::Error},      {"error", LogLevel::Error},
        {"c", LogLevel::Crit},          {"crit", LogLevel::Crit},    {"Critical", LogLevel::Crit},
    };
    for (const Case& c : cases) {
        const ScopedEnv level("VELTRANE_LOG_LEVEL", c.value);
        EXPECT_EQ(logLevelFromEnv(), c.expected) << (c.value ? "'" + *c.value + "'" : "unset");
    }
}

TEST_F(LoggerTest, WritesOneStampedLinePerMessageWithItsLevelTag)
{
    const ScopedEnv level("VELTRANE_LOG_LEVEL", "trace");
    initLogging();
    logFormat(LogLevel::Info, "WsStreamClient: connected ({} symbols)", 2);
    for (int value = -1; value <= 6; ++value)
        logMessage(static_cast<LogLevel>(value), "level " + std::to_string(value));
    shutdownLogging();

    const std::vector<std::string> expected = {
        stamped("INFO ", openingText()),
        "2026-03-05T09:07:02.045 INFO  WsStreamClient: connected (2 symbols)",
        stamped("TRACE", "level 0"),
        stamped("DEBUG", "level 1"),
        stamped("INFO ", "level 2"),
        stamped("WARN ", "level 3"),
        stamped("ERROR", "level 4"),
        stamped("CRIT ", "level 5"),
        stamped("?????", "level 6"),
        stamped("INFO ", "logging shutting down"),
    };
    flushLogging();
    EXPECT_EQ(readFileLines(logFilePath()), expected);
}

TEST_F(LoggerTest, FormatFieldsFollowTheStandardSyntax)
{
    initLogging();
    logFormat(LogLevel::Info,
              "f0={:.0f} f1={:.1f} f2={:.2f} hex={:#010x} braces={{}} b={} c={} s={} v={} i={} u={} d={}", 2.6,
              0.26, 3.14159, 255u, true, 'x', "abc", std::string_view("sv"), INT64_MIN, UINT64_MAX, 7500.125);
    flushLogging();
    // Index 0 is the opening line, so the formatted message is at 1.
    EXPECT_EQ(readFileLines(logFilePath()).at(1),
              stamped("INFO ", "f0=3 f1=0.3 f2=3.14 hex=0x000000ff braces={} b=true c=x s=abc v=sv "
                               "i=-9223372036854775808 u=18446744073709551615 d=7500.125"));
}

TEST_F(LoggerTest, OnlyAcceptedMessagesAreFormattedWrittenAndRinged)
{
    // The opening and closing lines are expected although they are Info, so the minimum level does
    // not hold them back.
    const ScopedEnv level("VELTRANE_LOG_LEVEL", "error");
    formatCalls = 0;
    logFormat(LogLevel::Error, "{} before init", CountedArg{});
    logMessage(LogLevel::Crit, "sink before init");
    initLogging();
    logFormat(LogLevel::Info, "{} below the minimum", CountedArg{});
    logFormat(LogLevel::Error, "{} accepted", CountedArg{});
    shutdownLogging();
    logFormat(LogLevel::Error, "{} after shutdown", CountedArg{});
    logMessage(LogLevel::Crit, "sink after shutdown");

    // Of the four logFormat calls only the accepted one may format its argument; the ones before
    // init, below the minimum and after shutdown must return before that work is done.
    EXPECT_EQ(formatCalls.load(), 1);
    const std::vector<std::string> expected = {
        stamped("INFO ", openingText()),
        stamped("ERROR", "counted accepted"),
        stamped("INFO ", "logging shutting down"),
    };
    flushLogging();
    EXPECT_EQ(readFileLines(logFilePath()), expected);
    // The opening and closing lines bypass the ring.
    const LogRingRendering ring = renderLogRing();
    EXPECT_EQ(ring.records, 1);
    EXPECT_TRUE(ring.text.ends_with(" counted accepted\n")) << ring.text;
}

TEST_F(LoggerTest, FileAndRingBothGetTheRedactedSingleLineText)
{
    initLogging();
    logMessage(LogLevel::Info, "connect password=plover7quagmires");
    logMessage(LogLevel::Warn, "one\ntwo");

    flushLogging();
    const std::vector<std::string> lines = readFileLines(logFilePath());
    // The opening line and two messages: the line feed inside "one\ntwo" is written as a backslash
    // and an n, so it starts no new line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], stamped("INFO ", "connect password=<redacted:16>"));
    EXPECT_EQ(lines[2], stamped("WARN ", "one\\ntwo"));
    const std::string ring = renderLogRing().text;
    EXPECT_NE(ring.find(" connect password=<redacted:16>\n"), std::string::npos) << ring;
    EXPECT_EQ(ring.find("plover7quagmires"), std::string::npos) << ring;
}

TEST_F(LoggerTest, ControlCharactersOfAFieldAreEscapedSoNoFieldForgesALine)
{
    struct Case {
        const char* name;
        std::string field;
        const char* written;
    };
    // Some literals are split, as in "\x85" "forged", because a hex escape takes in every hex
    // digit that follows and would swallow the "f". The last row shows that other non-ASCII text
    // passes unchanged.
    const Case cases[] = {
        {"a line feed and a forged head", "k\n2026-03-05T09:07:02.045 ERROR forged", "k\\n2026-03-05T09:07:02.045 ERROR forged"},
        {"a carriage return", "k\rforged", "k\\rforged"},
        {"a tab and an escape", "k\t\x1b[2J", "k\\t\\x1b[2J"},
        {"a delete", "k\x7f", "k\\x7f"},
        {"a next-line character", "k\xc2\x85" "forged", "k\\u0085forged"},
        {"a line separator", "k\xe2\x80\xa8" "forged", "k\\u2028forged"},
        {"plain text and other non-ASCII", "kéy \xe2\x80\x94 ok", "kéy \xe2\x80\x94 ok"},
    };
    initLogging();
    for (const Case& c : cases)
        logFormat(LogLevel::Warn, "refused [{}]", c.field);
    flushLogging();

    const std::vector<std::string> lines = readFileLines(logFilePath());
    // One more than the cases, for the opening line. A field that broke out of its line would
    // raise the count.
    ASSERT_EQ(lines.size(), std::size(cases) + 1) << "one line per message";
    const std::string ring = renderLogRing().text;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string text = std::string("refused [") + cases[i].written + "]";
        EXPECT_EQ(lines[i + 1], stamped("WARN ", text));
        EXPECT_NE(ring.find(" " + text + "\n"), std::string::npos) << ring;
    }
}

TEST_F(LoggerTest, RotatesOnlyWhenTheLineWouldPassTenMebibytes)
{
    // Measured and not written as a number, because the opening line contains the path of this
    // run's temporary folder.
    const int64_t opening = openingLineBytes();
    struct Case {
        const char* name;
        int64_t lineBytes;
        bool rotates;
    };
    // The limit is 10,485,760 bytes and the file stands at 10,485,700, which leaves 60. A line of
    // 100 bytes would pass it and rotates; one of 60 fills it exactly and stays.
    const Case cases[] = {
        {"line that would pass the limit goes to a fresh file", 100, true},
        {"line that reaches the limit exactly stays", 60, false},
    };
    for (const Case& c : cases) {
        const QString path = logFilePath();
        // Restarting counts the existing file, so this sets bytesWritten to 10,485,700.
        resizeFile(path, 10'485'700 - opening);
        initLogging();
        // lineBytes is the length in the file, line feed included. The head and the line feed take
        // 31 bytes, so 100 leaves 69 letters and 60 leaves 29.
        const std::string text(static_cast<std::size_t>(c.lineBytes - kLineOverhead), 'z');
        logMessage(LogLevel::Info, text);

        if (c.rotates) {
            flushLogging();
            // The old file keeps its size, so no part of the new line was written to it before the
            // move.
            EXPECT_EQ(QFileInfo(rotated(1)).size(), 10'485'700) << c.name;
            flushLogging();
            EXPECT_EQ(readFileLines(path), std::vector<std::string>{stamped("INFO ", text)}) << c.name;
        } else {
            flushLogging();
            EXPECT_FALSE(QFileInfo::exists(rotated(1))) << c.name;
            flushLogging();
            EXPECT_EQ(QFileInfo(path).size(), kLogRotationBytes) << c.name;
        }
        // The logger is closed before its folder is removed, and the next case then starts with
        // neither a log nor a rotated file.
        shutdownLogging();
        QDir(QFileInfo(path).path()).removeRecursively();
    }
}

TEST_F(LoggerTest, OversizedLineIsWrittenWholeAsTheOnlyLineOfAFreshFile)
{
    initLogging();
    const int64_t opening = QFileInfo(logFilePath()).size();
    // 11 MiB of text, more than a file may hold, so no rotation can make room for it. It is
    // neither cut nor split.
    const std::string big(static_cast<std::size_t>(kLogRotationBytes + 1024 * 1024), 'y');
    logMessage(LogLevel::Info, big);

    flushLogging();
    // Only the opening line had been written, and it was moved aside to give the big line a file
    // of its own.
    EXPECT_EQ(QFileInfo(rotated(1)).size(), opening);
    EXPECT_EQ(QFileInfo(logFilePath()).size(), kLineOverhead + static_cast<int64_t>(big.size()));

    logMessage(LogLevel::Info, "after the big line");
    flushLogging();
    // The file is already past the limit, so the next short line rotates again and the big one
    // becomes number 1.
    EXPECT_EQ(QFileInfo(rotated(1)).size(), kLineOverhead + static_cast<int64_t>(big.size()));
    flushLogging();
    EXPECT_EQ(readFileLines(logFilePath()), std::vector<std::string>{stamped("INFO ", "after the big line")});
}

TEST_F(LoggerTest, SixRotationsKeepTheFiveNewestPredecessors)
{
    for (int generation = 0; generation <= 6; ++generation) {
        initLogging();
        logFormat(LogLevel::Info, "generation {}", generation);
        shutdownLogging();
        // Filling the file exactly to the limit makes the next run's opening line rotate it. Runs
        // 0 to 5 are filled, which gives six rotations.
        if (generation < 6)
            resizeFile(logFilePath(), kLogRotationBytes);
    }

    const QDir folder = QFileInfo(logFilePath()).dir();
    // Seven runs leave six files: generation 6 in the current one and 5 to 1 behind it. Generation
    // 0 would be number 6 and is gone.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
              (QStringList{"dorizar.log", "dorizar.log.1", "dorizar.log.2", "dorizar.log.3", "dorizar.log.4",
                           "dorizar.log.5"}));
    for (int n = 0; n <= 5; ++n) {
        const QString path = n == 0 ? logFilePath() : rotated(n);
        flushLogging();
        const std::vector<std::string> head = splitLines(readFrom(path, 0, 4096));
        ASSERT_GE(head.size(), 2u) << n;
        EXPECT_EQ(head[1], stamped("INFO ", "generation " + std::to_string(6 - n))) << n;
    }
}

TEST_F(LoggerTest, RestartAppendsToTheExistingFile)
{
    initLogging();
    logMessage(LogLevel::Info, "first run");
    shutdownLogging();
    initLogging();
    logMessage(LogLevel::Info, "second run");
    shutdownLogging();

    // Both runs end up in one file, each with its own opening and closing line, because the second
    // init appends.
    const std::vector<std::string> expected = {
        stamped("INFO ", openingText()), stamped("INFO ", "first run"),  stamped("INFO ", "logging shutting down"),
        stamped("INFO ", openingText()), stamped("INFO ", "second run"), stamped("INFO ", "logging shutting down"),
    };
    flushLogging();
    EXPECT_EQ(readFileLines(logFilePath()), expected);
}

TEST_F(LoggerTest, FileThatCannotBeMovedAsideKeepsReceivingLines)
{
    const QString path = logFilePath();
    // Non-empty folders in every numbered place make each rename of the rotation fail.
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(QDir().mkpath(rotated(n)));
        resizeFile(rotated(n) + QStringLiteral("/kept"), 1);
    }
    // The file is full before init, so the opening line is the first to ask for a rotation.
    resizeFile(path, kLogRotationBytes);

    initLogging();
    logMessage(LogLevel::Info, "still appending");
    logMessage(LogLevel::Info, "and again");

    flushLogging();
    // Reading from the old end skips the zero bytes used as filling and leaves just the lines of
    // this run.
    const std::vector<std::string> tail = splitLines(readFrom(path, kLogRotationBytes));
    const std::vector<std::string> expected = {
        stamped("INFO ", openingText()),
        stamped("INFO ", "still appending"),
        stamped("INFO ", "and again"),
    };
    EXPECT_EQ(tail, expected);
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(QFileInfo::exists(rotated(n) + QStringLiteral("/kept"))) << n;
    // Noted once, not retried at every line.
    const LogRingRendering ring = renderLogRing();
    // The note about the failed move and the two messages; the opening line does not go to the
    // ring. A note at each line would raise the count.
    EXPECT_EQ(ring.records, 3) << ring.text;
    EXPECT_NE(ring.text.find(" logger: rotation could not move dorizar.log aside; appending to it\n"),
              std::string::npos)
        << ring.text;
}

TEST_F(LoggerTest, FolderThatCannotBeCreatedLeavesTheLoggerClosedUntilALaterInit)
{
    // A plain file used as HOME: no folder can be made below it, so the log folder cannot be
    // created.
    const QString blocker = temp_.filePath(QStringLiteral("blocker"));
    resizeFile(blocker, 0);
    {
        const ScopedEnv home("HOME", blocker.toStdString());
        initLogging();
        logMessage(LogLevel::Error, "nowhere to go");
        // A message refused by a closed logger does not reach the ring either.
        EXPECT_EQ(renderLogRing().records, 0);
    }
    // The inner scope has put HOME back, so this init finds a place where it can create the
    // folder.
    initLogging();
    logMessage(LogLevel::Error, "written");
    flushLogging();
    EXPECT_EQ(readFileLines(logFilePath()).back(), stamped("ERROR", "written"));
}

TEST_F(LoggerTest, FileLivesUnderTheLocalDataFolderEvenWithANonAsciiHome)
{
    const QString home = temp_.filePath(QStringLiteral("Jürgen Ødegård"));
    ASSERT_TRUE(QDir().mkpath(home));
    const ScopedEnv homeEnv("HOME", home.toStdString());

    const QString path = logFilePath();
    EXPECT_EQ(path, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                        + QStringLiteral("/logs/dorizar.log"));
    EXPECT_TRUE(path.startsWith(home));

    initLogging();
    EXPECT_TRUE(QFileInfo(path).dir().exists()) << "the logger makes its folder";
    logMessage(LogLevel::Info, "hallo");
    shutdownLogging();
    EXPECT_EQ(readFileLines(path).at(1), stamped("INFO ", "hallo"));
}

// The writer thread has lines still queued when the process ends: a normal exit writes
// them, in order, without a shutdown.
TEST_F(LoggerTest, AtAnExitTheLinesStillQueuedReachTheFile)
{
    // The lines stay at or below 43 bytes each, about 2.1 MB in all, so no rotation splits them
    // over two files.
    constexpr int kLines = 50000;
    // The block runs in a child process. std::exit does not unwind the stack, so TearDown and the
    // fixture's destructors are skipped there, and the file is left for the parent to read.
    EXPECT_EXIT(
        {
            initLogging();
            for (int i = 0; i < kLines; ++i)
                logFormat(LogLevel::Info, "queued {}", i);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // No closing line is expected, since the child never calls shutdownLogging.
    std::vector<std::string> expected{stamped("INFO ", openingText())};
    for (int i = 0; i < kLines; ++i)
        expected.push_back(stamped("INFO ", "queued " + std::to_string(i)));
    EXPECT_EQ(readFileLines(logFilePath()), expected);
}

class LoggerConcurrencyTest : public LoggerTest {};

TEST_F(LoggerConcurrencyTest, LinesFromManyThreadsNeverInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 2000;
    initLogging();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i)
                logFormat(LogLevel::Info, "worker {} line {}", t, i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Shutting down writes every line still queued, with no flush asked for.
    shutdownLogging();

    const std::vector<std::string> lines = readFileLines(logFilePath());
    // 4 threads with 2000 lines each, plus the opening and the closing line: 8002.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach + 2));
    const std::regex workerLine(R"(2026-03-05T09:07:02\.045 INFO  worker (\d) line (\d+))");
    std::set<std::pair<int, int>> seen;
    // Skips the first and the last line, which are the logger's own. A line mixed from two threads
    // would not match the pattern as a whole.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, workerLine)) << lines[i];
        seen.emplace(std::stoi(match[1]), std::stoi(match[2]));
    }
    // 8000 distinct pairs in 8000 lines mean that none was lost and none was written twice.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLinesEach));
}

} // namespace
} // namespace veltrane
