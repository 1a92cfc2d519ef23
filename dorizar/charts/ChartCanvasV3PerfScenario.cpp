// The scripted performance scenario: the first chart of the process that paints data
// measures the machine, checks the cached chrome, then drives itself through timed steps
// of synthetic input and prints its counters after each, so runs compare line by line.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPerfScenario.h"
#include "paper/PaperPosition.h"
#include "services/GuiThreadWork.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPicture>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace veltrane {

namespace {

constexpr char kPerfScenarioVariable[] = "VELTRANE_PERF_SCENARIO";
constexpr char kPerfScenarioAbortText[] = "VELTRANE_PERF_SCENARIO: no chart data \u2014 aborting";
constexpr char kPerfScenarioDoneText[] = "VELTRANE_PERF_SCENARIO: complete";
constexpr int kPerfCalibrationRounds = 20;
constexpr int kPerfCalibrationRects = 5000;
constexpr int kPerfDataWaitRounds = 100;

// Set once and never cleared, so the scenario runs at most once per process, on whichever chart
// asks first.
bool perfScenarioStarted = false;

void perfPump(int ms)
{
    pumpEventsForMode(ms);
}

void perfPumpRounds(int rounds, int ms)
{
    for (int i = 0; i < rounds; ++i)
        perfPump(ms);
}

// Between two synthetic events: the chart and every other widget get their turn.
void perfBreathe()
{
    // The pump delivers paints and timers, then the sleep gives up the processor, so a step's loop
    // does not spin flat out between two events.
    perfPump(2);
    QThread::msleep(1);
}

// 20 recordings of 5000 filled rectangles: what this machine's painter costs, so runs on
// different machines can be set side by side.
double perfCalibrationMs()
{
    // Drawing goes into a QPicture, which records commands and fills no pixels, so the figure is
    // the cost of painter calls: 20 x 5000 = 100000 fillRect calls.
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < kPerfCalibrationRounds; ++round) {
        QPicture picture;
        QPainter painter(&picture);
        for (int i = 0; i < kPerfCalibrationRects; ++i) {
            // The remainders keep the channels within 0 to 255 and the corners below 950, so a 40
            // x 20 rectangle ends inside the 1000 x 1000 bounds set below.
            const QColor colour(i % 256, (i / 16) % 256, 0x40);
            painter.fillRect(QRectF((7 * i) % 950, (13 * i) % 950, 40, 20), colour);
        }
        // Recording must end before the bounds are set, since ending the painter is what completes
        // the picture.
        painter.end();
        picture.setBoundingRect(QRect(0, 0, 1000, 1000));
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

void ChartCanvasV3::runPerfScenario()
{
    // The flag is raised before the first pump: pumping runs paints of this and other charts, and
    // a call arriving from one of them has to return here.
    if (std::exchange(perfScenarioStarted, true))
        return;
    for (int round = 0; round < kPerfDataWaitRounds; ++round) {
        perfPump(5);
        if (isReadyForMeasurement())
            break;
        QThread::msleep(5);
    }
    // This asks for less than isReadyForMeasurement: a chart that has bars but has not painted
    // within the wait still goes ahead.
    if (build_.loadedBars() == 0 || visibleBarCount() == 0) {
        std::fputs(kPerfScenarioAbortText, stderr);
        std::fputc('\n', stderr);
        logMessage(LogLevel::Warn, kPerfScenarioAbortText);
        return;
    }
    const ChartPerfReport report(qEnvironmentVariable(kPerfScenarioVariable));
    // The centre is taken once. The steps that aim at it run before resize_drag changes the
    // widget's width.
    const float cx = plot_.left + plot_.width / 2;
    const float cy = plot_.top + plot_.height / 2;

    char line[96];
    std::snprintf(line, sizeof line, "VELTRANE_PERF calib=%.2fms", perfCalibrationMs());
    report.write(line);
    ChartPerfScenario::ChromeProbe chrome;
    chrome.dropCache = [this] {
        chrome_.cache.forget();
        markFrameDirty();
    };
    // Raising the drawing generation marks the frame's content as changed, and the ten pumps give
    // that frame time to be painted before the probe goes on.
    chrome.refresh = [this] {
        ++drawingGeneration;
        markFrameDirty();
        perfPumpRounds(10, 2);
    };
    chrome.setWholeBlit = [this](bool whole) { chromeWholeBlit = whole; };
    chrome.cacheHits = [this] { return perf.chromeHit; };
    chrome.grab = [this] { return grab().toImage(); };
    ChartPerfScenario::checkChrome(chrome, report);

    // One timed step: `send` gets the step's event count so far and its elapsed ms, for
    // an event every `everyMs` (none when 0). Returns the event count.
    const auto timedStep = [&](const char* name, int64_t durationMs, int64_t everyMs, const auto& send) {
        // Counters start from zero for each step, so work done by the settling pumps or a button
        // press before it is not charged to it.
        resetPerfCounters();
        uint64_t events = 0;
        const int64_t start = clocks_.steadyMs();
        int64_t lastEvent = 0;
        for (int64_t now = start; now - start < durationMs; now = clocks_.steadyMs()) {
            // The first event goes out at once and later ones keep their distance from the last
            // send, so a slow frame loses events instead of bunching them. At 150 ms over 2400 ms
            // that is at most 16 events.
            if (everyMs > 0 && (events == 0 || now - lastEvent >= everyMs)) {
                send(events, now - start);
                ++events;
                lastEvent = now;
            }
            perfBreathe();
        }
        // The line carries the nominal duration, while the real step may run over by the length of
        // its last turn.
        report.write(perf.summaryLine(name, durationMs, events).constData());
        return events;
    };
    const auto noEvent = [](uint64_t, int64_t) {};

    timedStep("idle", 3000, 0, noEvent);

    // The lambda holds x by reference, so the pointer advances 3 px per event and jumps back to
    // the left margin once it is within 10 px of the right edge.
    float x = plot_.left + 10;
    timedStep("crosshair", 2500, 8, [&](uint64_t, int64_t) {
        ChartPerfScenario::sendMouse(*this, QEvent::MouseMove, QPointF(x, cy), Qt::NoButton, Qt::NoButton);
        x += 3;
        if (x > plot_.left + plot_.width - 10)
            x = plot_.left + 10;
    });
    {
        // The pointer is taken off the chart, so the steps that follow do not start with the
        // crosshair of this one.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(this, &leave);
    }

    const auto wheelStep = [&](const char* name, int64_t everyMs, Qt::KeyboardModifiers modifiers) {
        timedStep(name, 2400, everyMs, [&](uint64_t events, int64_t) {
            // Eight steps in, eight out: the zoom comes back to about where it was.
            ChartPerfScenario::sendWheel(*this, QPointF(cx, cy), (events & 8) == 0 ? 120 : -120, modifiers);
        });
        // Escape and thirty pumps let the view come to rest before the next step resets the
        // counters.
        ChartPerfScenario::sendEscape(*this);
        perfPumpRounds(30, 2);
    };
    wheelStep("wheel_zoom", 150, Qt::NoModifier);
    wheelStep("ctrl_wheel_price_zoom", 100, Qt::ControlModifier);

    // The drag holds a point 32 px in from the widget's right edge, measured from the widget and
    // not from the plot.
    const float gutterX = float(width() - 32);
    float y = cy;
    int direction = -1;
    // Press and release are sent outside the timed step, so its event count holds moves alone.
    ChartPerfScenario::sendMouse(*this, QEvent::MouseButtonPress, QPointF(gutterX, y), Qt::LeftButton, Qt::LeftButton);
    timedStep("price_gutter_drag", 2400, 8, [&](uint64_t, int64_t) {
        y += 2.0f * float(direction);
        // The move that crosses the 30 px margin is still sent and the next one turns back, which
        // keeps the drag going for the whole step.
        if (y < plot_.top + 30 || y > plot_.top + plot_.height - 30)
            direction = -direction;
        // A move names no button as its cause but reports the left one as held, as Qt does for a
        // real drag.
        ChartPerfScenario::sendMouse(*this, QEvent::MouseMove, QPointF(gutterX, y), Qt::NoButton, Qt::LeftButton);
    });
    ChartPerfScenario::sendMouse(*this, QEvent::MouseButtonRelease, QPointF(gutterX, y), Qt::LeftButton, Qt::NoButton);
    ChartPerfScenario::sendEscape(*this);
    perfPumpRounds(30, 2);

    x = cx;
    direction = 1;
    ChartPerfScenario::sendMouse(*this, QEvent::MouseButtonPress, QPointF(x, cy), Qt::LeftButton, Qt::LeftButton);
    timedStep("pan_drag", 2400, 8, [&](uint64_t, int64_t) {
        x += 3.0f * float(direction);
        if (x < plot_.left + 40 || x > plot_.left + plot_.width - 40)
            direction = -direction;
        ChartPerfScenario::sendMouse(*this, QEvent::MouseMove, QPointF(x, cy), Qt::NoButton, Qt::LeftButton);
    });
    ChartPerfScenario::sendMouse(*this, QEvent::MouseButtonRelease, QPointF(x, cy), Qt::LeftButton, Qt::NoButton);

    const QSize before = size();
    timedStep("resize_drag", 2400, 16, [&](uint64_t, int64_t elapsedMs) {
        // A triangle wave over 2400 ms: at 600 ms f is 0.5 and the chart is 180 px narrower, at
        // 1200 ms 360 px, and at 1800 ms 1.5 folds back to 0.5.
        double f = double(elapsedMs % 2400) / 1200.0;
        if (f > 1)
            f = 2 - f;
        resize(before.width() - int(f * 360), before.height());
    });
    // The exact starting size is restored, then the pumps leave time for the surface to follow
    // before prices are streamed.
    resize(before);
    for (int i = 0; i < 90; ++i) {
        perfPump(2);
        QThread::msleep(2);
    }

    const auto middlePrice = [this] { return (price_.displayLow() + price_.displayHigh()) / 2; };
    // Without a last price the prints start from the middle of the displayed range, so they land
    // in view.
    double p = live_.lastPrice > 0 ? live_.lastPrice : middlePrice();
    // Four ticks up and three down in every seven prints, buys and sells alternating.
    const auto nextPrint = [&](uint64_t events) {
        p += events % 7 < 4 ? 0.25 : -0.25;
        setLastTrade(identity_.symbol, p, 1, events % 2 == 0);
    };
    timedStep("tick_storm", 2500, 5, [&](uint64_t events, int64_t) { nextPrint(events); });

    // Fixed before the prints start, so the position's average stays put while its last price
    // moves with them.
    const double middle = middlePrice();
    p = live_.lastPrice > 0 ? live_.lastPrice : middle;
    timedStep("tick_storm_position", 2500, 5, [&](uint64_t events, int64_t) {
        nextPrint(events);
        setPaperPosition(PaperPosition{.qty = 2, .avg = middle, .last = p, .lastMs = clocks_.wallMs(), .realized = 0});
    });
    // An empty position replaces the synthetic one, so it does not stay on the chart after the
    // run.
    setPaperPosition(PaperPosition{});

    report.write(kPerfScenarioDoneText);
}

} // namespace veltrane
