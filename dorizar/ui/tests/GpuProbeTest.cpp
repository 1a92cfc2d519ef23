/*
 * Drives GpuProbe through complete self-tests, with a shell script in place of the real child and
 * settings keys as the verdict store. ProbeRig writes the script and a setup that points at it,
 * GpuProbe::configure installs the setup, and awaitVerdict triggers a run and returns what the
 * notifier announced. The tests then compare the verdict, status text, log, stored keys and the
 * script's run count. Verdicts reach the store through a background writer, so
 * waitForSettingsBehind has to come before a read that follows a run. The probe and the store
 * outlive a single test, so the fixture clears one and resets the other.
 */
#include "ui/GpuProbe.h"

#include "services/SettingsBehind.h"
#include "ui/GpuProbeFiles.h"
#include "ui/GpuProbeNotifier.h"

#include "GpuTestSupport.h"
#include "services/tests/GuiThreadWorkRecorder.h"
#include "StyleTestSupport.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// Adapter, driver and a third version part joined by '|'. hardwarePolicy() supplies the first two,
// so its strings and this constant must change together.
constexpr auto kSignature = "Intel [8086:9bc4]|i915|1.10.241";
constexpr auto kRenderer = "Mesa Intel(R) UHD Graphics 630 (CFL GT2)";
// clearStore and storeIsEmpty both loop over this list. A key missing here would survive from one
// test to the next and would not be noticed as left over.
constexpr const char* kStoredKeys[] = {kGpuProbeSigKey, kGpuProbeVerdictKey, kGpuProbeRendererKey,
                                       kGpuProbeDetailKey, kGpuProbeDefinitiveKey};

// The policy of a machine that may try GL. It is filled in by hand, so the tests give the same
// result whatever graphics card the host has.
GpuRenderPolicy hardwarePolicy()
{
    GpuRenderPolicy policy;
    policy.hardwareGpu = true;
    policy.glCandidate = true;
    policy.backend = QStringLiteral("gl");
    policy.adapter = QStringLiteral("Intel [8086:9bc4]");
    policy.driverVersion = QStringLiteral("i915");
    return policy;
}

void clearStore()
{
    // A verdict an earlier test handed to the settings writer would land after the clear.
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    for (const char* key : kStoredKeys)
        settings.remove(QLatin1String(key));
    settings.sync();
}

// Writes the store directly, as if an earlier process had saved a verdict. The verdict is a
// QVariant so that a case can also store text where a number belongs; the renderer is the same for
// all callers.
void storeVerdict(const QString& signature, const QVariant& verdict, bool definitive, const QString& detail)
{
    testing_support::TestSettings settings;
    settings.setValue(QLatin1String(kGpuProbeSigKey), signature);
    settings.setValue(QLatin1String(kGpuProbeVerdictKey), verdict);
    settings.setValue(QLatin1String(kGpuProbeRendererKey), QLatin1String(kRenderer));
    settings.setValue(QLatin1String(kGpuProbeDetailKey), detail);
    settings.setValue(QLatin1String(kGpuProbeDefinitiveKey), definitive);
    settings.sync();
}

// True only when none of the five keys exists; a key holding an empty value still counts as
// stored.
bool storeIsEmpty()
{
    testing_support::TestSettings settings;
    for (const char* key : kStoredKeys) {
        if (settings.contains(QLatin1String(key)))
            return false;
    }
    return true;
}

void expectVerdict(const GpuProbeVerdict& actual, int verdict, const QString& renderer, const QString& detail)
{
    EXPECT_EQ(actual.verdict, verdict);
    EXPECT_EQ(actual.renderer, renderer);
    EXPECT_EQ(actual.detail, detail);
}

