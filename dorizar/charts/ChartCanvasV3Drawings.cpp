// Drawing tools and drawing objects: the tool in force, the placement of new drawings by
// clicks, their style presets, and the chart's copy of the owner's drawings.
#include "charts/ChartCanvasV3.h"

#include "journal/DrawingStylePreset.h"
#include "marketdata/PriceFormat.h"
#include "ui/Translate.h"
#include "services/SettingsBehind.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

namespace {

constexpr char kZigZagDefaultParams[] = "{\"reversalPct\":3.0,\"depth\":3}";
constexpr char kVpvrDefaultParams[] = "{\"rows\":24,\"va\":70}";
constexpr char kGannParamsFormat[] = "{\"unit\":%1,\"angles\":511}";
// The tool value without a name that only the self-test sets.
constexpr int kDrawingsProbeTool = 8;

bool drawingToolPlacedByClicks(ChartCanvasV3::DrawTool tool)
{
    switch (tool) {
    case ChartCanvasV3::Horizontal:
    case ChartCanvasV3::Trendline:
    case ChartCanvasV3::Fib:
    case ChartCanvasV3::Rect:
    case ChartCanvasV3::Avwap:
    case ChartCanvasV3::RiskReward:
    case ChartCanvasV3::Vpvr:
    case ChartCanvasV3::Gann:
    case ChartCanvasV3::Channel:
    case ChartCanvasV3::Fork:
    case ChartCanvasV3::Text:
    case ChartCanvasV3::Vertical:
    case ChartCanvasV3::Arrow:
    case ChartCanvasV3::PriceLabel:
        return true;
    default:
        return false;
    }
}

// The kind a two-click tool creates.
int32_t twoClickDrawingKind(ChartCanvasV3::DrawTool tool)
{
    switch (tool) {
    case ChartCanvasV3::Trendline:
        return LevelObject::kTrend;
    case ChartCanvasV3::Fib:
        return LevelObject::kFib;
    case ChartCanvasV3::Rect:
        return LevelObject::kBox;
    case ChartCanvasV3::RiskReward:
        return LevelObject::kRiskReward;
    case ChartCanvasV3::Vpvr:
        return LevelObject::kVpvr;
    case ChartCanvasV3::Arrow:
        return LevelObject::kArrow;
    default:
        return -1;
    }
}

LevelObject drawingAt(int32_t kind, double price, int64_t timeMs)
{
    LevelObject obj;
    obj.kind = kind;
    obj.price1 = price;
    obj.t1_ms = timeMs;
    return obj;
}

} // namespace

void ChartCanvasV3::setDrawTool(DrawTool tool)
{
    if (tool == tool_.tool)
        return;
    tool_.tool = tool;
    placement_.clear();
    ++drawingGeneration;
    markFrameDirty();
    emit drawToolChanged(tool);
}

