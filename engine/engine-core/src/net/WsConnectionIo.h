// Reading, writing and closing an open socket. Included by the one source that instantiates
// each stream type's (WsPlainConnectionIo.cpp, WsTlsConnectionIo.cpp).
#pragma once

#include "WsConnectionOf.h"

namespace veltrane::net::detail {

// Starts one read and returns; the handler fills in the result when the loop runs it. Beast allows
// a single pending read per stream, so call this only while reading is false.
template <class Stream>
void ConnectionOf<Stream>::startRead() {
    reading = true;
    ws.async_read(buffer, [self = this->shared_from_this(), this](beast::error_code ec, std::size_t) {
        reading = false;
        readDone = true;
        readError = ec;
        readBinary = ws.got_binary();
    });
}

template <class Stream>
void ConnectionOf<Stream>::startWrite() {
    // Cleared first, so that a true left by the previous write is not taken for this one's.
    writeDone = false;
    ws.text(true);
    // The buffer only points at outgoing, which must stay unchanged until writeDone is set.
    ws.async_write(asio::buffer(outgoing), [self = this->shared_from_this(), this](beast::error_code ec, std::size_t) {
        writeDone = true;
        writeError = ec;
    });
}

template <class Stream>
void ConnectionOf<Stream>::startClose() {
    closeDone = false;
    // The error is dropped: a failed close sets closeDone just as a clean one does.
    ws.async_close(websocket::close_code::normal,
                   [self = this->shared_from_this(), this](beast::error_code) { closeDone = true; });
}

template <class Stream>
void ConnectionOf<Stream>::closeTransport() {
    beast::error_code ignored;
    // Closes the TCP socket without a close frame, which makes operations still pending on it
    // finish with an error.
    beast::get_lowest_layer(ws).socket().close(ignored);
}

template <class Stream>
std::string ConnectionOf<Stream>::closeDetails() const {
    const auto& reason = ws.reason();
    std::string details = "code " + std::to_string(reason.code);
    if (!reason.reason.empty()) details += ": " + std::string(reason.reason.c_str());
    return details;
}

}  // namespace veltrane::net::detail
