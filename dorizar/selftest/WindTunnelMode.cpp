/*
 * Runs the wind tunnel's functions on made-up bars whose answers can be worked out by hand, then
 * drives the panel over the same bars and compares the two. The series check comes first, because
 * its lead is needed by the look-ahead check and its firing count by the panel check. A
 * CheckReporter collects the results, and its failure count becomes the return value. The shot run
 * hands the panel no bars and turns the event loop until it has an outcome or gives up. Both runs
 * put a settings sandbox in place before any panel exists.
 */
#include "selftest/WindTunnelMode.h"

#include "panels/quant/WindTunnelWindow.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "studies/StudyEngine.h"
#include "studies/StudyRegistry.h"
#include "studies/WindTunnelJob.h"
#include "studies/WindTunnelOutcomes.h"
#include "studies/WindTunnelSeries.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace veltrane {

namespace {

using studies::Bar;
using studies::FiringKind;

constexpr int kTunnelBars = 25000;
// 1380 one-minute bars make 23 hours, so 25,000 bars hold 18 breaks, the last before bar 24840.
constexpr int kTunnelBreakEvery = 1380;
// Marks "no value". Every ordered comparison with it is false, so a check that still holds it
// fails instead of passing by accident.
constexpr double kTunnelNaN = std::numeric_limits<double>::quiet_NaN();

// One line of a single study over bars of `barSeconds`, the way the tunnel's runs set it up.
studies::WindTunnelJob tunnelJob(const char* typeId, std::shared_ptr<const std::vector<Bar>> bars)
{
    studies::StudySpec spec;
    spec.id = 1;
    spec.typeId = typeId;
    studies::WindTunnelJob job;
    job.specs = {spec};
    job.studyId = 1;
    job.line = 0;
    job.secondLine = -1;
    job.tickSize = 0.25;
    job.barSeconds = 60;
    job.bars = std::move(bars);
    return job;
}

// High and low lie 0.25, one tick of tunnelJob's tickSize, outside the open and close, so no bar
// is without a range. The buy and sell volumes add up to the total.
Bar tunnelBar(int64_t time, double open, double close)
{
    return Bar{.time = time, .open = open, .high = std::max(open, close) + 0.25, .low = std::min(open, close) - 0.25,
               .close = close, .altClose = close, .volume = 100, .buyVolume = 60, .sellVolume = 40};
}

// Reads three bars ahead: the close three bars later less this bar's close.
class TunnelPeekStudy final : public studies::Study {
public:
    static constexpr const char* kType = "test.peek";
    std::string typeId() const override { return kType; }
    std::string displayName() const override { return "Peek"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        const uint64_t n = studies::barCount(context);
        studies::Subgraph line;
        line.name = "Peek";
        // The last three bars keep NaN, as they have no bar three ahead. The same holds for a
        // history cut off at bar i: bar i then has no value, while the full history gives it one.
        // That difference is what the look-ahead check has to notice.
        line.values.assign(n, kTunnelNaN);
        // Written as i + 3 < n because n is unsigned: n - 3 would wrap round for fewer than three
        // bars.
        for (uint64_t i = 0; i + 3 < n; ++i)
            line.values[i] = context.bars[i + 3].close - context.bars[i].close;
        out.subgraphs = {line};
    }
};

// Jobs name their study by type id alone, so this has to run before a job with
// TunnelPeekStudy::kType is computed.
void tunnelRegisterPeek()
{
    studies::StudyRegistry::instance().registerStudy(
        {.id = TunnelPeekStudy::kType, .title = "Peek", .category = "Test",
         .factory = [] { return std::make_unique<TunnelPeekStudy>(); }},
        true);
}

// Twelve bars closing at 100, 101 and so on to 111, each reaching half a point either side of its
// close. A move over n bars is therefore exactly n points, which gives tunnelCheckOutcomes its
// round numbers.
std::vector<Bar> tunnelRisingBars()
{
    std::vector<Bar> bars;
    for (int i = 0; i < 12; ++i) {
        const double c = 100.0 + i;
        bars.push_back(Bar{.time = 1000000 + 60 * i, .open = c, .high = c + 0.5, .low = c - 0.5, .close = c, .altClose = c});
    }
    return bars;
}

// 400 flat bars at 100; the five bars after each bar 6k close 0.25 higher, or 1.0 lower
// for two firings in five.
std::vector<Bar> tunnelFlatBars()
{
    std::vector<Bar> bars;
    for (int i = 0; i < 400; ++i)
        bars.push_back(Bar{.time = 60 * i, .open = 100, .high = 100, .low = 100, .close = 100, .altClose = 100});
    // Firing bar 6k stays at 100 and only the five bars after it move, so each trial starts from
    // the same price and no window reaches the next firing. The last bar touched is 6 * 59 + 5 =
    // 359, inside the 400. Three wins of 0.25 and two losses of 1.0 average (0.75 - 2.0) / 5 =
    // -0.25 per firing.
    for (int k = 0; k < 60; ++k) {
        const double close = k % 5 >= 3 ? 99.0 : 100.25;
        for (int j = 1; j <= 5; ++j) {
            Bar& bar = bars[size_t(6 * k + j)];
            bar.close = bar.altClose = close;
            bar.high = std::max(bar.open, close);
            bar.low = std::min(bar.open, close);
        }
    }
    return bars;
}

// Puts every time in hour 9, so the hour counts depend neither on a time zone nor on the bars' own
// times.
const auto kTunnelHourNine = [](int64_t) { return 9; };

// What later checks need from the RSI run. The firings are indices into the bars, and lead is the
// first index whose value counts.
struct TunnelCore {
    studies::WindTunnelSeries series;
    std::vector<uint64_t> firings;
    int64_t lead = 0;
};

TunnelCore tunnelCheckSeries(CheckReporter& report, const std::shared_ptr<const std::vector<Bar>>& bars)
{
    TunnelCore core;
    const studies::WindTunnelJob job = tunnelJob("rsi", bars);
    core.lead = studies::windTunnelLead(int64_t(bars->size()));
    core.series = studies::windTunnelComputeSeries(job, *bars, nullptr);
    const std::vector<double>& values = core.series.values;
    const size_t lead = size_t(core.lead);
    // The order of the terms matters: the size and lead tests come before values[lead - 1] and
    // values[lead], which would otherwise be read out of range. The two reads pin the lead
    // exactly, with no value just before it and a finite one on it.
    report.check(core.series.message.empty() && values.size() == bars->size() && lead >= 1 && lead < values.size()
                     && std::isnan(values[lead - 1]) && std::isfinite(values[lead])
                     && core.series.lineNames == std::vector<std::string>{"RSI"},
                 QStringLiteral("RSI over every bar after a %1-bar lead").arg(core.lead));

    studies::StudyContext context;
    context.bars = bars->data();
    context.count = bars->size();
    context.tickSize = 0.25;
    context.barSeconds = 60;
    const std::vector<studies::StudyResult> onePass = studies::computeStudyOutputs(job.specs, context);
    // Starts as NaN so that a one-pass run without any output fails the check below; it becomes 0
    // only once there is a line to compare.
    double maxDiff = kTunnelNaN;
    if (!onePass.empty() && !onePass.front().output.subgraphs.empty()) {
        const std::vector<double>& whole = onePass.front().output.subgraphs.front().values;
        maxDiff = 0.0;
        // Compares from the lead on, because the chunked series has no value just before it. The
        // tolerance of 1e-6 allows for rounding where a chunk starts from a different bar than the
        // single pass.
        for (size_t i = lead; i < values.size() && i < whole.size(); ++i) {
            const double diff = std::abs(whole[i] - values[i]);
            if (diff > maxDiff)
                maxDiff = diff;
        }
    }
    report.check(maxDiff < 1e-6, QStringLiteral("three chunks equal one pass (max diff %1)").arg(maxDiff));

    core.firings = studies::windTunnelFindFirings(core.series, *bars, {FiringKind::CrossesAbove, 70.0}, core.lead);
    // Starts false when there are no firings, since an empty list would otherwise pass the loop
    // untested. Each firing needs the bar before it at or below 70 and its own bar strictly above,
    // so 70.0 then 70.1 counts and 70.1 then 70.2 does not.
    bool crosses = !core.firings.empty();
    for (uint64_t k : core.firings)
        crosses = crosses && k >= 1 && values[k - 1] <= 70.0 && values[k] > 70.0;
    report.check(crosses, QStringLiteral("every firing is a real cross above 70 (%1 firings)").arg(core.firings.size()));

    const auto [sampled, changed] = studies::windTunnelRepaintCheck(job, *bars, core.series, core.firings, 20, nullptr);
    // Also asks for at least ten sampled firings, as "none changed" means little when hardly any
    // were looked at.
    report.check(sampled >= 10 && changed == 0,
                 QStringLiteral("RSI does not look ahead (%1 of %2 differed)").arg(QString::number(changed),
                                                                                   QString::number(sampled)));
    return core;
}

// The counterpart of the RSI look-ahead check: here every sampled firing must change. Without it,
// a check that never reported a difference would pass for RSI unnoticed. The lead is the one
// worked out for RSI on the same bars.
void tunnelCheckPeek(CheckReporter& report, const std::shared_ptr<const std::vector<Bar>>& bars, int64_t lead)
{
    tunnelRegisterPeek();
    const studies::WindTunnelJob job = tunnelJob(TunnelPeekStudy::kType, bars);
    const studies::WindTunnelSeries series = studies::windTunnelComputeSeries(job, *bars, nullptr);
    const std::vector<uint64_t> firings = studies::windTunnelFindFirings(series, *bars, {FiringKind::CrossesAbove, 0.0}, lead);
    const auto [sampled, changed] = studies::windTunnelRepaintCheck(job, *bars, series, firings, 20, nullptr);
    report.check(!firings.empty() && sampled >= 1 && changed == sampled,
                 QStringLiteral("a line that reads the future is caught at every sampled firing (%1 of %2)")
                     .arg(QString::number(changed), QString::number(sampled)));
}

void tunnelCheckOutcomes(CheckReporter& report)
{
    const std::vector<Bar> rising = tunnelRisingBars();
    // Bar 2 closes at 102 and bar 7 at 107, so the move is +5. Bar 3 fires inside that window and
    // is left out of the count, yet still gets its row and its place in the hour table.
    const studies::WindTunnelOutcomes both = studies::windTunnelMeasureOutcomes(rising, {2, 3}, true, 60, 0, kTunnelHourNine);
    const studies::MoveStats& five = both.firings[0];
    report.check(five.count == 1 && nearlyEqual(five.median, 5.0) && five.hitRate == 1.0,
                 QStringLiteral("+5 bars = +5 points, and a firing inside the last one's window is not a second trial"));
    // Bar 7's high of 107.5 is 5.5 above the entry at 102. The lowest low after the entry is bar
    // 3's 102.5, still half a point above it, so the adverse move comes out as -0.5: negative
    // means it never went against the trade.
    report.check(nearlyEqual(five.medianFavourable, 5.5) && nearlyEqual(five.medianAdverse, -0.5),
                 QStringLiteral("MFE +5.5, MAE -0.5 (never went against it)"));
    report.check(both.rows.size() == 2 && std::isnan(both.rows[0].move60) && both.hourCount[9] == 2,
                 QStringLiteral("a horizon past the end is no move; both firings land in their hour"));
    // Of the twelve bars, only 0 to 6 have five bars after them, hence 7. Unlike firings, the
    // all-bars baseline counts overlapping windows.
    report.check(both.allBars[0].count == 7 && both.allBars[0].hitRate == 1.0,
                 QStringLiteral("all bars: the 7 with 5 bars after them"));

    const studies::WindTunnelOutcomes shortRead = studies::windTunnelMeasureOutcomes(rising, {2}, false, 60, 0, kTunnelHourNine);
    report.check(nearlyEqual(shortRead.firings[0].median, -5.0) && shortRead.firings[0].hitRate == 0.0,
                 QStringLiteral("read short, the same rise is -5"));

    std::vector<Bar> split = rising;
    // Opens an hour's gap between bars 4 and 5. The window from bar 2 to bar 7 crosses it, so the
    // row is kept but its move is NaN and the count stays 0.
    for (size_t i = 5; i < split.size(); ++i)
        split[i].time += 3600;
    const studies::WindTunnelOutcomes broken = studies::windTunnelMeasureOutcomes(split, {2}, true, 60, 0, kTunnelHourNine);
    report.check(broken.firings[0].count == 0 && !broken.rows.empty() && std::isnan(broken.rows[0].move5),
                 QStringLiteral("a horizon across a session break is not a move"));
}

// Builds just the fields the verdict cases need. Without a mean, both mean and median stay NaN, so
// a verdict reached on such stats has to come from the count and the range.
studies::MoveStats tunnelStats(int32_t count, double low, double high, double mean = kTunnelNaN)
{
    studies::MoveStats stats;
    stats.count = count;
    stats.ciLow = low;
    stats.ciHigh = high;
    stats.mean = mean;
    stats.median = mean;
    return stats;
}

void tunnelCheckStatistics(CheckReporter& report)
{
    // By hand: the centre is 0.5 and the half width is 1.96 * sqrt(0.0025 + 0.000096) / 1.0384,
    // about 0.0962, which gives 0.4038 to 0.5962.
    const auto [low, high] = studies::wilsonInterval95(50, 100);
    report.check(std::abs(low - 0.4038) < 0.001 && std::abs(high - 0.5962) < 0.001,
                 QStringLiteral("Wilson 95% for 50 of 100 = %1 to %2").arg(QString::number(low),
                                                                           QString::number(high)));

    const studies::MoveStats hundred = tunnelStats(100, 0.5, 1.5);
    const studies::MoveStats ten = tunnelStats(10, 0.5, 1.5);
    // The firings' range is 0.5 to 1.5. A baseline mean of 0.1 lies below it (Beats), 2.0 above it
    // (Worse) and 1.0 inside it (Noise). The last case has the same range and baseline as Noise
    // but only ten firings, so the count has to be judged first.
    const bool verdicts = studies::windTunnelVerdict(hundred, tunnelStats(0, 0, 0, 0.1)) == studies::Beats
                          && studies::windTunnelVerdict(hundred, tunnelStats(0, 0, 0, 2.0)) == studies::Worse
                          && studies::windTunnelVerdict(hundred, tunnelStats(0, 0, 0, 1.0)) == studies::Noise
                          && studies::windTunnelVerdict(ten, tunnelStats(0, 0, 0, 1.0)) == studies::TooFew;
    report.check(verdicts, QStringLiteral("the verdict is on the mean move: better / worse only outside its range; under 30 is too few"));

    std::vector<uint64_t> every6;
    for (uint64_t k = 0; k < 60; ++k)
        every6.push_back(6 * k);
    const studies::WindTunnelOutcomes flat = studies::windTunnelMeasureOutcomes(tunnelFlatBars(), every6, true, 60, 0, kTunnelHourNine);
    const studies::MoveStats& five = flat.firings[0];
    // 36 of the 60 firings win, a hit rate of 0.6, but the mean is -0.25. A verdict resting on the
    // hit rate would fail here.
    report.check(five.hitRate > 0.55 && five.mean < 0.0 && studies::windTunnelVerdict(five, flat.allBars[0]) != studies::Beats,
                 QStringLiteral("60% winners that lose points on average are not called better (mean %1)").arg(five.mean));
}

// Asks whether a trigger fires on the second of two bars. The price closes at 1 and then 3 and the
// level is 2, so a line or price going from 1 to 3 crosses it upwards. Triggers that need no
// second line leave it empty.
bool tunnelFires(FiringKind kind, const std::vector<double>& line, const std::vector<double>& second = {})
{
    static const std::vector<Bar> bars{Bar{.time = 0, .open = 1, .high = 1, .low = 1, .close = 1, .altClose = 1},
                                       Bar{.time = 60, .open = 3, .high = 3, .low = 3, .close = 3, .altClose = 3}};
    return studies::windTunnelFiresAt(line, second, bars, 1, {kind, 2.0});
}

void tunnelCheckTriggersAndBars(CheckReporter& report)
{
    // a rises through both the level 2 and the flat line b. c and d turn on from NaN and from 0,
    // while e was already on at the bar before and must not fire again.
    const std::vector<double> a{1, 3}, b{2, 2}, c{kTunnelNaN, 5}, d{0, 5}, e{5, 5};
    const bool shapes = tunnelFires(FiringKind::CrossesAbove, a) && !tunnelFires(FiringKind::CrossesBelow, a)
                        && tunnelFires(FiringKind::CrossesAboveLine, a, b) && !tunnelFires(FiringKind::CrossesBelowLine, a, b)
                        && tunnelFires(FiringKind::PriceClosesAbove, b) && !tunnelFires(FiringKind::PriceClosesBelow, b)
                        && tunnelFires(FiringKind::TurnsOn, c) && tunnelFires(FiringKind::TurnsOn, d)
                        && !tunnelFires(FiringKind::TurnsOn, e);
    report.check(shapes, QStringLiteral("each trigger fires on its own shape and not on the others"));

    std::vector<Bar> climb;
    for (int i = 0; i < 200; ++i) {
        // Bars 50 and 51 are wrong together and close to each other, so comparing each bar only
        // with its neighbour would let the second through. The true prices climb from 7500 to
        // 7599.5, about 1.3% in all.
        const double close = i == 50 ? 6250.0 : i == 51 ? 6251.0 : i == 120 ? 6300.0 : 7500.0 + 0.5 * i;
        climb.push_back(Bar{.time = 60 * i, .open = close, .high = close, .low = close, .close = close, .altClose = close});
    }
    const int64_t dropped = studies::dropPriceOutliers(climb, 0.02);
    // With bars 50 and 51 gone, index 50 holds the former bar 52 at 7526, which shows that the
    // right bars went and not merely the right number.
    report.check(dropped == 3 && climb.size() == 197 && climb[50].close > 7000.0,
                 QStringLiteral("three foreign bars left out, the climb kept (%1 dropped)").arg(dropped));

    const std::vector<Bar> candles{Bar{.time = 0, .open = 10, .high = 12, .low = 9, .close = 11, .altClose = 11},
                                   Bar{.time = 60, .open = 11, .high = 13, .low = 10, .close = 12, .altClose = 12}};
    const std::vector<Bar> ha = studies::toHeikinAshi(candles);
    // The second candle closes at (11 + 13 + 10 + 12) / 4 = 11.5. It opens midway between the
    // first candle's averaged open and close, both 10.5. altClose keeps the traded close of 12, so
    // moves can still be measured on real prices.
    report.check(ha.size() == 2 && nearlyEqual(ha[1].close, 11.5) && nearlyEqual(ha[1].open, 10.5) && ha[1].high == 13.0
                     && ha[1].low == 10.0 && ha[1].altClose == 12.0,
                 QStringLiteral("Heikin-Ashi candles keep the real close"));
}

// The lists run in parallel, entry 0 of each describing the one RSI spec. The spec's id of 1 is
// the id the callers pass to setSetup.
WindTunnelWindow::StudyContext tunnelPanelContext(int rollHour)
{
    studies::StudySpec spec;
    spec.id = 1;
    spec.typeId = "rsi";
    WindTunnelWindow::StudyContext context;
    context.specs = {spec};
    context.labels = {QStringLiteral("RSI(14)")};
    context.seriesNames = {{QStringLiteral("RSI")}};
    context.levelValues = {{70, 50, 30}};
    context.notFaulted = {true};
    context.onPricePane = {false};
    context.sessionRollHourUtc = rollHour;
    return context;
}

void tunnelPump(int times)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

// Setup, bars and controls go in before validateSetup. The count is read straight afterwards with
// no events processed in between, so a run on bars handed to the panel has to finish within that
// call.
void tunnelCheckPanel(CheckReporter& report, WindTunnelWindow& panel, const std::vector<Bar>& bars, size_t coreFirings)
{
    panel.resize(760, 760);
    panel.setSetup(tunnelPanelContext(0), 1, QStringLiteral("ES"), QStringLiteral("1m"));
    panel.setBars(bars);
    panel.setControls(0, 0, 70, -1, true);
    panel.validateSetup();
    report.check(panel.firingCount() == int(coreFirings),
                 QStringLiteral("the panel finds the core's firings (%1 vs %2, '%3')")
                     .arg(QString::number(panel.firingCount()), QString::number(coreFirings), panel.messageText()));
    report.check(!panel.verdictName().isEmpty() && panel.lookAheadDiffCount() == 0,
                 QStringLiteral("a verdict (%1) and a clean look-ahead check").arg(panel.verdictName()));

    QString symbol;
    qint64 fromMs = 0;
    qint64 toMs = 0;
    // The lambda writes to this function's locals by reference, while the panel belongs to the
    // caller and lives on. The connection is therefore cut right after filmFiring; a later signal
    // would write to dead variables.
    const QMetaObject::Connection capture = QObject::connect(
        &panel, &WindTunnelWindow::replayRequested, &panel, [&](const QString& s, qint64 from, qint64 to, const QString&) {
            symbol = s;
            fromMs = from;
            toMs = to;
        });
    const bool filmed = panel.filmFiring(0);
    QObject::disconnect(capture);
    // 5,460,000 ms is 91 minutes: the thirty before, the sixty after and one one-minute bar.
    report.check(filmed && symbol == QLatin1String("ES") && toMs - fromMs == 5460000,
                 QStringLiteral("a firing films the half hour before its close and the hour after"));

    // A second window, so that the refusal does not replace the results the first panel may still
    // show in the picture. A count of -1 means no outcome, which is not the same as 0 firings.
    WindTunnelWindow daily;
    daily.setSetup(tunnelPanelContext(0), 1, QStringLiteral("ES"), QStringLiteral("1d"));
    daily.setBars(bars);
    daily.setControls(0, 0, 70, -1, true);
    daily.validateSetup();
    report.check(daily.firingCount() == -1 && daily.messageText().contains(QLatin1String("1m, 5m")),
                 QStringLiteral("a daily chart is refused with the reason (got '%1')").arg(daily.messageText()));
}

} // namespace

