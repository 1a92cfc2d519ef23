// The status line right of the header, as ChartStatusLine lays it out, drawn through the
// label cache. Painted live every frame; it keeps no state of its own.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartStatusLine.h"
#include "marketdata/PriceFormat.h"
#include "ui/ArgbColor.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace veltrane {

void ChartCanvasV3::drawStatusLine(QPainter& painter)
{
    const int64_t n = build_.loadedBars();
    if (chrome_.header.textEnd() <= 0 || n <= 0)
        return;
    const std::array<double, kChartBarSlots> last = barAt(n - 1);
    // The view can start past the newest bar, so the index is clamped: with 200 bars and a first
    // visible bar of 210, bar 199 is read.
    const std::array<double, kChartBarSlots> first = barAt(std::min<int64_t>(int64_t(frame_.firstVisibleBar), n - 1));
    ChartStatusInput in;
    // A last price of zero or less counts as absent, and the newest bar's close is used instead.
    // The reference below reads the same two slots from the first visible bar, so both prices come
    // from the same kind of close.
    in.lastPrice = live_.lastPrice > 0 ? live_.lastPrice
                                       : secondaryOr(last.data(), chart_slot::kSecondaryClose, chart_slot::kClose);
    in.reference = secondaryOr(first.data(), chart_slot::kSecondaryClose, chart_slot::kClose);
    in.decimals = decimalsForTick(identity_.tickSize);
    in.nowMs = clocks_.wallMs();
    // This field is in seconds, unlike the millisecond times around it, hence the division.
    in.lastBarSec = barTimeMs(last[chart_slot::kTime]) / 1000;
    in.timeframeMs = identity_.timeframeMs;
    in.live = flags_.live;
    in.staleFlag = statusFlags_.stale;
    in.replay = flags_.replay;
    in.loading = build_.loading();
    in.loadingSinceMs = build_.loadingSinceMs();
    in.timeframeText = QString::fromLatin1(chrome_.header.timeframeText());
    in.barEndMs = build_.currentBarEndMs(identity_.timeframeMs, identity_.calendarBars());
    in.clockMs = depthClockMs();
    in.left = chrome_.header.textEnd();
    // The line ends 12 short of the widget's edge or the header's limit, whichever comes first:
    // width 1000 with limit 900 gives 888.
    in.right = std::min(float(width()), chrome_.header.rightLimit()) - 12;

    const SkFont fonts[2] = {ChartLabelCache::font(0), ChartLabelCache::font(1)};
    // Layout measures text through the same labelBlob call that the drawing below uses, so the
    // widths it places items by are those of the text painted. An item's variant indexes fonts, so
    // it must be 0 or 1.
    const auto measure = [&](int variant, const QString& text) { return labelBlob(fonts[variant], variant, text).width; };
    painter.save();
    for (const ChartStatusItem& item : ChartStatusLine::layout(in, look_.theme, measure)) {
        if (!item.pillBox.isEmpty()) {
            // The pill takes its item's own colour, at about 13 percent opacity for the fill (0x22
            // of 0xFF) and 53 percent for the outline (0x88).
            painter.fillRect(item.pillBox, QColor::fromRgba(withAlpha(item.argb, 0x22)));
            QPen outline(QColor::fromRgba(withAlpha(item.argb, 0x88)), 1.0);
            // A cosmetic pen keeps its width whatever scale the painter carries.
            outline.setCosmetic(true);
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(item.pillBox);
        }
        ChartLabelCache::draw(painter, labelBlob(fonts[item.variant], item.variant, item.text), item.x, ChartStatusLine::kBaseline,
                  item.argb);
    }
    painter.restore();
}

} // namespace veltrane
