// Book messages of Binance, Bybit, OKX, Kraken spot, Hyperliquid, Deribit and
// Bitget fed straight to the session's handlers (no socket): what each one
// emits, and that everything else emits nothing and leaves no book behind.
#include "brokers/CryptoDepthSession.h"
#include "BrokersTestApp.h"
#include "brokers/CryptoVenueParsers.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

using broker_test::fixture;
using Handler = void (CryptoDepthSession::*)(const QJsonObject&);

// As the session hands text frames over: anything but a JSON object is an empty object.
QJsonObject message(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

// Twelve significant digits in 'g' form drop trailing zeros and rounding noise, so 37000.0 prints
// as "37000" and 0.3 as "0.3". That lets the tables state expected levels as short decimals, and a
// difference past the twelfth digit goes unseen.
QString number(double value) { return QString::number(value, 'g', 12); }

// Writes the levels in list order without sorting, so a comparison also checks the order in which
// a parse function appended them. An empty list gives an empty text.
QString levelsText(const QList<CryptoLevel>& levels)
{
    QStringList parts;
    for (const CryptoLevel& level : levels)
        parts.append(number(level.price) + QLatin1Char('x') + number(level.size));
    return parts.join(QLatin1Char(' '));
}

// The same rendering for one side of an emitted depth object. The conversions are lenient: a
// missing side reads as no levels and a missing or textual price as 0, which is why emitted() runs
// shapeProblems on the object first.
QString sideText(const QJsonArray& side)
{
    QStringList parts;
    for (const QJsonValue& level : side) {
        const QJsonObject object = level.toObject();
        parts.append(number(object.value(QLatin1String("price")).toDouble()) + QLatin1Char('x')
                     + number(object.value(QLatin1String("size")).toDouble()));
    }
    return parts.join(QLatin1Char(' '));
}

// "SYMBOL: bid bid ... | ask ask ...", each level "pricexsize" as emitted.
QString ladderText(const QString& symbol, const QJsonObject& depth)
{
    // With both sides empty the separators remain, as in "BTCUSDT:  | ". An emission of an empty
    // book therefore still gives a line of its own and can't be mistaken for no emission.
    return symbol + QLatin1String(": ") + sideText(depth.value(QLatin1String("bids")).toArray())
           + QLatin1String(" | ") + sideText(depth.value(QLatin1String("asks")).toArray());
}

// The depth object carries "bids" and "asks" only, each level "price" and "size"
// only, at most 40 a side.
QString shapeProblems(const QJsonObject& depth)
{
    // Problems are gathered rather than returned at the first one, so a failing test names them
    // together. A well-formed object gives an empty text, which emitted() compares against.
    QStringList problems;
    // QJsonObject returns its keys sorted, so "asks" has to stand before "bids" here. Comparing
    // the whole list catches an extra key as well as a missing one.
    if (depth.keys() != QStringList{QStringLiteral("asks"), QStringLiteral("bids")})
        problems.append(QStringLiteral("keys ") + depth.keys().join(QLatin1Char(',')));
    for (const char* side : {"bids", "asks"}) {
        const QJsonArray levels = depth.value(QLatin1String(side)).toArray();
        // Exactly 40 levels pass and 41 are reported. A side with fewer, or none, is fine.
        if (levels.size() > 40)
            problems.append(QStringLiteral("%1 levels of %2").arg(levels.size()).arg(QLatin1String(side)));
        for (const QJsonValue& level : levels) {
            const QJsonObject object = level.toObject();
            if (object.keys() != QStringList{QStringLiteral("price"), QStringLiteral("size")}
                || !object.value(QLatin1String("price")).isDouble() || !object.value(QLatin1String("size")).isDouble())
                problems.append(QStringLiteral("level ") + QString::fromUtf8(QJsonDocument(object).toJson(
                                                              QJsonDocument::Compact)));
        }
    }
    return problems.join(QLatin1String("; "));
}

// Pairs a session with a spy on its depth signal. The tests call a handler directly and then read
// the spy without running an event loop, so an emission counts only if it happens inside the
// handler call.
class CryptoVenueHandlersTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }

    // A new session with no books, for each case of a table.
    void fresh()
    {
        // Reached once per table row as well as from SetUp, so ensureApp has to stand being called
        // again and again.
        ensureApp();
        // The spy goes before the session it watches is replaced, so it is not left listening to a
        // destroyed object.
        spy.reset();
        session = std::make_unique<CryptoDepthSession>();
        spy = std::make_unique<QSignalSpy>(session.get(), &CryptoDepthSession::marketDepthReceived);
    }

    // Every emission so far as ladder text, after checking its shape.
    QStringList emitted() const
    {
        // Reading leaves the spy as it was, so a second call returns the same lines again, plus
        // whatever has been emitted since.
        QStringList out;
        for (const QList<QVariant>& arguments : *spy) {
            const QString symbol = arguments.at(0).toString();
            const QJsonObject depth = arguments.at(1).toJsonObject();
            // This has to be an EXPECT: the ASSERT macros return without a value and so can't be
            // used in a function that returns a list. After a shape failure the ladder is still
            // appended, and the caller's comparison goes on.
            EXPECT_EQ(shapeProblems(depth), QString()) << symbol.toStdString();
            out.append(ladderText(symbol, depth));
        }
        return out;
    }

    std::unique_ptr<CryptoDepthSession> session;
    // Declared after session and so destroyed before it, the same order fresh() keeps.
    std::unique_ptr<QSignalSpy> spy;
};

