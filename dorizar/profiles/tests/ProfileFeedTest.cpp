/*
 * Checks how a profile window's feed state turns into its status badge, and how stored or fetched
 * history reaches the window. The table test calls profileStatusBadge directly, and the feed tests
 * after it drive ProfileFeedState by hand, with no window or event loop. The last fixture runs a
 * real FootprintV2Window against a scripted local HTTP server. The tests share two process-wide
 * things, the snapshot store and the pinned market-data clock, which ProfileFixture resets around
 * each test.
 */
#include "profiles/FootprintV2Window.h"
#include "profiles/ProfileFeed.h"

#include "marketdata/LiveChartFetcher.h"

#include "FootprintTestSupport.h"
#include "TestHttpServer.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::kProfileNowMs;
using testing_support::profileHistoryBody;

constexpr int64_t kThursday = kProfileNowMs;  // 2026-03-05 14:30 UTC
constexpr int64_t kSaturday0300 = 1772852400000; // Friday 22:00 five hours behind UTC
constexpr int64_t kSaturday0600 = 1772863200000; // Saturday 01:00 five hours behind UTC
// 04:00 less five hours is Sunday 23:00, while four hours behind it would already be Monday 00:00,
// so this value pins the offset at five.
constexpr int64_t kMonday0400 = 1773028800000;   // still Sunday five hours behind UTC

// With a fresh heartbeat these defaults raise no badge, so a case sets only the fields it is
// about.
struct StoredHistory {
    bool delayed = false;
    int delaySeconds = 0;
    bool staleSource = false;
};

class ProfileFeedTest : public testing_support::ProfileFixture {
protected:
    // profileStatusBadge has no parameter for the delay or the source, so the store is the way
    // these fields reach it.
    void store(const StoredHistory& history)
    {
        storeHistory(QStringLiteral("ES"), profileHistoryBody(2, QJsonObject{{"delayed", history.delayed},
                                                                             {"delay_seconds", history.delaySeconds},
                                                                             {"stale_source", history.staleSource}}));
    }
};

