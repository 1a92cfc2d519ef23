// The chart rendered off-screen: the clipboard snapshot and the read-only probes the
// self-test and screenshot modes compare charts with.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartPaint.h"
#include "engine/ChartV2Workspace.h"
#include "services/Logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

constexpr float kSnapshotScale = 2.0f;
// Bar times from here up are milliseconds.
constexpr int64_t kFirstMillisecondBarTime = 1'000'000'000'000;

} // namespace

QImage ChartCanvasV3::grabImage(float scale)
{
    // Written as a negated comparison so that a NaN scale is refused along with zero and negative
    // ones.
    if (surface_.width <= 0 || surface_.height <= 0 || !(scale > 0))
        return {};
    const qreal screenDpr = surface_.dpr > 0 ? surface_.dpr : 1.0;
    const qreal ratio = screenDpr * qreal(scale);
    // Every layer is recorded again at the grab's ratio, then again at the screen's.
    surface_.dpr = ratio;
    layers_.dropAll();
    heat_.dropLayer();
    chrome_.cache.dropSpare();

    // An 800 by 600 surface at screen ratio 1 and scale 2 gives 1600 by 1200 pixels. The floor of
    // 1 keeps a tiny scale from rounding a side down to nothing.
    QImage image(std::max(1, int(std::lround(surface_.width * ratio))),
                 std::max(1, int(std::lround(surface_.height * ratio))), QImage::Format_RGB32);
    if (!image.isNull()) {
        // With the ratio set on the image, the painter works in the same logical coordinates as on
        // screen and only the pixel density changes.
        image.setDevicePixelRatio(ratio);
        image.fill(QColor::fromRgba(look_.theme.bg));
        QPainter painter(&image);
        renderScene(painter);
        painter.end();
    }

    // Runs even when the image could not be allocated, since surface_.dpr was already changed and
    // the layers dropped. A ratio that was not positive on entry comes back as 1.0.
    surface_.dpr = screenDpr;
    surface_.presented = false;
    resetFrameCaches();
    return image;
}

void ChartCanvasV3::resetFrameCaches()
{
    layers_.dropAll();
    heat_.dropLayer();
    chrome_.cache.dropSpare();
    pass_.lastSceneKey = 0;
    pass_.lastFrameKey = 0;
    markFrameDirty();
    update();
}

void ChartCanvasV3::requestFrame()
{
    // When a GL canvas exists, the repaint is asked of that widget instead of this one.
    if (gl_.canvas())
        gl_.canvas()->update();
    else
        update();
}

void ChartCanvasV3::copySnapshotToClipboard()
{
    QImage image = grabImage(kSnapshotScale);
    // Falls back to Qt's own widget grab when the scene could not be rendered off-screen, for
    // example while the surface has no size.
    if (image.isNull())
        image = grab().toImage();
    if (image.isNull())
        return;
    const QImage captioned = stampSnapshotCaption(image, identity_.snapshotCaption(clocks_.wallMs()));
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(captioned);
    logFormat(LogLevel::Info, "chartv3: snapshot -> clipboard ({}x{} dpr={:.1f} {})", captioned.width(),
              captioned.height(), captioned.devicePixelRatio(), identity_.symbol.toStdString());
    emit snapshotCopied(identity_.symbol);
}

int64_t ChartCanvasV3::barCount() const
{
    return build_.loadedBars();
}

bool ChartCanvasV3::liveEdgeVisible() const
{
    const int64_t bars = build_.loadedBars();
    const int64_t first = int64_t(frame_.firstVisibleBar);
    const int64_t last = bars - 1;
    // The end of the view is exclusive. With first bar 100 and 50 bars in view, 150 loaded bars
    // put the newest at 149, which is visible; one more bar puts it at 150, just outside.
    return bars > 0 && visibleBarCount() > 0 && last >= first && last < first + visibleBarCount();
}

int64_t ChartCanvasV3::lastBarTimeSec() const
{
    const int64_t bars = build_.loadedBars();
    if (bars <= 0)
        return 0;
    const int64_t time = int64_t(build_.result()->bars[bars - 1].time);
    // Bars may carry seconds or milliseconds: 1700000000000 becomes 1700000000, while 1700000000
    // passes unchanged. A result of 0 from the check above means no bars.
    return time >= kFirstMillisecondBarTime ? time / 1000 : time;
}

} // namespace veltrane
