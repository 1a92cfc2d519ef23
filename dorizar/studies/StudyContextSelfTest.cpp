/*
 * Checks the study engine on generated bars: how it groups chart bars into five-minute buckets,
 * and how one study reads another's line. runStudyContextTest builds four bar sets that differ in
 * their times, turns three of them into bucket series and hands these to case functions, which
 * return true for a pass. The sibling cases share one ContextList: caseSiblingValues fills and
 * computes it, and the legend, derived-line and parity cases read it afterwards, so it has to run
 * before them. NaN marks a bar without a value, which is why the comparisons handle it separately.
 */
#include "studies/StudyContextSelfTest.h"

#include "studies/StudyEngine.h"
#include "studies/StudySelfTests.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace veltrane::studies {

namespace {

constexpr size_t kContextBars = 300;
constexpr int64_t kAlignedStart = 1699999800; // a multiple of 300
// Starts 120 seconds into a bucket: 1699999920 - 1699999800 = 120. The bars at 120, 180 and 240
// seconds fall into that bucket and the next one opens a new bucket at 300, hence the 3 of
// kShiftedDropped. Moving this start means adjusting that count too.
constexpr int64_t kShiftedStart = 1699999920;
constexpr int64_t kBucketSeconds = 300;
constexpr size_t kShiftedDropped = 3;

// All four sets come from one random walk, so a difference between two results stems from the
// times or from the bars cut off in front, not from other prices.
struct ContextBarSets {
    std::vector<Bar> aligned;
    std::vector<Bar> shifted;
    std::vector<Bar> trimmed;
    std::vector<Bar> irregular;
};

ContextBarSets contextBarSets()
{
    ContextBarSets sets;
    sets.aligned = randomWalkTestBars(kAlignedStart);
    sets.shifted = sets.aligned;
    for (size_t j = 0; j < sets.shifted.size(); ++j)
        sets.shifted[j].time = kShiftedStart + 60 * int64_t(j);
    sets.trimmed.assign(sets.shifted.begin() + kShiftedDropped, sets.shifted.end());
    sets.irregular = sets.aligned;
    // The fixed seed gives the same gaps on each run. gaps() % 53 lies between 0 and 52, so the
    // steps are 7 to 59 seconds: the times still rise strictly, but without a common interval.
    std::mt19937 gaps(7u);
    for (size_t j = 1; j < sets.irregular.size(); ++j)
        sets.irregular[j].time = sets.irregular[j - 1].time + 7 + int64_t(gaps() % 53);
    return sets;
}

// The tolerance is for volumes added up in a different grouping, where rounding may differ. NaN on
// either side makes the comparison false and so fails the case.
bool contextNear(double a, double b)
{
    return std::abs(a - b) <= 1e-6;
}

// `from` lets the caller leave out the bars of a dropped bucket; a start past the end gives 0.
double contextVolume(const std::vector<Bar>& bars, size_t from = 0)
{
    double sum = 0;
    for (size_t i = from; i < bars.size(); ++i)
        sum += bars[i].volume;
    return sum;
}

// Every bucket but the last holds exactly five chart bars that name it.
bool contextFullBuckets(const HtfSeries& series)
{
    std::vector<int> members(series.bars.size(), 0);
    for (int64_t bucket : series.bucketOfBar) {
        if (bucket >= 0 && size_t(bucket) < members.size())
            ++members[size_t(bucket)];
    }
    // The last bucket may be incomplete: the 300 shifted bars lose 3, and the remaining 297 make
    // 59 full buckets and one of 2. Comparing b + 1 with the size, instead of b with size - 1,
    // keeps an empty list from wrapping around below zero.
    for (size_t b = 0; b + 1 < members.size(); ++b) {
        if (members[b] != 5)
            return false;
    }
    return true;
}

// Aggregation must neither lose nor add anything: the volume totals agree, the first bucket starts
// with the first bar, and each bar's high and low lie within the range of its bucket.
bool caseAlignedBuckets(const HtfSeries& ha, const std::vector<Bar>& bars)
{
    if (!ha.error.empty() || ha.bars.empty() || ha.bucketLength != kBucketSeconds || ha.barInterval != 60
        || ha.leadingBucketDropped || ha.bucketOfBar.size() != bars.size())
        return false;
    if (!contextNear(contextVolume(bars), contextVolume(ha.bars)) || ha.bars.front().time != bars.front().time)
        return false;
    for (const Bar& bucket : ha.bars) {
        if (bucket.time % kBucketSeconds != 0)
            return false;
    }
    if (!contextFullBuckets(ha))
        return false;
    // contextFullBuckets skips bucket numbers out of range without failing, so the range is tested
    // here before the number is used as an index.
    for (size_t i = 0; i < bars.size(); ++i) {
        const int64_t b = ha.bucketOfBar[i];
        if (b < 0 || size_t(b) >= ha.bars.size())
            return false;
        if (bars[i].high > ha.bars[size_t(b)].high || bars[i].low < ha.bars[size_t(b)].low)
            return false;
    }
    return true;
}

bool caseDroppedLeadingBucket(const HtfSeries& hs, const std::vector<Bar>& bars)
{
    if (!hs.error.empty() || hs.bars.empty() || !hs.leadingBucketDropped || hs.bucketLength != kBucketSeconds
        || hs.bucketOfBar.size() != bars.size() || hs.closedBucketOfBar.size() != bars.size())
        return false;
    for (size_t i = 0; i < kShiftedDropped; ++i) {
        if (hs.bucketOfBar[i] != -1 || hs.closedBucketOfBar[i] != -1)
            return false;
    }
    // Bar 3 opens bucket 0. The volume is compared from that bar on, because the three bars in
    // front of it belong to no published bucket.
    return hs.bucketOfBar[kShiftedDropped] == 0 && bars[kShiftedDropped].time == hs.bars.front().time
        && contextFullBuckets(hs) && contextNear(contextVolume(hs.bars), contextVolume(bars, kShiftedDropped));
}

// Exact, without a tolerance: the trimmed set starts right on a bucket limit, so nothing is
// dropped and both series aggregate the same bars.
bool contextSameBuckets(const HtfSeries& ht, const HtfSeries& hs)
{
    if (!ht.error.empty() || ht.bars.empty() || ht.leadingBucketDropped || ht.bars.size() != hs.bars.size())
        return false;
    for (size_t b = 0; b < ht.bars.size(); ++b) {
        const Bar& x = ht.bars[b];
        const Bar& y = hs.bars[b];
        if (x.time != y.time || x.open != y.open || x.high != y.high || x.low != y.low || x.close != y.close
            || x.volume != y.volume)
            return false;
    }
    return true;
}

// Runs the same study over the shifted bars and over those bars without their first three. The
// values on the common bars must be identical, or a chart would show other numbers depending on
// how much history it holds.
bool caseUnloadedHistory(const HtfSeries& ht, const HtfSeries& hs, const ContextBarSets& sets)
{
    if (!contextSameBuckets(ht, hs))
        return false;
    ChartStudyList full;
    ChartStudyList cut;
    const quint64 a = full.add(QStringLiteral("htfma"));
    const quint64 b = cut.add(QStringLiteral("htfma"));
    setHtfMaTestInputs(full, a);
    setHtfMaTestInputs(cut, b);
    full.computeAll(selfTestContext(sets.shifted));
    cut.computeAll(selfTestContext(sets.trimmed));
    const std::vector<double> first = firstSubgraphValues(full.entry(a));
    const std::vector<double> second = firstSubgraphValues(cut.entry(b));
    if (first.size() != kContextBars || second.size() != kContextBars - kShiftedDropped)
        return false;
    for (size_t i = 0; i < kShiftedDropped; ++i) {
        if (!std::isnan(first[i]))
            return false;
    }
    bool compared = false;
    for (size_t l = 0; l < second.size(); ++l) {
        const double x = second[l];
        const double y = first[l + kShiftedDropped];
        // Bar l of the short run is bar l + 3 of the long one. Two NaN count as equal here; NaN on
        // one side alone makes x != y true below and fails the case.
        if (std::isnan(x) && std::isnan(y))
            continue;
        if (x != y)
            return false;
        compared = true;
    }
    // Two lines of nothing but NaN would match without proving anything, so at least one real pair
    // is required.
    return compared;
}

bool caseIrregularRefused(const std::vector<Bar>& irregular)
{
    const StudyContext context = selfTestContext(irregular);
    const HtfSeries series = buildHtfSeries(context, makeHtfPlan(context, 5, 0));
    return series.bars.empty() && !series.error.empty();
}

// The list of cases 6 to 8 and 11: a cumulative delta, an average of it and a
// higher-timeframe average.
struct ContextList {
    // The ids stay 0 until caseSiblingValues adds the studies; the later cases find their entries
    // through them.
    ChartStudyList list;
    quint64 cvd = 0;
    quint64 average = 0;
    quint64 htf = 0;
};

// Stored straight into the study, as setInput stores it.
void storeContextInput(ChartStudyList& list, quint64 id, const char* key, const InputValue& value)
{
    ChartStudyList::Entry* entry = list.entry(id);
    if (entry == nullptr || !entry->study)
        return;
    entry->study->values[key] = value;
    // Writing to values directly bypasses setInput, so what depends on the inputs is renewed by
    // hand. label() and inputSignature() read the study and therefore have to follow the write.
    entry->study->dirty = true;
    entry->legend = entry->study->label();
    entry->signature = inputSignature(*entry->study);
}

// Recomputes the average from the published delta line and compares bar by bar. The average's
// period is not set here; the check expects 20 bars of equal weight.
bool caseSiblingValues(ContextList& l, const StudyContext& context)
{
    l.cvd = l.list.add(QStringLiteral("cvd"));
    l.average = l.list.add(QStringLiteral("studyma"));
    l.htf = l.list.add(QStringLiteral("htfma"));
    // Choice 1 is the first study of the list, here the cumulative delta. caseLoop uses 1 and 2 in
    // the same way.
    storeContextInput(l.list, l.average, "src", {.kind = InputKind::Choice, .i = 1});
    storeContextInput(l.list, l.htf, "mult", {.kind = InputKind::Int, .i = 5});
    l.list.setInput(l.htf, "period", {.kind = InputKind::Int, .i = 5});
    l.list.computeAll(context);
    const ChartStudyList::Entry* average = l.list.entry(l.average);
    if (average == nullptr || !average->blockReason.empty())
        return false;
    const std::vector<double> c = firstSubgraphValues(l.list.entry(l.cvd));
    const std::vector<double> m = firstSubgraphValues(average);
    if (c.size() != kContextBars || m.size() != kContextBars)
        return false;
    bool compared = false;
    // Bar 19 is the first with a full window, bars 0 to 19.
    for (size_t i = 19; i < kContextBars; ++i) {
        double sum = 0;
        bool gap = false;
        for (size_t k = i - 19; k <= i; ++k) {
            gap = gap || std::isnan(c[k]);
            sum += c[k];
        }
        // One NaN in the window spoils the sum, so the study must show no value at this bar
        // either. Such bars do not count as compared.
        if (gap) {
            if (!std::isnan(m[i]))
                return false;
            continue;
        }
        const double mean = sum / 20;
        // The tolerance grows with the mean but never falls below 1e-6: a mean of 5000 allows
        // 0.005, a mean of 0.2 still allows 0.000001.
        if (std::isnan(m[i]) || std::abs(m[i] - mean) > 1e-6 * std::max(std::abs(mean), 1.0))
            return false;
        compared = true;
    }
    return compared;
}

bool caseLegendNamesSource(ContextList& l)
{
    const ChartStudyList::Entry* average = l.list.entry(l.average);
    return average != nullptr && average->legend.find(" of CVD") != std::string::npos;
}

bool caseHtfDerived(ContextList& l)
{
    const ChartStudyList::Entry* htf = l.list.entry(l.htf);
    if (htf == nullptr || !htf->blockReason.empty() || htf->legend.find("derived") == std::string::npos)
        return false;
    const std::vector<double> line = firstSubgraphValues(htf);
    if (line.size() != kContextBars)
        return false;
    // One real value is enough, since the first bars have no closed bucket yet and carry NaN.
    for (double v : line) {
        if (!std::isnan(v))
            return true;
    }
    return false;
}

// A blocked study still has to publish its line, NaN at each bar, together with a reason. An empty
// line is refused first, because the loop would pass it without testing anything.
bool contextBlockedUnavailable(const ChartStudyList::Entry* entry)
{
    if (entry == nullptr || entry->blockReason.empty())
        return false;
    const std::vector<double> line = firstSubgraphValues(entry);
    if (line.empty())
        return false;
    for (double v : line) {
        if (!std::isnan(v))
            return false;
    }
    return true;
}

bool caseSelfRead(const StudyContext& context)
{
    ChartStudyList list;
    const quint64 id = list.add(QStringLiteral("studyma"));
    // The list holds a single study, so choice 1 is that study itself.
    list.setInput(id, "src", {.kind = InputKind::Choice, .i = 1});
    list.computeAll(context);
    return contextBlockedUnavailable(list.entry(id));
}

bool caseLoop(const StudyContext& context)
{
    ChartStudyList list;
    const quint64 a = list.add(QStringLiteral("studyma"));
    const quint64 b = list.add(QStringLiteral("studyma"));
    // The first study reads the second and the second reads the first. Neither can be computed
    // before the other, so both have to be blocked.
    list.setInput(a, "src", {.kind = InputKind::Choice, .i = 2});
    list.setInput(b, "src", {.kind = InputKind::Choice, .i = 1});
    list.computeAll(context);
    return contextBlockedUnavailable(list.entry(a)) && contextBlockedUnavailable(list.entry(b));
}

bool caseOffThreadParity(const ContextList& l, const StudyContext& context)
{
    const std::vector<StudyResult> results = computeStudyOutputs(l.list.specs(), context);
    if (results.size() != l.list.entries().size())
        return false;
    for (const ChartStudyList::Entry& entry : l.list.entries()) {
        const StudyResult* found = nullptr;
        for (const StudyResult& result : results) {
            if (result.id == int64_t(entry.id))
                found = &result;
        }
        if (found == nullptr || found->statusText != entry.legend || found->blockReason != entry.blockReason
            || found->output.subgraphs.size() != entry.output.subgraphs.size())
            return false;
        for (size_t g = 0; g < entry.output.subgraphs.size(); ++g) {
            // A plain == on the vectors would not do: NaN is unequal to itself, and these lines
            // have gaps.
            if (!sameSelfTestValues(found->output.subgraphs[g].values, entry.output.subgraphs[g].values))
                return false;
        }
    }
    return true;
}

} // namespace

