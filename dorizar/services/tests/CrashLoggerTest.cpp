/*
 * Checks crash capture from the outside: a gtest death-test child starts logging, installs the
 * crash logger and then faults, terminates or sends a Qt message, while the parent reads what was
 * left on disk. Parent and child share a home folder through an environment variable and a pinned
 * clock, so the parent knows the report and dump names beforehand. The parent splits the report
 * file into reports and compares them line by line, along with the log file and the dump folder.
 * The last tests stay in one process and call the header writer, the address description and the
 * Qt message route directly, without installing the crash logger.
 */
#include "services/CrashLogger.h"

#include "services/CrashDumpStore.h"
#include "services/Logger.h"

#include "LogTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::splitLines;

using namespace testing_support;

// The parent's temporary home, handed to the death-test child (which runs the test again
// from the start in a fresh process).
constexpr const char* kHomeVariable = "DORIZAR_CRASH_TEST_HOME";
// The report name stops at whole seconds and the dump name goes on to milliseconds (045). Under
// the pinned clock each child therefore writes to these same two names.
constexpr std::string_view kReportName = "crash-2026-03-05T09-07-02.log";
constexpr std::string_view kDumpName = "crash-2026-03-05T09-07-02-045.dmp";
constexpr std::string_view kFirstLine = "Veltrane Dorizar crash report";
constexpr std::string_view kHarnessLine = "harness: offscreen/qa (not uploaded)";
constexpr std::string_view kRule = "----------------------------------------";
constexpr std::string_view kNotInModule = " (NOT in any module - heap/stack execution, likely a freed object's vtable)";
constexpr std::string_view kBeforeFault = "about to fault";
// A page the execute case maps without execute permission and calls into.
constexpr uintptr_t kDataPage = 0x200000000000;

// ---- faults ------------------------------------------------------------------------

volatile int* volatile gNull = nullptr;
// The pointers themselves are volatile, not just the ints behind them. The compiler has to load
// them at run time and cannot see a constant bad address and drop or replace the access.
volatile int* volatile gLowAddress = reinterpret_cast<volatile int*>(0x10);
// Volatile operands keep the compiler from working out 7 / 0 itself, so the division is really
// executed.
volatile int gSeven = 7;
volatile int gZero = 0;
// Stays true throughout. Being volatile, it leaves the recursion an exit the compiler must believe
// in, so the function cannot be treated as endless.
volatile bool gKeepRecursing = true;

// noinline, here and on the other fault functions, keeps the faulting instruction in a function of
// its own instead of merging it into the test body.
[[gnu::noinline]] void readAddressZero()
{
    const int value = *gNull;
    (void)value;
}

[[gnu::noinline]] void writeLowAddress()
{
    *gLowAddress = 1;
}

