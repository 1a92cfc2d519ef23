/*
 * Checks the FIX wire functions: building a frame from fields, re-stamping its MsgSeqNum, parsing
 * it back, reading numbers out of fields and stamping SendingTime. Most tests are tables of cases
 * run through one parameterized body, with frames written in readable form, turned into wire bytes
 * by pipeToSoh and turned back by readable for comparison. Expected checksums are either literal
 * or come from fixcheck rather than from the functions under test. The restamp tests also build
 * and parse frames with the functions tested beside them, so a fault in building or parsing can
 * show up there too.
 */
#include "fix/FixWire.h"

#include "../../../engine/ffi/tests/FixFrameCheck.h"
#include "IsolatedHomeFixture.h"

#include "veltrane/fix.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// A frame in readable form, "|" for SOH, for failure messages and goldens alike.
std::string readable(const QByteArray& frame) { return fixcheck::visible(frame.toStdString()); }

// A readable frame without its CheckSum, completed by the independent checker.
std::string golden(std::string_view withoutCheckSum)
{
    // withChecksum takes the readable form and returns wire bytes, so the result goes through
    // visible once more. Only the CheckSum is added: the BodyLength in the argument must be
    // counted by hand.
    return fixcheck::visible(fixcheck::withChecksum(withoutCheckSum));
}

constexpr const char* kTime = "20260807-12:00:00.000";
// The 55 counts the bytes after the SOH of tag 9 up to and including the SOH before tag 10: 5 + 10
// + 10 + 5 + 25 for tags 35, 49, 56, 34 and 52.
constexpr const char* kHeartbeat =
    "8=FIX.4.4|9=55|35=0|49=SERVER|56=CLIENT|34=2|52=20260807-12:00:00.000|10=089|";
constexpr const char* kLogonK =
    "8=FIX.4.2|9=65|35=A|49=SERVER|56=CLIENT|34=177|52=20090107-18:15:16|98=0|108=30|10=062|";
// The same logon as kLogonK with four more digits in tag 34, so BodyLength goes from 65 to 69. The
// digits add 364 - 159 = 205 to the byte sum and the 9 in place of the 5 adds 4, so the CheckSum
// is (62 + 209) mod 256 = 15, written 015.
constexpr const char* kLogonKLongSeq =
    "8=FIX.4.2|9=69|35=A|49=SERVER|56=CLIENT|34=1234567|52=20090107-18:15:16|98=0|108=30|10=015|";

// ---------------------------------------------------------------------------------
// Building frames

struct BuildCase {
    // Becomes the end of the test's name through the lambda that closes the instantiation, so it
    // must be unique within its suite and hold only letters, digits and underscores.
    const char* name;
    QByteArray msgType;
    // Written in this order after tag 35. Tags 8, 9, 35 and 10 are left out because buildFixFrame
    // adds them itself.
    FixFieldList fields;
    std::string expected; // readable
};

class BuildFixFrameTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildFixFrameTest, WritesGoldenFrame)
{
    const QByteArray frame = buildFixFrame(GetParam().msgType, GetParam().fields);
    EXPECT_EQ(readable(frame), GetParam().expected);
    // Since the frame has just been compared with the golden, this also checks the BodyLength that
    // was counted by hand there.
    EXPECT_TRUE(fixcheck::hasCorrectBodyLength(frame.toStdString()));
}

TEST_P(BuildFixFrameTest, RestampWithOwnSeqNumKeepsEveryByte)
{
    const QByteArray frame = buildFixFrame(GetParam().msgType, GetParam().fields);
    // The noFields case has no tag 34 and reads as 0 here. It still passes because
    // restampMsgSeqNum returns a frame without MsgSeqNum unchanged.
    const uint64_t ownSeqNum = fixFieldUInt64(parseFixFields(frame), 34);
    EXPECT_EQ(readable(restampMsgSeqNum(frame, ownSeqNum)), readable(frame));
}