std::vector<Bar> windTunnelTestBars()
{
    std::vector<Bar> bars;
    bars.reserve(kTunnelBars);
    int64_t time = QDateTime(QDate(2026, 6, 1), QTime(13, 30), QTimeZone::utc()).toSecsSinceEpoch();
    double open = 5000.0;
    for (int i = 0; i < kTunnelBars; ++i) {
        if (i > 0) {
            time += 60;
            // The first bar of a session starts 3660 seconds after the one before it: its own
            // minute plus the hour's break. Only the time jumps, since each open is the previous
            // close.
            if (i % kTunnelBreakEvery == 0)
                time += 3600;
        }
        // The slow climb adds about 25 points over the whole run. No randomness is used, so every
        // run sees the same bars and firings.
        const double close = 5000.0 + 20.0 * std::sin(i / 40.0) + 5.0 * std::sin(i / 7.0) + 0.001 * i;
        bars.push_back(tunnelBar(time, open, close));
        open = close;
    }
    return bars;
}

namespace {

// The firings the tunnel's picture lists and the verdict it gives on them.
void reportTunnelContent(const WindTunnelWindow& panel, const QString& path, std::FILE* out)
{
    const QString verdict = panel.verdictName();
    // A count of -1, no outcome, is written as 0, and an empty verdict as a dash, so both fields
    // always hold something.
    reportShotContent(path, {{QStringLiteral("firings"), QString::number(std::max(panel.firingCount(), 0))},
                             {QStringLiteral("verdict"), verdict.isEmpty() ? QStringLiteral("-") : verdict}}, out);
}

} // namespace