// The rows fix a precedence. Without data the badge is LOADING..., or a red STALE after a failed
// poll, even on a weekend. With data, staleness outranks a delay. A delay shows in whole minutes,
// at least one: 119 s gives 119 / 60 = 1, while 59 s gives 0 and is raised to 1. On a weekend an
// old heartbeat turns STALE orange.
TEST_F(ProfileFeedTest, BadgeFollowsDataHeartbeatFailureDelayAndTheWeekendClock)
{
    struct Case {
        const char* name;
        int64_t nowMs;
        bool hasData;
        bool polling;
        // While polling, an age up to and including 30000 ms is fresh. Other negative ages put the
        // heartbeat in the future, which counts as stale.
        int64_t heartbeatAgeMs; // -1: never
        bool pollFailed;
        std::optional<StoredHistory> history;
        const char* text; // nullptr: no badge
        uint32_t color;
    };
    const std::vector<Case> cases = {
        {"no data yet", kThursday, false, true, -1, false, {}, "LOADING...", kBadgeOrange},
        {"failed before any data", kThursday, false, true, -1, true, {}, "STALE", kBadgeRed},
        {"failed before any data on a weekend", kSaturday0600, false, true, -1, true, {}, "STALE", kBadgeRed},
        {"fresh heartbeat", kThursday, true, true, 1000, false, StoredHistory{}, nullptr, kBadgeOrange},
        {"heartbeat 30000 ms old", kThursday, true, true, 30000, false, StoredHistory{}, nullptr, kBadgeOrange},
        {"heartbeat 30001 ms old", kThursday, true, true, 30001, false, StoredHistory{}, "STALE", kBadgeRed},
        {"heartbeat in the future", kThursday, true, true, -5000, false, StoredHistory{}, "STALE", kBadgeRed},
        {"never a heartbeat", kThursday, true, true, -1, false, StoredHistory{}, "STALE", kBadgeRed},
        {"failed poll with data", kThursday, true, true, 1000, true, StoredHistory{}, "STALE", kBadgeRed},
        {"stale source", kThursday, true, true, 1000, false, StoredHistory{.staleSource = true}, "STALE", kBadgeRed},
        {"Saturday 03:00 UTC is still Friday", kSaturday0300, true, true, 60000, false, StoredHistory{}, "STALE",
         kBadgeRed},
        {"Saturday 06:00 UTC", kSaturday0600, true, true, 60000, false, StoredHistory{}, "STALE", kBadgeOrange},
        {"Monday 04:00 UTC is still Sunday", kMonday0400, true, true, 60000, false, StoredHistory{}, "STALE",
         kBadgeOrange},
        {"polling off ignores an old heartbeat", kThursday, true, false, 600000, false, StoredHistory{}, nullptr,
         kBadgeOrange},
        {"polling off still shows a delay", kThursday, true, false, 600000, false,
         StoredHistory{.delayed = true, .delaySeconds = 900}, "15 MIN DELAYED", kBadgeOrange},
        {"59 s delay is one minute", kThursday, true, true, 1000, false,
         StoredHistory{.delayed = true, .delaySeconds = 59}, "1 MIN DELAYED", kBadgeOrange},
        {"0 s delay is one minute", kThursday, true, true, 1000, false,
         StoredHistory{.delayed = true, .delaySeconds = 0}, "1 MIN DELAYED", kBadgeOrange},
        {"119 s delay truncates", kThursday, true, true, 1000, false,
         StoredHistory{.delayed = true, .delaySeconds = 119}, "1 MIN DELAYED", kBadgeOrange},
        {"stale wins over delayed", kThursday, true, true, 1000, true,
         StoredHistory{.delayed = true, .delaySeconds = 900}, "STALE", kBadgeRed},
    };
    for (const Case& c : cases) {
        // The store outlives a case, so without this a row with no history would read the one
        // stored by an earlier row.
        SnapshotStore::instance().clear();
        if (c.history)
            store(*c.history);
        setDepthClockMs(c.nowMs);
        // A heartbeat of 0 stands for never. An age of -5000 gives now + 5000.
        const int64_t heartbeat = c.heartbeatAgeMs == -1 ? 0 : c.nowMs - c.heartbeatAgeMs;
        char text[kBadgeBufferSize];
        // Filled with a non-zero byte, so a text written without its terminator cannot pass by
        // ending on a zero that was already there.
        std::memset(text, 'x', sizeof text);
        uint32_t color = 0;
        // The symbol is lower case here but ES in the store, so the delay and stale source rows
        // also need a lookup that ignores case.
        const bool shown = profileStatusBadge(QStringLiteral("es"), c.hasData, c.polling, heartbeat, c.pollFailed,
                                              text, color);
        EXPECT_EQ(shown, c.text != nullptr) << c.name;
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.name;
        }
        // Checked without a badge too: the function writes orange over the 0 above even when it
        // returns false.
        EXPECT_EQ(color, c.color) << c.name;
    }
}

TEST_F(ProfileFeedTest, BadgeStringChangesOnlyOnTheTenthTickAndMarksDirty)
{
    ProfileFeedState feed;
    // Cleared by hand so that the checks below see only what the badge does to the flag.
    feed.dirty = false;
    feed.pollFailed = true;
    // One tick short of a full round: the failure is already set, yet neither the badge nor the
    // flag may move.
    for (int tick = 1; tick < ProfileFeedState::kTicksPerBadge; ++tick)
        feed.countRepaintTick(QStringLiteral("ES"), false);
    EXPECT_TRUE(feed.badge.isEmpty());
    EXPECT_FALSE(feed.dirty);

    feed.countRepaintTick(QStringLiteral("ES"), false);
    // Text and colour are kept in one string, so a change of either is a change of the badge.
    EXPECT_EQ(feed.badge, QStringLiteral("STALE#ffff4d6e"));
    EXPECT_TRUE(feed.takeDirty());
    EXPECT_FALSE(feed.dirty);

    for (int tick = 0; tick < ProfileFeedState::kTicksPerBadge; ++tick)
        feed.countRepaintTick(QStringLiteral("ES"), false);
    EXPECT_FALSE(feed.dirty) << "the same badge again is no change";
}

