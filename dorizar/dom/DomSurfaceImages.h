// The ladder surface's images of a new size, made and filled on a pool so that none of
// their pages is first touched on the GUI thread, and handed back by a queued call.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>

class QObject;
class QThreadPool;

namespace veltrane {

// Holds: only the images asked for last are handed over, and only while their receiver
// stands; a newer ask, or forget(), drops those still on their way.
class DomSurfaceImages {
public:
    // The surface's image and the row layer's, both of the size asked for.
    using Landed = std::function<void(const QImage& surface, const QImage& layer)>;

    // Null: the ladders' own pool.
    void setPool(QThreadPool* pool) { pool_ = pool; }
    // Asks for the two images of `size`; `landed` runs on the GUI thread once they are made,
    // pending() already false by then.
    void make(QSize size, QObject* receiver, Landed landed);
    // Images asked for before land unused: the surface is no longer waiting for them.
    void forget();
    bool pending() const { return pending_; }

private:
    uint64_t generation_ = 0;
    bool pending_ = false;
    QThreadPool* pool_ = nullptr;
};

} // namespace veltrane