// One line per emission makes a failure print as a readable difference. The number of emissions is
// compared too, because a ladder line is never empty: it holds at least its separators.
std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// One row of the sequence table. The handler is a member pointer, so a single loop can drive the
// handlers of different venues.
struct SequenceCase {
    const char* name;
    Handler handler;
    std::vector<const char*> fixtures; // fed in this order
    QStringList expected;              // one ladder per emission, in order
};

// Feeds each row's fixtures to one session and compares the whole history of emissions. A snapshot
// followed by a second message tells amending from replacing. After the Bybit delta the asks 16611
// and 16612 from the snapshot are still there, with 16614 added behind them, so the delta was
// merged. After the second Bitget message nothing of the first ladder is left, so the book was
// replaced.
TEST_F(CryptoVenueHandlersTest, BookMessagesEmitTheSymbolsBookBestFirst)
{
    // Bids fall from 37000.1 and asks rise from 37000.2, so the best level comes first on both
    // sides. Rows that feed the same payload twice expect this ladder twice, because the handler
    // emits even when the book doesn't change.
    const QString binanceFirst =
        QStringLiteral("BTCUSDT: 37000.1x1.25 37000x0.3 36999.9x2 | 37000.2x0.8 37000.3x4.1 37000.5x0.01");
    const QString bybitSnapshot = QStringLiteral("BTCUSDT: 16493.5x0.006 16493x0.1 | 16611x0.029 16612x0.213");
    const QString okxSnapshot = QStringLiteral("BTC-USDT-SWAP: 8476.97x256 8475.55x101 | 8476.98x415 8477x7");
    // One Kraken message carries both books. They are kept as two ladders because each symbol gets
    // its own emission, BTC/USD before ETH/USD.
    const QString krakenBtc = QStringLiteral("BTC/USD: 45283.5x0.1 45283.4x1.2 | 45285.2x0.0015");
    const QString krakenEth = QStringLiteral("ETH/USD: 2501.1x3.5 | 2501.6x0.75 2502x10");
    const QString bitgetSample = QStringLiteral("BTCUSDT: 27000x2.71 26999.5x1.46 | 27000.5x8.76 27001x0.4");

    // The second ladders show what has to survive. In the OKX row with two elements, 8475.55x101
    // stays from the snapshot while 8476.97x256 goes and 8476.9x3 comes in, and this is one
    // emission although two data elements were applied. In the Deribit row 36999 moves from 500 to
    // 750 while 36999.5 disappears.
    const std::vector<SequenceCase> cases = {
        {"binance stream snapshot", &CryptoDepthSession::handleBinanceMessage, {"binance-depth-stream.json"},
         {binanceFirst}},
        {"binance same payload twice leaves the book and emits twice", &CryptoDepthSession::handleBinanceMessage,
         {"binance-depth-stream.json", "binance-depth-stream.json"},
         {binanceFirst, binanceFirst}},
        {"binance bare payload replaces the whole book", &CryptoDepthSession::handleBinanceMessage,
         {"binance-depth-stream.json", "binance-depth-bare.json"},
         {binanceFirst, QStringLiteral("BTCUSDT: 37000x0.5 | 37000.2x0.9 37000.4x1")}},
        {"bybit delta amends the snapshot, short entries skipped", &CryptoDepthSession::handleBybitMessage,
         {"bybit-orderbook-snapshot.json", "bybit-orderbook-delta.json"},
         {bybitSnapshot, QStringLiteral("BTCUSDT: 16493x0.25 16492.5x1.5 | 16611x0.029 16612x0.213 16614x0.7")}},
        {"bybit non-finite sizes remove their levels", &CryptoDepthSession::handleBybitMessage,
         {"bybit-orderbook-snapshot.json", "bybit-orderbook-delta-nan.json"},
         {bybitSnapshot, QStringLiteral("BTCUSDT: 16493.5x0.006 | 16612x0.213")}},
        {"bybit delta for an unseen symbol builds its book", &CryptoDepthSession::handleBybitMessage,
         {"bybit-orderbook-delta.json"},
         {QStringLiteral("BTCUSDT: 16493x0.25 16492.5x1.5 | 16614x0.7")}},
        {"okx snapshot ignores entries past price and size", &CryptoDepthSession::handleOkxMessage,
         {"okx-books-snapshot.json"},
         {okxSnapshot}},
        {"okx update for an unknown symbol builds its book", &CryptoDepthSession::handleOkxMessage,
         {"okx-books-update-unknown-symbol.json"},
         {QStringLiteral("ETH-USDT-SWAP: 2200.9x12 | 2201.5x30")}},
        {"okx data elements apply in turn, one emission", &CryptoDepthSession::handleOkxMessage,
         {"okx-books-snapshot.json", "okx-books-update-two-elements.json"},
         {okxSnapshot, QStringLiteral("BTC-USDT-SWAP: 8476.9x3 8475.55x101 | 8476.98x415 8477x7")}},
        {"kraken message with two symbols emits twice", &CryptoDepthSession::handleKrakenMessage,
         {"kraken-book-snapshot-two-symbols.json"},
         {krakenBtc, krakenEth}},
        {"kraken update skips the element without a symbol", &CryptoDepthSession::handleKrakenMessage,
         {"kraken-book-snapshot-two-symbols.json", "kraken-book-update.json"},
         {krakenBtc, krakenEth, QStringLiteral("BTC/USD: 45283.4x1.2 | 45285x0.5 45285.2x0.0015")}},
        {"hyperliquid every l2Book replaces", &CryptoDepthSession::handleHyperliquidMessage,
         {"hyperliquid-l2book.json", "hyperliquid-l2book-next.json"},
         {QStringLiteral("BTC: 37001x0.5 37000x1.25 | 37002x2 37003x0.01"), QStringLiteral("BTC: 37000x1 | 37003x0.02")}},
        {"deribit delete removes whatever the amount", &CryptoDepthSession::handleDeribitMessage,
         {"deribit-book-snapshot.json", "deribit-book-change.json"},
         {QStringLiteral("BTC-PERPETUAL: 36999.5x12000 36999x500 | 37000x3000 37000.5x100"),
          QStringLiteral("BTC-PERPETUAL: 36999x750 | 36999.8x40 37000x3000")}},
        {"bitget books15 sample", &CryptoDepthSession::handleBitgetMessage, {"bitget-books15-snapshot.json"},
         {bitgetSample}},
        {"bitget takes the first element and always replaces", &CryptoDepthSession::handleBitgetMessage,
         {"bitget-books15-snapshot.json", "bitget-books-update-two-elements.json"},
         {bitgetSample, QStringLiteral("BTCUSDT: 26999x3 | 27002x1")}},
    };

    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share symbols, so a book left over would leak into the next one. The row for an
        // unseen Bybit symbol comes after one that ends with 16612x0.213 on the ask side; in the
        // same session that level would turn up beside the expected 16614x0.7.
        fresh();
        for (const char* name : c.fixtures)
            (session.get()->*c.handler)(message(fixture(name)));
        // Comparing the complete text means a missing, extra or misplaced emission fails as well
        // as a wrong level.
        EXPECT_EQ(joined(emitted()), joined(c.expected));
    }
}