// 0 stands for nothing pending, so it is refused even when it equals pendingToken. A refused token
// leaves the pending one in place: 7 is still accepted after 6 was turned away. Taking 7 sets the
// field back to 0, which is why its second delivery fails.
TEST_F(ProfileFeedTest, TokensAreTakenOnlyOnceAndNeverZero)
{
    ProfileFeedState feed;
    EXPECT_FALSE(feed.acceptBuilt(0)) << "nothing pending";
    feed.pendingToken = 7;
    EXPECT_FALSE(feed.acceptBuilt(0));
    EXPECT_FALSE(feed.acceptBuilt(6));
    EXPECT_TRUE(feed.acceptBuilt(7));
    EXPECT_EQ(feed.pendingToken, 0u);
    EXPECT_FALSE(feed.acceptBuilt(7)) << "a second delivery of the same token";
}

TEST_F(ProfileFeedTest, ReadsTheStoredProfileHistoryInAnyCase)
{
    EXPECT_TRUE(readSnapshotJson(QStringLiteral("ES")).isEmpty());
    const QByteArray body = profileHistoryBody(2);
    storeHistory(QStringLiteral("es"), body);
    EXPECT_EQ(readSnapshotJson(QStringLiteral("Es")), body);
    EXPECT_TRUE(readSnapshotJson(QStringLiteral("NQ")).isEmpty());
}

// The window against the backend stand-in: a failing /api/chart reply turns the badge red,
// the next good reply installs the bars and clears it.
class ProfileFeedBackendTest : public testing_support::ProfileFixture {
protected:
    // The provider captures this fixture and is held by a singleton that outlives it, so TearDown
    // has to replace it.
    void SetUp() override
    {
        ProfileFixture::SetUp();
        ASSERT_TRUE(server.listen());
        LiveChartFetcher& fetcher = LiveChartFetcher::instance();
        fetcher.setBaseUrlProvider([this] { return QUrl(server.baseUrl()); });
        fetcher.setTokenProvider([] { return QString(); });
    }

    // Left in place, the provider would point at a destroyed fixture when a later test fetches.
    void TearDown() override
    {
        LiveChartFetcher::instance().setBaseUrlProvider({});
        ProfileFixture::TearDown();
    }

    // A full round of ticks reaches a badge update whatever count earlier ticks had left, with no
    // timer to wait for.
    static QString badgeAfterOneSecond(FootprintV2Window& window)
    {
        for (int tick = 0; tick < ProfileFeedState::kTicksPerBadge; ++tick)
            window.repaintTick();
        return window.feedState().badge;
    }

    test::TestHttpServer server;
};

TEST_F(ProfileFeedBackendTest, FailedPollShowsStaleAndTheNextReplyInstallsTheBars)
{
    // Replies are used in order: 404 for the first request, four bars for the second.
    server.script("/api/chart", {test::replyWithBody("gone", 404), test::replyWithBody(profileHistoryBody(4))});
    // The spy must exist before the window, whose construction leads to the first fetch.
    QSignalSpy failed(&LiveChartFetcher::instance(), &LiveChartFetcher::historyFailed);
    FootprintV2Window window;
    ASSERT_TRUE(failed.wait(5000)) << "the first fetch runs once the event loop does";
    EXPECT_TRUE(window.feedState().pollFailed);
    EXPECT_EQ(badgeAfterOneSecond(window), QStringLiteral("STALE#ffff4d6e"));
    EXPECT_TRUE(logged("FootprintV2Window: (symbol,tpo) poll failed for ES: "));

    const QList<test::HttpRequestRecord> requests = server.requestsTo("/api/chart");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().query, QByteArray("symbol=ES&bar=volume&n=500&days=5"));

    QSignalSpy arrived(&LiveChartFetcher::instance(), &LiveChartFetcher::historyArrived);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(arrived.wait(5000)) << "showing the window fetches again after a failure";
    // The arrival signal does not mean that the bars are installed, so hasData gets its own wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.hasData(); }, 5000));
    EXPECT_EQ(window.workspace()->result()->bar_count, 4u);
    EXPECT_FALSE(window.feedState().pollFailed);
    // The heartbeat is the pinned time, so its age is 0 ms when the badge is next worked out.
    EXPECT_EQ(window.feedState().lastHeartbeatMs, kProfileNowMs);
    EXPECT_EQ(badgeAfterOneSecond(window), QString()) << "fresh data and no delay show no badge";
}

} // namespace
} // namespace veltrane
