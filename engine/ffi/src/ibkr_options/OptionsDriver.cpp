/*
 * Serves one options chain at a time on the thread that calls run_ibkr_options_driver. Its loop
 * waits on the command queue until the earlier of two timers. A subscribe resolves the underlying,
 * picks strikes around its price, looks up the contract of each leg and holds the result, which
 * the fast timer republishes; the slow timer tickles the gateway. The queue's mutex guards what
 * the sending and receiving threads share, while the held chain is touched by the driver's thread
 * alone.
 */
#include "ibkr_options/OptionsDriver.h"

#include "ibkr/IbkrEvents.h"
#include "ibkr_options/OptionChainPublisher.h"
#include "ibkr_options/OptionsHelpers.h"
#include "ibkr_options/ResolvedChain.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace veltrane::ffi {

// The closed test and the append share one lock, so no command can slip in after closeReceiving
// has cleared the queue. True means queued, not served: a driver that exits discards what is still
// waiting.
bool OptionsCommandQueue::push(OptionsCommand command) {
    {
        const std::lock_guard lock(mutex_);
        if (receivingClosed_) return false;
        queue_.push_back(std::move(command));
    }
    // Notified after the lock is released, so the woken driver does not run straight into a held
    // mutex.
    ready_.notify_one();
    return true;
}

void OptionsCommandQueue::closeSending() {
    {
        const std::lock_guard lock(mutex_);
        sendingClosed_ = true;
    }
    ready_.notify_one();
}

bool OptionsCommandQueue::receiverAlive() const {
    const std::lock_guard lock(mutex_);
    return !receivingClosed_;
}

// A queued command wins over both the closed flag and a deadline already past. With Shutdown
// queued and sending closed, the first call returns Command and the next one Closed. The predicate
// also absorbs spurious wakeups.
OptionsCommandQueue::Wait OptionsCommandQueue::receive(std::chrono::steady_clock::time_point deadline,
                                                       OptionsCommand& out) {
    std::unique_lock lock(mutex_);
    ready_.wait_until(lock, deadline, [&] { return !queue_.empty() || sendingClosed_; });
    if (!queue_.empty()) {
        out = std::move(queue_.front());
        queue_.pop_front();
        return Wait::Command;
    }
    return sendingClosed_ ? Wait::Closed : Wait::Deadline;
}

