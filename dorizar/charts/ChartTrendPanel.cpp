/*
 * Shows or hides the trend study's read-out and paints it from a cached image. paint folds what
 * the picture depends on into one key and redraws the image only when that key changes; otherwise
 * it copies the image and records where it landed. paint never consults the hidden flag, so the
 * caller must ask hidden() first.
 */
#include "charts/ChartTrendPanel.h"

#include "charts/ChartFrameKeys.h"

#include "charts/ChartViewport.h"
#include "services/SettingsBehind.h"
#include "studies/TrendArchitectPanel.h"
#include "ui/Typefaces.h"

#include <QHash>
#include <QPainter>

#include <cmath>

namespace veltrane {

bool ChartTrendPanel::hidden()
{
    if (!hiddenLoaded_) {
        hidden_ = settingValue(QLatin1String(kTrendPanelHiddenKey), false).toBool();
        hiddenLoaded_ = true;
    }
    return hidden_;
}

bool ChartTrendPanel::toggleHidden()
{
    // Asking hidden() loads the setting first, so a flip made before any other ask reverses the
    // stored value, not the member's default.
    hidden_ = !hidden();
    writeSettingBehind(QLatin1String(kTrendPanelHiddenKey), hidden_);
    return hidden_;
}

void ChartTrendPanel::showForNewStudy()
{
    // Every chart of a desk adds the trend study; only a change is written.
    if (settingValue(QLatin1String(kTrendPanelHiddenKey), false).toBool())
        writeSettingBehind(QLatin1String(kTrendPanelHiddenKey), false);
    // Marked as loaded so that a later hidden() keeps this value instead of reading the setting
    // again.
    hidden_ = false;
    hiddenLoaded_ = true;
}

void ChartTrendPanel::paint(QPainter& painter, const Shown& shown, const ChartTheme& theme,
                            const ChartPlotGeometry& plot, const studies::TrendPanelState& state)
{
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    uint64_t key = ChartFrameKeys::fold(shown.entryId, shown.resultsVersion);
    key = ChartFrameKeys::fold(key, shown.themeFingerprint);
    key = ChartFrameKeys::foldBits(key, plot.width);
    key = ChartFrameKeys::foldBits(key, plot.height);
    key = ChartFrameKeys::foldBits(key, dpr);
    key = ChartFrameKeys::fold(key, qHash(shown.language));
    if (key != key_) {
        key_ = key;
        // Dropped before the rebuild: if the panel has no area, the image stays null and nothing
        // is drawn until the key changes.
        image_ = QImage();
        // An image of the panel's own size: one of the plot's, filled and copied from at
        // every new read-out, was megabytes of fresh memory for a corner of text.
        const QRectF drawn =
            studies::trendArchitectPanelRect(theme, monoTypeface(), 0, 0, plot.width, plot.height, state);
        const QRect plotDevice(0, 0, int(std::ceil(plot.width * dpr)), int(std::ceil(plot.height * dpr)));
        // Rounds outward to whole device pixels so no edge is cut. QRect's corners are inclusive,
        // hence the -1: at ratio 1.5, left 10.3 gives 15 and right 50.2 gives 75, 61 pixels wide.
        const QRect device = drawn.isNull()
            ? QRect()
            : QRect(QPoint(int(std::floor(drawn.left() * dpr)), int(std::floor(drawn.top() * dpr))),
                    QPoint(int(std::ceil(drawn.right() * dpr)) - 1, int(std::ceil(drawn.bottom() * dpr)) - 1))
                  .intersected(plotDevice);
        if (!device.isEmpty()) {
            QImage panel(device.size(), QImage::Format_ARGB32_Premultiplied);
            panel.setDevicePixelRatio(dpr);
            panel.fill(Qt::transparent);
            QPainter panelPainter(&panel);
            // Moves the panel's corner to the image's origin, in logical units because the image
            // carries the pixel ratio.
            panelPainter.translate(-device.left() / dpr, -device.top() / dpr);
            studies::drawTrendArchitectPanel(&panelPainter, theme, monoTypeface(), 0, 0, plot.width, plot.height,
                                             state);
            panelPainter.end();
            image_ = panel;
            imageAt_ = QPointF(device.left() / dpr, device.top() / dpr);
            drawn_ = drawn;
        }
    }
    if (image_.isNull())
        return;
    painter.drawImage(QPointF(plot.left, plot.top) + imageAt_, image_);
    rect_ = drawn_.translated(plot.left, plot.top);
}

} // namespace veltrane
