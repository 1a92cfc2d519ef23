/*
 * Runs one market data session at a time on the calling thread. A subscribe command fetches the
 * option chain, narrows it to a strike window, signs in to DXLink and subscribes; after that each
 * pass of the loop reads at most one message, folds its events into the quote cache and emits the
 * chain or a keepalive when their timers are due. Window, cache and stream belong together and are
 * dropped together when a new symbol arrives. The DXLink set-up is strictly ordered: SETUP,
 * authorization, channel, feed configuration, then the subscription. A stopped event loop ends the
 * work without further events.
 */
#include "tastytrade/FeedDriver.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

namespace veltrane::ffi {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using tastytrade::ChainStrike;
using tastytrade::DxlinkStream;
using tastytrade::TtError;

namespace {

// Guards feedTimingValue, which may be set from one thread while a driver is being built on
// another.
std::mutex feedTimingMutex;
FeedTiming feedTimingValue;

// Strikes kept on each side of the centre, so a window holds at most 12 + 1 + 12 = 25.
constexpr std::size_t kFeedWindowHalfWidth = 12;

// Field lists asked of DXLink; COMPACT data comes in this order.
const char* const kDxlinkQuoteFields[] = {"eventType", "eventSymbol", "bidPrice", "askPrice", "bidSize", "askSize"};
const char* const kDxlinkTradeFields[] = {"eventType", "eventSymbol", "price", "dayVolume"};
// These names are tied to two other places by position: feedEventOf reads values by index, and
// decode_compact_feed_data cuts runs by the number of names. Adding, removing or moving a field
// means changing both.
const char* const kDxlinkGreeksFields[] = {"eventType", "eventSymbol", "volatility", "delta", "gamma", "theta", "vega"};

Json dxlinkFieldList(std::span<const char* const> fields) {
    Json list = Json::array();
    for (const char* field : fields) list.push_back(field);
    return list;
}

// Channel 0 carries the connection's own messages (SETUP, AUTH, KEEPALIVE); the feed uses channel
// 1, which has to be the same number in the request, the feed set-up and the subscription.
Json dxlinkSetupMessage() {
    return {{"type", "SETUP"}, {"channel", 0}, {"version", "0.1-veltrane/1.0"}, {"keepaliveTimeout", 60},
            {"acceptKeepaliveTimeout", 60}};
}
Json dxlinkAuthMessage(const std::string& token) { return {{"type", "AUTH"}, {"channel", 0}, {"token", token}}; }
// The doubled braces around "contract" matter: a list of pairs becomes a JSON object, while a
// single pair of braces would give an array of two strings.
Json dxlinkChannelRequestMessage() {
    return {{"type", "CHANNEL_REQUEST"}, {"channel", 1}, {"service", "FEED"}, {"parameters", {{"contract", "AUTO"}}}};
}
Json dxlinkFeedSetupMessage() {
    return {{"type", "FEED_SETUP"},
            {"channel", 1},
            {"acceptAggregationPeriod", 0.5},
            {"acceptDataFormat", "COMPACT"},
            {"acceptEventFields",
             {{"Quote", dxlinkFieldList(kDxlinkQuoteFields)}, {"Trade", dxlinkFieldList(kDxlinkTradeFields)}, {"Greeks", dxlinkFieldList(kDxlinkGreeksFields)}}}};
}
// One entry per symbol and event type: a full window of 25 strikes with its underlying is 51
// symbols and so 153 entries.
Json dxlinkSubscriptionMessage(const std::vector<std::string>& symbols) {
    Json add = Json::array();
    for (const std::string& symbol : symbols) {
        for (const char* type : {"Quote", "Trade", "Greeks"}) add.push_back({{"symbol", symbol}, {"type", type}});
    }
    return {{"type", "FEED_SUBSCRIPTION"}, {"channel", 1}, {"add", std::move(add)}};
}
Json dxlinkKeepaliveMessage() { return {{"type", "KEEPALIVE"}, {"channel", 0}}; }

// The returned pointer looks into `message` and is valid only while that message lives unchanged.
// Null covers a non-object, a missing member and a member that is not text.
const std::string* dxlinkTextMember(const Json& message, const char* name) {
    if (!message.is_object()) return nullptr;
    const auto it = message.find(name);
    if (it == message.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

bool isDxlinkType(const Json& message, std::string_view type) {
    const std::string* value = dxlinkTextMember(message, "type");
    return value && *value == type;
}

// A number, or a text that reads whole as one (the infinity and not-a-number
// words included); anything else is not a number. Non-finite becomes 0.
double feedValue(const Json& value) {
    double number = std::nan("");
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, number);
        // from_chars may have stored a number for the front part of a text such as "12abc", so the
        // value is put back to not-a-number unless the whole text was used. An empty text and a
        // number out of range also end as 0.
        if (ec != std::errc() || ptr != end) number = std::nan("");
    }
    return std::isfinite(number) ? number : 0.0;
}

// One run of `values` starting at `start`; value 0 (the event type) is not read.
FeedEvent feedEventOf(char kind, std::string symbol, const Json& values, std::size_t start) {
    // No bounds check here: the caller guarantees that a full run for this kind follows `start`.
    // Index 1 is the symbol, already taken out by the caller, so the numbers begin at 2.
    const auto v = [&](std::size_t i) { return feedValue(values[start + i]); };
    // The two sizes at indexes 4 and 5 are received but not kept.
    if (kind == 'Q') return {FeedEvent::Quote{std::move(symbol), v(2), v(3)}};
    if (kind == 'T') return {FeedEvent::Trade{std::move(symbol), v(2), v(3)}};
    return {FeedEvent::Greeks{std::move(symbol), v(2), v(3), v(4), v(5), v(6)}};
}

// The subscription symbols: calls then puts per strike, then the underlying.
std::vector<std::string> feedSubscriptionSymbols(const ChainWindow& window) {
    std::vector<std::string> symbols;
    // Room for a call and a put per strike plus the underlying; legs with an empty symbol are left
    // out, so the result can be shorter.
    symbols.reserve(window.strikes.size() * 2 + 1);
    for (const ChainStrike& strike : window.strikes) {
        if (!strike.call_streamer_symbol.empty()) symbols.push_back(strike.call_streamer_symbol);
        if (!strike.put_streamer_symbol.empty()) symbols.push_back(strike.put_streamer_symbol);
    }
    if (!window.underlying_streamer_symbol.empty()) symbols.push_back(window.underlying_streamer_symbol);
    return symbols;
}

// Marks a missed deadline apart from a TtError, so that open_chain_feed can give it a text of its
// own.
struct DxlinkSetupTimedOut {};

// Up to FEED_CONFIG under one deadline; a passed deadline is DxlinkSetupTimedOut.
Expected<DxlinkStream, std::variant<TtError, DxlinkSetupTimedOut>> connectDxlink(net::EventLoop& loop,
                                                                          const tastytrade::QuoteTokenData& token,
                                                                          Clock::time_point deadline) {
    using Failure = std::variant<TtError, DxlinkSetupTimedOut>;
    // A connect that fails at or after the deadline counts as a timeout, whatever error the stream
    // gave.
    const auto timedOutOr = [&](TtError error) -> Failure {
        if (Clock::now() >= deadline) return DxlinkSetupTimedOut{};
        return error;
    };
    auto opened = DxlinkStream::connect(loop, token.dxlink_url, deadline);
    if (!opened) return unexpected(timedOutOr(std::move(opened).error()));
    DxlinkStream stream = std::move(opened).value();

    if (auto sent = stream.send_json(dxlinkSetupMessage()); !sent) return unexpected(Failure(std::move(sent).error()));
    while (true) {
        auto next = stream.next_json(deadline);
        if (!next) return unexpected(Failure(std::move(next).error()));
        // An empty result is not an error: no message was delivered. The wait goes on unless the
        // deadline has passed.
        if (!next->has_value()) {
            if (Clock::now() >= deadline) return unexpected(Failure(DxlinkSetupTimedOut{}));
            continue;
        }
        // Other messages may arrive before the authorization state, so they are passed over.
        if (!isDxlinkType(**next, "AUTH_STATE")) continue;
        const std::string* state = dxlinkTextMember(**next, "state");
        if (!state) continue;
        if (*state == "AUTHORIZED") break;
        // The server's UNAUTHORIZED is the cue to send the token; the loop then waits for a
        // further AUTH_STATE that says AUTHORIZED.
        if (*state == "UNAUTHORIZED") {
            if (auto sent = stream.send_json(dxlinkAuthMessage(token.token)); !sent)
                return unexpected(Failure(std::move(sent).error()));
        }
    }
    // Each request waits for its answer before the next goes out, because the feed can be
    // configured only on a channel that is already open.
    for (const auto& [request, awaited] : {std::pair{dxlinkChannelRequestMessage(), "CHANNEL_OPENED"},
                                           std::pair{dxlinkFeedSetupMessage(), "FEED_CONFIG"}}) {
        if (auto sent = stream.send_json(request); !sent) return unexpected(Failure(std::move(sent).error()));
        auto got = stream.await_type(awaited, deadline);
        if (!got) return unexpected(Failure(std::move(got).error()));
        if (!*got) return unexpected(Failure(DxlinkSetupTimedOut{}));
    }
    return stream;
}

}  // namespace

// Reaches only drivers built afterwards, since the constructor takes its own copy of the timing.
void setFeedTimingForTesting(const FeedTiming& timing) {
    const std::lock_guard lock(feedTimingMutex);
    feedTimingValue = timing;
}

FeedTiming feedTiming() {
    const std::lock_guard lock(feedTimingMutex);
    return feedTimingValue;
}

std::span<const ChainStrike> pick_strike_window(std::span<const ChainStrike> strikes, double centre,
                                                std::size_t halfWidth) {
    if (strikes.empty()) return {};
    // The scan does not need sorted strikes to find the nearest one, but the window is cut by list
    // position, so it holds neighbouring prices only if the list is in price order.
    std::size_t best = 0;
    double bestDistance = std::abs(strikes[0].strike - centre);
    for (std::size_t i = 1; i < strikes.size(); ++i) {
        const double distance = std::abs(strikes[i].strike - centre);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    // Both ends are clamped, so the window shrinks at an edge and does not shift. With 100 strikes
    // and a half width of 12, best = 50 gives 38 to 62 (25 strikes), while best = 5 gives 0 to 17
    // (18 strikes). The comparison before the subtraction keeps the unsigned index from wrapping
    // below zero.
    const std::size_t from = best > halfWidth ? best - halfWidth : 0;
    const std::size_t to = std::min(best + halfWidth, strikes.size() - 1);
    return strikes.subspan(from, to - from + 1);
}

std::vector<FeedEvent> decode_compact_feed_data(const Json& data) {
    std::vector<FeedEvent> events;
    if (!data.is_array()) return events;
    // The array alternates a type name with a flat array of values; a name left without its values
    // at the end is ignored.
    for (std::size_t pair = 0; pair + 1 < data.size(); pair += 2) {
        const Json& type = data[pair];
        const Json& values = data[pair + 1];
        if (!type.is_string() || !values.is_array()) continue;
        const std::string& name = type.get_ref<const std::string&>();
        // Values per event, equal to the length of the matching field list. Unknown types get 0
        // and are skipped, which also keeps the loop below from stepping by zero.
        const std::size_t width = name == "Quote" ? 6 : name == "Trade" ? 4 : name == "Greeks" ? 7 : 0;
        if (width == 0) continue;
        // Several events of one type may follow each other in one array. Nine Trade values give
        // runs at 0 and 4; the ninth value is an incomplete run and is dropped.
        for (std::size_t start = 0; start + width <= values.size(); start += width) {
            const Json& symbol = values[start + 1];
            if (!symbol.is_string() || symbol.get_ref<const std::string&>().empty()) continue;
            // The first letter is enough to tell the kinds apart, since only Quote, Trade and
            // Greeks get this far.
            events.push_back(feedEventOf(name[0], symbol.get<std::string>(), values, start));
        }
    }
    return events;
}

Expected<ChainFeed, std::string> open_chain_feed(net::EventLoop& loop, const tastytrade::TastytradeClient& client,
                                                 const std::string& sessionToken, const std::string& symbol,
                                                 const FeedTiming& timing) {
    // The chain comes before the quote token because the window decides what to subscribe to; a
    // symbol without usable options fails here before DXLink is contacted.
    auto raw = client.nested_chain(loop, sessionToken, symbol);
    if (!raw) return unexpected("chain fetch failed: " + raw.error().display());
    auto chain = tastytrade::process_nested_chain(std::move(raw).value());
    if (!chain) return unexpected("chain fetch failed: " + chain.error().display());

    const tastytrade::ChainExpiration* expiration = nullptr;
    // Takes the first expiration in the chain's order that has strikes; empty ones are passed
    // over, which also makes the middle index below valid.
    for (const tastytrade::ChainExpiration& e : chain->expirations) {
        if (!e.strikes.empty()) {
            expiration = &e;
            break;
        }
    }
    if (!expiration) return unexpected("no option expirations for " + symbol);

    const std::span<const ChainStrike> strikes(expiration->strikes);
    // The middle by position, not by market price: with 100 strikes it is index 50.
    const double centre = strikes[strikes.size() / 2].strike;
    const auto picked = pick_strike_window(strikes, centre, kFeedWindowHalfWidth);
    // The picked strikes are copied because the span points into `chain`, which is gone when this
    // function returns.
    ChainWindow window{symbol, chain->underlying_symbol, expiration->expiration_date,
                       std::vector<ChainStrike>(picked.begin(), picked.end())};
    const std::vector<std::string> symbols = feedSubscriptionSymbols(window);

    auto token = client.quote_token(loop, sessionToken);
    if (!token) return unexpected("quote token failed: " + token.error().display());

    auto stream = connectDxlink(loop, *token, Clock::now() + timing.setup);
    // Wiped before the result is looked at, so the token is cleared after a failed set-up as well
    // as a good one.
    tastytrade::wipe_secret(token->token);
    if (!stream) {
        if (std::holds_alternative<DxlinkSetupTimedOut>(stream.error())) return unexpected(std::string("dxlink connect timed out"));
        return unexpected("dxlink connect failed: " + std::get<TtError>(stream.error()).display());
    }
    // With no streamer symbols at all, the feed is still returned open, with nothing subscribed.
    if (!symbols.empty()) {
        if (auto sent = stream->send_json(dxlinkSubscriptionMessage(symbols)); !sent)
            return unexpected("dxlink subscribe failed: " + sent.error().display());
    }
    return ChainFeed{std::move(window), std::move(stream).value()};
}

FeedDriver::FeedDriver(tastytrade::TastytradeClient client, std::string sessionToken, std::string login,
                       std::string password, std::shared_ptr<TastytradeCommandQueue> commands,
                       std::shared_ptr<net::EventLoop> loop)
    : client_(std::move(client)),
      token_(std::move(sessionToken)),
      login_(std::move(login)),
      password_(std::move(password)),
      commands_(std::move(commands)),
      loop_(std::move(loop)),
      timing_(feedTiming()) {}

// Clears the password and session token held by the driver; the password has to last until then
// because any later subscription may need a new sign-in.
FeedDriver::~FeedDriver() {
    tastytrade::wipe_secret(password_);
    tastytrade::wipe_secret(token_);
}

void FeedDriver::run() {
    chainTimer_ = keepaliveTimer_ = Clock::now();
    while (!stopped()) {
        // Commands go first and are drained one after another before any reading, so a shutdown or
        // a change of symbol waits for at most the current read or subscription.
        if (auto command = commands_->take()) {
            if (std::holds_alternative<TastytradeShutdown>(*command)) break;
            subscribe(std::move(std::get<TastytradeSubscribe>(*command).symbol));
            continue;
        }
        if (commands_->isClosed()) break;

        // Waits for one message or the read time, which also paces the timers below: they are
        // checked between reads and can run late by about one wait.
        read();
        if (stopped()) break;

        const auto now = Clock::now();
        if (now - chainTimer_ >= timing_.chain) {
            if (window_) emit_option_chain(*window_, cache_);
            // Set to the present and not advanced by one interval, so a delayed pass does not
            // cause a burst of catch-up events.
            chainTimer_ = now;
        }
        // The default of 30 s stays well inside the 60 s keepalive timeout announced in SETUP.
        if (now - keepaliveTimer_ >= timing_.keepalive) {
            // A broken connection shows at the next read.
            if (stream_) (void)stream_->send_json(dxlinkKeepaliveMessage());
            keepaliveTimer_ = now;
        }
    }
    // Released without a close message; nothing is emitted on the way out.
    stream_.reset();
    commands_->close();
}

void FeedDriver::subscribe(std::string symbol) {
    symbol_ = std::move(symbol);
    // The old state goes before the slow connect: if the new symbol fails, the driver holds no
    // window and no stream, and nothing of the previous symbol can be emitted under the new one.
    window_.reset();
    stream_.reset();
    cache_.clear();
    emit_tastytrade_status("connecting");

    auto feed = openFeed();
    // A stop during the connect ends quietly, with neither an error nor a "connected" event.
    if (stopped()) return;
    if (!feed) {
        emit_tastytrade_error(std::move(feed).error());
        return;
    }
    window_ = std::move(feed->window);
    stream_.emplace(std::move(feed->stream));
    // Restarts the interval, so quotes have a full period to arrive before the first chain event.
    chainTimer_ = Clock::now();
    emit_tastytrade_status("connected");
}

// One renewed sign-in after any failure; its own failure is not reported,
// the first attempt's is.
Expected<ChainFeed, std::string> FeedDriver::openFeed() {
    // Any failure leads to the second sign-in, not only a refused token, because the error is
    // plain text by now and its cause is not examined.
    auto first = open_chain_feed(*loop_, client_, token_, symbol_, timing_);
    if (first || stopped()) return first;
    auto token = client_.login(*loop_, login_, password_);
    if (!token) return first;
    // The old token is cleared first, since assigning over a string need not erase its former
    // characters. The new one stays in place for later subscriptions too.
    tastytrade::wipe_secret(token_);
    token_ = std::move(token).value();
    return open_chain_feed(*loop_, client_, token_, symbol_, timing_);
}

void FeedDriver::read() {
    const auto until = Clock::now() + timing_.read;
    if (!stream_) {
        // Sliced, so a stopped loop ends the driver at once.
        while (!stopped() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    auto message = stream_->next_json(until);
    if (stopped()) return;
    if (!message) {
        emit_tastytrade_error("dxlink stream dropped: " + message.error().display());
        // Only the stream is dropped: window and cache stay, so run() goes on emitting the last
        // known values. No reconnect is tried until the next subscribe command.
        stream_.reset();
        emit_tastytrade_status("disconnected");
        return;
    }
    if (!message->has_value() || !isDxlinkType(**message, "FEED_DATA")) return;
    const Json& feed = **message;
    const auto data = feed.find("data");
    // A message without "data" decodes as a JSON null and gives no events.
    for (const FeedEvent& event : decode_compact_feed_data(data == feed.end() ? Json() : *data))
        apply_feed_event(cache_, event);
}

// The driver is a temporary that lives until run() returns, so its secrets are wiped as soon as
// the task ends.
void run_feed_driver(tastytrade::TastytradeClient client, std::string sessionToken, std::string login,
                     std::string password, std::shared_ptr<TastytradeCommandQueue> commands,
                     std::shared_ptr<net::EventLoop> loop) {
    FeedDriver(std::move(client), std::move(sessionToken), std::move(login), std::move(password), std::move(commands),
               std::move(loop))
        .run();
}

}  // namespace veltrane::ffi
