// A second symbol on the chart: its closes by bar time, built off the GUI thread from
// the stored history, drawn rebased onto the chart's price and as a spread pane.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartPaint.h"
#include "charts/CompareSeriesData.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr uint32_t kCompareColour = 0xFFE0479Eu;
constexpr int kCompareNoticeAlpha = 0xE6;
constexpr int kSpreadTitleAlpha = 0xC8;
constexpr int kSpreadNoticeAlpha = 0xC8;
constexpr int kSpreadZeroAlpha = 0x90;
constexpr float kCompareFontSize = 8.0f;
constexpr qreal kCompareStroke = 1.5;

constexpr char kCompareMenuText[] = "Compare";
constexpr char kCompareWithText[] = "Compare With…";
constexpr char kCompareWithSymbolText[] = "Compare With… (%1)";
constexpr char kClearCompareText[] = "Clear Compare (%1)";
constexpr char kSpreadPaneText[] = "Spread Pane (A-B)";

SkFont compareFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kCompareFontSize;
    return font;
}

float compareTextWidth(const SkFont& font, const QByteArray& utf8)
{
    return measureSkText(font, utf8.constData(), size_t(utf8.size()));
}

void drawCompareText(QPainter& painter, const QString& text, float x, float y, uint32_t argb)
{
    const QByteArray utf8 = text.toUtf8();
    drawSkText(&painter, utf8.constData(), x, y, compareFont(), QColor::fromRgba(argb));
}

QPen compareLinePen()
{
    return QPen(QColor::fromRgba(kCompareColour), kCompareStroke);
}

} // namespace

// -- state --

void ChartCanvasV3::setCompareSymbol(const QString& symbol)
{
    if (!compare_.setSymbol(symbol, identity_.symbol))
        return;
    if (compare_.isActive()) {
        emit historyRequested(compare_.symbol(), identity_.timeframe);
        rebuildCompareSeries();
    }
    invalidateLayers();
    markFrameDirty();
    update();
}

void ChartCanvasV3::clearCompareData()
{
    compare_.clear();
}

void ChartCanvasV3::setCompareSpread(bool on)
{
    if (!compare_.setSpread(on))
        return;
    invalidateLayers();
    markFrameDirty();
    update();
}

// No follow-up flag: a body stored during a build comes with the next historyIngested.
void ChartCanvasV3::rebuildCompareSeries()
{
    if (!compare_.canBuild())
        return;
    const QByteArray body =
        SnapshotStore::instance().historyJson(compare_.symbol(), storeTimeframeKey(identity_.timeframe));
    if (!compare_.takeBody(body))
        return;
    compare_.noteSubmitted(
        build_.service().submit([body]() -> std::shared_ptr<void> { return buildCompareSeries(body); }));
}

void ChartCanvasV3::installCompareSeries(const std::shared_ptr<void>& result)
{
    // A job that threw arrives as null and counts as an empty table.
    if (compare_.install(std::static_pointer_cast<const CompareSeriesData>(result))) {
        markFrameDirty();
        update();
    }
}

// -- context menu --

QMenu* ChartCanvasV3::addCompareMenu(QMenu* parent)
{
    if (parent == nullptr)
        return nullptr;
    QMenu* menu = parent->addMenu(QString::fromUtf8(kCompareMenuText));
    if (!compare_.isActive()) {
        menu->addAction(QString::fromUtf8(kCompareWithText), this, &ChartCanvasV3::pickCompareSymbol);
    } else {
        QAction* with = menu->addAction(translate(QString::fromUtf8(kCompareWithSymbolText)).arg(compare_.symbol()),
                                        this, &ChartCanvasV3::pickCompareSymbol);
        with->setCheckable(true);
        with->setChecked(true);
        menu->addAction(translate(QString::fromUtf8(kClearCompareText)).arg(compare_.symbol()), this,
                        [this] { setCompareSymbol(QString()); });
    }
    menu->addSeparator();
    QAction* spread = menu->addAction(QString::fromUtf8(kSpreadPaneText));
    spread->setCheckable(true);
    spread->setChecked(compare_.isSpread());
    spread->setEnabled(compare_.isActive());
    connect(spread, &QAction::triggered, this, [this] { setCompareSpread(!compare_.isSpread()); });
    return menu;
}

