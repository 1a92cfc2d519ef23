/*
 * Runs the crash store's self-test in death-test children and checks the table it prints. Each
 * child writes the table to a file in a folder shared with the parent and exits with the number of
 * failures. The parent then compares the exit code, the table lines and in some tests the files
 * left in the scratch folder. The cases cover a normal run done twice, a short account name, no
 * scratch folder, and a crash logger that is already installed.
 */
#include "services/CrashStoreSelfTest.h"

#include "services/CrashDumpStore.h"
#include "services/CrashLogger.h"

#include "LogTestSupport.h"

#include <QFile>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using namespace testing_support;

// Every line the self-test prints, in order, on a machine where all is well.
const std::vector<std::string> kCrashStorePassingTable = {
    "redact: a JWT never survives",
    "redact: keyword=value is elided",
    "redact: an unlabelled high-entropy blob is elided",
    "redact: ordinary symbols and tickers survive",
    "redact: a record cannot forge a second line",
    "redact: the local account name becomes <user>",
    "ring: holds exactly its capacity after wrapping",
    "ring: no torn records on a quiet writer",
    "ring: the newest record is present",
    "ring: the oldest records aged out (fixed size, by construction)",
    "ring: a half-written record can be planted",
    "ring: a half-written record is COUNTED as torn",
    "ring: and it is skipped, not rendered as half a line",
    "ring: no record can masquerade as a header or a stack frame",
    "retention: the age leg drops a 45-day-old dump",
    "retention: the count leg caps the dump count",
    "retention: the size leg caps total bytes",
    "retention: prune reports what it removed",
    "retention: the crash-loop throttle counts what is actually there",
    "dump: the store's dump writer succeeded",
    "dump: the file really is a crash report (its first line)",
    "privacy: a secret on the heap and in a data segment is NOT in the dump",
    "dump: a stacks-only dump of this process is under the cap",
};

// Carries the parent's folder to the child, and by being set tells SetUp that it runs in one.
constexpr const char* kSelfTestHomeVariable = "DORIZAR_SELFTEST_TEST_HOME";

std::string selfTestLine(const std::string& name, const char* outcome)
{
    // Names are padded to 58 characters so that the outcomes line up: "ring: the newest record is
    // present" has 34 and gets 24 blanks more. Longer names are not cut; they just push the
    // outcome to the right.
    char line[256];
    std::snprintf(line, sizeof line, "crashreport: %-58s %s", name.c_str(), outcome);
    return line;
}

std::vector<std::string> selfTestTableLines(const QString& path)
{
    QFile file(path);
    // A table that was never written gives an empty list, which fails the callers' comparisons.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::string> lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The line feed at the end of the file leaves an empty last piece after splitting, which
        // is dropped here along with blank lines.
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    }
    return lines;
}

// The self-test redacts with the account name a process reads once, so each case runs
// in a child of its own with that name set; the child's exit code is the failure count.
class CrashStoreSelfTestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        useUtc();
        // The child runs the test again from its start: it takes the parent's folder.
        if (const char* inherited = std::getenv(kSelfTestHomeVariable)) {
            folder_ = QString::fromLocal8Bit(inherited);
        } else {
            ASSERT_TRUE(temp_.isValid());
            folder_ = temp_.path();
            selfTestHome_.emplace(kSelfTestHomeVariable, folder_.toLocal8Bit().toStdString());
        }
        // The home lies in the shared folder too, so whatever is placed below HOME stays within
        // the test's own folder.
        home_.emplace("HOME", folder_.toStdString());
    }

    // Were the variable still set, the next test's SetUp would mistake the parent for a child.
    void TearDown() override { selfTestHome_.reset(); }

    QString scratch() const { return folder_ + QStringLiteral("/veltrane-crashreport-selftest"); }
    // Kept beside the scratch folder, not in it, so the table can be written even when the
    // self-test gets no folder or must not create one.
    QString tablePath() const { return folder_ + QStringLiteral("/table.txt"); }

    [[noreturn]] void runInChild(const QString& folder) const
    {
        std::FILE* out = std::fopen(tablePath().toLocal8Bit().constData(), "w");
        // An exit code of its own, so that a table that cannot be opened is not mistaken for the 0
        // or 1 failures the tests expect.
        if (out == nullptr)
            _exit(100);
        const int failures = crashStoreSelfTest(folder, out);
        // _exit does not flush stdio buffers, so without this close the parent could find the
        // table empty or cut short.
        std::fclose(out);
        // The parent sees just the low 8 bits of the exit code, plenty for a table of 23 cases.
        _exit(failures);
    }

    // Made in the child as well, but used by the parent alone; the child works in the folder it
    // was handed.
    QTemporaryDir temp_;
    QString folder_;
    std::optional<ScopedEnv> home_;
    // The folder the children take.
    std::optional<ScopedEnv> selfTestHome_;
};

