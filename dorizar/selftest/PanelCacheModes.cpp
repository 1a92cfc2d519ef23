#include "selftest/PanelCacheModes.h"

#include "audio/SoundEngine.h"
#include "audio/SoundEvent.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessMeasures.h"
#include "selftest/HarnessTestPanels.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include <cmath>

namespace veltrane {

namespace {

constexpr QSize kCachePanelSize(100, 80);
constexpr QSize kCachePanelResized(120, 90);
constexpr QSize kGatePanelSize(200, 120);
// Never elapses during the run: every tick seen comes from the run-once-on-show rule.
constexpr int kGateIntervalMs = 60000;

// "PASS label" / "FAIL label" into the diagnostic list.
class PerfPanelLines {
public:
    void perfpanelCheck(bool passed, const QString& label)
    {
        if (!passed)
            ++failures_;
        lines_ << QStringLiteral("%1 %2").arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), label);
    }
    void add(const QString& line) { lines_ << line; }
    int failures() const { return failures_; }
    QStringList& lines() { return lines_; }

private:
    QStringList lines_;
    int failures_ = 0;
};

QString summaryWord(int failures)
{
    return failures == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED");
}

void printSummary(std::FILE* out, const char* tag, int failures)
{
    std::fprintf(out, "%s: %s (%d failure(s))\n", tag, failures == 0 ? "ALL PASS" : "FAILED", failures);
    std::fflush(out);
}

} // namespace

QStringList perfPanelCacheLines(int* failures)
{
    PerfPanelLines report;
    TestPanel panel;
    panel.resize(kCachePanelSize);
    panel.contentValue = 50;

    QImage image = panel.grab().toImage();
    const int first = panel.regenCount();
    report.add(QStringLiteral("a: regen=%1 sz=%2x%3 red=%4")
                   .arg(QString::number(first), QString::number(image.width()), QString::number(image.height()),
                        QString::number(redChannelAt10(image))));
    report.perfpanelCheck(first >= 1, QStringLiteral("first-paint-regens"));
    report.perfpanelCheck(redChannelAt10(image) == 50, QStringLiteral("first-paint-content"));

    image = panel.grab().toImage();
    report.add(QStringLiteral("b: regen=%1 red=%2").arg(QString::number(panel.regenCount()),
                                                        QString::number(redChannelAt10(image))));
    report.perfpanelCheck(panel.regenCount() == first, QStringLiteral("no-change-repaint-does-not-regen"));
    report.perfpanelCheck(redChannelAt10(image) == 50, QStringLiteral("blit-matches-cache"));

    panel.contentValue = 200;
    image = panel.grab().toImage();
    report.add(QStringLiteral("c: regen=%1 red=%2").arg(QString::number(panel.regenCount()),
                                                        QString::number(redChannelAt10(image))));
    report.perfpanelCheck(panel.regenCount() == first, QStringLiteral("unmarked-change-does-not-regen"));
    report.perfpanelCheck(redChannelAt10(image) == 50, QStringLiteral("stale-cache-held (retention proven)"));

    panel.markContentDirty();
    image = panel.grab().toImage();
    report.add(QStringLiteral("d: regen=%1 red=%2").arg(QString::number(panel.regenCount()),
                                                        QString::number(redChannelAt10(image))));
    report.perfpanelCheck(panel.regenCount() == first + 1, QStringLiteral("markContentDirty-regens-once"));
    report.perfpanelCheck(redChannelAt10(image) == 200, QStringLiteral("regen-shows-new-content"));

    panel.resize(kCachePanelResized);
    panel.grab();
    report.add(QStringLiteral("after-resize: regen=%1").arg(panel.regenCount()));
    report.perfpanelCheck(panel.regenCount() == first + 2, QStringLiteral("resize-regens"));

    report.add(QStringLiteral("RESULT: %1 (%2 failure(s))").arg(summaryWord(report.failures()),
                                                                QString::number(report.failures())));
    if (failures)
        *failures = report.failures();
    return report.lines();
}

