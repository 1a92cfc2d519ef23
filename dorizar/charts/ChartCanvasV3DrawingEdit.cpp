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
    ChartDrawingStyleMenu::fill(*menu, drawing, drawingSelection_);
    if (const QAction* chosen = execParentedMenu(menu, globalPos))
        styleMenu_.choose(drawing, chosen, drawingSelection_, inputs_.levels);
}

void ChartCanvasV3::editLevelPrice(const LevelObject& drawing)
{
    styleMenu_.promptPrice(drawing);
}

void ChartCanvasV3::editFibRatios(const LevelObject& drawing)
{
    styleMenu_.promptFibRatios(drawing);
}

void ChartCanvasV3::editNoteText(const LevelObject& drawing)
{
    styleMenu_.promptNote(drawing);
}

} // namespace veltrane
