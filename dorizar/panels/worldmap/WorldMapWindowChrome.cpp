// The map's fixed furniture: the top bar with its feed badges, the layer panel (the map's
// menu, with the rows the clicks run) and the box over a hovered country.
#include "panels/worldmap/WorldMapWindow.h"

#include "marketdata/DepthBook.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr int64_t kFeedStaleMs = 1200000;
constexpr float kMenuRowHeight = 13.0f;
constexpr float kMenuLeft = 4.0f;
constexpr float kMenuWidth = 150.0f;
constexpr int kRiskNoteChars = 64;

constexpr QRgb kSlateBlue = 0xFF6A8BA8;
constexpr QRgb kFabPink = 0xFFE0479E;
constexpr QRgb kEnergyOrange = 0xFFFF9A33;
constexpr QRgb kBadgeText = 0xFFC4C8CE;
constexpr QRgb kRowOn = 0xFFD4D8DE;
constexpr QRgb kRowOff = 0xFF666A72;
constexpr QRgb kDotOff = 0x5560646C;

constexpr const char* kHazardOverlays[] = {"STORM RPTS", "NASA EONET", "TSUNAMI", "DROUGHT", "WX ALERTS"};

bool isHazardOverlay(const QString& label)
{
    return std::any_of(std::begin(kHazardOverlays), std::end(kHazardOverlays),
                       [&label](const char* name) { return label == QLatin1String(name); });
}

QString feedStateWord(MapFeedState state)
{
    switch (state) {
    case MapFeedState::Live:
        return QStringLiteral("LIVE");
    case MapFeedState::Stale:
        return QStringLiteral("STALE");
    case MapFeedState::Offline:
        break;
    }
    return QStringLiteral("OFFLINE");
}

int overlayCount(const OverlayLayer& layer)
{
    return int(layer.isPolygon || layer.isLine ? layer.shapes.size() : layer.points.size());
}

} // namespace

MapFeedState feedState(int64_t nowMs, bool ok, int64_t lastGoodMs)
{
    if (!ok)
        return MapFeedState::Offline;
    return lastGoodMs <= 0 || nowMs - lastGoodMs < kFeedStaleMs ? MapFeedState::Live : MapFeedState::Stale;
}

LayerMenuItem WorldMapWindow::makeLayerToggle(const QString& label, QRgb color, int layer, int count)
{
    bool& on = layerEnabled[std::size_t(layer)];
    return LayerMenuItem{label, color, on, count, [&on] { on = !on; }};
}

void WorldMapWindow::toggleOverlayLayer(int index)
{
    if (index >= 0 && index < int(overlayLayers.size()))
        setOverlayLayerEnabled(index, !overlayLayers[std::size_t(index)].enabled);
}

void WorldMapWindow::setTimeMachine(bool on)
{
    timeMachine = on;
    timeMachinePlaying = false;
    if (on)
        timeMachineMs = depthClockMs();
}

bool WorldMapWindow::anyLayerOn() const
{
    return std::any_of(layerEnabled.begin(), layerEnabled.end(), [](bool on) { return on; })
        || std::any_of(overlayLayers.begin(), overlayLayers.end(), [](const OverlayLayer& layer) { return layer.enabled; })
        || showTradeFlows || showQuoteRibbon || showIndexBoard || showPositioning;
}

void WorldMapWindow::setAllLayers(bool on)
{
    layerEnabled.fill(on);
    for (int i = 0; i < int(overlayLayers.size()); ++i)
        setOverlayLayerEnabled(i, on);
    showTradeFlows = on;
    showQuoteRibbon = on;
    showIndexBoard = on;
    showPositioning = on;
}

