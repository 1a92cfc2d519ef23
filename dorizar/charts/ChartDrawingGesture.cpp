/*
 * Keeps one mode for the held left button and turns each press, move and release into an answer
 * the chart acts on. In a Select gesture pressSelect arms the mode, follow advances it through
 * move, and finish ends it through release; the selection object passed to each holds the press
 * point, the rectangle and the drag's start. The mode decides which of the selection's calls is
 * made, so the two must begin and end together. Placement modes share the same field, but follow
 * and finish leave them running until release or a cancel ends them.
 */
#include "charts/ChartDrawingGesture.h"

#include "journal/LevelObject.h"
#include "services/Logger.h"

#include <cstdlib>

namespace veltrane {

namespace {

using Mode = ChartDrawingGesture::Mode;
using Motion = ChartDrawingSelection::Motion;

constexpr auto kLevelSelectLog = "chartv3 press: level select (id={})";
constexpr auto kPanHandoffLog = "chartv3: level body drag -> pan handoff";

// The pointer returned aims into the list, so it holds only while the list is not changed. Null
// means the drawing is no longer listed.
const LevelObject* levelWithId(const QList<LevelObject>& levels, qint64 id)
{
    for (const LevelObject& level : levels) {
        if (level.id == id)
            return &level;
    }
    return nullptr;
}

// Edges and anchors start in their moving mode, so their first move already drags with no slop.
// Levels, zone bodies and other bodies start armed and must first pass it in move. A zone pressed
// at part 2 gives ZoneEdge2, at part 0 ZoneArmed; a level ignores the part.
Mode dragModeFor(int32_t kind, int part)
{
    if (kind == LevelObject::kPlainLevel)
        return Mode::LevelArmed;
    if (kind == LevelObject::kZone)
        return part == 2 ? Mode::ZoneEdge2 : part == 1 ? Mode::ZoneEdge1 : Mode::ZoneArmed;
    switch (part) {
    case 3:
        return Mode::Anchor3Move;
    case 2:
        return Mode::Anchor2Move;
    case 1:
        return Mode::Anchor1Move;
    default:
        return Mode::BodyArmed;
    }
}

// ZoneMove and BodyMove both end in the default, as a zone moves as a whole body. Armed modes
// never get here, because move turns them into a moving mode first.
Motion motionFor(Mode mode)
{
    switch (mode) {
    case Mode::LevelMove:
        return Motion::Level;
    case Mode::ZoneEdge1:
        return Motion::ZoneEdge1;
    case Mode::ZoneEdge2:
        return Motion::ZoneEdge2;
    case Mode::Anchor1Move:
        return Motion::Anchor1;
    case Mode::Anchor2Move:
        return Motion::Anchor2;
    case Mode::Anchor3Move:
        return Motion::Anchor3;
    default:
        return Motion::Body;
    }
}

} // namespace

bool ChartDrawingGesture::beginPlacing(bool zone)
{
    if (mode_ != Mode::None)
        return false;
    mode_ = zone ? Mode::ZonePlacing : Mode::Measuring;
    return true;
}

bool ChartDrawingGesture::beginBox()
{
    if (mode_ != Mode::None)
        return false;
    mode_ = Mode::BoxArmed;
    return true;
}

bool ChartDrawingGesture::beginDrawingDrag(int32_t kind, int part)
{
    if (mode_ != Mode::None)
        return false;
    mode_ = dragModeFor(kind, part);
    return true;
}

ChartDrawingGesture::Move ChartDrawingGesture::move(double moved, int dx, int dy)
{
    switch (mode_) {
    case Mode::None:
    case Mode::ZonePlacing:
    case Mode::Measuring:
        return {};
    case Mode::BoxArmed:
    case Mode::BoxSelecting:
        // The change goes one way: once the box is drawn, coming back near the press does not hide
        // it. A distance of exactly 3.0 still counts as a click.
        if (mode_ == Mode::BoxArmed && moved > kDragSlop)
            mode_ = Mode::BoxSelecting;
        return {Step::Box, mode_ == Mode::BoxSelecting};
    case Mode::LevelArmed:
    case Mode::ZoneArmed:
    case Mode::BodyArmed:
        if (moved <= kDragSlop)
            return {Step::Hold};
        // Levels and zones span the whole plot width, so a sideways pull says nothing about them.
        // With dx 5 and dy 2 an armed level hands over to the pan; with 4 and 4 it drags, since a
        // tie is not sideways. Other bodies drag in either direction.
        if (mode_ != Mode::BodyArmed && std::abs(dx) > std::abs(dy)) {
            mode_ = Mode::None;
            return {Step::PanHandoff};
        }
        // The armed mode is left here, so the direction is judged once, at the first move past the
        // slop; later sideways movement keeps dragging.
        mode_ = mode_ == Mode::LevelArmed ? Mode::LevelMove : mode_ == Mode::ZoneArmed ? Mode::ZoneMove : Mode::BodyMove;
        break;
    default:
        break;
    }
    return {Step::Drag, true, motionFor(mode_)};
}

ChartDrawingGesture::End ChartDrawingGesture::release()
{
    // The mode is reset before the answer is chosen, so the gesture is over whatever is returned.
    const Mode was = mode_;
    mode_ = Mode::None;
    switch (was) {
    case Mode::None:
        return End::NotMine;
    case Mode::ZonePlacing:
        return End::Zone;
    case Mode::Measuring:
        return End::Measure;
    case Mode::BoxArmed:
        return End::BoxClick;
    case Mode::BoxSelecting:
        return End::BoxSelect;
    default:
        return isArmed(was) ? End::Armed : End::Edit;
    }
}

ChartDrawingGesture::Press ChartDrawingGesture::pressSelect(ChartDrawingSelection& selection, const DrawingHit& hit,
                                                            const QPointF& pos, Qt::KeyboardModifiers modifiers,
                                                            double price, int64_t timeMs,
                                                            const QList<LevelObject>& levels)
{
    if (hit.id == 0) {
        if (modifiers.testFlag(Qt::ControlModifier)) {
            beginBox();
            selection.beginBox(pos);
            return {.taken = true};
        }
        // The press is not taken, so the chart can still use it, and a repaint is asked for only
        // if clear reports a change.
        return {.changed = selection.clear()};
    }
    // A toggle leaves the mode at None, so moving the pointer afterwards drags nothing.
    if (modifiers.testFlag(Qt::ShiftModifier) || modifiers.testFlag(Qt::ControlModifier)) {
        selection.toggle(hit.id);
        return {.taken = true, .changed = true, .stopsPan = true};
    }
    // Read before focus, which may itself select the drawing and so hide that this was its first
    // press.
    const bool wasSelected = selection.isSelected(hit.id);
    selection.focus(hit.id);
    if (!wasSelected) {
        // A first press only selects; pressing the selected drawing again drags it.
        logFormat(LogLevel::Debug, kLevelSelectLog, hit.id);
        return {.taken = true, .changed = true, .stopsPan = true};
    }
    // If the drawing is missing from the list, the press is still taken but no drag starts.
    if (const LevelObject* drawing = levelWithId(levels, hit.id)) {
        // The mode must be set first: armed() in the next call reports whether this drag still has
        // to pass the slop.
        beginDrawingDrag(drawing->kind, hit.part);
        selection.beginDrag(*drawing, armed(), pos, price, timeMs, levels);
    }
    return {.taken = true, .changed = true};
}

ChartDrawingGesture::Follow ChartDrawingGesture::follow(ChartDrawingSelection& selection, const QPointF& pos,
                                                        QList<LevelObject>& levels,
                                                        const std::function<ChartDrawingSelection::Pointer()>& pointer)
{
    // Copied before the switch, because the pan handoff ends the drag and the caller still needs
    // the pixel of the press.
    const QPoint press = selection.pressPoint();
    const Move step = move(selection.distanceFromPress(pos), int(pos.x()) - press.x(), int(pos.y()) - press.y());
    switch (step.step) {
    case Step::Box:
        selection.moveBox(pos);
        break;
    case Step::PanHandoff:
        // A sideways pull on a level or zone meant the chart, not the drawing.
        logFormat(LogLevel::Debug, "{}", kPanHandoffLog);
        selection.endDrag();
        break;
    case Step::Drag:
        selection.applyDrag(step.motion, pointer(), levels);
        break;
    case Step::NotMine:
    case Step::Hold:
        break;
    }
    return {step, press};
}

ChartDrawingGesture::Finish ChartDrawingGesture::finish(ChartDrawingSelection& selection,
                                                        const QList<DrawingHitRegion>& regions,
                                                        const QList<LevelObject>& levels)
{
    // This check must come before release, which would end the placement.
    if (placing())
        return {};
    Finish done{.end = release()};
    switch (done.end) {
    case End::NotMine:
    case End::BoxClick:
        break;
    case End::BoxSelect:
        selection.selectInBox(regions);
        done.changed = true;
        break;
    case End::Edit:
        // The edits are collected while the selection still has its drag; the shared branch below
        // then ends it. An armed release enters at that branch and so stores no edit.
        done.edits = selection.dragEdits(levels);
        [[fallthrough]];
    default:
        selection.endDrag();
        done.changed = true;
        break;
    }
    return done;
}

bool ChartDrawingGesture::cancelPlacing()
{
    if (!placing())
        return false;
    mode_ = Mode::None;
    return true;
}

bool ChartDrawingGesture::cancelBox()
{
    if (!boxing())
        return false;
    mode_ = Mode::None;
    return true;
}

bool ChartDrawingGesture::cancel()
{
    const bool was = active();
    mode_ = Mode::None;
    return was;
}

// The selection's drag is ended even when no gesture was running.
void ChartDrawingGesture::abandon(ChartDrawingSelection& selection)
{
    cancel();
    selection.endDrag();
}

void ChartDrawingGesture::paintBox(QPainter& painter, const ChartDrawingSelection& selection,
                                   const ChartTheme& theme) const
{
    if (boxSelecting())
        selection.paintBox(painter, theme);
}

} // namespace veltrane
