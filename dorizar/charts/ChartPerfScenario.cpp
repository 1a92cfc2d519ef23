/*
 * Drives a widget with synthetic input and compares two ways of drawing its cached chrome. Events
 * are built on the stack and delivered synchronously, so the widget has handled them when a send
 * method returns. The chrome check works only through the probe's callbacks and hands its verdict
 * to the report as well as the caller.
 */
#include "charts/ChartPerfScenario.h"

#include "charts/ChartPerfReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>

#include <cstdio>

namespace veltrane {

namespace {

constexpr int kPerfChromeAttempts = 2;

} // namespace

void ChartPerfScenario::sendMouse(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButton button,
                                  Qt::MouseButtons buttons)
{
    // The global place is rounded to whole pixels, while the local one keeps its fraction.
    const QPointF global = target.mapToGlobal(at.toPoint());
    QMouseEvent event(type, at, global, button, buttons, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(&target, &event);
}

void ChartPerfScenario::sendWheel(QWidget& target, QPointF at, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF global = target.mapToGlobal(at.toPoint());
    QWheelEvent event(at, global, QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false,
                      Qt::MouseEventNotSynthesized, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(&target, &event);
}

void ChartPerfScenario::sendEscape(QWidget& target)
{
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

bool ChartPerfScenario::checkChrome(const ChromeProbe& probe, const ChartPerfReport& report)
{
    bool identical = false;
    bool hitPath = false;
    QImage wholeBlit;
    QImage clippedBlit;
    for (int attempt = 0; attempt < kPerfChromeAttempts; ++attempt) {
        probe.dropCache();
        probe.refresh();
        // Read after the refresh that refills the dropped cache, so only the hits of the two
        // compared blits are counted.
        const uint64_t hitsBefore = probe.cacheHits();
        probe.setWholeBlit(true);
        probe.refresh();
        wholeBlit = probe.grab();
        probe.setWholeBlit(false);
        probe.refresh();
        clippedBlit = probe.grab();
        identical = wholeBlit == clippedBlit;
        // One hit is needed for each blit: from 5 hits before, the count must reach 7. Equal
        // pictures alone would not show that the cache was used.
        hitPath = probe.cacheHits() >= hitsBefore + 2;
        if (identical && hitPath)
            break;
    }
    probe.setWholeBlit(false);
    // The pictures saved are those of the last try.
    if (!identical && report.toFile()) {
        const QString folder = QFileInfo(report.target()).absolutePath();
        wholeBlit.save(folder + QStringLiteral("/chromeclip_a.png"));
        clippedBlit.save(folder + QStringLiteral("/chromeclip_b.png"));
    }
    char line[96];
    std::snprintf(line, sizeof line, "VELTRANE_PERF chromeclip identical=%d hitpath=%d", identical ? 1 : 0,
                  hitPath ? 1 : 0);
    report.write(line);
    return identical && hitPath;
}

} // namespace veltrane
