// The map's input: drags pan the flat map or turn the globe, the wheel zooms about the
// pointer, hovering finds the item under it, and clicks work the panels, load instruments
// or select a country. Also the hover card the pointer's item shows.
#include "panels/worldmap/WorldMapWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/worldmap/WorldExchanges.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr float kHoverReachSq = 56.25f;
constexpr double kClickDistancePx = 5.0;
constexpr int kWheelStep = 120;
constexpr int64_t kStatusLineMs = 4000;
constexpr double kOverlayBoxLonDeg = 25.0;
constexpr double kOverlayBoxLatDeg = 20.0;
constexpr QRgb kHoverOrange = 0xFFFF6B35;
constexpr QRgb kHoverBlue = 0xFF3B82F6;
constexpr QRgb kHoverRed = 0xFFEF4444;
constexpr QRgb kHoverGrey = 0xFF707780;

// Brings a longitude into the range from -180 up to but not including 180, however many turns away
// it is. For example 190 gives floor(370 / 360) = 1 and becomes -170, while 180 itself becomes
// -180.
double wrapDegrees(double lon)
{
    return lon - 360.0 * std::floor((lon + 180.0) / 360.0);
}

// Finds the first row whose band holds y, both edges included, passing over rows with an empty
// ticker. The result points into the caller's container, so it must be used before that container
// changes; nullptr means no row was hit.
template <typename Rows>
const TickerRow* tickerRowAt(const Rows& rows, float y)
{
    const auto row = std::find_if(rows.begin(), rows.end(), [y](const TickerRow& r) {
        return r.top <= y && y <= r.bottom && !r.ticker.isEmpty();
    });
    return row == rows.end() ? nullptr : &*row;
}

QString sessionText(const SessionStatus& status)
{
    // The countdown needs both a valid status and a non-negative minute count. Otherwise the text
    // falls back to the plain open or closed word below.
    if (status.valid && status.minutesToNext >= 0)
        return translate(status.open ? QStringLiteral("OPEN · closes %1") : QStringLiteral("closed · opens %1"))
            .arg(formatCountdown(status.minutesToNext));
    if (status.open)
        return translateKeyed(QStringLiteral("OPEN"), QStringLiteral("OPEN (market open)"));
    return translate(QStringLiteral("closed"));
}

QString vesselDetail(const VesselMarker& vessel)
{
    QString text = vessel.shipType;
    // A negative speed leaves the speed out, and the heading below follows the same rule. A ship
    // of type Tanker at 12.34 kn heading 87 reads "Tanker  ·  12.3 kn  ·  hdg 87" before
    // translation.
    if (vessel.velocityKn >= 0.0) {
        if (!text.isEmpty())
            text += QStringLiteral("  ·  ");
        text += translate(QStringLiteral("%1 kn")).arg(vessel.velocityKn, 0, 'f', 1);
    }
    if (vessel.headingDeg >= 0.0)
        text += QStringLiteral("  ·  ") + translate(QStringLiteral("hdg %1")).arg(vessel.headingDeg, 0, 'f', 0);
    return text;
}

} // namespace

// Returns true only when the symbol was handed to the bus. With no bus or an unpublishable symbol
// it fails silently; a refusal by the armed ladder also puts up a short message.
bool WorldMapWindow::loadSymbol(const QString& symbol)
{
    // Every symbol the map loads is outside text: it passes the rules a typed one does.
    if (symbolBus == nullptr || !isPublishableSymbol(symbol))
        return false;
    // An armed ladder follows the bus and would stay armed on the new instrument.
    if (symbolLoadRefused && symbolLoadRefused()) {
        statusLine = translate(QStringLiteral("Ladder armed — %1 not loaded")).arg(symbol);
        // The deadline is on the depthClockMs clock, so whatever tests it must read the same
        // clock.
        statusLineUntilMs = depthClockMs() + kStatusLineMs;
        requestRepaint();
        return false;
    }
    symbolBus->setSymbol(symbol);
    return true;
}

