/*
 * Builds a volume-by-price histogram from the engine's bars and paints it as horizontal bars with
 * value area, point of control and last price. A timer tick or a symbol change leads to
 * rebuildProfile, which refills the shared fields, and then marks the content dirty. paintContent
 * only reads those fields, so they must agree with each other whenever a rebuild returns. The
 * series id is a hash of the symbol and has to be renewed before the rebuild that uses it.
 */
#include "profiles/VolumeProfileWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

constexpr auto kVolumeProfileDefaultSymbol = "ES";
constexpr auto kVolumeProfileTitleText = "VOL PROFILE  %1";
constexpr auto kVolumeProfileWaitingText = "Waiting for data…";
constexpr double kVolumeProfileValueAreaShare = 0.7;
// The price labels end at x = 54, just left of the plot, and the plot starts 6 pixels under the 38
// pixel header.
constexpr int kVolumeProfilePlotLeft = 56;
constexpr int kVolumeProfilePlotTop = 44;
constexpr int kVolumeProfileHeaderHeight = 38;

// Dark colours are fixed; the light theme reads the shared palette.
struct VolumeProfileColors {
    QColor surface, header, title, waiting, pocHeader, axis, grid, pocBar, valueBar, outsideBar, valueLabel, pocLabel,
        up, down, inverse;
};

// Called on each paint, so a theme change shows at the next one without any cached colours to
// refresh.
VolumeProfileColors volumeProfileColors()
{
    const UiPalette& palette = uiPalette();
    const bool light = isLightTheme();
    VolumeProfileColors c;
    c.surface = palette.appBackground;
    c.header = palette.raisedBackground;
    c.title = light ? palette.textPrimary : QColor(232, 236, 242);
    c.waiting = light ? palette.textDim : QColor(112, 118, 128);
    c.pocHeader = light ? palette.textMuted : QColor(160, 168, 176);
    c.axis = light ? palette.textDim : QColor(112, 120, 128);
    c.grid = light ? palette.hairline : QColor(31, 36, 42);
    c.pocBar = palette.accent;
    c.valueBar = palette.positive;
    c.outsideBar = light ? palette.border : QColor(42, 51, 64);
    c.valueLabel = light ? palette.textMuted : QColor(144, 152, 162);
    c.pocLabel = QColor(255, 192, 64);
    c.up = palette.positive;
    c.down = palette.negative;
    c.inverse = palette.panelBackground;
    return c;
}

// Starts from the painter's current font, so the family carries over and just weight and size
// change.
QFont volumeProfileFont(const QPainter& painter, int weight, double points)
{
    QFont font = painter.font();
    font.setWeight(QFont::Weight(weight));
    font.setPointSizeF(points);
    return font;
}

} // namespace

QString volumeProfileFooterText(double totalVolume, int bars, int buckets)
{
    // One arg call with three strings fills the places in a single pass, so a percent sign in
    // inserted text is not expanded again.
    return QStringLiteral("ΣV %1  ·  %2  ·  %3")
        .arg(QString::number(totalVolume, 'f', 0), translateCount(QStringLiteral("%1 bar"), QStringLiteral("%1 bars"), bars),
             translateCount(QStringLiteral("%1 bucket"), QStringLiteral("%1 buckets"), buckets));
}

VolumeProfileWindow::VolumeProfileWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : PerfPanel(parent), engine_(engine), symbolBus_(symbolBus)
{
    setMinimumSize(280, 320);
    setAutoFillBackground(false);
    // Tells Qt that the widget paints all its pixels itself, which is why paintContent must begin
    // by filling the whole rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (symbolBus_) {
        symbol_ = symbolBus_->symbol();
        connect(symbolBus_, &SymbolBus::symbolChanged, this, &VolumeProfileWindow::onSymbolChanged);
    }
    // Covers both a null bus and a bus with no symbol yet; it has to come before the hash and the
    // first rebuild.
    if (symbol_.isEmpty())
        symbol_ = QString::fromLatin1(kVolumeProfileDefaultSymbol);
    seriesId_ = fnv1a64(symbol_);
    setTick(kRefreshMs, [this] { onTick(); });
    rebuildProfile();
}

void VolumeProfileWindow::onSymbolChanged(const QString& symbol)
{
    if (symbol.isEmpty() || symbol == symbol_)
        return;
    symbol_ = symbol;
    seriesId_ = fnv1a64(symbol_);
    rebuildProfile();
    markContentDirty();
}

void VolumeProfileWindow::onTick()
{
    // A hidden panel keeps its last profile and spends no engine call; a symbol change, by
    // contrast, rebuilds even while hidden.
    if (!isVisible())
        return;
    rebuildProfile();
    markContentDirty();
}

