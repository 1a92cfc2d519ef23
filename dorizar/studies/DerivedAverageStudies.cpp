/*
 * Computes two moving averages over data prepared outside them and handed in through
 * context.derived: one over higher-timeframe bars, mapped back to chart bars, the other over an
 * output line of another study. Both choose between a simple and an exponential average and share
 * their type input, label and output setup. Without derived data they add no line; with it they
 * add exactly one, which keeps its initial builtinNaNs values where no average could be formed.
 */
#include "studies/DerivedAverageStudies.h"

#include "studies/BuiltinStudyParts.h"
#include "studies/HtfSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::studies {

namespace {

constexpr uint32_t kDerivedAverageBlue = 0xFF3B82F6;
// The same limits stand as literals in HtfMaStudy::inputs(), so a change must be made in both
// places.
constexpr int64_t kHtfMaMinMultiple = 2;
constexpr int64_t kHtfMaMaxMultiple = 480;

// The value is an index into the choices: 0 is SMA, and the label and both compute methods treat
// anything else as EMA.
InputSpec derivedAverageTypeInput(int64_t value)
{
    return {.key = "type",
            .label = "Type",
            .defaultValue = {.kind = InputKind::Choice, .i = value},
            .min = 0,
            .max = 1,
            .step = 1,
            .choices = {"SMA", "EMA"}};
}

// With type 1, period 21 and the prefix "HTF " this gives "HTF EMA(21)".
std::string derivedAverageLabel(const Study& study, const char* prefix)
{
    return std::string(prefix) + (study.inputValue("type").i != 0 ? "EMA(" : "SMA(")
        + std::to_string(study.inputValue("period").i) + ")";
}

// Runs before compute can return early, so an output reused from an earlier run does not keep its
// old lines.
void beginDerivedOutput(StudyOutput& out, bool ownPane)
{
    out.clear();
    out.ownPane = ownPane;
    out.fixedRange = false;
}

} // namespace

std::vector<InputSpec> HtfMaStudy::inputs() const
{
    return {builtinIntInput("mult", "Higher Timeframe (x chart bars)", 60, 2, 480),
            builtinIntInput("period", "Period", 21, 2, 400), derivedAverageTypeInput(1), makeSourceInput()};
}

int32_t HtfMaStudy::htfMultiple() const
{
    // Clamps the stored value itself, so 1 gives 2 and 1000 gives 480.
    return int32_t(std::clamp(inputValue("mult").i, kHtfMaMinMultiple, kHtfMaMaxMultiple));
}

std::string HtfMaStudy::label() const
{
    return derivedAverageLabel(*this, "HTF ");
}

void HtfMaStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    beginDerivedOutput(out, false);
    if (context.derived == nullptr)
        return;
    std::vector<double> line = builtinNaNs(barCount(context));
    const HtfSeries* h = context.derived->htf;
    const int64_t p = builtinPeriod(*this, "period", 2);
    // Fewer bars than the period cannot yield a single average; exactly p bars yield one, at the
    // last bar.
    if (h != nullptr && h->error.empty() && int64_t(h->bars.size()) >= p) {
        const PriceSource source = inputValue("source").source;
        const bool exponential = inputValue("type").i != 0;
        const size_t m = h->bars.size();
        std::vector<double> averages = builtinNaNs(m);
        double acc = 0;
        for (size_t k = 0; k < m; ++k) {
            const double x = barValue(h->bars[k], source);
            if (exponential) {
                // The exponential average is seeded with the simple mean of the first p bars. For
                // p = 3 and values 1, 2, 3, 5 the sum 6 becomes 2 at index 2, then 5 moves it by
                // (5 - 2) * 2 / 4 to 3.5.
                if (int64_t(k) < p) {
                    acc += x;
                    if (int64_t(k) == p - 1)
                        averages[k] = acc /= double(p);
                    continue;
                }
                acc += (x - acc) * 2 / double(p + 1);
                averages[k] = acc;
            } else {
                acc += x;
                // Keeps acc the sum of the last p values by taking out the one that just left the
                // window.
                if (int64_t(k) >= p)
                    acc -= barValue(h->bars[k - size_t(p)], source);
                if (int64_t(k) >= p - 1)
                    averages[k] = acc / double(p);
            }
        }
        line = mapHtfValues(*h, averages);
        // Holds the line to one value per chart bar, whatever length the mapping returned.
        line.resize(size_t(barCount(context)), kBuiltinNaN);
    }
    out.subgraphs.push_back(builtinLine("HTF MA", SubgraphStyle::Step, kDerivedAverageBlue, 1.6f, std::move(line)));
}

