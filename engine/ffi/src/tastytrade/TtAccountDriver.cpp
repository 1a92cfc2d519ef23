#include "tastytrade/TtAccountDriver.h"

#include "BrokerEvents.h"
#include "events/EventChannel.h"
#include "veltrane/core/json/PayloadWriter.h"

#include <optional>
#include <utility>

namespace veltrane::ffi {
namespace {

constexpr uint16_t kUnauthorizedStatus = 401;

struct TtAccountAnswer {
    std::string balances;
    std::vector<json::RawValue> positions;
};

Expected<TtAccountAnswer, tastytrade::TtError> fetchTtAccount(const tastytrade::TastytradeClient& client,
                                                              net::EventLoop& loop, const std::string& token,
                                                              const std::string& account) {
    auto balances = client.balances(loop, token, account);
    if (!balances) return unexpected(std::move(balances).error());
    auto positions = client.positions(loop, token, account);
    if (!positions) return unexpected(std::move(positions).error());
    return TtAccountAnswer{std::move(balances->text), std::move(positions).value()};
}

}  // namespace

std::string tastytrade_account_payload(const std::string& accountNumber, const std::string& balances,
                                       const std::vector<json::RawValue>& positions) {
    std::string payload;
    json::PayloadWriter writer(payload);
    writer.open('{');
    writer.text("account_number", accountNumber);
    writer.key("balances");
    payload += balances;
    appendRawRows(payload, "positions", positions);
    writer.close('}');
    return payload;
}

void run_tastytrade_account_driver(const tastytrade::TastytradeClient& client, std::string sessionToken,
                                   const TastytradeSignIn& signIn, const std::shared_ptr<AccountDriverStop>& stop,
                                   net::EventLoop& loop, AccountDriverTiming timing) {
    std::string account;
    bool failing = false;
    while (!stop->stopped()) {
        std::optional<tastytrade::TtError> failure;
        if (account.empty()) {
            if (auto list = client.accounts(loop, sessionToken); !list)
                failure = std::move(list).error();
            else if (list->empty())
                failure = tastytrade::TtError{tastytrade::TtError::Kind::Protocol, "the login holds no account"};
            else
                account = list->front().account.account_number;
        }
        if (!account.empty()) {
            if (auto answer = fetchTtAccount(client, loop, sessionToken, account); answer) {
                const std::string payload = tastytrade_account_payload(account, answer->balances, answer->positions);
                emitEvent("tastytrade.account", reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
                failing = false;
            } else {
                failure = std::move(answer).error();
            }
        }
        if (failure && failure->kind == tastytrade::TtError::Kind::Api && failure->status == kUnauthorizedStatus) {
            if (auto token = signIn(); token) {
                tastytrade::wipe_secret(sessionToken);
                sessionToken = std::move(token).value();
            }
        }
        // A stop cancels the request in flight: that is no failure of the account.
        if (failure && !failing && !stop->stopped()) emitErrorEvent("tastytrade.error", "account", failure->display());
        if (failure) failing = true;
        if (stop->waitFor(timing.period)) break;
    }
    tastytrade::wipe_secret(sessionToken);
}

}  // namespace veltrane::ffi
