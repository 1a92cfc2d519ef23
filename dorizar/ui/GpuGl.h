// OpenGL helpers shared by the GPU self-test child and the GL canvas.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class QOpenGLContext;

namespace veltrane {

// True for renderer names of software rasterisers (llvmpipe, softpipe, swrast, the
// Windows GDI and basic-render drivers). Other Mesa drivers are hardware.
bool isSoftwareRenderer(const QString& renderer);

// GL_RENDERER of `context`, which must be current, read through its "glGetString" entry
// point; empty when that is unavailable.
QString glRendererName(QOpenGLContext& context);

// Stands in for Skia's GPU context: QPainter paints through Qt's GL paint engine on the
// context that was current when this was made.
class GrDirectContext {
public:
    explicit GrDirectContext(QOpenGLContext* gl) : gl_(gl) {}

    QOpenGLContext* glContext() const { return gl_; }
    bool abandoned() const { return gl_ == nullptr; }
    // Forgets the GL context; later calls touch no GL.
    void abandonContext() { gl_ = nullptr; }
    void releaseResourcesAndAbandonContext();
    // Hands the queued GL commands to the driver without waiting for them.
    void flushAndSubmit();
    void setResourceCacheLimit(uint64_t bytes) { resourceCacheLimit_ = bytes; }
    uint64_t resourceCacheLimit() const { return resourceCacheLimit_; }

private:
    QOpenGLContext* gl_;
    uint64_t resourceCacheLimit_ = 0;
};

// A GPU context on the current QOpenGLContext; null when none is current or it cannot
// paint into framebuffer objects.
std::shared_ptr<GrDirectContext> makeGlDirectContext();

} // namespace veltrane