int runPerfPanelMode(const QString& diagPath)
{
    int failures = 0;
    const QStringList lines = perfPanelCacheLines(&failures);
    QFile file(diagPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write(lines.join(u'\n').toUtf8());
    return failures;
}

int runPanelGateMode(std::FILE* out)
{
    GateTestPanel panel;
    return runPanelGateChecks(panel, out);
}

int runPanelGateChecks(GateTestPanel& panel, std::FILE* out)
{
    CheckReporter panelgateCheck(QStringLiteral("panelgate"), out);
    panel.resize(kGatePanelSize);
    panel.arm(kGateIntervalMs);
    panelgateCheck.check(!panel.isTicking(), QStringLiteral("hidden-at-arm->paused"));
    panelgateCheck.check(panel.tickCount == 0, QStringLiteral("no-recompute-while-hidden"));

    panel.show();
    QCoreApplication::processEvents();
    panelgateCheck.check(panel.isTicking(), QStringLiteral("shown->running"));
    panelgateCheck.check(panel.tickCount >= 1, QStringLiteral("catch-up-recompute-on-show (fresh, not stale)"));
    const int shownTicks = panel.tickCount;

    panel.hide();
    QCoreApplication::processEvents();
    panelgateCheck.check(!panel.isTicking(), QStringLiteral("hidden->paused (no off-screen recompute burn)"));
    panelgateCheck.check(panel.tickCount == shownTicks, QStringLiteral("no-recompute-tick-while-hidden"));
    const int hiddenTicks = panel.tickCount;

    panel.show();
    QCoreApplication::processEvents();
    panelgateCheck.check(panel.isTicking(), QStringLiteral("re-shown->running (resume)"));
    panelgateCheck.check(panel.tickCount > hiddenTicks,
                         QStringLiteral("re-show catch-up recompute (resumes live, no stale freeze)"));
    printSummary(out, "panelgate", panelgateCheck.failures());
    return panelgateCheck.failures();
}

int runAudioRetryMode(std::FILE* out)
{
    qputenv("VELTRANE_SILENT", "1");
    CheckReporter audioretryCheck(QStringLiteral("audioretry"), out);
    const auto exempt = [](SoundEvent event) { return SoundEngine::isDampingExempt(soundEventIndex(event)); };
    audioretryCheck.check(exempt(SoundEvent::order_fill), QStringLiteral("fill-exempt"));
    audioretryCheck.check(exempt(SoundEvent::order_stop_hit), QStringLiteral("stop-hit-exempt"));
    audioretryCheck.check(exempt(SoundEvent::flatten), QStringLiteral("flatten-exempt"));
    audioretryCheck.check(exempt(SoundEvent::alert_critical), QStringLiteral("alert-crit-exempt"));
    audioretryCheck.check(exempt(SoundEvent::alert), QStringLiteral("alert-exempt"));
    audioretryCheck.check(exempt(SoundEvent::disconnect), QStringLiteral("feed-drop-exempt"));
    audioretryCheck.check(!exempt(SoundEvent::ui_click), QStringLiteral("ui-damped"));
    audioretryCheck.check(!exempt(SoundEvent::ui_tab), QStringLiteral("ui-tab-damped"));
    audioretryCheck.check(!exempt(SoundEvent::session_open), QStringLiteral("session-damped"));

    SoundEngine& engine = SoundEngine::instance();
    const float saved = engine.damping();
    engine.setDamping(0.5f);
    audioretryCheck.check(std::abs(engine.damping() - 0.5f) < 1e-4f, QStringLiteral("damping-roundtrip"));
    engine.setDamping(-3.0f);
    audioretryCheck.check(engine.damping() >= 0.0f, QStringLiteral("damping-clamped-low"));
    engine.setDamping(9.0f);
    audioretryCheck.check(engine.damping() <= 1.0f, QStringLiteral("damping-clamped-high"));
    engine.setDamping(saved);

    audioretryCheck.check(SoundEngine::deviceRetryDelayMs(1) >= 1, QStringLiteral("streak1->0<"));
    audioretryCheck.check(SoundEngine::deviceRetryDelayMs(0) >= 1, QStringLiteral("streak0-clamped->0<"));
    audioretryCheck.check(SoundEngine::deviceRetryDelayMs(-5) >= 1, QStringLiteral("negative-clamped->0<"));
    audioretryCheck.check(SoundEngine::deviceRetryDelayMs(1) == 2000, QStringLiteral("first-retry-2s"));
    bool nonDecreasing = true;
    for (int streak = 2; streak <= 12; ++streak)
        nonDecreasing = nonDecreasing && SoundEngine::deviceRetryDelayMs(streak) >= SoundEngine::deviceRetryDelayMs(streak - 1);
    audioretryCheck.check(nonDecreasing, QStringLiteral("monotonic-non-decreasing"));
    audioretryCheck.check(SoundEngine::deviceRetryDelayMs(1000) == 60000, QStringLiteral("capped-at-60s"));
    audioretryCheck.check(SoundEngine::deviceRetryDelayMs(6) == 60000, QStringLiteral("streak6-hits-cap"));
    printSummary(out, "audioretry", audioretryCheck.failures());
    return audioretryCheck.failures();
}

} // namespace veltrane
