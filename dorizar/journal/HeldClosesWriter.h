// The recovery file of held closes is written on a thread of its own, in the order its
// writes were posted: an append with its fsync, or a rewrite, never waits on the GUI
// thread. Each write's outcome comes back to the posting thread, which tells of a held
// close only once its line is on disk.
#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veltrane {

class HeldClosesWriter {
public:
    // A write of the file: empty when it is on disk, else why not.
    using Write = std::function<QString()>;
    struct Landed {
        uint64_t job = 0;
        QString failure;
    };

    // `landedReady` runs on the writer thread after each write; it only schedules the
    // delivery of takeLanded.
    explicit HeldClosesWriter(std::function<void()> landedReady);
    // Finishes every write posted, then ends the thread.
    ~HeldClosesWriter();
    HeldClosesWriter(const HeldClosesWriter&) = delete;
    HeldClosesWriter& operator=(const HeldClosesWriter&) = delete;

    // The write's number, counted from 1 in the order posted. Posting thread only.
    uint64_t post(Write write);
    uint64_t postedJobs() const { return posted_; }
    // Returns once every write posted so far is done.
    void flush();
    // The outcomes of the writes done so far, in order.
    std::vector<Landed> takeLanded();
    // Tests: while held, posted writes wait; a flush while held never returns.
    void holdForTests(bool held);

private:
    void run();

    std::function<void()> landedReady_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<std::pair<uint64_t, Write>> jobs_;
    std::vector<Landed> landed_;
    uint64_t done_ = 0;
    bool stopping_ = false;
    bool held_ = false;
    uint64_t posted_ = 0; // the posting thread's
    std::thread thread_;
};

} // namespace veltrane