std::vector<LayerMenuGroup> WorldMapWindow::layerMenuGroups()
{
    const UiPalette& palette = uiPalette();
    const QRgb accent = palette.accent.rgba();
    const QRgb up = palette.positive.rgba();
    const QRgb down = palette.negative.rgba();
    const auto toggle = [](const QString& label, QRgb color, bool& on, int count) {
        return LayerMenuItem{label, color, on, count, [&on] { on = !on; }};
    };
    const auto mode = [this](const QString& label, QRgb color, int value) {
        return LayerMenuItem{label, color, choroplethMode == value, -1, [this, value] { setChoroplethMode(value); }};
    };
    const auto overlays = [this](std::vector<LayerMenuItem>& rows, bool hazards) {
        for (int i = 0; i < int(overlayLayers.size()); ++i) {
            const OverlayLayer& layer = overlayLayers[std::size_t(i)];
            if (isHazardOverlay(layer.label) == hazards)
                rows.push_back({layer.label, layer.color, layer.enabled, overlayCount(layer),
                                [this, i] { toggleOverlayLayer(i); }});
        }
    };
    const int positioned = int(std::count_if(positioningMarkers.begin(), positioningMarkers.end(),
                                             [](const PositioningMarker& m) { return m.hasPositioning; }));

    std::vector<LayerMenuGroup> groups(4);
    groups[0].name = QStringLiteral("HAZARDS");
    groups[0].items = {makeLayerToggle(QStringLiteral("QUAKES"), accent, LayerQuakes, int(quakes.size())),
                       makeLayerToggle(QStringLiteral("STORMS"), kSlateBlue, LayerStorms, int(storms.size())),
                       makeLayerToggle(QStringLiteral("WILDFIRES"), down, LayerWildfires, int(wildfires.size())),
                       makeLayerToggle(QStringLiteral("VOLCANOES"), down, LayerVolcanoes, int(volcanoes.size()))};
    overlays(groups[0].items, true);
    groups[1].name = QStringLiteral("INFRA");
    groups[1].items = {
        makeLayerToggle(QStringLiteral("SHIP LANES"), kSlateBlue, LayerShipLanes, int(shippingLanes.size())),
        makeLayerToggle(QStringLiteral("FABS"), kFabPink, LayerFabs, int(fabs.size())),
        makeLayerToggle(QStringLiteral("ENERGY"), kEnergyOrange, LayerEnergy, int(refineries.size() + lngTerminals.size())),
        makeLayerToggle(QStringLiteral("AIRPORTS"), kSlateBlue, LayerAirports, int(airports.size())),
        makeLayerToggle(QStringLiteral("VESSELS"), up, LayerVessels, int(vessels.size()))};
    overlays(groups[1].items, false);
    groups[2].name = QStringLiteral("MARKETS");
    groups[2].items = {
        mode(QStringLiteral("MAP: RISK"), down, Risk),
        mode(QStringLiteral("MAP: EQUITY"), up, Equity),
        mode(QStringLiteral("MAP: FX"), kFabPink, Fx),
        toggle(QStringLiteral("POSITIONING"), up, showPositioning, positioned),
        makeLayerToggle(QStringLiteral("SANC SHIPS"), down, LayerSanctionedShips, sanctionedVesselCount),
        makeLayerToggle(QStringLiteral("SANC ZONES"), down, LayerSanctionZones, int(sanctionEvents.size())),
        toggle(QStringLiteral("INDEX BOARD"), up, showIndexBoard, -1),
        toggle(QStringLiteral("QUOTE RIBBON"), up, showQuoteRibbon, -1),
        LayerMenuItem{QStringLiteral("ALERTS"), accent, showAlerts, int(mapSignals.size()),
                      [this] {
                          showAlerts = !showAlerts;
                          if (!showAlerts)
                              mapSignals.clear();
                      }},
        toggle(QStringLiteral("TRADE FLOWS"), accent, showTradeFlows, int(tradeFlows.size())),
        toggle(QStringLiteral("SIGNALS"), accent, showSignals, int(signalRows.size())),
        toggle(QStringLiteral("SESSIONS"), accent, showSessions, -1),
        toggle(QStringLiteral("NEWS PINS"), accent, showNewsPins, -1),
        toggle(QStringLiteral("MACRO BRIEF"), accent, showMacroBrief, -1)};
    groups[3].name = QStringLiteral("VIEW");
    groups[3].items = {toggle(QStringLiteral("DAY/NIGHT"), kSlateBlue, showDayNight, -1),
                       LayerMenuItem{QStringLiteral("TIME MACHINE"), accent, timeMachine, -1,
                                     [this] { setTimeMachine(!timeMachine); }},
                       toggle(QStringLiteral("GLOBE 3D"), accent, globeMode, -1),
                       LayerMenuItem{QStringLiteral("SEARCH  /"), accent, true, -1, [this] { openSearch(); }}};
    return groups;
}

