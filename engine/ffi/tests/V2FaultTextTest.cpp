// An unexpected fault inside a _v2 computation is stored behind the function's
// short name, like every refusal the function makes itself.
#include "Guard.h"

#include <veltrane/account_v2.h>
#include <veltrane/alerts_v2.h>
#include <veltrane/boundary.h>
#include <veltrane/chart_v2.h>
#include <veltrane/footprint_v2.h>
#include <veltrane/options_chain_v2.h>
#include <veltrane/orders_v2.h>
#include <veltrane/scanner_v2.h>
#include <veltrane/time_sales_v2.h>
#include <veltrane/tpo_v2.h>

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

namespace veltrane {
namespace {

// The name is both the prefix expected in the error text and the suffix of the test's name, so it
// must match the function's short name and hold only letters, digits and underscores.
struct V2FaultCase {
    const char* name;
    // Returns const void* so that functions with different result types fit one table. Nothing
    // frees the result, because the tests expect null.
    const void* (*call)();
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const V2FaultCase& c, std::ostream* os) { *os << c.name; }

const V2FaultCase kV2FaultCases[] = {
    {"chart_v2", []() -> const void* { return veltrane_chart_v2_compute("ES", "{}", 0.25); }},
    {"footprint_v2", []() -> const void* { return veltrane_footprint_v2_compute("ES", "{}", 0.25); }},
    {"tpo_v2", []() -> const void* { return veltrane_tpo_v2_compute("ES", "{}", 0.25, 1, 600.0f, 8.0f, 0); }},
    {"time_sales_v2", []() -> const void* { return veltrane_time_sales_v2_compute("ES", "{}"); }},
    {"options_chain_v2", []() -> const void* { return veltrane_options_chain_v2_compute("ES", "{}"); }},
    {"account_v2", []() -> const void* { return veltrane_account_v2_compute("{}"); }},
    {"scanner_v2", []() -> const void* { return veltrane_scanner_v2_compute("{}"); }},
    {"orders_v2", []() -> const void* { return veltrane_orders_v2_compute("{}"); }},
    {"positions_v2", []() -> const void* { return veltrane_positions_v2_compute("{}"); }},
    {"alerts_v2", []() -> const void* { return veltrane_alerts_v2_compute("{}"); }},
};

class V2FaultTextTest : public ::testing::TestWithParam<V2FaultCase> {
protected:
    // Runs even after a failed expectation, so a throwing hook cannot leak into the next test.
    void TearDown() override { ffi::setFaultHook(nullptr); }
};

TEST_P(V2FaultTextTest, FaultTextStartsWithTheShortName) {
    // The injected text is expected even though the document is only {}, so the hook has to fire
    // before the document is refused.
    ffi::setFaultHook([] { throw std::runtime_error("injected fault"); });
    EXPECT_EQ(GetParam().call(), nullptr);
    EXPECT_EQ(std::string(veltrane_last_error()), std::string(GetParam().name) + ": injected fault");
}

TEST_P(V2FaultTextTest, FaultWithoutTextStillCarriesTheShortName) {
    // An int is not a std::exception and has no what(), so the fixed fallback text must take its
    // place.
    ffi::setFaultHook([] { throw 7; });
    EXPECT_EQ(GetParam().call(), nullptr);
    EXPECT_EQ(std::string(veltrane_last_error()),
              std::string(GetParam().name) + ": " + std::string(ffi::kFaultWithoutMessage));
}

INSTANTIATE_TEST_SUITE_P(EveryV2Compute, V2FaultTextTest, ::testing::ValuesIn(kV2FaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane
