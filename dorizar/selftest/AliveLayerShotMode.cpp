#include "selftest/AliveLayerShotMode.h"

#include "panels/framework/AliveLayerWidget.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr int kSettleMs = 900;
constexpr QPoint kShotOffset(8, 6);

// The strip's marks as it paints them: the level bar's fill in percent, the round trip
// and the phase, "none" where it shows its dashes.
QList<QPair<QString, QString>> aliveLayerContent(const AliveLayerWidget& widget)
{
    const QString none = QStringLiteral("none");
    return {
        {QStringLiteral("level"), QString::number(std::lround(std::clamp(widget.level, 0.0, 1.0) * 100.0))},
        {QStringLiteral("rtt"), widget.rttMs < 0.0 ? none : QString::number(std::lround(widget.rttMs))},
        {QStringLiteral("phase"), widget.phase.isEmpty() ? none : widget.phase},
    };
}

} // namespace

int runAliveLayerShotMode(const QString& path)
{
    AliveLayerWidget widget;
    widget.resize(widget.sizeHint());
    if (!shotFixtureLeftEmpty()) {
        widget.setFeedRate(420.0);
        widget.setRtt(24.0);
        widget.setSessionPhase(QStringLiteral("RTH AM"));
    }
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
    reportShotContent(path, aliveLayerContent(widget));
    return saved ? 0 : 1;
}

} // namespace veltrane