// Turns a widget position into an index into countriesFine, or -1 when no country holds it. If two
// shapes both contain the point, the one earlier in the list wins.
int WorldMapWindow::countryAt(float x, float y) const
{
    // These starting values lie outside all real coordinates. If unproject leaves them untouched,
    // the box test below rejects every country and the result is -1.
    double lon = 1e9;
    double lat = 1e9;
    unproject(x, y, lon, lat);
    for (int c = 0; c < int(countriesFine.size()); ++c) {
        const CountryShape& country = countriesFine[std::size_t(c)];
        // The bounding box rejects most countries cheaply before the edge-by-edge test, which
        // visits every point of every ring.
        if (country.rings.empty() || lon < country.minLon || lon > country.maxLon || lat < country.minLat
            || lat > country.maxLat)
            continue;
        // One flag over every ring, so holes and islands come out right.
        bool inside = false;
        for (const GeoRing& ring : country.rings) {
            // j trails i by one and starts at the last point, so the edge that closes the ring is
            // tested too. On an empty ring the subtraction wraps around, but the loop body never
            // runs, so j is not used.
            for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
                const GeoPoint& a = ring[i];
                const GeoPoint& b = ring[j];
                // Counts the edges crossed by a ray running east from the point; an odd count
                // means inside. Comparing with < on both ends counts a shared vertex once and
                // rejects level edges before the division, so the divisor is never zero. For an
                // edge from (0, 0) to (10, 10) and a point at lat 5, the crossing is at lon 5, so
                // a point at lon 3 flips the flag and one at lon 7 does not.
                if ((lat < a.lat) != (lat < b.lat) && lon < (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat) + a.lon)
                    inside = !inside;
            }
        }
        if (inside)
            return c;
    }
    return -1;
}

