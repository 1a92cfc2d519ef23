/*
 * Adapts a plug-in's entry points to the Study interface. A compute copies the chart's bars and
 * input values into SDK structures, lends the plug-in a temporary sink tied to the output, then
 * checks the guard words behind the series values and trims them off. The plug-in's own instance
 * is made by the first compute that gets that far and is kept until the study is destroyed. The
 * faulted flag sits in a health record shared by the copies of one load's parts; once it is set,
 * neither compute nor the destructor calls into the library.
 */
#include "studies/PluginStudy.h"

#include "studies/PluginCallGuard.h"
#include "studies/PluginHostServices.h"

#include <QDateTime>

#include <cstring>

namespace veltrane::studies {

namespace {

// busySince goes back to 0 however compute ends.
class PluginBusyScope {
public:
    explicit PluginBusyScope(PluginHealth& health) : health_(health)
    {
        health_.busySince.store(QDateTime::currentMSecsSinceEpoch());
    }
    ~PluginBusyScope() { health_.busySince.store(0); }
    // A copy would reset busySince to 0 at its own end while the original's call was still
    // running.
    PluginBusyScope(const PluginBusyScope&) = delete;
    PluginBusyScope& operator=(const PluginBusyScope&) = delete;

private:
    PluginHealth& health_;
};

// Needs at least barCount + kPluginGuardWords values, which the caller checks. The words are
// compared as raw bits through memcpy, because a comparison as doubles could not tell bit patterns
// apart reliably (a NaN never equals itself).
bool guardWordsIntact(const std::vector<double>& values, uint64_t barCount)
{
    for (std::size_t i = 0; i < kPluginGuardWords; ++i) {
        uint64_t word = 0;
        std::memcpy(&word, &values[barCount + i], sizeof word);
        if (word != kPluginGuardWord)
            return false;
    }
    return true;
}

// The spec's kind, not the value, decides which field is filled; the others stay zero from the
// initializer. The key is borrowed, so the string must outlive the returned struct.
VtInput pluginInput(const InputSpec& spec, const InputValue& value, const std::string& key)
{
    VtInput input{};
    input.size = sizeof(VtInput);
    input.type = uint32_t(spec.defaultValue.kind);
    input.key = key.c_str();
    switch (spec.defaultValue.kind) {
    case InputKind::Int:
    case InputKind::Choice: input.ival = value.i; break;
    case InputKind::Real: input.dval = value.d; break;
    case InputKind::Bool: input.ival = value.b ? 1 : 0; break;
    case InputKind::Color: input.color = value.color; break;
    case InputKind::Source: input.ival = int64_t(value.source); break;
    }
    return input;
}

class PluginStudy final : public Study {
public:
    explicit PluginStudy(const PluginStudyParts& parts) : parts_(parts) {}

    ~PluginStudy() override
    {
        // An instance whose plug-in has faulted is abandoned rather than destroyed, since destroy
        // would run the library's code again. Its own result is ignored: nothing is left to turn
        // off here.
        if (instance_ && (!parts_.health || parts_.health->faulted.load() == 0) && parts_.entry.destroy) {
            uint32_t ignored = 0;
            guardedPluginCall(&ignored, [this] { parts_.entry.destroy(instance_); });
        }
        // The library handle goes last: every call into it is over by now.
        std::shared_ptr<QLibrary> library = std::move(parts_.library);
        // Drops the entry points and the health record while the local handle still holds the
        // library; that handle is released at the closing brace.
        parts_ = {};
    }

