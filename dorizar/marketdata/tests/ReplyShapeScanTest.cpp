/*
 * Checks a quick scan of a JSON reply that answers whether a named top-level array surely has an
 * element, without building a document. Its yes must be right, while its no only means "not sure",
 * so the tests compare it with a full Qt parse. Hand-written bodies probe the grammar and its
 * edges, nested arrays probe the depth limit, and a document written by Qt shows that ordinary
 * output is settled by the scan.
 */
#include "marketdata/ReplyShapeScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string_view>

namespace veltrane {
namespace {

// The reference answer. A missing key yields an undefined value, for which isArray is false, so it
// needs no check of its own.
bool fullParseHasNonEmptyEntries(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue value = document.object().value(QLatin1StringView("entries"));
    return value.isArray() && !value.toArray().isEmpty();
}

// The scan may only say yes where the full parse says yes; "not sure" falls back to it.
TEST(ReplyShapeScanTest, AcceptsOnlyWhatTheFullParseAccepts)
{
    const struct {
        std::string_view body;
        bool scanSure;
    } cases[] = {
        {R"({"entries":[{"strike":5000}]})", true},
        {" \r\n\t{ \"entries\" : [ 1 ] , \"x\" : null } \n", true},
        {R"({"a":{"b":[true,false,null,"s\"\\\/\b\f\n\r\t"]},"entries":[-0.5e+10,0,1E-3,-12]})", true},
        {R"({"entries":[1],"underlying":"SPY","last_updated_ms":1781000000000})", true},
        {R"({"entries":[]})", false},
        {R"({"entries":[ ]})", false},
        {R"({"entries":{}})", false},
        {R"({"entries":"[1]"})", false},
        {R"({"other":[1]})", false},
        {R"({})", false},
        {R"([{"entries":[1]}])", false},
        {R"({"entries":[1]} x)", false},
        {R"({"entries":[1],})", false},
        {R"({"entries":[1,]})", false},
        {R"({"entries":[01]})", false},
        {R"({"entries":[1.]})", false},
        {R"({"entries":[.5]})", false},
        {R"({"entries":[1e]})", false},
        {R"({"entries":[-]})", false},
        {R"({"entries":[1e400]})", false},
        {R"({"entries":[tru]})", false},
        {std::string_view("{\"entries\":[1]}\0", 16), false},
        {R"({"entries":[1]})" "}", false},
        {R"({"entries":[1],"entries":[]})", false},
        {R"({"entries":[],"entries":[1]})", false},
        {R"({"entr\u0069es":[1]})", false},
        {R"({"entries":["caf\u00e9"]})", false},
        {"{\"entries\":[\"caf\xc3\xa9\"]}", false},
        {"{\"entries\":[\"\xff\"]}", false},
        {"{\"entries\":[\"a\tb\"]}", false},
        {R"({"entries":["\x"]})", false},
        {R"({"entries":[1]})", true},
        {"\xef\xbb\xbf{\"entries\":[1]}", false},
        {R"({"entries":[1)", false},
        {R"({"entries")", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The size is passed explicitly so that the body ending in a NUL keeps it: 15 characters
        // of JSON plus the NUL make 16. Built from the pointer alone, it would stop at the NUL and
        // become an accepted body.
        const QByteArray body(c.body.data(), static_cast<qsizetype>(c.body.size()));
        const bool sure = replySurelyHasNonEmptyArray(body, QLatin1StringView("entries"));
        EXPECT_EQ(sure, c.scanSure) << body.constData();
        // Checked in this direction only, since a scan that is unsure may still meet a full parse
        // that says yes, as with the escaped key.
        if (sure) {
            EXPECT_TRUE(fullParseHasNonEmptyEntries(body)) << body.constData();
        }
    }
}

TEST(ReplyShapeScanTest, LeavesDeepNestingToTheFullParse)
{
    // The enclosing object counts as a level: 63 arrays make 64 levels and pass, 64 arrays make 65
    // and are left to the full parse, which still accepts them.
    const QByteArray nested = QByteArray(63, '[') + "1" + QByteArray(63, ']');
    EXPECT_TRUE(replySurelyHasNonEmptyArray("{\"entries\":" + nested + "}", QLatin1StringView("entries")));
    const QByteArray deeper = QByteArray(64, '[') + "1" + QByteArray(64, ']');
    EXPECT_FALSE(replySurelyHasNonEmptyArray("{\"entries\":" + deeper + "}", QLatin1StringView("entries")));
    EXPECT_TRUE(fullParseHasNonEmptyEntries("{\"entries\":" + deeper + "}"));
}

TEST(ReplyShapeScanTest, SettlesAWriterMadeChain)
{
    QJsonArray entries;
    // The values vary how numbers are written: halves, long fractions from 1/3 on, integers near
    // 1e15 and tiny negatives.
    for (int i = 0; i < 50; ++i)
        entries.append(QJsonObject{{"strike", 500.0 + i * 0.5}, {"call_bid", 1.0 / (i + 3)}, {"call_oi", 1e15 + i},
                                   {"put_iv", -1.25e-7 * i}, {"name", QStringLiteral("K %1").arg(i)}});
    const QByteArray body =
        QJsonDocument(QJsonObject{{"underlying", "SPY"}, {"entries", entries}}).toJson(QJsonDocument::Indented);
    EXPECT_TRUE(replySurelyHasNonEmptyArray(body, QLatin1StringView("entries")));
    EXPECT_TRUE(replySurelyHasNonEmptyArray(body, QLatin1StringView("entries")) == fullParseHasNonEmptyEntries(body));
}

} // namespace
} // namespace veltrane
