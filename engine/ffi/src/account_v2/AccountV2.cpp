/*
 * Turns an account JSON document into one fixed-layout record for a C caller. The text is checked
 * and parsed, the single account is required to have an id, and its fields are copied into a heap
 * record. Failures travel as exceptions to the guard in the exported function, which returns null
 * instead.
 */
#include "veltrane/account_v2.h"

#include "FixedText.h"
#include "Guard.h"
#include "Memory.h"
#include "ComputeInput.h"
#include "records/AccountJson.h"

namespace veltrane::ffi {

namespace {

constexpr std::string_view kAccountV2Prefix = "account_v2: ";

// The workspace serves exactly one account and keys it by id.
const AccountJsonBody& requireOneAccount(const AccountJsonRoot& root) {
    if (!root.account) {
        // The prefix is spelled out because guarded adds its own only to unexpected faults, not to
        // a Failure.
        fail(kInvalidArgument, "account_v2: missing `account` key — single-account workspace requires one record");
    }
    if (root.account->id.empty()) {
        fail(kInvalidArgument,
             "account_v2: empty `account.id` — single-account workspace requires a non-empty id");
    }
    return *root.account;
}

AccountV2Result toResult(const AccountJsonBody& account) {
    AccountV2Result result{};
    copyFixedText(result.id, account.id);
    copyFixedText(result.type, account.type);
    copyFixedText(result.currency, account.currency);
    result.cash_balance = account.cash_balance;
    result.buying_power = account.buying_power;
    result.equity = account.equity;
    result.day_pnl_dollars = account.day_pnl_dollars;
    result.day_pnl_pct = account.day_pnl_pct;
    result.open_positions = account.open_positions;
    return result;
}

AccountV2Result* computeAccount(const char* accountJson) {
    const std::string_view json = requireText(kAccountV2Prefix, accountJson, "account_json");
    const auto root = readDocument<AccountJsonRoot>(kAccountV2Prefix, json);
    // Allocation comes last, after every check has passed, so a refused document leaves no record
    // to free. The caller owns the result until veltrane_account_v2_free.
    return newRecord<AccountV2Result>(toResult(requireOneAccount(root)));
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

AccountV2Result* veltrane_account_v2_compute(const char* account_json) {
    return ffi::guarded(static_cast<AccountV2Result*>(nullptr), [&] { return ffi::computeAccount(account_json); },
                        ffi::kAccountV2Prefix);
}

void veltrane_account_v2_free(AccountV2Result* result) { ffi::destroyRecord(result); }

}  // extern "C"
