#include "FixFrameCheck.h"

#include "fix/FixMessage.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using veltrane::ffi::fix::checksum;
using veltrane::ffi::fix::FixHeader;
using veltrane::ffi::fix::FixMessage;
using veltrane::ffi::fix::formatPrice;
using veltrane::ffi::fix::formatPriceByConversion;
using veltrane::ffi::fix::kShortPriceChars;
using veltrane::ffi::fix::NewOrderSingleFields;
using veltrane::ffi::fix::NewOrderSingleFrame;
using veltrane::ffi::fix::writeDecimal;
using veltrane::ffi::fix::writeShortPrice;

// The short writer's text, or nothing when it leaves the value to the conversion.
std::optional<std::string> shortPrice(double price) {
    char buffer[kShortPriceChars];
    const char* end = writeShortPrice(buffer, price);
    if (!end) return std::nullopt;
    return std::string(static_cast<const char*>(buffer), end);
}

unsigned bytewiseSum(const std::string& bytes) {
    unsigned sum = 0;
    for (const char c : bytes) sum += static_cast<unsigned char>(c);
    return sum % 256;
}

std::string framed(const FixMessage& message) {
    std::string frame(message.frameSize(), '\0');
    message.writeFrame(frame.data());
    return frame;
}

// The checksum goes eight bytes at a time: tails, whole words and bytes of 0xFF over many
// folds must all sum as byte by byte.
TEST(FixMessageTest, ChecksumMatchesTheBytewiseSumAtEveryLength) {
    for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 23u, 31u, 32u, 33u, 151u, 1023u, 1024u, 1025u,
                                      1031u, 5000u}) {
        const std::string ones(length, '\xFF');
        EXPECT_EQ(checksum(ones), bytewiseSum(ones)) << length << " bytes of 0xFF";
        std::string mixed(length, '\0');
        for (std::size_t i = 0; i < length; ++i) mixed[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        EXPECT_EQ(checksum(mixed), bytewiseSum(mixed)) << length << " mixed bytes";
    }
}

std::string writtenDecimal(uint64_t value) {
    char buffer[20];
    const char* end = writeDecimal(buffer, value);
    return std::string(static_cast<const char*>(buffer), end);
}

std::string decimalByConversion(uint64_t value) {
    char buffer[20];
    const char* end = std::to_chars(buffer, buffer + 20, value).ptr;
    return std::string(static_cast<const char*>(buffer), end);
}

// The digit count comes from the bit width: every power of ten and the number before it,
// where the count changes, and the edges of the bit widths.
TEST(FixMessageTest, DecimalsMatchTheConversionWhereTheirDigitCountChanges) {
    std::vector<uint64_t> values = {0, 1, 7, 8, 15, 16, std::numeric_limits<uint64_t>::max()};
    uint64_t power = 1;
    for (int digits = 1; digits <= 19; ++digits) {
        power *= 10;
        values.insert(values.end(), {power - 1, power, power + 1});
    }
    for (int bit = 0; bit < 64; ++bit) values.insert(values.end(), {(uint64_t{1} << bit) - 1, uint64_t{1} << bit});
    for (const uint64_t value : values) EXPECT_EQ(writtenDecimal(value), decimalByConversion(value)) << value;
}

TEST(FixMessageTest, DecimalsMatchTheConversionOnSeededNumbers) {
    std::mt19937_64 random(738);
    for (int i = 0; i < 100000; ++i) {
        // Every magnitude equally: a random value cut to a random bit width.
        const uint64_t value = random() >> (random() % 64);
        ASSERT_EQ(writtenDecimal(value), decimalByConversion(value)) << value;
    }
}

// Fields are kept in place until the body outgrows its room; past it nothing written
// before may be lost or reordered.
TEST(FixMessageTest, ABodyPastItsInlineRoomKeepsEveryFieldInOrder) {
    const FixHeader header{"SND", "TGT", 7, "20250102-14:30:00.000"};
    for (const std::size_t textSize : {400u, 470u, 480u, 490u, 600u, 3000u}) {
        FixMessage message('D', header);
        const std::string text(textSize, 'x');
        message.add(11, "ORD-1").add(58, text).add(55, "ES").add(38, uint64_t{2});
        const std::string frame = framed(message);
        const std::string body = "35=D|49=SND|56=TGT|34=7|52=20250102-14:30:00.000|11=ORD-1|58=" + text + "|55=ES|38=2|";
        const std::string golden = "8=FIX.4.4|9=" + std::to_string(body.size()) + "|" + body;
        EXPECT_EQ(fixcheck::visible(frame), fixcheck::visible(fixcheck::withChecksum(golden))) << textSize;
        EXPECT_TRUE(fixcheck::hasCorrectBodyLength(frame)) << textSize;
    }
}