// One message that has to be ignored, with the symbol under which the test then looks for a book.
struct IgnoredCase {
    const char* name;
    Handler handler;
    const char* text;
    const char* symbol; // the symbol a wrong handler would have booked
};

// A handler that stays silent could still have stored levels. So after the message the test asks
// the session to emit the depth of the row's symbol, and one final check covers both ways of
// failing.
TEST_F(CryptoVenueHandlersTest, OtherMessagesEmitNothingAndBookNothing)
{
    // Many rows are near misses, with one thing wrong in an otherwise usable message. The
    // Hyperliquid row with one side has a single array in "levels", the Deribit row has a full
    // snapshot under the method "notification", and the Kraken ticker names a symbol but isn't on
    // the book channel. The texts "not json" and "pong" reach the handler as an empty object.
    const std::vector<IgnoredCase> cases = {
        {"binance text that is not JSON", &CryptoDepthSession::handleBinanceMessage, "not json", ""},
        {"binance payload without s", &CryptoDepthSession::handleBinanceMessage,
         R"({"stream":"btcusdt@depth20@100ms","data":{"b":[["1","2"]],"a":[]}})", "BTCUSDT"},
        {"binance s beside a data payload without one", &CryptoDepthSession::handleBinanceMessage,
         R"({"s":"BTCUSDT","data":{"b":[["1","2"]],"a":[]}})", "BTCUSDT"},
        {"bybit subscribe answer", &CryptoDepthSession::handleBybitMessage,
         R"({"success":true,"ret_msg":"","conn_id":"cd1","op":"subscribe"})", "BTCUSDT"},
        {"bybit book without topic", &CryptoDepthSession::handleBybitMessage,
         R"({"type":"snapshot","data":{"s":"BTCUSDT","b":[["1","2"]],"a":[]}})", "BTCUSDT"},
        {"bybit topic without symbol", &CryptoDepthSession::handleBybitMessage,
         R"({"topic":"orderbook.50.BTCUSDT","type":"snapshot","data":{"b":[["1","2"]],"a":[]}})", ""},
        {"okx subscribe event", &CryptoDepthSession::handleOkxMessage,
         R"({"event":"subscribe","arg":{"channel":"books","instId":"BTC-USDT-SWAP"},"connId":"a4d3ae55"})",
         "BTC-USDT-SWAP"},
        {"okx pong", &CryptoDepthSession::handleOkxMessage, "pong", ""},
        {"okx data without instId", &CryptoDepthSession::handleOkxMessage,
         R"({"arg":{"channel":"books"},"action":"snapshot","data":[{"bids":[["1","2"]],"asks":[]}]})", ""},
        {"kraken heartbeat", &CryptoDepthSession::handleKrakenMessage, R"({"channel":"heartbeat"})", "BTC/USD"},
        {"kraken ticker with a symbol", &CryptoDepthSession::handleKrakenMessage,
         R"({"channel":"ticker","type":"snapshot","data":[{"symbol":"BTC/USD","bid":1,"ask":2}]})", "BTC/USD"},
        {"kraken book element without symbol", &CryptoDepthSession::handleKrakenMessage,
         R"({"channel":"book","type":"update","data":[{"symbol":"","bids":[{"price":1,"qty":1}],"asks":[]}]})", ""},
        {"hyperliquid subscription response", &CryptoDepthSession::handleHyperliquidMessage,
         R"({"channel":"subscriptionResponse","data":{"method":"subscribe","subscription":{"type":"l2Book","coin":"BTC"}}})",
         "BTC"},
        {"hyperliquid levels with one side", &CryptoDepthSession::handleHyperliquidMessage,
         R"({"channel":"l2Book","data":{"coin":"BTC","levels":[[{"px":"1","sz":"1"}]]}})", "BTC"},
        {"hyperliquid empty coin", &CryptoDepthSession::handleHyperliquidMessage,
         R"({"channel":"l2Book","data":{"coin":"","levels":[[{"px":"1","sz":"1"}],[]]}})", ""},
        {"deribit subscribe answer", &CryptoDepthSession::handleDeribitMessage,
         R"({"jsonrpc":"2.0","id":42,"result":["book.BTC-PERPETUAL.100ms"]})", "BTC-PERPETUAL"},
        {"deribit heartbeat", &CryptoDepthSession::handleDeribitMessage,
         R"({"jsonrpc":"2.0","method":"heartbeat","params":{"type":"test_request"}})", "BTC-PERPETUAL"},
        {"deribit book under another method", &CryptoDepthSession::handleDeribitMessage,
         R"({"method":"notification","params":{"data":{"type":"snapshot","instrument_name":"BTC-PERPETUAL","bids":[["new",1,1]],"asks":[]}}})",
         "BTC-PERPETUAL"},
        {"bitget subscribe event", &CryptoDepthSession::handleBitgetMessage,
         R"({"event":"subscribe","arg":{"instType":"USDT-FUTURES","channel":"books15","instId":"BTCUSDT"}})",
         "BTCUSDT"},
        {"bitget empty data", &CryptoDepthSession::handleBitgetMessage,
         R"({"action":"snapshot","arg":{"instId":"BTCUSDT"},"data":[]})", "BTCUSDT"},
    };

    for (const IgnoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        (session.get()->*c.handler)(message(QByteArray(c.text)));
        session->emitDepth(QString::fromUtf8(c.symbol)); // emits only when a book exists
        EXPECT_EQ(joined(emitted()), "");
    }
}

