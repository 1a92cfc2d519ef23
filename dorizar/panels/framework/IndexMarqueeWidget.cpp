/*
 * Paints a strip of fixed-width cells, one per symbol, each with the name, the last price and the
 * percent change. No data is pushed into a paint: a timer requests repaints, and each paint asks
 * cellFor for every symbol, which reads the engine's bars and the public print maps at that
 * moment. The same cell width lays out the painting, the size hints and the hit test of a click,
 * so these must change together. A symbol whose bars cannot be read shows a dash, and the other
 * cells still paint.
 */
#include "panels/framework/IndexMarqueeWidget.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"
#include "ui/SkiaText.h"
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

constexpr int64_t kMarqueeSecondsPerDay = 86400;
constexpr char kMarqueeNoData[] = "\xe2\x80\x94"; // em dash
const QColor kMarqueeDarkNoData{0x4a, 0x4f, 0x57};

SkFont marqueeFont(const TypefaceRef& face, float size)
{
    SkFont font;
    font.typeface = face;
    font.size = size;
    font.edging = SkFontEdging::AntiAlias;
    return font;
}

// Text drawn so that it ends at `right`, but never starts left of `minLeft`.
void drawMarqueeRightAligned(QPainter& painter, const QString& text, float right, float minLeft, float baseline,
                             const SkFont& font, const QColor& colour)
{
    // The width is measured over UTF-8 bytes in the font used for drawing, since drawSkText takes
    // a left edge. With right 94 and minLeft 38, a text 40 wide starts at 54; one 60 wide would
    // start at 34, so it starts at 38 and ends at 98 instead.
    const QByteArray utf8 = text.toUtf8();
    const float width = measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
    drawSkText(&painter, utf8.constData(), std::max(right - width, minLeft), baseline, font, colour);
}

} // namespace

IndexMarqueeWidget::IndexMarqueeWidget(EngineHandle* engine, QWidget* parent)
    : RasterSurfaceWidget(parent),
      symbols{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("RTY"), QStringLiteral("YM"),
              QStringLiteral("BTC"), QStringLiteral("VIX")},
      engine(engine)
{
    setFixedHeight(kStripHeight);
    setMouseTracking(false);
    setAutoFillBackground(false);
    // The timer is a child of the widget and goes with it. Its repaints pick up new prints, which
    // are written to the maps without an update() call, and let a print's price lapse once it is
    // too old.
    auto* repaint = new QTimer(this);
    connect(repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    repaint->start(kRepaintMs);
}

IndexMarqueeWidget::~IndexMarqueeWidget() = default;

void IndexMarqueeWidget::setSymbols(const QStringList& newSymbols)
{
    symbols = newSymbols;
    update();
}

IndexMarqueeWidget::Cell IndexMarqueeWidget::cellFor(const QString& symbol, qint64 nowMs) const
{
    Cell cell;
    if (!engine)
        return cell;
    std::vector<EngineBar> bars;
    try {
        // The engine is asked by the hash of the symbol as spelled, while the print maps below use
        // the upper-cased key.
        bars = engine->getRecentBars(kRecentBars, fnv1aHashUtf8(symbol));
    } catch (const EngineError&) {
        return cell;
    }
    const QString key = symbol.toUpper();
    // A price from a print counts for 15 s; a time ahead of the clock still counts.
    const auto stamp = liveMs.constFind(key);
    // A key missing from livePrice reads as 0.0, so the price test also rejects a stamp that has
    // no price.
    const bool freshPrint = stamp != liveMs.cend() && nowMs - stamp.value() < kLiveFreshMs && livePrice.value(key) > 0.0;
    if (bars.empty()) {
        if (freshPrint) {
            cell.hasData = true;
            cell.last = livePrice.value(key);
        }
        return cell;
    }

    // Bar times are in seconds and run oldest to newest, so integer division gives a day number:
    // 172799 is day 1 and 172800 is day 2.
    const int64_t lastDay = bars.back().time / kMarqueeSecondsPerDay;
    // The oldest bar's close stands in when no bar read is from an earlier day. A single bar
    // without a fresh print is thus compared with itself and shows +0.00%.
    double reference = bars.front().close;
    // Searching from the newest bar back finds the last close of the nearest earlier day, also
    // across a gap of several days.
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (it->time / kMarqueeSecondsPerDay < lastDay) {
            reference = it->close;
            break;
        }
    }
    const double last = freshPrint ? livePrice.value(key) : bars.back().close;

    const double change = last - reference;
    cell.hasData = true;
    cell.hasChange = true;
    cell.last = last;
    // With a reference of 5000 and a last price of 5050 this is 50 / 5000 * 100 = 1.00. A
    // reference of zero or less gives 0 rather than a division by zero.
    cell.percent = reference > 0.0 ? change / reference * 100.0 : 0.0;
    cell.up = change >= 0.0;
    return cell;
}