// A run folder and a stand-in self-test child: a shell script that refuses to run unless
// started as the probe child, counts its runs, and then runs the case's body, in which
// `stage NAME` appends to the stage file and $STAGE and $RENDERER name the two files.
class ProbeRig {
public:
    // The environment check comes before the run is counted, so a child started without
    // VELTRANE_GPU_PROBE=1 exits with 9 and leaves childRuns() at 0. The body is appended after
    // arg() has filled in the paths, so a percent sign in it is left alone.
    QString writeChild(const QString& body) const
    {
        const QString path = dir_.path() + QStringLiteral("/child.sh");
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "[ \"$VELTRANE_GPU_PROBE\" = 1 ] || exit 9\n"
                                    "echo run >> '%1'\n"
                                    "STAGE='%2'\n"
                                    "RENDERER='%3'\n"
                                    "stage() { echo \"$1\" >> \"$STAGE\"; }\n")
                         .arg(runsPath(), stagePath(), rendererPath())
                         .toUtf8()
                     + body.toUtf8() + '\n');
        // The script is still open here; its buffered text reaches the disk when the QFile is
        // destroyed on return. Linux refuses to execute a file that is open for writing, so the
        // child may be started only after this method has returned.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // The 1.5 s budget lets the children that sleep for 60 s run into the timeout quickly, and the
    // zero delay starts the child as soon as the event loop gets to it. Policy and Wine check are
    // fixed, so the host has no say in them.
    GpuProbeSetup setupFor(const QString& program) const
    {
        GpuProbeSetup setup;
        setup.program = program;
        setup.runFolder = dir_.path();
        setup.budget = 1500ms;
        setup.scheduleDelay = 0ms;
        setup.policy = hardwarePolicy();
        setup.underWine = [] { return false; };
        return setup;
    }

    // Files an earlier run left behind.
    void leaveStaleFiles() const
    {
        write(stagePath(), "stale-stage\n");
        write(rendererPath(), "stale renderer\n");
    }

    // Counts the lines the script appended, one per start. The file does not exist until the first
    // start, so failing to open it means 0 runs.
    int childRuns() const
    {
        QFile runs(runsPath());
        return runs.open(QIODevice::ReadOnly) ? static_cast<int>(runs.readAll().count('\n')) : 0;
    }

    QString missingProgram() const { return dir_.path() + QStringLiteral("/no-such-child"); }

private:
    QString stagePath() const { return gpuProbeStageFilePath(dir_.path()); }
    QString rendererPath() const { return gpuProbeRendererFilePath(dir_.path()); }
    QString runsPath() const { return dir_.path() + QStringLiteral("/runs"); }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Deleted together with the rig, so the rig has to live until the run is over and its files
    // have been read.
    QTemporaryDir dir_;
};

// The verdict the notifier announced after `start`, or nothing when none came.
template <typename Start>
std::optional<bool> awaitVerdict(Start start)
{
    // The spy is connected before the start so that no announcement is missed. wait() counts only
    // signals that arrive while it runs the event loop, so `start` must not cause the announcement
    // before it returns.
    QSignalSpy spy(GpuProbeNotifier::instance(), &GpuProbeNotifier::verdictReady);
    start();
    // The limit is ten times the 1.5 s budget of the rig, so a child that hangs is ended by the
    // probe and not by this wait.
    if (!spy.wait(15000))
        return std::nullopt;
    return spy.takeFirst().at(0).toBool();
}

// Gives each test an empty store and an open log, and puts the default setup back at the end so
// that no later test inherits a policy or a program path from a rig.
class GpuProbeTest : public ::testing::Test {
protected:
    GpuProbeTest()
    {
        test::styleTestApp();
        clearStore();
    }
    ~GpuProbeTest() override { GpuProbe::configure(GpuProbeSetup{}); }

    // As a member it is built before the constructor body and destroyed after the destructor body,
    // so the log is open during clearStore and during the final configure.
    test::ScopedTestLog log_;
};

// One way for the child to end, with the verdict, renderer and detail it must lead to. `persisted`
// says whether the outcome is definitive, that is, kept for the next start.
struct ChildEndingCase {
    const char* name;
    const char* body; // null: the program does not exist
    int verdict;
    const char* renderer;
    const char* detail;
    bool persisted;
};

