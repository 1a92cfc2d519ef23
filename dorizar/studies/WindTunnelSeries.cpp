/*
 * Runs a study over a long bar history in overlapping slices and stitches the selected line, and
 * an optional second one, into vectors with one entry per bar. Each slice starts a warm-up lead
 * early; those first values are dropped when the slice is copied into the series, and NaN marks
 * every bar without a value. A slice that fails returns false with a message, which ends the run
 * and travels out in the series. The two bar transformations at the end are independent of this
 * path and work on the bars alone, so they have to be applied before the series is computed to
 * have an effect on it.
 */
#include "studies/WindTunnelSeries.h"

#include "studies/ThreadStudyNote.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::studies {

namespace {
constexpr double kWindTunnelSeriesNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// A fifth of the bars, capped: 5,000 bars give a lead of 1,000, while 50,000 give 2,000 instead of
// 10,000. A negative count gives 0.
int64_t windTunnelLead(int64_t barCount)
{
    return std::min(std::max<int64_t>(barCount, 0) / 5, kWindTunnelMaxLead);
}

// The output is sized and filled with NaN before the index is checked, so it has count entries
// even when this returns false. A line shorter than count keeps a NaN tail, and a longer one is
// cut.
bool extractStudyLine(int32_t index, int64_t count, const std::vector<Subgraph>& lines, std::vector<double>& out)
{
    out.assign(size_t(std::max<int64_t>(count, 0)), kWindTunnelSeriesNaN);
    if (index < 0 || size_t(index) >= lines.size())
        return false;
    const std::vector<double>& values = lines[size_t(index)].values;
    std::copy_n(values.begin(), std::min(out.size(), values.size()), out.begin());
    return true;
}

// Covers bars from up to but not including to. The values come out relative to from, so entry 0
// belongs to bars[from].
bool windTunnelComputeChunk(const WindTunnelJob& job, const std::vector<Bar>& bars, int64_t from, int64_t to,
                            std::vector<double>& values, std::vector<double>* secondValues,
                            std::vector<std::string>& lineNames, std::string& message)
{
    StudyContext context;
    // The context points into the caller's vector instead of copying it, so bars must not be
    // resized during the computation. The study sees bars[from] as its bar 0.
    context.bars = bars.data() + from;
    context.count = uint64_t(to - from);
    context.tickSize = job.tickSize;
    context.lastBarClosed = true;
    context.sessionHour = job.rollHour;
    context.barSeconds = job.barSeconds;
    const std::vector<StudyResult> results = computeStudyOutputs(job.specs, context);
    const auto found = std::find_if(results.begin(), results.end(),
                                    [&](const StudyResult& r) { return uint64_t(r.id) == job.studyId; });
    if (found == results.end()) {
        message = "The study could not be built. If it is a compiled study, load it again from the Study Editor.";
        return false;
    }
    if (!found->blockReason.empty()) {
        message = found->blockReason;
        return false;
    }
    const std::vector<Subgraph>& lines = found->output.subgraphs;
    // The caller hands in the same vector for each chunk, so the names are taken once. This
    // happens before the line is looked up, so they are filled even when the requested line does
    // not exist.
    if (lineNames.empty())
        for (const Subgraph& line : lines)
            lineNames.push_back(line.name);
    if (!extractStudyLine(job.line, to - from, lines, values)) {
        message = lines.empty() ? "The study drew nothing on these bars (a compiled study that faulted draws nothing)."
                                : "The study has no such line on these bars.";
        return false;
    }
    if (job.secondLine >= 0 && secondValues != nullptr && !extractStudyLine(job.secondLine, to - from, lines, *secondValues)) {
        message = "The study has no such second line on these bars.";
        return false;
    }
    return true;
}

WindTunnelSeries windTunnelComputeSeries(const WindTunnelJob& job, const std::vector<Bar>& bars,
                                         const std::atomic<bool>* cancel, const WindTunnelProgress& progress)
{
    WindTunnelSeries series;
    const auto n = int64_t(bars.size());
    // Full length from the start: a run that is stopped or fails halfway still returns one entry
    // per bar, with NaN beyond the last finished chunk.
    series.values.assign(size_t(n), kWindTunnelSeriesNaN);
    if (job.secondLine >= 0)
        series.secondValues.assign(size_t(n), kWindTunnelSeriesNaN);
    const int64_t lead = windTunnelLead(n);
    if (n < 2) {
        series.message = "Too few bars to test on.";
        return series;
    }
    // A run belongs to no chart: compiled studies asking for depth, tape or gamma get none.
    const StudyNoteScope noSymbol{QString()};
    // Rounds up so that a partial last chunk counts: 25,000 bars less a lead of 2,000 leave
    // 23,000, which makes 3 chunks.
    const auto total = int32_t((n - lead + kWindTunnelChunkBars - 1) / kWindTunnelChunkBars);
    int32_t done = 0;
    std::vector<double> chunk;
    std::vector<double> secondChunk;
    // With 25,000 bars the slices are 0 to 12,000, 10,000 to 22,000 and 20,000 to 25,000, each
    // giving up its first 2,000 values. Starting at lead keeps start - lead from going below 0;
    // the first lead bars of the series stay NaN.
    for (int64_t start = lead; start < n;) {
        if (cancel != nullptr && cancel->load()) {
            series.message = "Stopped.";
            return series;
        }
        const int64_t end = std::min(start + kWindTunnelChunkBars, n);
        if (!windTunnelComputeChunk(job, bars, start - lead, end, chunk, job.secondLine >= 0 ? &secondChunk : nullptr,
                                    series.lineNames, series.message))
            return series;
        std::copy(chunk.begin() + lead, chunk.end(), series.values.begin() + start);
        if (job.secondLine >= 0)
            std::copy(secondChunk.begin() + lead, secondChunk.end(), series.secondValues.begin() + start);
        ++done;
        if (progress)
            progress(done, total);
        start = end;
    }
    return series;
}

int64_t dropPriceOutliers(std::vector<Bar>& bars, double fraction)
{
    const auto n = int64_t(bars.size());
    if (n < 5)
        return 0;
    // Outliers are only marked in this pass, so each median is taken over the original neighbours,
    // including closes that will be removed.
    std::vector<char> marked(size_t(n), 0);
    // The 61-bar window slides along as a sorted list: one insert and one erase per bar.
    std::vector<double> window;
    window.reserve(62);
    const auto closeAt = [&bars](int64_t i) { return bars[size_t(i)].close; };
    for (int64_t j = 0; j <= std::min<int64_t>(n - 1, 30); ++j)
        window.insert(std::upper_bound(window.begin(), window.end(), closeAt(j)), closeAt(j));
    for (int64_t k = 0; k < n; ++k) {
        const size_t mid = window.size() / 2;
        const double median = window.size() % 2 == 1 ? window[mid] : (window[mid - 1] + window[mid]) / 2;
        // With a median of 100 and a fraction of 0.25, a close of 126 is marked and one of 125 is
        // kept. A median of zero or less marks nothing, and neither does a NaN close, since the
        // comparison is false.
        marked[size_t(k)] = median > 0 && std::abs(closeAt(k) - median) > median * fraction;
        // Prepares the window for bar k + 1: bar k + 31 enters before bar k - 30 leaves, so it
        // briefly holds 62 closes. Near either end of the data one side is missing and the window
        // is shorter.
        if (k + 31 < n)
            window.insert(std::upper_bound(window.begin(), window.end(), closeAt(k + 31)), closeAt(k + 31));
        if (k - 30 >= 0) {
            const double leaving = closeAt(k - 30);
            auto at = std::lower_bound(window.begin(), window.end(), leaving);
            if (at == window.end() || !(*at == leaving)) // a NaN close never compares equal
                at = std::find_if(window.begin(), window.end(), [](double v) { return std::isnan(v); });
            if (at != window.end())
                window.erase(at);
        }
    }
    int64_t kept = 0;
    // Closes the gaps in place and in order. kept never passes k, so no bar is overwritten before
    // it has been read.
    for (int64_t k = 0; k < n; ++k)
        if (!marked[size_t(k)])
            bars[size_t(kept++)] = bars[size_t(k)];
    bars.resize(size_t(kept));
    return n - kept;
}

std::vector<Bar> toHeikinAshi(const std::vector<Bar>& bars)
{
    std::vector<Bar> out(bars);
    for (size_t i = 0; i < bars.size(); ++i) {
        const Bar& real = bars[i];
        Bar& ha = out[i];
        ha.close = (real.open + real.high + real.low + real.close) / 4;
        // Each open depends on the previous transformed bar, so the loop has to run forwards. A
        // first bar of 10, 18, 8, 12 gets close 12 and open 11, and the next bar then opens at
        // 11.5.
        ha.open = i == 0 ? (real.open + real.close) / 2 : (out[i - 1].open + out[i - 1].close) / 2;
        // The averaged open can lie outside the real bar's range, for example after a gap, so high
        // and low are widened to contain it.
        ha.high = std::max({real.high, ha.open, ha.close});
        ha.low = std::min({real.low, ha.open, ha.close});
        // The close now holds an average, so the traded close is kept here.
        ha.altClose = real.close;
    }
    return out;
}

} // namespace veltrane::studies