// Rebuilds hoverCard from scratch for one pointer position. Positions covered by a panel leave
// early with no card; otherwise each visible layer offers its markers and the nearest one within
// reach stays.
void WorldMapWindow::updateHover(float x, float y)
{
    // Cleared before the early returns, so moving from a marker onto a panel drops the old card.
    hoverCard = HoverCard{};
    if (x < 0.0f || y <= kMapTopBarHeight)
        return;
    if (showMacroBrief && briefHeight > 0.0f && x < 392.0f && briefTop <= y && y <= briefTop + briefHeight)
        return;
    if (layerPanelTop > 0.0f && x < 156.0f && y > layerPanelTop)
        return;
    // The conditional covers the whole test: with a country selected its 300 px card counts, and
    // otherwise the 268 px signals column, if shown. In a view 1200 wide these block x above 900
    // and above 932.
    if (selectedCountry >= 0 ? x > viewWidth - 300.0f : showSignals && x > viewWidth - 268.0f)
        return;
    if (timeMachine && y > viewHeight - 42.0f)
        return;
    // The ribbon is 22 px high and sits 30 px further up while the time machine is on. In a view
    // 800 high it starts at y 778, or at 748 with the time machine.
    if (showQuoteRibbon && x >= 148.0f && y >= viewHeight - 22.0f - (timeMachine ? 30.0f : 0.0f))
        return;

    float best = kHoverReachSq;
    // Keeps the best candidate so far by shrinking the reach to its distance. Because only a
    // larger distance is rejected, a tie goes to the later offer, so the order of the layers below
    // decides between markers on the same spot.
    const auto offer = [&](double lon, double lat, QRgb colour, const QString& title, const QString& detail,
                           const QString& extra, const QString& symbol) {
        float sx = 0.0f;
        float sy = 0.0f;
        if (!project(lon, lat, sx, sy))
            return;
        const float d = (sx - x) * (sx - x) + (sy - y) * (sy - y);
        if (d > best)
            return;
        best = d;
        // The card takes the marker's projected position, not the pointer's, so the ring is drawn
        // around the item. The values are matched to HoverCard's fields by position, so reordering
        // those fields means changing this line as well.
        hoverCard = HoverCard{true, sx, sy, colour, title, detail, extra, QString(), symbol};
    };

    if (showPositioning) {
        for (const PositioningMarker& mark : positioningMarkers) {
            if (!mark.hasPositioning)
                continue;
            // The sign picks the side and colour, and the text shows the size without it. A ratio
            // of -0.234 reads "Net short 23% of open interest"; zero counts as long.
            const bool longSide = mark.netRatio >= 0.0;
            offer(mark.lon, mark.lat, longSide ? kHoverBlue : kHoverRed,
                  translate(QStringLiteral("%1 · futures positioning")).arg(mark.symbol),
                  translate(longSide ? QStringLiteral("Net long %1% of open interest")
                                     : QStringLiteral("Net short %1% of open interest"))
                      .arg(std::fabs(mark.netRatio) * 100.0, 0, 'f', 0),
                  mark.symbol.isEmpty() ? QString() : translate(QStringLiteral("click → load %1")).arg(mark.symbol),
                  mark.symbol);
        }
    }
    const auto sites = [&](const std::vector<SiteMarker>& list, const char* kind, QRgb colour) {
        for (const SiteMarker& site : list) {
            // A tag with no entry gives an empty ticker. The site still gets a card, but without
            // the click line and with no symbol.
            const QString ticker = operatorTickers.value(site.tag);
            offer(site.lon, site.lat, colour, QStringLiteral("%1 · %2").arg(site.name, translate(QLatin1String(kind))),
                  site.tag, ticker.isEmpty() ? QString() : translate(QStringLiteral("click → load %1")).arg(ticker),
                  ticker);
        }
    };
    if (layerEnabled[LayerFabs])
        sites(fabs, "semiconductor fab", kHoverOrange);
    if (layerEnabled[LayerEnergy]) {
        sites(refineries, "refinery", kHoverOrange);
        sites(lngTerminals, "LNG terminal", kHoverBlue);
    }
    if (layerEnabled[LayerQuakes]) {
        for (const QuakeMarker& quake : quakes)
            offer(quake.lon, quake.lat, kHoverOrange,
                  translate(QStringLiteral("M%1 earthquake")).arg(quake.magnitude, 0, 'f', 1),
                  translate(QStringLiteral("live seismic")), QString(), QString());
    }
    if (layerEnabled[LayerVolcanoes]) {
        for (const VolcanoMarker& volcano : volcanoes)
            offer(volcano.lon, volcano.lat, kHoverRed,
                  volcano.name.isEmpty() ? translate(QStringLiteral("Volcano")) : volcano.name,
                  volcano.colorCode.isEmpty() ? translate(QStringLiteral("eruption watch"))
                                              : translate(QStringLiteral("alert: %1")).arg(volcano.colorCode),
                  QString(), QString());
    }
    if (layerEnabled[LayerStorms]) {
        for (const StormTrack& storm : storms)
            offer(storm.lon, storm.lat, kHoverOrange,
                  storm.name.isEmpty() ? translate(QStringLiteral("Tropical system")) : storm.name,
                  translate(QStringLiteral("cat %1 · %2 kt")).arg(QString::number(storm.category),
                                                                  QString::number(storm.windKt, 'f', 0)), QString(),
                  QString());
    }
    if (showSessions) {
        // Read once before the loop, so all exchanges are judged at the same instant.
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(mapNowMs(), QTimeZone::utc());
        for (const WorldExchange& exchange : worldExchanges()) {
            const SessionStatus status = sessionStatusAt(exchange, instant);
            offer(exchange.lon, exchange.lat, status.valid && status.open ? kHoverOrange : kHoverGrey,
                  QStringLiteral("%1 · %2").arg(translate(QString::fromUtf8(exchange.name)),
                                                    translate(QString::fromUtf8(exchange.city))),
                  sessionText(status),
                  followsUsHolidays(exchange) ? QString() : translate(QStringLiteral("holidays not shown")), QString());
        }
    }

    // If the pointer is off the map and these stay at 1e9, onMap is false and the distance filter
    // below is switched off. Items are then judged by their projected distance alone.
    double pointerLon = 1e9;
    double pointerLat = 1e9;
    unproject(x, y, pointerLon, pointerLat);
    const bool onMap = std::fabs(pointerLon) <= 180.0 && std::fabs(pointerLat) <= 90.0;
    // A cheap filter in degrees that spares distant items the projection and the building of their
    // card texts, which matters for the long lists below.
    const auto far = [&](double lon, double lat) {
        if (!onMap)
            return false;
        // Takes the short way round the date line. With the pointer at 175 and an item at -175 the
        // raw difference is 350, which becomes 10, so the item is kept.
        double d = std::fabs(lon - pointerLon);
        if (d > 180.0)
            d = 360.0 - d;
        return d >= kOverlayBoxLonDeg || std::fabs(lat - pointerLat) >= kOverlayBoxLatDeg;
    };
    for (const OverlayLayer& layer : overlayLayers) {
        if (!layer.enabled || layer.isPolygon || layer.isLine)
            continue;
        // Points and tooltips are paired by index. Stopping at the shorter list skips unpaired
        // points instead of reading past the end.
        const std::size_t n = std::min(layer.points.size(), layer.pointTooltips.size());
        for (std::size_t i = 0; i < n; ++i) {
            const GeoPoint& point = layer.points[i];
            if (!far(point.lon, point.lat))
                offer(point.lon, point.lat, kHoverOrange, layer.pointTooltips[i].first, layer.pointTooltips[i].second,
                      QString(), QString());
        }
    }
    const bool vesselsOn = layerEnabled[LayerVessels];
    const bool sanctionedOn = layerEnabled[LayerSanctionedShips];
    if (vesselsOn || sanctionedOn) {
        for (const VesselMarker& vessel : vessels) {
            // A ship is marked as sanctioned only while that layer is on. With just the vessels
            // layer it appears as an ordinary ship; with just the sanctions layer, all other ships
            // are skipped.
            const bool sanctioned = vessel.sanctioned && sanctionedOn;
            if ((!sanctioned && !vesselsOn) || far(vessel.lon, vessel.lat))
                continue;
            offer(vessel.lon, vessel.lat, sanctioned ? kHoverRed : vessel.isLng ? kHoverBlue : kHoverOrange,
                  vessel.shipName.isEmpty() ? translate(QStringLiteral("Vessel")) : vessel.shipName, vesselDetail(vessel),
                  sanctioned ? translate(QStringLiteral("! SANCTIONED · %1")).arg(vessel.sanctionPrograms) : QString(),
                  QString());
        }
    }
    if (layerEnabled[LayerSanctionZones]) {
        for (const SanctionEventRow& zone : sanctionEvents) {
            if (!far(zone.centroid.lon, zone.centroid.lat))
                offer(zone.centroid.lon, zone.centroid.lat, kHoverRed,
                      translate(QStringLiteral("%1 — %2 sanctioned")).arg(zone.iso2, QString::number(zone.entityCount)),
                      zone.programs,
                      zone.sample.isEmpty() ? QString() : translate(QStringLiteral("e.g. %1")).arg(zone.sample), QString());
        }
    }
}

