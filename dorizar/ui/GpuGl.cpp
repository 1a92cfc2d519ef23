#include "ui/GpuGl.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtOpenGL/QOpenGLFramebufferObject>

#include <array>

namespace veltrane {

bool isSoftwareRenderer(const QString& renderer)
{
    static constexpr std::array kSoftwareMarks = {"llvmpipe", "softpipe", "swrast", "software",
                                                  "gdi generic", "basic render", "microsoft basic"};
    const QString name = renderer.toLower();
    for (const char* mark : kSoftwareMarks) {
        if (name.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

QString glRendererName(QOpenGLContext& context)
{
    using GetString = const GLubyte*(QOPENGLF_APIENTRYP)(GLenum);
    constexpr GLenum kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(context.getProcAddress("glGetString"));
    const GLubyte* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? QString::fromUtf8(reinterpret_cast<const char*>(name)) : QString();
}

void GrDirectContext::releaseResourcesAndAbandonContext()
{
    // Qt's paint engine owns its programs and textures per context and frees them with
    // it; what is left is to finish the queued work while the context still exists.
    if (gl_ && gl_ == QOpenGLContext::currentContext())
        gl_->functions()->glFinish();
    abandonContext();
}

void GrDirectContext::flushAndSubmit()
{
    if (gl_ && gl_ == QOpenGLContext::currentContext())
        gl_->functions()->glFlush();
}

std::shared_ptr<GrDirectContext> makeGlDirectContext()
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current || !current->functions() || !QOpenGLFramebufferObject::hasOpenGLFramebufferObjects())
        return nullptr;
    return std::make_shared<GrDirectContext>(current);
}

} // namespace veltrane
