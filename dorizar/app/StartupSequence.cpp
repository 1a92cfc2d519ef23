#include "app/StartupSequence.h"

#include "app/ActivationChannel.h"
#include "app/BootSentinel.h"
#include "app/DarkTitleBarFilter.h"
#include "app/DeskSoak.h"
#include "app/ShownTexts.h"
#include "app/FirstFrame.h"
#include "app/FreedMemoryDelay.h"
#include "app/GuiStallProbe.h"
#include "app/HarnessModes.h"
#include "app/StartupArguments.h"
#include "app/StartupTimers.h"
#include "app/TimedApplication.h"
#include "audio/SoundEngine.h"
#include "voice/VoicePacks.h"
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "panels/framework/TerminalPolish.h"
#include "services/BackendAddress.h"
#include "services/CrashLogger.h"
#include "services/FirstRunAgreement.h"
#include "services/Logger.h"
#include "services/RunFiles.h"
#include "services/SettingsLocks.h"
#include "services/WriteLeftovers.h"
#include "services/StartupSampler.h"
#include "services/UpdateChecker.h"
#include "services/UpdateTemp.h"
#include "services/WinShell.h"
#include "journal/JournalPreparation.h"
#include "shell/MainShellWindow.h"
#include "studies/StudyPluginFolder.h"
#include "studies/StudyPluginLoader.h"
#include "ui/ApplicationStyle.h"
#include "ui/UiFont.h"
#include "ui/ArabicLabelDirection.h"
#include "ui/ChromeStyle.h"
#include "ui/GpuProbe.h"
#include "ui/GpuProbeChild.h"
#include "ui/GpuProbeFiles.h"
#include "ui/ISplash.h"
#include "ui/SplashScreen.h"
#include "ui/SplashVideoWindow.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "voice/WineDetect.h"

#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include "services/SettingsBehind.h"

#include <QSettings>
#include <QStandardPaths>
#include <QSurfaceFormat>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

constexpr int kStaleLockMs = 30000;
// A live owner writes itself into the lock as soon as it has made it.
constexpr int kOwnerlessLockGraceMs = 100;
constexpr int kInstanceLockFailedExitCode = 1;

const QString kVersion = QString::fromLatin1(kAppVersion);

bool isOffscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

bool isLive()
{
    return !isOffscreen() && !qEnvironmentVariableIsSet("VELTRANE_NO_LIVE_REFRESH");
}

bool gpuProbeChildRequested()
{
    return qEnvironmentVariableIntValue("VELTRANE_GPU_PROBE") == 1;
}

void forceEnglishForHarnessRuns()
{
    if (harnessRunNeedsEnglish(QProcessEnvironment::systemEnvironment().toStringList()))
        qputenv("VELTRANE_LOCALE", "en");
}

void setGraphicsDefaults()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat format;
    format.setStencilBufferSize(8);
    format.setDepthBufferSize(0);
    format.setSamples(0);
    format.setSwapInterval(swapIntervalFrom(qgetenv("VELTRANE_SWAP_INTERVAL")));
    QSurfaceFormat::setDefaultFormat(format);
}

QIcon windowIcon()
{
    const QIcon icon(QStringLiteral(":/veltrane.ico"));
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    return QIcon(QStringLiteral(":/veltrane_logo.png"));
}

void setIdentity(TimedApplication& app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("veltrane.invalid"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Veltrane Dorizar"));
    QCoreApplication::setApplicationVersion(kVersion);
    app.setWindowIcon(windowIcon());
    setAppUserModelId();
}

// The interface kit sits below the voice area that owns the Wine check.
void connectWineCheck()
{
    GpuProbeSetup setup;
    setup.underWine = &isRunningUnderWine;
    GpuProbe::configure(setup);
}

void registerFonts(const QStringList& resources)
{
    for (const QString& resource : resources)
        QFontDatabase::addApplicationFont(resource);
}

int runSplashChildRole(const SplashChildArguments& splash)
{
    registerFonts({QStringLiteral(":/fonts/B612Mono-Regular.ttf"), QStringLiteral(":/fonts/B612Mono-Bold.ttf"),
                   QStringLiteral(":/fonts/IBMPlexMono-Regular.ttf"), QStringLiteral(":/fonts/IBMPlexMono-Bold.ttf"),
                   QStringLiteral(":/fonts/Cinzel.ttf")});
    return runSplashChild(kVersion, splash.readyFilePath, splash.parentPid);
}

struct TerminalFonts {
    int registered = 0;
    bool b612MonoAvailable = false;
};

// The terminal faces, then the CJK and display faces. System faces come from fontconfig.
TerminalFonts registerTerminalFonts()
{
    static const char* const faces[] = {":/fonts/B612Mono-Regular.ttf", ":/fonts/B612Mono-Bold.ttf",
                                        ":/fonts/IBMPlexMono-Regular.ttf", ":/fonts/IBMPlexMono-Medium.ttf",
                                        ":/fonts/IBMPlexMono-Bold.ttf", ":/fonts/IBMPlexMono-Italic.ttf"};
    TerminalFonts fonts;
    int b612Id = -1;
    for (const char* face : faces) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(face));
        if (id < 0) {
            logFormat(LogLevel::Warn, "font register failed: {}", face);
            continue;
        }
        ++fonts.registered;
        if (face == faces[0])
            b612Id = id;
    }
    fonts.b612MonoAvailable =
        b612Id >= 0 && QFontDatabase::applicationFontFamilies(b612Id).contains(QStringLiteral("B612 Mono"));
    return fonts;
}

