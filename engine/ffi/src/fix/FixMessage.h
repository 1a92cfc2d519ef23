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

// `value` in decimal at `out` (at most 20 bytes), returning its end.
char* writeDecimal(char* out, uint64_t value);

// Eight decimals, then trailing zeros and a trailing point removed ("5827.25", "100").
std::string formatPrice(double price);

// The same text at `out` (which has kShortPriceChars bytes of room, all of which it may
// write), returning its end, for a price
// from 0 up to 2^26 that is the nearest double to a decimal of eight places or fewer;
// nullptr, nothing written, for any other value.
inline constexpr std::size_t kShortPriceChars = 17;
char* writeShortPrice(char* out, double price);

// The text through the general fixed-point conversion, whatever the value.
std::string formatPriceByConversion(double price);

// One NewOrderSingle (35=D) as FixMessage writes it, in the order the engine sends its
// fields, without building the body first: the numbers are written out and the body
// length summed up front, so the frame is written once, into its own buffer.
struct NewOrderSingleFields {
    FixHeader header;
    std::string_view clOrdId = {};
    std::string_view symbol = {};
    char side = '1';
    uint64_t orderQty = 0;
    char orderType = '1';
    bool carriesPrice = false;  // 44=price
    double price = 0.0;
    bool carriesStopPrice = false;  // 99=stop_price
    double stopPrice = 0.0;
    char timeInForce = '0';
    std::string_view transactTime = {};
};

class NewOrderSingleFrame {
public:
    // `fields`, and the texts it views, must outlive the frame: it is read where it lies, as
    // a copy of a record just written would wait for the writes to land.
    explicit NewOrderSingleFrame(const NewOrderSingleFields& fields);
    explicit NewOrderSingleFrame(NewOrderSingleFields&&) = delete;
    NewOrderSingleFrame(const NewOrderSingleFrame&) = delete;
    NewOrderSingleFrame& operator=(const NewOrderSingleFrame&) = delete;

    std::size_t frameSize() const { return frameSize_; }
    // Writes exactly frameSize() bytes.
    void writeFrame(char* out) const;

private:
    struct Number {
        std::array<char, 24> text;
        std::size_t size = 0;
        std::string_view view() const { return {text.data(), size}; }
    };
    // In place for every everyday price; any other takes the general conversion's text.
    struct PriceText {
        std::array<char, kShortPriceChars> inPlace;
        std::string longText;
        std::string_view text;
        void set(double value);
    };
    static void setDecimal(Number& number, uint64_t value);

    const NewOrderSingleFields& fields_;
    Number seqNum_;
    Number orderQty_;
    PriceText price_;
    PriceText stopPrice_;
    Number bodyLength_;
    std::size_t frameSize_ = 0;
};

// A limit or stop price that eight decimals write as more than 0; anything
// smaller would go out as a price of 0.
bool isSendablePrice(double price);

// Sum of the bytes modulo 256, as CheckSum counts it.
uint8_t checksum(std::string_view bytes);

}  // namespace veltrane::ffi::fix