// Each case runs a child to its end, checks the announced verdict, the log and the store, and then
// configures again to see what the next start would find.
TEST_F(GpuProbeTest, EveryChildEndingGivesAVerdictStoredOnlyWhenDefinitive)
{
    // The stage trail decides what a timeout means: with stencil-render-ok in it the GPU has
    // rendered, so the verdict is safe and kept; without it the verdict is unsafe but tried again
    // next time. `exec sleep` replaces the shell, so ending the child ends the sleep too, and
    // `ulimit -c 0` keeps the crash case from leaving a core dump.
    const ChildEndingCase cases[] = {
        {"passes and names its renderer",
         "stage probe-enter; stage stencil-render-ok; echo 'Mesa Intel(R) UHD Graphics 630 (CFL GT2)' > \"$RENDERER\"; "
         "stage exiting; exit 0",
         kGpuVerdictSafe, kRenderer, "GPU self-test passed", true},
        {"reports unsafe", "echo 'GPUPROBE_FAIL software-renderer:llvmpipe'; exit 2", kGpuVerdictUnsafe, "",
         "GPU self-test reported unsafe -> CPU raster", true},
        {"exits with another code", "exit 3", kGpuVerdictUnsafe, "", "probe exited 3 (inconclusive)", false},
        {"crashes", "ulimit -c 0; kill -SEGV $$", kGpuVerdictUnsafe, "", "probe crashed (driver fault) -> CPU raster",
         true},
        {"hangs in driver teardown after the render",
         "stage probe-enter; stage stencil-render-ok; exec sleep 60", kGpuVerdictSafe, "",
         "GPU self-test passed (verdict via stage trail; child hung in driver teardown)", true},
        {"hangs in GL init", "stage probe-enter; stage offscreen-surface-ok; exec sleep 60", kGpuVerdictUnsafe, "",
         "probe timed out (GL init hang; stages: spawned > probe-enter > offscreen-surface-ok) -> CPU raster", false},
        {"hangs after removing its stage file", "rm -f \"$STAGE\"; exec sleep 60", kGpuVerdictUnsafe, "",
         "probe timed out (GL init hang; stages: no stage file) -> CPU raster", false},
        {"hangs after emptying its stage file", ": > \"$STAGE\"; exec sleep 60", kGpuVerdictUnsafe, "",
         "probe timed out (GL init hang; stages: empty) -> CPU raster", false},
        {"cannot be started", nullptr, kGpuVerdictUnsafe, "", "probe child failed to start -> CPU raster", false},
    };
    for (const ChildEndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearStore();
        const ProbeRig rig;
        // If the old files were not reset, "stale renderer" would turn up in the cases that expect
        // an empty renderer, and "stale-stage" in the stage list of the timeout details.
        rig.leaveStaleFiles();
        const GpuProbeSetup setup =
            rig.setupFor(c.body ? rig.writeChild(QString::fromUtf8(c.body)) : rig.missingProgram());
        GpuProbe::configure(setup);

        const std::optional<bool> safe = awaitVerdict(&GpuProbe::scheduleAsyncSelfTest);
        // The announcement can come before the settings writer has finished; without this wait the
        // store checks below would race with it.
        waitForSettingsBehind();
        ASSERT_TRUE(safe.has_value());
        EXPECT_EQ(*safe, c.verdict == kGpuVerdictSafe);
        // The program that cannot be started must leave no run behind, and the other cases exactly
        // one, which rules out a silent retry.
        EXPECT_EQ(rig.childRuns(), c.body ? 1 : 0);
        const QString renderer = QString::fromUtf8(c.renderer);
        const QString detail = QString::fromUtf8(c.detail);
        expectVerdict(GpuProbe::persistedVerdict(), c.verdict, renderer, detail);

        const std::string logged = std::string("GpuProbe: ")
            + (c.verdict == kGpuVerdictSafe ? "SAFE -> GPU allowed (" : "UNSAFE -> CPU raster (") + c.detail
            + (c.persisted ? ")" : "; inconclusive \u2014 not persisted, retries next boot)");
        EXPECT_TRUE(log_.has(logged)) << logged;

        if (c.persisted) {
            testing_support::TestSettings settings;
            waitForSettingsBehind();
            EXPECT_EQ(settings.value(QLatin1String(kGpuProbeSigKey)).toString(), QLatin1String(kSignature));
            waitForSettingsBehind();
            EXPECT_EQ(settings.value(QLatin1String(kGpuProbeVerdictKey)).toInt(), c.verdict);
            waitForSettingsBehind();
            EXPECT_EQ(settings.value(QLatin1String(kGpuProbeRendererKey)).toString(), renderer);
            waitForSettingsBehind();
            EXPECT_EQ(settings.value(QLatin1String(kGpuProbeDetailKey)).toString(), detail);
            waitForSettingsBehind();
            EXPECT_TRUE(settings.value(QLatin1String(kGpuProbeDefinitiveKey)).toBool());
        } else {
            // The store was cleared at the top of the loop, so a key found here could only come
            // from this inconclusive run.
            EXPECT_TRUE(storeIsEmpty());
        }

        // The next start of the terminal: a stored verdict holds, anything else tests again.
        GpuProbe::configure(setup);
        // Configuring again drops the verdict held in memory, so this one is read from the store.
        // The " (cached)" suffix shows that, and an inconclusive run is pending again.
        const GpuProbeVerdict nextStart = GpuProbe::persistedVerdict();
        if (c.persisted)
            expectVerdict(nextStart, c.verdict, renderer, detail + QStringLiteral(" (cached)"));
        else
            expectVerdict(nextStart, kGpuVerdictPending, QString(), QStringLiteral("GPU self-test pending"));
    }
}