    std::string typeId() const override { return parts_.typeId; }
    std::string displayName() const override { return parts_.displayName; }
    bool ownPane() const override { return parts_.target != 0; }
    std::vector<InputSpec> inputs() const override { return parts_.inputSpecs; }

    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override
    {
        out.clear();
        out.ownPane = ownPane();
        // compute needs a health record, unlike the destructor, which copes with none.
        PluginHealth& health = *parts_.health;
        if (health.faulted.load() != 0)
            return;
        // Opened before create, so time spent making the instance counts as busy time too.
        const PluginBusyScope busy(health);
        uint32_t code = 0;
        if (!instance_) {
            void* made = nullptr;
            const int32_t result = guardedPluginCall(&code, [&] { made = parts_.entry.create(); });
            // A null instance counts as a fault just like a failed call, so a plug-in that can't
            // create is not asked again on the next compute.
            if (result != 0 || !made) {
                health.faulted.store(1);
                return;
            }
            instance_ = made;
        }
        const uint64_t count = barCount(context);
        fillBars(context, count);
        fillInputs();

        // The series only points into bars_, so the vector must not change before the plug-in
        // returns.
        VtSeries series{};
        series.size = sizeof(VtSeries);
        series.bars = bars_.data();
        series.count = count;
        series.tick_size = context.tickSize;

        rearmStudyMarketBinding(binding_);
        PluginSink sink{kPluginSinkTag, uint32_t(++computeCount_), &out, count, &binding_};
        const VtSinkApi api = pluginSinkApi();
        const int32_t result = guardedPluginCall(&code, [&] {
            parts_.entry.compute(instance_, &series, reserved, inputs_.data(), int32_t(inputs_.size()),
                                 asVtSink(sink), &api);
        });
        // The sink lives on this stack frame; clearing its tag ends its validity as soon as the
        // call is over.
        sink.tag = 0;
        // The guard words are checked only after a call that ended normally. Either failure also
        // discards the lines written so far, so no half-finished result reaches the chart.
        if (result != 0 || !keepGuardedSeries(out, count)) {
            health.faulted.store(1);
            out.clear();
            out.ownPane = ownPane();
        }
    }

private:
    void fillBars(const StudyContext& context, uint64_t count)
    {
        bars_.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            const Bar& bar = context.bars[i];
            VtBar& into = bars_[i];
            into.time = bar.time;
            into.open = bar.open;
            into.high = bar.high;
            into.low = bar.low;
            into.close = bar.close;
            into.raw_close = bar.altClose;
            into.volume = bar.volume;
            into.buy_volume = bar.buyVolume;
            into.sell_volume = bar.sellVolume;
            into.status = bar.flag;
            into.reserved = 0;
        }
    }

    void fillInputs()
    {
        // The inputs hold pointers into keys_, so both vectors are rebuilt together and stay
        // untouched during the call. Adding a key later could reallocate keys_ and move short
        // strings, whose characters lie inside the string object.
        inputs_.clear();
        keys_.clear();
        // Every key first, so the pointers into them stay put.
        for (const InputSpec& spec : parts_.inputSpecs)
            keys_.push_back(spec.key);
        for (std::size_t i = 0; i < parts_.inputSpecs.size(); ++i) {
            const InputSpec& spec = parts_.inputSpecs[i];
            inputs_.push_back(pluginInput(spec, inputValue(spec.key), keys_[i]));
        }
    }

    // Cuts every series to one value per bar once its guard words check out.
    static bool keepGuardedSeries(StudyOutput& out, uint64_t count)
    {
        for (Subgraph& series : out.subgraphs) {
            // A series too short to hold a value per bar plus the guard words is left as it is;
            // there is nothing at that position to check.
            if (series.values.size() < count + kPluginGuardWords)
                continue;
            if (!guardWordsIntact(series.values, count))
                return false;
            series.values.resize(count);
        }
        return true;
    }

    PluginStudyParts parts_;
    void* instance_ = nullptr;
    int32_t computeCount_ = 0;
    std::vector<VtBar> bars_;
    std::vector<VtInput> inputs_;
    std::vector<std::string> keys_;
    StudyMarketBinding binding_;
};

} // namespace

// The study keeps its own copy of the parts, sharing the library handle and health record. No
// plug-in code runs here.
std::unique_ptr<Study> makePluginStudy(const PluginStudyParts& parts)
{
    return std::make_unique<PluginStudy>(parts);
}

} // namespace veltrane::studies
