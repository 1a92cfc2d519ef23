#include "ibkr_options/OptionChainPublisher.h"
#include "records/ChainJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using veltrane::ffi::build_option_chain_payload;
using veltrane::ffi::chain_contract_list;
using veltrane::ffi::ChainJsonEntry;
using veltrane::ffi::ChainJsonRoot;
using veltrane::ffi::ResolvedChain;
using veltrane::ffi::ResolvedStrike;

ChainJsonRoot readBack(const std::string& payload) { return veltrane::json::read<ChainJsonRoot>(payload); }

TEST(IbkrOptionsPayloadTest, ContractListHasCallsThenPutsPerRowThenUnderlying) {
    const ResolvedChain one{"SPY", "", {{450, 1001, std::nullopt}}, 2002};
    EXPECT_EQ(chain_contract_list(one), (std::vector<int64_t>{1001, 2002}));

    const ResolvedChain rows{"SPY", "", {{445, 11, 12}, {450, std::nullopt, 22}, {455, 31, 31}}, 11};
    EXPECT_EQ(chain_contract_list(rows), (std::vector<int64_t>{11, 12, 22, 31, 31, 11}));
}

TEST(IbkrOptionsPayloadTest, WritesMembersInRecordOrderWithZeroSideForMissingLeg) {
    const ResolvedChain chain{"SPY", "", {{187.5, std::nullopt, 7}}, 9};
    const std::string snapshot =
        R"([{"conid":7,"31":"C1.5","84":1.25,"86":1.75,"87":"1.2K","7311":"300","7289":0.253,)"
        R"("7291":-0.4,"7292":0.02,"7293":-0.05,"7294":0.11},{"conid":9,"31":"452.10"}])";
    EXPECT_EQ(build_option_chain_payload(snapshot, chain, 1736899200123),
              R"({"underlying":"SPY","underlying_price":452.1,"expiries":[],"selected_expiry":0,)"
              R"("last_updated_ms":1736899200123,"data_state":"live","entries":[{"strike":187.5,)"
              R"("call_bid":0,"call_ask":0,"call_last":0,"call_volume":0,"call_oi":0,"call_iv":0,)"
              R"("call_delta":0,"call_gamma":0,"call_theta":0,"call_vega":0,)"
              R"("put_bid":1.25,"put_ask":1.75,"put_last":1.5,"put_volume":1200,"put_oi":300,"put_iv":25.3,)"
              R"("put_delta":-0.4,"put_gamma":0.02,"put_theta":-0.05,"put_vega":0.11}]})");
}

TEST(IbkrOptionsPayloadTest, SnapshotShapesThatLeaveValuesAtZero) {
    const ResolvedChain chain{"AAPL", "2025-01-17", {{185, 1, 2}}, 3};
    struct Case {
        const char* name;
        const char* snapshot;
        double underlyingPrice;
        double callIv;
        double callBid;
        double putBid;
    };
    const Case cases[] = {
        {"iv above 200 percent", R"([{"conid":1,"7289":2.5,"84":1},{"conid":3,"31":190}])", 190, 0, 1, 0},
        {"conid as a string is skipped", R"([{"conid":"1","84":1},{"conid":2,"84":2}])", 0, 0, 0, 2},
        {"fractional conid is skipped", R"([{"conid":1.0,"84":1}])", 0, 0, 0, 0},
        {"later record of a conid wins", R"([{"conid":1,"84":1},{"conid":1,"84":4,"7289":0.5}])", 0, 50, 4, 0},
        {"object instead of array", R"({"conid":1,"84":1})", 0, 0, 0, 0},
        {"non-object elements are skipped", R"([1,"x",null,[{"conid":1}],{"conid":2,"84":3}])", 0, 0, 0, 3},
        {"empty array", "[]", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ChainJsonRoot root = readBack(build_option_chain_payload(c.snapshot, chain, 0));
        ASSERT_EQ(root.entries.size(), 1u) << c.name;
        EXPECT_DOUBLE_EQ(root.underlying_price, c.underlyingPrice) << c.name;
        EXPECT_DOUBLE_EQ(root.entries[0].call_iv, c.callIv) << c.name;
        EXPECT_DOUBLE_EQ(root.entries[0].call_bid, c.callBid) << c.name;
        EXPECT_DOUBLE_EQ(root.entries[0].put_bid, c.putBid) << c.name;
        EXPECT_DOUBLE_EQ(root.entries[0].strike, 185) << c.name;
        EXPECT_EQ(root.expiries, std::vector<std::string>{"2025-01-17"}) << c.name;
    }
}

TEST(IbkrOptionsPayloadTest, SeventeenRowsReadBackInStrikeOrder) {
    ResolvedChain chain{"SP\"Y\n", "2025-02-21", {}, 1};
    std::string snapshot = "[";
    for (int i = 0; i < 17; ++i) {
        const int64_t call = 100 + 2 * i;
        chain.strikes.push_back({400.0 + 2.5 * i, call, call + 1});
        snapshot += (i ? "," : "") + std::string("{\"conid\":") + std::to_string(call) + ",\"87\":" +
                    std::to_string(i) + "}";
    }
    snapshot += "]";
    const std::string payload = build_option_chain_payload(snapshot, chain, 5);
    const ChainJsonRoot root = readBack(payload);
    EXPECT_EQ(root.underlying, "SP\"Y\n");  // escaped on the way out
    ASSERT_EQ(root.entries.size(), 17u);
    for (int i = 0; i < 17; ++i) {
        EXPECT_DOUBLE_EQ(root.entries[i].strike, 400.0 + 2.5 * i);
        EXPECT_EQ(root.entries[i].call_volume, static_cast<uint32_t>(i));
        EXPECT_EQ(root.entries[i].put_volume, 0u);
    }
    EXPECT_EQ(root.last_updated_ms, 5);
}

}  // namespace
