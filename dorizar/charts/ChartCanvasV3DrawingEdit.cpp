// Drawing selection and editing drags with the Select tool: click, Ctrl/Shift toggles and
// the Ctrl selection rectangle; a press on a selected drawing drags its body, its handles
// or the whole selection. The chart moves its own copy while the pointer moves; the
// release asks the owner to store the change.
#include "charts/ChartCanvasV3.h"

#include "services/Logger.h"
#include "ui/ArgbColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Movement an armed press must exceed before it drags (Euclidean, px).
constexpr double kDrawingDragSlop = 3.0;

constexpr auto kLevelSelectLog = "chartv3 press: level select (id={})";
constexpr auto kPanHandoffLog = "chartv3: level body drag -> pan handoff";

using Gesture = ChartCanvasV3::GestureMode;

bool isArmedDrawingGesture(Gesture mode)
{
    return mode == Gesture::LevelArmed || mode == Gesture::ZoneArmed || mode == Gesture::BodyArmed;
}

bool isBodyMoveGesture(Gesture mode)
{
    return mode == Gesture::LevelMove || mode == Gesture::ZoneMove || mode == Gesture::BodyMove;
}

Gesture drawingGestureFor(int32_t kind, int part)
{
    if (kind == LevelObject::kPlainLevel)
        return Gesture::LevelArmed;
    if (kind == LevelObject::kZone)
        return part == 2 ? Gesture::ZoneEdge2 : part == 1 ? Gesture::ZoneEdge1 : Gesture::ZoneArmed;
    switch (part) {
    case 3:
        return Gesture::Anchor3Move;
    case 2:
        return Gesture::Anchor2Move;
    case 1:
        return Gesture::Anchor1Move;
    default:
        return Gesture::BodyArmed;
    }
}

// Kinds whose group drag moves price1 only, and those that move price1 and price2.
// ARROW follows the group like a trend line, as its single body drag does.
bool groupMovesFirstPriceOnly(int32_t kind)
{
    return kind == LevelObject::kPlainLevel || kind == LevelObject::kGann || kind == LevelObject::kNote;
}

bool groupMovesBothPrices(int32_t kind)
{
    switch (kind) {
    case LevelObject::kZone:
    case LevelObject::kTrend:
    case LevelObject::kFib:
    case LevelObject::kBox:
    case LevelObject::kFork:
    case LevelObject::kChannel:
    case LevelObject::kRiskReward:
    case LevelObject::kVpvr:
    case LevelObject::kArrow:
        return true;
    default:
        return false;
    }
}

bool sameDrawingAnchors(const LevelObject& a, const LevelObject& b)
{
    return a.id == b.id && a.price1 == b.price1 && a.price2 == b.price2 && a.price3 == b.price3 && a.t1_ms == b.t1_ms
        && a.t2_ms == b.t2_ms && a.t3_ms == b.t3_ms;
}

// The rectangle a hit region covers for the selection rectangle: a segment's bounding
// box grown by a pixel, so a flat line still has an area.
QRectF selectableRectOf(const DrawingHitRegion& region)
{
    if (!region.isSegment)
        return region.rect;
    return QRectF(QPointF(std::min(region.x1, region.x2), std::min(region.y1, region.y2)),
                  QPointF(std::max(region.x1, region.x2), std::max(region.y1, region.y2)))
        .adjusted(-1, -1, 1, 1);
}

} // namespace

// ---- selection ----------------------------------------------------------------------

