// What presses and keys do on the chart beyond the pan and zoom gestures: Zone and
// Measure follow the pointer until the release, and Escape backs out of placements.
#include "charts/ChartCanvasV3.h"

#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace veltrane {

// ---- Zone and Measure gestures -----------------------------------------------------

bool ChartCanvasV3::movePlacementGesture(const QPointF& pos)
{
    if (!drawingGesture_.placing())
        return false;
    if (drawingGesture_.measuring())
        placement_.moveMeasure({priceAtY(float(pos.y())), barTimeAtX(float(pos.x()))});
    hover_.moveTo(int(pos.x()), int(pos.y()));
    ++drawingGeneration;
    markFrameDirty();
    return true;
}

bool ChartCanvasV3::releasePlacementGesture(const QPointF& pos)
{
    if (!drawingGesture_.placing())
        return false;
    const bool zone = drawingGesture_.release() == ChartDrawingGesture::End::Zone;
    gesture_.clearMoved();
    if (zone) {
        const DrawingPoint end = magnetSnap(float(pos.x()), float(pos.y()));
        if (std::optional<LevelObject> made =
                ChartDrawingTool<DrawTool>::zone(placement_.zoneStartPrice(), end.price, identity_.tickSize);
            made && tool_.create(*std::move(made), identity_.symbol))
            setDrawTool(Select);
    } else {
        // The ruler stays shown after the release.
        placement_.moveMeasure({priceAtY(float(pos.y())), barTimeAtX(float(pos.x()))});
        markFrameDirty();
    }
    ++drawingGeneration;
    update();
    return true;
}

// ---- keys --------------------------------------------------------------------------

bool ChartCanvasV3::escapePlacement()
{
    if (placement_.placing() || drawingGesture_.placing() || tool_.placing()) {
        const bool toolPlacing = tool_.escape(placement_);
        drawingGesture_.cancelPlacing();
        magnet_.forget();
        ++drawingGeneration;
        markFrameDirty();
        update();
        if (toolPlacing)
            emit drawToolChanged(Select);
        return true;
    }
    if (drawingGesture_.cancelBox()) {
        hover_.touch();
        markFrameDirty();
        update();
        return true;
    }
    return false;
}

} // namespace veltrane
