// The study compute engine's costs: one chart's 32 studies (plain averages, averages of
// other studies' lines and two higher timeframes) over 100,000 one-minute bars, and the
// aggregation of 1,000,000 bars into five-bar buckets; and each family of built-in studies.
#include "studies/HtfSeries.h"
#include "studies/StudyEngine.h"
#include "studies/StudyRegistry.h"
#include "TestNumbers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veltrane::studies {
namespace {

constexpr int64_t kStart = 1'700'038'800;

std::vector<Bar> minuteBars(int count)
{
    std::vector<Bar> bars(static_cast<size_t>(count));
    double price = 4500;
    for (int i = 0; i < count; ++i) {
        price += std::sin(i * 0.01) * 0.5;
        bars[size_t(i)] = Bar{kStart + 60 * i, price, price + 1, price - 1, price + 0.25, price, 100, 60, 40, 0};
    }
    return bars;
}

InputSpec intInput(const std::string& key, int64_t value, bool studyRef = false)
{
    InputSpec spec;
    spec.key = key;
    spec.label = key;
    spec.defaultValue.kind = studyRef ? InputKind::Choice : InputKind::Int;
    spec.defaultValue.i = value;
    spec.studyRef = studyRef;
    return spec;
}

// Running mean over `len` values: the closes, or the line of the study chosen in `src`.
void runningMean(const std::vector<double>& in, size_t len, std::vector<double>& out)
{
    out.assign(in.size(), kNaN);
    double sum = 0;
    size_t valid = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (!std::isnan(in[i])) {
            sum += in[i];
            ++valid;
        }
        if (i >= len && !std::isnan(in[i - len])) {
            sum -= in[i - len];
            --valid;
        }
        if (i + 1 >= len && valid > 0)
            out[i] = sum / double(valid);
    }
}

class MeanStudy final : public Study {
public:
    std::string typeId() const override { return "bench.mean"; }
    std::string displayName() const override { return "Mean"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override { return {intInput("len", 20), intInput("src", 0, true)}; }
    std::vector<SourceRef> sourceRefs() const override { return {{"src", int32_t(inputValue("src").i), 0}}; }
    void compute(const StudyContext& context, uint64_t, StudyOutput& out) override
    {
        out.clear();
        const std::vector<double>* bound = context.derived ? context.derived->bindings.at(0).values : nullptr;
        if (!bound) {
            closes_.resize(context.count);
            for (uint64_t i = 0; i < context.count; ++i)
                closes_[i] = context.bars[i].close;
            bound = &closes_;
        }
        Subgraph line;
        line.name = "mean";
        runningMean(*bound, size_t(std::max<int64_t>(1, inputValue("len").i)), line.values);
        out.subgraphs.push_back(std::move(line));
    }

private:
    std::vector<double> closes_;
};

class HtfMeanStudy final : public Study {
public:
    std::string typeId() const override { return "bench.htfmean"; }
    std::string displayName() const override { return "HtfMean"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override { return {intInput("mult", 5), intInput("len", 10)}; }
    int32_t htfMultiple() const override { return int32_t(inputValue("mult").i); }
    void compute(const StudyContext& context, uint64_t, StudyOutput& out) override
    {
        out.clear();
        const HtfSeries& htf = *context.derived->htf;
        std::vector<double> closes(htf.bars.size());
        for (size_t i = 0; i < closes.size(); ++i)
            closes[i] = htf.bars[i].close;
        std::vector<double> means;
        runningMean(closes, size_t(std::max<int64_t>(1, inputValue("len").i)), means);
        Subgraph line;
        line.name = "htf mean";
        line.values = mapHtfValues(htf, means);
        out.subgraphs.push_back(std::move(line));
    }
};

template <typename T>
void registerBenchStudy()
{
    StudyRegistry::Entry entry;
    entry.id = T().typeId();
    entry.title = T().displayName();
    entry.category = "Bench";
    entry.factory = [] { return std::make_unique<T>(); };
    StudyRegistry::instance().registerStudy(std::move(entry), false);
}

StudySpec mean(int64_t id, int64_t len, int64_t source)
{
    StudySpec spec;
    spec.id = id;
    spec.typeId = "bench.mean";
    spec.inputs = {{"len", intInput("len", len).defaultValue}, {"src", intInput("src", source, true).defaultValue}};
    return spec;
}

StudySpec htfMean(int64_t id, int64_t multiple)
{
    StudySpec spec;
    spec.id = id;
    spec.typeId = "bench.htfmean";
    spec.inputs = {{"mult", intInput("mult", multiple).defaultValue}};
    return spec;
}

// 12 means of the closes, 12 means of another study's line (half listed before their
// source), and 8 higher-timeframe means, 4 on 5 bars and 4 on 60.
std::vector<StudySpec> chartSpecs()
{
    std::vector<StudySpec> specs;
    for (int64_t i = 1; i <= 32; ++i) {
        if (i <= 6)
            specs.push_back(mean(i, 10 + i, 13 + i)); // reads one of 14..19
        else if (i <= 12)
            specs.push_back(mean(i, 10 + i, i - 6)); // reads one of 1..6
        else if (i <= 24)
            specs.push_back(mean(i, 5 + i, 0));
        else
            specs.push_back(htfMean(i, i % 2 ? 5 : 60));
    }
    return specs;
}

void BM_ComputeStudyOutputs32Studies100kBars(benchmark::State& state)
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerBenchStudy<MeanStudy>();
        registerBenchStudy<HtfMeanStudy>();
    });
    const std::vector<Bar> bars = minuteBars(100'000);
    StudyContext context;
    context.bars = bars.data();
    context.count = bars.size();
    context.tickSize = 0.25;
    context.barSeconds = 60;
    const std::vector<StudySpec> specs = chartSpecs();
    for (auto _ : state) {
        std::vector<StudyResult> results = computeStudyOutputs(specs, context);
        benchmark::DoNotOptimize(results.data());
        if (results.size() != specs.size() || !results.back().blockReason.empty())
            state.SkipWithError("a study did not compute");
    }
}
BENCHMARK(BM_ComputeStudyOutputs32Studies100kBars)->Unit(benchmark::kMillisecond);

