#include "ibkr/DepthDriver.h"

#include "ibkr/IbkrEvents.h"

#include <algorithm>
#include <utility>

namespace veltrane::ffi {

bool DepthCommandQueue::push(DepthCommand command) {
    {
        const std::lock_guard lock(mutex_);
        if (receivingClosed_) return false;
        queue_.push_back(std::move(command));
    }
    changed_.notify_all();
    return true;
}

void DepthCommandQueue::closeSending() {
    {
        const std::lock_guard lock(mutex_);
        sendingClosed_ = true;
    }
    changed_.notify_all();
}

bool DepthCommandQueue::receiverAlive() const {
    const std::lock_guard lock(mutex_);
    return !receivingClosed_;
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

void DepthCommandQueue::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [this] { return !queue_.empty() || sendingClosed_; });
}

void DepthCommandQueue::closeReceiving() {
    {
        const std::lock_guard lock(mutex_);
        receivingClosed_ = true;
        queue_.clear();
    }
    changed_.notify_all();
}

void DepthCommandQueue::waitReceiverClosed() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return receivingClosed_; });
}

namespace {

using Clock = std::chrono::steady_clock;

class DepthDriver {
public:
    DepthDriver(DepthDriverParts parts, DepthDriverTiming timing)
        : rest_(std::move(parts.rest)),
          account_(std::move(parts.account)),
          status_(std::move(parts.status)),
          commands_(std::move(parts.commands)),
          loop_(std::move(parts.loop)),
          timing_(timing),
          retryDelay_(timing.firstRetryDelay) {
        socket_.emplace(std::move(parts.socket));
        idleDeadline_ = Clock::now() + timing_.idle;
    }

    void run() {
        while (!loop_->stopped() && takeCommands()) {
            if (!socket_ && !reconnectWhenDue()) continue;
            handle(socket_->recv_until(idleDeadline_));
        }
        if (socket_ && !loop_->stopped()) socket_->close();
        socket_.reset();
        setStatus(0);
        commands_->closeReceiving();
    }

private:
    // False when the driver must end.
    bool takeCommands() {
        while (auto command = commands_->tryTake()) {
            if (std::holds_alternative<DepthShutdown>(*command)) return false;
            if (auto* subscribe = std::get_if<DepthSubscribe>(&*command)) {
                subscription_ = *subscribe;
                if (socket_) sendOrDrop(socket_->subscribe_depth(account_, subscribe->conid, exchange()));
            } else {
                subscription_.reset();
                if (socket_) sendOrDrop(socket_->unsubscribe_depth(account_));
            }
        }
        return !commands_->sendingClosed();
    }

    std::optional<std::string_view> exchange() const {
        if (!subscription_ || !subscription_->exchange) return std::nullopt;
        return std::string_view(*subscription_->exchange);
    }

    void sendOrDrop(const Expected<Done, ibkr::IbkrError>& sent) {
        if (sent) return;
        emit_ibkr_error("subscribe_failed", sent.error().display());
        dropSocket();
    }

    void dropSocket() {
        socket_.reset();
        nextAttempt_ = Clock::now();
    }

    // Opens a new socket once the retry delay has passed; until then waits
    // for a command. True when a socket is open.
    bool reconnectWhenDue() {
        if (Clock::now() < nextAttempt_) {
            commands_->waitUntil(nextAttempt_);
            return false;
        }
        setStatus(1);
        auto opened = ibkr::WsClient::connect(*loop_, *rest_, timing_.openTimeout);
        if (loop_->stopped()) return false;
        if (!opened) return reconnectFailed("reconnect_failed", opened.error());
        socket_.emplace(std::move(opened).value());
        if (subscription_) {
            auto sent = socket_->subscribe_depth(account_, subscription_->conid, exchange());
            if (!sent) {
                socket_.reset();
                return reconnectFailed("resubscribe_failed", sent.error());
            }
        }
        retryDelay_ = timing_.firstRetryDelay;
        idleDeadline_ = Clock::now() + timing_.idle;
        setStatus(2);
        return true;
    }

    bool reconnectFailed(std::string_view kind, const ibkr::IbkrError& error) {
        emit_ibkr_error(kind, error.display());
        setStatus(0);
        nextAttempt_ = Clock::now() + retryDelay_;
        retryDelay_ = std::min(retryDelay_ * 2, timing_.maxRetryDelay);
        return false;
    }

    void handle(const ibkr::WsOutcome& outcome) {
        using Kind = ibkr::WsOutcome::Kind;
        switch (outcome.kind) {
        case Kind::Woken: return;  // commands are taken at the top of the loop
        case Kind::Message:
            if (!outcome.message.error.empty()) emit_ibkr_error("gateway_message", outcome.message.error);
            idleDeadline_ = Clock::now() + timing_.idle;
            return;
        case Kind::Note: idleDeadline_ = Clock::now() + timing_.idle; return;
        case Kind::Idle: keepAlive(); return;
        case Kind::Closed: dropSocket(); return;
        case Kind::Error:
            if (loop_->stopped()) return;
            emit_ibkr_error("ws_recv_error", outcome.error.display());
            dropSocket();
            return;
        }
    }

    // The tickle's answer does not matter; only a failed "tic" does.
    void keepAlive() {
        (void)rest_->tickle(*loop_);
        if (loop_->stopped()) return;
        if (!socket_->send_text("tic")) {
            dropSocket();
            return;
        }
        idleDeadline_ = Clock::now() + timing_.idle;
    }

    void setStatus(int32_t status) {
        if (status_->exchange(status) != status) emit_ibkr_status(status);
    }

    std::shared_ptr<const ibkr::RestClient> rest_;
    std::string account_;
    std::shared_ptr<IbkrStatusCell> status_;
    std::shared_ptr<DepthCommandQueue> commands_;
    std::shared_ptr<net::EventLoop> loop_;
    DepthDriverTiming timing_;

    std::optional<ibkr::WsClient> socket_;
    std::optional<DepthSubscribe> subscription_;
    Clock::time_point idleDeadline_;
    Clock::time_point nextAttempt_;
    std::chrono::milliseconds retryDelay_;
};

}  // namespace

void run_ibkr_depth_driver(DepthDriverParts parts, DepthDriverTiming timing) {
    DepthDriver(std::move(parts), timing).run();
}

}  // namespace veltrane::ffi
