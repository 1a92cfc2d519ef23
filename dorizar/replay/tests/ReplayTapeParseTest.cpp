/*
 * Feeds hand-made JSON to the static parsers of ReplayFeed and checks what they keep, drop or
 * refuse. parseTicks returns a tape with an ok flag and an error text, while parseBookDocument
 * returns an empty optional for a refused document. The helpers build documents from doubles, so
 * that fractional and out-of-range values can be passed in; cases that a JSON writer would not
 * produce are written as raw bytes. No feed object or event loop is involved.
 */
#include "replay/ReplayFeed.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QByteArray tapeBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The bounds are in milliseconds and go in unchecked, so a case can pass zero, fractions or a
// reversed window.
QJsonObject tapeWindow(double fromMs, double toMs, const QJsonArray& ticks = {})
{
    return {{QStringLiteral("from"), fromMs}, {QStringLiteral("to"), toMs}, {QStringLiteral("ticks"), ticks}};
}

// The time is in microseconds, unlike the window's bounds. Without a side the key is left out
// altogether, which gives the "missing" case its input.
QJsonObject tapePrint(double tUs, double price, double size = 1.0, const QJsonValue& side = QJsonValue::Undefined)
{
    QJsonObject print{{QStringLiteral("t"), tUs}, {QStringLiteral("p"), price}, {QStringLiteral("s"), size}};
    if (!side.isUndefined())
        print.insert(QStringLiteral("side"), side);
    return print;
}

TEST(ReplayTapeParse, RefusalsComeInTheirOrder)
{
    struct Case {
        const char* name;
        QByteArray body;
        const char* message;
    };
    // A document with two possible answers shows which check comes first: the window here is
    // valid, so the error field alone has to refuse it.
    QJsonObject errorWithWindow = tapeWindow(1000, 2000);
    errorWithWindow.insert(QStringLiteral("error"), QStringLiteral("no data"));
    // The window is invalid as well, yet the expected message is the error's: the error field is
    // looked at before the window. A value that is not a string still refuses the tape, with empty
    // text after the prefix.
    QJsonObject nonStringError = tapeWindow(0, 0);
    nonStringError.insert(QStringLiteral("error"), 42);
    // Broken syntax is refused as malformed even where a usable window was already read, as with
    // the trailing garbage. The 5000 nested arrays sit under a key the parser has no use for and
    // are skipped, so that document fails on its window instead. The NUL case gives its length of
    // 9 because a plain literal would end at the NUL.
    const Case cases[] = {
        {"not json", "{\"from\":", "replay: malformed payload"},
        {"empty body", "", "replay: malformed payload"},
        {"top-level array", "[1,2]", "replay: malformed payload"},
        {"error beside a valid window", tapeBody(errorWithWindow), "replay: no data"},
        {"error that is not a string", tapeBody(nonStringError), "replay: "},
        {"from 0", tapeBody(tapeWindow(0, 2000)), "replay: payload missing window"},
        {"from missing", R"({"to":2000,"ticks":[]})", "replay: payload missing window"},
        {"from equal to to", tapeBody(tapeWindow(2000, 2000)), "replay: payload missing window"},
        {"from after to", tapeBody(tapeWindow(3000, 2000)), "replay: payload missing window"},
        {"window as strings", R"({"from":"1000","to":"2000"})", "replay: payload missing window"},
        {"trailing garbage", R"({"from":1000,"to":2000} x)", "replay: malformed payload"},
        {"bad escape", R"({"from":1000,"to":2000,"error\q":1})", "replay: malformed payload"},
        {"escape of a NUL byte", QByteArray("{\"a\\\0\":1}", 9), "replay: malformed payload"},
        {"leading zero", R"({"from":01000,"to":2000})", "replay: malformed payload"},
        {"unclosed array", R"({"from":1000,"to":2000,"ticks":[{"t":1}})", "replay: malformed payload"},
        {"deep nesting skipped", "{\"x\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + ",\"from\":0}",
         "replay: payload missing window"},
    };
    for (const Case& c : cases) {
        const ReplayFeed::ParsedTape tape = ReplayFeed::parseTicks(QStringLiteral("ES"), c.body);
        EXPECT_FALSE(tape.ok) << c.name;
        EXPECT_EQ(tape.error, QString::fromUtf8(c.message)) << c.name;
        // A refused tape carries no prints, so a caller cannot pick up half a tape.
        EXPECT_TRUE(tape.ticks.isEmpty()) << c.name;
    }
}

