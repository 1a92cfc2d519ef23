/*
 * Checks how veltrane_alerts_v2_compute turns a JSON list of alerts into fixed-size rows plus
 * counts by state. The word-mapping tests share one path: a table of RowCase goes through
 * alertsDoc into a single document, and row i of the result is compared with case i. That pairing
 * relies on the engine keeping the list's order and dropping no row, so row_count is checked
 * before rows is indexed. Refusals come back as null with their reason in veltrane_last_error.
 */
#include "veltrane/alerts_v2.h"

#include "Guard.h"

#include "FixedTextBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using AlertsPtr = std::unique_ptr<AlertsV2Result, decltype(&veltrane_alerts_v2_free)>;

AlertsPtr computeAlerts(const char* json) { return {veltrane_alerts_v2_compute(json), &veltrane_alerts_v2_free}; }
AlertsPtr computeAlerts(const std::string& json) { return computeAlerts(json.c_str()); }

using veltrane::testing::bytesOf;
using veltrane::testing::padded;

// One alert row per case, given by its members.
struct RowCase {
    const char* name;
    std::string members;
    uint8_t expected;
};

// Members are pasted between braces as they stand, so they must already be JSON. Two cases with
// members A and B give {"alerts":[{A},{B}]}.
std::string alertsDoc(const std::vector<RowCase>& cases) {
    std::string json = R"({"alerts":[)";
    for (std::size_t i = 0; i < cases.size(); ++i) json += (i ? ",{" : "{") + cases[i].members + "}";
    return json + "]}";
}

TEST(AlertsV2Test, DecidesStateByStoredWordFirstThenFlags) {
    // A stored word decides alone, even an unlisted one: "armed" with fired true stays armed, and
    // so does the empty word with armed false. An absent or null state falls back to the flags,
    // where armed false wins over fired true. Words are matched by listed spelling, so ACK and ack
    // count but Ack falls through to armed.
    const std::vector<RowCase> cases = {
        {"no state, defaults", R"("id":"a")", ALERTS_V2_ARMED},
        {"no state, fired", R"("fired":true)", ALERTS_V2_TRIGGERED},
        {"no state, disarmed beats fired", R"("armed":false,"fired":true)", ALERTS_V2_DISABLED},
        {"null state is absent", R"("state":null,"armed":false)", ALERTS_V2_DISABLED},
        {"unlisted word ignores fired", R"("state":"armed","fired":true)", ALERTS_V2_ARMED},
        {"empty word ignores disarmed", R"("state":"","armed":false)", ALERTS_V2_ARMED},
        {"FIRED", R"("state":"FIRED")", ALERTS_V2_TRIGGERED},
        {"Triggered", R"("state":"Triggered","armed":false)", ALERTS_V2_TRIGGERED},
        {"OFF", R"("state":"OFF","armed":true)", ALERTS_V2_DISABLED},
        {"Disabled", R"("state":"Disabled")", ALERTS_V2_DISABLED},
        {"ACK", R"("state":"ACK")", ALERTS_V2_ACKNOWLEDGED},
        {"ack", R"("state":"ack")", ALERTS_V2_ACKNOWLEDGED},
        {"Ack is not listed", R"("state":"Ack")", ALERTS_V2_ARMED},
        {"Cleared", R"("state":"Cleared")", ALERTS_V2_CLEARED},
    };
    const auto result = computeAlerts(alertsDoc(cases));
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(result->rows[i].state, cases[i].expected) << cases[i].name;

    // Acknowledged and cleared alerts count as triggered.
    EXPECT_EQ(result->armed_count, 4u);
    // Three triggered rows (fired flag, FIRED, Triggered), two acknowledged and one cleared. With
    // four armed and four disabled that makes the 14 cases, so a new case must also be added to
    // one of these totals.
    EXPECT_EQ(result->triggered_count, 6u);
    EXPECT_EQ(result->disabled_count, 4u);
}

TEST(AlertsV2Test, MapsComparisonWords) {
    const std::vector<RowCase> cases = {
        {"greater than", R"("op":">")", ALERTS_V2_ABOVE},
        {"above", R"("op":"above")", ALERTS_V2_ABOVE},
        {"empty", R"("op":"")", ALERTS_V2_ABOVE},
        {"at most", R"("op":"<=")", ALERTS_V2_BELOW},
        {"BELOW", R"("op":"BELOW")", ALERTS_V2_BELOW},
        {"crosses_up", R"("op":"crosses_up")", ALERTS_V2_CROSSES_UP},
        {"unlisted casing", R"("op":"Crosses_Up")", ALERTS_V2_ABOVE},
        {"up arrow", "\"op\":\"crosses \u2191\"", ALERTS_V2_CROSSES_UP},
        {"escaped down arrow", R"("op":"crosses \u2193")", ALERTS_V2_CROSSES_DOWN},
        {"arrow without blank", "\"op\":\"crosses\u2191\"", ALERTS_V2_ABOVE},
        {"CrossesDown", R"("op":"CrossesDown")", ALERTS_V2_CROSSES_DOWN},
        {"crosses_down", R"("op":"crosses_down")", ALERTS_V2_CROSSES_DOWN},
    };
    const auto result = computeAlerts(alertsDoc(cases));
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(result->rows[i].op, cases[i].expected) << cases[i].name;
}