void registerCjkFaces()
{
    const QString language = currentLanguage();
    if (language != QLatin1String("zh") && language != QLatin1String("ja") && language != QLatin1String("ko"))
        return;
    static const char* const faces[] = {":/fonts/VeltraneCJK-SC-Regular.ttf", ":/fonts/VeltraneCJK-SC-Bold.ttf",
                                        ":/fonts/VeltraneCJK-KR-Regular.ttf", ":/fonts/VeltraneCJK-KR-Bold.ttf"};
    for (const char* face : faces) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(face)) < 0)
            logFormat(LogLevel::Warn, "bundled CJK face {} failed to register", face);
    }
    logFormat(LogLevel::Info, "CJK duza ({}): Qt font fallback registered", language.toStdString());
}

void prepareFonts()
{
    const TerminalFonts fonts = registerTerminalFonts();
    registerCjkFaces();
    if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Cinzel.ttf")) < 0)
        logMessage(LogLevel::Warn, "Cinzel font register failed");
    logFormat(LogLevel::Info, "fonts registered: {}/6 faces, B612 Mono available={}", fonts.registered,
              fonts.b612MonoAvailable);
    QApplication::setFont(deskFont(fonts.b612MonoAvailable));
}

// Held from here until the process ends, unless the agreement is declined; a lock whose
// owner is alive is never taken over, however old it is.
QLockFile* instanceLock = nullptr;

enum class InstanceLock { Taken, HeldElsewhere, Failed };

const char* lockFailureText(QLockFile::LockError error)
{
    return error == QLockFile::PermissionError ? "no permission to create it in its folder"
                                                : "the lock file could not be created or read";
}

// A run killed between making the lock and writing itself into it leaves it empty, which
// Qt calls stale only after the stale time; one naming this process was left by a dead run
// whose number this run was given. Either way no terminal holds it.
bool takeOverDeadRunsLock(QLockFile& lock, const QString& path)
{
    if (lock.error() != QLockFile::LockFailedError)
        return false;
    qint64 ownerPid = 0;
    bool named = lock.getLockInfo(&ownerPid, nullptr, nullptr);
    if (!named && lock.tryLock(kOwnerlessLockGraceMs))
        return true;
    named = named || lock.getLockInfo(&ownerPid, nullptr, nullptr);
    if (named && ownerPid != QCoreApplication::applicationPid())
        return false;
    logFormat(LogLevel::Warn, "single-instance: removed the instance lock {} a killed run left behind", path.toStdString());
    return lock.removeStaleLockFile() && lock.tryLock(0);
}

InstanceLock takeInstanceLock()
{
    const QString path = runFilePath(QStringLiteral("veltrane-dorizar.instance.lock"));
    if (path.isEmpty()) {
        logMessage(LogLevel::Warn, "single-instance: no private run folder — running without the instance lock");
        return InstanceLock::Taken;
    }
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(kStaleLockMs);
    // A build started by an update or a rollback waits for the one that started it to exit.
    const bool relaunched = QCoreApplication::arguments().contains(QLatin1String(kRelaunchArgument));
    if (lock->tryLock(relaunched ? kRelaunchLockWaitMs : 0) || takeOverDeadRunsLock(*lock, path)) {
        instanceLock = lock.release();
        return InstanceLock::Taken;
    }
    // Only a lock that another process holds means another terminal runs.
    if (lock->error() != QLockFile::LockFailedError) {
        const std::string line = fmt::format("single-instance: cannot take the instance lock {}: {} — this launch "
                                             "exits without opening a window",
                                             path.toStdString(), lockFailureText(lock->error()));
        logMessage(LogLevel::Error, line);
        std::fprintf(stderr, "%s\n", line.c_str());
        return InstanceLock::Failed;
    }

    qint64 ownerPid = 0;
    lock->getLockInfo(&ownerPid, nullptr, nullptr);
    lock.reset();
    signalRunningInstance(activationServerName(), activationMessage(QCoreApplication::arguments().mid(1)));
    logFormat(LogLevel::Info,
              "another Veltrane Dorizar instance is already running (pid={}) — this launch exits after asking it "
              "to raise (single-instance: no second 808, no workspace clobber)",
              ownerPid);
    return InstanceLock::HeldElsewhere;
}

