/*
 * Measures how long a synthetic trade takes from being pushed on the bus to the chart's next
 * paint, and how much drawing time each paint costs. The run loads a bar history moved up to the
 * present, shows a real chart, warms it up, and then sends prints one at a time through a probe
 * that pumps the event loop until a paint is seen. A normal run takes a fixed number of prints,
 * while a soak fills ten equal segments and compares late ones with early ones to find slow
 * growth. Latency samples live in the probe and draw costs in the chart's counters, so where each
 * is reset decides what the verdict covers.
 */
#include "selftest/TickGlassMode.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/TradeBus.h"
#include "selftest/HarnessMeasures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/HarnessTestPanels.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr char kFixtureVariable[] = "VELTRANE_TICKGLASS_JSON";
constexpr char kTimeframeVariable[] = "VELTRANE_TICKGLASS_TF";
constexpr char kOutVariable[] = "VELTRANE_TICKGLASS_OUT";
constexpr char kSoakVariable[] = "VELTRANE_TICKGLASS_SOAK_MIN";
constexpr char kInjectVariable[] = "VELTRANE_TICKGLASS_SOAK_INJECT_MS";
constexpr char kBudgetVariable[] = "VELTRANE_TICKGLASS_BUDGET_MS";
constexpr char kDrawBudgetVariable[] = "VELTRANE_TICKGLASS_DRAW_BUDGET_MS";
constexpr char kDriftMaxVariable[] = "VELTRANE_TICKGLASS_DRIFT_MAX";
constexpr char kDriftMaxP95Variable[] = "VELTRANE_TICKGLASS_DRIFT_MAX_P95";
constexpr char kVolumeTimeframe[] = "tpo";
constexpr QSize kChartSize(1440, 860);
constexpr int kSettlePasses = 60;
constexpr int kWarmupPrints = 40;
constexpr int kMeasuredPrints = 200;
// The leak estimate below has its 8.5 and 2.5 worked out for ten segments, so a change here needs
// new numbers there.
constexpr int kSoakSegments = 10;
constexpr double kShortestSoakMinutes = 10.0;
// The wait loop runs while whole elapsed milliseconds are at most this, so a print times out when
// 250 is reached.
constexpr qint64 kPaintWaitMs = 249;
constexpr int kDrainRateHz = 60;
constexpr uint64_t kRingSlots = 131072;
constexpr double kPrintSize = 2.0;

void pump(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents();
}

// Spins without handling events, so the thread is blocked and the pending paint is really delayed.
void busyWaitMs(double ms)
{
    QElapsedTimer clock;
    clock.start();
    while (static_cast<double>(clock.nsecsElapsed()) / 1e6 < ms) {
    }
}

// The chart's draw cost per paint since its counters were last reset.
double drawMsPerPaint(const ChartCanvasV3::PerfCounters& perf)
{
    // The counters are sums in nanoseconds: 12,000,000 over 4 paints gives 3.0 ms. With no paints
    // the divisor becomes 1, which avoids a division by zero.
    const double ns = perf.geomNs + perf.recNs + perf.rastNs + perf.blitNs;
    return ns / 1e6 / static_cast<double>(std::max<uint64_t>(1, perf.paints));
}

QString paintBreakdown(const ChartCanvasV3::PerfCounters& perf)
{
    const double paints = static_cast<double>(std::max<uint64_t>(1, perf.paints));
    const auto mean = [paints](double ns) { return QString::number(ns / 1e6 / paints, 'f', 3); };
    return QStringLiteral("paints=%1 geom=%2 record=%3 raster=%4 blit=%5 (mean ms/paint)")
        .arg(QString::number(perf.paints), mean(perf.geomNs), mean(perf.recNs), mean(perf.rastNs), mean(perf.blitNs));
}

// Takes a copy on purpose: the sort must not disturb the caller's samples, which runSoak slices by
// their order of arrival.
double sortedPercentile(std::vector<double> samples, double q)
{
    std::sort(samples.begin(), samples.end());
    return percentileOfSorted(samples, q);
}

