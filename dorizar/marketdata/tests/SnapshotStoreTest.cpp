/*
 * Exercises the snapshot store through its ingest and read methods: a body goes in as raw JSON
 * bytes, is accepted or refused, and comes back byte for byte. Signal spies tell a body that was
 * merely stored from one that was announced as a change. Histories are keyed by symbol and
 * timeframe and limited in number, as are option chains and tapes per symbol. The last test has
 * its own setup and runs writers and a reader on the same store at once.
 */
#include "ChartTestSupport.h"

#include "marketdata/SnapshotStore.h"

#include <QSignalSpy>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using test::BarSpec;
using test::chartBody;

// Members are initialised before the constructor body, so the spy is already listening when the
// store is cleared. Tests that expect a count of 0 therefore also rely on clear() not emitting
// historyIngested.
class SnapshotStoreTest : public test::QtFixture {
protected:
    SnapshotStoreTest() { store.clear(); }
    ~SnapshotStoreTest() override { store.clear(); }

    SnapshotStore& store = SnapshotStore::instance();
    QSignalSpy historySignals{&store, &SnapshotStore::historyIngested};
};

// Builds a body whose single bar has the given time as its JSON value, so a case can pass a number
// or a string. Building it twice from equal values gives equal bytes, which lets tests compare it
// with what the store returns.
QByteArray oneBarBody(const QJsonValue& time, QJsonObject top = {})
{
    top.insert("ohlc", QJsonArray{QJsonObject{{"time", time}, {"open", 1.0}, {"close", 2.0}, {"volume", 3.0}}});
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

TEST_F(SnapshotStoreTest, UnusableHistoryBodiesAreRefusedAndNothingIsStored)
{
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"not JSON", "ohlc: nope"},
        {"empty", ""},
        {"top-level array", "[{\"time\":1700000000}]"},
        {"no ohlc", "{\"bars\":[{\"time\":1700000000}]}"},
        {"empty ohlc", "{\"ohlc\":[]}"},
        {"ohlc not an array", "{\"ohlc\":{\"time\":1700000000}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(store.ingestHistory("ES", "5m", c.body));
        EXPECT_TRUE(store.historyJson("ES", "5m").isEmpty());
    }
    // The refusal must leave no empty entry behind either, which an empty historyJson alone could
    // not show.
    EXPECT_EQ(store.historyCount(), 0);
    EXPECT_EQ(historySignals.count(), 0);
}