float WorldMapWindow::drawFeedBadge(QPainter& canvas, float right, const QString& name, MapFeedState state)
{
    const UiPalette& palette = uiPalette();
    const SkFont font = mapFont(9.5f);
    const QString text = translate(name) + QLatin1Char(' ') + translate(feedStateWord(state));
    const float left = right - mapTextWidth(font, text);
    const QColor colour = state == MapFeedState::Live ? palette.statusOk
                          : state == MapFeedState::Stale ? palette.accent
                                                      : palette.negative;
    canvas.fillRect(QRectF(left - 14.0f, 9.0f, 6.0f, 6.0f), colour);
    drawMapText(canvas, text, left - 4.0f, 17.5f, font, QColor::fromRgba(kBadgeText));
    return left - 24.0f;
}

void WorldMapWindow::drawTopBar(QPainter& canvas)
{
    const UiPalette& palette = uiPalette();
    canvas.save();
    canvas.fillRect(QRectF(0, 0, viewWidth, kMapTopBarHeight), palette.panelBackground);
    const SkFont title = mapFont(12.0f);
    const QString titleText = translate(QStringLiteral("WORLD MAP — GEOPOLITICAL"));
    drawMapText(canvas, titleText, 10.0f, 17.5f, title, palette.accent);
    if (!searchOpen)
        drawMapText(canvas, translate(QStringLiteral("/ search")), mapTextWidth(title, titleText) + 24.0f, 17.0f,
                    mapFont(9.5f), palette.textDim);
    float right = viewWidth - 10.0f;
    right = drawFeedBadge(canvas, right, QStringLiteral("QUAKES"), feedState(frameNowMs_, haveQuakes, quakesFeedMs));
    drawFeedBadge(canvas, right, QStringLiteral("RISK"), feedState(frameNowMs_, haveEvents, riskFeedMs));
    // A refused load says why, under the bar, for a few seconds.
    if (!statusLine.isEmpty() && depthClockMs() < statusLineUntilMs) {
        const SkFont font = mapFont(10.0f);
        const float w = mapTextWidth(font, statusLine) + 20.0f;
        const float x = (viewWidth - w) / 2.0f;
        canvas.fillRect(QRectF(x, kMapTopBarHeight + 2.0, w, 20.0), withAlpha(palette.panelBackground, 244));
        canvas.fillRect(QRectF(x, kMapTopBarHeight + 2.0, 3.0, 20.0), palette.statusWarn);
        drawMapText(canvas, statusLine, x + 10.0f, float(kMapTopBarHeight) + 16.0f, font, palette.statusWarn);
    }
    canvas.restore();
}

