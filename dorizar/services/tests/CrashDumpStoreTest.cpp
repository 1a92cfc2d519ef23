/*
 * Runs the dump store's listing, pruning, hourly count and dump writing against real files in a
 * temporary folder. The first fixture pins the log clock, which fixes the names of new reports and
 * dumps, while the files' ages count back from the real time. makeDump sets those ages, and
 * listedNames reads the result back through listDumps, so the pruning checks also rest on the
 * listing's order. The second fixture adds a report that already has text in it and compares what
 * writeMinidump appends to it, line for line.
 */
#include "services/CrashDumpStore.h"
#include "services/CrashLogger.h"

#include "LogTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using namespace testing_support;

constexpr int64_t kDay = 86'400;
// The dump name the pinned log clock gives.
constexpr std::string_view kPinnedDumpName = "crash-2026-03-05T09-07-02-045.dmp";

std::string pathIn(const std::string& folder, std::string_view name)
{
    return folder + "/" + std::string(name);
}

// The moment the dumps' ages count back from: whole seconds, fixed per test, so equal ages
// give equal times.
time_t gBaseSeconds = 0;

// A dump of `bytes` bytes last written `ageSeconds` ago.
void makeDump(const std::string& folder, std::string_view name, qint64 bytes, int64_t ageSeconds)
{
    // A failed ASSERT here leaves only this helper; the calling test goes on and fails later on
    // its own checks.
    const std::string path = pathIn(folder, name);
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(QByteArray(bytes, 'x')), bytes);
    // Closed before the time is set: a flush of buffered bytes afterwards would make the file new
    // again.
    file.close();
    const timespec when{gBaseSeconds - ageSeconds, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> listedNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const DumpFileEntry& dump : listDumps(folder))
        names.push_back(dump.name);
    return names;
}

// A file that cannot be opened reads as empty, so a missing file shows up as a text mismatch.
QByteArray readCrashFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CrashDumpStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        useUtc();
        setLogClock(&pinnedNow);
        // Taken from the real clock, not the pinned one, and before any makeDump call, which
        // subtracts its age from it.
        gBaseSeconds = time(nullptr);
        folder_ = temp_.path().toStdString() + "/crashdumps";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_)));
    }

    // The pinned clock is set for the whole process, so it must not outlast the fixture.
    void TearDown() override { setLogClock(nullptr); }

    QTemporaryDir temp_;
    std::string folder_;
};

TEST_F(CrashDumpStoreTest, ListsOnlyDumpFilesNewestFirstWithTheGreaterNameFirstOnEqualTimes)
{
    makeDump(folder_, "crash-a.dmp", 10, 100);
    makeDump(folder_, "crash-b.dmp", 20, 100);
    makeDump(folder_, "crash-newest.dmp", 30, 5);
    makeDump(folder_, "crash-oldest.dmp", 40, 500);
    // The next three entries must not be listed: one has the wrong extension, one the wrong
    // prefix, and one is a folder with a fitting name.
    makeDump(folder_, "crash-x.log", 1, 1);
    makeDump(folder_, "other.dmp", 1, 1);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(pathIn(folder_, "crash-folder.dmp"))));

    const std::vector<DumpFileEntry> dumps = listDumps(folder_);

    EXPECT_EQ(listedNames(folder_),
              (std::vector<std::string>{"crash-newest.dmp", "crash-b.dmp", "crash-a.dmp", "crash-oldest.dmp"}));
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_EQ(dumps[1].sizeBytes, 20u);
    // Both were made 100 s old, so only their names decide that crash-b comes before crash-a.
    EXPECT_EQ(dumps[1].lastWriteTime, dumps[2].lastWriteTime);
    // 100-nanosecond units.
    EXPECT_EQ(dumps[0].lastWriteTime - dumps[3].lastWriteTime, uint64_t{495} * 10'000'000);
    EXPECT_TRUE(listDumps("").empty());
    EXPECT_TRUE(listDumps(folder_ + "/missing").empty());
}

TEST_F(CrashDumpStoreTest, PruneDropsAgedThenSurplusThenOversizedDumpsAndCountsEachDeletion)
{
    makeDump(folder_, "crash-old.dmp", 100, 45 * kDay);
    for (int i = 0; i < 6; ++i)
        makeDump(folder_, "crash-fresh-" + std::to_string(i) + ".dmp", 400, 60 - i);

    // The limits are total bytes, age in days and count. The 45-day-old dump goes by age; of six
    // fresh ones, 0 and 1 go by count; the four left hold 1600 bytes, so 2 goes as well. That
    // makes four deletions, and the remaining 1200 bytes just meet the limit and stay.
    EXPECT_EQ(pruneDumpStore(folder_, {1200, 30, 4}), 4);
    EXPECT_EQ(listedNames(folder_),
              (std::vector<std::string>{"crash-fresh-5.dmp", "crash-fresh-4.dmp", "crash-fresh-3.dmp"}));
}

