#pragma once

// A test on the shared trade store: emptied before and after each case.

#include "IsolatedHomeFixture.h"
#include "JournalTestSupport.h"

namespace veltrane::testing_support {

class JournalStoreFixture : public IsolatedHomeFixture {
protected:
    JournalStoreFixture() { journalApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        store = &journalTestStore();
    }
    void TearDown() override
    {
        store->clearTradesForTests();
        IsolatedHomeFixture::TearDown();
    }

    TradeStore* store = nullptr;
};

} // namespace veltrane::testing_support
