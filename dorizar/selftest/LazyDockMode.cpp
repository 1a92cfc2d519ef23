#include "selftest/LazyDockMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellProbes.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <memory>

namespace veltrane {

namespace {

constexpr QSize kLazyDockWindowSize(1400, 900);
constexpr int kLazyDockLaunchPasses = 30;
constexpr int kLazyDockRevealPasses = 20;

void processEvents(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents();
}

class LazyDockLog {
public:
    LazyDockLog(std::FILE* out, const QString& diagPath) : diagPath_(diagPath), report_(QStringLiteral("lazydock"), out)
    {
        report_.keepLinesIn(&lines_);
    }

    void phase(const char* name)
    {
        report_.note(QStringLiteral("lazydock: phase=%1").arg(QLatin1String(name)));
        writeLazydockDiag(lines_, diagPath_);
    }

    void lazydockCheck(bool passed, const QString& label)
    {
        report_.check(passed, label);
        writeLazydockDiag(lines_, diagPath_);
    }

    int finish()
    {
        report_.note(QStringLiteral("lazydock: RESULT %1 (%2 failure(s))")
                         .arg(report_.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                              QString::number(report_.failures())));
        writeLazydockDiag(lines_, diagPath_);
        return report_.failures();
    }

private:
    QString diagPath_;
    QStringList lines_;
    CheckReporter report_;
};

// The shell as the harness launches it: shown at its size, its launch events served.
class LaunchedShell : public LazyDockShell {
public:
    explicit LaunchedShell(QApplication* app) : dispatcher_(app), shell_(&engine_, &dispatcher_)
    {
        shell_.resize(kLazyDockWindowSize);
        shell_.show();
        processEvents(kLazyDockLaunchPasses);
    }
    bool footprintBodyBuilt() const override { return shell_.probes->footprintBodyBuilt(); }
    bool tpoBodyBuilt() const override { return shell_.probes->tpoBodyBuilt(); }
    QString footprintSymbol() const override { return shell_.probes->footprintSymbol(); }
    void revealFootprintDock() override
    {
        shell_.probes->revealFootprintDock();
        processEvents(kLazyDockRevealPasses);
    }

private:
    EngineHandle engine_;
    EventDispatcher dispatcher_;
    MainShellWindow shell_;
};

} // namespace

bool writeLazydockDiag(const QStringList& log, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    return file.write(log.join(u'\n').toUtf8()) >= 0;
}

int runLazyDockMode(QApplication* app)
{
    // The shell records a session and opens the journal under the data folder: all of it
    // goes to the harness's own, and the settings to a store thrown away afterwards.
    enterHarnessSandbox(app, QStringLiteral("lazydock"));
    applyApplicationStyle(app);
    const TemporarySettingsSandbox settings;
    return runLazyDockChecks([app] { return std::make_unique<LaunchedShell>(app); });
}

int runLazyDockChecks(const std::function<std::unique_ptr<LazyDockShell>()>& launch, std::FILE* out,
                      const QString& diagPath)
{
    LazyDockLog log(out, diagPath);
    log.phase("construct");
    const std::unique_ptr<LazyDockShell> shell = launch();
    log.phase("launched");
    log.lazydockCheck(!shell->footprintBodyBuilt(), QStringLiteral("Footprint body DEFERRED after launch (tabbed behind chart)"));
    log.lazydockCheck(!shell->tpoBodyBuilt(), QStringLiteral("TPO body DEFERRED after launch"));

    log.phase("reveal");
    shell->revealFootprintDock();
    log.lazydockCheck(shell->footprintBodyBuilt(), QStringLiteral("Footprint body BUILT on reveal (visibilityChanged fired)"));
    log.lazydockCheck(!shell->footprintSymbol().isEmpty(),
                      QStringLiteral("Footprint body WIRED (symbol seeded via relaySymbolToPanel)"));
    return log.finish();
}

} // namespace veltrane