// One synthetic print at a time, timed from just before the push to the chart's next paint.
class PrintProbe {
public:
    // The bus and the spy are held by reference and must outlive the probe. The output file may be
    // null.
    PrintProbe(TradeBus& bus, PaintSpy& spy, double base, QFile* out) : bus_(bus), spy_(spy), base_(base), out_(out) {}

    void run(bool record)
    {
        const int before = counter_++;
        QElapsedTimer spacing;
        spacing.start();
        // The delay before each push runs 7, 14, 5, 12 and so on, and visits each value from 0 to
        // 15 once in 16 prints. This spreads the pushes over the roughly 16.7 ms period of the 60
        // Hz drain instead of hitting the same phase each time.
        const qint64 jitterMs = (7 * counter_) % 16;
        while (spacing.elapsed() < jitterMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);

        // Cleared after the spacing loop and with no event handling before the push, so a paint
        // left over from the previous print cannot end this measurement.
        spy_.painted = false;
        QElapsedTimer latency;
        latency.start();
        const double price = tickGlassPrice(base_, before);
        if (!bus_.publish(QStringLiteral("ES"), price, kPrintSize, counter_ % 2 == 0, 0))
            ++drops;
        // The added delay grows with the segment: at 2 ms, segment 0 gets none and segment 9 gets
        // 18 ms. It falls inside the latency window but outside the chart's drawing, so it shows
        // in the p95 drift and not in the draw cost.
        if (injectMs > 0 && segment > 0)
            busyWaitMs(segment * injectMs);
        while (!spy_.painted && latency.elapsed() <= kPaintWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!record)
            return;
        const bool painted = spy_.painted;
        if (!painted)
            ++drops;
        const double ms = static_cast<double>(latency.nsecsElapsed()) / 1e6;
        // A timed-out print is still recorded at about 250 ms, so it raises the percentiles as
        // well as the drop count.
        samples.push_back(ms);
        if (out_ && !soaking) {
            out_->write(QStringLiteral("print %1 @%2 %3ms%4\n")
                            .arg(QString::number(samples.size() - 1), QString::number(price), QString::number(ms),
                                 painted ? QString() : QStringLiteral(" TIMEOUT"))
                            .toUtf8());
            out_->flush();
        }
    }

    std::vector<double> samples;
    int drops = 0;
    int segment = 0;
    double injectMs = 0.0;
    bool soaking = false;

private:
    TradeBus& bus_;
    PaintSpy& spy_;
    double base_;
    QFile* out_;
    int counter_ = 0;
};

struct SoakSeries {
    std::vector<double> p95;
    std::vector<double> draw;
};

// Splits the soak into equal parts, 4.5 minutes each for 45 minutes, and records one p95 and one
// mean draw cost for each. Time is checked only between prints, so a segment can run over by one
// print.
SoakSeries runSoak(PrintProbe& probe, ChartCanvasV3& chart, double minutes, QFile* out)
{
    SoakSeries series;
    const qint64 segmentMs = std::max<qint64>(1000, static_cast<qint64>(minutes * 60000.0 / kSoakSegments));
    QElapsedTimer soak;
    soak.start();
    probe.soaking = true;
    for (int s = 0; s < kSoakSegments; ++s) {
        const size_t first = probe.samples.size();
        probe.segment = s;
        // Makes the draw figure cover this segment alone. It also means that after the loop the
        // chart's counters hold only the last segment, which is what the final draw budget is
        // checked against.
        chart.resetPerfCounters();
        QElapsedTimer segment;
        segment.start();
        while (segment.elapsed() < segmentMs)
            probe.run(true);
        const std::vector<double> own(probe.samples.begin() + static_cast<std::ptrdiff_t>(first), probe.samples.end());
        const double p95 = sortedPercentile(own, 0.95);
        const double draw = drawMsPerPaint(chart.perf);
        series.p95.push_back(p95);
        series.draw.push_back(draw);
        if (out) {
            out->write(QStringLiteral("soak seg %1/%2 t=%3s n=%4 p95=%5ms draw=%6ms/paint\n")
                           .arg(QString::number(s + 1), QString::number(kSoakSegments),
                                QString::number(soak.elapsed() / 1000), QString::number(own.size()),
                                QString::number(p95, 'f', 2), QString::number(draw, 'f', 3))
                           .toUtf8());
            out->flush();
        }
    }
    return series;
}