std::vector<InputSpec> StudyMaStudy::inputs() const
{
    // Choice 0 is no source. The static list holds only "None", as the other studies of a chart
    // are not known here.
    return {{.key = "src",
             .label = "Source Study",
             .defaultValue = {.kind = InputKind::Choice, .i = 0},
             .min = 0,
             .max = 0,
             .step = 1,
             .choices = {"None"},
             .studyRef = true},
            builtinIntInput("period", "Period", 20, 2, 400), derivedAverageTypeInput(0),
            builtinIntInput("line", "Source Line #", 0, 0, 7)};
}

std::vector<SourceRef> StudyMaStudy::sourceRefs() const
{
    // A stored value beyond 32 bits saturates rather than wrapping onto another study.
    const auto saturated = [this](const char* key) {
        // For example 4294967297 would wrap to 1 and name a real entry; it becomes 2147483647
        // instead.
        return int32_t(std::clamp<int64_t>(inputValue(key).i, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
    };
    // compute looks the bound values up under this same "src" key, so the two must match.
    return {{"src", saturated("src"), saturated("line")}};
}

std::string StudyMaStudy::label() const
{
    std::string text = derivedAverageLabel(*this, "");
    if (inputValue("src").i <= 0)
        text += " - pick a source study";
    return text;
}

void StudyMaStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    beginDerivedOutput(out, true);
    const DerivedInputs* derived = context.derived;
    if (derived == nullptr)
        return;
    const uint64_t n = barCount(context);
    std::vector<double> line = builtinNaNs(n);
    const std::vector<double>* source = nullptr;
    // Keys and bindings are parallel lists; the shorter one bounds the walk, and a binding without
    // values is passed over.
    for (size_t j = 0; j < derived->keys.size() && j < derived->bindings.size(); ++j) {
        if (derived->keys[j] == "src" && derived->bindings[j].values != nullptr) {
            source = derived->bindings[j].values;
            break;
        }
    }
    const int64_t p = builtinPeriod(*this, "period", 2);
    // Source values are matched to chart bars by index, so a series of another length is not used.
    if (source != nullptr && source->size() == n) {
        const std::vector<double>& x = *source;
        if (inputValue("type").i != 0) {
            int64_t seen = 0;
            double e = 0;
            for (size_t t = 0; t < x.size(); ++t) {
                // A gap neither counts towards the period nor changes the average; its own bar
                // stays unset. For p = 3 and 1, NaN, 2, 3, 5 the seed 2 lands on index 3 and index
                // 4 gets 3.5.
                if (std::isnan(x[t]))
                    continue;
                ++seen;
                if (seen < p) {
                    e += x[t];
                } else if (seen == p) {
                    e = (e + x[t]) / double(p);
                    line[t] = e;
                } else {
                    e += 2 / double(p + 1) * (x[t] - e);
                    line[t] = e;
                }
            }
        } else {
            // A window holding a NaN gives NaN; the count of NaN values in it tells.
            double sum = 0;
            // NaN values stay out of the sum, which one would spoil for good. For p = 2 and 1,
            // NaN, 3, 5 only index 3 has a window without gaps and gets 4.
            int64_t gaps = 0;
            for (int64_t t = 0; t < int64_t(x.size()); ++t) {
                if (std::isnan(x[size_t(t)]))
                    ++gaps;
                else
                    sum += x[size_t(t)];
                if (t >= p) {
                    const double leaving = x[size_t(t - p)];
                    if (std::isnan(leaving)) {
                        --gaps;
                    } else if (std::isfinite(leaving)) {
                        sum -= leaving;
                    } else {
                        // An infinity cannot be taken back out of the sum.
                        sum = 0;
                        // Subtracting infinity from an infinite sum gives NaN, which would
                        // persist, so the sum is rebuilt from the p values now in the window.
                        for (int64_t k = t - p + 1; k <= t; ++k)
                            sum += std::isnan(x[size_t(k)]) ? 0 : x[size_t(k)];
                    }
                }
                if (t + 1 >= p && gaps == 0)
                    line[size_t(t)] = sum / double(p);
            }
        }
    }
    out.subgraphs.push_back(builtinLine("Study MA", SubgraphStyle::Line, kDerivedAverageBlue, 1.5f, std::move(line)));
}

} // namespace veltrane::studies
