// The interface every chart study implements, built in or loaded from a plug-in, and the
// plain records that travel with it. No Qt: the engine runs these on worker threads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace veltrane::studies {

// One bar as every study sees it; a time of at most 1e12 is epoch seconds, else ms.
struct Bar {
    int64_t time = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double altClose = 0; // the producer's alternative close, carried unchanged
    double volume = 0;
    double buyVolume = 0;
    double sellVolume = 0;
    uint8_t flag = 0;
};
static_assert(sizeof(Bar) == 80);

enum class PriceSource : uint8_t {
    Close = 0,
    Open = 1,
    High = 2,
    Low = 3,
    HL2 = 4,
    HLC3 = 5,
    OHLC4 = 6,
    Volume = 7,
    BuyVol = 8,
    SellVol = 9,
    Delta = 10,
};

// The display names of the price sources, indexed by their value.
inline constexpr std::array<const char*, 11> kPriceSourceNames = {
    "Close", "Open", "High", "Low", "HL2", "HLC3", "OHLC4", "Volume", "BuyVol", "SellVol", "Delta"};

enum class InputKind : uint8_t { Int = 0, Real = 1, Bool = 2, Choice = 3, Color = 4, Source = 5 };

// One tagged input value; only the field named by `kind` is meaningful, the others stay 0.
struct InputValue {
    InputKind kind = InputKind::Int;
    int64_t i = 0; // Int value, or the selected index of a Choice
    double d = 0;
    bool b = false;
    uint32_t color = 0; // ARGB
    PriceSource source = PriceSource::Close;

    friend bool operator==(const InputValue&, const InputValue&) = default;
};

struct InputSpec {
    std::string key{};
    std::string label{};
    InputValue defaultValue{};
    double min = 0;
    double max = 0;
    double step = 0;
    // Choice texts, or for a Source input the offered subset of source names (empty = all).
    std::vector<std::string> choices{};
    // The choices are the chart's other studies; the value is a 1-based position, 0 none.
    bool studyRef = false;
};

enum class SubgraphStyle : int32_t { Line = 0, Histogram = 1, Area = 2, Dots = 3, Band = 4, Step = 5 };

// One drawn line of an output: one value per chart bar, NaN where it has none.
struct Subgraph {
    std::string name{};
    SubgraphStyle style = SubgraphStyle::Line;
    uint32_t color = 0;
    float width = 1.0f;
    std::vector<double> values{};
    std::vector<double> values2{}; // the second edge of a Band
};

struct StudyLevel {
    double price = 0;
    uint32_t color = 0;
    uint32_t dashed = 0;
    std::string label{};
};

struct StudyOutput {
    std::vector<Subgraph> subgraphs{};
    std::vector<StudyLevel> levels{};
    bool ownPane = true;
    bool fixedRange = false;
    double rangeMin = 0;
    double rangeMax = 0;

    // Empties both lists and drops the fixed range; `ownPane` and the range values stay.
    void clear()
    {
        subgraphs.clear();
        levels.clear();
        fixedRange = false;
    }
};

struct HtfSeries;

// One bound line of another study, as the engine resolved it.
struct SourceBinding {
    int64_t sourceId = 0;
    std::string sourceLabel{};
    std::string lineName{};
    const std::vector<double>* values = nullptr; // null: not bound
};

struct DerivedInputs {
    const HtfSeries* htf = nullptr;
    std::vector<SourceBinding> bindings{};
    std::vector<std::string> keys{}; // the input key of each binding, same order
};

struct StudyContext {
    const Bar* bars = nullptr;
    uint64_t count = 0;
    double tickSize = 0;
    bool lastBarClosed = false;
    int32_t sessionHour = 0;
    int32_t barSeconds = 0; // 0 or less: no fixed interval
    const DerivedInputs* derived = nullptr;
};

// Without bars a context holds none, whatever its count says.
inline uint64_t barCount(const StudyContext& context)
{
    return context.bars ? context.count : 0;
}

// The input `key` names the `study` (1-based position in the chart's list, 0 or less none)
// whose subgraph `line` this study reads.
struct SourceRef {
    std::string key{};
    int32_t study = 0;
    int32_t line = 0;
};

class Study {
public:
    virtual ~Study() = default;
    virtual std::string typeId() const = 0;
    virtual std::string displayName() const = 0;
    virtual bool ownPane() const = 0;
    // Keeps computed state in its own members for the chart renderer.
    virtual bool hasMembers() const { return false; }
    virtual bool membersReady() const { return true; }
    virtual std::vector<InputSpec> inputs() const = 0;
    virtual int32_t htfMultiple() const { return 0; }
    virtual std::vector<SourceRef> sourceRefs() const { return {}; }
    // `reserved` is always 0 from the host; a plug-in study hands it on unchanged.
    virtual void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) = 0;
    // The display name, then the first Int input in parentheses: "SMA(20)".
    virtual std::string label() const;

    InputValue inputValue(const std::string& key) const;
    void fillDefaults();

    std::unordered_map<std::string, InputValue> values{};
    bool dirty = true;
};

double barValue(const Bar& bar, PriceSource source);
InputSpec makeSourceInput();

} // namespace veltrane::studies
