// The chart document's shape road against the general reader: every document reads to the
// same records or fails with the same text, and the house's own layouts take the road.
#include "ChartJsonFixture.h"
#include "records/ChartJson.h"
#include "veltrane/core/json/ShapeReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <initializer_list>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veltrane::ffi {
namespace {

// What a reader made of a document: its records, or its failure text.
using Outcome = std::variant<ChartJsonRoot, std::string>;

template <class Read>
Outcome outcomeOf(Read&& read) {
    try {
        return read();
    } catch (const json::ReadError& error) {
        return std::string(error.what());
    }
}

std::string describe(const Outcome& outcome) {
    return outcome.index() == 0 ? "records" : std::get<std::string>(outcome);
}

Outcome general(std::string_view document) {
    return outcomeOf([&] { return json::read<ChartJsonRoot>(document); });
}

Outcome shaped(std::string_view document) {
    return outcomeOf([&] { return json::readShaped<ChartJsonRoot>(document); });
}

bool roadTakes(std::string_view document) {
    ChartJsonRoot root;
    return json::readInShape(document, root);
}

// `text` with the `nth` (from 0) `from` written `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to, int nth = 0) {
    std::size_t at = text.find(from);
    for (; nth > 0 && at != std::string::npos; --nth) at = text.find(from, at + 1);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The first bar's first level's price written `to`.
std::string withFirstPrice(std::string_view to) {
    const std::string document = testing::generateChartJson({.seed = 7, .barCount = 3, .levelsPerBar = 2});
    const std::size_t at = document.find("{\"p\":") + 5;
    const std::size_t end = document.find(',', at);
    return document.substr(0, at) + std::string(to) + document.substr(end);
}

const std::string& house() {
    static const std::string document = testing::generateChartJson({.seed = 7, .barCount = 3, .levelsPerBar = 2});
    return document;
}

// The document with a space after every ',' and ':' outside strings, or each value on a line
// of its own: the spaced and indented forms the benchmark reads.
std::string laidOut(std::string_view compact, std::string_view afterComma, std::string_view afterColon) {
    std::string out;
    bool inString = false;
    for (const char c : compact) {
        out += c;
        if (c == '"') inString = !inString;
        if (inString) continue;
        if (c == ',') out += afterComma;
        if (c == ':') out += afterColon;
    }
    return out;
}

// Bars holding as many levels as `counts` gives, one after another, each level's numbers
// its own so that a level left from the bar before shows.
std::string levelsCounted(std::initializer_list<int> counts) {
    std::string document = R"({"ohlc":[)";
    int bar = 0;
    for (const int count : counts) {
        if (bar++) document += ',';
        document += R"({"time":)" + std::to_string(bar) + R"(,"open":1,"high":2,"low":0.5,"close":1.25,"volume":3,"levels":[)";
        for (int level = 0; level < count; ++level) {
            if (level) document += ',';
            document += R"({"p":)" + std::to_string(bar * 10 + level) + R"(.5,"bv":)" + std::to_string(level + 1) +
                        R"(,"sv":2,"tc":)" + std::to_string(bar) + "}";
        }
        document += "]}";
    }
    return document + "]}";
}

struct ShapeCase {
    const char* name;
    std::string document;
    bool roadTakesIt;
};

std::vector<ShapeCase> shapeCases() {
    const std::string& doc = house();
    const std::string bar = R"({"time":1,"open":1,"high":2,"low":0.5,"close":1.25,"volume":3})";
    const std::string withLevel = replaced(R"({"ohlc":[)" + bar + "]}", "}]", R"(,"levels":[{"p":2,"bv":1,"sv":3,"tc":4}]}])");
    return {
        {"compact", doc, true},
        {"spaced", laidOut(doc, " ", " "), true},
        {"indented with line breaks", laidOut(doc, "\n     ", " "), true},
        {"indented with tabs and CRLF", laidOut(doc, "\r\n\t\t", "\t"), true},
        {"white space that differs from one object to the next",
         replaced(replaced(doc, ",\"bv\":", ",\"bv\":  "), ",\"sv\":", " ,\n\"sv\" :"), true},
        {"white space around the root", " \n" + doc + "\n ", true},
        {"no flow volume and no levels", R"({"symbol":"ES","ohlc":[)" + bar + "]}", true},
        {"symbol null", R"({"symbol":null,"ohlc":[)" + bar + "]}", true},
        {"symbol left out", R"({"ohlc":[)" + bar + "]}", true},
        {"symbol of other scripts", "{\"symbol\":\"\xC3\xA9\xE2\x82\xAC\",\"ohlc\":[" + bar + "]}", true},
        {"levels empty", replaced(R"({"ohlc":[)" + bar + "]}", "}]", R"(,"levels":[]}])"), true},
        {"levels empty with a space", replaced(R"({"ohlc":[)" + bar + "]}", "}]", R"(,"levels":[ ]}])"), true},
        {"no bars", R"({"symbol":"ES","ohlc":[]})", true},
        {"levels of another count bar after bar", levelsCounted({3, 1, 4, 0, 2}), true},
        {"negative price", withFirstPrice("-4499.25"), true},
        {"negative zero", withFirstPrice("-0"), true},
        {"price with an exponent", withFirstPrice("4.49925e3"), false},
        {"price with a capital exponent and a sign", withFirstPrice("44.9925E+2"), false},
        {"price of more digits than a double holds", withFirstPrice("4499.250000000000001"), false},
        {"price too large for the short form", withFirstPrice("123456789012345678"), false},
        {"more white space after a colon than the level before", replaced(doc, R"(,"bv":)", R"(,"bv":  )", 1), true},
        {"one level", withLevel, true},
        {"keys of a level in another order", replaced(withLevel, R"("p":2,"bv":1)", R"("bv":1,"p":2)"), false},
        {"keys of a bar reordered", replaced(R"({"ohlc":[)" + bar + "]}", R"("open":1,"high":2)", R"("high":2,"open":1)"),
         false},
        {"an unknown key", replaced(doc, R"("volume":)", R"("vwap":1.5,"volume":)"), false},
        {"an escape in the symbol", replaced(doc, R"("ES")", R"("E\u0053")"), false},
        {"an escaped quote in the symbol", replaced(doc, R"("ES")", R"("E\"S")"), false},
        {"a key written with an escape", replaced(doc, R"("time")", R"("t\u0069me")"), false},
        {"a bar as an array", R"({"ohlc":[[1,1,2,0.5,1.25,3,0,0,[]]]})", false},
        {"NaN for a price", withFirstPrice("NaN"), false},
        {"Infinity for a price", withFirstPrice("Infinity"), false},
        {"a price with a leading zero", withFirstPrice("04499"), false},
        {"a price with an empty fraction", withFirstPrice("4499."), false},
        {"a price with two points", withFirstPrice("4499.2.5"), false},
        {"a price with a second minus", withFirstPrice("4499-25"), false},
        {"a trade count with a fraction", replaced(doc, R"("tc":)", R"("tc":1.5,"x":)"), false},
        {"a trade count past 32 bits", replaced(doc, R"("tc":)", R"("tc":4294967296,"x":)"), false},
        {"a negative trade count", replaced(doc, R"("tc":)", R"("tc":-1,"x":)"), false},
        {"a time with a fraction", replaced(doc, R"("time":1700000000)", R"("time":1700000000.5)"), false},
        {"a required field named otherwise", replaced(doc, R"("low":)", R"("lowest":)"), false},
        {"a bar without its low", replaced(R"({"ohlc":[)" + bar + "]}", R"("low":0.5,)", ""), false},
        {"a level without its price", replaced(withLevel, R"("p":2,)", ""), false},
        {"a key twice", replaced(doc, R"("open":)", R"("time":1,"open":)"), false},
        {"a level that is empty", replaced(doc, R"("levels":[{)", R"("levels":[{},{)"), false},
        {"a trailing comma in the levels", replaced(doc, "}]}", "},]}"), false},
        {"a level's '}' left out before the next", replaced(doc, R"(},{"p":)", R"(,{"p":)"), false},
        {"a bar's '}' left out before the next", replaced(doc, R"(]},{"time":)", R"(],{"time":)"), false},
        {"a trailing comma in the bars", replaced(doc, "}]}]}", "}]},]}"), false},
        {"a raw line feed in the symbol", replaced(doc, R"("ES")", "\"E\nS\""), false},
        {"a NUL inside the document", replaced(doc, R"("bv":)", std::string("\"bv\":\0", 6)), false},
        {"text after the root", doc + " x", false},
        {"a second root", doc + doc, false},
        {"cut inside a number", doc.substr(0, doc.find("\"sv\":") + 6), false},
        {"cut before the last bracket", doc.substr(0, doc.size() - 1), false},
        {"cut after the bars", doc.substr(0, doc.size() - 1) + " ", false},
        {"empty", "", false},
        {"white space only", " \n ", false},
        {"null", "null", false},
    };
}

TEST(ChartJsonShapeTest, ReadsEveryVariantAsTheGeneralReaderDoes) {
    for (const ShapeCase& c : shapeCases()) {
        SCOPED_TRACE(c.name);
        const Outcome expected = general(c.document);
        const Outcome found = shaped(c.document);
        if (expected.index() != found.index()) {
            ADD_FAILURE() << "general: " << describe(expected) << ", shaped: " << describe(found);
            continue;
        }
        if (expected.index() == 0)
            EXPECT_TRUE(std::get<ChartJsonRoot>(expected) == std::get<ChartJsonRoot>(found));
        else
            EXPECT_EQ(std::get<std::string>(expected), std::get<std::string>(found));
    }
}

TEST(ChartJsonShapeTest, TakesTheLayoutsWritersUseAndLeavesTheRest) {
    for (const ShapeCase& c : shapeCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.roadTakesIt, roadTakes(c.document));
    }
}

// Every double of the records as its bits: -0 and 0 compare equal, and are not the same read.
std::vector<uint64_t> bitsOf(const ChartJsonRoot& root) {
    std::vector<uint64_t> bits;
    for (const ChartJsonBar& bar : root.ohlc) {
        for (const double value : {bar.open, bar.high, bar.low, bar.close, bar.volume, bar.buyVolume, bar.sellVolume})
            bits.push_back(std::bit_cast<uint64_t>(value));
        for (const ChartJsonLevel& level : bar.levels)
            for (const double value : {level.price, level.buyVolume, level.sellVolume})
                bits.push_back(std::bit_cast<uint64_t>(value));
    }
    return bits;
}

// `document` with the value of the `nth` (from 0; -1 the last) `"key":` written `to`.
std::string withValue(const std::string& document, std::string_view key, int nth, std::string_view to) {
    const std::string marker = "\"" + std::string(key) + "\":";
    std::size_t at = nth < 0 ? document.rfind(marker) : document.find(marker);
    for (int i = 0; i < nth && at != std::string::npos; ++i) at = document.find(marker, at + 1);
    at += marker.size();
    const std::size_t end = document.find_first_of(",}", at);
    return document.substr(0, at) + std::string(to) + document.substr(end);
}

// Number texts of every length the short forms meet and pass: 1 to 20 integer digits, each
// with no fraction and with fractions of 1 to 8 digits (so that the number and the byte after
// it end before, at and past eight bytes), and the forms JSON refuses or the short scan leaves
// to the general one.
std::vector<std::string> numberTexts() {
    const std::string digits = "98765432109876543210";
    std::vector<std::string> texts;
    for (std::size_t whole = 1; whole <= digits.size(); ++whole) {
        texts.push_back(digits.substr(0, whole));
        for (std::size_t fraction = 1; fraction <= 8; ++fraction)
            texts.push_back(digits.substr(0, whole) + "." + digits.substr(20 - fraction - 1, fraction));
    }
    for (const char* text : {"0", "-0", "0.0", "-0.0", "0.5", "-0.25", "00", "01", "007", "0.", "1.", ".5", "-",
                             "--1", "-1", "-4499.25", "1e2", "1E2", "1.5e1", "1.5E-1", "4499.25.", "4499..25",
                             "1234567", "12345678", "1234567.", "123456.7", "1234.5678", "0.1", "0.30000000000000004",
                             "9007199254740992", "9007199254740993", "4294967295", "4294967296", "18446744073709551616",
                             "1/2", "1:2", "4499 ", "\"1\"", "true", "null"})
        texts.emplace_back(text);
    return texts;
}

// Each number text in each kind of field, first in the document and last, the last level's
// trade count a few bytes before the document's end: the road reads the same records, to the
// bit, or fails with the same text, as the general reader.
TEST(ChartJsonShapeTest, ReadsEveryNumberAsTheGeneralReaderDoes) {
    const std::string base = testing::generateChartJson({.seed = 5, .barCount = 2, .levelsPerBar = 2});
    struct Place {
        const char* key;
        int nth;
    };
    const Place places[] = {{"p", 0}, {"p", -1}, {"bv", 0}, {"sv", -1}, {"tc", 0}, {"tc", -1}, {"time", 0}, {"close", -1}};
    for (const std::string& text : numberTexts()) {
        for (const Place& place : places) {
            const std::string document = withValue(base, place.key, place.nth, text);
            SCOPED_TRACE(std::string(place.key) + " " + std::to_string(place.nth) + ": " + text);
            const Outcome expected = general(document);
            const Outcome found = shaped(document);
            ASSERT_EQ(expected.index(), found.index()) << "general: " << describe(expected) << ", shaped: " << describe(found);
            if (expected.index() == 0) {
                EXPECT_TRUE(std::get<ChartJsonRoot>(expected) == std::get<ChartJsonRoot>(found));
                EXPECT_EQ(bitsOf(std::get<ChartJsonRoot>(expected)), bitsOf(std::get<ChartJsonRoot>(found)));
            } else {
                EXPECT_EQ(std::get<std::string>(expected), std::get<std::string>(found));
            }
        }
    }
}

// A document that ends inside or right after its last number, held in a block of exactly its
// size, so that a read past its end is one the address sanitizer reports.
TEST(ChartJsonShapeTest, RefusesADocumentCutAtItsLastNumberAsTheGeneralReaderDoes) {
    const std::string base = testing::generateChartJson({.seed = 5, .barCount = 2, .levelsPerBar = 2});
    for (const std::string& text : {std::string("7"), std::string("4499.25"), std::string("1234567"),
                                    std::string("12345678901")}) {
        const std::string document = withValue(base, "tc", -1, text);
        const std::size_t numberEnd = document.rfind(text) + text.size();
        for (std::size_t cut = numberEnd - text.size() + 1; cut <= numberEnd; ++cut) {
            const auto block = std::make_unique<char[]>(cut);
            std::memcpy(block.get(), document.data(), cut);
            const std::string_view cutDocument(block.get(), cut);
            SCOPED_TRACE(std::string(cutDocument.substr(cutDocument.size() - 12)));
            const Outcome expected = general(cutDocument);
            const Outcome found = shaped(cutDocument);
            ASSERT_EQ(expected.index(), found.index());
            if (expected.index() == 1) {
                EXPECT_EQ(std::get<std::string>(expected), std::get<std::string>(found));
            }
        }
    }
}

// Every document one edit away from the house's: a byte changed, dropped or put in, at every
// place, so each place the road checks meets a byte it must refuse or read as the general
// reader does.
TEST(ChartJsonShapeTest, ReadsEveryOneByteEditAsTheGeneralReaderDoes) {
    const std::string base = testing::generateChartJson({.seed = 11, .barCount = 2, .levelsPerBar = 2});
    const std::string spaced = laidOut(base, "\n  ", " ");
    const std::string bytes = std::string("0-.eE,:{}[]\" \n\\ax9") + std::string(1, '\0');
    int differing = 0;
    for (const std::string& document : {base, spaced}) {
        for (std::size_t at = 0; at <= document.size(); ++at) {
            std::vector<std::string> edits;
            if (at < document.size()) edits.push_back(document.substr(0, at) + document.substr(at + 1));
            for (const char byte : bytes) {
                edits.push_back(document.substr(0, at) + byte + document.substr(at));
                if (at < document.size()) edits.push_back(document.substr(0, at) + byte + document.substr(at + 1));
            }
            for (const std::string& edited : edits) {
                const Outcome expected = general(edited);
                const Outcome found = shaped(edited);
                const bool same = expected.index() == found.index() &&
                                  (expected.index() == 0
                                       ? std::get<ChartJsonRoot>(expected) == std::get<ChartJsonRoot>(found)
                                       : std::get<std::string>(expected) == std::get<std::string>(found));
                if (!same && ++differing <= 3)
                    ADD_FAILURE() << "read apart: " << edited << "\n general: " << describe(expected)
                                  << "\n shaped: " << describe(found);
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace veltrane::ffi