TEST(ReplayTapeParse, PrintsOutsideTheRulesAreDroppedSilently)
{
    // Window 1000..2000 ms: prints from 1000000 µs inclusive to 2000000 µs exclusive.
    const QJsonArray ticks{
        tapePrint(1000000, 10.0),     // at the window start: kept
        tapePrint(999999, 10.0),      // before the window
        tapePrint(1100000, 0.0),      // price 0
        tapePrint(1100000, -1.0),     // negative price
        tapePrint(1100000, 10.0, -2), // negative size
        tapePrint(1200000, 11.0, 0),  // size 0: kept
        tapePrint(1150000, 12.0),     // earlier than the last kept print
        tapePrint(1200000, 13.0),     // the same time as the last kept print: kept
        tapePrint(1300500.9, 14.0),   // fractional µs: truncated, kept
        tapePrint(2000000, 15.0),     // at the window end: dropped
        tapePrint(1999999, 16.0),     // last µs of the window: kept
    };
    // The bounds are truncated to 1000 and 2000 before prints are compared with them. With 1000.7
    // kept as it is, the print at 1000000 µs would fall before the window; with 2000.2, the one at
    // 2000000 µs would fall inside.
    QJsonObject document = tapeWindow(1000.7, 2000.2, ticks);
    document.insert(QStringLiteral("count"), 11);
    QByteArray body = tapeBody(document);
    // JSON has no NaN; an overflowing literal is the way a non-finite number arrives.
    body.replace("]}", ",{\"t\":1999999,\"p\":1e999,\"s\":1},{\"t\":\"x\",\"p\":17,\"s\":1}]}");
    const ReplayFeed::ParsedTape tape = ReplayFeed::parseTicks(QStringLiteral("ES"), body);
    ASSERT_TRUE(tape.ok) << qPrintable(tape.error);
    EXPECT_EQ(tape.fromMs, 1000);
    EXPECT_EQ(tape.toMs, 2000);
    struct Kept {
        qint64 tUs;
        double price;
        double size;
    };
    // Prints of equal time keep the order of the document, 11.0 before 13.0; nothing is sorted,
    // and the print at 1150000 is dropped rather than moved forward.
    const Kept kept[] = {{1000000, 10.0, 1.0}, {1200000, 11.0, 0.0}, {1200000, 13.0, 1.0},
                         {1300500, 14.0, 1.0}, {1999999, 16.0, 1.0}};
    // Stops the test on a wrong count, before the loop indexes past the end of the list.
    ASSERT_EQ(tape.ticks.size(), qsizetype(std::size(kept)));
    for (size_t i = 0; i < std::size(kept); ++i) {
        EXPECT_EQ(tape.ticks[qsizetype(i)].tUs, kept[i].tUs) << i;
        EXPECT_EQ(tape.ticks[qsizetype(i)].price, kept[i].price) << i;
        EXPECT_EQ(tape.ticks[qsizetype(i)].size, kept[i].size) << i;
    }
}

TEST(ReplayTapeParse, OnlyALowerCaseSMakesASellPrint)
{
    struct Case {
        const char* name;
        QJsonValue side;
        bool isBuy;
    };
    // The match is exact, in case and length; whatever else the side holds, or its absence, makes
    // a buy, and the print is kept.
    const Case cases[] = {{"s", QStringLiteral("s"), false},   {"S", QStringLiteral("S"), true},
                          {"sell", QStringLiteral("sell"), true}, {"b", QStringLiteral("b"), true},
                          {"missing", QJsonValue::Undefined, true}, {"number", 1, true}};
    for (const Case& c : cases) {
        const QJsonObject document = tapeWindow(1000, 2000, QJsonArray{tapePrint(1500000, 10.0, 1.0, c.side)});
        const ReplayFeed::ParsedTape tape = ReplayFeed::parseTicks(QStringLiteral("ES"), tapeBody(document));
        ASSERT_EQ(tape.ticks.size(), 1) << c.name;
        EXPECT_EQ(tape.ticks.front().isBuy, c.isBuy) << c.name;
    }
}

TEST(ReplayTapeParse, TwoHundredPrintsInsideADeclaredWindow)
{
    QJsonArray ticks;
    for (int i = 0; i < 200; ++i)
        ticks.append(tapePrint(1781100000000000.0 + i * 20000.0, 5000.0 + 0.25 * (i % 8), 1 + i % 3,
                               i % 2 ? QStringLiteral("s") : QStringLiteral("b")));
    // The window reaches 50 ms before the first print and 50 ms past the last, which is at
    // 1781100003980, so the bounds drop nothing.
    const QJsonObject document = tapeWindow(1781099999950.0, 1781100004030.0, ticks);
    const ReplayFeed::ParsedTape tape = ReplayFeed::parseTicks(QStringLiteral("ES"), tapeBody(document));
    ASSERT_TRUE(tape.ok);
    EXPECT_EQ(tape.ticks.size(), 200);
    // The document has neither flag, and a missing one reads as false.
    EXPECT_FALSE(tape.truncated);
    EXPECT_FALSE(tape.clamped);
    EXPECT_EQ(tape.ticks.last().tUs, 1781100000000000 + 199 * 20000);
    EXPECT_FALSE(tape.ticks[1].isBuy);
}