[[gnu::noinline]] void callIntoDataPage()
{
    // MAP_FIXED_NOREPLACE asks for exactly this address but fails if something is mapped there
    // already, where plain MAP_FIXED would silently replace it. The fixed address lets the test
    // spell out the expected report lines.
    void* page = mmap(reinterpret_cast<void*>(kDataPage), 4096, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // Covers MAP_FAILED as well as a kernel that takes the address as a mere hint. Exit code 3 is
    // not a death by signal, so the case fails visibly instead of faulting somewhere else.
    if (page != reinterpret_cast<void*>(kDataPage))
        _exit(3);
    // The page is readable and writable but not executable, so the instruction fetch itself
    // faults. The fault address and the instruction address are then both kDataPage.
    reinterpret_cast<void (*)()>(page)();
}

[[gnu::noinline]] void divideByZero()
{
    const volatile int result = gSeven / gZero;
    (void)result;
}

[[gnu::noinline]] void readPastMappedFile()
{
    // A writable array, because mkstemp puts the chosen name over the X characters.
    char name[] = "/tmp/crashbus-XXXXXX";
    const int fd = mkstemp(name);
    // The name goes at once, but the open descriptor keeps the file alive, so nothing is left in
    // /tmp after the child is killed.
    unlink(name);
    // The file is still empty, so the whole mapped page lies past its end. The mapping succeeds,
    // and the first read from it raises SIGBUS rather than SIGSEGV.
    const auto* bytes = static_cast<volatile const char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    const char value = bytes[0];
    (void)value;
}

[[gnu::noinline]] void trap()
{
    __builtin_trap();
}

[[gnu::noinline]] int recurseUntilOverflow(int depth)
{
    // Makes every frame at least 512 bytes, so an 8 MiB stack, for example, is used up in fewer
    // than 16384 calls. Volatile keeps the array from being optimised away.
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (!gKeepRecursing)
        return pad[0];
    // The addition after the call needs this frame's pad, so the compiler cannot turn the
    // recursion into a loop that would never use up the stack.
    return recurseUntilOverflow(depth + 1) + pad[0];
}

[[gnu::noinline]] void throwRuntimeError(const std::string& message)
{
    throw std::runtime_error(message);
}

[[gnu::noinline]] void throwInt()
{
    throw 7;
}

// An exception leaving a noexcept function makes the runtime call std::terminate while that
// exception is still the current one. That is how the terminate cases get an exception in flight
// without touching the test framework's own catch blocks.
void escapeNoexcept(const std::function<void()>& thrower) noexcept
{
    thrower();
}

// Deadlocks a crash handler that reads the clock after the fault, like a fault inside
// the logger's lock would.
pthread_mutex_t gHeldByFaultingThread = PTHREAD_MUTEX_INITIALIZER;
// Off until the test raises it, so the clock works normally during start-up and blocks just for
// reads made after that.
std::atomic<bool> gClockBlocks{false};

// Stands in for pinnedNow. Once the flag is up, a read on the thread that already holds the mutex
// waits for itself forever, since a default mutex is not recursive.
std::chrono::system_clock::time_point blockingClock() noexcept
{
    if (gClockBlocks.load())
        pthread_mutex_lock(&gHeldByFaultingThread);
    return pinnedNow();
}

// ---- reading reports ---------------------------------------------------------------

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as empty. The callers then see zero reports
    // or zero lines, and it is their size checks that fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The reports of one file, each as its lines.
std::vector<std::vector<std::string>> splitReports(const QByteArray& bytes)
{
    std::vector<std::vector<std::string>> reports;
    for (const std::string& line : splitLines(bytes)) {
        // The fixed first line is the only separator between appended reports. Lines ahead of the
        // first one belong to no report and are dropped.
        if (line == kFirstLine)
            reports.emplace_back();
        if (!reports.empty())
            reports.back().push_back(line);
    }
    return reports;
}

// Finds the first line that starts with the prefix, which must match from column 0. Nothing found
// gives nullopt, which some tests expect, for instance where a report must have no dump line.
std::optional<std::size_t> indexOf(const std::vector<std::string>& lines, std::string_view prefix)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with(prefix))
            return i;
    }
    return std::nullopt;
}

std::vector<std::string> frameLines(const std::vector<std::string>& report)
{
    std::vector<std::string> frames;
    for (const std::string& line : report) {
        // Stack frames are told apart by two blanks and a hash, as in "  #00 ".
        if (line.starts_with("  #"))
            frames.push_back(line);
    }
    return frames;
}

bool contains(const std::vector<std::string>& lines, std::string_view wanted)
{
    return std::any_of(lines.begin(), lines.end(),
                       [wanted](const std::string& line) { return line.find(wanted) != std::string::npos; });
}

// Pads to sixteen upper-case digits: 0x200000000000 becomes 0x0000200000000000. The access
// violation line prints the same address unpadded, so the two forms are not interchangeable in
// expectations.
std::string hexAddress(uintptr_t address)
{
    return fmt::format("0x{:016X}", address);
}

