/*
 * Runs the depth stream on one thread, which takes commands from a locked queue and book messages
 * from the WebSocket in a single loop. A book message updates the subscription's order book, which
 * becomes a snapshot and then a market depth event. A receive error, a failed subscribe or a
 * failed keep-alive leads to the reconnection loop, which waits a growing, jittered delay, opens a
 * new socket and subscribes again with an empty book. At the end the queue stops receiving before
 * the final status is published, and waitEnded() is released last.
 */
#include "ibkr/DepthDriver.h"

#include "veltrane/ibkr/IbkrOrderBook.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

namespace veltrane::ffi {

// The check and the insertion share one lock with closeReceiving(), so a command is either refused
// or queued before the close, which then discards it. True means queued, not served.
bool DepthCommandQueue::push(DepthCommand command) {
    {
        const std::lock_guard lock(mutex_);
        if (receivingClosed_) return false;
        queue_.push_back(std::move(command));
    }
    // waitForStop() and waitEnded() share this condition variable; notify_one could pick a waiter
    // whose condition is still false.
    changed_.notify_all();
    return true;
}

// The main loop still serves commands queued before this call, because pass() tries tryTake()
// first. During a reconnection the close counts as a stop at once.
void DepthCommandQueue::closeSending() {
    {
        const std::lock_guard lock(mutex_);
        sendingClosed_ = true;
    }
    changed_.notify_all();
}

std::optional<DepthCommand> DepthCommandQueue::tryTake() {
    const std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    DepthCommand command = std::move(queue_.front());
    queue_.pop_front();
    return command;
}

bool DepthCommandQueue::sendingClosed() const {
    const std::lock_guard lock(mutex_);
    return sendingClosed_;
}

// The caller must hold mutex_, which is not recursive. The whole queue is searched, so a Shutdown
// waiting behind a Subscribe is found too.
bool DepthCommandQueue::stopPendingLocked() const {
    return sendingClosed_ || std::any_of(queue_.begin(), queue_.end(), [](const DepthCommand& command) {
               return std::holds_alternative<DepthShutdown>(command);
           });
}

bool DepthCommandQueue::stopPending() const {
    const std::lock_guard lock(mutex_);
    return stopPendingLocked();
}

// A pushed Subscribe wakes the thread, but the predicate stays false and the sleep goes on to the
// deadline, so new commands do not shorten the backoff.
void DepthCommandQueue::waitForStop(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [this] { return stopPendingLocked(); });
}

void DepthCommandQueue::closeReceiving() {
    {
        const std::lock_guard lock(mutex_);
        receivingClosed_ = true;
        queue_.clear();
    }
    changed_.notify_all();
}

void DepthCommandQueue::markEnded() {
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

void DepthCommandQueue::waitEnded() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
}

// With the defaults, attempts 0, 1 and 4 give 1000, 2000 and 16000 ms before jitter; attempt 5
// would give 32000 and is cut to 30000. Jitter comes after the cap, so that delay lies between
// 24000 and just under 36000 ms and may exceed max_ms.
uint64_t backoff_delay(const ReconnectBackoff& backoff, uint32_t attempt) {
    const double grown = static_cast<double>(backoff.initial_ms) * std::pow(backoff.factor, static_cast<double>(attempt));
    const double nominal = std::floor(std::min(grown, static_cast<double>(backoff.max_ms)));

    // One generator per thread, so drivers on different threads share no random state and need no
    // lock.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    double j = jitter(generator);
    while (j >= 0.2) j = jitter(generator);  // rounding may reach the open end

    const double delay = nominal * (1.0 + j);
    // Written as a negation so that NaN also ends here, since converting it to an integer would be
    // undefined.
    if (!(delay > 0.0)) return 0;
    // As a double this limit rounds up to 2^64, which no longer fits in uint64_t; hence the
    // comparison below must include equality.
    constexpr double kMax = static_cast<double>(std::numeric_limits<uint64_t>::max());
    if (delay >= kMax) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(delay);
}

