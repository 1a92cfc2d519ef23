// The store's fault hooks, for tests, benchmarks and the self-test harness; the terminal's
// windows and commands never include this.
#pragma once

#include "journal/TradeStore.h"

namespace veltrane {

class TradeStoreTestHooks {
public:
    // Every close write fails while set, as a full or locked disk would.
    static void setFailCloseWrites(TradeStore& store, bool fail) { store.setFailCloseWrites(fail); }
    // Forgets the closes held for a retry.
    static void dropPendingCloses(TradeStore& store) { store.dropPendingCloses(); }
    // The retry timer's tick, now, the open it tried done and what it wrote landed.
    static void retryHeldCloses(TradeStore& store)
    {
        store.retryPendingCloses();
        store.settleLateOpen();
        store.flushWrites();
    }
    // Returns once a retry's open on its worker is done, its result taken.
    static void settleLateOpen(TradeStore& store) { store.settleLateOpen(); }
    // Returns once the writer has committed or refused everything posted, leaving its results
    // for the store's next delivery (flushWrites or the queued one): a benchmark times the
    // delivery apart from the wait.
    static void waitForWriter(TradeStore& store)
    {
        if (store.writer_)
            store.writer_->flush();
    }
    // While held, the writer takes nothing; what was posted meanwhile is one burst once
    // released. Release before anything flushes.
    static void holdWriter(TradeStore& store, bool held)
    {
        if (store.writer_)
            store.writer_->holdForTests(held);
    }
    // While held, the recovery file's writes wait; release before anything flushes.
    static void holdHeldClosesFile(TradeStore& store, bool held)
    {
        if (!store.heldFile_)
            store.postHeldFile([] { return QString(); });
        store.heldFile_->holdForTests(held);
    }
    // Stopped, the writer has committed what it held and its thread ended; the next write
    // starts a fresh one, with no spares.
    static void setWriterRunning(TradeStore& store, bool running)
    {
        if (running)
            store.startWriter();
        else
            store.stopWriter();
    }
    static bool writerRunning(const TradeStore& store) { return store.writer_ != nullptr; }
};

// The writer running (or not) while it lives, and as it was before afterwards: tests that
// share the store leave it as they found it.
class WriterRunningForTest {
public:
    explicit WriterRunningForTest(TradeStore& store, bool running = true)
        : store_(store), wasRunning_(TradeStoreTestHooks::writerRunning(store))
    {
        TradeStoreTestHooks::setWriterRunning(store, running);
    }
    ~WriterRunningForTest() { TradeStoreTestHooks::setWriterRunning(store_, wasRunning_); }
    WriterRunningForTest(const WriterRunningForTest&) = delete;
    WriterRunningForTest& operator=(const WriterRunningForTest&) = delete;

private:
    TradeStore& store_;
    bool wasRunning_;
};

} // namespace veltrane
