// The pending-build slot: only its own token's build reaches the handler, once.
#include "CoreApp.h"

#include "marketdata/PanelComputeSlot.h"

#include <QSignalSpy>

#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class PanelComputeSlotTest : public test::QtFixture {
protected:
    // Single-threaded: the task runs inside submit, delivery still queued.
    WorkspaceBuildService service{true};
    PanelComputeSlot<std::vector<int>> slot;
    std::vector<std::shared_ptr<std::vector<int>>> handed;

    void listen()
    {
        QObject::connect(&service, &WorkspaceBuildService::built, &service,
                         [this](qulonglong token, std::shared_ptr<void> result) {
                             slot.deliver(token, result, [this](std::shared_ptr<std::vector<int>> typed) {
                                 handed.push_back(std::move(typed));
                             });
                         });
    }
};

TEST_F(PanelComputeSlotTest, OwnBuildReachesTheHandlerTypedAndClearsTheToken)
{
    listen();
    const qulonglong token = slot.submit(service, [] { return std::make_shared<std::vector<int>>(std::vector{1, 2, 3}); });
    EXPECT_NE(token, 0u);
    EXPECT_EQ(slot.pendingToken(), token);
    QSignalSpy spy(&service, &WorkspaceBuildService::built);
    ASSERT_TRUE(spy.wait(2000));
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_TRUE(handed[0]);
    EXPECT_EQ(*handed[0], (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(slot.isPending());
}

TEST_F(PanelComputeSlotTest, BuildsOfOtherTokensAndForgottenBuildsAreIgnored)
{
    listen();
    // Another panel's build on the same service.
    service.submit([] { return std::make_shared<int>(7); });
    slot.submit(service, [] { return std::make_shared<std::vector<int>>(std::vector{9}); });
    slot.forget();
    QSignalSpy spy(&service, &WorkspaceBuildService::built);
    while (spy.size() < 2 && spy.wait(2000)) {
    }
    EXPECT_EQ(spy.size(), 2);
    EXPECT_TRUE(handed.empty());
    EXPECT_FALSE(slot.isPending());
}

TEST_F(PanelComputeSlotTest, ATaskThatThrowsIsHandedAsANullResult)
{
    listen();
    slot.submit(service, []() -> std::shared_ptr<std::vector<int>> { throw std::runtime_error("bad bars"); });
    QSignalSpy spy(&service, &WorkspaceBuildService::built);
    ASSERT_TRUE(spy.wait(2000));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_FALSE(handed[0]);
    EXPECT_FALSE(slot.isPending());
}

TEST(PanelComputeSlotRules, TokenZeroNeverMatchesAnIdleSlot)
{
    PanelComputeSlot<int> slot;
    int calls = 0;
    EXPECT_FALSE(slot.deliver(0, std::make_shared<int>(1), [&](std::shared_ptr<int>) { ++calls; }));
    slot.setPendingToken(5);
    EXPECT_FALSE(slot.deliver(4, std::make_shared<int>(1), [&](std::shared_ptr<int>) { ++calls; }));
    EXPECT_TRUE(slot.deliver(5, std::make_shared<int>(1), [&](std::shared_ptr<int>) { ++calls; }));
    EXPECT_FALSE(slot.deliver(5, std::make_shared<int>(1), [&](std::shared_ptr<int>) { ++calls; }));
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace veltrane