// Checks that the limit of 40 applies to what is emitted and not to what is stored. It compares
// prices only, since sizes play no part in which levels are in view.
TEST_F(CryptoVenueHandlersTest, DeepBookEmitsItsBestFortyAndKeepsTheRest)
{
    session->handleBybitMessage(message(fixture("bybit-orderbook50-snapshot.json")));
    session->handleBybitMessage(message(fixture("bybit-orderbook50-delta-best-removed.json")));
    // Has to stop the test on a mismatch, because the loop below indexes emissions 0 and 1 of the
    // spy.
    ASSERT_EQ(spy->count(), 2);
    emitted(); // shape of both

    // The expected prices are evenly spaced, so the best price and a step describe all 40 levels
    // of a side.
    struct Expectation {
        int emission;
        const char* side;
        double best;
        double step; // signed price step away from the best
    };
    // The last bid in view is 30000 - 0.5 * 39 = 29980.5 at first and 29999.5 - 19.5 = 29980 after
    // the delta. On the ask side the end moves from 30020 to 30020.5. Those new last levels lay
    // outside the first emission, so a book cut to 40 levels would have lost them.
    const std::vector<Expectation> expectations = {
        {0, "bids", 30000.0, -0.5},
        {0, "asks", 30000.5, 0.5},
        // The best level gone, the 41st stored level moves up into view.
        {1, "bids", 29999.5, -0.5},
        {1, "asks", 30001.0, 0.5},
    };
    for (const Expectation& e : expectations) {
        SCOPED_TRACE(std::to_string(e.emission) + " " + e.side);
        // Argument 0 of the signal is the symbol and argument 1 the depth object.
        const QJsonArray side = spy->at(e.emission).at(1).toJsonObject().value(QLatin1String(e.side)).toArray();
        // The loop runs over the side's own size, so without this a shorter side would pass after
        // fewer comparisons.
        ASSERT_EQ(side.size(), 40);
        for (qsizetype i = 0; i < side.size(); ++i)
            EXPECT_DOUBLE_EQ(side.at(i).toObject().value(QLatin1String("price")).toDouble(), e.best + e.step * i)
                << "level " << i;
    }
}

