/*
 * Checks the order book a session keeps for each symbol, without opening a connection. Levels go
 * in through applyLevels, which updates the stored book, and emitDepth then sends that book out as
 * a signal carrying the symbol and a JSON depth. The tests read the result back from a signal spy.
 * They pin how snapshots and deltas combine, what removes a level, the order and cap of an
 * emission, and that symbols do not affect each other.
 */
#include "brokers/CryptoDepthSession.h"
#include "BrokersTestApp.h"

#include <QApplication>
#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace veltrane {
namespace {

using Levels = std::vector<std::pair<double, double>>;

// One venue message. Unless marked as a snapshot it is a delta, which changes the levels it names
// and leaves the rest.
struct Message {
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    bool snapshot = false;
};

struct BookCase {
    const char* name;
    std::vector<Message> messages;  // all for "BTCUSDT", each emitted after it is applied
    Levels bids;                    // the last emission
    Levels asks;
};

// Keeps the order of the array, so comparing the result with expected levels checks the sorting as
// well as the values.
Levels side(const QJsonValue& value)
{
    Levels out;
    for (const QJsonValue& level : value.toArray()) {
        const QJsonObject object = level.toObject();
        EXPECT_EQ(object.size(), 2) << "a level is exactly price and size";
        out.emplace_back(object.value("price").toDouble(), object.value("size").toDouble());
    }
    return out;
}

class CryptoDepthBookTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }

    // Storing and emitting are separate calls, so each apply adds one entry to the spy, even when
    // the message changes nothing.
    void apply(const QString& symbol, const Message& message)
    {
        session.applyLevels(symbol, message.bids, message.asks, message.snapshot);
        session.emitDepth(symbol);
    }

    // Needs at least one earlier emission. Argument 0 of the signal is the symbol, argument 1 the
    // depth.
    QJsonObject lastDepth() const { return depths.last().at(1).toJsonObject(); }

    // Declared before the spy, which takes its address on construction and is destroyed first.
    CryptoDepthSession session;
    QSignalSpy depths{&session, &CryptoDepthSession::marketDepthReceived};
};

TEST_F(CryptoDepthBookTest, LevelsAreAppliedAndEmittedBestFirst)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Entries of one message are applied in list order, so {100, 2} then {100, 0} leaves no level,
    // and the reverse leaves size 2. A size that is zero, negative or non-finite removes the
    // price, while a non-finite price is passed over. Prices match by exact value: 27000.0 and
    // 27000 are one level, 0.1 and 0.10000001 are two.
    const BookCase cases[] = {
        {"empty snapshot emits empty sides", {{{}, {}, true}}, {}, {}},
        {"delta for a new symbol builds from its levels alone", {{{{100, 1}}, {{101, 2}}, false}}, {{100, 1}}, {{101, 2}}},
        {"removing an absent price still emits", {{{{100, 1}}, {}, true}, {{{99, 0}}, {}, false}}, {{100, 1}}, {}},
        {"negative size removes like zero", {{{{100, 1}, {99, 2}}, {}, true}, {{{100, -1}}, {}, false}}, {{99, 2}}, {}},
        {"later entry wins: set then remove", {{{{100, 2}, {100, 0}}, {}, false}}, {}, {}},
        {"later entry wins: remove then set", {{{{100, 0}, {100, 2}}, {}, false}}, {{100, 2}}, {}},
        {"bids highest first, asks lowest first",
         {{{{27000.0, 1}, {27000.5, 2}}, {{27001.0, 3}, {27000.5, 4}}, false}},
         {{27000.5, 2}, {27000.0, 1}},
         {{27000.5, 4}, {27001.0, 3}}},
        {"crossed book emitted as is", {{{{7254.7, 3.3}}, {{7254.5, 2.1}}, false}}, {{7254.7, 3.3}}, {{7254.5, 2.1}}},
        {"snapshot replaces the book", {{{{1, 1}}, {{2, 2}}, false}, {{{3, 3}}, {}, true}}, {{3, 3}}, {}},
        {"delta merges into the book", {{{{1, 1}}, {{5, 5}}, true}, {{{2, 2}}, {{5, 6}}, false}}, {{2, 2}, {1, 1}}, {{5, 6}}},
        {"exactly equal keys are one level", {{{{27000.0, 1}}, {}, false}, {{{27000, 4}}, {}, false}}, {{27000, 4}}, {}},
        {"nearly equal keys are two levels", {{{{0.1, 1}, {0.10000001, 2}}, {}, false}}, {{0.10000001, 2}, {0.1, 1}}, {}},
        {"price 0 is stored like any other", {{{{0, 1}}, {}, false}}, {{0, 1}}, {}},
        {"non-finite price is skipped", {{{{nan, 1}, {inf, 1}, {100, 1}}, {{-inf, 1}}, false}}, {{100, 1}}, {}},
        {"non-finite size removes", {{{{100, 1}, {99, 1}}, {}, true}, {{{100, nan}, {99, inf}}, {}, false}}, {}, {}},
    };
    for (const BookCase& c : cases) {
        // A new session for each case, so no book carries over from the one before.
        CryptoDepthSession fresh;
        QSignalSpy spy(&fresh, &CryptoDepthSession::marketDepthReceived);
        for (const Message& m : c.messages) {
            fresh.applyLevels("BTCUSDT", m.bids, m.asks, m.snapshot);
            fresh.emitDepth("BTCUSDT");
        }
        // Stops here on a wrong count, because spy.last() below needs an emission. Empty and
        // unchanged books count too.
        ASSERT_EQ(spy.size(), qsizetype(c.messages.size())) << c.name << ": one emission per message";
        const QJsonObject depth = spy.last().at(1).toJsonObject();
        EXPECT_EQ(spy.last().at(0).toString(), "BTCUSDT") << c.name;
        EXPECT_EQ(depth.keys(), (QStringList{"asks", "bids"})) << c.name;
        EXPECT_EQ(side(depth.value("bids")), c.bids) << c.name;
        EXPECT_EQ(side(depth.value("asks")), c.asks) << c.name;
    }
}