void OptionsCommandQueue::closeReceiving() {
    const std::lock_guard lock(mutex_);
    receivingClosed_ = true;
    queue_.clear();
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// A periodic timer whose first tick is due at once; a late tick is delivered
// once and the next falls on the grid counted from its creation.
class Ticker {
public:
    // The period is raised to at least one clock tick because taken divides by it.
    Ticker(SteadyClock::time_point start, SteadyClock::duration period)
        : start_(start), period_(std::max(period, SteadyClock::duration(1))), due_(start) {}

    SteadyClock::time_point due() const { return due_; }
    bool isDue(SteadyClock::time_point now) const { return now >= due_; }
    // Integer division finds the grid step now lies in, and the next one becomes due. With a
    // period of 3000 ms, a tick taken 7500 ms after the start gives 2 + 1 = 3 periods, so the next
    // is due at 9000 ms and the missed ones are not made up.
    void taken(SteadyClock::time_point now) {
        const auto periods = (now - start_) / period_ + 1;
        due_ = start_ + periods * period_;
    }

private:
    SteadyClock::time_point start_;
    SteadyClock::duration period_;
    SteadyClock::time_point due_;
};

class OptionsDriver {
public:
    OptionsDriver(const ibkr::RestClient& client, net::EventLoop& loop, OptionsDriverTiming timing)
        : client_(client), loop_(loop), timing_(std::move(timing)) {}

    void build(const std::string& symbol);
    void publish() {
        if (chain_) publish_option_chain(client_, loop_, *chain_, timing_.now());
    }
    // The result is dropped on purpose: a failed tickle is not reported, and the next slow tick
    // tries again.
    void keepAlive() { (void)client_.tickle(loop_); }
    void drop() { chain_.reset(); }

private:
    std::optional<int64_t> resolveUnderlying(const std::string& symbol) const;
    double atmPrice(int64_t conid, const ibkr::StrikesResponse& strikes) const;
    std::optional<int64_t> legConid(int64_t underlying, const std::string& month, double strike, char right,
                                    std::string& expiry) const;
    void report(std::string_view message) const {
        // A stopped loop fails every request; that is the shutdown, not a fault.
        if (!loop_.stopped()) emit_ibkr_options_error(message);
    }

    const ibkr::RestClient& client_;
    net::EventLoop& loop_;
    OptionsDriverTiming timing_;
    std::optional<ResolvedChain> chain_;
};

// Futures are asked when the stock request fails or yields no contract, so a failed request counts
// the same as an unknown symbol. The first contract listed wins.
std::optional<int64_t> OptionsDriver::resolveUnderlying(const std::string& symbol) const {
    if (const auto stocks = client_.stocks(loop_, {symbol})) {
        const auto it = stocks->find(symbol);
        if (it != stocks->end() && !it->second.empty() && !it->second.front().contracts.empty())
            return it->second.front().contracts.front().conid;
    }
    if (const auto futures = client_.futures(loop_, {symbol})) {
        const auto it = futures->find(symbol);
        if (it != futures->end() && !it->second.empty()) return it->second.front().conid;
    }
    return std::nullopt;
}

// Field 31 is the one the publisher writes as the last price. A failed request, an absent field or
// a price of 0 falls through to the middle of the listed strikes.
double OptionsDriver::atmPrice(int64_t conid, const ibkr::StrikesResponse& strikes) const {
    if (const auto answer = client_.snapshot(loop_, {conid}, {31})) {
        const double price = snapshot_number(first_snapshot_record(answer->text), 31);
        if (price > 0.0) return price;
    }
    return estimate_atm_price(strikes.call, strikes.put);
}

// A failed or empty lookup gives no leg instead of an error, so a strike can keep its other side.
// The first leg that brings a date sets the expiry for the whole chain.
std::optional<int64_t> OptionsDriver::legConid(int64_t underlying, const std::string& month, double strike,
                                               char right, std::string& expiry) const {
    const auto info = client_.secdef_info(loop_, underlying, "OPT", month, strike, right, std::nullopt);
    if (!info || info->empty()) return std::nullopt;
    if (expiry.empty()) expiry = format_expiry_date(info->front().maturityDate);
    return info->front().conid;
}

// Strikes are doubles, so they match within 1e-9, the same tolerance that merges the rows in
// build.
bool nearAny(const std::vector<double>& window, double strike) {
    return std::any_of(window.begin(), window.end(), [&](double v) { return std::abs(v - strike) < 1e-9; });
}

void OptionsDriver::build(const std::string& symbol) {
    // The old chain goes before the first request: if this build fails, the fast timer finds
    // nothing to publish and does not carry on with the previous symbol.
    chain_.reset();
    // The symbol goes into a URL: control bytes are refused, never sent.
    if (std::any_of(symbol.begin(), symbol.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        return report("could not resolve an underlying for " + symbol + ": the symbol holds control characters");
    const auto conid = resolveUnderlying(symbol);
    if (!conid) return report("could not resolve an underlying for " + symbol);

    const std::string month = options_month_code(timing_.now());
    const auto strikes = client_.secdef_strikes(loop_, *conid, "OPT", month, std::nullopt);
    if (!strikes) return report("secdef/strikes failed: " + strikes.error().display());
    if (strikes->call.empty() && strikes->put.empty())
        return report("no strikes for " + symbol + "/" + month + " (check options entitlement)");

    const double price = atmPrice(*conid, *strikes);
    // Written as a negation so that NaN is refused along with 0.
    if (!(price > 0.0)) return report("no usable strikes to estimate ATM");

    // The nearest strike and up to 8 on either side, at most 17. Calls and puts get separate
    // windows because their strike lists can differ.
    const std::vector<double> calls = atm_strike_window(strikes->call, price, 8);
    const std::vector<double> puts = atm_strike_window(strikes->put, price, 8);
    std::vector<double> merged(calls);
    merged.insert(merged.end(), puts.begin(), puts.end());
    std::sort(merged.begin(), merged.end());
    std::vector<double> rowStrikes;
    for (const double k : merged) {
        // The list is sorted, so equal strikes are neighbours and comparing with the last kept row
        // is enough: calls 100, 105 and puts 100, 110 give rows 100, 105, 110.
        if (rowStrikes.empty() || std::abs(k - rowStrikes.back()) >= 1e-9) rowStrikes.push_back(k);
    }

    ResolvedChain chain{symbol, {}, {}, *conid};
    for (const double k : rowStrikes) {
        // Each row may cost two requests, so a stop is looked for before each one. Leaving here
        // discards the partial chain, and none is held.
        if (loop_.stopped()) return;
        ResolvedStrike row{k, std::nullopt, std::nullopt};
        // A leg is requested only if the strike lies in that side's own window, which saves a
        // request for a strike listed on one side.
        if (nearAny(calls, k)) row.call_conid = legConid(*conid, month, k, 'C', chain.expiry);
        if (nearAny(puts, k)) row.put_conid = legConid(*conid, month, k, 'P', chain.expiry);
        if (row.call_conid || row.put_conid) chain.strikes.push_back(row);
    }
    if (chain.strikes.empty())
        return report("no option contracts resolved for " + symbol + " (OPRA/CME-options entitlement required)");

    // Must come before publish, which reads the held chain.
    chain_ = std::move(chain);
    publish();  // the chain is held even when this first publication fails
}

}  // namespace

void run_ibkr_options_driver(const ibkr::RestClient& client, const std::shared_ptr<OptionsCommandQueue>& commands,
                             net::EventLoop& loop, OptionsDriverTiming timing) {
    // Closes the receiving side on every way out, the returns inside the switch and exceptions
    // included, so that later pushes return false.
    struct ReceiverGuard {
        OptionsCommandQueue& queue;
        ~ReceiverGuard() { queue.closeReceiving(); }
    } guard{*commands};

    // The periods are copied out before timing is moved into the driver.
    const auto fastPeriod = timing.fastPeriod;
    const auto slowPeriod = timing.slowPeriod;
    OptionsDriver driver(client, loop, std::move(timing));
    // A fault in one step is reported; the driver keeps serving commands.
    const auto safely = [&](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            if (!loop.stopped()) emit_ibkr_options_error(std::string("internal: ") + e.what());
        }
    };
    {
        // One tickle goes out before the timers exist. Both timers are then due at once, so
        // without commands the first pass takes the fast tick and the second the slow one.
        safely([&] { driver.keepAlive(); });
        const auto start = SteadyClock::now();
        Ticker fast(start, fastPeriod);
        Ticker slow(start, slowPeriod);
        while (!loop.stopped()) {
            OptionsCommand command;
            switch (commands->receive(std::min(fast.due(), slow.due()), command)) {
            case OptionsCommandQueue::Wait::Closed: return;
            case OptionsCommandQueue::Wait::Command:
                if (std::holds_alternative<OptionsShutdown>(command.value)) return;
                if (const auto* subscribe = std::get_if<OptionsSubscribe>(&command.value)) {
                    safely([&] { driver.build(subscribe->symbol); });
                } else {
                    driver.drop();
                }
                // Goes back to the queue without looking at the timers: waiting commands are
                // served first, and an overdue tick follows once the queue is empty.
                continue;
            case OptionsCommandQueue::Wait::Deadline: break;
            }
            const auto now = SteadyClock::now();
            if (fast.isDue(now)) {
                // Taken before the step runs, so a step that throws does not leave the same tick
                // due.
                fast.taken(now);
                safely([&] { driver.publish(); });
            } else if (slow.isDue(now)) {
                slow.taken(now);
                safely([&] { driver.keepAlive(); });
            }
        }
    }
}

// The command is needed besides the loop's stop, because a driver waiting in receive is woken by
// the queue and not by the loop. If the driver has already exited, push returns false and nothing
// is queued.
void stop_ibkr_options_driver(OptionsCommandQueue& commands, net::EventLoop& loop) {
    commands.push(OptionsCommand{OptionsShutdown{}});
    commands.closeSending();
    loop.stop();
}

}  // namespace veltrane::ffi