void ChartCanvasV3::selectDrawing(qint64 id)
{
    selectedDrawingId = id;
    selectedDrawingIds.clear();
    if (id != 0)
        selectedDrawingIds.insert(id);
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::toggleDrawingSelection(qint64 id)
{
    if (id == 0)
        return;
    if (selectedDrawingIds.remove(id)) {
        if (selectedDrawingId == id)
            selectedDrawingId = selectedDrawingIds.isEmpty() ? 0 : *selectedDrawingIds.cbegin();
    } else {
        selectedDrawingIds.insert(id);
        selectedDrawingId = id;
    }
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::clearDrawingSelection()
{
    if (selectedDrawingId == 0 && selectedDrawingIds.isEmpty())
        return;
    selectedDrawingId = 0;
    selectedDrawingIds.clear();
    ++drawingGeneration;
    markFrameDirty();
}

LevelObject* ChartCanvasV3::levelById(qint64 id)
{
    for (LevelObject& level : inputs_.levels) {
        if (level.id == id)
            return &level;
    }
    return nullptr;
}

// ---- press --------------------------------------------------------------------------

bool ChartCanvasV3::pressSelectTool(const QPointF& pos, double /*price*/, int64_t /*timeMs*/,
                                    Qt::KeyboardModifiers mods)
{
    const QRectF plot(plot_.left, plot_.top, plot_.width, plot_.height);
    if (pos.x() < plot.left() || pos.x() > plot.right() || pos.y() < plot.top() || pos.y() > plot.bottom())
        return false;
    const DrawingHit hit = hitTestDrawings(pos);
    if (hit.id == 0) {
        if (mods.testFlag(Qt::ControlModifier)) {
            gestureMode = GestureMode::BoxArmed;
            drawing_.press = QPoint(int(pos.x()), int(pos.y()));
            drawing_.boxPoint = pos;
            return true;
        }
        clearDrawingSelection();
        return false;
    }
    if (mods.testFlag(Qt::ShiftModifier) || mods.testFlag(Qt::ControlModifier)) {
        gesture_.clearMoved();
        toggleDrawingSelection(hit.id);
        return true;
    }
    const bool wasSelected = isDrawingSelected(hit.id);
    if (selectedDrawingIds.size() > 1 && selectedDrawingIds.contains(hit.id))
        selectedDrawingId = hit.id;
    else
        selectDrawing(hit.id);
    if (!wasSelected) {
        // A first press only selects; pressing the selected drawing again drags it.
        logFormat(LogLevel::Debug, kLevelSelectLog, hit.id);
        gesture_.clearMoved();
        ++drawingGeneration;
        markFrameDirty();
        return true;
    }
    if (const LevelObject* obj = levelById(hit.id))
        beginDrawingDrag(*obj, hit.part, pos);
    ++drawingGeneration;
    markFrameDirty();
    return true;
}

void ChartCanvasV3::beginDrawingDrag(const LevelObject& obj, int part, const QPointF& pos)
{
    const double pressPrice = priceAtY(float(pos.y()));
    drawing_.dragPriceOffset1 = obj.price1 - pressPrice;
    drawing_.dragPriceOffset2 = obj.price2 - pressPrice;
    drawing_.dragTimeOffset = obj.kind == LevelObject::kNote ? obj.t1_ms - barTimeAtX(float(pos.x())) : 0;
    dragOriginal = obj;
    drawing_.press = QPoint(int(pos.x()), int(pos.y()));
    gestureMode = drawingGestureFor(obj.kind, part);
    groupDragOriginals.clear();
    if (isArmedDrawingGesture(gestureMode) && selectedDrawingIds.size() > 1 && selectedDrawingIds.contains(obj.id)) {
        drawing_.groupAnchorPrice = pressPrice;
        for (const LevelObject& level : std::as_const(inputs_.levels)) {
            if (selectedDrawingIds.contains(level.id))
                groupDragOriginals.insert(level.id, level);
        }
    }
}

// ---- moves --------------------------------------------------------------------------

bool ChartCanvasV3::moveDrawingGesture(const QPointF& pos)
{
    const int x = int(pos.x());
    const int y = int(pos.y());
    const double moved = std::hypot(double(x - drawing_.press.x()), double(y - drawing_.press.y()));
    switch (gestureMode) {
    case GestureMode::None:
    case GestureMode::ZonePlacing:
    case GestureMode::Measuring:
        return false;
    case GestureMode::BoxArmed:
    case GestureMode::BoxSelecting:
        if (gestureMode == GestureMode::BoxArmed && moved > kDrawingDragSlop)
            gestureMode = GestureMode::BoxSelecting;
        drawing_.boxPoint = QPointF(x, y);
        storePointer(x, y);
        if (gestureMode == GestureMode::BoxSelecting) {
            hover_.touch();
            markFrameDirty();
        }
        return true;
    case GestureMode::LevelArmed:
    case GestureMode::ZoneArmed:
    case GestureMode::BodyArmed: {
        if (moved <= kDrawingDragSlop) {
            storePointer(x, y);
            return true;
        }
        const int dx = x - drawing_.press.x();
        const int dy = y - drawing_.press.y();
        if (gestureMode != GestureMode::BodyArmed && std::abs(dx) > std::abs(dy)) {
            // A sideways pull on a level or zone meant the chart, not the drawing.
            logFormat(LogLevel::Debug, "{}", kPanHandoffLog);
            gestureMode = GestureMode::None;
            groupDragOriginals.clear();
            hover_.setGrabShown(false);
            startPan(drawing_.press.x(), y);
            return true;
        }
        gestureMode = gestureMode == GestureMode::LevelArmed ? GestureMode::LevelMove
            : gestureMode == GestureMode::ZoneArmed          ? GestureMode::ZoneMove
                                                             : GestureMode::BodyMove;
        break;
    }
    default:
        break;
    }
    applyDrawingDrag(pos);
    storePointer(x, y);
    ++drawingGeneration;
    markFrameDirty();
    return true;
}

void ChartCanvasV3::applyDrawingDrag(const QPointF& pos)
{
    const float x = float(pos.x());
    const float y = float(pos.y());
    const double q = priceAtY(y);
    const int64_t u = barTimeAtX(x);
    const DrawingPoint snapped = magnetSnap(x, y);
    const double s = snapped.price;
    const int64_t v = snapped.timeMs;
    const bool qReadable = std::isfinite(q) && q > 0;

    if (!groupDragOriginals.isEmpty() && isBodyMoveGesture(gestureMode)) {
        if (!qReadable)
            return;
        const double delta = q - drawing_.groupAnchorPrice;
        for (LevelObject& level : inputs_.levels) {
            const auto copy = groupDragOriginals.constFind(level.id);
            if (copy == groupDragOriginals.cend())
                continue;
            if (groupMovesFirstPriceOnly(copy->kind)) {
                level.price1 = copy->price1 + delta;
            } else if (groupMovesBothPrices(copy->kind)) {
                level.price1 = copy->price1 + delta;
                level.price2 = copy->price2 + delta;
            }
        }
        return;
    }

    LevelObject* obj = levelById(selectedDrawingId);
    if (obj == nullptr)
        return;
    const bool sReadable = std::isfinite(s) && s > 0;
    switch (gestureMode) {
    case GestureMode::LevelMove:
        if (qReadable)
            obj->price1 = q + drawing_.dragPriceOffset1;
        break;
    case GestureMode::ZoneEdge1:
        if (sReadable)
            obj->price1 = s;
        break;
    case GestureMode::ZoneEdge2:
        if (sReadable)
            obj->price2 = s;
        break;
    case GestureMode::ZoneMove:
    case GestureMode::BodyMove:
        if (qReadable) {
            obj->price1 = q + drawing_.dragPriceOffset1;
            obj->price2 = q + drawing_.dragPriceOffset2;
        }
        break;
    case GestureMode::Anchor1Move:
        if (obj->kind == LevelObject::kNote) {
            if (qReadable)
                obj->price1 = q + drawing_.dragPriceOffset1;
            if (u > 0)
                obj->t1_ms = u + drawing_.dragTimeOffset;
            break;
        }
        if (sReadable)
            obj->price1 = s;
        if (v > 0)
            obj->t1_ms = v;
        break;
    case GestureMode::Anchor2Move:
        if (sReadable)
            obj->price2 = s;
        if (v > 0)
            obj->t2_ms = v;
        break;
    case GestureMode::Anchor3Move:
        if (sReadable)
            obj->price3 = s;
        if (v > 0)
            obj->t3_ms = v;
        break;
    default:
        break;
    }
}

// ---- release and leave ----------------------------------------------------------------

bool ChartCanvasV3::releaseDrawingGesture(QMouseEvent* event)
{
    const GestureMode mode = gestureMode;
    if (mode == GestureMode::None || mode == GestureMode::ZonePlacing || mode == GestureMode::Measuring)
        return false;
    gestureMode = GestureMode::None;
    gesture_.clearMoved();
    if (mode == GestureMode::BoxArmed) {
        hover_.touch();
        update();
    } else if (mode == GestureMode::BoxSelecting) {
        finishBoxSelection();
    } else {
        if (!isArmedDrawingGesture(mode))
            emitDrawingDragEdits();
        groupDragOriginals.clear();
        ++drawingGeneration;
        update();
    }
    QWidget::mouseReleaseEvent(event);
    return true;
}

void ChartCanvasV3::finishBoxSelection()
{
    const QRectF box = QRectF(QPointF(drawing_.press), drawing_.boxPoint).normalized();
    const QRectF area(box.topLeft(), QSizeF(std::max(1.0, box.width()), std::max(1.0, box.height())));
    QSet<qint64> picked;
    qint64 last = 0;
    for (const DrawingHitRegion& region : std::as_const(drawing_.hitRegions)) {
        if (region.levelId == 0 || !selectableRectOf(region).intersects(area))
            continue;
        picked.insert(region.levelId);
        last = region.levelId;
    }
    selectedDrawingIds = picked;
    selectedDrawingId = last;
    ++drawingGeneration;
    markFrameDirty();
    update();
}

void ChartCanvasV3::emitDrawingDragEdits()
{
    if (!groupDragOriginals.isEmpty()) {
        QList<LevelObject> before;
        QList<LevelObject> after;
        for (const LevelObject& level : std::as_const(inputs_.levels)) {
            const auto copy = groupDragOriginals.constFind(level.id);
            if (copy == groupDragOriginals.cend())
                continue;
            // Only the prices move in a group drag.
            if (level.price1 != copy->price1 || level.price2 != copy->price2) {
                before.append(*copy);
                after.append(level);
            }
        }
        if (!before.isEmpty())
            emit levelEditBatchRequested(before, after);
        return;
    }
    const LevelObject* obj = levelById(selectedDrawingId);
    if (obj == nullptr || sameDrawingAnchors(*obj, dragOriginal))
        return;
    emit levelEditRequested(*obj);
}

void ChartCanvasV3::abandonDrawingGesture()
{
    gestureMode = GestureMode::None;
    groupDragOriginals.clear();
}

void ChartCanvasV3::drawSelectionBox(QPainter& painter) const
{
    if (gestureMode != GestureMode::BoxSelecting)
        return;
    const QRectF box = QRectF(QPointF(drawing_.press), drawing_.boxPoint).normalized();
    painter.save();
    painter.fillRect(box, QColor::fromRgba(withAlpha(look_.theme.accent, 0x14)));
    QPen edge(QColor::fromRgba(look_.theme.accent), 1);
    edge.setCosmetic(true);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.restore();
}

// ---- double-click -------------------------------------------------------------------

bool ChartCanvasV3::doubleClickDrawing(QMouseEvent* event)
{
    const DrawingHit hit = hitTestDrawings(event->position());
    if (hit.id == 0)
        return false;
    selectDrawing(hit.id);
    const LevelObject* found = levelById(hit.id);
    if (found == nullptr)
        return true;
    // The prompts run nested event loops that may hand the chart a new list: work on a copy.
    const LevelObject drawing = *found;
    switch (drawing.kind) {
    case LevelObject::kNote:
        editNoteText(drawing);
        break;
    case LevelObject::kFib:
        editFibRatios(drawing);
        break;
    case LevelObject::kPlainLevel:
        editLevelPrice(drawing);
        break;
    default:
        showDrawingStyleMenu(drawing, event->globalPosition().toPoint());
        break;
    }
    return true;
}

} // namespace veltrane