// The newest bar's time is normalised to milliseconds before bodies are compared, so
// a second body naming the same instant in another unit is "unchanged".
TEST_F(SnapshotStoreTest, NewestBarTimeIsComparedInMilliseconds)
{
    // Times below 10^12 count as seconds and are multiplied by 1000: 1752624000 becomes
    // 1752624000000 and equals the second body. Text that is no number reads as 0. Negative times
    // are not scaled: -5 stays -5 and so differs from -5000, which makes the second body a change.
    const struct {
        const char* name;
        QJsonValue first;
        QJsonValue second;
        bool secondSignals;
    } cases[] = {
        {"seconds then milliseconds", qint64(1752624000), qint64(1752624000000), false},
        {"numeric string reads as seconds", QString("1700000000"), qint64(1700000000), false},
        {"10^12 is taken as milliseconds", qint64(1000000000000), qint64(1000000000), false},
        {"999999999999 is still seconds", qint64(999999999999), qint64(999999999999), false},
        {"zero stays zero", qint64(0), QString("not a time"), false},
        {"negative stays as is", qint64(-5), qint64(-5000), true},
        {"a later bar", qint64(1700000000), qint64(1700000060), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.clear();
        // Each case counts from zero, so the first ingest accounts for one signal and a changed
        // second body for the other.
        historySignals.clear();
        ASSERT_TRUE(store.ingestHistory("ES", "1m", oneBarBody(c.first)));
        ASSERT_TRUE(store.ingestHistory("ES", "1m", oneBarBody(c.second)));
        EXPECT_EQ(historySignals.count(), c.secondSignals ? 2 : 1);
        EXPECT_EQ(store.historyJson("ES", "1m"), oneBarBody(c.second)) << "the newer bytes are kept either way";
    }
}

TEST_F(SnapshotStoreTest, SignalsOnlyWhenNewestBarOrFlagsChange)
{
    const QByteArray body = chartBody(BarSpec{.count = 3}, {{"delayed", false}, {"delay_seconds", 0}});
    // The symbol is stored and announced in upper case, so "es" here and "ES" on the next line are
    // one entry, and the repeated body is no change.
    EXPECT_TRUE(store.ingestHistory("es", "5m", body));
    EXPECT_TRUE(store.ingestHistory("ES", "5m", body));
    ASSERT_EQ(historySignals.count(), 1);
    EXPECT_EQ(historySignals.at(0).at(0).toString(), "ES");
    EXPECT_EQ(historySignals.at(0).at(1).toString(), "5m");

    EXPECT_TRUE(store.ingestHistory("ES", "5m", chartBody(BarSpec{.count = 3}, {{"delayed", false}, {"delay_seconds", 900}})));
    EXPECT_EQ(historySignals.count(), 1) << "delay_seconds alone is no change";
    int delaySeconds = 0;
    // The flags start as true, the opposite of what is expected, so a historyInfo that did not
    // write them would fail.
    bool delayed = true;
    bool stale = true;
    ASSERT_TRUE(store.historyInfo("es", "5m", &delayed, &delaySeconds, &stale));
    // The newer delay is kept although no signal announced it, so a reader that waits for
    // historyIngested does not hear of it.
    EXPECT_EQ(delaySeconds, 900);
    EXPECT_FALSE(delayed);
    EXPECT_FALSE(stale);

    EXPECT_TRUE(store.ingestHistory("ES", "5m", chartBody(BarSpec{.count = 3}, {{"delayed", true}})));
    EXPECT_TRUE(store.ingestHistory("ES", "5m", chartBody(BarSpec{.count = 4})));
    // The three signals are the first body, the switch to delayed, and the fourth bar. The last
    // ingest changes the newest bar and the flags together and still signals once.
    EXPECT_EQ(historySignals.count(), 3);
}

TEST_F(SnapshotStoreTest, SymbolIgnoresCaseTimeframeDoesNot)
{
    const QByteArray body = chartBody(BarSpec{.count = 2});
    ASSERT_TRUE(store.ingestHistory("es", "1m", body));
    EXPECT_EQ(store.historyJson("ES", "1m"), body);
    EXPECT_TRUE(store.historyJson("es", "1M").isEmpty());
    // The three output pointers may be null, which makes historyInfo a plain test of whether the
    // entry exists.
    EXPECT_FALSE(store.historyInfo("ES", "1M", nullptr, nullptr, nullptr));
    EXPECT_TRUE(store.historyInfo("ES", "1m", nullptr, nullptr, nullptr));
}

// With a capacity of 48, the 62 histories stored here push out 14. KEEPME is read after SOAK29 and
// so moves behind it in the eviction order, leaving INFOONLY and SOAK0 to SOAK12 as the oldest.
// historyInfo does not count as a read, so INFOONLY goes although it was asked for at the same
// moment.
TEST_F(SnapshotStoreTest, EvictsLeastRecentlyReadHistoryBeyondFortyEight)
{
    const QByteArray body = chartBody(BarSpec{.count = 2});
    ASSERT_TRUE(store.ingestHistory("KEEPME", "1m", body));
    ASSERT_TRUE(store.ingestHistory("INFOONLY", "1m", body));
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(store.ingestHistory(QString("SOAK%1").arg(i), "1m", body));
        // The refresh has to come before the store is full: 32 histories are held at this point,
        // and the first eviction happens when SOAK46 arrives as the 49th.
        if (i == 29) {
            EXPECT_FALSE(store.historyJson("KEEPME", "1m").isEmpty());
            EXPECT_TRUE(store.historyInfo("INFOONLY", "1m", nullptr, nullptr, nullptr));
        }
    }
    EXPECT_EQ(store.historyCount(), SnapshotStore::kHistoryCapacity);
    EXPECT_FALSE(store.historyJson("KEEPME", "1m").isEmpty());
    EXPECT_FALSE(store.historyJson("SOAK59", "1m").isEmpty());
    EXPECT_TRUE(store.historyJson("SOAK0", "1m").isEmpty());
    EXPECT_FALSE(store.historyInfo("SOAK0", "1m", nullptr, nullptr, nullptr));
    EXPECT_FALSE(store.historyInfo("INFOONLY", "1m", nullptr, nullptr, nullptr)) << "historyInfo does not protect";
}

TEST_F(SnapshotStoreTest, ChainsAndTapesKeepTheNewestSixteen)
{
    // Pointers to member functions let one loop drive both kinds, whose ingest and read methods
    // share the same signatures.
    struct Kind {
        const char* name;
        const char* prefix;
        QByteArray body;
        bool (SnapshotStore::*ingest)(const QString&, const QByteArray&);
        QByteArray (SnapshotStore::*read)(const QString&);
    };
    const Kind kinds[] = {
        {"chains", "CH", R"({"entries":[{"strike":5000}]})", &SnapshotStore::ingestOptionsChain,
         &SnapshotStore::optionsChainJson},
        {"tapes", "TS", R"({"prints":[{"p":5000}]})", &SnapshotStore::ingestTimeSales, &SnapshotStore::timeSalesJson},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE((store.*kind.ingest)(QString("%1%2").arg(kind.prefix).arg(i).toLower(), kind.body));
        EXPECT_TRUE((store.*kind.read)(QString("%10").arg(kind.prefix)).isEmpty());
        EXPECT_EQ((store.*kind.read)(QString("%119").arg(kind.prefix)), kind.body);
    }
}