std::vector<double> firstSubgraphValues(const ChartStudyList::Entry* entry)
{
    if (entry == nullptr || entry->output.subgraphs.empty())
        return {};
    return entry->output.subgraphs.front().values;
}

void setHtfMaTestInputs(ChartStudyList& list, quint64 id)
{
    list.setInput(id, "mult", {.kind = InputKind::Int, .i = 5});
    list.setInput(id, "period", {.kind = InputKind::Int, .i = 5});
    // An EMA carries earlier values forward, so a wrong leading bucket would also show in the
    // later ones.
    list.setInput(id, "type", {.kind = InputKind::Choice, .i = 1});
}

bool htfSeesOnlyClosedBuckets(const HtfSeries& series)
{
    if (!series.error.empty() || series.bars.empty() || series.bucketOfBar.size() != kContextBars
        || series.closedBucketOfBar.size() != kContextBars)
        return false;
    for (size_t i = 0; i < kContextBars; ++i) {
        const int64_t own = series.bucketOfBar[i];
        const int64_t closed = series.closedBucketOfBar[i];
        if (own == -1 && closed != -1)
            return false;
        // Having no closed bucket is allowed in bucket 0 or before the first bucket. A bar in
        // bucket 1 must therefore name bucket 0: -1 fails here, and 1 fails the next check because
        // a bar's own bucket is still open.
        if (closed == -1 && own != 0 && own != -1)
            return false;
        if (closed != -1 && closed >= own)
            return false;
    }
    // Each bucket gets its own number as its value, so a mapped value tells which bucket it was
    // taken from. A bar with closed bucket 4 must show 4.0, and a bar with none must show NaN.
    std::vector<double> perBucket(series.bars.size());
    for (size_t b = 0; b < perBucket.size(); ++b)
        perBucket[b] = double(b);
    const std::vector<double> mapped = mapHtfValues(series, perBucket);
    if (mapped.size() != kContextBars)
        return false;
    for (size_t i = 0; i < kContextBars; ++i) {
        const int64_t closed = series.closedBucketOfBar[i];
        if (closed == -1 ? !std::isnan(mapped[i]) : mapped[i] != double(closed))
            return false;
    }
    return true;
}