// noFields shows the arithmetic at its smallest: "35=X" and its SOH are 5 body bytes, the bytes
// before tag 10 add up to 971, and 971 mod 256 is 203.
INSTANTIATE_TEST_SUITE_P(
    Frames, BuildFixFrameTest,
    ::testing::Values(
        BuildCase{"heartbeat", "0", {{49, "SERVER"}, {56, "CLIENT"}, {34, "2"}, {52, kTime}}, kHeartbeat},
        BuildCase{"noFields", "X", {}, "8=FIX.4.4|9=5|35=X|10=203|"},
        BuildCase{"twoCharMsgType", "AF", {{49, "VELTRANE"}, {34, "7"}, {584, "ms-1"}, {585, "7"}},
                  golden("8=FIX.4.4|9=38|35=AF|49=VELTRANE|34=7|584=ms-1|585=7|")},
        BuildCase{"resendRequest", "2",
                  {{49, "VELTRANE"}, {56, "BROKER"}, {34, "42"}, {52, kTime}, {7, "17"}, {16, "0"}},
                  golden(
                      "8=FIX.4.4|9=68|35=2|49=VELTRANE|56=BROKER|34=42|52=20260807-12:00:00.000|7=17|16=0|")},
        // Values go out verbatim: "=" and UTF-8 bytes are not escaped, and count in BodyLength.
        BuildCase{"verbatimValues", "5", {{34, "3"}, {58, "a=b \xC3\xA9"}},
                  golden("8=FIX.4.4|9=20|35=5|34=3|58=a=b \xC3\xA9|")}),
    [](const auto& info) { return std::string(info.param.name); });

// The engine writes session and order messages, the desktop its own: the same fields
// must give the same bytes from either writer.
struct EngineCase {
    const char* name;
    // Returns 0 on success and hands out a buffer through the two pointers, which the test must
    // give back to fix_free_buffer with the same length.
    std::function<int32_t(uint8_t**, size_t*)> encode;
    QByteArray msgType;
    FixFieldList ownFields; // after 49, 56, 34, 52
};

class BuildFixFrameEngineTest : public ::testing::TestWithParam<EngineCase> {};