namespace {

using Clock = std::chrono::steady_clock;

struct DepthSubscription {
    std::string symbol;
    int64_t conid = 0;
    std::optional<std::string> exchange;
    ibkr::IbkrOrderBook book;
};

ibkr::IbkrOrderBook emptyBook(const std::string& symbol, int64_t conid) {
    ibkr::IbkrOrderBook book;
    book.symbol = symbol;
    book.conid = conid;
    return book;
}

// Its own members have no lock because they are used from the thread inside run(); the queue and
// the status cell lock for themselves.
class DepthDriver {
public:
    DepthDriver(DepthDriverParts parts, DepthDriverTiming timing)
        : rest_(std::move(parts.rest)),
          account_(std::move(parts.account)),
          status_(std::move(parts.status)),
          commands_(std::move(parts.commands)),
          loop_(std::move(parts.loop)),
          clientId_(parts.clientId),
          timing_(timing) {
        socket_.emplace(std::move(parts.socket));
    }

    void run() {
        publish(IbkrStatus::Connected);
        restartIdle();
        while (pass()) {
        }
        subscription_.reset();
        // There may be no socket here, when a reconnection gave up because of a stop.
        if (socket_ && !loop_->stopped()) socket_->close();
        socket_.reset();
        // Closed before the final status goes out, so a caller that saw it
        // gets the "has exited" refusal.
        commands_->closeReceiving();
        publish(IbkrStatus::Disconnected);
        commands_->markEnded();
    }

private:
    // One turn of the main loop; false when the driver must end. Commands
    // go first, so one that arrived with a message is served before it.
    bool pass() {
        // A stopped loop wins over queued commands, which are then dropped unserved.
        if (loop_->stopped()) return false;
        if (auto command = commands_->tryTake()) return serve(std::move(*command));
        if (commands_->sendingClosed()) return false;

        ibkr::WsOutcome outcome = socket_->recv_until(idleDeadline_);
        using Kind = ibkr::WsOutcome::Kind;
        switch (outcome.kind) {
        case Kind::Woken: return true;  // a command is waiting
        // A closed socket takes the keep-alive path too: if the "tic" cannot be sent, keepAlive()
        // reconnects.
        case Kind::Idle:
        case Kind::Closed: return keepAlive();
        case Kind::Error:
            // An error that comes with a stopped loop ends the driver without an event or a retry.
            if (loop_->stopped()) return false;
            emit_ibkr_error("ws_recv_error", outcome.error.display());
            return reconnect();
        case Kind::Message: handle(outcome.message); break;
        default: break;
        }
        restartIdle();
        return true;
    }

    bool serve(DepthCommand command) {
        if (std::holds_alternative<DepthShutdown>(command)) return false;
        restartIdle();
        if (std::holds_alternative<DepthUnsubscribe>(command)) {
            (void)socket_->unsubscribe_depth(account_);
            subscription_.reset();
            return true;
        }
        auto& subscribe = std::get<DepthSubscribe>(command);
        if (subscription_) (void)socket_->unsubscribe_depth(account_);
        // Built first, because the next statement moves the symbol out of the command.
        ibkr::IbkrOrderBook book = emptyBook(subscribe.symbol, subscribe.conid);
        subscription_ = DepthSubscription{std::move(subscribe.symbol), subscribe.conid, std::move(subscribe.exchange),
                                          std::move(book)};
        // The subscription is already recorded, so if this send fails the reconnection repeats it
        // on the new socket.
        auto sent = socket_->subscribe_depth(account_, subscription_->conid, exchange());
        if (sent) return true;
        emit_ibkr_error("subscribe_failed", sent.error().display());
        return reconnect();
    }

    void handle(const ibkr::GatewayMessage& message) {
        using Kind = ibkr::GatewayMessage::Kind;
        if (message.kind == Kind::Notice) {
            emit_ibkr_error("gateway_message", message.text);
            return;
        }
        // Book rows that still arrive after an unsubscribe have no book to go to and are ignored.
        if (message.kind != Kind::BookData || !subscription_) return;
        // The topic's conid is not compared: the gateway streams one book.
        ibkr::apply_book_updates(subscription_->book, message.book_rows);
        ibkr::book_snapshot(subscription_->book, snapshot_);
        payload_.clear();
        ibkr::MarketDepthEvent event = ibkr::build_market_depth_event(snapshot_, exchange());
        event.client_id = clientId_;
        ibkr::write_market_depth_event(event, payload_);
        emit_ibkr_market_depth(payload_);
    }

