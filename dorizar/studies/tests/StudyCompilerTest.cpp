// The study compiler against the installed C++ compiler, and against small stand-in
// compiler scripts where a test needs a compiler that misbehaves.
#include "studies/StudyCompiler.h"

#include "services/tests/GuiThreadWorkRecorder.h"
#include "studies/StudyEngine.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"

#include "StudiesWidgetApp.h"
#include "StudyPluginTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace veltrane {
namespace {

using studies::CompileResult;
using studies::StudyCompiler;

// A whole plug-in whose one line is the close times `factor`.
QString scaledCloseStudy(const char* typeId, int factor, const char* extra = "")
{
    // The text is a template: %1 is the type id, %2 the factor and %3 an extra line after the
    // include, where a preprocessor directive is allowed. The three are filled in by one arg()
    // call, so a percent sign inside one of them isn't taken for a place to fill.
    return QStringLiteral(R"(#include "veltrane_study_sdk.h"
%3
extern "C" {
VELTRANE_STUDY_API int32_t veltrane_study_v1_abi_version(void) { return VELTRANE_STUDY_ABI_VERSION; }
VELTRANE_STUDY_API void veltrane_study_v1_describe(VtStudyDesc* d)
{
    d->type_id = "%1";
    d->display_name = "Scaled close";
    d->category = "Test";
    d->target = VT_TARGET_PANE;
}
VELTRANE_STUDY_API int32_t veltrane_study_v1_inputs(VtInputSpec*, int32_t) { return 0; }
static int token;
VELTRANE_STUDY_API void* veltrane_study_v1_create(void) { return &token; }
VELTRANE_STUDY_API void veltrane_study_v1_destroy(void*) {}
VELTRANE_STUDY_API void veltrane_study_v1_compute(void*, const VtSeries* s, uint64_t, const VtInput*, int32_t,
                                                  VtSink* sink, const VtSinkApi* api)
{
    const VtBuf out = api->subgraph(sink, "scaled", VT_STYLE_LINE, 0xff5aa9e6u, 1.0f);
    for (uint64_t i = 0; out.ptr && i < out.len && i < s->count; ++i)
        out.ptr[i] = s->bars[i].close * %2;
}
VELTRANE_STUDY_API void veltrane_study_v1_shutdown(void) {}
}
)")
        .arg(QLatin1String(typeId), QString::number(factor), QLatin1String(extra));
}

// Gives each test its own studies folder, named to the compiler through the environment, and the
// helpers to run a build, fake a compiler and compute a loaded study.
class StudyCompilerTest : public testing_support::StudyPluginFixture {
protected:
    void SetUp() override
    {
        // The application has to exist before a test waits on a signal, since the waiting runs an
        // event loop.
        testing_support::studiesWidgetApp();
        StudyPluginFixture::SetUp();
    }

    // Runs one build to its end; the one result.
    static CompileResult build(StudyCompiler& compiler, const QString& source, const QString& name)
    {
        // The spy is attached before compile(), as a build that finds no compiler reports before
        // that call returns.
        QSignalSpy finished(&compiler, &StudyCompiler::finished);
        compiler.compile(source, name);
        // Waiting with the signal already in hand would sit out the full minute for a second one
        // that isn't coming.
        if (finished.isEmpty())
            finished.wait(60'000);
        EXPECT_EQ(finished.size(), 1);
        return finished.isEmpty() ? CompileResult{} : finished.first().first().value<CompileResult>();
    }

    // A toolchain folder whose bin/clang++ is `script` (not executable when `executable` is false).
    QString fakeToolchain(const QByteArray& script, bool executable = true)
    {
        // The variable that tests set names the toolchain's top folder and the compiler is looked
        // for in its bin, so the script goes there and the path handed back is the top.
        const QString path = folder(QStringLiteral("toolchain/bin")) + QStringLiteral("/clang++");
        testing_support::writeBytes(path, script);
        QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               : QFile::ReadOwner | QFile::WriteOwner);
        return work_.filePath(QStringLiteral("toolchain"));
    }