TEST_F(CryptoDepthBookTest, EmissionIsCappedAtFortyAndHiddenLevelsSurface)
{
    // Bids run from 1 to 55 and asks from 101 to 155. The best 40 are therefore bids 55 down to 16
    // and asks 101 up to 140.
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
    for (int i = 1; i <= 55; ++i) {
        bids.append({double(i), 1});
        asks.append({double(100 + i), 1});
    }
    apply("ETHUSDT", {bids, asks, true});
    Levels emittedBids = side(lastDepth().value("bids"));
    Levels emittedAsks = side(lastDepth().value("asks"));
    ASSERT_EQ(emittedBids.size(), 40u);
    ASSERT_EQ(emittedAsks.size(), 40u);
    EXPECT_EQ(emittedBids.front().first, 55);
    EXPECT_EQ(emittedBids.back().first, 16);
    EXPECT_EQ(emittedAsks.front().first, 101);
    EXPECT_EQ(emittedAsks.back().first, 140);

    // With 55 and 54 gone the 40 best bids run from 53 to 14, and without 101 the asks run from
    // 102 to 141. This works only if the book stores more than it emits.
    apply("ETHUSDT", {{{55, 0}, {54, 0}}, {{101, 0}}, false});
    emittedBids = side(lastDepth().value("bids"));
    emittedAsks = side(lastDepth().value("asks"));
    ASSERT_EQ(emittedBids.size(), 40u);
    EXPECT_EQ(emittedBids.back().first, 14) << "stored levels beyond 40 appear once better ones go";
    EXPECT_EQ(emittedAsks.back().first, 141);
}

TEST_F(CryptoDepthBookTest, SymbolsKeepSeparateBooksAndEmitAlone)
{
    apply("BTCUSDT", {{{100, 1}}, {}, true});
    apply("ETHUSDT", {{{5, 2}}, {}, true});
    apply("ETHUSDT", {{}, {{6, 1}}, false});

    ASSERT_EQ(depths.size(), 3);
    EXPECT_EQ(depths.at(2).at(0).toString(), "ETHUSDT") << "only the message's symbol is emitted";
    EXPECT_EQ(side(lastDepth().value("bids")), (Levels{{5, 2}}));
    // An empty delta alters nothing, so it serves to emit the stored BTCUSDT book again.
    apply("BTCUSDT", {{}, {}, false});
    EXPECT_EQ(side(lastDepth().value("bids")), (Levels{{100, 1}})) << "the other symbol's book is untouched";
}

TEST_F(CryptoDepthBookTest, UnknownSymbolEmitsNothing)
{
    // No levels were ever applied for this symbol, so there is no book to send. The single
    // emission counted below comes from the apply for ETHUSDT.
    session.emitDepth("BTCUSDT");
    apply("ETHUSDT", {{{5, 2}}, {}, true});
    session.emitDepth("btcusdt");  // symbols are case-sensitive
    EXPECT_EQ(depths.size(), 1);
}

} // namespace
} // namespace veltrane