// A store content and what must be made of it: the verdict, its detail and the text shown to the
// user.
struct StoredCase {
    const char* name;
    const char* signature;
    QVariant verdict;
    bool definitive;
    const char* detail;
    int expectedVerdict;
    const char* expectedDetail;
    const char* status;
};

TEST_F(GpuProbeTest, StoredVerdictCountsOnlyForTheCurrentDriverSignature)
{
    EXPECT_EQ(gpuDriverSignature(hardwarePolicy()), QLatin1String(kSignature));
    // Verdict 1 is safe and 2 unsafe. The other rows each spoil one thing, such as 1.10.240 in
    // place of 1.10.241, a false definitive flag, a 3 or the text "safe", and each must fall back
    // to pending. An empty detail becomes plain "cached", without parentheses.
    const StoredCase cases[] = {
        {"safe for this driver", kSignature, 1, true, "GPU self-test passed", kGpuVerdictSafe,
         "GPU self-test passed (cached)", "GPU (Mesa Intel(R) UHD Graphics 630 (CFL GT2))"},
        {"unsafe for this driver", kSignature, 2, true, "probe crashed (driver fault) -> CPU raster", kGpuVerdictUnsafe,
         "probe crashed (driver fault) -> CPU raster (cached)",
         "CPU raster \u2014 probe crashed (driver fault) -> CPU raster (cached)"},
        {"stored without a detail", kSignature, 1, true, "", kGpuVerdictSafe, "cached",
         "GPU (Mesa Intel(R) UHD Graphics 630 (CFL GT2))"},
        {"another driver version", "Intel [8086:9bc4]|i915|1.10.240", 1, true, "GPU self-test passed",
         kGpuVerdictPending, "GPU self-test pending", "CPU raster \u2014 GPU self-test pending"},
        {"not definitive", kSignature, 1, false, "GPU self-test passed", kGpuVerdictPending, "GPU self-test pending",
         "CPU raster \u2014 GPU self-test pending"},
        {"unknown verdict value", kSignature, 3, true, "GPU self-test passed", kGpuVerdictPending,
         "GPU self-test pending", "CPU raster \u2014 GPU self-test pending"},
        {"verdict that is not a number", kSignature, QStringLiteral("safe"), true, "GPU self-test passed",
         kGpuVerdictPending, "GPU self-test pending", "CPU raster \u2014 GPU self-test pending"},
    };
    const ProbeRig rig;
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Configured anew for each row, because a verdict that is not pending stays in memory and
        // would hide the next row's store.
        GpuProbe::configure(rig.setupFor(rig.writeChild(QStringLiteral("exit 0"))));
        storeVerdict(QLatin1String(c.signature), c.verdict, c.definitive, QString::fromUtf8(c.detail));
        const GpuProbeVerdict verdict = GpuProbe::persistedVerdict();
        EXPECT_EQ(verdict.verdict, c.expectedVerdict);
        EXPECT_EQ(verdict.detail, QString::fromUtf8(c.expectedDetail));
        // The store holds kRenderer in all rows, so an empty name here shows that a rejected entry
        // does not leak its renderer.
        EXPECT_EQ(verdict.renderer, c.expectedVerdict == kGpuVerdictPending ? QString() : QLatin1String(kRenderer));
        EXPECT_EQ(GpuProbe::statusText(), QString::fromUtf8(c.status));
    }
}

