// The engine's JSON reader against simdjson On-Demand and nlohmann-json on chart documents
// of footprint bars, every reader producing the records the document was written from. Each
// document is read in three forms: compact, with a space after each separator (what most
// servers' encoders write by default) and indented by one space. The
// simdjson side does the reader's work and no more: keys compared on their raw bytes, each
// bar's levels reserved as the reader reserves them. Ours is the read a computation of a chart
// document runs behind its C call (the argument checked as NUL-terminated UTF-8, then read),
// as simdjson checks its input's UTF-8 too; the bare reader runs beside it. All run
// interleaved in one loop; the benchmark prints simdjson's and nlohmann's time over ours (at
// least 2 times as fast as simdjson, and ten times as fast as nlohmann).
#include "BenchBudget.h"
#include "ChartJsonFixture.h"
#include "records/ChartJson.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace {

using veltrane::ffi::ChartJsonBar;
using veltrane::ffi::ChartJsonLevel;
using veltrane::ffi::ChartJsonRoot;
using PeerClock = std::chrono::steady_clock;
namespace ondemand = simdjson::ondemand;

veltrane::testing::ChartFixtureOptions peerChartOptions(int64_t barCount, int64_t levelsPerBar)
{
    return {.seed = 2024, .barCount = std::size_t(barCount), .levelsPerBar = std::size_t(levelsPerBar)};
}

// How a document lays out its tokens.
enum class DocumentForm : int64_t { Compact, Spaced, Indented };

const char* formName(DocumentForm form)
{
    switch (form) {
    case DocumentForm::Compact: return "compact";
    case DocumentForm::Spaced: return "spaced";
    case DocumentForm::Indented: return "indented";
    }
    return "";
}

// The compact document laid out in `form`, its strings untouched: spaced puts a space after
// each ',' and ':'; indented puts each element and member on a line of its own, one space
// deeper than its container, with a space after each ':' (empty containers stay "[]", "{}").
std::string laidOut(std::string_view compact, DocumentForm form)
{
    if (form == DocumentForm::Compact)
        return std::string(compact);
    const bool indented = form == DocumentForm::Indented;
    std::string out;
    out.reserve(compact.size() * 2);
    std::size_t depth = 0;
    bool inString = false;
    auto newLine = [&] {
        out += '\n';
        out.append(depth, ' ');
    };
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        const char next = i + 1 < compact.size() ? compact[i + 1] : '\0';
        const bool closes = next == ']' || next == '}';
        out += c;
        if (inString) {
            if (c == '\\')
                out += compact[++i];
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
            continue;
        } else if (c == ':') {
            out += ' ';
        } else if (c == ',') {
            if (indented)
                newLine();
            else
                out += ' ';
        } else if (c == '[' || c == '{') {
            ++depth;
            if (indented && !closes)
                newLine();
            continue;
        } else if (c == ']' || c == '}') {
            --depth;
        }
        // A closing bracket goes on a line of its own, at its container's depth.
        if (indented && !inString && closes) {
            --depth;
            newLine();
            ++depth;
        }
    }
    return out;
}

// The chart document of `barCount` bars with `levelsPerBar` footprint levels each, in `form`,
// made once.
const std::string& peerChartDocument(int64_t barCount, int64_t levelsPerBar, DocumentForm form)
{
    static std::map<std::tuple<int64_t, int64_t, DocumentForm>, std::string> documents;
    std::string& document = documents[{barCount, levelsPerBar, form}];
    if (document.empty())
        document = laidOut(veltrane::testing::generateChartJson(peerChartOptions(barCount, levelsPerBar)), form);
    return document;
}

// The records the document was written from, which every reader must give back.
ChartJsonRoot writtenRecords(int64_t barCount, int64_t levelsPerBar)
{
    ChartJsonRoot root;
    root.symbol = "ES";
    for (const veltrane::testing::FixtureBar& written :
         veltrane::testing::generateBars(peerChartOptions(barCount, levelsPerBar))) {
        ChartJsonBar& bar = root.ohlc.emplace_back();
        bar.time = written.time;
        bar.open = written.open;
        bar.high = written.high;
        bar.low = written.low;
        bar.close = written.close;
        bar.volume = written.volume;
        bar.buyVolume = written.buyVolume.value_or(0.0);
        bar.sellVolume = written.sellVolume.value_or(0.0);
        if (!written.levels)
            continue;
        for (const veltrane::testing::FixtureLevel& level : *written.levels)
            bar.levels.push_back({level.price, level.buyVolume, level.sellVolume, level.tradeCount});
    }
    return root;
}

