/*
 * Converts a JSON list of alerts into an array of fixed-layout rows plus counts by state. Each
 * alert's state is settled first, then drives both the summary and its row, so the two agree. The
 * summary and the row array are finally joined into one result, which the free function takes
 * apart again using the ownership data stored at a fixed offset in the record.
 */
#include "veltrane/alerts_v2.h"

#include "FixedText.h"
#include "Guard.h"
#include "alerts_v2/OwnedRows.h"
#include "alerts_v2/WordCodes.h"
#include "ComputeInput.h"
#include "records/OrdersPositionsAlertsJson.h"

#include <cstring>
#include <utility>

namespace veltrane::ffi {

namespace {

constexpr std::string_view kAlertsV2Prefix = "alerts_v2: ";

// No spelling of "above" is listed; toRow passes ALERTS_V2_ABOVE to codeOfWord separately.
constexpr WordCode kOpWords[] = {
    {"<", ALERTS_V2_BELOW},
    {"<=", ALERTS_V2_BELOW},
    {"BELOW", ALERTS_V2_BELOW},
    {"Below", ALERTS_V2_BELOW},
    {"below", ALERTS_V2_BELOW},
    {"CrossesUp", ALERTS_V2_CROSSES_UP},
    {"crossesup", ALERTS_V2_CROSSES_UP},
    {"CROSSES_UP", ALERTS_V2_CROSSES_UP},
    {"crosses_up", ALERTS_V2_CROSSES_UP},
    {"crosses \u2191", ALERTS_V2_CROSSES_UP},
    {"CrossesDown", ALERTS_V2_CROSSES_DOWN},
    {"crossesdown", ALERTS_V2_CROSSES_DOWN},
    {"CROSSES_DOWN", ALERTS_V2_CROSSES_DOWN},
    {"crosses_down", ALERTS_V2_CROSSES_DOWN},
    {"crosses \u2193", ALERTS_V2_CROSSES_DOWN},
};

constexpr WordCode kStateWords[] = {
    {"FIRED", ALERTS_V2_TRIGGERED},
    {"Fired", ALERTS_V2_TRIGGERED},
    {"fired", ALERTS_V2_TRIGGERED},
    {"TRIGGERED", ALERTS_V2_TRIGGERED},
    {"Triggered", ALERTS_V2_TRIGGERED},
    {"triggered", ALERTS_V2_TRIGGERED},
    {"OFF", ALERTS_V2_DISABLED},
    {"Off", ALERTS_V2_DISABLED},
    {"off", ALERTS_V2_DISABLED},
    {"DISABLED", ALERTS_V2_DISABLED},
    {"Disabled", ALERTS_V2_DISABLED},
    {"disabled", ALERTS_V2_DISABLED},
    {"ACK", ALERTS_V2_ACKNOWLEDGED},
    {"ack", ALERTS_V2_ACKNOWLEDGED},
    {"ACKED", ALERTS_V2_ACKNOWLEDGED},
    {"Acked", ALERTS_V2_ACKNOWLEDGED},
    {"acked", ALERTS_V2_ACKNOWLEDGED},
    {"CLEARED", ALERTS_V2_CLEARED},
    {"Cleared", ALERTS_V2_CLEARED},
    {"cleared", ALERTS_V2_CLEARED},
};

constexpr WordCode kRuleKindWords[] = {
    {"RULE", 1},
    {"rule", 1},
    {"CONDITIONAL", 1},
    {"Conditional", 1},
    {"conditional", 1},
};

// A stored state word decides alone, even an empty one; only without one do
// the flags speak.
uint8_t stateCode(const v2::AlertsJsonRow& alert) {
    if (alert.state) return codeOfWord(*alert.state, kStateWords, ALERTS_V2_ARMED);
    // Not being armed outranks having fired: without a state word, armed false and fired true
    // gives ALERTS_V2_DISABLED.
    if (!alert.armed) return ALERTS_V2_DISABLED;
    return alert.fired ? ALERTS_V2_TRIGGERED : ALERTS_V2_ARMED;
}

uint8_t isRule(const v2::AlertsJsonRow& alert) {
    // Conditions matter only when the kind is empty: an empty kind with two conditions is a rule,
    // while a non-empty kind is judged by its word alone.
    if (alert.kind.empty()) return alert.conditions.empty() ? 0 : 1;
    return codeOfWord(alert.kind, kRuleKindWords, 0);
}

void count(AlertsV2Result& summary, uint8_t state) {
    switch (state) {
    case ALERTS_V2_ARMED: ++summary.armed_count; break;
    case ALERTS_V2_DISABLED: ++summary.disabled_count; break;
    // Acknowledged and cleared alerts land here too. States "fired", "acked" and "off" therefore
    // give a triggered_count of 2 and a disabled_count of 1.
    default: ++summary.triggered_count; break;
    }
}

AlertsV2Row toRow(const v2::AlertsJsonRow& alert, uint8_t state) {
    AlertsV2Row row{};
    copyFixedText(row.id, alert.id);
    copyFixedText(row.symbol, alert.symbol);
    row.op = codeOfWord(alert.op, kOpWords, ALERTS_V2_ABOVE);
    row.state = state;
    row.is_rule = isRule(alert);
    row.threshold = alert.threshold;
    row.current_value = alert.current_value;
    row.created_ms = alert.created_ms;
    row.triggered_ms = alert.triggered_ms;
    return row;
}

AlertsV2Result* computeAlerts(const char* alertsJson) {
    const std::string_view json = requireText(kAlertsV2Prefix, alertsJson, "alerts_json");
    const auto root = readDocument<v2::AlertsJsonRoot>(kAlertsV2Prefix, json);
    // The elements start unwritten, so the loop must fill every one. Until it is handed over, the
    // array frees itself if a later step throws; with no alerts it holds a null pointer.
    EngineArray<AlertsV2Row> rows(root.alerts.size());
    AlertsV2Result summary{};
    for (std::size_t i = 0; i < root.alerts.size(); ++i) {
        const uint8_t state = stateCode(root.alerts[i]);
        count(summary, state);
        rows[i] = toRow(root.alerts[i], state);
    }
    return newRowsResult(summary, std::move(rows));
}

}  // namespace

void releaseRowsResult(void* record) noexcept {
    if (!record) return;
    VeltraneOwnedRows tail;
    // The record arrives untyped, so its ownership tail is copied out by byte offset; the offset
    // must match the layout of every record released this way.
    std::memcpy(&tail, static_cast<const unsigned char*>(record) + kOwnedRowsOffset, sizeof tail);
    // A zero capacity means there is no row block to free.
    if (tail.rows_capacity != 0) engineFree(tail.rows_start);
    engineFree(record);
}

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

AlertsV2Result* veltrane_alerts_v2_compute(const char* alerts_json) {
    return ffi::guarded(static_cast<AlertsV2Result*>(nullptr), [&] { return ffi::computeAlerts(alerts_json); },
                        ffi::kAlertsV2Prefix);
}

void veltrane_alerts_v2_free(void* result) { ffi::releaseRowsResult(result); }

}  // extern "C"