// Each family of built-in studies at its defaults over the same 100,000 bars, through the
// engine as a chart's build runs them.
void benchBuiltinFamily(benchmark::State& state, const std::vector<std::string>& typeIds)
{
    const std::vector<Bar> bars = minuteBars(100'000);
    StudyContext context;
    context.bars = bars.data();
    context.count = bars.size();
    context.tickSize = 0.25;
    context.barSeconds = 60;
    context.sessionHour = 22;
    std::vector<StudySpec> specs;
    for (const std::string& typeId : typeIds) {
        StudySpec spec;
        spec.id = int64_t(specs.size()) + 1;
        spec.typeId = typeId;
        specs.push_back(std::move(spec));
    }
    if (typeIds.back() == "studyma")
        specs.back().inputs = {{"src", InputValue{.kind = InputKind::Choice, .i = 1}}};
    for (auto _ : state) {
        std::vector<StudyResult> results = computeStudyOutputs(specs, context);
        benchmark::DoNotOptimize(results.data());
        if (results.size() != specs.size() || !results.back().blockReason.empty())
            state.SkipWithError("a study did not compute");
    }
}

void BM_BuiltinMovingAveragesAndMomentum100kBars(benchmark::State& state)
{
    benchBuiltinFamily(state, {"sma", "ema", "rsi", "macd", "stoch", "mfi"});
}
BENCHMARK(BM_BuiltinMovingAveragesAndMomentum100kBars)->Unit(benchmark::kMillisecond);

void BM_BuiltinVolatilityBands100kBars(benchmark::State& state)
{
    benchBuiltinFamily(state, {"bb", "keltner", "atr"});
}
BENCHMARK(BM_BuiltinVolatilityBands100kBars)->Unit(benchmark::kMillisecond);

void BM_BuiltinVolumeAndOrderFlow100kBars(benchmark::State& state)
{
    benchBuiltinFamily(state, {"volume", "obv", "delta", "cvd", "climaxrsi", "vwap"});
}
BENCHMARK(BM_BuiltinVolumeAndOrderFlow100kBars)->Unit(benchmark::kMillisecond);

void BM_BuiltinOscillatorsAndTrend100kBars(benchmark::State& state)
{
    benchBuiltinFamily(state, {"cci", "willr", "donchian", "adx", "supertrend", "psar"});
}
BENCHMARK(BM_BuiltinOscillatorsAndTrend100kBars)->Unit(benchmark::kMillisecond);

void BM_BuiltinDerivedAverages100kBars(benchmark::State& state)
{
    benchBuiltinFamily(state, {"sma", "htfma", "studyma"});
}
BENCHMARK(BM_BuiltinDerivedAverages100kBars)->Unit(benchmark::kMillisecond);

void BM_BuildHtfSeries1MBars(benchmark::State& state)
{
    const std::vector<Bar> bars = minuteBars(1'000'000);
    StudyContext context;
    context.bars = bars.data();
    context.count = bars.size();
    context.barSeconds = 60;
    const HtfPlan plan = makeHtfPlan(context, 5, 0);
    for (auto _ : state) {
        HtfSeries series = buildHtfSeries(context, plan);
        benchmark::DoNotOptimize(series.bars.data());
    }
}
BENCHMARK(BM_BuildHtfSeries1MBars)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veltrane::studies
