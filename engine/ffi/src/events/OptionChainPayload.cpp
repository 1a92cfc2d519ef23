#include "events/OptionChainPayload.h"

#include "veltrane/core/json/PayloadWriter.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace veltrane::ffi {
namespace {

// The ten members of one side under `prefix` ("call_" or "put_").
void writeSide(json::PayloadWriter& w, std::string_view prefix, const OptionChainSide& s) {
    std::string name(prefix);
    const auto member = [&](std::string_view suffix) -> std::string_view {
        name.resize(prefix.size());
        name += suffix;
        return name;
    };
    w.number(member("bid"), s.bid);
    w.number(member("ask"), s.ask);
    w.number(member("last"), s.last);
    w.integer(member("volume"), s.volume);
    w.integer(member("oi"), s.oi);
    w.number(member("iv"), s.iv);
    w.number(member("delta"), s.delta);
    w.number(member("gamma"), s.gamma);
    w.number(member("theta"), s.theta);
    w.number(member("vega"), s.vega);
}

void writeRow(json::PayloadWriter& w, const OptionChainRow& r) {
    w.open('{');
    w.number("strike", r.strike);
    writeSide(w, "call_", r.call);
    writeSide(w, "put_", r.put);
    w.close('}');
}

}  // namespace

std::vector<std::string> expiries_for(const std::string& date) {
    if (date.empty()) return {};
    return {date};
}

std::string write_option_chain_event(const OptionChainEvent& event) {
    std::string out;
    out.reserve(256 + event.entries.size() * 420);
    json::PayloadWriter w(out);
    w.open('{');
    w.text("underlying", event.underlying);
    w.number("underlying_price", event.underlying_price);
    w.texts("expiries", event.expiries);
    w.integer("selected_expiry", event.selected_expiry);
    w.integer("last_updated_ms", event.last_updated_ms);
    w.text("data_state", event.data_state);
    w.key("entries");
    w.open('[');
    for (const OptionChainRow& row : event.entries) {
        w.element();
        writeRow(w, row);
    }
    w.close(']');
    w.close('}');
    return out;
}

uint64_t whole_number(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

double percent_value(double value) {
    const double p = value * 100.0;
    return (std::isfinite(p) && p > 0.0 && p <= 200.0) ? p : 0.0;
}

}  // namespace veltrane::ffi
