// Drawing selection, the style menu and the prompts of one drawing; their answers leave as
// the level signals. The Select tool's presses, drags and box are ChartDrawingGesture's.
#include "charts/ChartCanvasV3.h"

#include "ui/ArgbColor.h"
#include "ui/ParentedModal.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace veltrane {

// ---- selection ----------------------------------------------------------------------

void ChartCanvasV3::selectDrawing(qint64 id)
{
    drawingSelection_.select(id);
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::toggleDrawingSelection(qint64 id)
{
    if (id == 0)
        return;
    drawingSelection_.toggle(id);
    ++drawingGeneration;
    markFrameDirty();
}

void ChartCanvasV3::clearDrawingSelection()
{
    if (!drawingSelection_.clear())
        return;
    ++drawingGeneration;
    markFrameDirty();
}

// ---- style menu -------------------------------------------------------------------

void ChartCanvasV3::showDrawingStyleMenu(const LevelObject& drawing, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    fillDrawingStyleMenu(*menu, drawing);
    if (const QAction* chosen = execParentedMenu(menu, globalPos))
        runDrawingStyleEntry(drawing, chosen);
}

void ChartCanvasV3::runDrawingStyleEntry(const LevelObject& drawing, const QAction* entry)
{
    requestStyleChange(drawing, styleMenu_.run(drawing, entry, drawingSelection_, inputs_.levels, ChartDrawingStyleMenu::dialogs(this, symbol())));
}

void ChartCanvasV3::editLevelPrice(const LevelObject& drawing)
{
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
    if (request.deleteBatch)
        emit levelDeleteBatchRequested(request.deleteIds);
    else if (!request.deleteIds.isEmpty())
        emit levelDeleteRequested(request.deleteIds.first());
}

} // namespace veltrane
