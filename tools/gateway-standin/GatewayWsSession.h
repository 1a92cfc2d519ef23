// The WebSocket session of one stream type: what the test sends goes out in order, what the
// client sends is recorded and answered. Its reading (run) and its writing (writeLoop) are
// instantiated apart, each stream type's in sources of its own.
#pragma once

#include "GatewayServe.h"

namespace veltrane::testing::gateway {

template <class Stream>
class WsSession : public WsPeer, public std::enable_shared_from_this<WsSession<Stream>> {
public:
    // ws_ is declared before idle_ because the timer takes its executor from the stream already
    // moved in.
    WsSession(State* state, Stream&& stream) : state_(state), ws_(std::move(stream)), idle_(ws_.get_executor()) {}

    bool isOpen() const override { return open_; }

    // Starts a writeLoop only when none is running; a running one finds the new entry when it
    // returns to the queue. Beast allows one write at a time on a stream, so two loops must not
    // overlap.
    void enqueue(Outgoing out) override {
        queue_.push_back(std::move(out));
        if (writing_) return;
        writing_ = true;
        asio::co_spawn(ws_.get_executor(), writeLoop(this->shared_from_this()), asio::detached);
    }

    // Errors are ignored because the client may be gone already. Closing the socket fails a
    // pending read, and cancelling the timer wakes a session that does not read, so run ends
    // either way.
    void drop() {
        open_ = false;
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws_).socket().close(ignored);
        idle_.cancel();
    }

    static asio::awaitable<void> run(std::shared_ptr<WsSession> self, http::request<http::string_body> upgrade,
                                     bool answerPings);

private:
    static asio::awaitable<void> writeLoop(std::shared_ptr<WsSession> self);

    State* state_;
    websocket::stream<Stream> ws_;
    asio::steady_timer idle_;
    std::deque<Outgoing> queue_;
    bool writing_ = false;
    bool open_ = true;
};

template <class Stream>
asio::awaitable<void> WsSession<Stream>::run(std::shared_ptr<WsSession> self, http::request<http::string_body> upgrade,
                                             bool answerPings) {
    State* state = self->state_;
    // Beast calls this from within a read, so pings and pongs are counted only while run is
    // reading. It captures State and not self: ws_ would otherwise own the session that owns it.
    self->ws_.control_callback([state](websocket::frame_type kind, beast::string_view) {
        if (kind == websocket::frame_type::close) return;
        {
            std::lock_guard lock(state->mutex);
            ++(kind == websocket::frame_type::pong ? state->pongs : state->pings);
        }
        state->changed.notify_all();
    });
    try {
        // A failed handshake ends here, before the connection is counted or listed among the
        // peers.
        co_await self->ws_.async_accept(upgrade, use_awaitable);
    } catch (const std::exception&) {
        self->open_ = false;
        co_return;
    }
    {
        std::lock_guard lock(state->mutex);
        ++state->webSocketConnections;
    }
    state->changed.notify_all();
    state->peers.push_back(self);
    try {
        // Without reading, no ping is ever answered (and nothing is recorded).
        if (!answerPings) {
            self->idle_.expires_at(asio::steady_timer::time_point::max());
            // Ends only when drop cancels the timer; the wait then throws into the catch below, so
            // the read loop is not reached.
            co_await self->idle_.async_wait(use_awaitable);
        }
        while (true) {
            beast::flat_buffer buffer;
            co_await self->ws_.async_read(buffer, use_awaitable);
            if (!self->ws_.got_text()) continue;
            std::string text = beast::buffers_to_string(buffer.data());
            GatewayStandin::TextAnswer answer;
            {
                std::lock_guard lock(state->mutex);
                state->received.push_back(text);
                // Copied under the lock and called after it is released, so an answer that takes
                // long or uses a locking member does not block on this mutex.
                answer = state->textAnswer;
            }
            state->changed.notify_all();
            if (!answer) continue;
            for (std::string& reply : answer(text)) self->enqueue(Outgoing{OutKind::Text, std::move(reply), nullptr});
        }
    } catch (const std::exception&) {
    }
    self->open_ = false;
}

template <class Stream>
asio::awaitable<void> WsSession<Stream>::writeLoop(std::shared_ptr<WsSession> self) {
    while (!self->queue_.empty()) {
        Outgoing out = std::move(self->queue_.front());
        self->queue_.pop_front();
        // Entries still queued after the socket closed run through with false, so a waiting
        // sendToPeer gets its result at once.
        bool ok = self->open_;
        try {
            if (ok) {
                switch (out.kind) {
                case OutKind::Text:
                    self->ws_.text(true);
                    co_await self->ws_.async_write(asio::buffer(out.payload), use_awaitable);
                    break;
                case OutKind::Binary:
                    self->ws_.binary(true);
                    co_await self->ws_.async_write(asio::buffer(out.payload), use_awaitable);
                    break;
                case OutKind::Ping:
                    // A control frame's payload is limited to 125 bytes; a longer one is cut.
                    co_await self->ws_.async_ping(websocket::ping_data(out.payload.substr(0, 125)), use_awaitable);
                    break;
                case OutKind::Close:
                    // The close handshake ends only when the client answers,
                    // which it may do only after this call returned.
                    out.done->set_value(true);
                    // A promise can be set only once; the reset keeps the common ending below from
                    // setting it again.
                    out.done.reset();
                    co_await self->ws_.async_close(websocket::close_code::normal, use_awaitable);
                    self->open_ = false;
                    break;
                case OutKind::Drop:
                    self->drop();
                    break;
                case OutKind::Raw:
                    // next_layer() is the stream under the WebSocket, so Beast adds no frame head;
                    // over TLS the bytes are still encrypted.
                    co_await asio::async_write(self->ws_.next_layer(), asio::buffer(out.payload), use_awaitable);
                    break;
                }
            }
        } catch (const std::exception&) {
            ok = false;
        }
        if (out.done) out.done->set_value(ok);
    }
    // No suspension lies between finding the queue empty and this line, so enqueue cannot slip an
    // entry in unseen.
    self->writing_ = false;
}

template <class Stream>
asio::awaitable<void> runSession(State* state, Stream stream, http::request<http::string_body> upgrade,
                                 bool answerPings, const std::shared_ptr<std::function<void()>>& closer) {
    // The closer set below holds the session weakly: it does not prolong its life and does nothing
    // once it is gone.
    auto session = std::make_shared<WsSession<Stream>>(state, std::move(stream));
    *closer = [weak = std::weak_ptr<WsSession<Stream>>(session)] {
        if (auto s = weak.lock()) s->drop();
    };
    co_await WsSession<Stream>::run(session, std::move(upgrade), answerPings);
}

}  // namespace veltrane::testing::gateway
