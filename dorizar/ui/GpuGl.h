// OpenGL helpers shared by the GPU self-test child and the GL canvas.
#pragma once

#include <QString>

#include <memory>

class QOpenGLContext;

namespace veltrane {

// True for renderer names of software rasterisers (llvmpipe, softpipe, swrast, the
// Windows GDI and basic-render drivers). Other Mesa drivers are hardware.
bool isSoftwareRenderer(const QString& renderer);

// GL_RENDERER of `context`, which must be current, read through its "glGetString" entry
// point; empty when that is unavailable.
QString glRendererName(QOpenGLContext& context);

// The GPU painting context of the Skia views. This build paints with QPainter and has no
// such context, so callers always take their raster fallback.
class GrDirectContext;
std::shared_ptr<GrDirectContext> makeGlDirectContext();

} // namespace veltrane
