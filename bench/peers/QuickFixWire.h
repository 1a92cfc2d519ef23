// QuickFIX on the benchmark's inputs, behind plain types: its headers only build as C++14.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrane::bench_peers {

struct QuickFixOrder {
    const char* sender;
    const char* target;
    uint64_t seqNum;
    const char* sendingTime;
    const char* clOrdId;
    const char* symbol;
    char side;
    uint64_t quantity;
    char orderType;
    const char* price;
    char timeInForce;
    const char* transactTime;
};

// The NewOrderSingle as QuickFIX builds and serialises it (body length and checksum included).
std::string quickFixNewOrderSingle(const QuickFixOrder& order);

// The message parsed and its ClOrdID read the way a QuickFIX application reads it (by
// reference); the ClOrdID's length comes back.
std::size_t quickFixClOrdIdLength(const std::string& raw);

} // namespace veltrane::bench_peers
