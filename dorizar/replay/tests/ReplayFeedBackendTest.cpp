/*
 * Loads a ReplayFeed from the standin server and checks both sides: the requests that were sent,
 * and the state and signals that follow. A load asks for the tape and then the book, and a book
 * that arrives early is held until the tape is in. Several tests therefore take an entry in
 * depthLoadedCounts as the sign that a load is complete. The ReplayFeedLog is attached before
 * load() because some errors are reported while that call is still running.
 */
#include "ReplayTestSupport.h"

#include <QUrlQuery>

namespace veltrane {
namespace {

using testing_support::ReplayFeedLog;
using testing_support::ReplayStandinTest;
using testing_support::replayWaitFor;

class ReplayFeedBackendTest : public ReplayStandinTest {
protected:
    // The start is the same on every call, so a test may call this again to work out the end of
    // its window.
    qint64 windowFromMs() const { return kStandinStartMs + 10 * 60'000; }
};

// load() returns in the Loading state and the replies come in later through the event loop. The
// symbol is given in lower case and must be sent as ES.
TEST_F(ReplayFeedBackendTest, LoadAsksForTheTapeThenTheBookWithTheWindow)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    const qint64 from = windowFromMs();
    const qint64 to = from + 5 * 60'000;
    feed.load(QStringLiteral("es"), from, to);
    EXPECT_EQ(feed.state(), ReplayFeed::State::Loading);
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty(); }));
    EXPECT_EQ(feed.state(), ReplayFeed::State::Ready);
    EXPECT_GT(feed.tickCount(), 50);
    EXPECT_GT(log.depthLoadedCounts.last(), 0);

    const QList<standin::HttpRequest> all = standin().recorder().requests();
    // The size has to be certain before all[0] and all[1] are read. It also shows that a load
    // sends exactly two requests, in this order.
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].path(), QStringLiteral("/replay/ticks"));
    EXPECT_EQ(all[1].path(), QStringLiteral("/replay/depth"));
    for (const standin::HttpRequest& request : all) {
        EXPECT_EQ(request.queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
        EXPECT_EQ(request.queryItem(QStringLiteral("from")), QString::number(from));
        EXPECT_EQ(request.queryItem(QStringLiteral("to")), QString::number(to));
        EXPECT_EQ(request.header("User-Agent"), QByteArray("veltrane-dorizar/gamefilm"));
        EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
        // Nobody has signed in during this test, so no Authorization header may be sent.
        EXPECT_TRUE(request.header("Authorization").isEmpty());
    }
}

// The sign-in comes before the load, and both the tape and the book request must carry the token.
TEST_F(ReplayFeedBackendTest, TheTokenTravelsOnlyWhenOneIsSet)
{
    const QString token = signInWithStandinToken(QStringLiteral("drill@example.com"), QStringLiteral("user"));
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    feed.load(QStringLiteral("ES"), windowFromMs(), windowFromMs() + 60'000);
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty(); }));
    EXPECT_EQ(feed.state(), ReplayFeed::State::Ready);
    for (const standin::HttpRequest& request : standin().recorder().requests())
        EXPECT_EQ(request.header("Authorization"), "Bearer " + token.toLatin1()) << qPrintable(request.path());
}