int runWindTunnelChecks(QApplication* app, const QString& selectorValue, std::FILE* out)
{
    // Whatever the panel stores goes to a throw-away store, never the user's own.
    const TemporarySettingsSandbox settings;
    CheckReporter report(QStringLiteral("windtunnel"), out);
    const auto bars = std::make_shared<const std::vector<Bar>>(windTunnelTestBars());
    const TunnelCore core = tunnelCheckSeries(report, bars);
    tunnelCheckPeek(report, bars, core.lead);
    tunnelCheckOutcomes(report);
    tunnelCheckStatistics(report);
    tunnelCheckTriggersAndBars(report);

    applyApplicationStyle(app);
    WindTunnelWindow panel;
    // The empty history gives the panel no bars to run its study on.
    tunnelCheckPanel(report, panel, shotHistoryLeftEmpty() ? std::vector<Bar>{} : *bars, core.firings.size());
    // Any other selector value runs the same checks and leaves no picture.
    if (selectorValue.endsWith(QLatin1String(".png"))) {
        panel.show();
        tunnelPump(10);
        panel.grab().toImage().save(selectorValue);
        reportTunnelContent(panel, selectorValue, out);
    }
    std::fprintf(out, "windtunnel: %s (%d failure(s))\n", report.failures() ? "FAILED" : "PASSED", report.failures());
    std::fflush(out);
    return report.failures();
}