TEST(ReplayTapeParse, TruncatedAndClampedFlagsAreRead)
{
    // The list of prints is empty and the tape is still ok: a window without prints is a valid
    // answer.
    QJsonObject document = tapeWindow(1000, 2000);
    document.insert(QStringLiteral("truncated"), true);
    document.insert(QStringLiteral("clamped"), true);
    const ReplayFeed::ParsedTape tape = ReplayFeed::parseTicks(QStringLiteral("ES"), tapeBody(document));
    ASSERT_TRUE(tape.ok);
    EXPECT_TRUE(tape.truncated);
    EXPECT_TRUE(tape.clamped);
}

// Bids step down from 100 and asks up from 101, so the sides never cross. The time is in
// milliseconds, unlike that of a print, and a level count of 0 gives an empty array, not a missing
// key.
QJsonObject bookSnapshot(double tMs, int bidLevels, int askLevels)
{
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < bidLevels; ++i)
        bids.append(QJsonObject{{QStringLiteral("price"), 100.0 - i}, {QStringLiteral("size"), 5}});
    for (int i = 0; i < askLevels; ++i)
        asks.append(QJsonObject{{QStringLiteral("price"), 101.0 + i}, {QStringLiteral("size"), 7}});
    return {{QStringLiteral("t"), tMs}, {QStringLiteral("bids"), bids}, {QStringLiteral("asks"), asks}};
}

TEST(ReplayBookParse, RefusedDocumentsGiveNoBook)
{
    // An error field refuses the document even beside a snapshots list. The result is then no book
    // at all, which differs from a book without snapshots.
    const QByteArray bodies[] = {"", "nope", "[]", R"({"error":"no book","snapshots":[]})", R"({"error":null})"};
    for (const QByteArray& body : bodies)
        EXPECT_FALSE(ReplayFeed::parseBookDocument(QStringLiteral("ES"), body).has_value()) << body.constData();
}

TEST(ReplayBookParse, SkipsEmptyZeroAndBackwardSnapshotsKeepsEqualTimes)
{
    const QJsonArray snapshots{
        bookSnapshot(0, 2, 2),       // time 0
        bookSnapshot(5000, 0, 0),    // both sides empty
        bookSnapshot(5000, 2, 0),    // kept
        bookSnapshot(4000, 2, 2),    // before the last stored
        bookSnapshot(5000, 0, 3),    // equal time: kept
        bookSnapshot(6000.9, 1, 1),  // truncated to 6000, kept
    };
    const QJsonObject document{{QStringLiteral("snapshots"), snapshots}, {QStringLiteral("truncated"), true}};
    // The symbol goes in as lower case here; the payload checked below carries it in upper case.
    const std::optional<ReplayFeed::ParsedBook> book =
        ReplayFeed::parseBookDocument(QStringLiteral("es"), QJsonDocument(document).toJson());
    ASSERT_TRUE(book.has_value());
    EXPECT_TRUE(book->truncated);
    ASSERT_EQ(book->snapshots.size(), 3);
    // Times are stored in microseconds. 6000.9 ms becomes 6000000, not 6000900, so the fraction is
    // cut off before scaling.
    const qint64 times[] = {5000000, 5000000, 6000000};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(book->snapshots[i].tUs, times[i]) << i;
    // The last kept snapshot is the sixth of the input, which is why its bids are compared with
    // snapshots[5] below.
    const QJsonObject payload = book->snapshots.last().payload();
    EXPECT_EQ(payload.keys(), (QStringList{"asks", "bids", "symbol", "timestamp"}));
    EXPECT_EQ(payload.value(QStringLiteral("symbol")).toString(), QStringLiteral("ES"));
    // The payload turns the stored 6000000 µs back into milliseconds.
    EXPECT_EQ(payload.value(QStringLiteral("timestamp")).toInteger(), 6000);
    EXPECT_EQ(payload.value(QStringLiteral("bids")).toArray(), snapshots[5].toObject().value(QStringLiteral("bids")).toArray());
    // Three asks identify the second kept snapshot as the one-sided book that shares the time
    // 5000, so it neither replaced the earlier one nor was merged into it.
    EXPECT_EQ(book->snapshots[1].payload().value(QStringLiteral("asks")).toArray().size(), 3);
}

} // namespace
} // namespace veltrane