// Places a box of size w by h at an offset from the pointer, flipping to the other side on each
// axis where it would overflow. With a view 1000 wide, the pointer at 900, w 200 and dx 16, the
// right edge would be 1116, so x becomes 684. The result can be negative in a small view, so the
// caller must clamp it.
QPointF WorldMapWindow::besidePointer(float w, float h, float dx, float dy) const
{
    const float x = hoverX + dx + w > viewWidth ? hoverX - w - dx : hoverX + dx;
    const float y = hoverY + dy + h > viewHeight ? hoverY - h - dy : hoverY + dy;
    return QPointF(x, y);
}

void WorldMapWindow::paintHoverCard(QPainter& canvas)
{
    if (!hoverCard.visible)
        return;
    const UiPalette& palette = uiPalette();
    const QColor accent = QColor::fromRgba(hoverCard.accent);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(withAlpha(accent, 0x33));
    canvas.drawEllipse(QPointF(hoverCard.x, hoverCard.y), 11.0, 11.0);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(accent, 1.5));
    canvas.drawEllipse(QPointF(hoverCard.x, hoverCard.y), 6.5, 6.5);

    const SkFont big = mapFont(11.0f);
    const SkFont small = mapFont(9.5f);
    const bool detail = !hoverCard.line1.isEmpty();
    const bool extra = !hoverCard.line2.isEmpty();
    // The widest of the three lines sets the width. Text starts 15 px in, which leaves 9 of the
    // added 24 px as the right margin.
    const float w = std::round(std::max({mapTextWidth(big, hoverCard.title), mapTextWidth(small, hoverCard.line1),
                                         mapTextWidth(small, hoverCard.line2)})
                               + 24.0f);
    // Each line present adds 14 px to a base of 18, so three lines give 60. The text baselines
    // below, 17, 31 and 45, follow the same step and must change with it.
    const float h = std::round((1 + (detail ? 1 : 0) + (extra ? 1 : 0)) * 14.0f + 18.0f);
    const QPointF at = besidePointer(w, h, 16.0f, 14.0f);
    // Applied after the flip, because a box moved left or up may have passed the view's edge. The
    // top limit of 28 is larger than the left one of 2.
    const float left = std::round(std::max(float(at.x()), 2.0f));
    const float top = std::round(std::max(float(at.y()), 28.0f));

    canvas.fillRect(QRectF(left, top, w, h), withAlpha(palette.panelBackground, 0xF4));
    canvas.fillRect(QRectF(left, top, 3.0f, h), accent);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(palette.border, 0));
    canvas.drawRect(QRectF(left + 0.5f, top + 0.5f, w - 1.0f, h - 1.0f));
    if (!hoverCard.title.isEmpty())
        drawMapText(canvas, hoverCard.title, left + 15.0f, top + 17.0f, big, palette.textPrimary);
    if (detail)
        drawMapText(canvas, hoverCard.line1, left + 15.0f, top + 31.0f, small, palette.textMuted);
    // Without a detail line the extra line moves up into its place. It is drawn in the accent
    // colour when the card carries a symbol, which marks it as a click hint.
    if (extra)
        drawMapText(canvas, hoverCard.line2, left + 15.0f, top + (detail ? 45.0f : 31.0f), small,
                    hoverCard.symbol.isEmpty() ? palette.textDim : palette.accent);
    canvas.restore();
}

