#include "selftest/AliveLayerShotMode.h"

#include "panels/framework/AliveLayerWidget.h"
#include "selftest/ShotImageCheck.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

namespace veltrane {

namespace {

constexpr int kSettleMs = 900;
constexpr QPoint kShotOffset(8, 6);

} // namespace

int runAliveLayerShotMode(const QString& path)
{
    AliveLayerWidget widget;
    widget.resize(widget.sizeHint());
    widget.setFeedRate(420.0);
    widget.setRtt(24.0);
    widget.setSessionPhase(QStringLiteral("RTH AM"));
    QCoreApplication::processEvents(QEventLoop::AllEvents, kSettleMs);
    widget.noteHeartbeat();

    // The strip is transparent: the margin and what it leaves unpainted show the fill.
    QImage image(widget.width() + 2 * kShotOffset.x(), widget.height() + 2 * kShotOffset.y(),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(kGrabFill);
    widget.render(&image, kShotOffset, QRegion(), QWidget::DrawChildren);
    const bool saved = !path.isEmpty() && image.save(path);
    std::fprintf(stderr, "alivelayershot -> %s (%dx%d) ok=%d\n", path.toLocal8Bit().constData(), image.width(),
                 image.height(), saved ? 1 : 0);
    std::fflush(stderr);
    return saved ? 0 : 1;
}

} // namespace veltrane