    // Runs the study by its type id on four bars closing at 10, 11, 12 and 13 and returns its
    // first line. No registry is passed, so a test must load its library into
    // StudyRegistry::instance() first. An empty result means the study was not found or drew
    // nothing.
    std::vector<double> computeLine(const std::string& typeId)
    {
        // The bars are a member because the context holds just a pointer to them.
        bars_.assign(4, studies::Bar{});
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            bars_[i].time = testing_support::kNineAm + 60 * int64_t(i);
            bars_[i].open = bars_[i].high = bars_[i].low = bars_[i].close = 10.0 + double(i);
        }
        studies::StudyContext context;
        context.bars = bars_.data();
        context.count = bars_.size();
        const auto results = studies::computeStudyOutputs({studies::StudySpec{.id = 1, .typeId = typeId}}, context);
        if (results.size() != 1 || results[0].output.subgraphs.empty())
            return {};
        return results[0].output.subgraphs[0].values;
    }

    // Must stay above studiesEnv: members are made in the order they are declared, and the
    // variable takes its value from this one.
    const QString studiesFolder = folder(QStringLiteral("user"));
    testing_support::ScopedEnv studiesEnv{"VELTRANE_STUDIES_DIR", studiesFolder.toStdString()};
    std::vector<studies::Bar> bars_;
};