int runStudyContextTest()
{
    const ContextBarSets sets = contextBarSets();
    const StudyContext contextA = selfTestContext(sets.aligned);
    const HtfSeries ha = buildHtfSeriesFromContext(contextA);
    const HtfSeries hs = buildHtfSeriesFromContext(selfTestContext(sets.shifted));
    const HtfSeries ht = buildHtfSeriesFromContext(selfTestContext(sets.trimmed));

    int failures = 0;
    // Counts a failure and goes on, so a single run reports on all the cases.
    const auto report = [&](const char* text, bool pass) {
        std::printf("STUDYCTX %-48s %s\n", text, pass ? "PASS" : "FAIL");
        failures += pass ? 0 : 1;
    };
    report("every published bucket is full and clock-aligned", caseAlignedBuckets(ha, sets.aligned));
    report("a partly-covered leading bucket is dropped, not published", caseDroppedLeadingBucket(hs, sets.shifted));
    report("unloaded history in front cannot move a printed value", caseUnloadedHistory(ht, hs, sets));
    report("a base bar only ever sees CLOSED higher-timeframe bars",
           htfSeesOnlyClosedBuckets(ha) && htfSeesOnlyClosedBuckets(hs));
    report("bars with no fixed interval are refused, not resampled", caseIrregularRefused(sets.irregular));
    // Filled by the first case that takes it; the legend, derived-line and parity reports below
    // depend on that order.
    ContextList l;
    report("a study reads a sibling study's real values", caseSiblingValues(l, contextA));
    report("the legend names the study it is built on", caseLegendNamesSource(l));
    report("the higher-timeframe study computes and is labelled derived", caseHtfDerived(l));
    report("a study cannot read itself", caseSelfRead(contextA));
    report("a dependency loop is rejected, not silently dropped", caseLoop(contextA));
    report("bound studies compute identically off-thread", caseOffThreadParity(l, contextA));

    const char* verdict = failures == 0 ? "PASSED" : "FAILED";
    std::printf("STUDYCTX %s (%d failures)\n", verdict, failures);
    std::fflush(stdout);
    writeSelfTestVerdict("studyctx_diag.txt", "STUDYCTX " + std::string(verdict) + ": " + std::to_string(failures)
                                                  + " failures");
    return failures == 0 ? 0 : 1;
}

} // namespace veltrane::studies
