// Drawing selection and editing drags with the Select tool: click, Ctrl/Shift toggles and
// the Ctrl selection rectangle; a press on a selected drawing drags its body, its handles
// or the whole selection. The chart moves its own copy through its ChartDrawingSelection while
// the pointer moves; the release asks the owner to store the change. The style menu's and
// the prompts' answers leave the same way.
#include "charts/ChartCanvasV3.h"

#include "charts/ChartFrameGeometry.h"
#include "charts/ChartNavigationDrags.h"
#include "services/Logger.h"
#include "ui/ArgbColor.h"
#include "ui/ParentedModal.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {


// Follows one mouse gesture on the drawings from press to release and turns its outcome into
// signals. pressSelectTool arms drawingGesture_ and gives drawingSelection_ its starting values,
// moveDrawingGesture acts on the step the gesture reports, and releaseDrawingGesture sends the
// result. The bool results tell the caller whether the event was used up here. Double-clicks and
// the style menu take a separate way that ends in requestStyleChange.
constexpr auto kLevelSelectLog = "chartv3 press: level select (id={})";
constexpr auto kPanHandoffLog = "chartv3: level body drag -> pan handoff";

// The pointer leads into the list and holds only until the list changes, so a caller that opens a
// prompt must copy the drawing first. An unknown id gives null.
const LevelObject* levelWithId(const QList<LevelObject>& levels, qint64 id)
{
    for (const LevelObject& level : levels) {
        if (level.id == id)
            return &level;
    }
    return nullptr;
}

} // namespace

// ---- selection ----------------------------------------------------------------------