// A pending answer must not be remembered, or a verdict stored later would go unseen until the
// next configure; a settled one must stop the self-test from running.
TEST_F(GpuProbeTest, PendingVerdictIsReadAgainAndACachedOneStartsNoChild)
{
    const ProbeRig rig;
    GpuProbe::configure(rig.setupFor(rig.writeChild(QStringLiteral("exit 0"))));
    EXPECT_EQ(GpuProbe::persistedVerdict().verdict, kGpuVerdictPending);

    // Written without a new configure in between, so the unsafe answer below can only come from
    // reading the store again.
    storeVerdict(QLatin1String(kSignature), 2, true, QStringLiteral("GPU self-test reported unsafe -> CPU raster"));
    EXPECT_EQ(GpuProbe::persistedVerdict().verdict, kGpuVerdictUnsafe);

    QSignalSpy spy(GpuProbeNotifier::instance(), &GpuProbeNotifier::verdictReady);
    GpuProbe::scheduleAsyncSelfTest();
    // The schedule delay is 0 ms, so a child started by mistake would have left its line in the
    // runs file within this time.
    QTest::qWait(300);
    EXPECT_EQ(rig.childRuns(), 0);
    EXPECT_EQ(spy.count(), 0);
}

struct GuardedCase {
    const char* name;
    std::optional<GpuRenderPolicy> policy;
    bool underWine;
    const char* detail;
};

// A guard settles the verdict without a test, so neither the scheduled nor the manual entry point
// may start a child or announce anything, and the status stays as it was.
TEST_F(GpuProbeTest, GuardedProcessesAreUnsafeAndNeverStartAChild)
{
    // A hand-built environment leaves the real one of the test process alone. With "xcb" as
    // platform, the kill-switch is the only guard that applies.
    QProcessEnvironment killSwitch;
    killSwitch.insert(QStringLiteral("VELTRANE_FORCE_RASTER"), QStringLiteral("1"));
    const GpuRenderPolicy forcedRaster = makeGpuRenderPolicy(rasterGuardReason(killSwitch, QStringLiteral("xcb")));
    EXPECT_EQ(forcedRaster.summary, QStringLiteral("raster (guard: VELTRANE_FORCE_RASTER=1 kill-switch)"));

    const GuardedCase cases[] = {
        {"raster kill-switch", forcedRaster, false, "no hardware GPU"},
        {"running under Wine", hardwarePolicy(), true, "Wine \u2014 CPU raster (GL probe skipped)"},
    };
    for (const GuardedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRig rig;
        GpuProbeSetup setup = rig.setupFor(rig.writeChild(QStringLiteral("exit 0")));
        setup.policy = c.policy;
        // The unary plus turns both lambdas into plain function pointers, which gives the two
        // branches one common type.
        setup.underWine = c.underWine ? +[] { return true; } : +[] { return false; };
        GpuProbe::configure(setup);
        const QString detail = QString::fromUtf8(c.detail);
        const QString status = QStringLiteral("CPU raster \u2014 %1").arg(detail);

        expectVerdict(GpuProbe::persistedVerdict(), kGpuVerdictUnsafe, QString(), detail);
        EXPECT_EQ(GpuProbe::statusText(), status);

        QSignalSpy spy(GpuProbeNotifier::instance(), &GpuProbeNotifier::verdictReady);
        GpuProbe::scheduleAsyncSelfTest();
        GpuProbe::runManualRetest();
        QTest::qWait(300);
        EXPECT_EQ(rig.childRuns(), 0);
        EXPECT_EQ(spy.count(), 0);
        EXPECT_EQ(GpuProbe::statusText(), status);
    }
}

// The last run's renderer is removed and the stage trail started again on the file writer,
// before the child starts: the GUI thread makes no file call in the run folder.
TEST_F(GpuProbeTest, TheRunFilesAreResetOffTheGuiThreadBeforeTheChildStarts)
{
    const ProbeRig rig;
    rig.leaveStaleFiles();
    const GpuProbeSetup setup = rig.setupFor(rig.writeChild(QStringLiteral("stage probe-enter; exit 3")));
    GpuProbe::configure(setup);
    int guiFileCalls = 0;
    std::optional<bool> safe;
    {
        // Recording ends with this scope, before the test itself opens the trail in the same
        // folder. The count has to be taken while the recorder is alive.
        testing_support::FileCallRecorder watched;
        safe = awaitVerdict(&GpuProbe::scheduleAsyncSelfTest);
        guiFileCalls = watched.callsOn(setup.runFolder.toUtf8());
    }
    // Compared as an optional, so that a missing announcement is not mistaken for an unsafe
    // verdict.
    ASSERT_EQ(safe, std::optional<bool>(false));
    EXPECT_TRUE(log_.has("probe exited 3 (inconclusive)"));
    QFile trail(gpuProbeStageFilePath(setup.runFolder));
    ASSERT_TRUE(trail.open(QIODevice::ReadOnly));
    // "spawned" is written by the probe and "probe-enter" by the script. An exact match shows both
    // that the stale line is gone and that the reset did not wipe what the child wrote.
    EXPECT_EQ(trail.readAll(), QByteArray("spawned\nprobe-enter\n")) << "the stale trail went before the child wrote";
    EXPECT_FALSE(QFile::exists(gpuProbeRendererFilePath(setup.runFolder)));
    EXPECT_EQ(guiFileCalls, 0);
}