// ---- input ----

void WorldMapWindow::mousePressEvent(QMouseEvent* event)
{
    // Takes keyboard focus on each press, so that the shortcuts in keyPressEvent reach this
    // widget.
    setFocus(Qt::MouseFocusReason);
    const QPointF at = event->position();
    if (event->button() == Qt::LeftButton) {
        // The time machine's strip is tested before the map drag starts. Its controls return
        // early, so pressing them never moves the map; presses between the controls fall through
        // and begin a normal drag.
        if (timeMachine && at.y() >= viewHeight - 34 && at.y() <= viewHeight - 4) {
            if (at.x() >= 160 && at.x() <= 190) {
                timeMachinePlaying = !timeMachinePlaying;
                requestRepaint();
                return;
            }
            if (at.x() >= viewWidth - 50) {
                timeMachine = false;
                timeMachinePlaying = false;
                requestRepaint();
                return;
            }
            if (at.x() > 190 && at.x() <= viewWidth - 120) {
                timeMachinePlaying = false;
                timeMachineDragging = true;
                scrubTimeMachine(float(at.x()));
                requestRepaint();
                return;
            }
        }
        dragging = true;
        setCursor(Qt::ClosedHandCursor);
        dragAnchor = at;
        pressPos = at;
        // The view is saved as it was at the press. Each move is computed from these values and
        // the total travel, so rounding and clamping do not build up over a drag.
        pressPanX = panX;
        pressPanY = panY;
        pressGlobeLat = globeCenterLat;
        pressGlobeLon = globeCenterLon;
    }
    QWidget::mousePressEvent(event);
}

void WorldMapWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    // Stored before the branches because besidePointer places the card from these two fields.
    hoverX = float(at.x());
    hoverY = float(at.y());
    if (timeMachineDragging) {
        scrubTimeMachine(hoverX);
    } else if (dragging) {
        const double dx = at.x() - dragAnchor.x();
        const double dy = at.y() - dragAnchor.y();
        if (globeMode) {
            // Degrees turned per pixel, smaller as the globe is magnified. At zoom 2 this is 0.16,
            // so dragging 100 px to the right moves the centre 16 degrees west.
            const double k = 0.32 / globeZoom;
            globeCenterLon = wrapDegrees(pressGlobeLon - k * dx);
            globeCenterLat = std::clamp(pressGlobeLat + k * dy, -89.0, 89.0);
        } else {
            panX = pressPanX + dx;
            panY = pressPanY + dy;
            clampPan();
        }
        // Nothing is highlighted during a drag, because the items move under the pointer.
        hoveredCountry = -1;
        hoverCard = HoverCard{};
    } else {
        hoveredCountry = hoverY > kMapTopBarHeight ? countryAt(hoverX, hoverY) : -1;
        updateHover(hoverX, hoverY);
        setCursor(hoverCard.visible ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    }
    requestRepaint();
    QWidget::mouseMoveEvent(event);
}

void WorldMapWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before the early returns, so that a release of whichever button ends the drag.
    dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (timeMachineDragging) {
        timeMachineDragging = false;
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF at = event->position();
    // Tells a click from a drag by the straight distance between press and release. A shift of (3,
    // 3) is about 4.2 px and still a click; (3, 4) is exactly 5 and is not.
    const bool click = std::hypot(at.x() - pressPos.x(), at.y() - pressPos.y()) < kClickDistancePx;
    // An open search takes the release for itself: a click on a hit flies there, and in all cases
    // the search closes without passing the click to the map.
    if (searchOpen) {
        if (click) {
            const auto hit = std::find_if(searchHitRows.begin(), searchHitRows.end(), [&at](const SearchHit& row) {
                return row.top <= at.y() && at.y() <= row.bottom;
            });
            if (hit != searchHitRows.end())
                flyTo(hit->lon, hit->lat, hit->countryIndex);
        }
        searchOpen = false;
        requestRepaint();
    } else if (click && !clickOnRows(at)) {
        clickOnMap(at);
    }
    QWidget::mouseReleaseEvent(event);
}

// Tries the panels in a fixed order and returns true when one has taken the click, which keeps it
// from the map beneath. Where areas overlap, the earlier test wins, so the order matters.
bool WorldMapWindow::clickOnRows(QPointF at)
{
    const float x = float(at.x());
    const float y = float(at.y());
    // The alerts column is 300 px wide and centred. In a view 1200 wide it runs from 450 to 750.
    const float alertsLeft = (viewWidth - 300) / 2.0f;
    if (symbolBus != nullptr && !signalCardRows.empty() && x >= alertsLeft && x <= alertsLeft + 300.0f) {
        if (const TickerRow* row = tickerRowAt(signalCardRows, y)) {
            loadSymbol(row->ticker);
            return true;
        }
    }
    // A click anywhere in the sessions panel is used up, even between rows. The -1 passed to flyTo
    // stands in for a country index, as an exchange row has none.
    if (sessionsPanelRect.width() > 0 && x >= sessionsPanelRect.left() && x <= sessionsPanelRect.right()
        && y >= sessionsPanelRect.top() && y <= sessionsPanelRect.bottom()) {
        const auto row = std::find_if(sessionRowHits.begin(), sessionRowHits.end(),
                                      [y](const SessionRowHit& r) { return r.top <= y && y <= r.bottom; });
        if (row != sessionRowHits.end())
            flyTo(row->lon, row->lat, -1);
        return true;
    }
    if (symbolBus != nullptr && x >= 10.0f && x <= 382.0f) {
        if (const TickerRow* row = tickerRowAt(briefRows, y)) {
            loadSymbol(row->ticker);
            return true;
        }
    }
    // Comes after the ticker rows above, so it catches only the brief's remaining area and stops
    // such clicks from selecting a country behind it.
    if (showMacroBrief && x >= 10.0f && x <= 382.0f && briefTop <= y && y <= briefTop + briefHeight)
        return true;
    if (showSignals && selectedCountry < 0 && x > viewWidth - 268.0f && y > kMapTopBarHeight
        && y < viewHeight - (timeMachine ? 42.0f : 8.0f)) {
        if (symbolBus != nullptr) {
            if (const TickerRow* row = tickerRowAt(signalRows, y))
                loadSymbol(row->ticker);
        }
        return true;
    }
    if (x >= 4.0f && x <= 156.0f) {
        const auto row = std::find_if(menuRows.begin(), menuRows.end(),
                                      [y](const MenuRowHit& r) { return r.top <= y && y <= r.bottom; });
        if (row != menuRows.end()) {
            // A row may have no action, and calling an empty one would fail. The view state is
            // saved afterwards so that it includes what the action changed.
            if (row->action)
                row->action();
            saveViewState();
            requestRepaint();
            return true;
        }
    }
    if (selectedCountry >= 0 && x > viewWidth - 300.0f && y > kMapTopBarHeight) {
        if (symbolBus != nullptr) {
            if (const TickerRow* row = tickerRowAt(cardRowHits, y))
                loadSymbol(row->ticker);
        }
        return true;
    }
    return y <= kMapTopBarHeight;
}