// simdjson's reading of the same records on the same terms as the engine's reader: each
// key compared on the document's raw bytes, as the reader matches its keys, and each bar's
// levels reserved to the count the bar before held, as the reader reserves; false on any error.
bool readLevel(ondemand::object object, ChartJsonLevel& level)
{
    for (auto field : object) {
        ondemand::raw_json_string key;
        if (field.key().get(key))
            return false;
        ondemand::value value = field.value();
        if (key == "p") {
            if (value.get_double().get(level.price))
                return false;
        } else if (key == "bv") {
            if (value.get_double().get(level.buyVolume))
                return false;
        } else if (key == "sv") {
            if (value.get_double().get(level.sellVolume))
                return false;
        } else if (key == "tc") {
            uint64_t count = 0;
            if (value.get_uint64().get(count))
                return false;
            level.tradeCount = static_cast<uint32_t>(count);
        }
    }
    return true;
}

bool readBar(ondemand::object object, ChartJsonBar& bar, std::size_t& levelsBefore)
{
    for (auto field : object) {
        ondemand::raw_json_string key;
        if (field.key().get(key))
            return false;
        ondemand::value value = field.value();
        double* number = nullptr;
        if (key == "time") {
            if (value.get_int64().get(bar.time))
                return false;
            continue;
        }
        if (key == "levels") {
            ondemand::array levels;
            if (value.get_array().get(levels))
                return false;
            bar.levels.reserve(levelsBefore);
            for (auto element : levels) {
                ondemand::object levelObject;
                if (element.get_object().get(levelObject))
                    return false;
                if (!readLevel(levelObject, bar.levels.emplace_back()))
                    return false;
            }
            levelsBefore = bar.levels.size();
            continue;
        }
        if (key == "open")
            number = &bar.open;
        else if (key == "high")
            number = &bar.high;
        else if (key == "low")
            number = &bar.low;
        else if (key == "close")
            number = &bar.close;
        else if (key == "volume")
            number = &bar.volume;
        else if (key == "buy_volume")
            number = &bar.buyVolume;
        else if (key == "sell_volume")
            number = &bar.sellVolume;
        if (number && value.get_double().get(*number))
            return false;
    }
    return true;
}

bool readWithSimdjson(ondemand::parser& parser, const simdjson::padded_string& document, ChartJsonRoot& root)
{
    ondemand::document parsed;
    if (parser.iterate(document).get(parsed))
        return false;
    ondemand::object object;
    if (parsed.get_object().get(object))
        return false;
    std::size_t levelsBefore = 0;
    for (auto field : object) {
        ondemand::raw_json_string key;
        if (field.key().get(key))
            return false;
        ondemand::value value = field.value();
        if (key == "symbol") {
            if (value.is_null())
                continue;
            std::string_view symbol;
            if (value.get_string().get(symbol))
                return false;
            root.symbol = std::string(symbol);
        } else if (key == "ohlc") {
            ondemand::array bars;
            if (value.get_array().get(bars))
                return false;
            for (auto element : bars) {
                ondemand::object barObject;
                if (element.get_object().get(barObject))
                    return false;
                if (!readBar(barObject, root.ohlc.emplace_back(), levelsBefore))
                    return false;
            }
        }
    }
    return true;
}

template <class T>
T numberOr(const nlohmann::json& object, const char* key, T fallback)
{
    const auto found = object.find(key);
    return found == object.end() ? fallback : found->get<T>();
}

ChartJsonRoot readWithNlohmann(const std::string& document)
{
    const nlohmann::json parsed = nlohmann::json::parse(document);
    ChartJsonRoot root;
    if (const auto symbol = parsed.find("symbol"); symbol != parsed.end() && !symbol->is_null())
        root.symbol = symbol->get<std::string>();
    const nlohmann::json& bars = parsed.at("ohlc");
    root.ohlc.reserve(bars.size());
    for (const nlohmann::json& element : bars) {
        ChartJsonBar& bar = root.ohlc.emplace_back();
        bar.time = element.at("time").get<int64_t>();
        bar.open = element.at("open").get<double>();
        bar.high = element.at("high").get<double>();
        bar.low = element.at("low").get<double>();
        bar.close = element.at("close").get<double>();
        bar.volume = element.at("volume").get<double>();
        bar.buyVolume = numberOr(element, "buy_volume", 0.0);
        bar.sellVolume = numberOr(element, "sell_volume", 0.0);
        if (const auto levels = element.find("levels"); levels != element.end()) {
            bar.levels.reserve(levels->size());
            for (const nlohmann::json& levelObject : *levels) {
                ChartJsonLevel& level = bar.levels.emplace_back();
                level.price = levelObject.at("p").get<double>();
                level.buyVolume = numberOr(levelObject, "bv", 0.0);
                level.sellVolume = numberOr(levelObject, "sv", 0.0);
                level.tradeCount = numberOr<uint32_t>(levelObject, "tc", 0);
            }
        }
    }
    return root;
}