// The symbol goes into the query in upper case but otherwise unchanged, so its & and + have to be
// encoded. A bare & would end the symbol at ES and add a second "to" with the value 1.
TEST_F(ReplayFeedBackendTest, ASymbolCannotAddQueryItems)
{
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    feed.load(QStringLiteral("es&to=1+x"), windowFromMs(), windowFromMs() + 60'000);
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty(); }));
    const QList<standin::HttpRequest> ticks = requests("/replay/ticks");
    ASSERT_EQ(ticks.size(), 1);
    EXPECT_EQ(ticks[0].queryItem(QStringLiteral("symbol")), QStringLiteral("ES&TO=1+X"));
    // Reads every value of "to" and not just the first, so an extra one from the symbol would show
    // up here.
    EXPECT_EQ(ticks[0].query().allQueryItemValues(QStringLiteral("to")), QStringList{QString::number(windowFromMs() + 60'000)});
}

// These errors are raised inside load(), before the event loop runs, and each must be reported
// exactly once. A range whose end equals its start is empty and counts as invalid, as does a start
// of 0.
TEST_F(ReplayFeedBackendTest, InvalidWindowsSendNothing)
{
    struct Case {
        const char* name;
        QString symbol;
        qint64 from;
        qint64 to;
        const char* message;
    };
    const Case cases[] = {{"empty symbol", QString(), 1000, 2000, "replay: invalid window"},
                          {"from 0", QStringLiteral("ES"), 0, 2000, "replay: invalid window"},
                          {"to equal to from", QStringLiteral("ES"), 2000, 2000, "replay: invalid window"},
                          {"control byte in the symbol", QStringLiteral("E\x01S"), 1000, 2000,
                           "control character in symbol"}};
    for (const Case& c : cases) {
        ReplayFeed feed;
        ReplayFeedLog log(feed);
        feed.load(c.symbol, c.from, c.to);
        EXPECT_EQ(feed.state(), ReplayFeed::State::Error) << c.name;
        EXPECT_EQ(log.errors, QStringList{QString::fromLatin1(c.message)}) << c.name;
    }
    // A request sent by mistake could still be waiting in the event loop, so the loop runs once
    // before the recorder is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(standin().recorder().requests().isEmpty());
}

// When the tape fails, neither tape nor book may be announced, even though the book had already
// arrived.
TEST_F(ReplayFeedBackendTest, FailedTapesReportTheirMessageAndDropTheBook)
{
    struct Case {
        const char* name;
        standin::HttpReply reply;
        QString message;  // a prefix
    };
    standin::HttpReply empty;
    empty.status = 200;
    const qint64 from = windowFromMs();
    // Twenty prints 100 ms apart, all within the window, make a tape that would load. In the
    // oversized case the size is then the only reason for the refusal.
    const QJsonObject playable = QJsonDocument::fromJson(testing_support::replayTapeDocument(
                                                             from, from + 60'000, testing_support::replayEvenPrints(
                                                                                      from * 1000 + 500, 20, 100'000)))
                                     .object();
    const Case cases[] = {
        {"server error", standin::HttpReply::error(500, QStringLiteral("down")), QStringLiteral("replay fetch failed: ")},
        {"empty body", empty, QStringLiteral("replay fetch failed: empty body")},
        {"refusal", standin::HttpReply::json(200, {{QStringLiteral("error"), QStringLiteral("no tape")}}),
         QStringLiteral("replay: no tape")},
        {"a playable tape past 16 MiB", testing_support::replayOversizedReply(playable),
         QStringLiteral("replay fetch failed: reply larger than 16 MiB")},
    };
    for (const Case& c : cases) {
        // A copy, because the cases are const and the delay has to be added.
        standin::HttpReply late = c.reply;
        late.delayMs = 150;  // the book answers first and is held
        standin().queueReply(QStringLiteral("/replay/ticks"), late);
        ReplayFeed feed;
        ReplayFeedLog log(feed);
        feed.load(QStringLiteral("ES"), windowFromMs(), windowFromMs() + 60'000);
        ASSERT_TRUE(replayWaitFor([&] { return !log.errors.isEmpty(); })) << c.name;
        EXPECT_EQ(feed.state(), ReplayFeed::State::Error) << c.name;
        // Only the start is compared, as the server error case adds further text after the prefix.
        EXPECT_TRUE(log.errors.first().startsWith(c.message)) << c.name << qPrintable(log.errors.first());
        EXPECT_TRUE(log.depthLoadedCounts.isEmpty()) << c.name;
        EXPECT_TRUE(log.loadedCounts.isEmpty()) << c.name;
    }
}

// The tape is held back 200 ms so that the book is there first. Both must still be announced, the
// tape with its 50 prints.
TEST_F(ReplayFeedBackendTest, ABookThatArrivesFirstIsInstalledRightAfterTheTape)
{
    const qint64 from = windowFromMs();
    standin::HttpReply slowTape = standin::HttpReply::json(
        200, QJsonDocument::fromJson(testing_support::replayTapeDocument(
                                         from, from + 10'000, testing_support::replayEvenPrints(from * 1000 + 500, 50, 100'000)))
                 .object());
    slowTape.delayMs = 200;
    standin().queueReply(QStringLiteral("/replay/ticks"), slowTape);
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    feed.load(QStringLiteral("ES"), from, from + 10'000);
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty(); }));
    // The whole list is compared, so the tape must also be announced just once.
    EXPECT_EQ(log.loadedCounts, QList<int>{50});
    EXPECT_GT(log.depthLoadedCounts.last(), 0);
    // The book in force at the window start is the first snapshot at or before it.
    EXPECT_EQ(feed.depthSnapshots().first().tUs % 1'000'000, 0);
}

// A refused book is still announced, with a count of 0, so code that waits for depthLoaded is not
// left hanging. The feed becomes Ready on the tape alone.
TEST_F(ReplayFeedBackendTest, ABookPast16MiBIsRefusedAndTheTapeStillPlays)
{
    const qint64 from = windowFromMs();
    // The snapshot is well formed and 100 ms into the window, so nothing but the size of the reply
    // can be the reason for refusing it.
    const QJsonObject book{{QStringLiteral("snapshots"),
                            QJsonArray{QJsonObject{{QStringLiteral("t"), double(from + 100)},
                                                   {QStringLiteral("bids"), QJsonArray{QJsonObject{
                                                                                {QStringLiteral("price"), 5000.0},
                                                                                {QStringLiteral("size"), 3.0}}}},
                                                   {QStringLiteral("asks"), QJsonArray{}}}}}};
    standin().queueReply(QStringLiteral("/replay/depth"), testing_support::replayOversizedReply(book));
    ReplayFeed feed;
    ReplayFeedLog log(feed);
    feed.load(QStringLiteral("ES"), from, from + 60'000);
    // Waits for both signals, so the test does not depend on which of the two replies is finished
    // first.
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty() && !log.loadedCounts.isEmpty(); }));
    EXPECT_EQ(log.depthLoadedCounts, QList<int>{0});
    EXPECT_TRUE(feed.depthSnapshots().isEmpty());
    EXPECT_EQ(feed.state(), ReplayFeed::State::Ready);
    EXPECT_GT(feed.tickCount(), 0);
}

} // namespace
} // namespace veltrane
