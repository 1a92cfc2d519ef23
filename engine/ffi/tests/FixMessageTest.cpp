#include "FixFrameCheck.h"

#include "fix/FixMessage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using veltrane::ffi::fix::checksum;
using veltrane::ffi::fix::FixHeader;
using veltrane::ffi::fix::FixMessage;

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
    for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 1023u, 1024u, 1025u, 1031u, 5000u}) {
        const std::string ones(length, '\xFF');
        EXPECT_EQ(checksum(ones), bytewiseSum(ones)) << length << " bytes of 0xFF";
        std::string mixed(length, '\0');
        for (std::size_t i = 0; i < length; ++i) mixed[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        EXPECT_EQ(checksum(mixed), bytewiseSum(mixed)) << length << " mixed bytes";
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

}  // namespace
