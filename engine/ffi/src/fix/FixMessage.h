// FIX 4.4 messages as the engine writes them: tag, "=", value and SOH per
// field, framed by BeginString, BodyLength and CheckSum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrane::ffi::fix {

inline constexpr char kSoh = '\x01';

struct FixHeader {
    std::string_view senderCompId;
    std::string_view targetCompId;
    uint64_t msgSeqNum = 0;
    std::string_view sendingTime;
};

// The body of one message, from MsgType on; framed only when written out.
class FixMessage {
public:
    FixMessage(char msgType, const FixHeader& header);

    FixMessage& add(int tag, std::string_view value);
    FixMessage& add(int tag, char value);
    FixMessage& add(int tag, uint64_t value);
    FixMessage& addPrice(int tag, double price);

    std::size_t frameSize() const;
    // Writes exactly frameSize() bytes.
    void writeFrame(char* out) const;

private:
    void append(std::string_view bytes);
    std::string_view body() const;

    // Order and session messages fit in place; a longer body moves to the heap whole.
    static constexpr std::size_t kInlineBytes = 512;
    std::array<char, kInlineBytes> inline_;
    std::size_t inlineSize_ = 0;
    std::string spilled_;
    bool isSpilled_ = false;
};

// Eight decimals, then trailing zeros and a trailing point removed ("5827.25", "100").
std::string formatPrice(double price);

// A limit or stop price that eight decimals write as more than 0; anything
// smaller would go out as a price of 0.
bool isSendablePrice(double price);

// Sum of the bytes modulo 256, as CheckSum counts it.
uint8_t checksum(std::string_view bytes);

}  // namespace veltrane::ffi::fix