// Handles a click no panel took. Instruments come first, in the order positioning, fabs,
// refineries, LNG terminals, and each lookup runs only if the earlier ones found nothing. A marker
// hit returns without touching the selected country, even if loadSymbol refuses the symbol.
void WorldMapWindow::clickOnMap(QPointF at)
{
    if (symbolBus != nullptr) {
        QString symbol = positioningSymbolAt(float(at.x()), float(at.y()));
        if (symbol.isEmpty() && layerEnabled[LayerFabs])
            symbol = facilityTickerAt(at, fabs);
        if (symbol.isEmpty() && layerEnabled[LayerEnergy])
            symbol = facilityTickerAt(at, refineries);
        if (symbol.isEmpty() && layerEnabled[LayerEnergy])
            symbol = facilityTickerAt(at, lngTerminals);
        if (!symbol.isEmpty()) {
            loadSymbol(symbol);
            return;
        }
    }
    const int country = countryAt(float(at.x()), float(at.y()));
    // Outside all countries this is -1, which clears the selection. The country is selected
    // whether or not its symbol then loads.
    selectedCountry = country;
    if (country >= 0)
        loadSymbol(countryEtfs.value(countriesFine[std::size_t(country)].iso2.toUpper()));
    requestRepaint();
}

void WorldMapWindow::wheelEvent(QWheelEvent* event)
{
    // A notched wheel sends 120 a notch; a fine one adds up to whole steps.
    wheelRemainder_ += event->angleDelta().y();
    // Division truncates toward zero, so the remainder keeps its sign in both directions. Three
    // turns of 50 add up to 150, which gives one step and leaves 30 for the next event.
    const int steps = wheelRemainder_ / kWheelStep;
    wheelRemainder_ -= steps * kWheelStep;
    event->accept();
    if (steps == 0)
        return;
    const QPointF at = event->position();
    if (sessionsPanelRect.width() > 0 && sessionsPanelRect.contains(at)) {
        // A positive step moves the list back toward its start, and the clamp stops it at the
        // first row.
        sessionScroll = std::max(0, sessionScroll - steps);
        requestRepaint();
        return;
    }
    if (layerPanelScrolls && at.x() <= 156.0 && at.y() > layerPanelTop) {
        layerScroll = std::max(0, layerScroll - steps);
        requestRepaint();
        return;
    }
    // Each step scales by 1.2, so two steps in give 1.44 and two steps out give its inverse.
    const double f = std::pow(1.2, steps);
    if (globeMode) {
        const double z = std::clamp(globeZoom * f, 0.6, 14.0);
        // The centre moves only when the zoom really grows. At the limit of 14 further turns leave
        // z equal to globeZoom, so the globe does not creep toward the pointer.
        if (z > globeZoom) {
            double lon = 1e9;
            double lat = 1e9;
            unproject(float(at.x()), float(at.y()), lon, lat);
            if (std::fabs(lon) <= 180.0 && std::fabs(lat) <= 90.0) {
                // Moves 30% of the way to the pointer, taking the short way round. From a centre
                // of 170 with the pointer at -170, the inner wrap turns -340 into 20, so the new
                // centre is 176.
                globeCenterLon = wrapDegrees(globeCenterLon + 0.3 * wrapDegrees(lon - globeCenterLon));
                globeCenterLat = std::clamp(globeCenterLat + 0.3 * (lat - globeCenterLat), -89.0, 89.0);
            }
        }
        globeZoom = z;
    } else {
        double lon = 0.0;
        double lat = 0.0;
        // Must run before flatZoom changes, because it reads the place under the pointer at the
        // old scale.
        unproject(float(at.x()), float(at.y()), lon, lat);
        flatZoom = std::clamp(flatZoom * f, 1.0, 8.0);
        const double s = flatScale();
        const RobinsonPoint point = robinsonXY(lat, lon);
        // Solves the pan so that this place lands on the same pixel at the new scale. With point.x
        // 2, s 100 and the pointer at 500, panX is 300. At the map's edge clampPan may still shift
        // the result.
        panX = at.x() - point.x * s;
        panY = at.y() - point.y * s;
        clampPan();
    }
    requestRepaint();
}

void WorldMapWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // While the search is open it accepts every key, so typing a letter such as G or a digit edits
    // the text instead of toggling a view setting.
    if (searchOpen) {
        event->accept();
        if (key == Qt::Key_Escape) {
            searchOpen = false;
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const std::vector<SearchResult> results = searchResults();
            // With no results, or an index past the end, nothing is flown to, but the search still
            // closes.
            if (searchSelected >= 0 && searchSelected < int(results.size())) {
                const SearchResult& result = results[std::size_t(searchSelected)];
                flyTo(result.lon, result.lat, result.index);
            }
            searchOpen = false;
        } else if (key == Qt::Key_Backspace) {
            searchText.chop(1);
            // Changing the text changes the results, so the old index would point at an unrelated
            // entry; typing resets it too.
            searchSelected = 0;
        } else if (key == Qt::Key_Down) {
            ++searchSelected;
        } else if (key == Qt::Key_Up) {
            if (searchSelected > 0)
                --searchSelected;
        } else {
            const QString text = event->text();
            // Drops keys without text and control characters. A lone slash is ignored as well,
            // since that key is the one that opens the search.
            if (!text.isEmpty() && text.at(0).isPrint() && text != QLatin1String("/"))
                searchText += text;
            searchSelected = 0;
        }
        requestRepaint();
        return;
    }
    if (key == Qt::Key_Slash) {
        openSearch();
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape) {
        // With nothing selected, Escape goes to the base class, so a parent can still act on it.
        if (selectedCountry < 0) {
            QWidget::keyPressEvent(event);
            return;
        }
        selectedCountry = -1;
        requestRepaint();
        event->accept();
        return;
    }
    if (key == Qt::Key_G) {
        globeMode = !globeMode;
    } else if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        // Key 1 maps to index 0 and key 9 to index 8, so the shortcuts follow the order of the
        // layer constants, and reordering those changes what each digit toggles.
        bool& on = layerEnabled[std::size_t(key - Qt::Key_1)];
        on = !on;
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    // Reached only after a toggle, so other keys do not cause a save.
    saveViewState();
    requestRepaint();
    event->accept();
}

void WorldMapWindow::leaveEvent(QEvent* event)
{
    // A negative x is the mark for no pointer, which updateHover also tests for.
    hoverX = -1.0f;
    hoverY = -1.0f;
    hoveredCountry = -1;
    hoverCard = HoverCard{};
    requestRepaint();
    QWidget::leaveEvent(event);
}

} // namespace veltrane
