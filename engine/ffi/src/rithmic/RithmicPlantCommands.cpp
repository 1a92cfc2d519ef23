// Reconnect, quote subscription and bar request commands of the ticker,
// history and PnL plants (and the order plant's manual reconnect).
#include "veltrane/orders.h"

#include "Guard.h"
#include "Text.h"
#include "rithmic/PlantCommands.h"
#include "rithmic/RithmicHandle.h"
#include "veltrane/core/json/Reader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using namespace veltrane;
using namespace veltrane::ffi::rithmic;

namespace {

// The ticker and history requests are read as plain JSON members, not as
// records: a member of another type counts as absent, and a document that is
// not an object has no members at all.
struct RithmicRequestMember {
    // At most one of the two is set. Both stay empty for a member that is neither a string nor an
    // integer in range, which makes it look the same as a missing one.
    std::optional<std::string> text;
    std::optional<int64_t> integer;
};

// Only a JSON integer in the signed 64-bit range counts as an integer.
std::optional<int64_t> rithmicJsonInteger(const json::Number& n) {
    if (n.kind == json::Number::Kind::Signed) return n.i;
    // 9223372036854775807 still fits; one more does not and counts as absent, so the request falls
    // back to that member's default.
    if (n.kind == json::Number::Kind::Unsigned && n.u <= static_cast<uint64_t>(INT64_MAX)) {
        return static_cast<int64_t>(n.u);
    }
    return std::nullopt;
}

// The low 32 bits, as the commands carry them.
int32_t rithmicLow32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// Parses the whole request once in the constructor and keeps its own copies of keys and values, so
// lookups do not depend on the request text. Members nobody asks for are kept and ignored.
class RithmicRequestMembers {
public:
    // Throws json::ReadError when the text is not one JSON value.
    explicit RithmicRequestMembers(std::string_view text) {
        json::Reader r(text);
        // Another kind of value is still read through for syntax but leaves the map empty. A
        // request of [] therefore fails later with "symbol required" and not as a parse error.
        if (r.peek() == '{') {
            readObject(r);
        } else {
            r.skipValue();
        }
        // Requires the text to end after the value; without this, anything following the closing
        // brace would go unnoticed.
        r.finish();
    }

    // Texts only when the member is a string; empty otherwise.
    std::string text(std::string_view key) const {
        // A missing member and one of the wrong type both come back empty, so "symbol": 5 is
        // refused as a missing symbol.
        const RithmicRequestMember* m = find(key);
        return m && m->text ? *m->text : std::string();
    }
    // Keeps an absent member apart from an empty text, so that the caller can apply a default only
    // when no text was given.
    std::optional<std::string> optionalText(std::string_view key) const {
        const RithmicRequestMember* m = find(key);
        return m ? m->text : std::nullopt;
    }
    std::optional<int64_t> integer(std::string_view key) const {
        const RithmicRequestMember* m = find(key);
        return m ? m->integer : std::nullopt;
    }

private:
    // Expects the reader to stand on the opening brace, as the constructor's peek has established.
    void readObject(json::Reader& r) {
        r.enterNested();
        r.eat();
        bool first = true;
        std::string scratch;
        while (r.hasNextKey(first)) {
            // The key is copied at once, because scratch is used again for the next key.
            std::string key(r.parseKey(scratch));
            r.parseColon();
            RithmicRequestMember member;
            // The first character decides how the value is read, before anything of it is
            // consumed.
            const int c = r.peek();
            if (c == '"') {
                member.text.emplace();
                r.parseString(*member.text);
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                member.integer = rithmicJsonInteger(r.parseNumber());
            } else {
                // The member is still stored, with neither value set. In {"count":5,"count":null}
                // the later null thus replaces the 5, and count reads as absent.
                r.skipValue();
            }
            // A repeated key: the last one holds, as for any JSON object.
            members_.insert_or_assign(std::move(key), std::move(member));
        }
        r.endMap();
        r.leaveNested();
    }

    const RithmicRequestMember* find(std::string_view key) const {
        // Nothing changes the map after construction, so the pointer handed out stays valid as
        // long as this object does.
        const auto it = members_.find(key);
        return it == members_.end() ? nullptr : &it->second;
    }