struct ShortPriceCase {
    const char* name;
    double price;
    const char* text;  // nullptr: left to the conversion
};

// The edges of the short writer: no decimals, every count of decimals up to eight and past
// it, the largest whole part it takes, 2^26 and the values it must leave alone.
TEST(FixMessageTest, ShortPricesWriteTheEightDecimalTextAtTheirEdges) {
    const ShortPriceCase cases[] = {
        {"zero", 0.0, "0"},
        {"whole", 5000.0, "5000"},
        {"one_decimal", 21001.5, "21001.5"},
        {"two_decimals", 5000.25, "5000.25"},
        {"four_decimals", 1.2345, "1.2345"},
        {"seven_decimals", 0.1234567, "0.1234567"},
        {"eight_decimals", 1.23456789, "1.23456789"},
        {"smallest_sendable", 1e-8, "0.00000001"},
        {"leading_fraction_zeros", 100.00000005, "100.00000005"},
        {"largest_whole_part", 67108863.0, "67108863"},
        {"largest_whole_part_with_decimals", 67108863.5, "67108863.5"},
        {"below_two_to_26_eight_places", 67108863.99999999, "67108863.99999999"},
        {"two_to_26", 67108864.0, nullptr},
        {"nine_decimals", 1.234567891, nullptr},
        {"third", 1.0 / 3.0, nullptr},
        {"below_eighth_place", 4e-9, nullptr},
        {"negative", -1.5, nullptr},
        {"negative_zero", -0.0, nullptr},
        {"nan", std::nan(""), nullptr},
        {"infinity", std::numeric_limits<double>::infinity(), nullptr},
    };
    for (const ShortPriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> written = shortPrice(c.price);
        if (!c.text) {
            EXPECT_FALSE(written.has_value()) << *written;
            continue;
        }
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(*written, c.text);
        EXPECT_EQ(*written, formatPriceByConversion(c.price));
    }
}

