/*
 * Keeps which drawings are selected and works out how a drag reshapes them. beginDrag records the
 * grab offsets and the drawings as they were; applyDrag works from those and the pointer, not from
 * the previous move, so rounding doesn't build up, and writes into the caller's list. dragEdits
 * compares that list with the copies and has to run before endDrag, which drops the group's. A
 * filled groupOriginals_ is what marks a group drag. Drags and the selection rectangle share
 * press_, so starting one overwrites the other's press point.
 */
#include "charts/ChartDrawingSelection.h"

#include "ui/ArgbColor.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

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
    // A kind in neither list stays where it is during a group drag, though it is copied with the
    // rest.
    default:
        return false;
    }
}

// Compares exactly, without a tolerance, and looks only at the id and the anchors, so a change in
// another field doesn't count as a drag.
bool sameAnchors(const LevelObject& a, const LevelObject& b)
{
    return a.id == b.id && a.price1 == b.price1 && a.price2 == b.price2 && a.price3 == b.price3 && a.t1_ms == b.t1_ms
        && a.t2_ms == b.t2_ms && a.t3_ms == b.t3_ms;
}

bool readablePrice(double price)
{
    return std::isfinite(price) && price > 0;
}

// The rectangle a hit region covers for the selection rectangle: a segment's bounding
// box grown by a pixel, so a flat line still has an area.
QRectF selectableRectOf(const DrawingHitRegion& region)
{
    if (!region.isSegment)
        return region.rect;
    // A flat line at y 100 from x 10 to 50 becomes the area from (9, 99) to (51, 101). Without the
    // extra pixel its height would be 0 and QRectF::intersects would never report it.
    return QRectF(QPointF(std::min(region.x1, region.x2), std::min(region.y1, region.y2)),
                  QPointF(std::max(region.x1, region.x2), std::max(region.y1, region.y2)))
        .adjusted(-1, -1, 1, 1);
}

QPoint pixelOf(const QPointF& pos)
{
    return QPoint(int(pos.x()), int(pos.y()));
}

// The result points into the list itself, so it holds only until drawings are added to or removed
// from that list.
LevelObject* levelWithId(QList<LevelObject>& levels, qint64 id)
{
    for (LevelObject& level : levels) {
        if (level.id == id)
            return &level;
    }
    return nullptr;
}

} // namespace

// ---- selection ----------------------------------------------------------------------

void ChartDrawingSelection::select(qint64 id)
{
    primary_ = id;
    selected_.clear();
    if (id != 0)
        selected_.insert(id);
}

void ChartDrawingSelection::toggle(qint64 id)
{
    if (id == 0)
        return;
    // remove() tells whether the id was there, so one call both tests and takes it out. The next
    // primary is whichever id the set yields first, in no fixed order.
    if (selected_.remove(id)) {
        if (primary_ == id)
            primary_ = selected_.isEmpty() ? 0 : *selected_.cbegin();
        return;
    }
    selected_.insert(id);
    primary_ = id;
}

QList<qint64> ChartDrawingSelection::takeForDelete()
{
    if (primary_ == 0)
        return {};
    // Copied before clear(), which empties the set that the group's ids come from.
    const QList<qint64> ids = isGroup() ? QList<qint64>(selected_.cbegin(), selected_.cend()) : QList<qint64>{primary_};
    clear();
    return ids;
}

bool ChartDrawingSelection::clear()
{
    if (primary_ == 0 && selected_.isEmpty())
        return false;
    primary_ = 0;
    selected_.clear();
    return true;
}

void ChartDrawingSelection::focus(qint64 id)
{
    // With 3 and 7 selected, focus(7) keeps both and makes 7 the primary, while focus(9) leaves 9
    // alone. The drag of a whole group depends on this, since select() would reduce the group to
    // one.
    if (!(isGroup() && makePrimary(id)))
        select(id);
}

bool ChartDrawingSelection::makePrimary(qint64 id)
{
    if (!isSelected(id))
        return false;
    primary_ = id;
    return true;
}

void ChartDrawingSelection::keepListed(const QSet<qint64>& listed)
{
    selected_.intersect(listed);
    if (primary_ == 0 || selected_.contains(primary_))
        return;
    // If 9 was the primary of 4, 6 and 9 and is no longer listed, 4 takes over; the search is
    // needed because a QSet has no order.
    primary_ = selected_.isEmpty() ? 0 : *std::min_element(selected_.cbegin(), selected_.cend());
}

// ---- selection rectangle --------------------------------------------------------------

void ChartDrawingSelection::beginBox(const QPointF& pos)
{
    press_ = pixelOf(pos);
    boxPoint_ = pos;
}

void ChartDrawingSelection::moveBox(const QPointF& pos)
{
    boxPoint_ = QPointF(pixelOf(pos));
}

QRectF ChartDrawingSelection::box() const
{
    return QRectF(QPointF(press_), boxPoint_).normalized();
}

void ChartDrawingSelection::selectInBox(const QList<DrawingHitRegion>& regions)
{
    const QRectF drawn = box();
    // QRectF::intersects is false for a rectangle without width or height, so a straight or
    // motionless drag is widened to at least 1 px each way.
    const QRectF area(drawn.topLeft(), QSizeF(std::max(1.0, drawn.width()), std::max(1.0, drawn.height())));
    QSet<qint64> picked;
    qint64 last = 0;
    for (const DrawingHitRegion& region : regions) {
        if (region.levelId == 0 || !selectableRectOf(region).intersects(area))
            continue;
        picked.insert(region.levelId);
        last = region.levelId;
    }
    // The picks replace the earlier selection. When no region was met this leaves an empty set and
    // a primary of 0, so the two stay in agreement.
    selected_ = picked;
    primary_ = last;
}