// The range is half open and to must not exceed the size; an empty range gives 0.
double mean(const std::vector<double>& values, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += values[i];
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

} // namespace

// Zero and negative values fall back just like unset or unreadable ones, so a budget cannot be set
// to 0.
double positiveParameter(const char* name, double fallback)
{
    bool read = false;
    const double value = qEnvironmentVariable(name).trimmed().toDouble(&read);
    return read && std::isfinite(value) && value > 0.0 ? value : fallback;
}

// There are three outcomes: nothing means a normal run, a non-empty refusal means stop, and
// otherwise the minutes are used. Zero or less quietly selects the normal run, while 9.9 is
// refused and 10 accepted.
std::optional<SoakRequest> tickGlassSoakRequest(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool read = false;
    const double minutes = text.toDouble(&read);
    // The finite check is needed because the conversion also accepts "inf" and "nan" as numbers.
    if (!read || !std::isfinite(minutes)) {
        return SoakRequest{0.0, QStringLiteral("tickglass: SOAK REFUSED — VELTRANE_TICKGLASS_SOAK_MIN='%1' is not a number\n")
                                    .arg(QString::fromUtf8(value))};
    }
    if (minutes <= 0.0)
        return std::nullopt;
    if (minutes < kShortestSoakMinutes) {
        return SoakRequest{minutes, QStringLiteral("tickglass: SOAK REFUSED — %1 min is too short to measure session-age "
                                                   "drift; use >= 10 (the nightly runs 45, the full receipt 1800)\n")
                                        .arg(QString::number(minutes, 'f', 1))};
    }
    return SoakRequest{minutes, QString()};
}

