/*
 * Holds the quick scan of a trade frame to the result of a full JSON parse. The scan may decline a
 * frame by returning nothing, but whatever it accepts must be a trade to the document reader too,
 * with the same texts and bit-identical numbers. Two tables fix which frames are taken and which
 * are declined, with rows on both sides of the numeric limits. A seeded generator then mixes
 * valid, odd and broken frames, and each one goes through both readers.
 */
#include "marketdata/StreamMessage.h"
#include "marketdata/TradeFrameScan.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>

namespace veltrane {
namespace {

// What the document reader makes of a frame that the stream takes as a trade; nothing for
// any other frame.
std::optional<TradeFrameText> readByDocument(const QString& frame) {
    const QJsonDocument document = QJsonDocument::fromJson(frame.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The channel is tested as well as the message kind. A channel that is not text converts to an
    // empty string, fails the prefix test and yields nothing.
    if (classifyStreamMessage(object) != StreamMessageKind::Trades
        || !object.value(QLatin1String("channel")).toString().startsWith(QLatin1String("trades:")))
        return std::nullopt;
    return tradeFrameText(object.value(QLatin1String("data")).toObject());
}

// Text and the exact bits of both numbers.
::testing::AssertionResult sameFields(const TradeFrameFields& scanned, const TradeFrameFields& read) {
    if (scanned.symbol != read.symbol || scanned.side != read.side || scanned.timestamp != read.timestamp)
        return ::testing::AssertionFailure() << "texts differ: " << scanned.symbol.toString().toStdString() << " / "
                                             << read.symbol.toString().toStdString();
    // Comparing bits is stricter than ==, which treats 0.0 and -0.0 as equal. It also shows a
    // difference in the last place that the printed message may round away.
    if (std::bit_cast<uint64_t>(scanned.price) != std::bit_cast<uint64_t>(read.price)
        || std::bit_cast<uint64_t>(scanned.size) != std::bit_cast<uint64_t>(read.size))
        return ::testing::AssertionFailure() << "numbers differ: " << scanned.price << " " << read.price << " "
                                             << scanned.size << " " << read.size;
    return ::testing::AssertionSuccess();
}

// One frame and what must be read from it. A field that is absent or of the wrong type is expected
// as empty text or 0.
struct TakenCase {
    const char* name;
    const char* frame;
    const char* symbol;
    const char* side;
    const char* timestamp;
    double price;
    double size;
};

TEST(TradeFrameScanTest, TakesTradeFramesInEveryLayoutAndReadsWhatTheDocumentReads) {
    // Whole numbers up to 2^53 and powers of ten up to 10^22 are exact doubles, so dividing one by
    // the other rounds only once and gives the nearest double. The rows two_to_53 and
    // twenty_two_places sit on these limits; sixteen_places, with the digits 1234567890123456,
    // lies inside the first.
    const TakenCase cases[] = {
        {"compact",
         R"({"channel":"trades:ES","data":{"symbol":"ES","price":5000.25,"size":2,"side":"buy","timestamp":"2026-09-30T18:26:21.129Z"}})",
         "ES", "buy", "2026-09-30T18:26:21.129Z", 5000.25, 2},
        {"spaced", " {\r\n\t\"channel\" : \"trades:NQ\" ,\n \"data\" : { \"symbol\" : \"NQ\" , \"price\" : 21001.5 } } \n",
         "NQ", "", "", 21001.5, 0},
        {"data_first", R"({"data":{"side":"sell","symbol":"CL","price":71},"channel":"trades:CL"})", "CL", "sell", "",
         71, 0},
        {"plain_extra_members",
         R"({"type":"trade","seq":12,"ok":true,"gap":null,"channel":"trades:GC","data":{"venue":"x","symbol":"GC","n":-4.5,"price":2400.1,"f":false}})",
         "GC", "", "", 2400.1, 0},
        {"empty_data", R"({"channel":"trades:ES","data":{}})", "", "", "", 0, 0},
        {"other_types_read_empty_or_zero",
         R"({"channel":"trades:ES","data":{"symbol":12,"price":"5000","size":true,"side":null,"timestamp":1790792781}})", "",
         "", "", 0, 0},
        {"negative_and_fraction_zero", R"({"channel":"trades:ES","data":{"price":-1.5,"size":0.0}})", "", "", "", -1.5, 0},
        {"two_to_53", R"({"channel":"trades:ES","data":{"size":9007199254740992}})", "", "", "", 0,
         9007199254740992.0},
        {"twenty_two_places", R"({"channel":"trades:ES","data":{"price":0.0000000000000000000001}})", "", "", "", 1e-22,
         0},
        {"sixteen_places", R"({"channel":"trades:ES","data":{"price":0.1234567890123456}})", "", "", "",
         0.1234567890123456, 0},
        {"channel_prefix_only", R"({"channel":"trades:","data":{"symbol":"ES"}})", "ES", "", "", 0, 0},
    };
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString frame = QString::fromUtf8(c.frame);
        const std::optional<TradeFrameFields> scanned = scanTradeFrame(frame);
        // Stops this test before the empty result would be dereferenced below.
        ASSERT_TRUE(scanned.has_value());
        EXPECT_EQ(scanned->symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(scanned->side, QString::fromLatin1(c.side));
        EXPECT_EQ(scanned->timestamp, QString::fromLatin1(c.timestamp));
        EXPECT_EQ(scanned->price, c.price);
        EXPECT_EQ(scanned->size, c.size);
        // The table states the expected fields by hand; this second reading also ties them to the
        // document reader, so the two cannot drift apart unnoticed.
        const std::optional<TradeFrameText> read = readByDocument(frame);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(sameFields(*scanned, read->view()));
    }
}

// Whatever the document reader might read otherwise, or is not a trade, is left to it.
TEST(TradeFrameScanTest, LeavesEveryOtherFrameToTheDocumentReader) {
    // Each row has one reason to be declined. Repeated members are ambiguous, since two readers
    // may keep different ones, and escapes would need decoding. 9007199254740993 is one past 2^53
    // and has no double of its own, and twenty-three decimal places go past 10^22. Minus zero is
    // declined in both forms because its sign shows only in the bits. Broken JSON, such as a
    // leading zero or a trailing comma, is declined too.
    const struct {
        const char* name;
        const char* frame;
    } cases[] = {
        {"depth", R"({"channel":"depth:ES","data":{"symbol":"ES","bids":[[5000,1]]}})"},
        {"system", R"({"channel":"_system","event":"session_expired"})"},
        {"no_channel", R"({"data":{"symbol":"ES","price":5000.25}})"},
        {"channel_not_text", R"({"channel":7,"data":{"symbol":"ES"}})"},
        {"channel_twice", R"({"channel":"trades:ES","channel":"depth:ES","data":{"symbol":"ES"}})"},
        {"no_data", R"({"channel":"trades:ES"})"},
        {"data_not_object", R"({"channel":"trades:ES","data":"ES"})"},
        {"data_twice", R"({"channel":"trades:ES","data":{"symbol":"ES"},"data":{"symbol":"NQ"}})"},
        {"price_twice", R"({"channel":"trades:ES","data":{"price":1,"price":2}})"},
        {"symbol_twice", R"({"channel":"trades:ES","data":{"symbol":"ES","symbol":"NQ"}})"},
        {"escaped_symbol", R"({"channel":"trades:ES","data":{"symbol":"E\u0053"}})"},
        {"escaped_key", R"({"channel":"trades:ES","data":{"pric\u0065":5000}})"},
        {"non_ascii_symbol", "{\"channel\":\"trades:ES\",\"data\":{\"symbol\":\"\xC3\xA9S\"}}"},
        {"control_byte", "{\"channel\":\"trades:ES\",\"data\":{\"symbol\":\"E\tS\"}}"},
        {"nested_member", R"({"channel":"trades:ES","meta":{"a":1},"data":{"symbol":"ES"}})"},
        {"nested_data_member", R"({"channel":"trades:ES","data":{"symbol":"ES","tags":["a"]}})"},
        {"exponent", R"({"channel":"trades:ES","data":{"price":5e3}})"},
        {"twenty_digits", R"({"channel":"trades:ES","data":{"size":12345678901234567890}})"},
        {"nineteen_digits_past_two_to_53", R"({"channel":"trades:ES","data":{"price":0.1234567890123456789}})"},
        {"past_two_to_53", R"({"channel":"trades:ES","data":{"size":9007199254740993}})"},
        {"twenty_three_places", R"({"channel":"trades:ES","data":{"price":0.00000000000000000000001}})"},
        {"integer_minus_zero", R"({"channel":"trades:ES","data":{"size":-0}})"},
        {"fraction_minus_zero", R"({"channel":"trades:ES","data":{"size":-0.0}})"},
        {"leading_zero", R"({"channel":"trades:ES","data":{"price":05}})"},
        {"bare_point", R"({"channel":"trades:ES","data":{"price":5.}})"},
        {"trailing_comma", R"({"channel":"trades:ES","data":{"symbol":"ES",}})"},
        {"trailing_bytes", R"({"channel":"trades:ES","data":{"symbol":"ES"}}x)"},
        {"cut_short", R"({"channel":"trades:ES","data":{"symbol":"ES")"},
        {"misspelt_literal", R"({"channel":"trades:ES","ok":tru,"data":{}})"},
        {"array", R"([{"channel":"trades:ES","data":{}}])"},
        {"empty_object", "{}"},
        {"empty", ""},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(scanTradeFrame(QString::fromUtf8(c.frame)).has_value()) << c.name;
}

// Pieces a seeded frame is put together from: the usual members in any order, spacing,
// numbers of every length and form, texts with and without escapes, extra and repeated
// members, nested values and frames of other channels.
class SeededFrames {
public:
    // A fixed seed gives the engine the same sequence in each run, so a failing frame comes up
    // again when the same build is repeated.
    explicit SeededFrames(uint64_t seed) : random_(seed) {}

    QString next() {
        QStringList data;
        // Draws 0 to 6 members. Keys are drawn independently, so the same key can occur twice in
        // one object.
        const int memberCount = pick(7);
        for (int i = 0; i < memberCount; ++i)
            data << member(dataKey(), value());
        QStringList top;
        top << member(QStringLiteral("\"channel\""), channel()) << member(QStringLiteral("\"data\""), object(data));
        if (pick(4) == 0)
            top << member(QStringLiteral("\"type\""), value());
        // With two members this puts data before channel. With a type member it gives type, data,
        // channel.
        if (pick(2) == 0)
            std::swap(top.front(), top.back());
        return space() + object(top) + space();
    }

private:
    // Gives 0 to count - 1, so count must be above zero. The remainder is taken on the unsigned
    // 64-bit value before narrowing, which keeps the result from turning negative.
    int pick(int count) { return static_cast<int>(random_() % static_cast<uint64_t>(count)); }

    QString space() {
        static const char* const kSpaces[] = {"", "", "", " ", "\n", "\t ", "\r\n"};
        return QString::fromLatin1(kSpaces[pick(7)]);
    }
    QString member(const QString& key, const QString& value) { return space() + key + space() + u':' + space() + value; }
    // The separator is built once per call, so all commas of one object have the same space before
    // them; the space after each comes from the member itself. An empty list gives a valid empty
    // object.
    QString object(const QStringList& members) { return u'{' + members.join(space() + u',') + space() + u'}'; }

    QString dataKey() {
        // The escaped key decodes to price, so the document reader sees a price where the raw text
        // differs. The capitalised one is a different key, as JSON names are case-sensitive.
        static const char* const kKeys[] = {"\"symbol\"", "\"price\"", "\"size\"", "\"side\"", "\"timestamp\"",
                                            "\"venue\"", "\"pric\\u0065\"", "\"Price\""};
        return QString::fromLatin1(kKeys[pick(8)]);
    }

    QString channel() {
        static const char* const kChannels[] = {"\"trades:ES\"", "\"trades:NQ\"", "\"trades:\"", "\"depth:ES\"",
                                                "\"trades:E\\u0053\"", "5"};
        // Five draws in eight take the first entry outright and the rest choose among all six, so
        // trades:ES comes up 11 times in 16. This keeps trade frames common enough to compare.
        return QString::fromLatin1(kChannels[pick(8) < 5 ? 0 : pick(6)]);
    }

    QString number() {
        QString text = pick(5) == 0 ? QStringLiteral("-") : QString();
        // Draws of 0 and 1 both end in a single digit, since the first digit is always written; 21
        // gives twenty-one. A first digit of 0 followed by more, as in 037, is not valid JSON and
        // tests rejection.
        const int wholeDigits = pick(22);
        text += pick(6) == 0 ? QStringLiteral("0") : QString::number(1 + pick(9));
        for (int i = 0; i < wholeDigits - 1; ++i)
            text += QChar(u'0' + pick(10));
        if (pick(2) == 0) {
            text += u'.';
            // Gives 1 to 25 places, on both sides of the limit of 22. Zeros are favoured, at 2
            // digits in 5, so long runs of them occur.
            const int places = 1 + pick(25);
            for (int i = 0; i < places; ++i)
                text += QChar(u'0' + (pick(3) == 0 ? 0 : pick(10)));
        }
        if (pick(12) == 0)
            text += QStringLiteral("e") + QString::number(pick(40) - 20);
        return text;
    }

    QString value() {
        // Half of the draws reach the default and give a number. The value is chosen without
        // regard to its key, so a price may be text and a symbol a number or an array.
        switch (pick(10)) {
        case 0: return QStringLiteral("\"buy\"");
        case 1: return QStringLiteral("\"sell\"");
        case 2: return QStringLiteral("\"2026-09-30T18:26:21.%1Z\"").arg(pick(1000), 3, 10, QLatin1Char('0'));
        case 3: {
            static const char* const kTexts[] = {"\"ES\"", "\"\"", "\"E\\\"S\"", "\"\\u00e9\"", "\"caf\xC3\xA9\"",
                                                 "\"ESZ6 with a long name past twenty three\""};
            return QString::fromUtf8(kTexts[pick(6)]);
        }
        case 4: {
            static const char* const kLiterals[] = {"true", "false", "null", "[]", "{\"a\":1}", "[1,2]"};
            return QString::fromLatin1(kLiterals[pick(6)]);
        }
        default: return number();
        }
    }

    std::mt19937_64 random_;
};

TEST(TradeFrameScanTest, SeededFramesReadTheSameAsThroughTheDocument) {
    SeededFrames frames(20260930);
    int taken = 0;
    int trades = 0;
    for (int i = 0; i < 40000; ++i) {
        const QString frame = frames.next();
        const std::optional<TradeFrameFields> scanned = scanTradeFrame(frame);
        const std::optional<TradeFrameText> read = readByDocument(frame);
        trades += read.has_value();
        // Declining is allowed for any frame, so only accepted ones are compared. The document
        // reading is made earlier so that trades counts the declined ones as well.
        if (!scanned)
            continue;
        ++taken;
        ASSERT_TRUE(read.has_value()) << frame.toStdString();
        ASSERT_TRUE(sameFields(*scanned, read->view())) << frame.toStdString();
    }
    // Most trade frames are the plain kind and take the scan.
    EXPECT_GT(taken, trades / 4);
    // At least one frame in ten must be taken. A scan that declined nearly everything would
    // otherwise pass with hardly any comparison made.
    EXPECT_GT(taken, 4000);
}

}  // namespace
}  // namespace veltrane