// A self-test that is already scheduled or finished absorbs further calls, so three calls here
// lead to a single run.
TEST_F(GpuProbeTest, TwoQuickSchedulesStartOneChild)
{
    const ProbeRig rig;
    GpuProbe::configure(rig.setupFor(rig.writeChild(QStringLiteral("stage stencil-render-ok; exit 0"))));

    const std::optional<bool> safe = awaitVerdict([] {
        GpuProbe::scheduleAsyncSelfTest();
        GpuProbe::scheduleAsyncSelfTest();
        // The lambda has not returned to the event loop yet, so the status reads as running from
        // the moment of scheduling, before the child exists.
        EXPECT_EQ(GpuProbe::statusText(), QStringLiteral("CPU raster \u2014 GPU self-test running\u2026"));
    });
    ASSERT_EQ(safe, std::optional<bool>(true));
    // The script wrote no renderer file, so the status falls back to this general text in place of
    // a renderer name.
    EXPECT_EQ(GpuProbe::statusText(), QStringLiteral("GPU (self-test passed)"));

    GpuProbe::scheduleAsyncSelfTest(); // the verdict is known now
    QTest::qWait(300);
    EXPECT_EQ(rig.childRuns(), 1);
}

// The stored verdict is safe while the child exits with 2, so an unsafe result can only come from
// a new run.
TEST_F(GpuProbeTest, ManualRetestForgetsTheStoredVerdictAndTestsAgainEachTime)
{
    const ProbeRig rig;
    GpuProbe::configure(rig.setupFor(rig.writeChild(QStringLiteral("exit 2"))));
    storeVerdict(QLatin1String(kSignature), 1, true, QStringLiteral("GPU self-test passed"));
    // Brings the stored verdict into memory first, so the re-test has both copies to forget.
    ASSERT_EQ(GpuProbe::persistedVerdict().verdict, kGpuVerdictSafe);

    const std::optional<bool> first = awaitVerdict([] {
        GpuProbe::runManualRetest();
        // The removal goes through the settings writer too. The store has to be empty before the
        // new child reports, so a process that ends in between starts again from pending.
        waitForSettingsBehind();
        EXPECT_TRUE(storeIsEmpty());
        EXPECT_EQ(GpuProbe::statusText(), QStringLiteral("CPU raster \u2014 GPU self-test running\u2026"));
    });
    EXPECT_EQ(first, std::optional<bool>(false));
    EXPECT_TRUE(log_.has("GpuProbe: manual re-test \u2014 running GL self-test now"));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kGpuProbeVerdictKey)).toInt(), kGpuVerdictUnsafe);

    // A finished self-test does not block the next re-test.
    EXPECT_EQ(awaitVerdict(&GpuProbe::runManualRetest), std::optional<bool>(false));
    EXPECT_EQ(rig.childRuns(), 2);
}

TEST_F(GpuProbeTest, DefaultScheduleWaitsTwelveSecondsWithAThirtySecondBudget)
{
    const ProbeRig rig;
    GpuProbeSetup setup = rig.setupFor(rig.writeChild(QStringLiteral("exit 0")));
    // Takes the two times from a default setup, since the rig shortens them. The expected log text
    // pins them at 30 s and 12 s.
    setup.budget = GpuProbeSetup{}.budget;
    setup.scheduleDelay = GpuProbeSetup{}.scheduleDelay;
    GpuProbe::configure(setup);

    GpuProbe::scheduleAsyncSelfTest();
    waitForSettingsBehind();
    EXPECT_TRUE(log_.has("GpuProbe: async GL self-test scheduled in 12s (30s budget, off the GUI thread)"));
    // Far shorter than the 12 s delay, so no child may have run yet although the status already
    // says running.
    QTest::qWait(300);
    EXPECT_EQ(rig.childRuns(), 0);
    waitForSettingsBehind();
    EXPECT_EQ(GpuProbe::statusText(), QStringLiteral("CPU raster \u2014 GPU self-test running\u2026"));
}

} // namespace
} // namespace veltrane