TEST(AlertsV2Test, MarksRuleAlertsByKindOrElseByConditions) {
    // A kind that is not empty settles the matter, so "composite" gives 0 despite three
    // conditions. An empty or absent kind leaves it to the conditions, where a single element is
    // enough for 1, whether object, number or text.
    const std::vector<RowCase> cases = {
        {"rule without conditions", R"("kind":"rule","conditions":[])", 1},
        {"CONDITIONAL", R"("kind":"CONDITIONAL")", 1},
        {"unlisted kind beats conditions", R"("kind":"composite","conditions":[1,2,3])", 0},
        {"unlisted casing", R"("kind":"Rule")", 0},
        {"empty kind with one condition", R"("kind":"","conditions":[{"field":"rsi","lt":30}])", 1},
        {"mixed conditions", R"("conditions":[7,"x",{"all":[null,[true]]}])", 1},
        {"no kind, no conditions", R"("conditions":[])", 0},
    };
    const auto result = computeAlerts(alertsDoc(cases));
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(result->rows[i].is_rule, cases[i].expected) << cases[i].name;
    }
}

TEST(AlertsV2Test, CopiesFieldsAndCutsTextsByBytes) {
    // 45 bytes long; the 40-byte field keeps 39, which end just after the last hyphen, and the
    // fortieth byte is the terminator.
    const std::string fortyFive = "alert-0123456789-0123456789-0123456789-012345";
    // The second alert gives id, symbol, op and threshold by position and stops there; a short
    // array is accepted and the rest take their defaults.
    const auto result = computeAlerts(R"({"alerts":[{"id":")" + fortyFive + R"(","symbol":"ES","op":"below",
        "threshold":5800.25,"current_value":5812.5,"created_ms":1700000000000,"triggered_ms":1700000060000},
        ["a2","CL",">",71.5]]})");
    ASSERT_NE(result, nullptr) << veltrane_last_error();
    ASSERT_EQ(result->row_count, 2u);

    const AlertsV2Row& row = result->rows[0];
    EXPECT_EQ(bytesOf(row.id), padded(fortyFive.substr(0, 39), 40));
    EXPECT_EQ(bytesOf(row.symbol), padded("ES", 16));
    EXPECT_EQ(row.op, ALERTS_V2_BELOW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row.reserved), 5), std::string(5, '\0'));
    EXPECT_EQ(row.threshold, 5800.25);
    EXPECT_EQ(row.current_value, 5812.5);
    EXPECT_EQ(row.created_ms, 1700000000000);
    EXPECT_EQ(row.triggered_ms, 1700000060000);

    // Array form: "armed" defaults to true, so the alert is armed.
    const AlertsV2Row& shortRow = result->rows[1];
    EXPECT_EQ(bytesOf(shortRow.id), padded("a2", 40));
    EXPECT_EQ(bytesOf(shortRow.symbol), padded("CL", 16));
    EXPECT_EQ(shortRow.threshold, 71.5);
    EXPECT_EQ(shortRow.state, ALERTS_V2_ARMED);
    EXPECT_EQ(shortRow.triggered_ms, 0);
}

TEST(AlertsV2Test, EmptyListHoldsNoRowBlock) {
    // The list may be left out or empty, in both the object and the array form of the root; none
    // of these is an error.
    for (const char* json : {"{}", "[]", R"({"alerts":[]})", "[[]]"}) {
        SCOPED_TRACE(json);
        const auto result = computeAlerts(json);
        ASSERT_NE(result, nullptr) << veltrane_last_error();
        EXPECT_EQ(result->row_count, 0u);
        EXPECT_EQ(result->armed_count + result->triggered_count + result->disabled_count, 0u);
        EXPECT_EQ(result->engine_private.rows_capacity, 0u);
        EXPECT_EQ(result->engine_private.rows_start, nullptr);
    }
    // Called directly because the unique_ptr wrapper skips its deleter on null and so would not
    // exercise this.
    veltrane_alerts_v2_free(nullptr);
}

TEST(AlertsV2Test, RefusalsReturnNullWithTheirReason) {
    struct Case {
        const char* name;
        const char* json;
        std::string error;
    };
    const std::string badText = "alerts_v2: alerts_json pointer is null or not UTF-8";
    const std::string parse = "alerts_v2: JSON parse failed: ";
    // Null is refused for conditions and for the list itself, though it counts as absent for
    // state. created_ms must be written as an integer, so 1.0 fails, and armed does not take 1 for
    // true. A root array holds one list: in [[],[]] the reader stops at byte 5, where the second
    // one opens.
    const std::vector<Case> cases = {
        {"null document", nullptr, badText},
        {"not UTF-8", "{\"alerts\":[{\"id\":\"\xF4\x90\x80\x80\"}]}", badText},  // beyond U+10FFFF
        {"conditions null", R"({"alerts":[{"conditions":null}]})",
         parse + "invalid type: null, expected a sequence at line 1 column 29"},
        {"state not text", R"({"alerts":[{"state":5}]})",
         parse + "invalid type: integer `5`, expected a string at line 1 column 21"},
        {"flag written as 1", R"({"alerts":[{"armed":1}]})",
         parse + "invalid type: integer `1`, expected a boolean at line 1 column 21"},
        {"fractional time", R"({"alerts":[{"created_ms":1.0}]})",
         parse + "invalid type: floating point `1`, expected i64 at line 1 column 28"},
        {"alerts null", R"({"alerts":null})", parse + "invalid type: null, expected a sequence at line 1 column 14"},
        {"second list in root array", R"([[],[]])", parse + "trailing characters at line 1 column 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        veltrane::ffi::setLastError("before");
        EXPECT_EQ(computeAlerts(c.json), nullptr);
        EXPECT_EQ(std::string(veltrane_last_error()), c.error);
    }
}

}  // namespace