    // The tickle's answer does not matter; only a failed "tic" does, and it
    // is not reported: the reconnection speaks for itself.
    bool keepAlive() {
        (void)rest_->tickle(*loop_);
        if (loop_->stopped()) return false;
        if (!socket_->send_text("tic")) return reconnect();
        restartIdle();
        return true;
    }

    // Destroys the old socket before opening another. False means a stop was requested, since
    // failed attempts are retried without limit.
    bool reconnect() {
        socket_.reset();
        auto fresh = reconnectDepthStream();
        if (!fresh) return false;
        socket_.emplace(std::move(*fresh));
        restartIdle();
        return true;
    }

    // reconnect_depth_stream: a new open socket, or none to stop.
    std::optional<ibkr::WsClient> reconnectDepthStream() {
        uint32_t attempt = 0;
        publish(IbkrStatus::Connecting);
        for (;;) {
            if (stopRequested()) return std::nullopt;
            const auto wait = std::chrono::milliseconds(backoff_delay(timing_.backoff, attempt));
            commands_->waitForStop(Clock::now() + wait);
            // Even the first attempt waits, about initial_ms. The counter stops at its maximum
            // instead of wrapping to 0, which would restart the backoff.
            if (attempt < std::numeric_limits<uint32_t>::max()) ++attempt;
            if (stopRequested()) return std::nullopt;

            (void)rest_->tickle(*loop_);
            auto opened = ibkr::WsClient::connect(*loop_, *rest_, timing_.openTimeout);
            if (loop_->stopped()) return std::nullopt;
            if (!opened) {
                emit_ibkr_error("reconnect_failed", opened.error().display());
                continue;
            }
            if (subscription_) {
                // Levels from the old connection must not mix with the new stream's updates.
                subscription_->book = emptyBook(subscription_->symbol, subscription_->conid);
                auto sent = opened->subscribe_depth(account_, subscription_->conid, exchange());
                if (!sent) {
                    emit_ibkr_error("resubscribe_failed", sent.error().display());
                    // Drops the socket just opened and starts over with the next attempt number.
                    continue;
                }
            }
            // Reached only after any subscription was sent again, so Connected is not announced
            // for a socket that refused it.
            publish(IbkrStatus::Connected);
            return std::move(opened).value();
        }
    }

    // Peeks only: a Subscribe or Unsubscribe queued meanwhile stays for the
    // main loop, which serves it right after the reconnection.
    bool stopRequested() const { return loop_->stopped() || commands_->stopPending(); }

    // The view points into subscription_ and is valid only until that is replaced or reset.
    std::optional<std::string_view> exchange() const {
        if (!subscription_ || !subscription_->exchange) return std::nullopt;
        return std::string_view(*subscription_->exchange);
    }

    void restartIdle() { idleDeadline_ = Clock::now() + timing_.idle; }

    void publish(IbkrStatus status) {
        // The cell is written before the event goes out, so a listener that reads the status on
        // the event does not find the previous one.
        status_->write(status);
        emit_ibkr_status(status, clientId_);
    }

    std::shared_ptr<const ibkr::RestClient> rest_;
    std::string account_;
    std::shared_ptr<IbkrStatusCell> status_;
    std::shared_ptr<DepthCommandQueue> commands_;
    std::shared_ptr<net::EventLoop> loop_;
    uint64_t clientId_;
    DepthDriverTiming timing_;

    std::optional<ibkr::WsClient> socket_;
    std::optional<DepthSubscription> subscription_;
    Clock::time_point idleDeadline_;
    ibkr::BookSnapshot snapshot_;  // reused, so a book message allocates little
    std::string payload_;
};

}  // namespace

void run_ibkr_depth_driver(DepthDriverParts parts, DepthDriverTiming timing) {
    DepthDriver(std::move(parts), timing).run();
}

}  // namespace veltrane::ffi