double ChartDrawingSelection::distanceFromPress(const QPointF& pos) const
{
    const QPoint at = pixelOf(pos);
    return std::hypot(double(at.x() - press_.x()), double(at.y() - press_.y()));
}

// ---- drags --------------------------------------------------------------------------

void ChartDrawingSelection::beginDrag(const LevelObject& drawing, bool body, const QPointF& pos, double pressPrice,
                                 int64_t pressTimeMs, const QList<LevelObject>& levels)
{
    // The offsets keep the grabbed spot under the pointer: a price1 of 105 pressed at 104.5 gives
    // 0.5, and moving the pointer to 110 puts price1 at 110.5 instead of jumping to 110.
    priceOffset1_ = drawing.price1 - pressPrice;
    priceOffset2_ = drawing.price2 - pressPrice;
    timeOffset_ = drawing.kind == LevelObject::kNote ? drawing.t1_ms - pressTimeMs : 0;
    original_ = drawing;
    press_ = pixelOf(pos);
    // Cleared before the early return, since copies left from an earlier group drag would make
    // applyDrag treat this single drag as one of a group.
    groupOriginals_.clear();
    if (!body || !isGroup() || !selected_.contains(drawing.id))
        return;
    groupAnchorPrice_ = pressPrice;
    for (const LevelObject& level : levels) {
        if (selected_.contains(level.id))
            groupOriginals_.insert(level.id, level);
    }
}

void ChartDrawingSelection::applyDrag(Motion motion, const Pointer& pointer, QList<LevelObject>& levels) const
{
    const double q = pointer.price;
    const int64_t u = pointer.timeMs;
    const double s = pointer.snappedPrice;
    const int64_t v = pointer.snappedTimeMs;
    const bool qReadable = readablePrice(q);

    if (isGroupDrag() && (motion == Motion::Level || motion == Motion::Body)) {
        if (!qReadable)
            return;
        // One shift serves the whole group: pressed at 101 and now at 104, a copy with prices 100
        // and 90 goes to 103 and 93. It is added to the copies, so calling again with the same
        // pointer changes nothing.
        const double delta = q - groupAnchorPrice_;
        for (LevelObject& level : levels) {
            const auto copy = groupOriginals_.constFind(level.id);
            if (copy == groupOriginals_.cend())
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

    // A single drag moves the primary, not the drawing given to beginDrag, so the caller has to
    // make that drawing the primary first; otherwise dragEdits would compare two different
    // drawings.
    LevelObject* obj = levelWithId(levels, primary_);
    if (obj == nullptr)
        return;
    const bool sReadable = readablePrice(s);
    // Moves of a whole drawing use the raw price plus the grab offset, so it glides with the
    // pointer; edges and anchors take the snapped values as they are, so they land on the magnet's
    // point.
    switch (motion) {
    case Motion::Level:
        if (qReadable)
            obj->price1 = q + priceOffset1_;
        break;
    case Motion::ZoneEdge1:
        if (sReadable)
            obj->price1 = s;
        break;
    case Motion::ZoneEdge2:
        if (sReadable)
            obj->price2 = s;
        break;
    case Motion::Body:
        if (qReadable) {
            obj->price1 = q + priceOffset1_;
            obj->price2 = q + priceOffset2_;
        }
        break;
    case Motion::Anchor1:
        // A note has one anchor that carries all of it, so it moves like a body, unsnapped and
        // with both offsets. Price and time are checked apart, so one can follow while the other
        // is unreadable.
        if (obj->kind == LevelObject::kNote) {
            if (qReadable)
                obj->price1 = q + priceOffset1_;
            if (u > 0)
                obj->t1_ms = u + timeOffset_;
            break;
        }
        if (sReadable)
            obj->price1 = s;
        if (v > 0)
            obj->t1_ms = v;
        break;
    case Motion::Anchor2:
        if (sReadable)
            obj->price2 = s;
        if (v > 0)
            obj->t2_ms = v;
        break;
    case Motion::Anchor3:
        if (sReadable)
            obj->price3 = s;
        if (v > 0)
            obj->t3_ms = v;
        break;
    }
}

ChartDrawingSelection::Edits ChartDrawingSelection::dragEdits(const QList<LevelObject>& levels) const
{
    Edits edits;
    if (isGroupDrag()) {
        for (const LevelObject& level : levels) {
            const auto copy = groupOriginals_.constFind(level.id);
            if (copy == groupOriginals_.cend())
                continue;
            // Only the prices move in a group drag.
            if (level.price1 != copy->price1 || level.price2 != copy->price2) {
                // Both lists grow together, so the same index in before and after is the same
                // drawing.
                edits.before.append(*copy);
                edits.after.append(level);
            }
        }
        return edits;
    }
    for (const LevelObject& level : levels) {
        if (level.id != primary_)
            continue;
        if (!sameAnchors(level, original_))
            edits.single = level;
        break;
    }
    return edits;
}

void ChartDrawingSelection::paintBox(QPainter& painter, const ChartTheme& theme) const
{
    const QRectF rect = box();
    painter.save();
    painter.fillRect(rect, QColor::fromRgba(withAlpha(theme.accent, 0x14)));
    QPen edge(QColor::fromRgba(theme.accent), 1);
    // A cosmetic pen stays 1 px wide whatever transform the painter carries.
    edge.setCosmetic(true);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

} // namespace veltrane