    // std::less<> allows a lookup by string_view without building a std::string for each key.
    std::map<std::string, RithmicRequestMember, std::less<>> members_;
};

// Null arguments leave the last error as it was; the caller knows what it passed.
RithmicRequestMembers readRithmicRequest(const RithmicHandle* handle, const char* requestJson, std::string_view operation) {
    if (!handle || !requestJson) ffi::failSilently(ffi::kNullPointer);
    std::string_view text;
    if (ffi::checkCString(requestJson, text) != ffi::TextCheck::Ok) {
        ffi::fail(ffi::kInvalidUtf8, "request_json is not valid UTF-8");
    }
    try {
        // Only the handle's being non-null has been checked by now; whether the plant has a queue
        // is decided later, in queueOnPlant.
        return RithmicRequestMembers(text);
    } catch (const json::ReadError& e) {
        ffi::fail(ffi::kDeserializeError, std::string(operation) + " JSON parse error: " + e.what());
    }
}

// Gives refusals the form "history_request_bars: count must be > 0", without the word "validation"
// that order refusals carry.
[[noreturn]] void refuse(std::string_view operation, std::string_view message) {
    ffi::fail(ffi::kInvalidArgument, std::string(operation) + ": " + std::string(message));
}

// Symbol and exchange go out on the plant's broker stream, where a control
// byte could split or forge a message.
void checkSymbolAndExchange(std::string_view operation, std::string_view symbol, std::string_view exchange,
                            std::string_view requiredSuffix) {
    // Empty texts are refused whatever the suffix, which only completes the wording. With both
    // texts empty the caller hears about the symbol first.
    if (symbol.empty()) refuse(operation, "symbol required" + std::string(requiredSuffix));
    if (exchange.empty()) refuse(operation, "exchange required" + std::string(requiredSuffix));
    if (ffi::hasControlByte(symbol)) refuse(operation, "symbol contains a control byte");
    if (ffi::hasControlByte(exchange)) refuse(operation, "exchange contains a control byte");
}

// Takes the word by value because it is lowered in place, so the caller keeps its own spelling for
// the error text. Only A to Z are changed, independent of the locale: "MIN" and "Minute" both give
// Minute.
std::optional<BarType> parseBarType(std::string word) {
    for (char& c : word) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (word == "second") return BarType::Second;
    if (word == "minute" || word == "min") return BarType::Minute;
    if (word == "daily" || word == "day") return BarType::Daily;
    if (word == "weekly" || word == "week") return BarType::Weekly;
    return std::nullopt;
}

RequestBars checkedBars(const RithmicRequestMembers& request) {
    constexpr std::string_view kOperation = "history_request_bars";
    RequestBars bars;
    bars.symbol = request.text("symbol");
    bars.exchange = request.text("exchange");
    checkSymbolAndExchange(kOperation, bars.symbol, bars.exchange, " and non-empty");

    // A bar_type that is not a string counts as absent and also becomes "minute"; an unknown word
    // is refused below.
    const std::string barTypeText = request.optionalText("bar_type").value_or("minute");
    const std::optional<BarType> barType = parseBarType(barTypeText);
    if (!barType) refuse(kOperation, "invalid bar_type " + barTypeText);
    bars.barType = *barType;

    // The sign is tested after the cut to 32 bits, so the value tested is the one the command
    // carries. 2147483648 becomes -2147483648 and is refused.
    bars.barTypePeriod = rithmicLow32(request.integer("bar_type_period").value_or(1));
    if (bars.barTypePeriod <= 0) refuse(kOperation, "bar_type_period must be > 0");

    // A count takes precedence, and start_index and finish_index are then not looked at. A count
    // of 200 gives the range -200 to 0. 4294967296 is refused because its low 32 bits are 0. The
    // value negated is always positive, so the negation cannot overflow.
    if (const std::optional<int64_t> count = request.integer("count")) {
        // A count whose low 32 bits are not positive would ask for a range
        // that runs backwards or starts past now.
        if (*count <= 0 || rithmicLow32(*count) <= 0) refuse(kOperation, "count must be > 0");
        // A count asks for the latest bars: that many back from now.
        bars.startIndex = -rithmicLow32(*count);
        bars.finishIndex = 0;
    } else {
        // Each bound has its own default: start_index -100 alone gives -100 to 0, and neither
        // member gives -500 to 0.
        bars.startIndex = rithmicLow32(request.integer("start_index").value_or(-500));
        bars.finishIndex = rithmicLow32(request.integer("finish_index").value_or(0));
    }
    return bars;
}

// Serves both ticker requests. Command must be built from symbol and exchange in that order, and
// have members of those names for the check.
template <class Command>
Command rithmicTickerRequest(const RithmicHandle* handle, const char* requestJson, std::string_view operation,
                      std::string_view requiredSuffix) {
    const RithmicRequestMembers request = readRithmicRequest(handle, requestJson, operation);
    Command command{request.text("symbol"), request.text("exchange")};
    checkSymbolAndExchange(operation, command.symbol, command.exchange, requiredSuffix);
    return command;
}

// The slot comes as a pointer to member so that the handle is not touched before the null test
// inside the guard; passing handle->order itself would dereference it in the export.
template <class Command>
int32_t queueReconnect(RithmicHandle* handle, PlantSlot<Command> RithmicHandle::*slot, Plant plant,
                       std::string_view droppedText) {
    return ffi::guarded(ffi::kInternalError, [&] {
        if (!handle) ffi::failSilently(ffi::kNullPointer);
        // The same ManualReconnect is wrapped in whichever command type the plant's queue carries.
        queueOnPlant(handle->*slot, plant, Command{ManualReconnect{}}, droppedText);
        return ffi::kOk;
    });
}

}  // namespace