// Gives parent and child the same home, clock, application name and version. SetUp runs in both
// processes, since the child starts the test over, and takes a different branch in each.
class CrashLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The threadsafe style starts the test executable afresh for each child instead of just
        // forking, so the child begins without the parent's threads and handlers.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        useUtc();
        // Set means this is the child. It adopts the parent's folder and leaves temp_ empty, so it
        // neither makes nor deletes a folder of its own and its files land where the parent looks.
        if (const char* inherited = std::getenv(kHomeVariable)) {
            home_ = inherited;
        } else {
            temp_.emplace();
            ASSERT_TRUE(temp_->isValid());
            home_ = temp_->path().toStdString();
            childHome_.emplace(kHomeVariable, home_);
        }
        homeEnv_.emplace("HOME", home_);
        // Test mode moves Qt's standard paths below .qttest in HOME. The names set next become
        // part of those paths, so they must be in place before anything asks for a log or crash
        // folder.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
        // Pinned to 2026-03-05T09:07:02.045 in UTC, the moment spelled out in the expected names
        // and lines. The ring is emptied because records of an earlier test in this process would
        // otherwise still be in it.
        setLogClock(&pinnedNow);
        clearLogRing();
    }

    void TearDown() override
    {
        // Logging stops first, while the pinned clock is still set, and only then is the clock
        // handed back.
        shutdownLogging();
        setLogClock(nullptr);
        // If the variable were still set when the next test starts, its SetUp would take the
        // parent for a child.
        childHome_.reset();
    }

    // What the death-test child does before its fault.
    static void startCrashCapture()
    {
        // Logging comes up first, so the installation message reaches both log and ring. The
        // marker goes last, which makes it the newest record and lets the tests look for it at the
        // very end of the report.
        initLogging();
        installCrashLogger();
        logMessage(LogLevel::Info, kBeforeFault);
    }

    static QString reportPath() { return crashLogDir() + QLatin1Char('/') + QString::fromUtf8(kReportName); }
    // The dump folder is a sibling of the crash log folder, reached through its parent.
    static QString dumpFolder() { return crashLogDir() + QStringLiteral("/../crashdumps"); }

    static std::vector<std::vector<std::string>> reports() { return splitReports(readFile(reportPath())); }
    static std::vector<std::string> logLines()
    {
        flushLogging();
        return splitLines(readFile(logFilePath()));
    }

    // Reports are appended to a file whose name does not change under the pinned clock. Without
    // this clean-up a table-driven test would count the reports of its earlier cases too.
    static void removeReports()
    {
        QFile::remove(reportPath());
        QDir(dumpFolder()).removeRecursively();
    }

    // The seven header lines of a report from this fixture's child.
    static void expectHeader(const std::vector<std::string>& report, const std::string& reason, bool harness = true)
    {
        // A failed ASSERT here leaves just this helper, not the calling test. It guards the fixed
        // indices below: seven lines with the harness line, six without it.
        ASSERT_GE(report.size(), harness ? 7u : 6u);
        EXPECT_EQ(report[0], kFirstLine);
        EXPECT_EQ(report[1], "timestamp: 2026-03-05T09:07:02");
        EXPECT_TRUE(std::regex_match(report[2], std::regex("pid: [0-9]+  tid: [0-9]+"))) << report[2];
        EXPECT_EQ(report[3], "app version: 9.8.7");
        EXPECT_EQ(report[4], "reason: " + reason);
        if (harness) {
            EXPECT_EQ(report[5], kHarnessLine);
        }
        // Without the harness line the rule moves up from index 6 to index 5.
        EXPECT_EQ(report[harness ? 6 : 5], kRule);
    }

    std::string home_;
    // Declared before the environment members, so it is destroyed after them: members go in
    // reverse order. Empty in the child.
    std::optional<QTemporaryDir> temp_;
    std::optional<ScopedEnv> homeEnv_;
    // The home the death-test children take: they run the test again from its start.
    std::optional<ScopedEnv> childHome_;
    // Set for the whole fixture and inherited by the children, which is why expectHeader expects
    // the harness line by default.
    ScopedEnv platform_{"QT_QPA_PLATFORM", "offscreen"};
    ScopedEnv level_{"VELTRANE_LOG_LEVEL", std::nullopt};
};

