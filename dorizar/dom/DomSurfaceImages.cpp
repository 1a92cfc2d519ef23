#include "dom/DomSurfaceImages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace veltrane {
namespace {

constexpr int kSurfacePoolThreads = 2;

// The ladders' own pool: the global one also runs long jobs (an engine's start, a file's
// decode), and a ladder's first frame must not wait behind them.
QThreadPool& ladderSurfacePool()
{
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setMaxThreadCount(kSurfacePoolThreads);
        created->setObjectName(QStringLiteral("ladder-surfaces"));
        return created;
    }();
    return *pool;
}

} // namespace

void DomSurfaceImages::forget()
{
    ++generation_;
    pending_ = false;
}

void DomSurfaceImages::make(QSize size, QObject* receiver, Landed landed)
{
    const uint64_t generation = ++generation_;
    pending_ = true;
    // The images live in the receiver: while it stands, so does this.
    QPointer<QObject> alive(receiver);
    QThreadPool* pool = pool_ ? pool_ : &ladderSurfacePool();
    pool->start([this, alive, generation, size, landed = std::move(landed)] {
        // Filled here, so that every page is touched off the GUI thread.
        const auto touched = [size] {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };
        const QImage surface = touched();
        const QImage layer = touched();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [this, alive, generation, landed, surface, layer] {
                if (alive.isNull() || generation != generation_)
                    return;
                pending_ = false;
                landed(surface, layer);
            },
            Qt::QueuedConnection);
    });
}

} // namespace veltrane
