#include "panels/framework/IndexMarqueeWidget.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"
#include "ui/Typefaces.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kMarqueeRepaintMs = 500;
constexpr int kMarqueeBarLimit = 8;
constexpr int64_t kMarqueeSecondsPerDay = 86400;
constexpr char kMarqueeNoData[] = "\xe2\x80\x94"; // em dash

QFont marqueeFont(const TypefaceRef& face, double points)
{
    QFont font;
    if (face) {
        font.setFamily(face->family);
        font.setWeight(QFont::Weight(face->weight));
    }
    font.setPointSizeF(points);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Text drawn so that it ends at `right`, but never starts left of `minLeft`.
void drawMarqueeRightAligned(QPainter& painter, const QString& text, double right, double minLeft, double baseline)
{
    const double width = QFontMetricsF(painter.font()).horizontalAdvance(text);
    painter.drawText(QPointF(std::max(right - width, minLeft), baseline), text);
}

} // namespace

IndexMarqueeWidget::IndexMarqueeWidget(EngineHandle* engine, QWidget* parent)
    : QWidget(parent), engine_(engine),
      symbols_{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("RTY"), QStringLiteral("YM"),
               QStringLiteral("BTC"), QStringLiteral("VIX")}
{
    setFixedHeight(kStripHeight);
    setMouseTracking(false);
    setAutoFillBackground(false);
    auto* repaint = new QTimer(this);
    connect(repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    repaint->start(kMarqueeRepaintMs);
}

IndexMarqueeWidget::~IndexMarqueeWidget() = default;

void IndexMarqueeWidget::setSymbols(const QStringList& symbols)
{
    symbols_ = symbols;
    update();
}

IndexMarqueeWidget::Cell IndexMarqueeWidget::cellFor(const QString& symbol, qint64 nowMs) const
{
    Cell cell;
    if (!engine_)
        return cell;
    std::vector<EngineBar> bars;
    try {
        bars = engine_->getRecentBars(kMarqueeBarLimit, fnv1a64(symbol));
    } catch (const EngineError&) {
        return cell;
    }
    if (bars.empty())
        return cell;

    const int64_t lastDay = bars.back().time / kMarqueeSecondsPerDay;
    double reference = bars.front().close;
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (it->time / kMarqueeSecondsPerDay < lastDay) {
            reference = it->close;
            break;
        }
    }
    double last = bars.back().close;
    const QString key = symbol.toUpper();
    // A price from a print counts for 15 s; a time ahead of the clock still counts.
    if (liveMs.contains(key) && nowMs - liveMs.value(key) < kLiveFreshMs && livePrice.value(key) > 0.0)
        last = livePrice.value(key);

    const double change = last - reference;
    cell.hasData = true;
    cell.last = last;
    cell.percent = reference > 0.0 ? change / reference * 100.0 : 0.0;
    cell.up = change >= 0.0;
    return cell;
}

QSize IndexMarqueeWidget::sizeHint() const
{
    return {kCellWidth * int(symbols_.size()), kStripHeight};
}

QSize IndexMarqueeWidget::minimumSizeHint() const
{
    return {kCellWidth, kStripHeight};
}

void IndexMarqueeWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = int(event->position().x()) / kCellWidth;
    if (event->position().x() >= 0 && index >= 0 && index < symbols_.size())
        emit symbolClicked(symbols_.at(index));
}

void IndexMarqueeWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    surfaceWidth_ = width();
    surfaceHeight_ = height();
    if (surfaceWidth_ < 1 || surfaceHeight_ < 1) {
        surface_ = QImage();
        return;
    }
    surface_ = QImage(surfaceWidth_, surfaceHeight_, QImage::Format_ARGB32_Premultiplied);
}

void IndexMarqueeWidget::paintSurface()
{
    const UiPalette& palette = uiPalette();
    const double w = surfaceWidth_;
    const double h = surfaceHeight_;
    QPainter painter(&surface_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    surface_.fill(palette.appBackground);
    painter.setPen(palette.hairline);
    painter.drawLine(QPointF(0, 0), QPointF(w, 0));
    painter.drawLine(QPointF(0, h - 1), QPointF(w, h - 1));

    const QFont small = marqueeFont(monoTypeface(), 8.5);
    const QFont bold = marqueeFont(monoTypefaceBold(), 10.0);
    const QFontMetricsF boldMetrics(bold);
    // Qt's ascent is positive; centre the bold line vertically.
    const double baseline = std::round((h - (boldMetrics.descent() - boldMetrics.ascent())) * 0.5);
    const QColor noData = isLightTheme() ? palette.textDim : QColor(0x4a, 0x4f, 0x57);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    for (int i = 0; i < symbols_.size(); ++i) {
        const double x0 = double(kCellWidth) * i;
        if (i > 0) {
            painter.setPen(palette.hairline);
            const double x = std::round(x0) + 0.5;
            painter.drawLine(QPointF(x, 7), QPointF(x, h - 7));
        }
        const QString& symbol = symbols_.at(i);
        const Cell cell = cellFor(symbol, now);
        painter.save();
        painter.setClipRect(QRectF(x0, 0, kCellWidth, h));
        painter.setFont(small);
        painter.setPen(palette.textMuted);
        painter.drawText(QPointF(x0 + 8, baseline), symbol);
        painter.setFont(bold);
        if (cell.hasData) {
            painter.setPen(palette.textPrimary);
            drawMarqueeRightAligned(painter, QString::asprintf("%.2f", cell.last), x0 + 94, x0 + 38, baseline);
            painter.setFont(small);
            painter.setPen(cell.up ? palette.positive : palette.negative);
            // Never over the price: with a wider fallback face the change gives way to the right.
            drawMarqueeRightAligned(painter, QString::asprintf("%s%.2f%%", cell.up ? "+" : "", cell.percent), x0 + 140,
                                    x0 + 94 + 4, baseline);
        } else {
            painter.setPen(noData);
            drawMarqueeRightAligned(painter, QString::fromUtf8(kMarqueeNoData), x0 + 94, x0, baseline);
        }
        painter.restore();
    }
}

void IndexMarqueeWidget::paintEvent(QPaintEvent* /*event*/)
{
    if (surface_.isNull() || surfaceWidth_ <= 0 || surfaceHeight_ <= 0)
        return;
    paintSurface();
    QPainter(this).drawImage(0, 0, surface_);
}

} // namespace veltrane
