// Drill tests that read playbooks: a home of their own, the journal open and no playbook saved.
#pragma once

#include "ReplayTestSupport.h"

#include "journal/PlaybookStore.h"
#include "journal/tests/JournalTestSupport.h"

namespace veltrane::testing_support {

class PlaybookDrillFixture : public IsolatedHomeFixture {
protected:
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        replayTestApp();
        journalTestStore();
        ASSERT_TRUE(createPlaybookSchema().isValid());
        for (const PlaybookSnapshot& saved : listPlaybookSnapshots())
            deletePlaybookSnapshot(saved.id);
    }
};

} // namespace veltrane::testing_support