// Seeded prices on tick grids, with every count of decimals and random bit patterns: where the
// short writer answers it writes exactly what the conversion writes, and the public text
// is the conversion's for every value.
TEST(FixMessageTest, ShortPricesMatchTheConversionOnSeededPrices) {
    std::mt19937_64 random(20260807);
    const double scales[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    int taken = 0;
    for (int i = 0; i < 200000; ++i) {
        double price = 0.0;
        switch (i % 3) {
        case 0: price = static_cast<double>(random() % 100000000000ull) / scales[random() % 10]; break;
        case 1: price = static_cast<double>(random() % 4000000) * 0.25; break;
        default: {
            // Any finite double of either sign, most of them far from any grid.
            const uint64_t bits = random();
            std::memcpy(&price, &bits, sizeof price);
            if (!std::isfinite(price)) continue;
        }
        }
        const std::string general = formatPriceByConversion(price);
        const std::optional<std::string> written = shortPrice(price);
        if (written) {
            ++taken;
            ASSERT_EQ(*written, general) << std::hexfloat << price;
        }
        ASSERT_EQ(formatPrice(price), general) << std::hexfloat << price;
    }
    EXPECT_GT(taken, 100000);
}

// The general path: the same fields added one by one to a FixMessage.
std::string newOrderSingleByMessage(const NewOrderSingleFields& f) {
    FixMessage message('D', f.header);
    message.add(11, f.clOrdId).add(55, f.symbol).add(54, f.side).add(38, f.orderQty).add(40, f.orderType);
    if (f.carriesPrice) message.addPrice(44, f.price);
    if (f.carriesStopPrice) message.addPrice(99, f.stopPrice);
    message.add(59, f.timeInForce).add(60, f.transactTime);
    return framed(message);
}

std::string newOrderSingleByFrame(const NewOrderSingleFields& f) {
    const NewOrderSingleFrame frame(f);
    std::string bytes(frame.frameSize(), '\0');
    frame.writeFrame(bytes.data());
    return bytes;
}

// Every text length from empty to past the FixMessage's inline room, so the body length
// crosses two, three and four digits and each copy size is met.
TEST(FixMessageTest, NewOrderSingleFrameMatchesTheMessageAtEveryTextLength) {
    for (std::size_t length = 0; length <= 1100; ++length) {
        // Distinct bytes, so a copy that drops, repeats or shifts one is seen.
        std::string text(length, ' ');
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('!' + (i * 7 + length) % 94);
        const NewOrderSingleFields fields{.header = {"VELTRANE", "BROKER", 1042, "20260807-12:00:00.000"},
                                          .clOrdId = text,
                                          .symbol = std::string_view(text).substr(0, length % 40),
                                          .orderQty = 2,
                                          .orderType = '2',
                                          .carriesPrice = true,
                                          .price = 5000.25,
                                          .transactTime = std::string_view(text).substr(0, length % 23)};
        const std::string frame = newOrderSingleByFrame(fields);
        ASSERT_EQ(fixcheck::visible(frame), fixcheck::visible(newOrderSingleByMessage(fields))) << length;
        ASSERT_TRUE(fixcheck::hasCorrectBodyLength(frame)) << length;
        ASSERT_NE(frame.find("\x01" "11=" + text + "\x01"), std::string::npos) << length;
        ASSERT_NE(frame.find("\x01" "60=" + std::string(fields.transactTime) + "\x01"), std::string::npos) << length;
    }
}

struct NewOrderSingleEdge {
    const char* name;
    NewOrderSingleFields fields;
};

TEST(FixMessageTest, NewOrderSingleFrameMatchesTheMessageAtItsNumberEdges) {
    constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
    const FixHeader header{"S", "T", 0, ""};
    const NewOrderSingleEdge cases[] = {
        {"empty_texts_seq_0", {.header = header, .orderQty = 1}},
        {"largest_seq_and_quantity", {.header = {"S", "T", kMost, ""}, .orderQty = kMost}},
        {"price_and_stop", {.header = header, .orderQty = 1, .orderType = '4', .carriesPrice = true, .price = 0.00000001,
                            .carriesStopPrice = true, .stopPrice = 67108863.99999999}},
        {"stop_only", {.header = header, .orderQty = 10, .orderType = '3', .carriesStopPrice = true, .stopPrice = 20950}},
        {"prices_past_the_short_form", {.header = header, .orderQty = 1, .orderType = '4', .carriesPrice = true,
                                        .price = 1e300, .carriesStopPrice = true, .stopPrice = 1.0 / 3.0}},
    };
    for (const NewOrderSingleEdge& c : cases) {
        const std::string frame = newOrderSingleByFrame(c.fields);
        EXPECT_EQ(fixcheck::visible(frame), fixcheck::visible(newOrderSingleByMessage(c.fields))) << c.name;
        EXPECT_TRUE(fixcheck::hasCorrectBodyLength(frame)) << c.name;
    }
}

TEST(FixMessageTest, NewOrderSingleFrameMatchesTheMessageOnSeededOrders) {
    std::mt19937_64 random(1042);
    auto text = [&random](std::size_t most) {
        std::string t(random() % (most + 1), ' ');
        for (char& c : t) c = static_cast<char>(0x20 + random() % 0x5F);
        return t;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string sender = text(12), target = text(12), sendingTime = text(24), clOrdId = text(40),
                          symbol = text(24), transactTime = text(24);
        double prices[2];
        for (double& price : prices) {
            const uint64_t pick = random() % 4;
            if (pick == 0) price = static_cast<double>(random() % 40000000) * 0.25;
            else if (pick == 1) price = static_cast<double>(random() % 10000000000ull) / 1e8;
            else if (pick == 2) price = std::ldexp(static_cast<double>(random() % (uint64_t{1} << 53)), -static_cast<int>(random() % 80));
            else price = std::ldexp(1.0 + static_cast<double>(random() % 1000) / 1000.0, static_cast<int>(random() % 200));
        }
        const NewOrderSingleFields fields{.header = {sender, target, random() >> (random() % 64), sendingTime},
                                          .clOrdId = clOrdId,
                                          .symbol = symbol,
                                          .side = static_cast<char>('1' + random() % 9),
                                          .orderQty = random() >> (random() % 64),
                                          .orderType = static_cast<char>('1' + random() % 4),
                                          .carriesPrice = random() % 2 == 0,
                                          .price = prices[0],
                                          .carriesStopPrice = random() % 2 == 0,
                                          .stopPrice = prices[1],
                                          .timeInForce = static_cast<char>('0' + random() % 7),
                                          .transactTime = transactTime};
        ASSERT_EQ(fixcheck::visible(newOrderSingleByFrame(fields)), fixcheck::visible(newOrderSingleByMessage(fields)))
            << i;
    }
}

}  // namespace