void WorldMapWindow::drawLayerPanel(QPainter& canvas)
{
    menuRows.clear();
    std::vector<LayerMenuGroup> groups = layerMenuGroups();
    int rows = 1 + int(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g)
        rows += groupCollapsed[g] ? 0 : int(groups[g].items.size());
    // The panel stays under the macro brief (its usual place until a frame measured it); the
    // rows that do not fit scroll under the wheel.
    const float ceiling = (showMacroBrief ? (briefHeight > 0.0f ? briefTop + briefHeight : 322.0f)
                                          : float(kMapTopBarHeight)) + 8.0f;
    const int fitting = std::max(1, int((viewHeight - 8.0f - 6.0f - ceiling) / kMenuRowHeight));
    const int shown = std::min(rows, fitting);
    layerScroll = std::clamp(layerScroll, 0, rows - shown);
    layerPanelScrolls = shown < rows;
    const float y0 = viewHeight - 8.0f - kMenuRowHeight * shown;
    layerPanelTop = y0 - 6.0f;
    const float y1 = y0 + kMenuRowHeight * shown;

    const UiPalette& palette = uiPalette();
    const SkFont small = mapFont(8.5f);
    const SkFont label = mapFont(9.5f);
    canvas.save();
    const QRectF panel(kMenuLeft, y0 - 6.0f, kMenuWidth, kMenuRowHeight * shown + 8.0f);
    canvas.fillRect(panel, withAlpha(palette.panelBackground, 244));
    // A row scrolled half out shows none of itself in the top margin.
    canvas.setClipRect(QRectF(kMenuLeft, y0 - 1.0f, kMenuWidth, y1 - y0 + 3.0f));
    // Only a row in sight takes a click.
    const auto offerRow = [this, y0, y1](float top, std::function<void()> action) {
        if (top >= y0 - 0.5f && top + kMenuRowHeight <= y1 + 0.5f)
            menuRows.push_back({top, top + kMenuRowHeight, std::move(action)});
    };

    float y = y0 - kMenuRowHeight * layerScroll;
    const bool anyOn = anyLayerOn();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    if (anyOn) {
        canvas.fillRect(QRectF(10.0, y + 2.5, 6.0, 6.0), palette.accent);
    } else {
        canvas.setPen(QPen(palette.accent, 0));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRectF(10.5, y + 3.0, 5.0, 5.0));
    }
    drawMapText(canvas, translate(anyOn ? QStringLiteral("ALL LAYERS OFF") : QStringLiteral("ALL LAYERS ON")), 22.0f,
                y + 9.0f, small, palette.accent);
    offerRow(y, [this, anyOn] { setAllLayers(!anyOn); });
    y += kMenuRowHeight;

    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const LayerMenuGroup& group = groups[g];
        const bool collapsed = groupCollapsed[g];
        canvas.setBrush(palette.textMuted);
        if (collapsed)
            canvas.drawPolygon(QPolygonF({{10.0, y + 2.5}, {10.0, y + 8.5}, {15.0, y + 5.5}}));
        else
            canvas.drawPolygon(QPolygonF({{10.0, y + 3.5}, {16.0, y + 3.5}, {13.0, y + 8.0}}));
        drawMapText(canvas, translateOrKeep(group.name), 21.0f, y + 9.0f, small, palette.textMuted);
        const int ticked = int(std::count_if(group.items.begin(), group.items.end(),
                                             [](const LayerMenuItem& item) { return item.ticked; }));
        drawMapText(canvas, QStringLiteral("%1/%2").arg(QString::number(ticked),
                                                        QString::number(group.items.size())), 120.0f, y + 9.0f, small,
                    palette.textDim);
        offerRow(y, [this, g] { groupCollapsed[g] = !groupCollapsed[g]; });
        y += kMenuRowHeight;
        if (collapsed)
            continue;
        for (const LayerMenuItem& item : group.items) {
            canvas.setBrush(item.ticked ? QColor::fromRgba(item.color) : QColor::fromRgba(kDotOff));
            canvas.drawEllipse(QPointF(20.0, y + 5.0), 3.0, 3.0);
            QString text = translateOrKeep(item.label);
            if (item.count >= 0)
                text += QStringLiteral("  %1").arg(item.count);
            drawMapText(canvas, text, 30.0f, y + 9.0f, label, QColor::fromRgba(item.ticked ? kRowOn : kRowOff));
            offerRow(y, item.action);
            y += kMenuRowHeight;
        }
    }
    canvas.restore();
}

void WorldMapWindow::drawCountryHoverBox(QPainter& canvas)
{
    if (hoverCard.visible || hoveredCountry < 0 || hoveredCountry >= int(countriesFine.size()))
        return;
    const CountryShape& country = countriesFine[std::size_t(hoveredCountry)];
    const QString key = country.iso2.toUpper();
    const double risk = eventSeverity.value(key, -1.0);
    QString line2 = risk >= 0.0 ? translate(QStringLiteral("Risk %1%")).arg(risk * 100.0, 0, 'f', 0)
                                : translate(QStringLiteral("No geopolitical signal"));
    const QString etf = countryEtfs.value(key);
    if (!etf.isEmpty())
        line2 += QStringLiteral("   ·   ") + translate(QStringLiteral("click → LOAD %1")).arg(etf);
    const QString line3 = eventHeadline.value(key).left(kRiskNoteChars);

    const SkFont big = mapFont(11.0f);
    const SkFont small = mapFont(9.5f);
    const float w = std::max({mapTextWidth(big, country.name), mapTextWidth(small, line2), mapTextWidth(small, line3)})
                    + 16.0f;
    const float h = line3.isEmpty() ? 40.0f : 56.0f;
    const QPointF at = besidePointer(w, h, 14.0f, 12.0f);
    const float x = float(at.x());
    const float y = float(at.y());

    const UiPalette& palette = uiPalette();
    canvas.save();
    canvas.fillRect(QRectF(x, y, w, h), withAlpha(palette.panelBackground, 238));
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(palette.border, 0));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f));
    drawMapText(canvas, country.name, x + 8.0f, y + 16.0f, big, palette.textPrimary);
    drawMapText(canvas, line2, x + 8.0f, y + 31.0f, small, risk > 0.0 ? palette.accent : palette.textMuted);
    if (!line3.isEmpty())
        drawMapText(canvas, line3, x + 8.0f, y + 47.0f, small, palette.textMuted);
    canvas.restore();
}

} // namespace veltrane
