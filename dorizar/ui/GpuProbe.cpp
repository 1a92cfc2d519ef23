#include "ui/GpuProbe.h"

#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "services/RunFiles.h"
#include "ui/GpuProbeFiles.h"
#include "ui/GpuProbeNotifier.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>

#include <array>

namespace veltrane {

namespace {

constexpr std::array kStoredKeys = {kGpuProbeSigKey, kGpuProbeVerdictKey, kGpuProbeRendererKey,
                                    kGpuProbeDetailKey, kGpuProbeDefinitiveKey};

const char* const kDoneProperty = "done";
const char* const kTimedOutProperty = "timedOut";

struct ProbeContext {
    GpuProbeSetup setup;
    GpuProbeState state;
    // Bumped by configure(): timers and children of an earlier setup no longer report.
    quint64 generation = 0;
};

ProbeContext& probe()
{
    static ProbeContext context;
    return context;
}

const GpuRenderPolicy& currentPolicy()
{
    const GpuProbeSetup& setup = probe().setup;
    return setup.policy ? *setup.policy : gpuRenderPolicy();
}

bool gpuProbeUnderWine()
{
    const auto check = probe().setup.underWine;
    return check && check();
}

bool selfTestPossible()
{
    return !gpuProbeUnderWine() && currentPolicy().hardwareGpu;
}

QString childProgram()
{
    const QString& program = probe().setup.program;
    return program.isEmpty() ? QCoreApplication::applicationFilePath() : program;
}

GpuProbeVerdict makeVerdict(int verdict, const QString& detail, const QString& renderer = QString())
{
    return GpuProbeVerdict{verdict, renderer, detail};
}

std::optional<GpuProbeVerdict> storedVerdict()
{
    const int verdict = settingValue(QLatin1String(kGpuProbeVerdictKey)).toInt();
    const QString signature = settingValue(QLatin1String(kGpuProbeSigKey)).toString();
    const bool current = signature == gpuDriverSignature(currentPolicy())
        && settingValue(QLatin1String(kGpuProbeDefinitiveKey)).toBool()
        && (verdict == kGpuVerdictSafe || verdict == kGpuVerdictUnsafe);
    if (!current)
        return std::nullopt;
    const QString detail = settingValue(QLatin1String(kGpuProbeDetailKey)).toString();
    return makeVerdict(verdict, detail.isEmpty() ? QStringLiteral("cached") : detail + QStringLiteral(" (cached)"),
                       settingValue(QLatin1String(kGpuProbeRendererKey)).toString());
}

void markKnown(const GpuProbeVerdict& verdict)
{
    GpuProbeState& state = probe().state;
    static_cast<GpuProbeVerdict&>(state) = verdict;
    state.known = true;
}

void storeVerdict(const GpuProbeVerdict& verdict)
{
    SettingsBatch settings;
    settings.setValue(QLatin1String(kGpuProbeSigKey), gpuDriverSignature(currentPolicy()));
    settings.setValue(QLatin1String(kGpuProbeVerdictKey), verdict.verdict);
    settings.setValue(QLatin1String(kGpuProbeRendererKey), verdict.renderer);
    settings.setValue(QLatin1String(kGpuProbeDetailKey), verdict.detail);
    settings.setValue(QLatin1String(kGpuProbeDefinitiveKey), true);
    settings.sync();
}

void finishSelfTest(const GpuProbeVerdict& verdict, bool persist)
{
    markKnown(verdict);
    // The child is gone: a later manual re-test may start another.
    probe().state.running = false;
    if (persist)
        storeVerdict(verdict);
    const bool safe = verdict.verdict == kGpuVerdictSafe;
    logFormat(LogLevel::Info, "GpuProbe: {} ({}{})", safe ? "SAFE -> GPU allowed" : "UNSAFE -> CPU raster",
              verdict.detail.toStdString(), persist ? "" : "; inconclusive \u2014 not persisted, retries next boot");
    emit GpuProbeNotifier::instance()->verdictReady(safe);
}

QString readRendererFile()
{
    QFile file(gpuProbeRendererFilePath(probe().setup.runFolder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The stages the child reached, "spawned > probe-enter > ...".
QString readStageTrail()
{
    QFile file(gpuProbeStageFilePath(probe().setup.runFolder));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no stage file");
    const QString trail = QString::fromUtf8(file.readAll()).trimmed();
    if (trail.isEmpty())
        return QStringLiteral("empty");
    return trail.split(QLatin1Char('\n')).join(QLatin1String(" > "));
}

struct ChildOutcome {
    GpuProbeVerdict verdict;
    bool persist = false;
};

ChildOutcome judgeTimedOutChild()
{
    const QString trail = readStageTrail();
    // The test itself passed; only the driver's teardown hung.
    if (trail.contains(QLatin1String("stencil-render-ok"))) {
        const QString detail =
            QStringLiteral("GPU self-test passed (verdict via stage trail; child hung in driver teardown)");
        return {makeVerdict(kGpuVerdictSafe, detail, readRendererFile()), true};
    }
    return {makeVerdict(kGpuVerdictUnsafe,
                        QStringLiteral("probe timed out (GL init hang; stages: %1) -> CPU raster").arg(trail)),
            false};
}

ChildOutcome judgeChildEnding(bool timedOut, int exitCode, QProcess::ExitStatus status)
{
    if (timedOut)
        return judgeTimedOutChild();
    if (status == QProcess::CrashExit)
        return {makeVerdict(kGpuVerdictUnsafe, QStringLiteral("probe crashed (driver fault) -> CPU raster")), true};
    if (exitCode == 2)
        return {makeVerdict(kGpuVerdictUnsafe, QStringLiteral("GPU self-test reported unsafe -> CPU raster")), true};
    if (exitCode != 0)
        return {makeVerdict(kGpuVerdictUnsafe, QStringLiteral("probe exited %1 (inconclusive)").arg(exitCode)), false};
    return {makeVerdict(kGpuVerdictSafe, QStringLiteral("GPU self-test passed"), readRendererFile()), true};
}

// Each child ends once: whichever of its signals comes first settles it.
bool settleOnce(QProcess* process)
{
    if (process->property(kDoneProperty).toBool())
        return false;
    process->setProperty(kDoneProperty, true);
    process->deleteLater();
    return true;
}

bool isCurrent(quint64 generation)
{
    return generation == probe().generation;
}

void spawnSelfTestChild(quint64 generation);

// The last run's renderer goes and the stage trail starts again on the file writer; the child,
// which appends to the trail, starts once they are on disk.
void startSelfTestChild(quint64 generation)
{
    if (!isCurrent(generation))
        return;
    const QString runFolder = probe().setup.runFolder;
    fileWorkBehind(
        QCoreApplication::instance(),
        [runFolder] {
            QFile::remove(gpuProbeRendererFilePath(runFolder));
            return appendRunFileLine(gpuProbeStageFilePath(runFolder), "spawned", true) ? QString()
                                                                                         : QStringLiteral("no trail");
        },
        [generation](const QString&) { spawnSelfTestChild(generation); });
}

void spawnSelfTestChild(quint64 generation)
{
    if (!isCurrent(generation))
        return;
    auto* process = new QProcess(QCoreApplication::instance());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELTRANE_GPU_PROBE"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    process->setProgram(childProgram());

    auto* budget = new QTimer(process);
    budget->setSingleShot(true);
    budget->setInterval(probe().setup.budget);
    QObject::connect(budget, &QTimer::timeout, process, [process] {
        process->setProperty(kTimedOutProperty, true);
        process->kill();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, generation](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || !settleOnce(process) || !isCurrent(generation))
            return;
        finishSelfTest(makeVerdict(kGpuVerdictUnsafe, QStringLiteral("probe child failed to start -> CPU raster")),
                       false);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, generation](int exitCode, QProcess::ExitStatus status) {
                         if (!settleOnce(process) || !isCurrent(generation))
                             return;
                         const ChildOutcome outcome =
                             judgeChildEnding(process->property(kTimedOutProperty).toBool(), exitCode, status);
                         finishSelfTest(outcome.verdict, outcome.persist);
                     });
    budget->start();
    process->start(QIODevice::ReadWrite);
}

void startSelfTestChildLater(std::chrono::milliseconds delay)
{
    const quint64 generation = probe().generation;
    QTimer::singleShot(delay, QCoreApplication::instance(), [generation] { startSelfTestChild(generation); });
}

} // namespace

QString gpuDriverSignature(const GpuCaps& caps)
{
    return caps.adapter + QLatin1Char('|') + caps.driverVersion + QLatin1Char('|') + QLatin1String(kGpuProbeVersion);
}

GpuProbeVerdict GpuProbe::persistedVerdict()
{
    const GpuProbeState& state = probe().state;
    if (state.known)
        return state;
    if (gpuProbeUnderWine()) {
        markKnown(makeVerdict(kGpuVerdictUnsafe, QStringLiteral("Wine \u2014 CPU raster (GL probe skipped)")));
        return state;
    }
    if (!currentPolicy().hardwareGpu) {
        markKnown(makeVerdict(kGpuVerdictUnsafe, QStringLiteral("no hardware GPU")));
        return state;
    }
    if (const std::optional<GpuProbeVerdict> stored = storedVerdict()) {
        markKnown(*stored);
        return state;
    }
    return makeVerdict(kGpuVerdictPending, QStringLiteral("GPU self-test pending"));
}

void GpuProbe::scheduleAsyncSelfTest()
{
    if (probe().state.running || persistedVerdict().verdict != kGpuVerdictPending || !QCoreApplication::instance())
        return;
    probe().state.running = true;
    const GpuProbeSetup& setup = probe().setup;
    logFormat(LogLevel::Info, "GpuProbe: async GL self-test scheduled in {}s ({}s budget, off the GUI thread)",
              std::chrono::duration_cast<std::chrono::seconds>(setup.scheduleDelay).count(),
              std::chrono::duration_cast<std::chrono::seconds>(setup.budget).count());
    startSelfTestChildLater(setup.scheduleDelay);
}

void GpuProbe::runManualRetest()
{
    SettingsBatch settings;
    for (const char* key : kStoredKeys)
        settings.remove(QLatin1String(key));
    settings.sync();
    GpuProbeState& state = probe().state;
    static_cast<GpuProbeVerdict&>(state) = GpuProbeVerdict{};
    state.known = false;
    if (state.running || !selfTestPossible() || !QCoreApplication::instance())
        return;
    state.running = true;
    logFormat(LogLevel::Info, "GpuProbe: manual re-test \u2014 running GL self-test now");
    startSelfTestChildLater(std::chrono::milliseconds(0));
}

QString GpuProbe::statusText()
{
    const GpuProbeVerdict verdict = persistedVerdict();
    if (verdict.verdict == kGpuVerdictSafe) {
        return verdict.renderer.isEmpty() ? QStringLiteral("GPU (self-test passed)")
                                          : QStringLiteral("GPU (%1)").arg(verdict.renderer);
    }
    if (verdict.verdict == kGpuVerdictUnsafe)
        return QStringLiteral("CPU raster \u2014 %1").arg(verdict.detail);
    return probe().state.running ? QStringLiteral("CPU raster \u2014 GPU self-test running\u2026")
                                 : QStringLiteral("CPU raster \u2014 GPU self-test pending");
}

void GpuProbe::configure(const GpuProbeSetup& setup)
{
    ProbeContext& context = probe();
    context.setup = setup;
    context.state = GpuProbeState{};
    ++context.generation;
}

} // namespace veltrane