TEST_F(CrashStoreSelfTestTest, EveryCasePassesAndASecondRunInTheSameFolderGivesTheSameTable)
{
    // Long enough for the account name rule, which needs at least 3 characters, so that case ends
    // in PASS and not SKIP.
    const ScopedEnv user("USERNAME", "plovertrader");
    std::vector<std::string> expected;
    for (const std::string& name : kCrashStorePassingTable)
        expected.push_back(selfTestLine(name, "PASS"));
    expected.push_back("crashreport: ALL PASS (0 failure(s))");

    // The second run meets the files of the first. Equal tables and equal dump counts show that
    // leftovers neither add up nor upset the retention cases.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EXIT(runInChild(scratch()), ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(selfTestTableLines(tablePath()), expected);
        // The dump case leaves exactly one dump, the prune case the three newest fresh ones.
        EXPECT_EQ(listDumps((scratch() + QStringLiteral("/dump/crashdumps")).toStdString()).size(), 1u);
        EXPECT_EQ(listDumps((scratch() + QStringLiteral("/prune")).toStdString()).size(), 3u);
    }
}

TEST_F(CrashStoreSelfTestTest, AShortAccountNameSkipsItsCaseAndStillPasses)
{
    const ScopedEnv user("USERNAME", "ab");
    EXPECT_EXIT(runInChild(scratch()), ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = selfTestTableLines(tablePath());
    // A skipped case still prints its line: 23 cases and the summary make 24. Index 5 is the sixth
    // entry of the passing table, the account name case.
    ASSERT_EQ(lines.size(), kCrashStorePassingTable.size() + 1);
    EXPECT_EQ(lines[5], selfTestLine("redact: the local account name becomes <user>",
                                     "SKIP (the account name is under 3 chars, the rule does not fire)"));
    EXPECT_EQ(lines.back(), "crashreport: ALL PASS (0 failure(s))");
}

TEST_F(CrashStoreSelfTestTest, WithoutAScratchFolderTheFileCasesFailInsteadOfWritingElsewhere)
{
    const ScopedEnv user("USERNAME", "plovertrader");
    // A null folder counts as one failure, not one for each file case that could not run.
    EXPECT_EXIT(runInChild(QString()), ::testing::ExitedWithCode(1), "");
    const std::vector<std::string> lines = selfTestTableLines(tablePath());
    // Sixteen lines match the FAIL line, the 14 redact and ring cases, which need no folder, and
    // the summary.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines.front(), selfTestLine("scratch: a private folder for the cases can be made", "FAIL"));
    EXPECT_EQ(lines.back(), "crashreport: FAILED (1 failure(s))");
}

TEST_F(CrashStoreSelfTestTest, AfterTheCrashLoggerIsInstalledItOnlyPrintsTheGuardLine)
{
    // Test mode is switched on before the installation, so that the folders it uses lie below the
    // test's HOME.
    EXPECT_EXIT(
        {
            QStandardPaths::setTestModeEnabled(true);
            installCrashLogger();
            runInChild(scratch());
        },
        ::testing::ExitedWithCode(1), "");
    // The guard line stands alone, without even a summary, and the exit code is still 1.
    EXPECT_EQ(selfTestTableLines(tablePath()),
              std::vector<std::string>{selfTestLine("self-test must run BEFORE installCrashLogger()", "FAIL")});
    // Shows that the self-test turned back before it touched the disk.
    EXPECT_FALSE(QDir(scratch()).exists());
}

} // namespace
} // namespace veltrane