double nanosBetween(PeerClock::time_point start, PeerClock::time_point end)
{
    return std::chrono::duration<double, std::nano>(end - start).count();
}

constexpr double kSimdjsonTarget = 2.0;

// What the chart, footprint and TPO computations read their document through.
ChartJsonRoot readThroughCCall(const std::string& document)
{
    return veltrane::ffi::readChartResponse("chart_v2: ", document.c_str());
}
constexpr double kNlohmannTarget = 10.0;

void BM_ChartJsonReadAgainstPeers(benchmark::State& state)
{
    const auto form = static_cast<DocumentForm>(state.range(2));
    state.SetLabel(formName(form));
    const std::string& document = peerChartDocument(state.range(0), state.range(1), form);
    const simdjson::padded_string padded(document);
    ondemand::parser parser;

    // The comparison only counts when all three read the records the document was written from.
    const ChartJsonRoot written = writtenRecords(state.range(0), state.range(1));
    ChartJsonRoot bySimdjson;
    const bool simdjsonRead = readWithSimdjson(parser, padded, bySimdjson);
    if (!(readThroughCCall(document) == written) || !(veltrane::json::read<ChartJsonRoot>(document) == written) ||
        !simdjsonRead || !(bySimdjson == written) || !(readWithNlohmann(document) == written)) {
        state.SkipWithError("a reader misread the chart document");
        return;
    }

    double oursNs = 0;
    double readerNs = 0;
    double simdjsonNs = 0;
    double nlohmannNs = 0;
    for (auto _ : state) {
        // The records the engine and simdjson read are both freed after their clocks stop,
        // as a caller keeps them; nlohmann's tree is freed inside its own.
        const PeerClock::time_point start = PeerClock::now();
        ChartJsonRoot byCall = readThroughCCall(document);
        benchmark::DoNotOptimize(byCall);
        const PeerClock::time_point afterCall = PeerClock::now();
        ChartJsonRoot byReader = veltrane::json::read<ChartJsonRoot>(document);
        benchmark::DoNotOptimize(byReader);
        const PeerClock::time_point afterOurs = PeerClock::now();
        ChartJsonRoot root;
        benchmark::DoNotOptimize(readWithSimdjson(parser, padded, root));
        const PeerClock::time_point afterSimdjson = PeerClock::now();
        benchmark::DoNotOptimize(readWithNlohmann(document));
        const PeerClock::time_point end = PeerClock::now();
        oursNs += nanosBetween(start, afterCall);
        readerNs += nanosBetween(afterCall, afterOurs);
        simdjsonNs += nanosBetween(afterOurs, afterSimdjson);
        nlohmannNs += nanosBetween(afterSimdjson, end);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["document_mb"] = static_cast<double>(document.size()) / 1e6;
    state.counters["ours_ms"] = oursNs / runs / 1e6;
    state.counters["reader_ms"] = readerNs / runs / 1e6;
    state.counters["reader_vs_simdjson"] = simdjsonNs / readerNs;
    state.counters["simdjson_ms"] = simdjsonNs / runs / 1e6;
    state.counters["nlohmann_ms"] = nlohmannNs / runs / 1e6;
    veltrane::bench::reportTarget(state, "vs_simdjson", simdjsonNs / oursNs, kSimdjsonTarget);
    veltrane::bench::reportTarget(state, "vs_nlohmann", nlohmannNs / oursNs, kNlohmannTarget);
}
// The large chart document (5,100 bars of 24 levels, 5.4 MB compact) and a small one (96 bars,
// 100 KB compact), each in the three forms.
BENCHMARK(BM_ChartJsonReadAgainstPeers)
    ->ArgsProduct({{5100, 96}, {24}, {0, 1, 2}})
    ->ArgNames({"bars", "levels", "form"})
    ->Unit(benchmark::kMillisecond);

} // namespace
