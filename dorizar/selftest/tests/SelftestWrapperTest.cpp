// The CI wrapper of the self-test modes, run on stand-in programs: what it calls NOT-BUILT,
// FAIL, SKIP and PASS, and the bare environment a mode gets.
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace veltrane {
namespace {

// Each test gets a fresh temporary folder holding mode.sh, modes.tsv and, after run(), the
// wrapper's output folder "run". Call prepare() before run(), since run() passes both files to the
// wrapper by path.
class SelftestWrapperTest : public ::testing::Test {
protected:
    // A program that prints `output` and ends with `status`, and a one-row manifest.
    void prepare(const QByteArray& output, int status, const QByteArray& row)
    {
        // Opening with WriteOnly truncates, so a test may call prepare() again and replace both
        // the program and the manifest.
        QFile program(folder_.filePath(QStringLiteral("mode.sh")));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        // The output is pasted into a single-quoted printf format. Callers therefore write "\\n"
        // in C++, which the script sees as \n and prints as a newline, and must not use a single
        // quote or a bare percent sign. The env dump goes to the directory the wrapper starts the
        // mode in, which the environment tests read back as run/work/env.txt.
        program.write("#!/bin/sh\nprintf '" + output + "'\nenv > \"$PWD/env.txt\"\nexit "
                      + QByteArray::number(status) + "\n");
        program.close();
        // Without the owner's execute bit the script could not be started as a program.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile manifest(folder_.filePath(QStringLiteral("modes.tsv")));
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write("# a comment\n" + row + "\n");
    }

    // The wrapper's exit status; its output in output_.
    int run()
    {
        QProcess wrapper;
        // Standard error is merged into standard output, so a message is found in output_
        // whichever stream the wrapper used.
        wrapper.setProcessChannelMode(QProcess::MergedChannels);
        wrapper.start(veltrane::testing_support::besideTestProgram(VELTRANE_SELFTEST_WRAPPER),
                      {QStringLiteral("--exe"), folder_.filePath(QStringLiteral("mode.sh")), QStringLiteral("--manifest"),
                       folder_.filePath(QStringLiteral("modes.tsv")), QStringLiteral("--standin"),
                       veltrane::testing_support::besideTestProgram(VELTRANE_STANDIN_EXE), QStringLiteral("--out"),
                       folder_.filePath(QStringLiteral("run")), QStringLiteral("ROW")});
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(wrapper.waitForFinished(30000));
        output_ = wrapper.readAll();
        return wrapper.exitCode();
    }

    QTemporaryDir folder_;
    QByteArray output_;
};

// Exit 3 is "not built" only with the mode's own line: a mode that failed three checks fails.
TEST_F(SelftestWrapperTest, TellsTheOutcomeByTheLinesAndTheRowNotByTheStatusAlone)
{
    // The expect field is the manifest's: the wanted exit status, then optional ;skip=TEXT and
    // ;says=TEXT parts. In wrapperStatus, 0 means passed, 1 failed or not built, 77 skipped and 2
    // a row the wrapper refuses.
    struct Case {
        const char* name;
        QByteArray output;
        int status;
        QByteArray expect;
        int wrapperStatus;
        const char* result;
    };
    // Two pairs show the rule. Status 3 with the "not built" line gives NOT-BUILT, while status 3
    // with three FAIL lines gives FAIL. Status 1 against "1;says=x: FAIL no json" passes when that
    // line is printed and fails when the output is "x: FAIL crashed". A matching skip text wins
    // over both the status and missing says lines: "blocklisted" at status 2 gives 77 although "->
    // PASS" was never printed.
    const Case cases[] = {
        {"not built", "VELTRANE_X_TEST: not built\\n", 3, "0", 1, "RESULT VELTRANE_X_TEST NOT-BUILT"},
        {"three failures", "x: FAIL a\\nx: FAIL b\\nx: FAIL c\\n", 3, "0", 1, "RESULT VELTRANE_X_TEST FAIL"},
        {"passed", "x: PASS a\\n", 0, "0", 0, "RESULT VELTRANE_X_TEST PASS"},
        {"no GPU here", "GPU leg UNAVAILABLE: hardwareGpu : no (software)\\n", 1, "0;skip=hardwareGpu : no", 77,
         "RESULT VELTRANE_X_TEST SKIP (GPU leg UNAVAILABLE: hardwareGpu : no (software))"},
        {"a skip line", "SKIP: no audio device\\n", 0, "0", 77, "RESULT VELTRANE_X_TEST SKIP (no audio device)"},
        {"a failure that mentions the skip text", "other\\n", 1, "0;skip=hardwareGpu : no", 1,
         "RESULT VELTRANE_X_TEST FAIL"},
        {"every line the row asks for", "x: chromeclip identical=1\\nx: complete\\n", 0,
         "0;says=chromeclip identical=1;says=complete", 0, "RESULT VELTRANE_X_TEST PASS"},
        {"a run that ended short of a line", "x: chromeclip identical=1\\n", 0,
         "0;says=chromeclip identical=1;says=complete", 1,
         "RESULT VELTRANE_X_TEST FAIL (exit status 0 without 'complete')"},
        {"a skip before the lines", "GPU UNAVAILABLE: blocklisted\\n", 2, "0;skip=blocklisted;says=-> PASS", 77,
         "RESULT VELTRANE_X_TEST SKIP"},
        {"the refusal it expects", "x: FAIL no json\\n", 1, "1;says=x: FAIL no json", 0, "RESULT VELTRANE_X_TEST PASS"},
        {"another failure at the refusal's status", "x: FAIL crashed\\n", 1, "1;says=x: FAIL no json", 1,
         "RESULT VELTRANE_X_TEST FAIL (exit status 1 without 'x: FAIL no json')"},
        {"a refusal row that names no refusal", "x: FAIL no json\\n", 1, "1", 2, "needs says=TEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fields are separated by tabs because the expect field itself contains spaces. The first
        // field is the name run() asks for.
        prepare(c.output, c.status, "ROW\tVELTRANE_X_TEST=1\t-\tgate\t" + c.expect + "\t20\t-\t-");
        EXPECT_EQ(run(), c.wrapperStatus) << output_.toStdString();
        // A substring match, so a case may give only the start of a result and leave out the
        // reason in brackets.
        EXPECT_TRUE(output_.contains(c.result)) << output_.toStdString();
    }
}

// Nothing of the caller's environment: its own folders, a fixed locale and zone, and every
// backend address at a closed loopback port.
TEST_F(SelftestWrapperTest, AModeGetsABareEnvironmentOfItsOwn)
{
    // Set in this process, the variable is inherited by the wrapper, so its absence from env.txt
    // shows that the wrapper dropped it before starting the mode.
    qputenv("VELTRANE_LEAKED_FROM_CALLER", "1");
    prepare("", 0, "ROW\tVELTRANE_X_TEST=@OUT@/pic.png VELTRANE_X_TEST_SIZE=640x480\t-\tgate\t0\t20\t-\t-");
    EXPECT_EQ(run(), 0) << output_.toStdString();
    qunsetenv("VELTRANE_LEAKED_FROM_CALLER");
    QFile envFile(folder_.filePath(QStringLiteral("run/work/env.txt")));
    ASSERT_TRUE(envFile.open(QIODevice::ReadOnly)) << output_.toStdString();
    const QByteArray env = envFile.readAll();
    // Resolved only after run(), since canonicalPath() returns an empty string for a folder that
    // does not exist yet. Symbolic links are resolved because the temporary folder may lie behind
    // one, while the expected lines hold the real path.
    const QByteArray out = QDir(folder_.filePath(QStringLiteral("run"))).canonicalPath().toUtf8();
    // Each line is matched with its newline, so a longer value such as 640x4800 would not pass for
    // 640x480. The pic.png line also shows that @OUT@ in the row was replaced by the output
    // folder.
    for (const QByteArray& line :
         {"HOME=" + out + "/home", "XDG_RUNTIME_DIR=" + out + "/runtime", "TMPDIR=" + out + "/tmp",
          QByteArray("LANG=C.UTF-8"), QByteArray("TZ=UTC"), QByteArray("VELTRANE_LOCALE=en"),
          QByteArray("QT_QPA_PLATFORM=offscreen"), QByteArray("VELTRANE_BACKEND_URL=http://127.0.0.1:1"),
          "VELTRANE_X_TEST=" + out + "/pic.png", QByteArray("VELTRANE_X_TEST_SIZE=640x480")})
        EXPECT_TRUE(env.contains(line + "\n")) << line.toStdString() << "\n" << env.toStdString();
    EXPECT_FALSE(env.contains("VELTRANE_LEAKED_FROM_CALLER")) << env.toStdString();
    // The XDG runtime folder has to be private to its user, so these group and other bits must be
    // clear.
    EXPECT_EQ(QFile(out + "/runtime").permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

// A net row's @STANDIN_TOKEN@ is an access token the fresh stand-in issued (three dotted
// parts), never the placeholder; any other tier refuses the row.
TEST_F(SelftestWrapperTest, AStandinTokenReachesOnlyANetRowsMode)
{
    prepare("", 0, "ROW\tVELTRANE_X_TEST=1 VELTRANE_X_TEST_TOKEN=@STANDIN_TOKEN@\t-\tnet\t0\t30\t-\t-");
    ASSERT_EQ(run(), 0) << output_.toStdString();
    QFile envFile(folder_.filePath(QStringLiteral("run/work/env.txt")));
    ASSERT_TRUE(envFile.open(QIODevice::ReadOnly)) << output_.toStdString();
    // Stays empty if the mode never got the variable, and the dot count below then fails. The
    // unreplaced placeholder fails there as well, because it holds no dot.
    QByteArray token;
    for (const QByteArray& line : envFile.readAll().split('\n'))
        if (line.startsWith("VELTRANE_X_TEST_TOKEN="))
            token = line.mid(int(qstrlen("VELTRANE_X_TEST_TOKEN=")));
    EXPECT_EQ(token.count('.'), 2) << token.toStdString();
    EXPECT_FALSE(output_.contains(token)) << "the token is never printed";

    // The same token row in the gate tier: the wrapper must refuse it with status 2 and name the
    // reason.
    prepare("", 0, "ROW\tVELTRANE_X_TEST=1 VELTRANE_X_TEST_TOKEN=@STANDIN_TOKEN@\t-\tgate\t0\t20\t-\t-");
    EXPECT_EQ(run(), 2);
    EXPECT_TRUE(output_.contains("@STANDIN_TOKEN@ needs the net tier")) << output_.toStdString();
}

} // namespace
} // namespace veltrane
