// Drawing tools and drawing objects: the tool in force, the placement of new drawings by
// clicks, their style presets, and the chart's copy of the owner's drawings.
#include "charts/ChartCanvasV3.h"

#include "journal/DrawingStylePreset.h"
#include "marketdata/PriceFormat.h"
#include "ui/Translate.h"
#include "services/SettingsBehind.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {

// Keeps the tool in force, turns clicks into drawings and paints them. Tool changes and clicks go
// through tool_, which works on the shared placement_ state. Changes to the drawings or their
// placement raise drawingGeneration, which is folded into the frame key so that the next frame is
// not taken for an unchanged one, and mark the frame dirty.
void ChartCanvasV3::setDrawTool(DrawTool tool)
{
    if (!tool_.select(tool, placement_))
        return;
    ++drawingGeneration;
    markFrameDirty();
    emit drawToolChanged(tool);
}

void ChartCanvasV3::setDrawingAuthoring(bool on)
{
    // The signal carries the tool in force after the switch, and is sent only if the call reports
    // a change. The repaint is asked for either way.
    if (tool_.setAuthoring(on, placement_))
        emit drawToolChanged(tool_.current());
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
    // Hover, painter and selection refer to drawings by id, so ids missing from the new list are
    // dropped from all three. A hovered id of 0 means no drawing and is skipped.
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

bool ChartCanvasV3::placeDrawingClick(double price, int64_t timeMs)
{
    const ChartDrawingClick click = tool_.click(placement_, price, timeMs, ChartDrawingFrame::of(parts(), width()));
    if (click.made) {
        // Select returns only once create accepts the drawing; otherwise the tool stays in force.
        // setDrawTool asks for its own repaint.
        if (tool_.create(*click.made, identity_.symbol))
            setDrawTool(Select);
    } else if (click.advanced) {
        ++drawingGeneration;
        markFrameDirty();
    }
    return click.taken;
}

void ChartCanvasV3::setLevelSummaries(const QHash<int64_t, LevelTouchSummary>& summaries)
{
    drawingPainter_.setSummaries(summaries);
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::drawDrawings(QPainter& painter)
{
    const ChartDrawingFrame frame = ChartDrawingFrame::of(parts(), width());
    drawingPainter_.paint(painter, frame, inputs_.levels,
                          [this](qint64 id) { return drawingSelection_.isSelected(id); });
    if (frame.empty())
        return;
    painter.save();
    painter.setClipRect(frame.plot);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // What the next click of the current tool makes at the pointer, and the magnet's marker.
    const QRectF& plot = frame.plot;
    const QPointF pointer(hover_.x(), hover_.y());
    if (!tool_.placing() || !hover_.shown() || pointer.x() < plot.left() || pointer.x() > plot.right()
        || pointer.y() < plot.top() || pointer.y() > plot.bottom()) {
        magnet_.forget();
    } else {
        QPointF point = magnetSnap(float(pointer.x()), float(pointer.y())).point;
        // Shift holds the angle of a Trendline or Fib to its first point.
        const bool holdsAngle =
            tool_.constrainsAngle() && QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
        // The constraint gets the raw pointer, not the snapped point, so the magnet does not bend
        // the held angle. Without Shift it is given no anchor. The two callbacks turn the
        // resulting pixel back into price and time.
        const std::optional<DrawingPoint> constrained =
            magnet_.constrain(holdsAngle ? placement_.angleAnchor(frame) : std::nullopt, pointer, plot_,
                              {[this](float y) { return priceAtY(y); }, [this](float x) { return barTimeAtX(x); }});
        if (constrained)
            point = constrained->point;
        placement_.paintPreview(painter, frame, tool_.placementShape(), drawingGesture_.zonePlacing(), point);
        // A constrained point always overrides the magnet, so no ring then.
        if (!constrained)
            magnet_.paintMarker(painter, frame.theme);
    }
    // Ruler and card lie outside the pointer test, so they are painted after the pointer has left
    // the plot too. The card comes last and covers what it overlaps.
    placement_.paintRuler(painter, frame);
    drawingPainter_.paintCard(painter, frame, inputs_.levels);
    painter.restore();
}

} // namespace veltrane
