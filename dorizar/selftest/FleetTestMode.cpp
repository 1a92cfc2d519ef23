/*
 * Shows a wall of charts on one engine, feeds them synthetic trades for a fixed time and fails the
 * charts that paint too slowly or compute studies meanwhile. Bars go into SnapshotStore before the
 * charts are built; the run then waits for readiness, times the machine and resets the counters,
 * so that loading is not charged to the storm. The frame budget scales with fleetCalibrationMs and
 * so follows the machine's drawing speed. Trades are fed from the calling thread, which hands over
 * to the event loop between them so the charts can paint.
 */
#include "selftest/FleetTestMode.h"

#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/TradeTick.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/HarnessSandbox.h"

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QRectF>
#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <time.h>

namespace veltrane {

namespace {

// `base` starts both the bar history and the storm's price walk; `exec` picks the larger chart
// size and the label's suffix.
struct FleetEntry {
    const char* symbol;
    double base;
    double tick;
    bool exec;
};

// ES and NQ stand twice, once at each size, which is why twenty entries make eighteen symbols. The
// label suffix keeps the two charts of a symbol apart in the report.
constexpr FleetEntry kFleet[] = {
    {"ES", 5300.0, 0.25, true},    {"NQ", 18500.0, 0.25, true}, {"ES", 5300.0, 0.25, false},
    {"NQ", 18500.0, 0.25, false},  {"YM", 42000.0, 1.0, false}, {"RTY", 2200.0, 0.1, false},
    {"GC", 2650.0, 0.1, false},    {"CL", 71.0, 0.01, false},   {"6E", 1.08, 0.00005, false},
    {"6B", 1.27, 0.0001, false},   {"FDAX", 18200.0, 0.5, false}, {"FESX", 4900.0, 1.0, false},
    {"FGBL", 132.0, 0.01, false},  {"NVDA", 140.0, 0.01, false}, {"META", 590.0, 0.01, false},
    {"GOOGL", 175.0, 0.01, false}, {"AMZN", 200.0, 0.01, false}, {"TSLA", 250.0, 0.01, false},
    {"SPY", 530.0, 0.01, false},   {"QQQ", 480.0, 0.01, false},
};

constexpr QSize kExecSize(1280, 720);
constexpr QSize kWallSize(640, 400);
// Each round spends up to about 5 ms on events and sleeps another 5, so a chart has some two to
// four seconds to get ready.
constexpr int kReadyRounds = 400;
constexpr int kReadySliceMs = 5;
constexpr int kCalibrationRounds = 20;
constexpr int kCalibrationRects = 5000;
constexpr double kCalibrationReferenceMs = 7.8;
// The budget at reference speed. With the factor's limits it ranges from 32 to 80 ms.
constexpr double kFrameBudgetMs = 40.0;
constexpr qint64 kStormMs = 6000;
constexpr qint64 kStormStepMs = 5;
constexpr int kStormSliceMs = 2;

struct FleetSymbol {
    double price = 0;
    double tick = 0;
};

// One drawing call as a picture recorder keeps it: the rectangle and its paint.
struct RecordedRect {
    QRectF rect;
    QRgb colour = 0;
};

} // namespace

double fleetCalibrationMs()
{
    // Timed as a picture recorder spends it: each call appended with its paint and the
    // bounds taken when the recording ends, the picture then dropped. A QPicture streams
    // every call and brush change instead, some thirty times that cost, and put every
    // machine at the ceiling of the budget.
    // On the thread's processor clock: how fast this machine draws, not how busy it is.
    const auto processorNs = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    };
    const qint64 startNs = processorNs();
    double extent = 0.0;
    for (int round = 0; round < kCalibrationRounds; ++round) {
        std::vector<RecordedRect> picture;
        for (int j = 0; j < kCalibrationRects; ++j)
            picture.push_back({QRectF((7 * j) % 950, (13 * j) % 950, 40, 20), qRgba(j % 256, (j >> 4) % 256, 64, 255)});
        // A null rectangle united with another gives the other, so the first call starts the
        // bounds.
        QRectF bounds;
        for (const RecordedRect& call : picture)
            bounds |= call.rect;
        extent += bounds.width();
    }
    const double elapsedMs = double(processorNs() - startNs) / 1e6;
    // The bounds are used, so the recording is not optimised away.
    return extent > 0.0 ? elapsedMs : 0.0;
}

double fleetBudgetFactor(double calibMs)
{
    // 11.7 ms gives 1.5 and so a 60 ms frame budget. Below 6.24 ms the factor stays at 0.8, and
    // above 15.6 ms at 2.0, so a very slow machine cannot excuse every frame time.
    return std::clamp(calibMs / kCalibrationReferenceMs, 0.8, 2.0);
}

int fleetTickDirection(long long n, int symbolCount)
{
    // The quotient is the round through the list. With 18 symbols, ticks 0 to 71 step up and 72 to
    // 125 step down, so each symbol ends a cycle of seven rounds one tick higher. `symbolCount`
    // must not be zero.
    return (n / symbolCount) % 7 >= 4 ? -1 : 1;
}

void fleetReportLine(std::FILE* out, const QString& reportTarget, const QString& line)
{
    const QByteArray text = line.toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    std::fflush(out);
    // A bare file name has no separator and so writes no log; "./fleet.log" does.
    if (!reportTarget.contains(QLatin1Char('/')) && !reportTarget.contains(QLatin1Char('\\')))
        return;
    QFile file(reportTarget);
    // Append mode keeps the lines already written, as the file is opened anew for each line.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(text);
}