// Indices of -1 and a zero total stand for "no profile"; paintContent tests the total before it
// uses an index.
void VolumeProfileWindow::resetProfile()
{
    buckets_.fill(0);
    low_ = 0;
    high_ = 0;
    pocIndex_ = vahIndex_ = valIndex_ = -1;
    totalVolume_ = 0;
    lastPrice_ = 0;
}

void VolumeProfileWindow::rebuildProfile()
{
    // Clearing first means that each early return below leaves an empty profile, not the previous
    // symbol's values.
    resetProfile();
    if (!engine_)
        return;
    std::vector<EngineBar> bars;
    try {
        bars = engine_->getDecimatedBars(kMaxBars, seriesId_);
    } catch (const EngineError&) {
        // An unreadable series shows as one without bars.
        bars.clear();
    }
    if (bars.empty())
        return;

    high_ = bars.front().high;
    low_ = bars.front().low;
    for (const EngineBar& bar : bars) {
        high_ = std::max(high_, bar.high);
        low_ = std::min(low_, bar.low);
    }
    // Keeps bucketHeight above zero, since it divides the prices below.
    if (high_ - low_ < 1e-6)
        high_ = low_ + 1;
    lastPrice_ = bars.back().close;

    const double h = bucketHeight();
    for (const EngineBar& bar : bars) {
        const double a = std::max(bar.low, low_);
        // A bar whose low equals its high spans no range and adds no volume.
        const double b = std::min(bar.high, high_);
        if (!(a < b))
            continue;
        // Volume is split evenly over each bucket the bar touches, even one touched in part. With
        // a range of 100 to 130 a bucket is 1 high, so a bar from 102.5 to 105.5 with volume 40
        // puts 10 in each of buckets 2 to 5. The clamp matters at the top: price 130 gives 30,
        // which becomes 29.
        const int first = std::clamp(int(std::trunc((a - low_) / h)), 0, kBucketCount - 1);
        const int last = std::clamp(int(std::trunc((b - low_) / h)), 0, kBucketCount - 1);
        const double share = bar.volume / std::max(1, last - first + 1);
        for (int i = first; i <= last; ++i)
            buckets_[size_t(i)] += share;
    }

    // The total is gathered in the same pass; on equal volume the lowest bucket stays the point of
    // control.
    pocIndex_ = 0;
    for (int i = 0; i < kBucketCount; ++i) {
        totalVolume_ += buckets_[size_t(i)];
        if (buckets_[size_t(i)] > buckets_[size_t(pocIndex_)])
            pocIndex_ = i;
    }

    // Grows outward from the point of control, one bucket at a time, towards the larger neighbour.
    // A side that has run out reads as -1 and so loses to a real bucket, even an empty one. A tie
    // goes up: with 10, 20, 50, 20 the target is 70, the upper 20 joins, and the area is the top
    // two buckets.
    const double target = kVolumeProfileValueAreaShare * totalVolume_;
    int top = pocIndex_;
    int bottom = pocIndex_;
    double sum = buckets_[size_t(pocIndex_)];
    while (sum < target) {
        const double above = top < kBucketCount - 1 ? buckets_[size_t(top) + 1] : -1;
        const double below = bottom > 0 ? buckets_[size_t(bottom) - 1] : -1;
        if (above < 0 && below < 0)
            break;
        if (above >= below)
            sum += buckets_[size_t(++top)];
        else
            sum += buckets_[size_t(--bottom)];
    }
    vahIndex_ = top;
    valIndex_ = bottom;
}

void VolumeProfileWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const VolumeProfileColors colors = volumeProfileColors();
    const int w = rect.width();
    const int height = rect.height();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect, colors.surface);
    painter.fillRect(QRect(0, 0, w, kVolumeProfileHeaderHeight), colors.header);

    painter.setFont(volumeProfileFont(painter, 700, 11));
    painter.setPen(colors.title);
    drawText(painter, QRect(10, 0, w - 20, kVolumeProfileHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromLatin1(kVolumeProfileTitleText)).arg(symbol_));
    // Without volume the title and a waiting text are all that is drawn, and the indices of -1 are
    // never used.
    if (totalVolume_ <= 0) {
        painter.setPen(colors.waiting);
        drawText(painter, rect, Qt::AlignCenter, translate(QString::fromUtf8(kVolumeProfileWaitingText)));
        return;
    }

    painter.setFont(volumeProfileFont(painter, 400, 9.5));
    painter.setPen(colors.pocHeader);
    drawText(painter, QRect(0, 0, w - 12, kVolumeProfileHeaderHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("POC %.2f", pocPrice()));

    // 68 is the left offset of 56 plus a right margin of 12; 66 is the top offset of 44 plus 22
    // for the footer. A panel too small for either draws no plot.
    const int barSpan = w - 68;
    const int plotHeight = height - 66;
    const double largest = *std::max_element(buckets_.begin(), buckets_.end());
    if (barSpan <= 0 || plotHeight <= 0 || !(largest > 0))
        return;
    const int right = w - 12;

    painter.setFont(volumeProfileFont(painter, 400, 8.5));
    // Five lines at quarter steps from high to low: 130, 122.5, 115, 107.5 and 100 for a range of
    // 100 to 130.
    for (int k = 0; k <= 4; ++k) {
        const int y = int(std::trunc(k * 0.25 * plotHeight)) + kVolumeProfilePlotTop;
        painter.setPen(colors.axis);
        drawText(painter, QRect(2, y - 7, 52, 14), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.2f", high_ - (high_ - low_) * k * 0.25));
        painter.setPen(QPen(colors.grid, 1));
        painter.drawLine(kVolumeProfilePlotLeft, y, right, y);
    }

    const double rowHeight = double(plotHeight) / kBucketCount;
    // One pixel is left as a gap between rows, but a bar never gets thinner than one pixel.
    const int barHeight = std::max(1, int(std::trunc(rowHeight - 1)));
    // Flips the index so that high prices are on top: bucket 29 lands in the first row.
    auto rowY = [&](double index) { return int(std::trunc((kBucketCount - 1 - index) * rowHeight)) + kVolumeProfilePlotTop; };
    for (int i = 0; i < kBucketCount; ++i) {
        // The point of control lies inside the value area, so it must be tested first to get its
        // own colour.
        const QColor fill = i == pocIndex_                          ? colors.pocBar
                            : (valIndex_ <= i && i <= vahIndex_) ? colors.valueBar
                                                                 : colors.outsideBar;
        const int length = int(std::trunc(buckets_[size_t(i)] / largest * barSpan));
        painter.fillRect(QRect(kVolumeProfilePlotLeft, rowY(i), length, barHeight), fill);
    }

    QPen dashed(colors.axis, 1.2);
    dashed.setStyle(Qt::DashLine);
    painter.setPen(dashed);
    // The added 0.5 runs the line through the middle of the bucket's row: with rows of 10 pixels,
    // index 19 gives 105 + 44 = 149.
    const int vahY = int(std::trunc((kBucketCount - 1 - vahIndex_ + 0.5) * rowHeight)) + kVolumeProfilePlotTop;
    const int valY = int(std::trunc((kBucketCount - 1 - valIndex_ + 0.5) * rowHeight)) + kVolumeProfilePlotTop;
    painter.drawLine(kVolumeProfilePlotLeft, vahY, right, vahY);
    painter.drawLine(kVolumeProfilePlotLeft, valY, right, valY);
    painter.setPen(colors.valueLabel);
    // This label sits above its line and the next one below its own, so they stay apart even when
    // both lines fall in one row.
    drawText(painter, QRect(w - 92, vahY - 14, 78, 14), Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("VAH %.2f", vahPrice()));
    drawText(painter, QRect(w - 92, valY + 2, 78, 14), Qt::AlignRight | Qt::AlignVCenter,
                     QString::asprintf("VAL %.2f", valPrice()));

    painter.setFont(volumeProfileFont(painter, 700, 9));
    painter.setPen(colors.pocLabel);
    // 37 is the plot top less half the label's height of 14, which centres the text on the row.
    drawText(painter, QRect(60, int(std::trunc((kBucketCount - 1 - pocIndex_ + 0.5) * rowHeight)) + 37, 60, 14),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("POC"));

    if (lastPrice_ > 0 && high_ > low_) {
        const QColor colour = lastPrice_ >= pocPrice() ? colors.up : colors.down;
        // Placed by price, not by bucket, on the same scale as the grid: 115 in a range of 100 to
        // 130 is halfway down. The box is filled after the line, so it covers the line behind the
        // text.
        const int y = int(std::trunc((high_ - lastPrice_) / (high_ - low_) * plotHeight)) + kVolumeProfilePlotTop;
        painter.setPen(QPen(colour, 1.5));
        painter.drawLine(kVolumeProfilePlotLeft, y, right, y);
        const QRect box(w - 72, y - 9, 56, 18);
        painter.fillRect(box, colour);
        painter.setPen(colors.inverse);
        drawText(painter, box, Qt::AlignCenter, QString::asprintf("%.2f", lastPrice_));
    }

    painter.setFont(volumeProfileFont(painter, 400, 8.5));
    painter.setPen(colors.axis);
    drawText(painter, QRect(kVolumeProfilePlotLeft, height - 20, w - 68, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     volumeProfileFooterText(totalVolume_, kMaxBars, kBucketCount));
}

} // namespace veltrane