// Shifts every bar by the same amount so that the last one lands on nowSeconds and the spacing is
// kept. With bars at 940 and 1000 and a present of 5000, the shift is 4000 and they become 4940
// and 5000. Unreadable JSON or a missing array gives an empty result with bars set to 0 and
// lastClose unchanged.
QByteArray rebasedChartFixture(const QByteArray& document, qint64 nowSeconds, double* lastClose, int* bars)
{
    QJsonObject root = QJsonDocument::fromJson(document).object();
    QJsonArray ohlc = root.value(QLatin1String("ohlc")).toArray();
    if (bars)
        *bars = static_cast<int>(ohlc.size());
    if (ohlc.isEmpty())
        return {};
    const QJsonObject last = ohlc.last().toObject();
    if (lastClose)
        *lastClose = last.value(QLatin1String("close")).toDouble();
    const qint64 shift = nowSeconds - static_cast<qint64>(last.value(QLatin1String("time")).toDouble());
    for (qsizetype i = 0; i < ohlc.size(); ++i) {
        // Qt's JSON values are copies, so the changed bar has to be put back into the array, and
        // the array back into the root below.
        QJsonObject bar = ohlc.at(i).toObject();
        bar.insert(QLatin1String("time"), static_cast<qint64>(bar.value(QLatin1String("time")).toDouble()) + shift);
        ohlc.replace(i, bar);
    }
    root.insert(QLatin1String("ohlc"), ohlc);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// A triangle wave of eight steps: 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25 above the base.
// Neighbouring prints differ by 0.25 even at the wrap, so every print moves the price. The counter
// must not be negative.
double tickGlassPrice(double base, int counter)
{
    const int d = counter % 8;
    return base + 0.25 * (d < 4 ? d : 8 - d);
}

// Solves (early + 8.5·h·r) / (early + 2.5·h·r) = driftMax for the growth r, where h is the hours
// per segment and 8.5 and 2.5 are the mean midpoints of the last three segments and of segments 2
// to 4. For 45 minutes, 2 ms and 1.15, h is 0.075 and r is 0.3 / 0.422, about 0.71 ms per hour.
// From a limit of 3.4 upwards no steady growth reaches the ratio, and 0 is returned.
double tickGlassLeakSensitivity(double minutes, double earlyDrawMs, double driftMax)
{
    const double hoursPerSegment = minutes / kSoakSegments / 60.0;
    const double span = 8.5 * hoursPerSegment - driftMax * 2.5 * hoursPerSegment;
    return span > 0.0 ? (driftMax - 1.0) * earlyDrawMs / span : 0.0;
}

// Returns 0 for a pass, 1 for a failed measurement or setup, and 2 for a refused soak, which is
// decided before the fixture is read.
int runTickGlassMode(QApplication* app)
{
    enterHarnessSandbox(app, QStringLiteral("tickglass"));
    applyApplicationStyle(app);
    const TemporarySettingsSandbox settings;

    const std::optional<SoakRequest> soak = tickGlassSoakRequest(qgetenv(kSoakVariable));
    if (soak && !soak->refusal.isEmpty()) {
        std::fputs(soak->refusal.toUtf8().constData(), stderr);
        return 2;
    }
    const QString fixturePath = qEnvironmentVariableIsEmpty(kFixtureVariable)
                                    ? QString::fromLatin1(kTickGlassDefaultFixture)
                                    : qEnvironmentVariable(kFixtureVariable);
    const QString timeframe = qEnvironmentVariableIsEmpty(kTimeframeVariable) ? QString::fromLatin1(kVolumeTimeframe)
                                                                               : qEnvironmentVariable(kTimeframeVariable);
    const double budget = positiveParameter(kBudgetVariable, 60.0);
    const double drawBudget = positiveParameter(kDrawBudgetVariable, 6.0);
    const double driftMax = positiveParameter(kDriftMaxVariable, 1.15);
    const double driftMaxP95 = positiveParameter(kDriftMaxP95Variable, 1.25);

    QFile fixture(fixturePath);
    if (!fixture.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tickglass: cannot open fixture %s\n", fixturePath.toUtf8().constData());
        return 1;
    }
    double lastClose = 0.0;
    int fixtureBars = 0;
    const QByteArray history =
        rebasedChartFixture(fixture.readAll(), QDateTime::currentSecsSinceEpoch(), &lastClose, &fixtureBars);
    if (history.isEmpty()) {
        std::fprintf(stderr, "tickglass: fixture has no bars\n");
        return 1;
    }

    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), timeframe, history);
    ChartCanvasV3 chart;
    chart.setSymbol(QStringLiteral("ES"));
    if (timeframe != QLatin1String(kVolumeTimeframe))
        chart.setTimeframe(timeframe);
    chart.resize(kChartSize);
    chart.show();
    pump(kSettlePasses);
    if (chart.barCount() == 0) {
        std::fprintf(stderr, "tickglass: FAIL chart ingested 0 bars for tf=%s (fixture had %d) — measuring an empty canvas\n",
                     timeframe.toUtf8().constData(), fixtureBars);
        return 1;
    }

    QFile outFile(qEnvironmentVariable(kOutVariable));
    // With no name given, or a file that cannot be opened, out stays null and the run goes on with
    // stderr alone.
    QFile* out = !outFile.fileName().isEmpty() && outFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
                     ? &outFile
                     : nullptr;
    PaintSpy spy;
    spy.watch(&chart);
    // Written as a negation so that NaN is rejected too. A missing close reads as 0 and also ends
    // here.
    if (!(lastClose > 0.0)) {
        std::fprintf(stderr, "tickglass: fixture last close is not a price\n");
        return 1;
    }
    TradeBus bus(kDrainRateHz, kRingSlots);
    // The queued connection delivers trades through the event loop, so the chart gets them only
    // while the probe is pumping events.
    QObject::connect(&bus, &TradeBus::tradesReceived, &chart, &ChartCanvasV3::setLastTrades, Qt::QueuedConnection);

    PrintProbe probe(bus, spy, lastClose, out);
    probe.injectMs = positiveParameter(kInjectVariable, 0.0);
    for (int print = 0; print < kWarmupPrints; ++print)
        probe.run(false);
    // Drops the warm-up latencies, and the reset after it drops the cost of the first layout and
    // paints. The probe's print counter runs on, so the price pattern continues without a jump.
    probe.samples.clear();
    chart.resetPerfCounters();

    SoakSeries series;
    double p95Drift = 1.0;
    double drawDrift = 1.0;
    if (soak) {
        series = runSoak(probe, chart, soak->minutes, out);
        p95Drift = driftRatio(series.p95);
        drawDrift = driftRatio(series.draw);
    } else {
        for (int print = 0; print < kMeasuredPrints; ++print)
            probe.run(true);
    }

    const QString breakdown = paintBreakdown(chart.perf);
    const double draw = drawMsPerPaint(chart.perf);
    const double p50 = sortedPercentile(probe.samples, 0.5);
    const double p95 = sortedPercentile(probe.samples, 0.95);
    const int n = static_cast<int>(probe.samples.size());
    // The latency percentiles cover all soak samples, so growth over the session is judged
    // separately, with a looser limit for p95 than for draw cost by default.
    const bool driftOk = !soak || (p95Drift <= driftMaxP95 && drawDrift <= driftMax);
    // A normal run tolerates no drop. A soak may lose one print in a thousand and at least one, so
    // 50,000 prints allow 50.
    const int allowedDrops = soak ? std::max(1, n / 1000) : 0;
    const double dropPercent = n > 0 ? probe.drops * 100.0 / n : 0.0;
    const bool passed = budget >= p95 && probe.drops <= allowedDrops && drawBudget >= draw && driftOk;
    const int bars = static_cast<int>(chart.barCount());

    std::fprintf(stderr,
                 "tickglass: %s p50=%.2fms p95=%.2fms budget=%.1fms n=%d bars=%d dropped=%d/%d (%.3f%%) (feed push -> chart paint)\n"
                 "  draw=%.3fms/paint drawBudget=%.1f%s  %s\n",
                 passed ? "PASS" : "FAIL", p50, p95, budget, n, bars, probe.drops, allowedDrops, dropPercent, draw,
                 drawBudget, soak ? " [last segment]" : "", breakdown.toUtf8().constData());
    if (soak && series.draw.size() >= 4) {
        // Indexes 1 to 3 are the segments printed as 2 to 4; the first is left out of the early
        // baseline.
        const double early = mean(series.draw, 1, 4);
        QStringList segments;
        for (size_t s = 0; s < series.p95.size(); ++s)
            segments << QStringLiteral("%1/%2").arg(QString::number(series.p95[s], 'f', 1), QString::number(series.draw[s], 'f', 3));
        std::fprintf(stderr,
                     "  soak %.0fmin: drift p95 x%.2f (max %.2f) draw x%.2f (max %.2f)  segs 2-4 vs 8-10  catches a leak "
                     ">= %.3f ms/hour  segs[p95/draw] %s\n",
                     soak->minutes, p95Drift, driftMaxP95, drawDrift, driftMax,
                     tickGlassLeakSensitivity(soak->minutes, early, driftMax), segments.join(u' ').toUtf8().constData());
    }
    std::fflush(stderr);
    if (out) {
        out->write(QStringLiteral("%1 p50=%2 p95=%3 budget=%4 bars=%5 dropped=%6 draw=%7ms/paint drawBudget=%8\n%9\n")
                       .arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), QString::number(p50, 'f', 2),
                            QString::number(p95, 'f', 2), QString::number(budget, 'f', 1), QString::number(bars),
                            QString::number(probe.drops), QString::number(draw, 'f', 3),
                            QString::number(drawBudget, 'f', 1), breakdown)
                       .toUtf8());
        if (soak) {
            out->write(QStringLiteral("soak %1min drift_p95=%2 drift_draw=%3 driftMax=%4\n")
                           .arg(QString::number(soak->minutes, 'f', 1), QString::number(p95Drift, 'f', 3),
                                QString::number(drawDrift, 'f', 3), QString::number(driftMax, 'f', 2))
                           .toUtf8());
        }
        out->close();
    }
    chart.close();
    return passed ? 0 : 1;
}

} // namespace veltrane