QSize IndexMarqueeWidget::sizeHint() const
{
    return {kCellWidth * int(symbols.size()), kStripHeight};
}

QSize IndexMarqueeWidget::minimumSizeHint() const
{
    return {kCellWidth, kStripHeight};
}

void IndexMarqueeWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // With cells 148 wide, a click at x = 300 gives index 2. A click right of the last cell gives
    // an index past the list and is ignored.
    const int index = int(event->position().x()) / kCellWidth;
    if (index >= 0 && index < symbols.size())
        emit symbolClicked(symbols.at(index));
}

void IndexMarqueeWidget::paintSurface()
{
    const UiPalette& palette = uiPalette();
    const float w = float(surfaceWidth);
    const float h = float(surfaceHeight);
    surface.fill(palette.appBackground);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Half-pixel offsets keep the one-pixel rules on whole rows and columns.
    painter.setPen(QPen(palette.hairline, 1.0));
    painter.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
    painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));

    const SkFont small = marqueeFont(monoTypeface(), 8.5f);
    const SkFont bold = marqueeFont(monoTypefaceBold(), 10.0f);
    const QFontMetricsF boldMetrics(toQFont(bold));
    // Qt's ascent is positive where Skia's is negative: the bold line sits centred.
    const float baseline = std::round((h - (boldMetrics.descent() - boldMetrics.ascent())) * 0.5f);
    const QColor noData = isLightTheme() ? palette.textDim : kMarqueeDarkNoData;
    // Read once, so that every cell of a paint judges its print's age against the same time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    for (int i = 0; i < symbols.size(); ++i) {
        const float x0 = float(kCellWidth) * float(i);
        if (i > 0) {
            painter.setPen(QPen(palette.hairline, 1.0));
            const float x = std::round(x0) + 0.5f;
            painter.drawLine(QPointF(x, 7), QPointF(x, h - 7));
        }
        const QString& symbol = symbols.at(i);
        const Cell cell = cellFor(symbol, now);
        // The clip keeps a long name or a wide number inside its own cell. It must be undone
        // before the next cell, whose separator and text lie outside it.
        painter.save();
        painter.setClipRect(QRectF(x0, 0, kCellWidth, h));
        const QByteArray name = symbol.toUtf8();
        drawSkText(&painter, name.constData(), x0 + 8.0f, baseline, small, palette.textMuted);
        if (cell.hasData) {
            drawMarqueeRightAligned(painter, QString::asprintf("%.2f", cell.last), x0 + 94.0f, x0 + 38.0f, baseline,
                                    bold, palette.textPrimary);
            // Never over the price: with a wider fallback face the change gives way to the right.
            if (cell.hasChange)
                drawMarqueeRightAligned(painter, QString::asprintf("%s%.2f%%", cell.up ? "+" : "", cell.percent),
                                        x0 + 140.0f, x0 + 98.0f, baseline, small,
                                        cell.up ? palette.positive : palette.negative);
        } else {
            drawMarqueeRightAligned(painter, QString::fromUtf8(kMarqueeNoData), x0 + 94.0f, x0, baseline, bold, noData);
        }
        painter.restore();
    }
}

} // namespace veltrane