void ChartCanvasV3::pickCompareSymbol()
{
    if (const QString symbol = askSymbol(); !symbol.isEmpty())
        setCompareSymbol(symbol);
}

// -- painting --

void ChartCanvasV3::drawCompareNotice(QPainter& painter, const QString& text)
{
    const SkFont font = compareFont();
    const float width = compareTextWidth(font, text.toUtf8());
    const float left = plot_.left;
    const float bottom = plot_.top + plot_.height;
    painter.save();
    const QRectF box(QPointF(left + 6, bottom - 21), QPointF(left + 18 + width, bottom - 6));
    painter.fillRect(box, QColor::fromRgba(withAlpha(look_.theme.bgPanel, kCompareNoticeAlpha)));
    QPen outline(QColor::fromRgba(look_.theme.borderStrong), 1);
    outline.setCosmetic(true);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.restore();
    drawCompareText(painter, text, left + 12, bottom - 10.5f, withAlpha(kCompareColour, kCompareNoticeAlpha));
}

void ChartCanvasV3::drawSpreadNotice(QPainter& painter, const QString& text)
{
    drawCompareText(painter, text, plot_.left + 6, frame_.spreadPaneTop + frame_.spreadPaneHeight / 2 + 3,
                    withAlpha(look_.theme.fgDimmed, kSpreadNoticeAlpha));
}

void ChartCanvasV3::drawCompareOverlay(QPainter& painter)
{
    if (!compare_.isActive() || plot_.width <= 1 || plot_.height <= 1)
        return;
    if (!compare_.hasData()) {
        drawCompareNotice(painter, translate(QStringLiteral("COMPARE: waiting for %1")).arg(compare_.symbol()));
        return;
    }
    const int64_t n = loadedBars();
    if (n <= 0 || visibleBarCount() <= 0 || !(displayHigh() > displayLow()))
        return;
    const int64_t b0 = std::min(int64_t(firstVisibleBar()), n - 1);
    const int64_t b1 = std::min(n, b0 + visibleBarCount());

    int64_t anchor = -1;
    double ownAtAnchor = 0;
    double compareAtAnchor = 0;
    for (int64_t i = b0; i < b1; ++i) {
        const double own = tradedClose(i);
        if (!(own > 0))
            continue;
        const double c = compare_.closeAt(barAt(i)[chart_slot::kTime]);
        if (c > 0) {
            anchor = i;
            ownAtAnchor = own;
            compareAtAnchor = c;
            break;
        }
    }
    if (anchor < 0) {
        drawCompareNotice(painter, translate(QStringLiteral("COMPARE %1: no shared bars in view")).arg(compare_.symbol()));
        return;
    }

    const ChartViewport vp = viewport(time_.view(), displayLow(), displayHigh());
    painter.save();
    painter.setClipRect(QRectF(plot_.left, plot_.top, plot_.width, plot_.height));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(compareLinePen());
    // Segment by segment: one stroke across the plot rasterises its whole bounding box.
    bool joined = false;
    QPointF last;
    double lastCompare = compareAtAnchor;
    for (int64_t i = anchor; i < b1; ++i) {
        const double c = compare_.closeAt(barAt(i)[chart_slot::kTime]);
        if (!(c > 0)) {
            joined = false;
            continue;
        }
        const QPointF point(vp.barToX(uint64_t(i)), vp.priceToY(c / compareAtAnchor * ownAtAnchor));
        if (joined)
            painter.drawLine(last, point);
        last = point;
        lastCompare = c;
        joined = true;
    }
    const QString label = QString::asprintf("%s %+.2f%%", compare_.symbol().toUtf8().constData(),
                                            (lastCompare / compareAtAnchor - 1.0) * 100.0);
    const float labelWidth = compareTextWidth(compareFont(), label.toUtf8());
    const float x = std::min(float(plot_.left + plot_.width - labelWidth - 4), float(last.x() + 6));
    drawCompareText(painter, label, x, float(last.y() - 5), kCompareColour);
    painter.restore();
}

