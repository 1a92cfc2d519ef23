// Shared snapshots that a producer thread hands out are freed on that thread. Under glibc's
// malloc a block went back into the arena it came from, under that arena's lock, and the
// consumer (the GUI thread) that freed a book the stream thread built waited while the
// stream thread allocated the next one. mimalloc takes such a block back without a lock;
// the keeper still leaves the books' teardown to the producer. It holds a reference to
// everything handed out and drops those that nobody else holds at the next hand-out or
// sweep, on the producer's thread; a consumer's release then only lowers a count. One
// thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace veltrane {

template <typename T>
class ReleaseOnProducer {
public:
    // Past `limit` kept objects the oldest are let go: a consumer that hoards snapshots
    // frees them itself, as without the keeper, instead of making every sweep longer.
    explicit ReleaseOnProducer(std::size_t limit) : limit_(std::max<std::size_t>(limit, 1)) {}

    std::shared_ptr<T> keep(std::shared_ptr<T> object)
    {
        releaseUnshared();
        if (!object)
            return object;
        if (kept_.size() >= limit_)
            kept_.erase(kept_.begin(), kept_.begin() + std::ptrdiff_t(kept_.size() - limit_ + 1));
        kept_.push_back(object);
        return object;
    }

    // Frees, here, what no consumer holds any more. A count of one cannot rise again:
    // only a holder can make another reference.
    void releaseUnshared()
    {
        std::erase_if(kept_, [](const std::shared_ptr<T>& object) { return object.use_count() == 1; });
    }

    std::size_t keptCount() const { return kept_.size(); }

private:
    std::vector<std::shared_ptr<T>> kept_;
    std::size_t limit_;
};

} // namespace veltrane
