// What presses and keys do on the chart beyond the pan and zoom gestures: the trading
// lines and the toolbar band take their presses, Zone and Measure follow the pointer
// until the release, and Escape backs out of placements.
#include "charts/ChartCanvasV3.h"

#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include <QMenu>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kPressAlertLineSlop = 4.0f;
constexpr auto kPressBandConsumed = "chartv3 press: toolbar band consume (x={})";

} // namespace

// ---- press dispatch ----------------------------------------------------------------

bool ChartCanvasV3::pressTradingLines(const QPointF& pos)
{
    if (const quint64 orderId = tradingLines_.orderTagAt(pos)) {
        applyTradingAsk(tradingLines_.pressOrderTag(orderId, QPoint(int(pos.x()), int(pos.y()))));
        return true;
    }
    if (const QString alertId = tradingLines_.alertButtonAt(pos); !alertId.isEmpty()) {
        emit alertDisarmRequested(alertId);
        return true;
    }
    // Alert lines are grabbed only while no drawing tool would place on them.
    if (tool_.placing())
        return false;
    if (pos.x() < plot_.left || pos.x() > plot_.left + plot_.width)
        return false;
    if (const QString alertId = tradingLines_.alertLineNear(float(pos.y()), kPressAlertLineSlop); !alertId.isEmpty()) {
        applyTradingAsk(tradingLines_.pressAlertLine(alertId, priceAtY(float(pos.y()))));
        return true;
    }
    return false;
}

bool ChartCanvasV3::pressToolbarBand(const QPointF& pos)
{
    const ChartToolbarBand& band = chrome_.band;
    const ChartBandHit hit = band.hitAt(pos, roles_.film);
    switch (hit.kind) {
    case ChartBandHit::Kind::None:
        return false;
    case ChartBandHit::Kind::Gap:
        logFormat(LogLevel::Debug, kPressBandConsumed, pos.x());
        return true;
    case ChartBandHit::Kind::ChartType: {
        // A move between the Heikin-Ashi and the plain candle family recomputes the studies.
        const ChartSeriesPainter::ChipChoice choice = series_.chipChoice(hit.index);
        if (choice.candleStyle >= 0) {
            setCandleStyle(choice.candleStyle);
            markFrameDirty();
        } else if (choice.chartType >= 0) {
            setChartType(choice.chartType);
        } else {
            invalidateLayers();
        }
        update();
        return true;
    }
    case ChartBandHit::Kind::Timeframe:
        setTimeframe(QString::fromLatin1(ChartToolbarBand::timeframeChipIds()[std::size_t(hit.index)]));
        update();
        return true;
    case ChartBandHit::Kind::Studies:
        emit studiesMenuRequested(mapToGlobal(QPoint(int(band.studiesButton().x0), int(band.bandBottom()))));
        return true;
    case ChartBandHit::Kind::Tool:
        setDrawTool(DrawTool(ChartToolbarBand::toolChipTools()[std::size_t(hit.index)]));
        update();
        return true;
    case ChartBandHit::Kind::Overflow:
        openToolOverflowMenu();
        return true;
    }
    return false;
}

void ChartCanvasV3::openToolOverflowMenu()
{
    const ChartToolbarBand& band = chrome_.band;
    const ChartBandRange& more = band.toolOverflowButton();
    if (more.x1 <= more.x0)
        return;
    // Shown without a loop of its own; it deletes itself once closed.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("chartToolOverflowMenu"));
    const QPoint at = mapToGlobal(QPoint(int(more.x0), int(band.bandBottom())));
    if (band.studiesButton().x1 <= band.studiesButton().x0) {
        QAction* action = menu->addAction(ChartToolbarBand::studiesLabel(studyCount()));
        connect(action, &QAction::triggered, this, [this, at] { emit studiesMenuRequested(at); });
        menu->addSeparator();
    }
    for (int i = band.firstOverflowTool(); i < kToolChips; ++i) {
        const auto tool = DrawTool(ChartToolbarBand::toolChipTools()[std::size_t(i)]);
        QAction* action = menu->addAction(QLatin1String(ChartToolbarBand::toolChipLabel(i)));
        action->setCheckable(true);
        action->setChecked(tool == tool_.current());
        connect(action, &QAction::triggered, this, [this, tool] {
            setDrawTool(tool);
            update();
        });
    }
    menu->popup(at);
}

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