// One direct call of the parse function. The symbol and the two sides are compared only when
// accepted is true.
struct BitgetParseCase {
    const char* name;
    QByteArray text;
    bool accepted;
    QString symbol;
    QString bids;
    QString asks;
};

// Calls parseBitgetBook without a session, so the levels are seen as the function appended them,
// before a book has sorted or merged anything.
TEST(ParseBitgetBookTest, ReadsTheFirstDataElementOfABookMessage)
{
    // The row without asks shows two rules at once: a missing side is accepted as empty, and the
    // one-entry level ["1800"] is skipped, leaving just 1800.5x2. By contrast, "data" given as an
    // object is refused although its bids are readable.
    const std::vector<BitgetParseCase> cases = {
        {"books15 sample", fixture("bitget-books15-snapshot.json"), true, QStringLiteral("BTCUSDT"),
         QStringLiteral("27000x2.71 26999.5x1.46"), QStringLiteral("27000.5x8.76 27001x0.4")},
        {"later elements ignored", fixture("bitget-books-update-two-elements.json"), true,
         QStringLiteral("BTCUSDT"), QStringLiteral("26999x3"), QStringLiteral("27002x1")},
        {"element without asks", R"({"arg":{"instId":"ETHUSDT"},"data":[{"bids":[["1800.5","2"],["1800"]]}]})", true,
         QStringLiteral("ETHUSDT"), QStringLiteral("1800.5x2"), QString()},
        {"empty data", R"({"action":"snapshot","arg":{"instId":"BTCUSDT"},"data":[]})", false, {}, {}, {}},
        {"data that is not an array", R"({"arg":{"instId":"BTCUSDT"},"data":{"bids":[["1","2"]]}})", false, {}, {},
         {}},
        {"no instId", R"({"arg":{"channel":"books5"},"data":[{"bids":[["1","2"]],"asks":[]}]})", false, {}, {}, {}},
        {"not JSON", "books", false, {}, {}, {}},
    };
    for (const BitgetParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString symbol;
        QList<CryptoLevel> bids;
        QList<CryptoLevel> asks;
        const bool accepted = parseBitgetBook(message(c.text), symbol, bids, asks);
        EXPECT_EQ(accepted, c.accepted);
        // Nothing is asserted about the outputs after a refusal, so this test doesn't promise that
        // they stay untouched.
        if (!c.accepted)
            continue;
        EXPECT_EQ(symbol, c.symbol);
        EXPECT_EQ(levelsText(bids), c.bids);
        EXPECT_EQ(levelsText(asks), c.asks);
    }
}

} // namespace
} // namespace veltrane