std::unique_ptr<ISplash> startSplash(const QString& readyFile)
{
    QFile::remove(readyFile);
    const bool started = QProcess::startDetached(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--splash"), readyFile, QString::number(QCoreApplication::applicationPid())});
    logFormat(LogLevel::Info, "video splash process started: {}", started);
    if (started)
        return nullptr;
    std::unique_ptr<ISplash> splash(makeSplashScreen(kVersion));
    splash->widget()->show();
    splash->setStatus(translate(QStringLiteral("Starting…")));
    return splash;
}

void requestPanelFromArguments(MainShellWindow& window)
{
    if (const auto panel = requestedPanel(QCoreApplication::arguments().mid(1)))
        requestPanel(window, *panel);
}

void armSessionTimers(TimedApplication& app, MainShellWindow& window)
{
    sendActivationEvent(QStringLiteral("boot_done"), QString());
    armSessionEvent(&window);
    if (!isOffscreen())
        armCleanBootMarker(&app);
}

// From the engine to the event loop. Locals go in reverse: the window, then the
// dispatcher, so their teardown still reaches the log.
int runWorkspace(TimedApplication& app, const QString& readyFile, std::unique_ptr<ISplash> splash)
{
    const QString stallReport = qEnvironmentVariable("VELTRANE_STALL_PROBE");
    GuiStallProbe stallProbe;
    if (!stallReport.isEmpty())
        stallProbe.start();
    EngineHandle engine;
    logFormat(LogLevel::Info, "engine attached: version={} abi={}", engine.engineVersion().toStdString(),
              engine.abiVersion());
    EventDispatcher dispatcher(&app);
    if (splash)
        splash->setStatus(translate(QStringLiteral("Building workspace…")));
    startStartupSampler();

    // The window is built once the journal is open and this launch is marked in progress
    // on disk, both off this thread: a crash while building is seen by the next start.
    std::optional<PreparedJournal> journalReady;
    // The study plug-ins are read, hashed and copied on a worker meanwhile: the window
    // registers them from their copies before it restores a chart that shows them.
    std::optional<studies::PreparedStudyPlugins> pluginsReady;
    bool launchMarked = isOffscreen();
    std::function<void(PreparedJournal)> buildWindow;
    const auto buildWhenReady = [&] {
        if (!launchMarked || !journalReady || !pluginsReady)
            return;
        studies::adoptPreparedStudyPlugins(*std::exchange(pluginsReady, std::nullopt));
        buildWindow(*std::exchange(journalReady, std::nullopt));
    };
    if (!launchMarked)
        guardAgainstCrashLoopBehind(&app, [&] {
            launchMarked = true;
            buildWhenReady();
        });
    if (lightThemeRequested(
            settingValueIn(QStringLiteral("Veltrane"), QStringLiteral("Terminal"), QStringLiteral("ui/theme")).toString()))
        setThemeMode(1);

    // The journal opens on the pool; the window is built once it has, so that no part of
    // the window waits on the file.
    if (splash)
        splash->setStatus(translate(QStringLiteral("Opening the journal…")));
    std::unique_ptr<MainShellWindow> window;
    buildWindow = [&](PreparedJournal prepared) {
        adoptPreparedJournal(std::move(prepared));
        window = std::make_unique<MainShellWindow>(&engine, &dispatcher, nullptr, false);
        showMainWindow(*window);
        // The first cue would otherwise start the audio system on this thread: a layout
        // applied next plays one.
        if (!isOffscreen())
            SoundEngine::instance().openDeviceAhead();
        // A desk's first fills show a toast each at once.
        ToastManager::instance().prepareSpareToasts(ToastManager::kMaxToasts);
        // The soak's desk is laid out before the first frame, and measured from it on.
        stallProbe.markFirstFrameOf(window.get());
        if (DeskSoak* soak = DeskSoak::fromEnvironment(*window)) {
            soak->layOut();
            soak->start();
        }
        ShownTexts::fromEnvironment(window.get());
        if (!isOffscreen()) {
            setBootPhase("shell");
            voicepacks::Manager::instance().ensurePack(currentLanguage());
        }
        armSessionTimers(app, *window);
        WinShell::instance().setTranslator(&translate);
        WinShell::instance().initialize(static_cast<quintptr>(window->winId()));
        requestPanelFromArguments(*window);
        if (!isOffscreen())
            startActivationServer(activationServerName(), window.get());

        writeRunFileExclusiveBehind(&app, readyFile, "1");
        if (splash)
            splash.release()->finish(window.get()); // deletes itself once finished
        window->maybeGreetOnFirstLaunch();
    };
    prepareJournalAsync(&app, [&](PreparedJournal prepared) {
        journalReady = std::move(prepared);
        buildWhenReady();
    });
    studies::prepareStudyPluginsBehind(&app, studies::programStudyPluginsDir(),
                                       [&](studies::PreparedStudyPlugins prepared) {
                                           pluginsReady = std::move(prepared);
                                           buildWhenReady();
                                       });

    const int rc = QApplication::exec();
    stallProbe.stop();
    if (!stallReport.isEmpty() && !stallProbe.writeReport(stallReport))
        logFormat(LogLevel::Error, "stall probe: the report could not be written to {}", stallReport.toStdString());
    logFormat(LogLevel::Info, "Veltrane Dorizar exiting rc={}", rc);
    return rc;
}

// Steps that need the application object; returns the exit code.
int runApplication(TimedApplication& app)
{
    app.setStyle(new ChromeStyle);
    app.installEventFilter(new DarkTitleBarFilter(&app));
    app.installEventFilter(new ArabicLabelDirection(&app));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setIdentity(app);
    connectWineCheck();

    if (gpuProbeChildRequested()) {
        appendGpuProbeStage("child-qapp-ok");
        runGpuProbeChild();
    }
    if (const auto splash = splashChildArguments(QCoreApplication::arguments().mid(1)))
        return runSplashChildRole(*splash);

    if (const auto rc = dispatchHarnessMode(ModeGroup::Early, app))
        return *rc;

    const bool harnessRun = selectedHarnessMode(ModeGroup::Main) || selectedHarnessMode(ModeGroup::Late);
    // A harness run keeps its log and crash folders under the standard locations' test
    // mode, away from the user's; the mode itself decides where its data goes.
    if (harnessRun)
        QStandardPaths::setTestModeEnabled(true);
    initLogging();
    logMessage(LogLevel::Info, "Veltrane Dorizar starting up");
    installCrashLogger();
    if (harnessRun)
        QStandardPaths::setTestModeEnabled(false);
    // Taken before the first settings read: holding it proves that no other terminal runs,
    // so the settings locks and temporaries a killed run left can go now instead of stalling
    // start-up, and each file's temporaries before its first write.
    // Harness runs never block each other, nor a running terminal.
    if (!isOffscreen() && !harnessRun) {
        switch (takeInstanceLock()) {
        case InstanceLock::HeldElsewhere:
            return 0;
        case InstanceLock::Failed:
            return kInstanceLockFailedExitCode;
        case InstanceLock::Taken:
            break;
        }
        if (instanceLock) {
            holdTerminalFiles();
            sweepSettingsLeftovers(settingsFolders());
        }
    }
    prepareFonts();
    if (const auto rc = dispatchHarnessMode(ModeGroup::Main, app))
        return *rc;

    applyApplicationStyle(&app);
    installTerminalPolish(&app);
    UpdateChecker::cleanupAfterUpdate();
    if (const auto rc = dispatchHarnessMode(ModeGroup::Late, app))
        return *rc;

    if (isLive()) {
        const QString seeded = seedLanguageFromSystem();
        if (!seeded.isEmpty())
            logFormat(LogLevel::Info, "First launch: opening in the OS language ({}).", seeded.toStdString());
    }
    if (!showFirstRunAgreement(&translate)) {
        logMessage(LogLevel::Info, "EULA declined — exiting before workspace build.");
        if (instanceLock)
            instanceLock->unlock(); // a declined launch leaves nothing behind
        return 0;
    }
    // Reported only once the user has accepted the agreement.
    if (isLive())
        sendLaunchPing();
    if (!isOffscreen())
        sweepUpdateTemp();
    const QString readyFile = splashReadyFilePath(QCoreApplication::applicationPid());
    return runWorkspace(app, readyFile, startSplash(readyFile));
}

} // namespace

int runTerminal(int argc, char* argv[])
{
    delayReturningFreedMemory();
    forceEnglishForHarnessRuns();
    if (gpuProbeChildRequested())
        appendGpuProbeStage("child-alive-pre-qapp");
    setGraphicsDefaults();

    int rc = 0;
    {
        TimedApplication app(argc, argv);
        TimedApplication::setSlowEventTiming(qEnvironmentVariableIsSet("VELTRANE_EVENT_TIMING"));
        rc = runApplication(app);
        shutdownLogging();
    }
    return rc;
}

} // namespace veltrane
