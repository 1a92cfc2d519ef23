/*
 * Checks the helpers that turn venue frames into numbers, price levels and text, one pure function
 * at a time and with no session. The level tests run tables through jsonLevels and deribitLevels
 * and compare price and size pairs, while the number test fixes which odd values become 0 and
 * which NaN. The inflate tests pack their own input with zlib, so that damaged and oversized
 * frames can be made from good ones.
 */
#include "brokers/CryptoVenueJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

// Text that doesn't parse gives an empty array, so a typo in a row would look like a row without
// levels.
QJsonArray array(const char* json) { return QJsonDocument::fromJson(json).array(); }

// windowBits 15 writes a zlib header, 31 a gzip one.
QByteArray deflated(const QByteArray& plain, int windowBits)
{
    // Zeroing the struct leaves the allocator pointers null, which makes zlib use its own
    // allocator.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is the upper limit for compressing in one call, so the single deflate below has
    // room to reach Z_STREAM_END.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer was sized for the worst case; only the bytes really written belong to the frame.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray gzip(const QByteArray& plain) { return deflated(plain, 31); }
QByteArray zlib(const QByteArray& plain) { return deflated(plain, 15); }

struct NumberCase {
    const char* name;
    QJsonValue value;
    double expected;
};

TEST(CryptoVenueJsonTest, JsonNumberReadsNumbersAndNumberTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two fallbacks are kept apart. Text that is no number and values of other types give 0, while
    // non-finite values give NaN whether they come as text or as a number.
    const NumberCase cases[] = {
        {"decimal text", QJsonValue("27000.5"), 27000.5},
        {"exponent text", QJsonValue("1e-3"), 0.001},
        {"negative text", QJsonValue("-2.5"), -2.5},
        {"not a number text", QJsonValue("abc"), 0.0},
        {"comma decimal is not the C form", QJsonValue("1,5"), 0.0},
        {"empty text", QJsonValue(""), 0.0},
        {"nan text reads as NaN, which the book drops", QJsonValue("nan"), nan},
        {"inf text reads as NaN", QJsonValue("inf"), nan},
        {"infinite number reads as NaN", QJsonValue(inf), nan},
        {"plus sign", QJsonValue("+2"), 2.0},
        {"integer", QJsonValue(3), 3.0},
        {"fraction", QJsonValue(0.125), 0.125},
        {"bool", QJsonValue(true), 0.0},
        {"null", QJsonValue(QJsonValue::Null), 0.0},
        {"array", QJsonValue(QJsonArray{1}), 0.0},
    };
    for (const NumberCase& c : cases) {
        // NaN is unequal even to itself, so EXPECT_EQ could never pass for these rows.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(jsonNumber(c.value))) << c.name;
        else
            EXPECT_EQ(jsonNumber(c.value), c.expected) << c.name;
    }
}

struct LevelsCase {
    const char* name;
    const char* json;
    std::vector<std::pair<double, double>> expected;
};

// Pairs of doubles can be compared as whole vectors and are printed by the test library when they
// differ.
std::vector<std::pair<double, double>> pairs(const QList<CryptoLevel>& levels)
{
    std::vector<std::pair<double, double>> out;
    for (const CryptoLevel& level : levels)
        out.emplace_back(level.price, level.size);
    return out;
}

TEST(CryptoVenueJsonTest, JsonLevelsTakesPriceAndSizeOfEachLongEnoughArray)
{
    // A level that is too short is skipped, but one with unreadable texts is kept as {0, 0}:
    // length decides, not content.
    const LevelsCase cases[] = {
        {"extra entries ignored, short and non-array skipped", R"([["1","2","x"],["3"],5])", {{1, 2}}},
        {"order kept, numbers and texts mixed", R"([[101.5,"0.3"],["100",2]])", {{101.5, 0.3}, {100, 2}}},
        {"unreadable texts read as 0", R"([["x","y"]])", {{0, 0}}},
        {"objects skipped", R"([{"p":1,"s":2},[7,8]])", {{7, 8}}},
        {"empty", "[]", {}},
    };
    for (const LevelsCase& c : cases)
        EXPECT_EQ(pairs(jsonLevels(array(c.json))), c.expected) << c.name;
}

TEST(CryptoVenueJsonTest, DeribitLevelsReadActionPriceAmount)
{
    // The action comes first, so three entries are needed and ["change",102] is skipped. "delete"
    // forces the size to 0 even when the message states 7.
    const LevelsCase cases[] = {
        {"delete zeroes, short skipped", R"([["delete",100,0],["new",101,2.5],["change",102]])",
         {{100, 0}, {101, 2.5}}},
        {"delete ignores a stated amount", R"([["delete",100,7]])", {{100, 0}}},
        {"change keeps the amount", R"([["change","99.5","4"]])", {{99.5, 4}}},
        {"non-arrays skipped", R"([1,"new",["new",1,1]])", {{1, 1}}},
    };
    for (const LevelsCase& c : cases)
        EXPECT_EQ(pairs(deribitLevels(array(c.json))), c.expected) << c.name;
}

TEST(CryptoVenueJsonTest, CompactJsonHasNoWhiteSpaceAndSortedKeys)
{
    // The keys are given as op, args, id and come out sorted. The second check makes sure a
    // millisecond time is written as plain digits, without exponent or fraction.
    const QJsonObject object{{"op", "subscribe"}, {"args", QJsonArray{"orderbook.50.BTCUSDT", "é"}}, {"id", 1}};
    EXPECT_EQ(compactJson(object), QString::fromUtf8(R"({"args":["orderbook.50.BTCUSDT","é"],"id":1,"op":"subscribe"})"));
    EXPECT_EQ(compactJson(QJsonObject{{"pong", 1700000000000.0}}), QStringLiteral(R"({"pong":1700000000000})"));
}

TEST(CryptoVenueJsonTest, InflateFrameReadsZlibAndGzip)
{
    QByteArray big;
    // Adds up to 108890 bytes: 88890 digits and 20000 commas.
    for (int i = 0; i < 20000; ++i)
        big += QByteArray::number(i) + ',';  // several output chunks
    const QByteArray ping = R"({"ping":1700000000000})";
    EXPECT_EQ(inflateFrame(zlib(ping)), ping);
    EXPECT_EQ(inflateFrame(gzip(ping)), ping);
    EXPECT_EQ(inflateFrame(gzip(big)), big);
}

TEST(CryptoVenueJsonTest, InflateFrameGivesNothingForBrokenInput)
{
    // A gzip stream ends in a checksum and a length of four bytes each. Cutting the last four
    // leaves the data itself complete, and the result must still be empty rather than partial.
    const QByteArray complete = gzip(QByteArray(100000, 'a') + "end");
    QByteArray badHeader = complete;
    badHeader[0] = 0x00;
    QByteArray corrupted = zlib("some text that compresses to a few bytes, repeated repeated repeated");
    // Flipping bits with a non-zero mask is certain to change the byte, whatever it was.
    corrupted[corrupted.size() / 2] = char(corrupted[corrupted.size() / 2] ^ 0x5a);
    // 17 MiB of zeros packs into a few kilobytes.
    const QByteArray bomb = gzip(QByteArray(17 * 1024 * 1024, '\0'));

    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", {}},
        {"gzip cut short", complete.left(complete.size() / 2)},
        {"gzip without its trailer", complete.left(complete.size() - 4)},
        {"garbage", QByteArray("not compressed at all")},
        {"bad header", badHeader},
        {"corrupted body", corrupted},
        {"over the size cap", bomb},
    };
    for (const auto& [name, input] : cases)
        EXPECT_TRUE(inflateFrame(input).isEmpty()) << name;

    // 16777215 bytes pass and the 17825792 bytes of the row above do not, so the cap lies between
    // them; its exact place isn't tested.
    const QByteArray underCap(16 * 1024 * 1024 - 1, 'z');
    EXPECT_EQ(inflateFrame(gzip(underCap)).size(), underCap.size()) << "the cap leaves room for real frames";
}

} // namespace
} // namespace veltrane