TEST(StudyFileStemTest, KeepsLettersAndDigitsAndMakesAFileName)
{
    struct Case {
        const char* name;
        QString in;
        QString stem;
    };
    // A character that is neither letter nor digit becomes one underscore, so "My SMA (v2).x" gets
    // two in a row where a blank meets a bracket. A leading digit of any script gets an underscore
    // before it, and an empty name falls back to "study". Dots and slashes go too, so "../x" can't
    // lead out of the source folder.
    const Case cases[] = {
        {"plain", QStringLiteral("my_sma"), QStringLiteral("my_sma")},
        {"blanks and punctuation", QStringLiteral("My SMA (v2).x"), QStringLiteral("My_SMA__v2__x")},
        {"nothing left", QString(), QStringLiteral("study")},
        {"leading digit", QStringLiteral("9lives"), QStringLiteral("_9lives")},
        {"leading non-Latin digit", QStringLiteral("\u0663x"), QStringLiteral("_\u0663x")},
        {"non-Latin letters kept", QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00e9t\u00e9")},
        {"each half of an astral character", QStringLiteral("a\U0001F600b"), QStringLiteral("a__b")},
        {"path separators", QStringLiteral("../x"), QStringLiteral("___x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(studies::studyFileStem(c.in), c.stem) << c.name;
}

TEST_F(StudyCompilerTest, TheSdkFolderComesFromTheEnvironmentOrBesideTheProgram)
{
    // Cleaned of its ".." parts, since the result is compared as text and not as a place on disk.
    const QString beside = QDir::cleanPath(testing_support::besideTestProgram("../../sdk"));
    {
        testing_support::ScopedEnv sdk("VELTRANE_SDK_DIR", folder(QStringLiteral("no-header")).toStdString());
        EXPECT_EQ(studies::findStudySdkDir(), beside) << "a folder without the header does not qualify";
    }
    const QString own = folder(QStringLiteral("own-sdk"));
    // The header's presence under this name is what qualifies a folder; one comment line is
    // content enough.
    testing_support::writeBytes(own + QStringLiteral("/veltrane_study_sdk.h"), "// header");
    testing_support::ScopedEnv sdk("VELTRANE_SDK_DIR", own.toStdString());
    EXPECT_EQ(studies::findStudySdkDir(), own);
}

TEST_F(StudyCompilerTest, ASourceBuildsIntoASessionLibraryAndAPendingCopyThatLoads)
{
    StudyCompiler compiler;
    const QString source = scaledCloseStudy("cmp.scaled", 1);
    const CompileResult result = build(compiler, source, QStringLiteral("scaled close"));

    ASSERT_TRUE(result.ok) << result.log.toStdString();
    EXPECT_EQ(result.log, QStringLiteral("Compiled OK."));
    // The blank in the study's name becomes an underscore, and h1 is the number of this compiler's
    // first build.
    EXPECT_EQ(result.dllPath, studiesFolder + QStringLiteral("/_session/scaled_close__h1.so"));
    EXPECT_EQ(testing_support::fileBytes(studiesFolder + QStringLiteral("/src/scaled_close/scaled_close.cpp")),
              source.toUtf8());
    const QString pending = studiesFolder + QStringLiteral("/scaled_close.so.pending");
    EXPECT_EQ(compiler.pendingPath(), pending);
    // The session library is for loading now and the pending file is a byte-for-byte copy under
    // the study's plain name.
    EXPECT_EQ(testing_support::fileBytes(pending), testing_support::fileBytes(result.dllPath));
    EXPECT_FALSE(compiler.busy());

    // A registry of its own keeps this type out of the shared one that computeLine() uses.
    studies::StudyRegistry registry;
    const studies::LoadedPlugin loaded = studies::loadOneStudyDll(registry, result.dllPath, true);
    EXPECT_TRUE(loaded.registered) << loaded.error.toStdString();
    EXPECT_EQ(loaded.typeId, QStringLiteral("cmp.scaled"));
}

// A build started on a click makes its folders and writes its source, library and pending
// copy off the GUI thread.
TEST_F(StudyCompilerTest, ABuildMakesNoFileCallOnTheGuiThread)
{
    // Without the folder the build has to make it as well, so that work falls under the count too.
    ASSERT_TRUE(QDir(studiesFolder).removeRecursively());
    StudyCompiler compiler;
    CompileResult result;
    int guiCalls = 0;
    {
        // The recorder ends with this block, because the file comparison below reads the same
        // folder on this thread. The count is copied out before it goes.
        const testing_support::FileCallRecorder calls;
        result = build(compiler, scaledCloseStudy("cmp.quiet", 2), QStringLiteral("quiet"));
        guiCalls = calls.callsOn(QFile::encodeName(studiesFolder));
    }
    ASSERT_TRUE(result.ok) << result.log.toStdString();
    EXPECT_EQ(guiCalls, 0);
    EXPECT_EQ(testing_support::fileBytes(compiler.pendingPath()), testing_support::fileBytes(result.dllPath));
}

// The second build of one study replaces the first for new instances.
TEST_F(StudyCompilerTest, ARebuiltStudyGetsANewLibraryThatReplacesTheFirstWhenLoaded)
{
    StudyCompiler compiler;
    // Both builds go through one compiler, so its counter gives them the names swap__h1 and
    // swap__h2. The loader hands back the library it already has when asked for the same path
    // again, so new code needs a new name.
    const CompileResult first = build(compiler, scaledCloseStudy("cmp.swap", 1), QStringLiteral("swap"));
    ASSERT_TRUE(first.ok) << first.log.toStdString();
    const CompileResult second = build(compiler, scaledCloseStudy("cmp.swap", 2), QStringLiteral("swap"));
    ASSERT_TRUE(second.ok) << second.log.toStdString();
    EXPECT_TRUE(second.dllPath.endsWith(QStringLiteral("/swap__h2.so")));
    EXPECT_EQ(compiler.buildCounter(), 2);

    auto& registry = studies::StudyRegistry::instance();
    ASSERT_TRUE(studies::loadOneStudyDll(registry, first.dllPath, true).registered);
    EXPECT_EQ(computeLine("cmp.swap"), (std::vector<double>{10, 11, 12, 13}));
    ASSERT_TRUE(studies::loadOneStudyDll(registry, second.dllPath, true).registered);
    // The same type id now gives the closes times 2, so the second library's entry took the first
    // one's place in the registry.
    EXPECT_EQ(computeLine("cmp.swap"), (std::vector<double>{20, 22, 24, 26}));

    EXPECT_EQ(StudyCompiler().buildCounter(), 0) << "numbering is per compiler";
}

TEST_F(StudyCompilerTest, ACompileErrorIsAFailureWithTheCompilersOwnWords)
{
    StudyCompiler compiler;
    // A plain syntax error, which fails whatever compiler is installed. It must leave no pending
    // file, or broken code would stand in line as the study's new library.
    const CompileResult result = build(compiler, QStringLiteral("int broken( {\n"), QStringLiteral("broken"));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.dllPath.isEmpty());
    EXPECT_TRUE(result.log.contains(QStringLiteral("error"))) << result.log.toStdString();
    EXPECT_FALSE(QFile::exists(studiesFolder + QStringLiteral("/broken.so.pending")));
}

TEST_F(StudyCompilerTest, CompilerWarningsStayAsTheLogOfAGoodBuild)
{
    StudyCompiler compiler;
    // A #warning prints its text yet leaves the exit code at 0, so the build succeeds with
    // something to say. The log then carries that text in place of "Compiled OK.".
    const CompileResult result =
        build(compiler, scaledCloseStudy("cmp.warned", 1, "#warning \"check the period\""), QStringLiteral("warned"));
    ASSERT_TRUE(result.ok) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("check the period"))) << result.log.toStdString();
}

TEST_F(StudyCompilerTest, ASecondRequestWhileBuildingIsDropped)
{
    StudyCompiler compiler;
    QSignalSpy finished(&compiler, &StudyCompiler::finished);
    compiler.compile(scaledCloseStudy("cmp.once", 1), QStringLiteral("once"));
    EXPECT_TRUE(compiler.busy());
    // The request is dropped and not queued: there is one signal, the counter stays at 1, and not
    // even a source folder is made for the second name.
    compiler.compile(scaledCloseStudy("cmp.twice", 1), QStringLiteral("twice"));
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(compiler.busy()) << "no second build is running";
    EXPECT_EQ(compiler.buildCounter(), 1);
    EXPECT_FALSE(QFile::exists(studiesFolder + QStringLiteral("/src/twice")));
}

// The command line and working folder, and what counts as success, seen by a compiler
// that writes down how it was called.
TEST_F(StudyCompilerTest, TheCompilerRunsInTheSessionFolderWithTheFixedCommandLine)
{
    struct Case {
        const char* name;
        const char* exit;
        bool writesLibrary;
        bool ok;
    };
    // Success takes both an exit code of 0 and a library on disk; the last two cases each lack one
    // of them.
    const Case cases[] = {
        {"exit 0 with a library", "exit 0", true, true},
        {"exit 0 without a library", "exit 0", false, false},
        {"a library but exit 1", "exit 1", true, false},
    };
    const QString session = studiesFolder + QStringLiteral("/_session");
    for (const Case& c : cases) {
        // Clears the library and the call record of the case before. Every case has a new compiler
        // and so the same name cmd__h1.so, and a leftover would pass for a fresh result.
        QDir(session).removeRecursively();
        // The script writes its arguments one to a line into a relative path, so finding
        // called.txt in the session folder also proves the working folder. The eighth argument is
        // the path after -o, which touch makes as an empty library.
        const QByteArray script = QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > called.txt\n")
            + (c.writesLibrary ? "touch \"$8\"\n" : "") + c.exit + "\n";
        testing_support::ScopedEnv toolchain("VELTRANE_STUDY_TOOLCHAIN", fakeToolchain(script).toStdString());
        StudyCompiler compiler;
        const CompileResult result = build(compiler, QStringLiteral("// x\n"), QStringLiteral("cmd"));
        EXPECT_EQ(result.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(result.log, QStringLiteral("Compiled OK.")) << c.name;
        }
        const QStringList called =
            QString::fromUtf8(testing_support::fileBytes(session + QStringLiteral("/called.txt"))).split('\n');
        // The empty string at the end comes from the split, as the record ends with a newline.
        EXPECT_EQ(called, (QStringList{QStringLiteral("-shared"), QStringLiteral("-fPIC"), QStringLiteral("-O2"),
                                       QStringLiteral("-std=c++20"), QStringLiteral("-I"), studies::findStudySdkDir(),
                                       QStringLiteral("-o"), session + QStringLiteral("/cmd__h1.so"),
                                       studiesFolder + QStringLiteral("/src/cmd/cmd.cpp"), QString()}))
            << c.name;
    }
}

TEST_F(StudyCompilerTest, TheCompilerSearchHonoursItsSwitchesAndIsCachedUntilForgotten)
{
    const QString fake = fakeToolchain("#!/bin/sh\nexit 0\n");
    {
        testing_support::ScopedEnv toolchain("VELTRANE_STUDY_TOOLCHAIN", fake.toStdString());
        StudyCompiler compiler;
        EXPECT_EQ(compiler.findCompiler(), fake + QStringLiteral("/bin/clang++"));
        // The switch outranks the toolchain folder, but it isn't looked at until the cached answer
        // is dropped: a changed environment needs forgetCompilerSearch() to take effect.
        testing_support::ScopedEnv off("VELTRANE_FORCE_NO_TOOLCHAIN", "1");
        EXPECT_EQ(compiler.findCompiler(), fake + QStringLiteral("/bin/clang++")) << "cached";
        compiler.forgetCompilerSearch();
        EXPECT_TRUE(compiler.findCompiler().isEmpty());

        QSignalSpy finished(&compiler, &StudyCompiler::finished);
        compiler.compile(QStringLiteral("// x\n"), QStringLiteral("none"));
        // With no compiler there is no process to wait for, so the signal comes from inside
        // compile(). A caller has to be connected before the call.
        ASSERT_EQ(finished.size(), 1) << "reported before compile returns";
        const auto result = finished.first().first().value<CompileResult>();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.log, QStringLiteral("The bundled C++ compiler wasn't found. Reinstall the app, or set "
                                             "VELTRANE_STUDY_TOOLCHAIN to an LLVM-MinGW toolchain folder."));
    }
    // A folder without a compiler doesn't end the search, unlike the switch above. This part needs
    // a real compiler on the machine.
    testing_support::ScopedEnv empty("VELTRANE_STUDY_TOOLCHAIN", folder(QStringLiteral("empty")).toStdString());
    StudyCompiler compiler;
    const QString found = compiler.findCompiler();
    EXPECT_FALSE(found.isEmpty()) << "the other places are still searched";
    EXPECT_TRUE(QFileInfo(found).isExecutable());
}

