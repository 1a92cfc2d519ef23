// A panel's build slot over a real build service: only the latest submitted token is
// delivered, and a forgotten token discards what is still in flight.
#include "CoreApp.h"

#include "marketdata/PanelComputeSlot.h"
#include "marketdata/WorkspaceBuildService.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// The value carries the number of the submit that built it, so a delivery shows which build it
// came from.
struct SlotBuild {
    int value = 0;
};

// Submits builds 1..n in order, optionally forgets, and records what the slot delivers.
struct SlotRun {
    const char* name;
    bool runInline;
    int submits;
    bool forgetAfter;
    std::vector<int> delivered;
};

// The application object must exist before the service, as results arrive through its event loop.
class PanelComputeSlotTest : public ::testing::TestWithParam<SlotRun> {
protected:
    PanelComputeSlotTest() { test::coreApp(); }
};

TEST_P(PanelComputeSlotTest, DeliversOnlyTheLatestPendingToken)
{
    const SlotRun& run = GetParam();
    WorkspaceBuildService service(run.runInline);
    // The slot keeps a pointer to the service and is declared after it, so it is destroyed first.
    PanelComputeSlot<SlotBuild> slot(&service);
    std::vector<int> delivered;
    int seen = 0;
    // Declared after the variables the lambda captures, so its destruction cuts the connection
    // before they go away.
    QObject receiver;
    QObject::connect(&service, &WorkspaceBuildService::built, &receiver,
                     [&](qulonglong token, std::shared_ptr<void> result) {
                         // Counts stale results too; otherwise the test could not tell when the
                         // last build has come back.
                         ++seen;
                         std::shared_ptr<SlotBuild> build;
                         if (slot.take(token, result, build))
                             delivered.push_back(build ? build->value : -1);
                     });
    qulonglong last = 0;
    for (int i = 1; i <= run.submits; ++i) {
        // i is captured by value, because the job may run after the loop has moved on.
        const qulonglong token = slot.submit([i] { return std::make_shared<SlotBuild>(SlotBuild{i}); });
        EXPECT_NE(token, 0u);
        EXPECT_NE(token, last);
        // Still pending right after submit, even in an inline run: the result is delivered later,
        // which is what leaves room for a newer submit or forget() to overtake it.
        EXPECT_EQ(slot.pendingToken(), token);
        last = token;
    }
    if (run.forgetAfter)
        slot.forget();
    // Waiting for every submitted build, and not just for the first delivery, gives a wrongly
    // accepted stale result the time to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen == run.submits; }, 5000)) << run.name;
    EXPECT_EQ(delivered, run.delivered) << run.name;
    EXPECT_EQ(slot.pendingToken(), 0u) << run.name;
    // A repeated delivery of the same token is stale once taken.
    std::shared_ptr<SlotBuild> again;
    EXPECT_FALSE(slot.take(last, std::make_shared<SlotBuild>(), again));
    // Nothing is pending now and pendingToken() is itself 0, so a bare comparison of the two would
    // match. Token 0 has to be refused separately.
    EXPECT_FALSE(slot.take(0, std::make_shared<SlotBuild>(), again)) << "token 0 never matches";
}

// Tests are named by index because the case names contain blanks, which GoogleTest does not allow
// in a test name.
INSTANTIATE_TEST_SUITE_P(Runs, PanelComputeSlotTest,
                         ::testing::Values(SlotRun{"one build", true, 1, false, {1}},
                                           SlotRun{"three builds keep the last", true, 3, false, {3}},
                                           SlotRun{"forgotten builds are dropped", true, 2, true, {}},
                                           SlotRun{"pool keeps the last", false, 4, false, {4}}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(PanelComputeSlotRules, ThrowingJobIsDeliveredAsNoResultAndClearsThePendingToken)
{
    test::coreApp();
    WorkspaceBuildService service(true);
    PanelComputeSlot<SlotBuild> slot(&service);
    bool matched = false;
    // Starts out non-null, so the null at the end proves that take() wrote the missing result into
    // it.
    std::shared_ptr<SlotBuild> out = std::make_shared<SlotBuild>();
    QObject receiver;
    QObject::connect(&service, &WorkspaceBuildService::built, &receiver,
                     [&](qulonglong token, std::shared_ptr<void> result) { matched = slot.take(token, result, out); });
    // The return type is spelled out, since a lambda that does nothing but throw would be deduced
    // as returning void.
    slot.submit([]() -> std::shared_ptr<SlotBuild> { throw std::runtime_error("no"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return matched; }, 5000));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(slot.pendingToken(), 0u);
}

} // namespace
} // namespace veltrane