int runWindTunnelShot(QApplication* app, const QString& path, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    applyApplicationStyle(app);
    const QString symbol = qEnvironmentVariable("VELTRANE_WINDTUNNELSHOT_SYMBOL", QStringLiteral("ES"));
    const QString timeframe = qEnvironmentVariable("VELTRANE_WINDTUNNELSHOT_TF", QStringLiteral("1m"));
    bool levelRead = false;
    double level = qEnvironmentVariable("VELTRANE_WINDTUNNELSHOT_LEVEL").toDouble(&levelRead);
    // The finite test is needed as well as levelRead, because Qt also reads "inf" and "nan" as
    // numbers.
    if (!levelRead || !std::isfinite(level))
        level = 70.0;

    WindTunnelWindow panel;
    panel.resize(760, 780);
    panel.setSetup(tunnelPanelContext(22), 1, symbol, timeframe);
    // The last argument follows the level: 70 gives false, 30 gives true.
    panel.setControls(0, 0, level, -1, level < 50.0);
    panel.show();
    QElapsedTimer wall;
    wall.start();
    panel.validateSetup();
    // Waits while the count is negative, up to four minutes or until the status says there is no
    // answer. Events have to be processed here, or a reply the panel waits for would never reach
    // it.
    while (panel.firingCount() < 0 && !panel.statusWord().startsWith(QLatin1String("NO ANSWER")) && wall.elapsed() < 240000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    tunnelPump(10);
    panel.grab().toImage().save(path);
    reportTunnelContent(panel, path, out);

    // Zero firings is still an outcome and passes; only a negative count fails. The picture is
    // taken either way.
    const bool outcome = panel.firingCount() >= 0;
    std::fprintf(out, "windtunnelshot: %s firings=%d verdict=%s lookahead=%d msg='%s' (%lld ms)\n", outcome ? "PASS" : "FAIL",
                 panel.firingCount(), panel.verdictName().toUtf8().constData(), panel.lookAheadDiffCount(),
                 panel.messageText().toUtf8().constData(), static_cast<long long>(wall.elapsed()));
    std::fflush(out);
    // No outcome tested nothing: never a pass.
    return outcome ? 0 : 1;
}

} // namespace veltrane