TEST_F(SnapshotStoreTest, ArrayKindsAcceptOrRefuseByTheirRules)
{
    QSignalSpy alerts(&store, &SnapshotStore::alertsIngested);
    QSignalSpy chains(&store, &SnapshotStore::optionsChainIngested);
    // An empty array is a valid answer for alerts, scanner and orders, because it says that there
    // are none now. It replaces the stored body and is signalled, as the second orders body shows.
    EXPECT_TRUE(store.ingestAlerts(R"({"alerts":[]})"));
    EXPECT_EQ(alerts.count(), 1);
    EXPECT_EQ(store.alertsJson(), R"({"alerts":[]})");
    EXPECT_TRUE(store.ingestScanner(R"({"scanner":[]})"));
    QSignalSpy orders(&store, &SnapshotStore::ordersIngested);
    EXPECT_TRUE(store.ingestOrders(R"({"orders":[{"id":"A"}]})"));
    EXPECT_TRUE(store.ingestOrders(R"({"orders":[]})"));
    EXPECT_EQ(orders.count(), 2);
    EXPECT_EQ(store.ordersJson(), R"({"orders":[]})");
    // An option chain is stricter: it needs at least one entry and a symbol to be filed under.
    // Both refusals must stay silent.
    EXPECT_FALSE(store.ingestOptionsChain("ES", R"({"entries":[]})"));
    EXPECT_FALSE(store.ingestOptionsChain("", R"({"entries":[1]})"));
    EXPECT_EQ(chains.count(), 0);

    const QByteArray topLevelArray = "[1,2]";
    const QByteArray notJson = "{\"alerts\":";
    // A top-level array and cut-off JSON are refused by every kind tried here, since each looks
    // for its data under a key of a top-level object.
    for (const QByteArray& bad : {topLevelArray, notJson}) {
        EXPECT_FALSE(store.ingestAlerts(bad));
        EXPECT_FALSE(store.ingestScanner(bad));
        EXPECT_FALSE(store.ingestOrders(bad));
        EXPECT_FALSE(store.ingestOptionsChain("ES", bad));
        EXPECT_FALSE(store.ingestTimeSales("ES", bad));
        EXPECT_FALSE(store.ingestHistory("ES", "1m", bad));
    }
    // The key is there but holds an object, so the type of the value is checked too.
    EXPECT_FALSE(store.ingestAlerts(R"({"alerts":{}})"));
    EXPECT_EQ(alerts.count(), 1);
}

TEST_F(SnapshotStoreTest, AccountBodyNeedsAnAccountObject)
{
    QSignalSpy account(&store, &SnapshotStore::accountIngested);
    const QByteArray good = R"({"account":{"id":"DU1"}})";
    EXPECT_TRUE(store.ingestAccount(good));
    // The value under "account" must be an object: an array there, another key, an empty body and
    // cut-off JSON are all refused.
    for (const QByteArray& bad : {QByteArray(), QByteArray("[1]"), QByteArray(R"({"account":[]})"),
                                  QByteArray(R"({"other":{}})"), QByteArray("{\"account\":")})
        EXPECT_FALSE(store.ingestAccount(bad)) << bad.constData();
    EXPECT_EQ(account.count(), 1);
    EXPECT_EQ(store.accountJson(), good) << "a refused body keeps the stored one";
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

// Chart histories are written on the ingest threads while the GUI thread reads them.
TEST(SnapshotStoreConcurrencyTest, ReadersSeeWholeBodiesWhileWritersStore)
{
    // This test does not use the fixture, so it sets up the application object and clears the
    // shared store itself, before and after.
    test::coreApp();
    SnapshotStore& store = SnapshotStore::instance();
    store.clear();
    // Two bodies of different length, so a mix of both would equal neither of them.
    const QByteArray bodies[] = {test::chartBody(test::BarSpec{.count = 3}), test::chartBody(test::BarSpec{.count = 4})};
    constexpr int kRounds = 2000;
    std::atomic<bool> writing{true};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        // The writer number is captured by value because the loop changes it while the threads
        // run. It also shifts the alternation, so the two writers start on different bodies for
        // the shared key.
        writers.emplace_back([&, w] {
            for (int i = 0; i < kRounds; ++i) {
                store.ingestHistory("ES", "1m", bodies[(i + w) % 2]);
                // 60 keys for each writer make 120, plus ES, far above the capacity, so eviction
                // runs alongside the reads.
                store.ingestHistory(QString("W%1_%2").arg(w).arg(i % 60), "1m", bodies[0]);
            }
        });
    }
    std::thread reader([&] {
        while (writing.load()) {
            const QByteArray seen = store.historyJson("es", "1m");
            // Empty is allowed because the reader may look before the first store. Otherwise the
            // body must be one of the two, whole.
            EXPECT_TRUE(seen.isEmpty() || seen == bodies[0] || seen == bodies[1]);
            store.historyInfo("ES", "1m", nullptr, nullptr, nullptr);
            EXPECT_LE(store.historyCount(), SnapshotStore::kHistoryCapacity);
        }
    });
    for (std::thread& writer : writers)
        writer.join();
    // Cleared after the writers are joined, so the reader overlaps their whole run; until then its
    // loop does not end and it could not be joined.
    writing = false;
    reader.join();
    EXPECT_EQ(store.historyCount(), SnapshotStore::kHistoryCapacity);
    store.clear();
}

} // namespace
} // namespace veltrane