TEST_F(StudyCompilerTest, ACompilerThatCannotStartEndsTheBuildWithItsError)
{
    // The script is in place but lacks the execute bit, so the search settles on it and the
    // failure comes at the start of the process.
    testing_support::ScopedEnv toolchain("VELTRANE_STUDY_TOOLCHAIN",
                                         fakeToolchain("#!/bin/sh\nexit 0\n", false).toStdString());
    StudyCompiler compiler;
    QSignalSpy finished(&compiler, &StudyCompiler::finished);
    compiler.compile(QStringLiteral("// x\n"), QStringLiteral("nostart"));
    ASSERT_TRUE(finished.wait(10'000));
    const auto result = finished.first().first().value<CompileResult>();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.log.isEmpty());
    EXPECT_FALSE(compiler.busy());
    // A failed start has to clear the busy state, or this request would be dropped like one made
    // during a build.
    compiler.compile(QStringLiteral("// x\n"), QStringLiteral("nostart"));
    EXPECT_TRUE(compiler.busy()) << "the compiler takes the next build";
    // Lets the second build end before the compiler and the spy go out of scope.
    ASSERT_TRUE(finished.wait(10'000));
}

TEST_F(StudyCompilerTest, ACompilerPastTheTimeLimitIsKilledAndTheBuildFails)
{
    // exec puts sleep in the shell's own process, so killing that one process ends it all and
    // leaves no child holding the output open. The echo gives the log something to keep from
    // before the kill.
    testing_support::ScopedEnv toolchain("VELTRANE_STUDY_TOOLCHAIN",
                                         fakeToolchain("#!/bin/sh\necho started\nexec sleep 600\n").toStdString());
    StudyCompiler compiler;
    // 200 ms shows in the message as 0.2 s. The wait below is far shorter than the script's 600
    // seconds, so a signal within it means the limit did its work.
    compiler.setTimeLimitMs(200);
    QSignalSpy finished(&compiler, &StudyCompiler::finished);
    compiler.compile(QStringLiteral("// x\n"), QStringLiteral("slow"));
    ASSERT_TRUE(finished.wait(10'000));
    const auto result = finished.first().first().value<CompileResult>();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.log, QStringLiteral("started\nThe compiler ran longer than 0.2 s and was stopped."));
    EXPECT_FALSE(compiler.busy());
}

// A write cut short (a full disk, a quota) must not leave the study's source half written.
TEST_F(StudyCompilerTest, AFailedSourceWriteKeepsTheEarlierSource)
{
    const QString sourcePath = studiesFolder + QStringLiteral("/src/big/big.cpp");
    testing_support::writeBytes(sourcePath, "// the earlier source\n");
    // Stands in for a full disk: files may grow to 4096 bytes, while the source of 20,000 ASCII
    // letters needs 20,000 bytes in UTF-8. The limit covers the whole process, so it reaches a
    // write on another thread as well.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error the compiler can report, so this must come before the limit is
    // lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The soft limit alone is lowered. A lowered hard limit could not be raised again without
    // privileges, and later tests would be stuck with it.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    StudyCompiler compiler;
    const CompileResult result = build(compiler, QString(20'000, QLatin1Char('x')), QStringLiteral("big"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler are both put back before the checks, so that a failing check can
    // still write its output and later tests run as usual.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.log, QStringLiteral("Could not write source to %1").arg(sourcePath));
    EXPECT_EQ(testing_support::fileBytes(sourcePath), QByteArray("// the earlier source\n"));
    // The build ended before it took a number, so the next one would still be h1.
    EXPECT_EQ(compiler.buildCounter(), 0);
}

} // namespace
} // namespace veltrane
