// A history fetcher's slot on its own: a new fetcher is the owner's child, the old one's
// read is cancelled, its signals no longer reach the owner and it is deleted; the same
// fetcher again, or none, connects nothing.
#include "dom/DomTickFetcherSlot.h"

#include "DomTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::FakeTickFetcher;

class DomTickFetcherSlotTest : public ::testing::Test {
protected:
    DomTickFetcherSlotTest() { testing_support::domTestApp(); }

    static void deleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Counts the old fetcher's windows that still reach the owner.
    void listen(FakeTickFetcher* fetcher)
    {
        QObject::connect(fetcher, &HistoricalTickFetcher::windowReady, &owner, [this] { ++heard; });
    }

    QObject owner;
    HistoricalTickFetcher* slot = nullptr;
    int heard = 0;
};

TEST_F(DomTickFetcherSlotTest, ANewFetcherReplacesTheOldOne)
{
    auto* first = new FakeTickFetcher;
    ASSERT_TRUE(adoptTickFetcher(&owner, slot, first));
    EXPECT_EQ(slot, first);
    EXPECT_EQ(first->parent(), &owner);
    listen(first);

    auto* second = new FakeTickFetcher;
    const QPointer<FakeTickFetcher> old(first);
    ASSERT_TRUE(adoptTickFetcher(&owner, slot, second));
    EXPECT_EQ(slot, second);
    EXPECT_EQ(second->parent(), &owner);
    EXPECT_EQ(first->aborts, 1) << "the old read is cancelled";
    first->fetchWindow(QStringLiteral("ES"), 0, 1);
    first->answer({});
    EXPECT_EQ(heard, 0) << "the old fetcher's answers no longer reach the owner";
    deleteLaterNow();
    EXPECT_TRUE(old.isNull());
}

TEST_F(DomTickFetcherSlotTest, TheSameFetcherOrNoneConnectsNothing)
{
    auto* fetcher = new FakeTickFetcher;
    ASSERT_TRUE(adoptTickFetcher(&owner, slot, fetcher));
    EXPECT_FALSE(adoptTickFetcher(&owner, slot, fetcher));
    EXPECT_EQ(slot, fetcher);
    EXPECT_EQ(fetcher->aborts, 0);

    const QPointer<FakeTickFetcher> old(fetcher);
    EXPECT_FALSE(adoptTickFetcher(&owner, slot, nullptr));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(fetcher->aborts, 1);
    deleteLaterNow();
    EXPECT_TRUE(old.isNull());
}

} // namespace
} // namespace veltrane