TEST_P(BuildFixFrameEngineTest, MatchesEngineBytes)
{
    uint8_t* engineBytes = nullptr;
    size_t engineLength = 0;
    // Has to be an ASSERT: after a failed encode the pointer and length below can't be relied on.
    ASSERT_EQ(GetParam().encode(&engineBytes, &engineLength), 0);
    // This constructor copies the bytes, so the engine's buffer can be freed straight after. A
    // view made with fromRawData would dangle.
    const QByteArray engineFrame(reinterpret_cast<const char*>(engineBytes), static_cast<qsizetype>(engineLength));
    fix_free_buffer(engineBytes, engineLength);

    // These four values repeat the ones written into each encode lambda below, number 12 and kTime
    // included. Change them in both places or the bytes differ. The case's own fields must follow
    // them, because the comparison is sensitive to order.
    FixFieldList fields = {{49, "VELTRANE"}, {56, "BROKER"}, {34, "12"}, {52, kTime}};
    fields.append(GetParam().ownFields);
    EXPECT_EQ(readable(buildFixFrame(GetParam().msgType, fields)), readable(engineFrame));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, BuildFixFrameEngineTest,
    ::testing::Values(
        EngineCase{"heartbeat",
                   [](uint8_t** out, size_t* length) {
                       return fix_encode_heartbeat("VELTRANE", "BROKER", 12, kTime, out, length);
                   },
                   "0", {}},
        EngineCase{"heartbeatAnsweringTestRequest",
                   [](uint8_t** out, size_t* length) {
                       return fix_encode_heartbeat_with_test_req_id("VELTRANE", "BROKER", 12, kTime, "tr-1", out,
                                                                    length);
                   },
                   "0", {{112, "tr-1"}}},
        EngineCase{"logon",
                   [](uint8_t** out, size_t* length) {
                       return fix_encode_logon("VELTRANE", "BROKER", 12, kTime, 30, out, length);
                   },
                   "A", {{98, "0"}, {108, "30"}}},
        EngineCase{"newOrderSingle",
                   [](uint8_t** out, size_t* length) {
                       // The price goes in as a double and must come out as the text 4500.25, with
                       // no padding or exponent. The 0.0 after it has no entry in the expected
                       // fields, so the engine must write nothing for it.
                       return fix_encode_new_order_single("VELTRANE", "BROKER", 12, kTime, "veltrane-000001", "ES",
                                                          '1', 2, '2', 4500.25, 0.0, '0', kTime, out, length);
                   },
                   "D",
                   {{11, "veltrane-000001"}, {55, "ES"}, {54, "1"}, {38, "2"}, {40, "2"}, {44, "4500.25"},
                    {59, "0"}, {60, kTime}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// Values that could smuggle fields into a frame

struct ControlByteCase {
    const char* name;
    QByteArray msgType;
    FixFieldList fields;
    // The first offending tag in frame order, which is 56 when both 56 and 58 hold a control byte.
    // A bad message type is reported as tag 35.
    int refusedTag;
};

// Takes the parameter through WithParamInterface because IsolatedHomeFixture already brings in the
// gtest base class. TestWithParam would add it a second time and make it ambiguous.
class BuildFixFrameRefusalTest : public testing_support::IsolatedHomeFixture,
                                 public ::testing::WithParamInterface<ControlByteCase> {};

TEST_P(BuildFixFrameRefusalTest, RefusesFrameAndNamesOnlyTheTag)
{
    // An empty array is how buildFixFrame reports a refusal, so a caller has to check for it
    // before sending.
    EXPECT_TRUE(buildFixFrame(GetParam().msgType, GetParam().fields).isEmpty());

    const std::string log = logText();
    const std::string line = "WARN  fix_session: refusing to frame a message: tag "
        + std::to_string(GetParam().refusedTag) + " holds a control byte";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "the value reached the log: " << log;
}

// The literal for tag 55 is split after \x01 because a hex escape takes as many hex digits as
// follow and would swallow the 54. The value with a NUL is given its length of 8, as it would
// otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Values, BuildFixFrameRefusalTest,
    ::testing::Values(
        ControlByteCase{"sohInSymbolAddsSide", "D", {{49, "VELTRANE"}, {55, QByteArray("ES\x01" "54=2s3cret")}}, 55},
        ControlByteCase{"newlineInText", "5", {{58, "bye\ns3cret"}}, 58},
        ControlByteCase{"nulInCompId", "0", {{49, QByteArray("s3cret\0x", 8)}}, 49},
        ControlByteCase{"unitSeparator", "0", {{112, "s3cret\x1F"}}, 112},
        ControlByteCase{"firstBadFieldNamed", "0", {{49, "ok"}, {56, "s3\tcret"}, {58, "\x01"}}, 56},
        ControlByteCase{"msgType", QByteArray("0\x01"), {{49, "s3cret"}}, 35}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the refusal rule: only bytes below 0x20 are refused. Bytes from 0x80 up are
// negative where char is signed, so a plain signed comparison with 0x20 would wrongly refuse them.
// The 0xFF, which is never valid in UTF-8, shows that the encoding isn't checked.
TEST(BuildFixFrameTest, AcceptsSpaceDeleteAndUtf8Bytes)
{
    const QByteArray frame = buildFixFrame("0", {{58, " \x7F\xC3\xA9\xFF"}});
    EXPECT_EQ(readable(frame), golden("8=FIX.4.4|9=14|35=0|58= \x7F\xC3\xA9\xFF|"));
}

// ---------------------------------------------------------------------------------
// Re-stamping MsgSeqNum

struct RestampCase {
    const char* name;
    // pipeToSoh turns the pipes into SOH, so a value in a case can't contain a pipe of its own.
    std::string frame; // readable
    uint64_t seqNum;
    std::string expected; // readable
};

class RestampMsgSeqNumTest : public ::testing::TestWithParam<RestampCase> {};

TEST_P(RestampMsgSeqNumTest, GivesExpectedFrame)
{
    const QByteArray frame = pipeToSoh(QByteArray::fromStdString(GetParam().frame));
    EXPECT_EQ(readable(restampMsgSeqNum(frame, GetParam().seqNum)), GetParam().expected);
}

// BodyLength and CheckSum are recomputed from the bytes, whatever they held: 9=1 and 10=999 become
// 55 and 089. That needs tag 9 with tag 10 after it. If either is missing or they are the wrong
// way round, only the number changes and the old values stay. With tag 34 missing or not ended by
// SOH, the frame comes back as it was.
INSTANTIATE_TEST_SUITE_P(
    Frames, RestampMsgSeqNumTest,
    ::testing::Values(
        RestampCase{"ownNumberKeepsBytes", kLogonK, 177, kLogonK},
        RestampCase{"longerNumberGrowsBodyLength", kLogonK, 1234567, kLogonKLongSeq},
        RestampCase{"shorterNumberShrinksBodyLength", kLogonKLongSeq, 177, kLogonK},
        RestampCase{"sameLongNumberKeepsBytes", kLogonKLongSeq, 1234567, kLogonKLongSeq},
        RestampCase{"staleLengthAndSumAreRecomputed",
                    "8=FIX.4.4|9=1|35=0|49=SERVER|56=CLIENT|34=9|52=20260807-12:00:00.000|10=999|", 2, kHeartbeat},
        RestampCase{"bytesAfterCheckSumDropped", std::string(kLogonK) + "8=FIX.4.4|9=", 177, kLogonK},
        RestampCase{"noMsgSeqNumUnchanged", "8=FIX.4.2|9=5|35=0|10=000|", 9, "8=FIX.4.2|9=5|35=0|10=000|"},
        RestampCase{"unterminatedMsgSeqNumUnchanged", "8=FIX.4.4|9=5|35=0|34=5", 9, "8=FIX.4.4|9=5|35=0|34=5"},
        RestampCase{"noCheckSumKeepsOldLength", "8=FIX.4.4|9=20|35=0|34=5|52=x|", 123,
                    "8=FIX.4.4|9=20|35=0|34=123|52=x|"},
        RestampCase{"noBodyLengthKeepsOldSum", "8=FIX.4.4|35=0|34=5|10=000|", 77, "8=FIX.4.4|35=0|34=77|10=000|"},
        RestampCase{"checkSumBeforeBodyLengthKeepsBoth", "8=FIX.4.4|10=000|9=5|34=1|", 64,
                    "8=FIX.4.4|10=000|9=5|34=64|"},
        RestampCase{"emptyFrame", "", 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestampMsgSeqNumTest, KeepsFramingValidAcrossDigitCounts)
{
    const QByteArray frame = buildFixFrame("D", {{49, "VELTRANE"}, {56, "BROKER"}, {34, "1"}, {52, kTime},
                                                 {11, "veltrane-000001"}, {55, "ES"}, {54, "1"}, {38, "2"}});
    // Covers the shortest number, the step from one digit to two, and the 20 digits of the largest
    // uint64_t.
    for (const uint64_t seqNum : {uint64_t{0}, uint64_t{9}, uint64_t{10}, uint64_t{99999},
                                  std::numeric_limits<uint64_t>::max()}) {
        SCOPED_TRACE(seqNum);
        const QByteArray stamped = restampMsgSeqNum(frame, seqNum);
        const std::string text = stamped.toStdString();
        EXPECT_TRUE(fixcheck::hasCorrectBodyLength(text));
        // Cuts the frame just before "10=", keeping the SOH in front of it, and has the checker
        // add the CheckSum again. The search includes that SOH so that a "10=" inside a value
        // isn't taken for the tag.
        EXPECT_EQ(text, fixcheck::withChecksum(fixcheck::visible(text.substr(0, text.rfind("\x01" "10=") + 1))));
        EXPECT_EQ(fixcheck::fieldValue(text, "34"), std::to_string(seqNum));
        // Everything but BodyLength, MsgSeqNum and CheckSum keeps its bytes.
        const FixFields before = parseFixFields(frame);
        const FixFields after = parseFixFields(stamped);
        for (const int tag : {8, 35, 49, 56, 52, 11, 55, 54, 38})
            EXPECT_EQ(after.value(tag), before.value(tag)) << "tag " << tag;
        // The frame was built with the one-digit number 1, hence the 1 taken off. The largest
        // number has 20 digits, a growth of 19, which takes BodyLength from 92 to 111. The third
        // digit of BodyLength itself isn't counted.
        const int digitGrowth = static_cast<int>(std::to_string(seqNum).size()) - 1;
        EXPECT_EQ(fixFieldUInt64(after, 9), fixFieldUInt64(before, 9) + digitGrowth);
    }
}

// ---------------------------------------------------------------------------------
// Parsing

struct ParseCase {
    const char* name;
    std::string frame; // readable
    // The complete result, each tag listed once with the value that must win.
    std::vector<std::pair<int, std::string>> expected;
};

class ParseFixFieldsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseFixFieldsTest, YieldsExactlyTheExpectedFields)
{
    const FixFields fields = parseFixFields(pipeToSoh(QByteArray::fromStdString(GetParam().frame)));
    // The size check catches a field that was parsed but isn't listed. The loop below can only
    // find missing or wrong ones.
    EXPECT_EQ(fields.size(), static_cast<qsizetype>(GetParam().expected.size()));
    for (const auto& [tag, value] : GetParam().expected) {
        // Needed beside the value check, because an absent tag also reads as empty. Only contains
        // tells "58=" from no tag 58.
        EXPECT_TRUE(fields.contains(tag)) << "tag " << tag;
        EXPECT_EQ(fields.value(tag).toStdString(), value) << "tag " << tag;
    }
}

// A tag runs up to the next "=", even across an SOH, and its value from there to the next SOH or
// the end. In "abc|58=x|35=0|" the first tag is therefore "abc|58", which isn't a number, so x is
// dropped with it and parsing picks up again at 35. Tags past the int range are skipped rather
// than wrapped: 4294967296 cut to 32 bits would turn up as tag 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, ParseFixFieldsTest,
    ::testing::Values(
        ParseCase{"wholeFrame", kHeartbeat,
                  {{8, "FIX.4.4"}, {9, "55"}, {35, "0"}, {49, "SERVER"}, {56, "CLIENT"}, {34, "2"},
                   {52, "20260807-12:00:00.000"}, {10, "089"}}},
        ParseCase{"equalsInsideValue", "8=FIX.4.4|9=5|35=0|58=a=b|10=000|",
                  {{8, "FIX.4.4"}, {9, "5"}, {35, "0"}, {58, "a=b"}, {10, "000"}}},
        ParseCase{"repeatedTagKeepsLast", "35=8|58=first|150=F|58=second|", {{35, "8"}, {58, "second"}, {150, "F"}}},
        ParseCase{"garbageBeforeBeginString", "xx8=FIX.4.4|35=0|", {{35, "0"}}},
        ParseCase{"fieldWithoutEqualsSwallowsNext", "abc|58=x|35=0|", {{35, "0"}}},
        ParseCase{"lastFieldWithoutSoh", "35=0|58=tail", {{35, "0"}, {58, "tail"}}},
        ParseCase{"emptyValueIsPresent", "58=|35=0|", {{35, "0"}, {58, ""}}},
        ParseCase{"emptyTagSkipped", "=x|35=0|", {{35, "0"}}},
        ParseCase{"oversizedTagSkipped", "99999999999=x|35=0|", {{35, "0"}}},
        ParseCase{"signedTagSkipped", "-35=x|+34=7|35=0|", {{35, "0"}}},
        ParseCase{"largestTagKept", "2147483647=x|35=0|", {{2147483647, "x"}, {35, "0"}}},
        ParseCase{"tagPastIntSkipped", "2147483648=x|4294967296=y|35=0|", {{35, "0"}}},
        ParseCase{"leadingZerosRead", "0035=0|058=x|", {{35, "0"}, {58, "x"}}},
        ParseCase{"tagWithLetterSkipped", "3a=x|35=0|", {{35, "0"}}},
        // Tags of one to three digits are read apart from longer ones.
        ParseCase{"letterAfterThreeDigitsSkipped", "123a=x|12a=y|35=0|", {{35, "0"}}},
        ParseCase{"tagsOfOneToFourDigits", "1=a|22=b|333=c|4444=d|0=e|", {{1, "a"}, {22, "b"}, {333, "c"}, {4444, "d"}, {0, "e"}}},
        ParseCase{"noEqualsAtAll", "garbage|more", {}},
        ParseCase{"emptyInput", "", {}},
        // The empty field's SOH becomes part of the next tag, which is then not a number.
        ParseCase{"emptyFieldSwallowsNext", "35=0||34=5|58=x|", {{35, "0"}, {58, "x"}}},
        ParseCase{"tagsEitherSideOfTheTable", "255=a|256=b|0=c|9000=d|1=e|",
                  {{255, "a"}, {256, "b"}, {0, "c"}, {9000, "d"}, {1, "e"}}},
        ParseCase{"repeatedLargeTagKeepsLast", "9000=a|35=8|7000=b|9000=c|7000=d|",
                  {{9000, "c"}, {35, "8"}, {7000, "d"}}},
        // Values of every length around eight bytes, each ended by the SOH nearest it.
        ParseCase{"valuesAroundAWord", "58=1234567|58=12345678|1=12345678|2=123456789|3=1234567890123456|4=x",
                  {{58, "12345678"}, {1, "12345678"}, {2, "123456789"}, {3, "1234567890123456"}, {4, "x"}}},
        ParseCase{"lastValueOfAWordWithoutSoh", "35=0|58=abcdefghijk", {{35, "0"}, {58, "abcdefghijk"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the dispatcher reads first from a garbled inbound frame: MsgType empty and
// MsgSeqNum 0 whenever they are missing or unreadable, never a stale or partial value.
struct InboundCase {
    const char* name;
    std::string frame; // readable
    const char* msgType;
    uint64_t msgSeqNum;
};

class ParseGarbledFrameTest : public ::testing::TestWithParam<InboundCase> {};

TEST_P(ParseGarbledFrameTest, ReadsMsgTypeAndMsgSeqNum)
{
    const FixFields fields = parseFixFields(pipeToSoh(QByteArray::fromStdString(GetParam().frame)));
    EXPECT_EQ(fields.value(35), QByteArray(GetParam().msgType));
    // A 0 can mean a missing number, an unreadable one or a real 0. A caller that must tell them
    // apart has to look at the field itself.
    EXPECT_EQ(fixFieldUInt64(fields, 34), GetParam().msgSeqNum);
}

// One stray letter spoils the whole number: "1O" gives 0, not 1. A last field without SOH is read
// to the end of the input, so a frame cut after "34=1" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Frames, ParseGarbledFrameTest,
    ::testing::Values(
        InboundCase{"noMsgType", "8=FIX.4.4|9=10|34=5|10=000|", "", 5},
        InboundCase{"zeroMsgSeqNum", "8=FIX.4.4|9=10|35=0|34=0|10=000|", "0", 0},
        InboundCase{"noMsgSeqNum", "8=FIX.4.4|9=5|35=8|10=000|", "8", 0},
        InboundCase{"letterInMsgSeqNum", "8=FIX.4.4|9=11|35=8|34=1O|10=000|", "8", 0},
        InboundCase{"cutInsideHeader", "8=FIX.4.4|9=55|35=0|49=SERV", "0", 0},
        InboundCase{"cutInsideMsgSeqNum", "8=FIX.4.4|9=55|35=A|34=1", "A", 1},
        InboundCase{"binaryBeforeBeginString", std::string("\xFF\0", 2) + "junk|8=FIX.4.4|35=A|34=12|", "A", 12},
        InboundCase{"onlySoh", "||||", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseFixFieldsTest, AbsentTagReadsEmpty)
{
    const FixFields fields = parseFixFields(pipeToSoh(kHeartbeat));
    EXPECT_FALSE(fields.contains(58));
    EXPECT_TRUE(fields.value(58).isEmpty());
    // Tag 0 is a tag the parser accepts, so it reads empty here because the frame has none, not
    // because 0 is special.
    EXPECT_TRUE(fields.view(0).isEmpty());
}

TEST(FixFieldsTest, BuiltDirectlyLikeAParsedMessage)
{
    FixFields fields{{35, "8"}, {34, "105"}, {43, "Y"}};
    fields.set(34, "106");
    fields.set(11, "veltrane-000001");
    // Three tags from the list and the new 11: setting 34 again replaced its value instead of
    // adding a second entry.
    EXPECT_EQ(fields.size(), 4);
    EXPECT_EQ(fields.value(35), "8");
    EXPECT_EQ(fixFieldUInt64(fields, 34), 106u);
    EXPECT_EQ(fields.value(43), "Y");
    EXPECT_EQ(fields.value(11), "veltrane-000001");
    EXPECT_FALSE(fields.contains(150));
}

// Tags on both sides of the table, set and replaced, are each found with their last value.
TEST(FixFieldsTest, SetKeepsOneValuePerTagEitherSideOfTheTable)
{
    FixFields fields{{9000, "a"}, {255, "b"}, {256, "c"}};
    fields.set(255, "d");
    fields.set(9000, "e");
    // The parser skips signed tags, but set takes a negative one. It must be kept apart from the
    // table, where -1 would be an index before the start.
    fields.set(-1, "f");
    EXPECT_EQ(fields.size(), 4);
    EXPECT_EQ(fields.value(255), "d");
    EXPECT_EQ(fields.value(256), "c");
    EXPECT_EQ(fields.value(9000), "e");
    EXPECT_EQ(fields.value(-1), "f");
    EXPECT_FALSE(fields.contains(257));
}

TEST(FixFieldsTest, ParsedValuesOutliveTheFrame)
{
    FixFields fields;
    {
        QByteArray frame = pipeToSoh("35=8|11=veltrane-000042|");
        fields = parseFixFields(frame);
        // Overwrites the bytes before the frame is destroyed at the end of the block. Fields that
        // merely pointed into the frame would then show x's or freed memory.
        frame.fill('x');
    }
    EXPECT_EQ(fields.value(11), "veltrane-000042");
}

// ---------------------------------------------------------------------------------
// Numbers

struct UInt64Case {
    const char* name;
    // An absent tag and an empty value are separate cases, though both must read as 0.
    std::optional<QByteArray> value; // nullopt: tag absent
    uint64_t expected;
};

class FixFieldUInt64Test : public ::testing::TestWithParam<UInt64Case> {};

TEST_P(FixFieldUInt64Test, ReadsNumberOrZero)
{
    // Tag 35 is there so that the absent case looks for 34 in a message that does have fields.
    FixFields fields{{35, "0"}};
    if (GetParam().value)
        fields.set(34, *GetParam().value);
    EXPECT_EQ(fixFieldUInt64(fields, 34), GetParam().expected);
}

// Blanks and tabs are trimmed at the ends only, and what is left must be digits from end to end,
// so even "+5" gives 0. One past the largest value gives 0 as well and isn't clamped to the
// largest.
INSTANTIATE_TEST_SUITE_P(
    Values, FixFieldUInt64Test,
    ::testing::Values(UInt64Case{"plain", "177", 177}, UInt64Case{"blanksAround", " 42 ", 42},
                      UInt64Case{"tabsAround", "\t7\t", 7}, UInt64Case{"zero", "0", 0},
                      UInt64Case{"leadingZeros", "007", 7},
                      UInt64Case{"largest", "18446744073709551615", std::numeric_limits<uint64_t>::max()},
                      UInt64Case{"overflow", "18446744073709551616", 0}, UInt64Case{"negative", "-1", 0},
                      UInt64Case{"plusSign", "+5", 0}, UInt64Case{"fraction", "4.5", 0},
                      UInt64Case{"trailingText", "12abc", 0}, UInt64Case{"innerBlank", "1 2", 0},
                      UInt64Case{"empty", "", 0}, UInt64Case{"blanksOnly", "  ", 0},
                      UInt64Case{"absent", std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct DoubleCase {
    const char* name;
    std::optional<QByteArray> value; // nullopt: tag absent
    std::optional<double> expected;  // nullopt: unreadable
};

class FixFieldDoubleTest : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(FixFieldDoubleTest, ReadsNumberOrLeavesPlaceUntouched)
{
    FixFields fields{{35, "8"}};
    if (GetParam().value)
        fields.set(6, *GetParam().value);
    // A value that no case expects, so a place written to by mistake shows. It is kept exactly by
    // a double, as the comparison below is exact.
    constexpr double kUntouched = -777.5;
    double place = kUntouched;
    EXPECT_EQ(fixFieldDouble(fields, 6, &place), GetParam().expected.has_value());
    // When the read fails the place must still hold the marker, so a caller can put a default
    // there beforehand and ignore the result.
    EXPECT_EQ(place, GetParam().expected.value_or(kUntouched));
}

// "nan" and "inf" are refused although many number readers accept them, and so is 1e400, which
// lies beyond the largest double of about 1.8e308. A comma isn't a decimal point, whatever the
// locale.
INSTANTIATE_TEST_SUITE_P(
    Values, FixFieldDoubleTest,
    ::testing::Values(DoubleCase{"decimal", "1.25", 1.25}, DoubleCase{"integer", "4500", 4500.0},
                      DoubleCase{"blanksAround", " 2.5 ", 2.5}, DoubleCase{"negative", "-3.75", -3.75},
                      DoubleCase{"zero", "0", 0.0}, DoubleCase{"eightDecimals", "0.12345679", 0.12345679},
                      DoubleCase{"empty", "", std::nullopt}, DoubleCase{"blanksOnly", " ", std::nullopt},
                      DoubleCase{"absent", std::nullopt, std::nullopt},
                      DoubleCase{"text", "abc", std::nullopt}, DoubleCase{"trailingText", "1.5x", std::nullopt},
                      DoubleCase{"commaDecimal", "1,5", std::nullopt}, DoubleCase{"nan", "nan", std::nullopt},
                      DoubleCase{"infinity", "inf", std::nullopt}, DoubleCase{"overflow", "1e400", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// SendingTime

TEST(FixSendingTimeTest, IsCurrentUtcWithMilliseconds)
{
    // The stamp is taken between two readings of the same wall clock, so the test relies on the
    // clock not being set back while it runs.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QByteArray stamp = fixSendingTime();
    const QDateTime after = QDateTime::currentDateTimeUtc();

    // Checks the form on its own, anchored at both ends, so that a missing leading zero or a
    // fraction that isn't three digits fails here and not in the date parsing below.
    static const QRegularExpression form(QStringLiteral(R"(^\d{8}-\d\d:\d\d:\d\d\.\d{3}$)"));
    ASSERT_TRUE(form.match(QString::fromUtf8(stamp)).hasMatch()) << stamp.toStdString();
    QDateTime stamped = QDateTime::fromString(QString::fromUtf8(stamp), QStringLiteral("yyyyMMdd-HH:mm:ss.zzz"));
    // fromString gives local time. This relabels the same clock reading as UTC without shifting
    // it; without it the bounds below would be off by the machine's UTC offset.
    stamped.setTimeSpec(Qt::UTC);
    EXPECT_GE(stamped, before.addMSecs(-1));
    EXPECT_LE(stamped, after);
}

} // namespace
} // namespace veltrane