void ChartCanvasV3::setDrawingAuthoring(bool on)
{
    tool_.authoring = on;
    if (!on) {
        const bool toolChanged = tool_.tool != kDisabledTool;
        tool_.tool = kDisabledTool;
        placement_.clear();
        if (toolChanged)
            emit drawToolChanged(tool_.tool);
    }
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::setDelayedFeed(bool delayed, int minutes)
{
    identity_.delayedFeed = delayed;
    identity_.delayedFeedMinutes = minutes;
    markFrameDirty();
}

void ChartCanvasV3::setLevels(const QList<LevelObject>& levels)
{
    inputs_.levels = levels;
    ++inputs_.levelRevision;
    ++drawingGeneration;
    QSet<qint64> ids;
    ids.reserve(inputs_.levels.size());
    for (const LevelObject& level : inputs_.levels)
        ids.insert(level.id);
    if (hover_.drawingId() != 0 && !ids.contains(hover_.drawingId()))
        hover_.forgetDrawing();
    drawingPainter_.keepListed(ids);
    drawingSelection_.keepListed(ids);
    markFrameDirty();
}

void ChartCanvasV3::createDrawing(LevelObject obj)
{
    // Nobody to store it: the drawing would be gone at once, so the tool is not spent on it.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ChartCanvasV3::levelCreateRequested)))
        return;
    obj.id = 0;
    obj.symbol = identity_.symbol;
    ChartDrawingStyleMenu::applyActiveStyle(obj);
    tool_.notStored = false;
    emit levelCreateRequested(obj);
    if (!std::exchange(tool_.notStored, false))
        setDrawTool(Select);
}

void ChartCanvasV3::addZigZag()
{
    LevelObject obj;
    obj.symbol = identity_.symbol;
    obj.kind = LevelObject::kZigZag;
    obj.params_json = QString::fromLatin1(kZigZagDefaultParams);
    ChartDrawingStyleMenu::applyActiveStyle(obj);
    emit levelCreateRequested(obj);
}

bool ChartCanvasV3::placeDrawingClick(double price, int64_t timeMs)
{
    const DrawTool tool = tool_.tool;
    if (!drawingToolPlacedByClicks(tool))
        return false;
    const auto noteProgress = [this] {
        ++drawingGeneration;
        markFrameDirty();
    };
    switch (tool) {
    case Horizontal:
        if (price > 0)
            createDrawing(drawingAt(LevelObject::kPlainLevel, price, 0));
        return true;
    case Channel:
    case Fork: {
        const std::optional<ChartDrawingPlacement::ThreeAnchors> anchors = placement_.clickThree({price, timeMs});
        if (!anchors) {
            noteProgress();
            return true;
        }
        LevelObject obj = drawingAt(tool == Channel ? LevelObject::kChannel : LevelObject::kFork,
                                    anchors->first.price, anchors->first.timeMs);
        obj.price2 = anchors->second.price;
        obj.t2_ms = anchors->second.timeMs;
        obj.price3 = anchors->third.price;
        obj.t3_ms = anchors->third.timeMs;
        createDrawing(obj);
        return true;
    }
    case Avwap:
        if (timeMs >= 1)
            createDrawing(drawingAt(LevelObject::kAvwap, price, timeMs));
        return true;
    case Gann:
        if (timeMs >= 1) {
            LevelObject obj = drawingAt(LevelObject::kGann, price, timeMs);
            const double unit = ChartDrawingPlacement::gannUnit(drawingFrame());
            obj.params_json = QString::fromLatin1(kGannParamsFormat).arg(unit, 0, 'f', 6);
            createDrawing(obj);
        }
        return true;
    case Vertical:
        if (timeMs >= 1) {
            LevelObject obj = drawingAt(LevelObject::kVertical, price, timeMs);
            obj.alert_armed = false;
            createDrawing(obj);
        }
        return true;
    case Text:
    case PriceLabel:
        if (timeMs >= 1 && price > 0) {
            LevelObject obj = drawingAt(LevelObject::kNote, price, timeMs);
            obj.alert_armed = false;
            if (tool == PriceLabel)
                obj.note = QString::number(price, 'f', decimalsForTick(tickSize()));
            createDrawing(obj);
        }
        return true;
    default:
        break;
    }
    // The two-click tools.
    const std::optional<ChartDrawingPlacement::TwoAnchors> anchors = placement_.clickTwo({price, timeMs});
    if (!anchors) {
        noteProgress();
        return true;
    }
    LevelObject obj = drawingAt(twoClickDrawingKind(tool), anchors->first.price, anchors->first.timeMs);
    obj.price2 = anchors->second.price;
    obj.t2_ms = anchors->second.timeMs;
    if (tool == RiskReward)
        obj.price3 = obj.price1 + 2 * (obj.price1 - obj.price2);
    if (tool == Vpvr)
        obj.params_json = QString::fromLatin1(kVpvrDefaultParams);
    createDrawing(obj);
    return true;
}

bool ChartCanvasV3::createZoneDrawing(double startPrice, double endPrice)
{
    if (!(startPrice > 0) || !(endPrice > 0) || !(std::abs(startPrice - endPrice) > tickSize()))
        return false;
    LevelObject obj = drawingAt(LevelObject::kZone, startPrice, 0);
    obj.price2 = endPrice;
    createDrawing(obj);
    return true;
}

bool ChartCanvasV3::pressDrawingTool(const QPointF& pos, Qt::KeyboardModifiers modifiers)
{
    // The self-test's tool neither selects nor creates.
    if (int(tool_.tool) == kDrawingsProbeTool)
        return false;
    const QRectF plot(plot_.left, plot_.top, plot_.width, plot_.height);
    if (pos.x() < plot.left() || pos.x() > plot.right() || pos.y() < plot.top() || pos.y() > plot.bottom())
        return false;
    DrawingPoint point = magnetSnap(float(pos.x()), float(pos.y()), modifiers);
    if (const std::optional<DrawingPoint> constrained = constrainDrawAngle(float(pos.x()), float(pos.y()), modifiers);
        constrained && constrained->price > 0)
        point = *constrained;
    switch (tool_.tool) {
    case Select:
        return pressSelectTool(pos, point.price, point.timeMs, modifiers);
    case Zone:
        placement_.beginZone(point.price);
        drawingGesture_.beginPlacing(true);
        return true;
    case Measure: {
        // The ruler follows the raw pointer, not the magnet.
        const double price = priceAtY(float(pos.y()));
        const int64_t timeMs = barTimeAtX(float(pos.x()));
        placement_.beginMeasure({price, timeMs});
        drawingGesture_.beginPlacing(false);
        ++drawingGeneration;
        markFrameDirty();
        return true;
    }
    default:
        return placeDrawingClick(point.price, point.timeMs);
    }
}

ChartDrawingFrame ChartCanvasV3::drawingFrame() const
{
    const ChartViewState& view = time_.view();
    ChartDrawingFrame frame;
    frame.viewport = displayedViewport();
    frame.plot = QRectF(plot_.left, plot_.top, plot_.width, plot_.height);
    frame.low = price_.displayLow();
    frame.high = price_.displayHigh();
    frame.decimals = decimalsForTick(tickSize());
    frame.series = chartBarsOf(build_.workspace().get());
    frame.viewBars = view.barCount;
    frame.firstVisible = frame_.firstVisibleBar;
    frame.visibleCount = frame_.visibleBarCount;
    frame.barSpacing = view.barSpacing > 0 ? double(view.barSpacing)
        : view.barCount > 0               ? double(width() - 72) / double(view.barCount)
                                          : 0.0;
    frame.theme = look_.theme;
    return frame;
}

void ChartCanvasV3::setLevelSummaries(const QHash<int64_t, LevelTouchSummary>& summaries)
{
    drawingPainter_.setSummaries(summaries);
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::drawDrawings(QPainter& painter)
{
    const ChartDrawingFrame frame = drawingFrame();
    drawingPainter_.paint(painter, frame, inputs_.levels,
                          [this](qint64 id) { return drawingSelection_.isSelected(id); });
    if (frame.empty())
        return;
    painter.save();
    painter.setClipRect(frame.plot);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    drawDrawingPreview(painter, frame);
    placement_.paintRuler(painter, frame);
    drawingPainter_.paintCard(painter, frame, inputs_.levels);
    painter.restore();
}

void ChartCanvasV3::drawDrawingPreview(QPainter& painter, const ChartDrawingFrame& frame)
{
    const QRectF& plot = frame.plot;
    const QPointF pointer(hover_.x(), hover_.y());
    const bool toolActive = tool_.tool != Select && int(tool_.tool) != kDrawingsProbeTool;
    if (!toolActive || !hover_.shown() || pointer.x() < plot.left() || pointer.x() > plot.right()
        || pointer.y() < plot.top() || pointer.y() > plot.bottom()) {
        magnet_.forget();
        return;
    }
    QPointF point = magnetSnap(float(pointer.x()), float(pointer.y())).point;
    const std::optional<DrawingPoint> constrained = constrainDrawAngle(float(pointer.x()), float(pointer.y()), QGuiApplication::keyboardModifiers());
    if (constrained)
        point = constrained->point;
    placement_.paintPreview(painter, frame, tool_.placementShape(), drawingGesture_.zonePlacing(), point);
    // A constrained point always overrides the magnet, so no ring then.
    if (!constrained)
        magnet_.paintMarker(painter, frame.theme);
}

} // namespace veltrane
