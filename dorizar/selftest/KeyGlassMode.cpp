/*
 * Types into the command palette of a real shell window and times each stroke until the palette
 * paints. StrokeProbe sends the keys to the line edit and collects one sample per stroke, while a
 * PaintSpy on the palette tells it when a paint has happened. A warm-up is typed first and its
 * samples are dropped; the measured passes then give a p50 and a p95, and the p95 decides the exit
 * code. Stage markers and stroke lines go to an optional output file.
 */
#include "selftest/KeyGlassMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "selftest/HarnessMeasures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/HarnessTestPanels.h"
#include "selftest/TickGlassMode.h"
#include "shell/CommandPalette.h"
#include "shell/MainShellWindow.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace veltrane {

namespace {

constexpr char kOutVariable[] = "VELTRANE_KEYGLASS_OUT";
constexpr char kRepeatVariable[] = "VELTRANE_KEYGLASS_REPEAT";
constexpr char kBudgetVariable[] = "VELTRANE_KEYGLASS_BUDGET_MS";
// 37 characters, so with the 4 backspaces one measured pass yields 41 samples.
constexpr char kPhrase[] = "gamma profile dom levels film journal";
constexpr char kWarmupTail[] = "gam";
constexpr int kBackspaces = 4;
// Upper bound on the wait for one paint. A stroke that causes none is recorded at about half a
// second, which counts against the percentiles instead of hanging the run.
constexpr qint64 kPaintWaitMs = 499;
constexpr QSize kShellSize(1400, 900);

void pump(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents();
}

class StrokeProbe {
public:
    StrokeProbe(QLineEdit& edit, PaintSpy& spy, std::FILE* out) : edit_(edit), spy_(spy), out_(out) {}

    void stroke(int key, const QString& text)
    {
        // Cleared before the keys are sent, because sendEvent runs the handlers at once and a
        // paint made inside them must count.
        spy_.painted = false;
        QElapsedTimer latency;
        latency.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&edit_, &press);
        QCoreApplication::sendEvent(&edit_, &release);
        while (!spy_.painted && latency.elapsed() <= kPaintWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The sample covers both press and release handling as well as the wait for the paint.
        const double ms = static_cast<double>(latency.nsecsElapsed()) / 1e6;
        samples.push_back(ms);
        if (out_) {
            // The number is the position in samples, so it starts again at 0 each time the warm-up
            // clears them.
            std::fprintf(out_, "stroke %d '%s' %.2fms\n", static_cast<int>(samples.size() - 1),
                         text.isEmpty() ? "<bs>" : text.toUtf8().constData(), ms);
            std::fflush(out_);
        }
    }

    void type(const char* characters)
    {
        // Qt key codes for letters equal the upper-case character, so 'g' is sent as key 71
        // (Qt::Key_G) while the text stays "g", which is what the edit inserts.
        for (const char* c = characters; *c; ++c)
            stroke(QChar::fromLatin1(*c).toUpper().unicode(), QString(QLatin1Char(*c)));
    }

    void backspaces()
    {
        for (int i = 0; i < kBackspaces; ++i)
            stroke(Qt::Key_Backspace, QString());
    }

    std::vector<double> samples;

private:
    QLineEdit& edit_;
    PaintSpy& spy_;
    std::FILE* out_;
};

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

} // namespace

int runKeyGlassMode(QApplication* app)
{
    enterHarnessSandbox(app, QStringLiteral("keyglass"));
    applyApplicationStyle(app);
    const TemporarySettingsSandbox settings;
    if (!settings.isActive()) {
        std::fprintf(stderr, "keyglass: no scratch dir\n");
        return 1;
    }
    const QByteArray outPath = qgetenv(kOutVariable);
    // Stays null when the variable is unset or the file can't be opened; the run goes on, and the
    // stroke lines and the final line to the file are skipped.
    const std::unique_ptr<std::FILE, FileCloser> out(outPath.isEmpty() ? nullptr : std::fopen(outPath.constData(), "w"));
    // The cast drops the fraction, so 0.5 would become 0 and leave no samples; max keeps at least
    // one pass.
    const int repeat = std::max(1, static_cast<int>(positiveParameter(kRepeatVariable, 1.0)));
    const double budget = positiveParameter(kBudgetVariable, 20.0);

    stageMarker(out.get(), "boot");
    EngineHandle engine;
    EventDispatcher dispatcher(app);
    // Declared after the engine and the dispatcher it points to, so an early return destroys the
    // shell before them.
    auto shell = std::make_unique<MainShellWindow>(&engine, &dispatcher);
    shell->resize(kShellSize);
    shell->show();
    pump(30);
    stageMarker(out.get(), "shell-up");
    // Called by name, with the result ignored: if the call doesn't reach the shell, the visibility
    // test below reports it.
    QMetaObject::invokeMethod(shell.get(), "onShowCommandPalette");
    stageMarker(out.get(), "invoke-done");
    pump(10);
    stageMarker(out.get(), "pump-done");

    auto* palette = shell->findChild<CommandPalette*>();
    auto* edit = palette ? palette->findChild<QLineEdit*>() : nullptr;
    if (!palette || !edit || !palette->isVisible()) {
        std::fprintf(stderr, "keyglass: FAIL palette did not open\n");
        return 1;
    }
    PaintSpy spy;
    spy.watch(palette);
    stageMarker(out.get(), "palette-open");

    StrokeProbe probe(*edit, spy, out.get());
    // The warm-up takes the first-time costs of typing and filtering. The edit is cleared each
    // time, so measuring starts from an empty field.
    probe.type(kPhrase);
    probe.backspaces();
    probe.samples.clear();
    edit->clear();
    pump(5);
    probe.type(kWarmupTail);
    edit->clear();
    pump(5);
    probe.samples.clear();
    stageMarker(out.get(), "warmup-done");

    for (int pass = 0; pass < repeat; ++pass) {
        probe.type(kPhrase);
        probe.backspaces();
    }
    stageMarker(out.get(), "typed");

    // percentileOfSorted needs ascending values; sorting a copy leaves the samples in typing
    // order.
    std::vector<double> sorted = probe.samples;
    std::sort(sorted.begin(), sorted.end());
    const double p50 = percentileOfSorted(sorted, 0.5);
    const double p95 = percentileOfSorted(sorted, 0.95);
    const bool passed = budget >= p95;
    std::fprintf(stderr, "keyglass: %s p50=%.2fms p95=%.2fms budget=%.1fms n=%d (real registry, palette echo key->paint)\n",
                 passed ? "PASS" : "FAIL", p50, p95, budget, static_cast<int>(sorted.size()));
    std::fflush(stderr);
    if (out) {
        std::fprintf(out.get(), "keyglass %s p50=%.2f p95=%.2f budget=%.1f n=%d\n", passed ? "PASS" : "FAIL", p50, p95,
                     budget, static_cast<int>(sorted.size()));
        std::fflush(out.get());
    }
    shell->close();
    // The shell is destroyed here rather than at the end of the scope, so that the last marker is
    // written only after its teardown has finished.
    shell.reset();
    stageMarker(out.get(), "teardown-ok");
    return passed ? 0 : 1;
}

} // namespace veltrane
