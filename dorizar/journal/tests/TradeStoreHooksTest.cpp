#include "journal/TradeStore.h"

#include <gtest/gtest.h>

using namespace veltrane;

namespace {

template <class Store>
concept DropsHeldCloses = requires(Store& store) { store.dropPendingCloses(); };

template <class Store>
concept FailsCloseWrites = requires(Store& store) { store.setFailCloseWrites(true); };

} // namespace

// Held closes must survive until written: only the test hooks may drop them or fail writes.
TEST(TradeStoreHooks, TheLiveStoreOffersNoWayToDropHeldCloses)
{
    EXPECT_FALSE(DropsHeldCloses<TradeStore>);
    EXPECT_FALSE(FailsCloseWrites<TradeStore>);
}