TEST_F(CrashDumpStoreTest, PruneRulesApplyOneByOne)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> fill;
        DumpRetention retention;
        int deletions;
        std::vector<std::string> kept;
    };
    // A higher number means a newer dump: of 13, crash-10 is 100 s old and crash-22 is 88 s old.
    // Starting at 10 keeps the names equally long.
    const auto numbered = [](int count, qint64 bytes) {
        return [count, bytes](const std::string& folder) {
            for (int i = 0; i < count; ++i)
                makeDump(folder, "crash-" + std::to_string(10 + i) + ".dmp", bytes, 100 - i);
        };
    };
    const Case cases[] = {
        {"standard retention keeps the 12 newest of 13", numbered(13, 10), kStandardDumpRetention, 1,
         {"crash-22.dmp", "crash-21.dmp", "crash-20.dmp", "crash-19.dmp", "crash-18.dmp", "crash-17.dmp",
          "crash-16.dmp", "crash-15.dmp", "crash-14.dmp", "crash-13.dmp", "crash-12.dmp", "crash-11.dmp"}},
        {"the newest stays even when it alone is over the size limit",
         [](const std::string& folder) {
             // Both small dumps go although that cannot bring the total under 1000, because the
             // newest is never given up.
             makeDump(folder, "crash-big.dmp", 2000, 1);
             makeDump(folder, "crash-small-1.dmp", 10, 50);
             makeDump(folder, "crash-small-2.dmp", 10, 60);
         },
         {1000, 0, 0}, 2, {"crash-big.dmp"}},
        {"rules at 0 or below are off", numbered(3, 10), {0, -1, 0}, 0,
         {"crash-12.dmp", "crash-11.dmp", "crash-10.dmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder named by its index, 0 to 2, so no case counts another's dumps.
        const std::string folder = temp_.path().toStdString() + "/" + std::to_string(&c - cases);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        c.fill(folder);
        EXPECT_EQ(pruneDumpStore(folder, c.retention), c.deletions);
        EXPECT_EQ(listedNames(folder), c.kept);
    }
    EXPECT_EQ(pruneDumpStore("", kStandardDumpRetention), 0);
}

TEST_F(CrashDumpStoreTest, CountsOnlyDumpsOfTheLastHour)
{
    // The hour is 3600 s: 3500 counts and 3700 does not, with 100 s to spare on either side for a
    // slow run.
    makeDump(folder_, "crash-1.dmp", 1, 10);
    makeDump(folder_, "crash-2.dmp", 1, 3500);
    makeDump(folder_, "crash-3.dmp", 1, 3700);
    makeDump(folder_, "crash-4.dmp", 1, 2 * kDay);
    EXPECT_EQ(dumpsInLastHour(folder_), 2);
    EXPECT_EQ(dumpsInLastHour(""), 0);
}

// A report in `logs` that already holds an earlier report, with one section of its own.
class MinidumpTest : public CrashDumpStoreTest {
protected:
    void SetUp() override
    {
        // Must run first, as it checks the temporary folder and pins the clock that the report's
        // name depends on.
        CrashDumpStoreTest::SetUp();
        logs_ = temp_.path().toStdString() + "/logs";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(logs_)));
        // This is the name openCrashLog gives at the pinned second, so the new report is appended
        // to this file.
        QFile earlier(QString::fromStdString(logs_ + "/crash-2026-03-05T09-07-02.log"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier report\n");
    }

    // What writeMinidump added to the report.
    std::string reportLineAfter(const std::function<void(const CrashReportFile&)>& write)
    {
        const CrashReportFile report = openCrashLog(logs_);
        EXPECT_TRUE(report.isOpen());
        report.writeLine("stack trace (up to 32 frames):");
        write(report);
        // Read while the report is still open, so the text must already have reached the file by
        // the time each write returns.
        const QByteArray text = readCrashFile(logs_ + "/crash-2026-03-05T09-07-02.log");
        const QByteArray before = "an earlier report\nstack trace (up to 32 frames):\n";
        EXPECT_TRUE(text.startsWith(before)) << text.toStdString();
        return text.mid(before.size()).toStdString();
    }

    std::string logs_;
};

TEST_F(MinidumpTest, CopiesThisReportsTextIntoANewDumpAndSaysSoInOneLine)
{
    const std::string line = reportLineAfter([&](const CrashReportFile& report) { writeMinidump(report, folder_); });

    // The 31 bytes are the section line's 30 characters and its newline; the earlier report's 18
    // bytes are not counted.
    EXPECT_EQ(line, "minidump: crashdumps/" + std::string(kPinnedDumpName)
                        + " (31 bytes; the report text above - Linux writes no minidump, so no heap and no "
                          "memory contents)\n");
    EXPECT_EQ(readCrashFile(pathIn(folder_, kPinnedDumpName)), "stack trace (up to 32 frames):\n");
    struct stat info {};
    ASSERT_EQ(stat(pathIn(folder_, kPinnedDumpName).c_str(), &info), 0);
    // Only the owner may read or write the dump.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MinidumpTest, WritesNoDumpWhenTheStoreCannotTakeOne)
{
    struct Case {
        const char* name;
        std::function<std::string()> prepareFolder; // returns the store folder to use
        std::string line;
        int dumpsAfter;
    };
    const std::string temp = temp_.path().toStdString();
    const Case cases[] = {
        {"no store folder", [] { return std::string(); },
         "minidump: not written (the crash store was never resolved - installCrashLogger did not run)\n", 0},
        {"five dumps in the last hour",
         [&] {
             // Ages 0 to 240 s, all within the hour, so the cap of 5 is already reached and the
             // count stays at 5.
             for (int i = 0; i < 5; ++i)
                 makeDump(folder_, "crash-recent-" + std::to_string(i) + ".dmp", 10, 60 * i);
             return folder_;
         },
         "minidump: suppressed - 5 dumps already written in the last hour (cap 5). This report and its stack "
         "trace are still complete.\n",
         5},
        {"the dump path is longer than the store allows",
         [&] {
             // 230 characters: short enough for the folder, too long with the dump name.
             std::string folder = temp + "/";
             // With a slash and the 33-character dump name the path comes to 264. The temporary
             // path must be shorter than 230, since the subtraction is unsigned.
             folder += std::string(230 - folder.size(), 'd');
             EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
             return folder;
         },
         "minidump: not written (the store path does not fit MAX_PATH)\n", 0},
        {"the dump cannot be created",
         [&] {
             // A folder already sits at the dump's path, so opening it for writing fails with
             // EISDIR, 21 on Linux. listDumps skips folders, hence 0 dumps.
             EXPECT_TRUE(QDir().mkpath(QString::fromStdString(pathIn(folder_, kPinnedDumpName))));
             return folder_;
         },
         "minidump: WRITE FAILED (errno 21); the stack trace above and the log ring below are what we have\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the five recent dumps would still be there for the last case, which would
        // then be suppressed instead of failing to write.
        QDir(QString::fromStdString(folder_)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder_));
        // The report is started afresh too, since reportLineAfter expects it to hold just the
        // earlier text and one section line.
        QFile::remove(QString::fromStdString(logs_ + "/crash-2026-03-05T09-07-02.log"));
        QFile earlier(QString::fromStdString(logs_ + "/crash-2026-03-05T09-07-02.log"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier report\n");
        earlier.close();

        const std::string folder = c.prepareFolder();
        EXPECT_EQ(reportLineAfter([&](const CrashReportFile& report) { writeMinidump(report, folder); }), c.line);
        EXPECT_EQ(static_cast<int>(listDumps(folder).size()), c.dumpsAfter);
    }
}

TEST_F(MinidumpTest, DiscardsADumpOverThePerDumpCap)
{
    // As long as the cap itself, so the 31-byte section line alone takes the dump over it:
    // 67108895 bytes against 67108864.
    const QByteArray filler(static_cast<qsizetype>(kDumpCapBytes), 'f');
    const std::string line = reportLineAfter([&](const CrashReportFile& report) {
        report.writeRaw(std::string_view(filler.constData(), static_cast<std::size_t>(filler.size())));
        writeMinidump(report, folder_);
    });
    // The section line, the filler and nothing else reached the dump.
    const uint64_t size = 31 + kDumpCapBytes;
    // The filler went into the report before the dump line, so it is cut off the front first.
    EXPECT_EQ(line.substr(filler.size()), "minidump: discarded - " + std::to_string(size)
                                              + " bytes exceeds the 67108864-byte per-dump cap\n");
    EXPECT_TRUE(listDumps(folder_).empty());
}

TEST_F(MinidumpTest, AReportThatCouldNotBeOpenedGetsNoDump)
{
    // The folder is usable here, so it is the unopened report alone that prevents a dump.
    writeMinidump(CrashReportFile(), folder_);
    EXPECT_TRUE(listDumps(folder_).empty());
}

} // namespace
} // namespace veltrane