// After shutDown this is refused like any order command, since it needs the same sender.
extern "C" int32_t veltrane_rithmic_reconnect(RithmicHandle* handle) {
    return queueReconnect(handle, &RithmicHandle::order, Plant::Order,
                          "driver task has exited; manual reconnect dropped");
}

extern "C" int32_t veltrane_rithmic_pnl_reconnect(RithmicHandle* handle) {
    return queueReconnect(handle, &RithmicHandle::pnl, Plant::Pnl,
                          "PnL driver task has exited; manual reconnect dropped");
}

extern "C" int32_t veltrane_rithmic_ticker_reconnect(RithmicHandle* handle) {
    return queueReconnect(handle, &RithmicHandle::ticker, Plant::Ticker,
                          "ticker driver task has exited; reconnect dropped");
}

extern "C" int32_t veltrane_rithmic_history_reconnect(RithmicHandle* handle) {
    return queueReconnect(handle, &RithmicHandle::history, Plant::History,
                          "history driver task has exited; reconnect dropped");
}

extern "C" int32_t veltrane_rithmic_ticker_subscribe(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        TickerSubscribe subscribe = rithmicTickerRequest<TickerSubscribe>(handle, request_json, "ticker_subscribe",
                                                                   " and non-empty");
        // The handle cannot be null here: reading the request has already refused that.
        queueOnPlant(handle->ticker, Plant::Ticker, TickerPlantCommand{std::move(subscribe)},
                     "ticker driver task has exited; subscribe dropped");
        return ffi::kOk;
    });
}

extern "C" int32_t veltrane_rithmic_ticker_unsubscribe(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        // The empty suffix makes the text "symbol required" where subscribe says "symbol required
        // and non-empty"; the test is the same.
        TickerUnsubscribe unsubscribe = rithmicTickerRequest<TickerUnsubscribe>(handle, request_json, "ticker_unsubscribe", "");
        queueOnPlant(handle->ticker, Plant::Ticker, TickerPlantCommand{std::move(unsubscribe)},
                     "ticker driver task has exited; unsubscribe dropped");
        return ffi::kOk;
    });
}

extern "C" int32_t veltrane_rithmic_history_request_bars(RithmicHandle* handle, const char* request_json) {
    return ffi::guarded(ffi::kInternalError, [&] {
        const RithmicRequestMembers request = readRithmicRequest(handle, request_json, "history_request_bars");
        // The bars are checked while the argument is built, so a bad request is reported as such
        // even when the history plant has no queue.
        queueOnPlant(handle->history, Plant::History, HistoryPlantCommand{checkedBars(request)},
                     "history driver task has exited; bar request dropped");
        return ffi::kOk;
    });
}