int runFleetTestMode(QApplication* app, const QString& reportTarget)
{
    enterHarnessSandbox(app, QStringLiteral("fleettest"));
    const TemporarySettingsSandbox settings;
    const auto report = [&](const QString& line) { fleetReportLine(stderr, reportTarget, line); };

    std::map<QString, FleetSymbol> symbols;
    for (const FleetEntry& entry : kFleet) {
        const QString symbol = QString::fromLatin1(entry.symbol);
        // The second ES and NQ entries share the first one's price state and history.
        if (symbols.count(symbol))
            continue;
        symbols[symbol] = {entry.base, entry.tick};
        SnapshotStore::instance().ingestHistory(symbol, QStringLiteral("1m"),
                                                symbolBarWalkJson(symbol, entry.base, entry.tick));
    }
    // The map iterates in key order, so the storm visits the symbols by name and not in the order
    // of kFleet.
    std::vector<QString> distinct;
    for (const auto& [symbol, state] : symbols)
        distinct.push_back(symbol);

    // Declared before the charts, which are given its address, so it outlives them on the way out.
    EngineHandle engine;
    std::vector<std::unique_ptr<ChartCanvasV3>> charts;
    std::vector<QString> labels;
    for (const FleetEntry& entry : kFleet) {
        auto chart = std::make_unique<ChartCanvasV3>(&engine);
        chart->setHeatmapEnabled(false);
        chart->setSymbol(QString::fromLatin1(entry.symbol));
        chart->setTimeframe(QStringLiteral("1m"));
        chart->resize(entry.exec ? kExecSize : kWallSize);
        chart->show();
        labels.push_back(QStringLiteral("%1-%2").arg(QString::fromLatin1(entry.symbol),
                                                     entry.exec ? QStringLiteral("exec") : QStringLiteral("wall")));
        charts.push_back(std::move(chart));
    }

    const auto allReady = [&] {
        return std::all_of(charts.begin(), charts.end(), [](const auto& c) { return c->isReadyForMeasurement(); });
    };
    for (int round = 0; round < kReadyRounds; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kReadySliceMs);
        if (allReady())
            break;
        QThread::msleep(kReadySliceMs);
    }
    int failures = 0;
    // A chart that is not ready is counted but still takes part in the storm, so one chart can add
    // up to three failures.
    for (size_t i = 0; i < charts.size(); ++i) {
        if (!charts[i]->isReadyForMeasurement()) {
            report(QStringLiteral("VELTRANE_FLEET chart=%1 NEVER-READY").arg(labels[i]));
            ++failures;
        }
    }

    const double calibMs = fleetCalibrationMs();
    const double budgetMs = fleetBudgetFactor(calibMs) * kFrameBudgetMs;
    // Frames painted while loading and the first study computations are dropped here. A study
    // count found at the end therefore arose during the storm.
    for (const auto& chart : charts)
        chart->resetPerfCounters();

    QElapsedTimer storm;
    storm.start();
    // One step in the past, so the first trade goes out on the first pass.
    qint64 lastTickMs = -kStormStepMs;
    long long n = 0;
    const int symbolCount = int(distinct.size());
    while (storm.elapsed() < kStormMs) {
        // At most one trade a pass: a slow paint delays the next trade and no backlog builds up.
        // Six seconds thus hold 1200 trades at most, fewer on a slow machine.
        if (storm.elapsed() - lastTickMs >= kStormStepMs) {
            lastTickMs = storm.elapsed();
            const QString& symbol = distinct[size_t(n % symbolCount)];
            FleetSymbol& state = symbols[symbol];
            state.price += state.tick * fleetTickDirection(n, symbolCount);
            const QList<TradeTick> batch{TradeTick{symbol, state.price, 1.0, n % 2 == 0, 0}};
            // Every chart gets every trade, so at most two of the twenty calls carry the symbol of
            // the chart they reach.
            for (const auto& chart : charts)
                chart->setLastTrades(batch);
            ++n;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, kStormSliceMs);
        QThread::msleep(1);
    }

    double maxP95 = 0;
    unsigned long long totalPaints = 0;
    for (size_t i = 0; i < charts.size(); ++i) {
        const ChartCanvasV3& chart = *charts[i];
        const double p95 = chart.frameTimePercentile(95);
        const ChartCanvasV3::PerfCounters& stats = chart.perf;
        report(QStringLiteral("VELTRANE_FLEET chart=%1 p95=%2ms paints=%3 layerRec=%4 studyCompute=%5")
                   .arg(labels[i], QString::number(p95, 'f', 2), QString::number(stats.paints),
                        QString::number(stats.layerRec), QString::number(stats.studyCompute)));
        // The 95th percentile leaves room for a few slow frames; a chart fails only when its slow
        // frames are more than occasional.
        if (p95 > budgetMs) {
            report(QStringLiteral("VELTRANE_FLEET FAIL chart=%1 p95=%2ms > %3ms")
                       .arg(labels[i], QString::number(p95, 'f', 2), QString::number(budgetMs, 'f', 1)));
            ++failures;
        }
        if (stats.studyCompute != 0) {
            report(QStringLiteral("VELTRANE_FLEET FAIL chart=%1 studyCompute=%2")
                       .arg(labels[i], QString::number(stats.studyCompute)));
            ++failures;
        }
        maxP95 = std::max(maxP95, p95);
        totalPaints += stats.paints;
    }
    report(QStringLiteral("VELTRANE_FLEET aggregate charts=%1 maxP95=%2ms totalPaints=%3 calib=%4ms fails=%5")
               .arg(QString::number(charts.size()), QString::number(maxP95, 'f', 2), QString::number(totalPaints),
                    QString::number(calibMs, 'f', 2), QString::number(failures)));
    // Destroys the charts while the engine and the settings sandbox still exist.
    charts.clear();
    return failures;
}

} // namespace veltrane