void ChartCanvasV3::drawSpreadPane(QPainter& painter)
{
    if (!compare_.isSpread() || !compare_.isActive() || frame_.spreadPaneHeight <= 0)
        return;
    const float top = frame_.spreadPaneTop;
    const float height = frame_.spreadPaneHeight;
    const float axisTextX = float(width() - kChartPriceAxisWidth + 6);
    painter.save();
    painter.fillRect(QRectF(0, top, width(), height), QColor::fromRgba(look_.theme.bg));
    QPen separator(QColor::fromRgba(look_.theme.borderStrong), 1);
    separator.setCosmetic(true);
    painter.setPen(separator);
    const qreal separatorY = std::round(top - 2) + 0.5;
    painter.drawLine(QPointF(plot_.left, separatorY), QPointF(plot_.left + plot_.width, separatorY));
    painter.restore();
    drawCompareText(painter, translate(QStringLiteral("%1-%2 SPREAD")).arg(identity_.symbol.toUpper(), compare_.symbol()),
                    plot_.left + 6, top + 10, withAlpha(kCompareColour, kSpreadTitleAlpha));

    if (!compare_.hasData()) {
        drawSpreadNotice(painter, translate(QStringLiteral("waiting for %1")).arg(compare_.symbol()));
        return;
    }
    const int64_t n = loadedBars();
    if (n <= 0 || visibleBarCount() <= 0) {
        drawSpreadNotice(painter, translate(QStringLiteral("waiting for %1")).arg(identity_.symbol.toUpper()));
        return;
    }
    const int64_t b0 = std::min(int64_t(firstVisibleBar()), n - 1);
    const int64_t b1 = std::min(n, b0 + visibleBarCount());
    const auto spreadAt = [&](int64_t i) {
        return compare_.spreadAt(tradedClose(i), barAt(i)[chart_slot::kTime]);
    };
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (int64_t i = b0; i < b1; ++i) {
        const double s = spreadAt(i);
        if (std::isnan(s))
            continue;
        low = std::min(low, s);
        high = std::max(high, s);
    }
    if (!(low <= high)) {
        drawSpreadNotice(painter, translate(QStringLiteral("no shared bars in view")));
        return;
    }
    const ChartSpreadScale scale = ChartCompareState::spreadScale(low, high);
    const auto yOf = [&](double v) { return float(top + (scale.top - v) / scale.span * height); };

    if (scale.bottom < 0 && 0 < scale.top) {
        const float zeroY = yOf(0);
        painter.save();
        QPen dashed(QColor::fromRgba(withAlpha(look_.theme.fgDimmed, kSpreadZeroAlpha)), 1);
        dashed.setCosmetic(true);
        dashed.setDashPattern(dashEffect3x3());
        painter.setPen(dashed);
        const qreal lineY = std::round(zeroY) + 0.5;
        painter.drawLine(QPointF(plot_.left, lineY), QPointF(plot_.left + plot_.width, lineY));
        painter.restore();
        drawCompareText(painter, QStringLiteral("0"), axisTextX, zeroY + 3, look_.theme.fgDimmed);
    }

    const ChartViewport vp = viewport(time_.view(), displayLow(), displayHigh());
    painter.save();
    painter.setClipRect(QRectF(plot_.left, top, plot_.width, height));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(compareLinePen());
    bool joined = false;
    bool drawn = false;
    QPointF previous;
    double lastSpread = 0;
    for (int64_t i = b0; i < b1; ++i) {
        const double s = spreadAt(i);
        if (std::isnan(s)) {
            joined = false;
            continue;
        }
        const QPointF point(vp.barToX(uint64_t(i)), yOf(s));
        if (joined)
            painter.drawLine(previous, point);
        previous = point;
        joined = true;
        drawn = true;
        lastSpread = s;
    }
    painter.restore();
    if (drawn)
        drawCompareText(painter, QString::asprintf("%+.2f", lastSpread), axisTextX, yOf(lastSpread) + 3,
                        kCompareColour);
}

} // namespace veltrane