void ChartCanvasV3::selectDrawing(qint64 id)
{
    drawingSelection_.select(id);
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::toggleDrawingSelection(qint64 id)
{
    // Id 0 is the hit test's answer for "nothing there" and must not get into the selection.
    if (id == 0)
        return;
    drawingSelection_.toggle(id);
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::clearDrawingSelection()
{
    // Clearing an empty selection reports false and so costs no repaint.
    if (!drawingSelection_.clear())
        return;
    ++drawingGeneration;
    markFrameDirty();
}

// ---- press --------------------------------------------------------------------------

bool ChartCanvasV3::pressSelectTool(const QPointF& pos, double /*price*/, int64_t /*timeMs*/,
                                    Qt::KeyboardModifiers mods)
{
    const QRectF plot(plot_.left, plot_.top, plot_.width, plot_.height);
    // The edges count as inside. A press beyond them is handed back to the caller with the
    // selection untouched.
    if (pos.x() < plot.left() || pos.x() > plot.right() || pos.y() < plot.top() || pos.y() > plot.bottom())
        return false;
    const DrawingHit hit = hitTestDrawings(pos);
    if (hit.id == 0) {
        // On empty ground Ctrl starts the rectangle and does not clear what is selected. A plain
        // press clears the selection but returns false, so the caller can still use it.
        if (mods.testFlag(Qt::ControlModifier)) {
            drawingGesture_.beginBox();
            drawingSelection_.beginBox(pos);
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
    // Has to be read before the next step, which may select the drawing and would make every press
    // look like a second one.
    const bool wasSelected = drawingSelection_.isSelected(hit.id);
    // Pressing a member of a group keeps the group and makes that member the primary one, so the
    // whole selection can be dragged. With 3, 5 and 8 selected, a press on 5 keeps all three,
    // while a press on 9 goes to selectDrawing.
    if (!(drawingSelection_.isGroup() && drawingSelection_.makePrimary(hit.id)))
        selectDrawing(hit.id);
    if (!wasSelected) {
        // A first press only selects; pressing the selected drawing again drags it.
        logFormat(LogLevel::Debug, kLevelSelectLog, hit.id);
        gesture_.clearMoved();
        ++drawingGeneration;
        markFrameDirty();
        return true;
    }
    if (const LevelObject* obj = levelWithId(inputs_.levels, hit.id)) {
        // The gesture is armed first because beginDrag takes its armed part. Price and time under
        // the pointer are stored as the drag's start. If the drawing is missing from the list, the
        // press is used up but no drag begins.
        drawingGesture_.beginDrawingDrag(obj->kind, hit.part);
        drawingSelection_.beginDrag(*obj, drawingGesture_.armed(), pos, priceAtY(float(pos.y())),
                               barTimeAtX(float(pos.x())), inputs_.levels);
    }
    ++drawingGeneration;
    markFrameDirty();
    return true;
}

// ---- moves --------------------------------------------------------------------------

bool ChartCanvasV3::moveDrawingGesture(const QPointF& pos)
{
    const int x = int(pos.x());
    const int y = int(pos.y());
    const QPoint press = drawingSelection_.pressPoint();
    using Step = ChartDrawingGesture::Step;
    // The offsets are whole pixels with the fraction cut off: a press at (100, 200) and a pointer
    // at (107.8, 203.2) give 7 and 3.
    const ChartDrawingGesture::Move move =
        drawingGesture_.move(drawingSelection_.distanceFromPress(pos), x - press.x(), y - press.y());
    switch (move.step) {
    case Step::NotMine:
        return false;
    case Step::Box:
        drawingSelection_.moveBox(pos);
        hover_.moveTo(x, y);
        // The pointer is followed on each move, but the frame is redrawn only once the gesture
        // reports the rectangle as shown.
        if (move.shown) {
            hover_.touch();
            markFrameDirty();
        }
        return true;
    // The pointer position is noted and the drawing stays put; the move still counts as used.
    case Step::Hold:
        hover_.moveTo(x, y);
        return true;
    case Step::PanHandoff:
        // A sideways pull on a level or zone meant the chart, not the drawing.
        logFormat(LogLevel::Debug, "{}", kPanHandoffLog);
        // The drawing drag ends before the pan begins, so the two do not both follow the pointer.
        drawingSelection_.endDrag();
        hover_.setGrabShown(false);
        // The pan starts from the x of the press but the present y: the sideways way already
        // covered counts towards the pan, the vertical way does not. The cursor changes only if
        // the pan was accepted.
        if (ChartNavigationDrags(gesture_, time_, price_)
                .beginPan(press.x(), y, build_.loadedBars(), float(ChartFrameGeometry(width(), height()).plotWidth())))
            setCursor(Qt::ClosedHandCursor);
        return true;
    case Step::Drag:
        break;
    }
    const DrawingPoint snapped = magnetSnap(float(pos.x()), float(pos.y()));
    const ChartDrawingSelection::Pointer pointer{priceAtY(float(pos.y())), barTimeAtX(float(pos.x())), snapped.price,
                                            snapped.timeMs};
    // Receives the plain and the snapped pointer together with the kind of motion, and moves the
    // chart's own list in place. The owner hears nothing until the release.
    drawingSelection_.applyDrag(move.motion, pointer, inputs_.levels);
    hover_.moveTo(x, y);
    ++drawingGeneration;
    markFrameDirty();
    return true;
}

// ---- release and leave ----------------------------------------------------------------

bool ChartCanvasV3::releaseDrawingGesture(QMouseEvent* event)
{
    // Tested before release(), which would otherwise end a placement that is not handled here.
    if (drawingGesture_.placing())
        return false;
    using End = ChartDrawingGesture::End;
    const End end = drawingGesture_.release();
    if (end == End::NotMine)
        return false;
    gesture_.clearMoved();
    // A Ctrl click that drew no rectangle leaves the selection as it was.
    if (end == End::BoxClick) {
        hover_.touch();
        update();
    } else if (end == End::BoxSelect) {
        drawingSelection_.selectInBox(drawingPainter_.hitRegions());
        ++drawingGeneration;
        markFrameDirty();
        update();
    } else {
        if (end == End::Edit) {
            // Must be read before endDrag() drops the drag's starting values. A batch takes
            // precedence over a single edit, and a drag with neither sends no signal.
            const ChartDrawingSelection::Edits edits = drawingSelection_.dragEdits(inputs_.levels);
            if (!edits.before.isEmpty())
                emit levelEditBatchRequested(edits.before, edits.after);
            else if (edits.single)
                emit levelEditRequested(*edits.single);
        }
        drawingSelection_.endDrag();
        ++drawingGeneration;
        update();
    }
    QWidget::mouseReleaseEvent(event);
    return true;
}



// ---- double-click -------------------------------------------------------------------

bool ChartCanvasV3::doubleClickDrawing(QMouseEvent* event)
{
    const DrawingHit hit = hitTestDrawings(event->position());
    if (hit.id == 0)
        return false;
    selectDrawing(hit.id);
    const LevelObject* found = levelWithId(inputs_.levels, hit.id);
    // The double-click counts as used although the drawing is gone from the list, as the hit test
    // did find it.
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

// ---- style menu -------------------------------------------------------------------

void ChartCanvasV3::showDrawingStyleMenu(const LevelObject& drawing, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    fillDrawingStyleMenu(*menu, drawing);
    // A dismissed menu returns no action, and then nothing is requested.
    if (const QAction* chosen = execParentedMenu(menu, globalPos))
        runDrawingStyleEntry(drawing, chosen);
}

void ChartCanvasV3::runDrawingStyleEntry(const LevelObject& drawing, const QAction* entry)
{
    requestStyleChange(drawing, styleMenu_.run(drawing, entry, drawingSelection_, inputs_.levels, ChartDrawingStyleMenu::dialogs(this, symbol())));
}

void ChartCanvasV3::editLevelPrice(const LevelObject& drawing)
{
    // Only the edit is filled in and the other fields keep their defaults. A prompt that yields no
    // edit therefore sends nothing.
    requestStyleChange(drawing, {.edit = styleMenu_.editPrice(drawing, ChartDrawingStyleMenu::dialogs(this, symbol()))});
}

void ChartCanvasV3::editFibRatios(const LevelObject& drawing)
{
    requestStyleChange(drawing, {.edit = styleMenu_.editFibRatios(drawing, ChartDrawingStyleMenu::dialogs(this, symbol()))});
}

void ChartCanvasV3::editNoteText(const LevelObject& drawing)
{
    requestStyleChange(drawing, {.edit = styleMenu_.editNote(drawing, ChartDrawingStyleMenu::dialogs(this, symbol()))});
}

void ChartCanvasV3::requestStyleChange(const LevelObject& drawing, const ChartDrawingStyleMenu::Request& request)
{
    // The selection is cleared before any signal goes out, because a directly connected receiver
    // runs inside the emit and may replace the list at once.
    if (request.clearSelection) {
        clearDrawingSelection();
        if (request.deleteBatch)
            update();
    }
    if (request.edit)
        emit levelEditRequested(*request.edit);
    if (!request.batchBefore.isEmpty())
        emit levelEditBatchRequested(request.batchBefore, request.batchAfter);
    if (request.mute)
        emit levelMuteToggleRequested(drawing.id, *request.mute);
    // The batch flag decides, not the number of ids: with it the whole list is sent, without it
    // only the first id, and an empty list then sends nothing.
    if (request.deleteBatch)
        emit levelDeleteBatchRequested(request.deleteIds);
    else if (!request.deleteIds.isEmpty())
        emit levelDeleteRequested(request.deleteIds.first());
}

} // namespace veltrane
