/*
 * Runs the main shell against the configured backend and reports whether gamma walls reach its
 * cache. The settings sandbox must be active before the shell exists, and the token must be set
 * before the refresh that needs it. After that the event loop is pumped until ES has a wall or the
 * time limit passes.
 */
#include "selftest/GexLiveMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "selftest/HarnessSandbox.h"
#include "services/BackendAddress.h"
#include "services/SessionToken.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellProbes.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace veltrane {

namespace {

constexpr char kTokenVariable[] = "VELTRANE_GEXLIVE_TOKEN";
constexpr QSize kShellSize(1400, 900);
constexpr int kLaunchPasses = 20;
// A bound for a loaded machine: the walls usually arrive within a second.
constexpr int kWaitLimitMs = 60000;
// The pause between event passes keeps the wait from spinning a processor core.
constexpr int kWaitSleepMs = 50;

} // namespace

int runGexLiveMode(QApplication* app)
{
    enterHarnessSandbox(app, QStringLiteral("gexlive"));
    applyApplicationStyle(app);
    const TemporarySettingsSandbox settings;
    // Without the throw-away store the shell would save its layout over the user's.
    if (!settings.isActive()) {
        std::fprintf(stderr, "gexlive: FAIL settings sandbox created\n");
        return 1;
    }
    const QString token = qEnvironmentVariable(kTokenVariable);

    // The shell holds pointers to the engine and the dispatcher; being declared after them, it is
    // destroyed first.
    EngineHandle engine;
    EventDispatcher dispatcher(app);
    MainShellWindow shell(&engine, &dispatcher);
    shell.resize(kShellSize);
    shell.show();
    for (int pass = 0; pass < kLaunchPasses; ++pass)
        QCoreApplication::processEvents();

    setSessionToken(token);
    std::fprintf(stderr, "gexlive: injected token len=%d\n", static_cast<int>(token.size()));
    // The backend clients attach it only over https or to a loopback address.
    if (!token.isEmpty() && !mayCarryToken(QUrl(backendBaseUrl())))
        std::fprintf(stderr, "gexlive: the backend is neither https nor loopback: the token is not sent\n");
    std::fflush(stderr);

    shell.refreshSymbolContext();
    // Each call reads the cache anew, so the loop below sees walls as they arrive.
    const auto walls = [&shell](const char* symbol) { return shell.probes->cachedGammaWallCount(QLatin1String(symbol)); };
    QElapsedTimer waited;
    waited.start();
    // Replies are handled inside processEvents, so sleeping alone would never fill the cache.
    while (walls("ES") < 1 && waited.elapsed() < kWaitLimitMs) {
        QCoreApplication::processEvents();
        QThread::msleep(kWaitSleepMs);
    }
    const int es = walls("ES");
    // NQ is only printed: the wait ends on ES, so NQ may still be 0 in a passing run.
    const int nq = walls("NQ");
    std::fprintf(stderr, "gexlive: cache ES=%d NQ=%d  (>0 => fetch+auth+parse OK)\n", es, nq);
    std::fflush(stderr);
    return es >= 1 ? 0 : 1;
}

} // namespace veltrane
