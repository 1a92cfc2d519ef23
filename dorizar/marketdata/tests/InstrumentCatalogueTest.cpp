// One catalogue per instrument: the table's tick, else the instrument master's, else its
// kind's default; records asked once and kept; prices written with the tick's decimals.
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/InstrumentMasterFetcher.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"

#include "services/LogRing.h"
#include "services/Logger.h"
#include "services/tests/LogTestSupport.h"
#include "services/tests/TestHttpServer.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "CoreApp.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace veltrane {
namespace {

// The catalogue is one instance for the whole process, so a record noted in one test would still
// price the next; it is forgotten on both sides of each test.
class InstrumentCatalogueTest : public test::QtFixture {
protected:
    void SetUp() override { catalogue().forget(); }
    void TearDown() override
    {
        // A requester may hold references to locals of the test body, such as the list of asked
        // symbols, and those are gone by now; it is dropped so that a later want() cannot call it.
        catalogue().setRecordRequester({});
        catalogue().forget();
    }
    static InstrumentCatalogue& catalogue() { return InstrumentCatalogue::instance(); }
};

TEST_F(InstrumentCatalogueTest, EachInstrumentHasOneTickFromTheTableItsRecordOrItsKind)
{
    const struct {
        const char* name;
        const char* symbol;
        // An empty optional and a record of 0.0 are different cases: the first notes nothing, the
        // second notes a tick that is refused and leaves the instrument awaited.
        std::optional<double> record; // the master record's tick; nullopt: none asked for
        CatalogueKind kind;
        double tick;
        TickSource source;
        const char* headerNote;
        bool awaiting = false;  // a refused record is asked for again, its orders refused meanwhile
    } cases[] = {
        {"a listed future", "ES", std::nullopt, CatalogueKind::Future, 0.25, TickSource::Table, ""},
        {"its dated contract", "ESZ5", std::nullopt, CatalogueKind::Future, 0.25, TickSource::Table, ""},
        {"a 32nds future", "ZN", std::nullopt, CatalogueKind::Future, 1.0 / 64, TickSource::Table, ""},
        {"an FX future", "6E", std::nullopt, CatalogueKind::Future, 0.00005, TickSource::Table, ""},
        {"a listed future's record never overrides the table", "NQ", 1.0, CatalogueKind::Future, 0.25,
         TickSource::Table, ""},
        {"an option", "ES_CALL_7450", std::nullopt, CatalogueKind::Option, 0.05, TickSource::KindDefault,
         "default tick 0.05"},
        {"a perpetual before its record", "BTC-PERP", std::nullopt, CatalogueKind::Crypto, 0.01,
         TickSource::KindDefault, "default tick 0.01"},
        {"an unlisted perpetual from its record", "ETH-PERP", 0.05, CatalogueKind::Crypto, 0.05, TickSource::Master,
         ""},
        {"its record read in float noise", "SOL-PERP", 0.009999999999, CatalogueKind::Crypto, 0.01,
         TickSource::Master, ""},
        {"an unlisted stock whose record's tick is 0", "ACME", 0.0, CatalogueKind::Stock, 0.01,
         TickSource::KindDefault, "default tick 0.01", true},
        {"an unreadable record's tick is refused", "ACMF", std::numeric_limits<double>::quiet_NaN(),
         CatalogueKind::Stock, 0.01, TickSource::KindDefault, "default tick 0.01", true},
    };
    // SOL-PERP shows the rounding: 0.009999999999 comes back as 0.01 and still counts as the
    // master's tick. NQ shows the precedence: its record says 1.0, yet the table's 0.25 stands.
    for (const auto& c : cases) {
        catalogue().forget();
        const QString symbol = QString::fromLatin1(c.symbol);
        if (c.record)
            catalogue().noteMasterRecord(symbol, *c.record);
        const InstrumentFacts facts = catalogue().facts(symbol);
        EXPECT_EQ(facts.kind, c.kind) << c.name;
        EXPECT_DOUBLE_EQ(facts.tick, c.tick) << c.name;
        // The free function has to give the same tick as the catalogue, otherwise two callers
        // could put one instrument on two price grids.
        EXPECT_DOUBLE_EQ(tickSizeForSymbol(symbol), c.tick) << c.name << ": the symbols' road asks the same";
        EXPECT_EQ(facts.source, c.source) << c.name;
        EXPECT_EQ(facts.awaitingRecord, c.awaiting) << c.name;
        EXPECT_EQ(catalogue().defaultTickNote(symbol).toStdString(), c.headerNote) << c.name;
    }
}

TEST_F(InstrumentCatalogueTest, ARecordIsAskedForOnceAndTheFirstAnswerIsKeptForTheRun)
{
    QStringList asked;
    catalogue().setRecordRequester([&asked](const QString& symbol) { asked.append(symbol); });
    // The first three spellings differ in case, outer spaces and suffix but are one instrument, so
    // they lead to a single request under ETH-PERP. ES and ESZ5 are priced by the table, the put
    // by its kind, and the blank symbol asks for nothing.
    for (const char* symbol : {"ETH-PERP", "eth-perp", " ETH-PERPETUAL ", "ES", "ESZ5", "ES_PUT_7400", ""})
        catalogue().want(QString::fromLatin1(symbol));
    EXPECT_EQ(asked, QStringList{QStringLiteral("ETH-PERP")}) << "listed and option symbols need no record";
    const QString perp = QStringLiteral("ETH-PERP");
    EXPECT_TRUE(catalogue().awaitingRecord(perp));
    // Awaiting alone does not bring up the note: it stays empty while the first answer is pending
    // and appears once a record has been refused, as the ACME row above expects.
    EXPECT_TRUE(catalogue().defaultTickNote(perp).isEmpty()) << "a tick on its way is no default yet";

    catalogue().noteMasterRecord(perp, 0.05);
    // The second record is ignored, so the tick stays at 0.05 and prices already shown keep their
    // grid; the want() after it finds an answer in place and asks nothing.
    catalogue().noteMasterRecord(perp, 0.5);
    catalogue().want(perp);
    EXPECT_FALSE(catalogue().awaitingRecord(perp));
    EXPECT_DOUBLE_EQ(catalogue().tickFor(QStringLiteral("ETH-PERPETUAL")), 0.05);
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(InstrumentCatalogueTest, WithoutARequesterNoRecordIsOnItsWay)
{
    // SetUp leaves no requester behind, so nobody could ever answer this want(). The instrument
    // must not be marked as awaited then, or its orders would be held for good; it trades on the
    // crypto default of 0.01.
    catalogue().want(QStringLiteral("ETH-PERP"));
    EXPECT_FALSE(catalogue().awaitingRecord(QStringLiteral("ETH-PERP")));
    EXPECT_DOUBLE_EQ(catalogue().tickFor(QStringLiteral("ETH-PERP")), 0.01);
}

TEST_F(InstrumentCatalogueTest, TheStandinsMasterRecordGivesTheTickOnceFetched)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    {
        // The inner scope ends the fetcher before the backend it talks to. Building it is enough
        // for want() to lead to a fetch; the test sets no requester itself.
        InstrumentMasterFetcher fetcher;
        QSignalSpy settled(&fetcher, &InstrumentMasterFetcher::recordSettled);
        const struct {
            const char* symbol;
            double tick;
            TickSource source;
        } cases[] = {
            {"ETH-PERP", 0.05, TickSource::Master},
            {"BTC-PERP", 0.5, TickSource::Master},
            {"ZZQQ", 0.01, TickSource::KindDefault},
        };
        for (const auto& c : cases) {
            const QString symbol = QString::fromLatin1(c.symbol);
            catalogue().want(symbol);
            EXPECT_TRUE(catalogue().awaitingRecord(symbol)) << c.symbol;
            // qWaitFor keeps the event loop running, which the reply needs to be delivered. ZZQQ
            // must get through here too: its fetch settles and ends the wait, although its tick
            // stays the default of 0.01.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !catalogue().awaitingRecord(symbol); }, 15000)) << c.symbol;
            EXPECT_DOUBLE_EQ(catalogue().tickFor(symbol), c.tick) << c.symbol;
            EXPECT_EQ(catalogue().facts(symbol).source, c.source) << c.symbol;
        }
        // One signal for each symbol, the one left on its default included.
        EXPECT_EQ(settled.size(), 3);
    }
}

// A master record from outside is used only within its kind's bounds; anything else is
// refused with a log line and the kind's default shows as such in the ladder's header.
TEST_F(InstrumentCatalogueTest, ACraftedRecordsTickOutsideItsBoundsIsRefusedAndTold)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const testing_support::ScopedEnv backendUrl("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
    InstrumentMasterFetcher fetcher;
    QList<int> retries;
    // The scheduler notes the delay and drops the action, so a refused record is never really
    // fetched again and each case sees one reply only.
    fetcher.setRetryScheduler([&retries](int delayMs, std::function<void()>) { retries.append(delayMs); });
    QSignalSpy settled(&fetcher, &InstrumentMasterFetcher::recordSettled);
    initLogging();
    const struct {
        const char* name;
        const char* body;
        double tick;
        const char* headerNote;
    } cases[] = {
        {"a tick of 0", R"({"symbol":"ETH-PERP","tick_size":0})", 0.01, "default tick 0.01"},
        {"a negative tick", R"({"symbol":"ETH-PERP","tick_size":-0.05})", 0.01, "default tick 0.01"},
        {"a string", R"({"symbol":"ETH-PERP","tick_size":"0.05"})", 0.01, "default tick 0.01"},
        {"a tick finer than any listed", R"({"symbol":"ETH-PERP","tick_size":1e-12})", 0.01, "default tick 0.01"},
        {"a tick of a billion", R"({"symbol":"ETH-PERP","tick_size":1e9})", 0.01, "default tick 0.01"},
        {"a plausible tick", R"({"symbol":"ETH-PERP","tick_size":0.05})", 0.05, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue().forget();
        // The ring keeps lines from earlier cases, and a refusal logged there would be taken for
        // this one's.
        testing_support::clearLogRing();
        server.setFallback(test::replyWithBody(c.body));
        const QString symbol = QStringLiteral("ETH-PERP");
        // Emptied before want(), so that the signal waited for and the retry counted below belong
        // to this case alone.
        settled.clear();
        retries.clear();
        catalogue().want(symbol);
        ASSERT_TRUE(settled.wait(15000));
        EXPECT_DOUBLE_EQ(catalogue().tickFor(symbol), c.tick);
        EXPECT_EQ(catalogue().defaultTickNote(symbol).toStdString(), c.headerNote);
        // The expected note doubles as the flag for a refusal: it is filled in for the five bad
        // ticks and empty for 0.05, and the log line, the awaiting state and the retry all have to
        // agree with it.
        const bool refused = *c.headerNote != '\0';
        EXPECT_EQ(renderLogRing().text.find("master record tick") != std::string::npos, refused)
            << "the refusal is logged";
        EXPECT_EQ(catalogue().awaitingRecord(symbol), refused) << "orders wait for a record within bounds";
        EXPECT_EQ(retries.size(), refused ? 1 : 0) << "a refused record is asked for again";
    }
}

// A fetch that fails (a 404, a hang) is asked again with a back-off, and at once after a
// sign-in; until its record comes the instrument is awaited and its orders refused.
TEST_F(InstrumentCatalogueTest, AFailedFetchIsAskedAgainUntilItsRecordComes)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const testing_support::ScopedEnv backendUrl("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
    const QByteArray route = QByteArray(InstrumentMasterFetcher::kMasterRoute);
    const test::HttpReply record = test::replyWithBody(R"({"symbol":"ETH-PERP","tick_size":0.05})");
    const struct {
        const char* name;
        // The hang is a good body held back for 600 000 ms, so with a give-up time of 200 ms the
        // fetch fails by running out of time and not by its content.
        test::HttpReply failure;
        bool afterSignIn;  // the retry runs at a sign-in, before its back-off is over
    } cases[] = {
        {"a 404", test::replyWithBody("not found", 404), false},
        {"a hang", test::replyWithBody(R"({"tick_size":0.01})", 200, 600'000), false},
        {"a 404 before the sign-in", test::replyWithBody("not found", 404), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue().forget();
        // A new fetcher for each case starts with no failures counted, which is why every row
        // expects the first delay again.
        InstrumentMasterFetcher fetcher;
        fetcher.setGiveUpMs(200);
        QList<std::pair<int, std::function<void()>>> retries;
        fetcher.setRetryScheduler([&retries](int delayMs, std::function<void()> action) {
            // The action is kept beside its delay, so the test can run the retry by hand at the
            // moment it chooses and no back-off is really waited out.
            retries.append({delayMs, std::move(action)});
        });
        QSignalSpy settled(&fetcher, &InstrumentMasterFetcher::recordSettled);
        // The first request gets the failure and the second gets the record, so the tick can only
        // come from the repeated fetch.
        server.script(route, {c.failure, record});
        const QString symbol = QStringLiteral("ETH-PERP");
        catalogue().want(symbol);
        ASSERT_TRUE(settled.wait(15000));
        // A failed fetch settles without ending the wait for the record: the instrument stays
        // awaited and is marked as failed, which keeps its orders back while the retry is pending.
        EXPECT_TRUE(catalogue().awaitingRecord(symbol)) << "never priced on the default";
        EXPECT_TRUE(catalogue().facts(symbol).recordFailed);
        ASSERT_EQ(retries.size(), 1);
        EXPECT_EQ(retries.front().first, InstrumentMasterFetcher::kFirstRetryMs);
        // Both ways lead to the same second request: retryFailed() sends it at once while the
        // scheduled action is still unused, and the other rows run that action as the timer would.
        if (c.afterSignIn)
            fetcher.retryFailed();
        else
            retries.front().second();
        ASSERT_TRUE(settled.wait(15000));
        EXPECT_FALSE(catalogue().awaitingRecord(symbol));
        EXPECT_DOUBLE_EQ(catalogue().tickFor(symbol), 0.05);
        EXPECT_EQ(catalogue().facts(symbol).source, TickSource::Master);
        if (c.afterSignIn) {
            // The scheduled action outlives the sign-in retry and still fires later. By then the
            // record is in, so it must do nothing; settled stays at 2, one for the failure and one
            // for the record.
            retries.front().second();
            EXPECT_EQ(settled.size(), 2) << "the spent back-off asks nothing more";
        }
    }
}

// Adds nothing to the fixture but a suite name of its own for the retry schedule; the catalogue is
// reset as in the base.
class InstrumentMasterRetryTest : public InstrumentCatalogueTest {};

// Each failed fetch of one record waits twice as long as the last before it is asked again,
// never more than five minutes, as the fetcher schedules it.
TEST_F(InstrumentMasterRetryTest, TheBackOffDoublesUpToFiveMinutes)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const testing_support::ScopedEnv backendUrl("VELTRANE_BACKEND_URL", server.baseUrl().toStdString());
    server.setFallback(test::replyWithBody("not found", 404));
    InstrumentMasterFetcher fetcher;
    QList<std::pair<int, std::function<void()>>> retries;
    fetcher.setRetryScheduler([&retries](int delayMs, std::function<void()> action) {
        retries.append({delayMs, std::move(action)});
    });
    QSignalSpy settled(&fetcher, &InstrumentMasterFetcher::recordSettled);
    catalogue().want(QStringLiteral("ETH-PERP"));
    // Starting from 5 000 the delay doubles up to 160 000; the next doubling would be 320 000,
    // which is over the limit, so 300 000 is used from there on.
    const QList<int> waits = {5'000, 10'000, 20'000, 40'000, 80'000, 160'000, 300'000, 300'000};
    for (qsizetype failure = 0; failure < waits.size(); ++failure) {
        ASSERT_TRUE(settled.wait(15000)) << "failure " << failure;
        // Each failure schedules exactly one retry; a second one would double the requests with
        // every round.
        ASSERT_EQ(retries.size(), failure + 1);
        EXPECT_EQ(retries.back().first, waits[failure]) << "failure " << failure;
        // After the last failure the retry is left unrun, so no request is under way when the
        // fetcher and the server are destroyed.
        if (failure + 1 < waits.size())
            retries.back().second();
    }
    // Doubling 5 000 forty times gives about 5.5e15, far past what an int holds, so the limit has
    // to apply without such a product wrapping round to a short or negative delay.
    EXPECT_EQ(InstrumentMasterFetcher::retryDelayMs(40), 300'000) << "a long run of failures stays at the longest";
}

TEST_F(InstrumentCatalogueTest, ANotANumberTickIsRefused)
{
    catalogue().want(QStringLiteral("ETH-PERP"));
    // The return value tells the caller that the record was refused. NaN compares false with every
    // bound, so a check written as "below the minimum or above the maximum" would let it through.
    EXPECT_FALSE(catalogue().noteMasterRecord(QStringLiteral("ETH-PERP"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(catalogue().facts(QStringLiteral("ETH-PERP")).source, TickSource::KindDefault);
}

TEST_F(InstrumentCatalogueTest, PricesReadWithTheDecimalsOfTheInstrumentsTick)
{
    // A price is written with the decimals of its tick, two at least in these rows, and with more
    // when it lies on half a tick. With ES at 0.25, 7500.125 is a half tick and keeps three
    // decimals, while 7500.3333333 is on neither grid and is cut to 7500.33.
    const struct {
        const char* name;
        const char* symbol;
        double price;
        const char* text;
    } cases[] = {
        {"perpetual before its record", "ETH-PERP", 2132.45, "2132.45"},
        {"perpetual rows on halves never read alike", "BTC-PERP", 64847.5, "64847.50"},
        {"perpetual whole row", "BTC-PERP", 64848.0, "64848.00"},
        {"perpetual market fill half a tick off the grid", "BTC-PERP", 64694.25, "64694.25"},
        {"future market fill shows its half tick as booked", "ES", 7500.125, "7500.125"},
        {"future on its grid", "ESZ5", 7500.25, "7500.25"},
        {"average off every grid keeps the tick's decimals", "ES", 7500.3333333, "7500.33"},
        {"unlisted stock on cents", "ACME", 12.5, "12.50"},
        {"currency future", "6E", 1.08455, "1.08455"},
        {"option on its nickel", "ES_CALL_7450", 12.35, "12.35"},
    };
    // Only BTC-PERP gets a record, which puts its rows on halves; ETH-PERP is left without one and
    // reads on the default of 0.01.
    catalogue().noteMasterRecord(QStringLiteral("BTC-PERP"), 0.5);
    for (const auto& c : cases)
        EXPECT_EQ(catalogue().formatPrice(c.price, QString::fromLatin1(c.symbol)).toStdString(), c.text) << c.name;
}

} // namespace
} // namespace veltrane