TEST_F(CrashLoggerTest, FatalSignalsLeaveAReportWithReasonFaultStackDumpAndLogRing)
{
    struct Case {
        const char* name;
        void (*fault)();
        int signal;
        std::string reasonPrefix;
        std::string accessViolation; // empty: no such line
        std::string firstFrame;      // empty: not checked
    };
    // The module offset changes with every build, so these expectations stop at "+0x" and are
    // compared as prefixes.
    const std::string inTests = "fatal signal SIGSEGV (11) at dorizar_services_tests+0x";
    const std::string dataPage = hexAddress(kDataPage) + std::string(kNotInModule);
    // The data page case is the one with a fully known address, so it alone names its first frame.
    // The signals that are not SIGSEGV expect no access violation line.
    const Case cases[] = {
        {"read of address 0", &readAddressZero, SIGSEGV, inTests, "access violation: READ of 0x0", ""},
        {"write of address 0x10", &writeLowAddress, SIGSEGV, inTests, "access violation: WRITE of 0x10", ""},
        {"call into a data page", &callIntoDataPage, SIGSEGV, "fatal signal SIGSEGV (11) at " + dataPage,
         "access violation: EXECUTE(DEP) of 0x200000000000", "  #00 " + dataPage},
        {"integer division by zero", &divideByZero, SIGFPE, "fatal signal SIGFPE (8) at dorizar_services_tests+0x",
         "", ""},
        {"read past a mapped file", &readPastMappedFile, SIGBUS,
         "fatal signal SIGBUS (7) at dorizar_services_tests+0x", "", ""},
        {"trap instruction", &trap, SIGILL, "fatal signal SIGILL (4) at dorizar_services_tests+0x", "", ""},
        {"abort", [] { std::abort(); }, SIGABRT, "fatal signal SIGABRT (6) at libc.so.6+0x", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeReports();
        // The block runs in the child, and the parent waits and checks how it ended. Dying by the
        // original signal shows that the capture did not swallow the fault or turn it into a
        // normal exit.
        EXPECT_EXIT(
            {
                startCrashCapture();
                c.fault();
            },
            ::testing::KilledBySignal(c.signal), "");

        const std::vector<std::vector<std::string>> all = reports();
        // EXPECT with continue, not ASSERT: a child runs the loop from the start and skips the
        // death tests of earlier cases, so it finds no report for them. An ASSERT would end the
        // test there, before the child reached its own case.
        EXPECT_EQ(all.size(), 1u);
        if (all.size() != 1)
            continue;
        const std::vector<std::string>& report = all.front();
        EXPECT_TRUE(report.at(4).starts_with("reason: " + c.reasonPrefix)) << report.at(4);
        // Cuts off "reason: ", which is 8 characters. What remains, offset included, is reused for
        // the first frame and the log line.
        const std::string reason = report.at(4).substr(8);
        expectHeader(report, reason);

        // After the header: the access-violation line when there is one, then the stack.
        std::size_t next = 7;
        if (!c.accessViolation.empty()) {
            // Moves next from 7 to 8, so the later index checks hold with and without this line.
            EXPECT_EQ(report.at(next++), c.accessViolation);
        }
        EXPECT_EQ(report.at(next), "stack trace (up to 32 frames):");
        const std::vector<std::string> frames = frameLines(report);
        ASSERT_FALSE(frames.empty());
        // The faulting instruction heads the stack, not the handler.
        if (!c.firstFrame.empty()) {
            EXPECT_EQ(frames.front(), c.firstFrame);
        } else if (reason.find(" at dorizar_services_tests+") != std::string::npos) {
            // Takes the text after " at " (4 characters): a reason ending in "at
            // dorizar_services_tests+0x1a2b" demands "  #00 dorizar_services_tests+0x1a2b" as
            // first frame. The abort case, whose reason names libc, matches neither branch and is
            // not checked.
            EXPECT_EQ(frames.front(), "  #00 " + reason.substr(reason.find(" at ") + 4));
        }

        const std::optional<std::size_t> dumpLine = indexOf(report, "minidump: ");
        ASSERT_TRUE(dumpLine.has_value());
        // Nothing may stand between the last frame and the dump line. With an access violation
        // line the stack title is at 8, so five frames fill 9 to 13 and the dump line must be at
        // 14.
        EXPECT_EQ(*dumpLine, next + 1 + frames.size());
        EXPECT_TRUE(report[*dumpLine].starts_with("minidump: crashdumps/" + std::string(kDumpName) + " ("))
            << report[*dumpLine];
        EXPECT_TRUE(std::regex_match(report.at(*dumpLine + 1),
                                     std::regex(R"(log ring \([0-9]+ records, 0 lost to torn writes\):)")))
            << report.at(*dumpLine + 1);
        EXPECT_TRUE(contains(report, "crash logger installed"));
        EXPECT_TRUE(report.back().ends_with(kBeforeFault)) << report.back();

        // The dump holds the report up to its own line.
        QByteArray before;
        // Rebuilds the bytes before the dump line, giving back to each line the line feed that
        // splitting removed. The dump must match them byte for byte.
        for (std::size_t i = 0; i < *dumpLine; ++i)
            before += QByteArray::fromStdString(report[i]) + '\n';
        EXPECT_EQ(readFile(dumpFolder() + QLatin1Char('/') + QString::fromUtf8(kDumpName)), before);
        EXPECT_EQ(logLines().back(), "2026-03-05T09:07:02.045 CRIT  crash: " + reason);
    }
}

TEST_F(CrashLoggerTest, StackOverflowSkipsTheModuleLookUpAndTheRingAndCutsTheStackAtThirtyTwoFrames)
{
    EXPECT_EXIT(
        {
            startCrashCapture();
            recurseUntilOverflow(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "");

    const std::vector<std::vector<std::string>> all = reports();
    ASSERT_EQ(all.size(), 1u);
    const std::vector<std::string>& report = all.front();
    ASSERT_GE(report.size(), 8u);
    // A bare 16-digit address with no module name: this is the skipped look-up of the test's name.
    EXPECT_TRUE(std::regex_match(report[4], std::regex("reason: fatal signal SIGSEGV \\(11\\) stack overflow at "
                                                       "0x[0-9A-F]{16}")))
        << report[4];
    expectHeader(report, report[4].substr(8));
    EXPECT_EQ(report[7], "stack trace (up to 32 frames):");
    const std::vector<std::string> frames = frameLines(report);
    ASSERT_EQ(frames.size(), 32u);
    EXPECT_TRUE(frames.back().starts_with("  #31 ")) << frames.back();
    // Seven header lines and the stack title fill 0 to 7 and the 32 frames fill 8 to 39. That puts
    // the dump line at 40, the ring line at 41 and the total at 42.
    EXPECT_TRUE(report.at(8 + 32).starts_with("minidump: crashdumps/")) << report.at(8 + 32);
    EXPECT_EQ(report.at(9 + 32), "log ring: skipped (stack overflow - rendering it needs stack we do not have)");
    EXPECT_EQ(report.size(), 10u + 32u);
}

TEST_F(CrashLoggerTest, TerminateReportsTheExceptionInFlightOnceAndAborts)
{
    struct Case {
        const char* name;
        std::function<void()> end;
        std::string reason;
    };
    const std::string longMessage(600, 'm');
    // The prefix is 25 characters and counts towards the 511 a reason may have, so 486 of the 600
    // letters survive in the long case.
    const std::string prefix = "uncaught std::exception: ";
    // Control bytes turn into one blank each, including a trailing one: "feed\ndied\x7f" is
    // reported as "feed died " with the blank at the end.
    const Case cases[] = {
        {"standard exception", [] { escapeNoexcept([] { throwRuntimeError("feed died"); }); },
         prefix + "feed died"},
        {"line feed inside the message", [] { escapeNoexcept([] { throwRuntimeError("feed\ndied\x7f"); }); },
         prefix + "feed died "},
        {"message longer than a reason", [&] { escapeNoexcept([&] { throwRuntimeError(longMessage); }); },
         prefix + longMessage.substr(0, 511 - prefix.size())},
        {"non-standard exception", [] { escapeNoexcept(&throwInt); }, "uncaught non-std exception"},
        {"direct call", [] { std::terminate(); }, "std::terminate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeReports();
        EXPECT_EXIT(
            {
                startCrashCapture();
                c.end();
            },
            ::testing::KilledBySignal(SIGABRT), "");

        // One report: the SIGABRT of abort() adds none.
        const std::vector<std::vector<std::string>> all = reports();
        // No ASSERT here either, so that a child can pass over the earlier cases and reach its
        // own.
        EXPECT_EQ(all.size(), 1u);
        if (all.size() != 1)
            continue;
        const std::vector<std::string>& report = all.front();
        expectHeader(report, c.reason);
        EXPECT_EQ(report.at(7), "stack trace (up to 32 frames):");
        EXPECT_FALSE(frameLines(report).empty());
        // Terminate reports carry a stack and the ring but no dump line, unlike those of fatal
        // signals.
        EXPECT_FALSE(indexOf(report, "minidump: ").has_value());
        EXPECT_TRUE(indexOf(report, "log ring (").has_value());
        EXPECT_TRUE(report.back().ends_with(kBeforeFault)) << report.back();
        EXPECT_EQ(logLines().back(), "2026-03-05T09:07:02.045 CRIT  crash: " + c.reason);
    }
}

TEST_F(CrashLoggerTest, QtCriticalMessagesAppendHeaderOnlyReportsAndTheProgramGoesOn)
{
    EXPECT_EXIT(
        {
            startCrashCapture();
            QMessageLogger("feed.cpp", 42, nullptr).critical("stale %s", "ESZ6");
            QMessageLogger(nullptr, 0, nullptr).critical("second");
            flushLogging();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::vector<std::string>> all = reports();
    // Both messages land in one file because the clock does not move. Seven lines each means the
    // header alone, with no stack, dump or ring.
    ASSERT_EQ(all.size(), 2u);
    expectHeader(all[0], "qCritical: [Qt][feed.cpp:42] stale ESZ6");
    EXPECT_EQ(all[0].size(), 7u);
    expectHeader(all[1], "qCritical: [Qt][<unknown>:0] second");
    EXPECT_EQ(all[1].size(), 7u);
    EXPECT_TRUE(contains(logLines(), "CRIT  [Qt][feed.cpp:42] stale ESZ6"));
}

TEST_F(CrashLoggerTest, QtFatalMessageEndsTheProcessAfterAFullReport)
{
    EXPECT_EXIT(
        {
            startCrashCapture();
            QMessageLogger("feed.cpp", 7, nullptr).fatal("gone");
        },
        ::testing::KilledBySignal(SIGABRT), "");

    const std::vector<std::vector<std::string>> all = reports();
    ASSERT_EQ(all.size(), 1u);
    const std::vector<std::string>& report = all.front();
    expectHeader(report, "qFatal: [Qt][feed.cpp:7] gone");
    EXPECT_EQ(report.at(7), "stack trace (up to 32 frames):");
    EXPECT_FALSE(indexOf(report, "minidump: ").has_value());
    ASSERT_TRUE(indexOf(report, "log ring (").has_value());
    // Once through the logger and once straight into the ring.
    const auto ringStart = report.begin() + static_cast<std::ptrdiff_t>(*indexOf(report, "log ring ("));
    // Counting starts at the ring because the reason line in the header ends with the same text
    // and would make it three.
    EXPECT_EQ(std::count_if(ringStart, report.end(),
                            [](const std::string& line) { return line.ends_with("[Qt][feed.cpp:7] gone"); }),
              2);
    EXPECT_EQ(logLines().back(), "2026-03-05T09:07:02.045 CRIT  [Qt][feed.cpp:7] gone");
}

TEST_F(CrashLoggerTest, HarnessLineFollowsThePlatformAndTheNoLiveRefreshVariable)
{
    struct Case {
        std::optional<std::string> platform;
        std::optional<std::string> noLiveRefresh;
        bool harness;
    };
    // Only platforms the test executable can start with.
    const Case cases[] = {
        {"offscreen", std::nullopt, true},
        {"minimal", std::nullopt, false},
        {"Offscreen", std::nullopt, false},
        {"minimal", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform.value_or("(unset)") + " / " + c.noLiveRefresh.value_or("(unset)"));
        removeReports();
        // Set before the child starts, so it inherits both. The platform set here takes the place
        // of the fixture's offscreen.
        const ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        const ScopedEnv noLiveRefresh("VELTRANE_NO_LIVE_REFRESH", c.noLiveRefresh);
        EXPECT_EXIT(
            {
                startCrashCapture();
                QMessageLogger("a.cpp", 1, nullptr).critical("x");
                flushLogging();
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "");
        const std::vector<std::vector<std::string>> all = reports();
        EXPECT_EQ(all.size(), 1u);
        if (all.size() == 1)
            expectHeader(all.front(), "qCritical: [Qt][a.cpp:1] x", c.harness);
    }
}

TEST_F(CrashLoggerTest, InstallsOnceCreatesTheFoldersAndPrunesTheDumpStore)
{
    const std::string dumps = home_ + "/.qttest/share/Veltrane Zorevav/Veltrane Dorizar/crashdumps";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dumps)));
    // Thirteen empty dumps, crash-10 to crash-22, are one more than the twelve expected to remain.
    // The child repeats this step before it installs, so it too starts from thirteen.
    for (int i = 0; i < 13; ++i)
        QFile(QString::fromStdString(dumps + "/crash-" + std::to_string(10 + i) + ".dmp")).open(QIODevice::WriteOnly);

    // The child's verdict travels in its exit code. Zero needs the first call to return false and
    // the second true, so the return value tells whether the logger was installed already.
    EXPECT_EXIT(
        {
            initLogging();
            const bool first = installCrashLogger();
            const bool second = installCrashLogger();
            flushLogging();
            _exit(!first && second && crashLoggerInstalled() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> lines = logLines();
    // One line from starting the log and one from the installation. The second install call must
    // not add a third.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "2026-03-05T09:07:02.045 INFO  crash logger installed (Qt msg routing; in-process "
                        "capture, dump store="
                            + dumps + ")");
    EXPECT_TRUE(QDir(crashLogDir()).exists());
    EXPECT_EQ(listDumps(dumps).size(), 12u);
}

TEST_F(CrashLoggerTest, AReportThatCannotBeOpenedIsSkippedAndTheProcessStillEnds)
{
    // A folder now sits where the report file should go, so opening that path for writing fails.
    ASSERT_TRUE(QDir().mkpath(reportPath()));
    EXPECT_EXIT(
        {
            startCrashCapture();
            readAddressZero();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // With the report out of the way, the reason must still reach the log file.
    EXPECT_TRUE(logLines().back().starts_with("2026-03-05T09:07:02.045 CRIT  crash: fatal signal SIGSEGV (11) at "));
}

TEST_F(CrashLoggerTest, AHandlerStuckOnALockStillEndsTheProcess)
{
    // The lock is taken before the flag goes up, so the faulting thread owns it by the time the
    // clock starts to block. Only the way the process ends is checked, not the report. If nothing
    // cut the wait short, the child would hang and so would this test.
    EXPECT_EXIT(
        {
            startCrashCapture();
            setLogClock(&blockingClock);
            pthread_mutex_lock(&gHeldByFaultingThread);
            gClockBlocks = true;
            readAddressZero();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}

// ---- in-process: the writers and the Qt route without installation -----------------

TEST_F(CrashLoggerTest, HeaderKeepsTheReasonOnOneLineAndCutsItAt511Bytes)
{
    struct Case {
        const char* name;
        std::string reason;
        std::string written;
    };
    // In the last case the key stays readable and the value gives way to a mark; 16 is the length
    // of plover7quagmires.
    const Case cases[] = {
        {"control bytes become blanks", "first\nsecond\tthird\x7f", "first second third "},
        {"long reasons are cut", std::string(600, 'r'), std::string(511, 'r')},
        {"no reason", "", "(the handler recorded no reason)"},
        {"secrets are redacted", "open failed: password=plover7quagmires", "open failed: password=<redacted:16>"},
    };
    const QString folder = QString::fromStdString(home_) + QStringLiteral("/reports");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Scoped so that the report object is gone before the file is read back.
            const CrashReportFile report = openCrashLog(folder.toStdString());
            ASSERT_TRUE(report.isOpen());
            writeCrashHeader(report, c.reason);
        }
        const std::vector<std::vector<std::string>> all =
            splitReports(readFile(folder + QLatin1Char('/') + QString::fromUtf8(kReportName)));
        // Every case appends to the same file, so the current one is the last report in it.
        ASSERT_FALSE(all.empty());
        const std::vector<std::string>& report = all.back();
        // Not installed: no version and no harness flag yet.
        ASSERT_EQ(report.size(), 6u);
        EXPECT_EQ(report[3], "app version: (unknown)");
        EXPECT_EQ(report[4], "reason: " + c.written);
        EXPECT_EQ(report[5], kRule);
    }
    // An empty folder name and a folder that does not exist both give a report that is not open.
    // The missing folder is not created.
    EXPECT_FALSE(openCrashLog("").isOpen());
    EXPECT_FALSE(openCrashLog(home_ + "/missing-folder").isOpen());
}

TEST_F(CrashLoggerTest, DescribesAnAddressByModuleAndOffsetOrAsOutsideEveryModule)
{
    // A function of this executable, one of the Qt library, a heap object and null cover both
    // forms of the answer. Offsets vary by build and are matched by pattern, while the outside
    // form is compared in full.
    const std::string inTests(describeAddress(reinterpret_cast<const void*>(&readAddressZero)).view());
    EXPECT_TRUE(std::regex_match(inTests, std::regex("dorizar_services_tests\\+0x[0-9a-f]+"))) << inTests;

    const std::string inQt(describeAddress(reinterpret_cast<const void*>(&qInstallMessageHandler)).view());
    EXPECT_TRUE(std::regex_match(inQt, std::regex("libQt6Core\\.so\\.6\\+0x[0-9a-f]+"))) << inQt;

    const auto heap = std::make_unique<int>(1);
    EXPECT_EQ(describeAddress(heap.get()).view(),
              hexAddress(reinterpret_cast<uintptr_t>(heap.get())) + std::string(kNotInModule));
    EXPECT_EQ(describeAddress(nullptr).view(), "0x0000000000000000" + std::string(kNotInModule));
}

TEST_F(CrashLoggerTest, QtMessagesGoToTheLogAtTheirLevelAndWarningsAlwaysIntoTheRing)
{
    struct Case {
        const char* level;
        std::vector<std::string> logged;
        std::vector<std::string> ring;
    };
    // At trace level the warning is in the ring twice, once through the logger and once directly.
    // At error level the logger drops it and the direct copy remains. The "50%1" must come through
    // unchanged, so message text may not be used as a format.
    const Case cases[] = {
        {"trace",
         {"DEBUG [Qt][a.cpp:1] d", "INFO  [Qt][a.cpp:2] i", "WARN  [Qt][<unknown>:3] w 50%1"},
         {"[Qt][a.cpp:1] d", "[Qt][a.cpp:2] i", "[Qt][<unknown>:3] w 50%1", "[Qt][<unknown>:3] w 50%1"}},
        {"error", {}, {"[Qt][<unknown>:3] w 50%1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Log and ring are both emptied per case, since the comparisons below cover their whole
        // contents.
        QFile::remove(logFilePath());
        clearLogRing();
        // Must be set before initLogging for the level to apply to this case.
        const ScopedEnv level("VELTRANE_LOG_LEVEL", c.level);
        initLogging();
        qtMessageRoute(QtDebugMsg, QMessageLogContext("a.cpp", 1, nullptr, nullptr), QStringLiteral("d"));
        qtMessageRoute(QtInfoMsg, QMessageLogContext("a.cpp", 2, nullptr, nullptr), QStringLiteral("i"));
        qtMessageRoute(QtWarningMsg, QMessageLogContext(nullptr, 3, nullptr, nullptr), QStringLiteral("w 50%1"));
        shutdownLogging();

        std::vector<std::string> logged = logLines();
        // The first and last lines frame the routed messages and are there at either level. Two
        // lines are the least that the trimming below can take, and they leave an empty list.
        ASSERT_GE(logged.size(), 2u);
        logged = std::vector<std::string>(logged.begin() + 1, logged.end() - 1);
        for (std::string& line : logged)
            line = line.substr(std::string_view("2026-03-05T09:07:02.045 ").size());
        EXPECT_EQ(logged, c.logged);

        std::vector<std::string> ring;
        // Compares from "[Qt]" onwards, leaving out what comes before it. A record without that
        // mark would make substr throw, so the ring may hold nothing but routed messages here.
        for (const std::string& line : splitLines(QByteArray::fromStdString(renderLogRing().text)))
            ring.push_back(line.substr(line.find("[Qt]")));
        EXPECT_EQ(ring, c.ring);
    }
}

} // namespace
} // namespace veltrane
