/*
 * Polls the gateway's portfolio on the calling thread and publishes each successful answer as one
 * event. The loop lists the accounts, then fetchAccount gathers the summary and the positions
 * pages, and account_event_payload joins these raw JSON texts. Two flags last from turn to turn:
 * whether the accounts are listed, and whether the current run of failures has been reported. A
 * failed request discards whatever its turn had gathered.
 */
#include "ibkr/AccountDriver.h"

#include "events/EventChannel.h"
#include "ibkr/IbkrEvents.h"
#include "veltrane/core/json/PayloadWriter.h"
#include "veltrane/core/net/Http.h"

#include <optional>
#include <vector>

namespace veltrane::ffi {
namespace {

// The gateway pages positions 30 at a time; a full page means another may follow.
constexpr std::size_t kPositionsPageRows = 30;
// Bounds the loop when full pages keep coming: 50 pages of 30 rows make 1500 positions per poll.
constexpr int kMaxPositionsPages = 50;

struct AccountAnswer {
    std::string summary;
    std::vector<json::RawValue> positions;
};

// Asks for pages until one is short: 65 positions take pages 0 to 2 (30, 30 and 5 rows), while
// exactly 60 take a third, empty page to find the end.
Expected<AccountAnswer, ibkr::IbkrError> fetchAccount(const ibkr::RestClient& client, net::EventLoop& loop,
                                                      const std::string& portfolioPath) {
    auto summary = client.getJson<json::RawValue>(loop, portfolioPath + "/summary", {});
    if (!summary) return unexpected(std::move(summary).error());
    AccountAnswer answer{std::move(summary->text), {}};
    for (int page = 0; page < kMaxPositionsPages; ++page) {
        auto rows = client.getJson<std::vector<json::RawValue>>(loop, portfolioPath + "/positions/" + std::to_string(page), {});
        if (!rows) return unexpected(std::move(rows).error());
        const std::size_t count = rows->size();
        for (json::RawValue& row : *rows) answer.positions.push_back(std::move(row));
        if (count < kPositionsPageRows) break;
    }
    return answer;
}

}  // namespace

std::string account_event_payload(uint64_t clientId, const std::string& summary,
                                  const std::vector<json::RawValue>& positions) {
    std::string payload;
    json::PayloadWriter writer(payload);
    writer.open('{');
    writer.integer("client_id", clientId);
    writer.key("summary");
    // The writer appends to this same string, so the raw summary lands right after its key; it
    // must already be valid JSON.
    payload += summary;
    appendRawRows(payload, "positions", positions);
    writer.close('}');
    return payload;
}

void run_ibkr_account_driver(const ibkr::RestClient& client, const std::string& accountId, uint64_t clientId,
                             const std::shared_ptr<AccountDriverStop>& stop, net::EventLoop& loop,
                             AccountDriverTiming timing) {
    const std::string portfolioPath = "/portfolio/" + net::percentEncode(accountId);
    bool listed = false;
    bool failing = false;
    while (!stop->stopped()) {
        std::optional<ibkr::IbkrError> failure;
        if (!listed) {
            if (auto accounts = client.exchange(loop, "GET", "/portfolio/accounts", {}, {}); accounts)
                listed = true;
            else
                failure = std::move(accounts).error();
        }
        // Not an else: the turn that lists the accounts also polls, so the first event need not
        // wait a period.
        if (listed) {
            if (auto answer = fetchAccount(client, loop, portfolioPath); answer) {
                const std::string payload = account_event_payload(clientId, answer->summary, answer->positions);
                emitEvent("ibkr.account", reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
                failing = false;
            } else {
                failure = std::move(answer).error();
                listed = false;
            }
        }
        // A stop cancels the request in flight: that is no failure of the account.
        if (failure && !failing && !stop->stopped()) emit_ibkr_error("account", failure->display());
        // Only a complete fetch clears this flag; a successful account listing alone does not end
        // the run of failures.
        if (failure) failing = true;
        if (stop->waitFor(timing.period)) break;
    }
}

}  // namespace veltrane::ffi
