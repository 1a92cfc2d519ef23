// The market sessions (a dot per exchange, the list of cities open first), the time
// machine's 24-hour bar and the strip of macro readings under the top bar.
#include "panels/worldmap/WorldMapWindow.h"

#include "charts/ChartPaint.h"
#include "marketdata/DepthBook.h"
#include "panels/worldmap/WorldExchanges.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Pixels from one session row to the next. The row count, the panel height, the text baselines and
// the scroll track are all worked out from it, so they stay in step.
constexpr float kRowStep = 19.0f;
// The strip is painted down to this y, and the session list starts below it when the brief is off.
constexpr float kMacroStripBottom = 46.0f;
constexpr QRgb kClosingSoon = 0xFFF5C518;
// Length of the bar's window. scrubTimeMachine and drawTimeMachineBar must use the same span, or
// the knob would not land where the pointer put it.
constexpr int64_t kDayMs = 86400000;
constexpr QRgb kQuakeTick = 0xB0FFA83A;
constexpr QRgb kDistanceText = 0xFFE0E2E6;
constexpr QRgb kStripLabel = 0xFF7A8088;

struct SessionRow {
    int exchangeIndex = 0;
    SessionStatus status;
};

// The order of the tests matters: an invalid status is dimmed before its open flag or minutes are
// looked at. An open market with exactly 60 minutes left already gets the closing-soon colour, one
// with 61 does not.
QColor sessionColour(const SessionStatus& status)
{
    const UiPalette& palette = uiPalette();
    if (!status.valid)
        return palette.textDim;
    if (status.open)
        return status.minutesToNext > 60 ? palette.statusOk : QColor::fromRgba(kClosingSoon);
    return QColor::fromRgba(skNegativeColor(255));
}

} // namespace

// The minutes are padded to two digits once there is an hour part: 125 gives "2h05m", 60 gives
// "1h00m" and 59 gives "59m". The session list calls this with zero or more minutes.
QString formatCountdown(int minutes)
{
    if (minutes >= 60)
        return QStringLiteral("%1h%2m").arg(QString::number(minutes / 60),
                                            QString::number(minutes % 60).rightJustified(2, QLatin1Char('0')));
    return QStringLiteral("%1m").arg(minutes);
}

// NaN stands for a missing reading and becomes a dash. The check comes first because number
// formatting would otherwise print it as text.
QString formatStripPercent(double value)
{
    return std::isnan(value) ? QStringLiteral("—") : QStringLiteral("%1%").arg(value, 0, 'f', 2);
}

QString formatStripLevel(double value)
{
    return std::isnan(value) ? QStringLiteral("—") : QString::number(value, 'f', 1);
}

// One status per exchange feeds both the dot on the map and the row in the list, so the two cannot
// disagree within a frame. The dots are painted first, then the rows are sorted, reduced to one
// per city and fitted into the space left in the column.
void WorldMapWindow::drawMarketSessions(QPainter& canvas)
{
    // Cleared before any return, so a hidden or squeezed-out panel leaves no clickable rows from
    // an earlier frame.
    sessionRowHits.clear();
    if (!showSessions) {
        // A zero width makes the stored rectangle empty, which marks the panel as absent.
        sessionsPanelRect.setWidth(0);
        return;
    }
    // The instant is read once, so all exchanges are judged at the same moment. It is in UTC and
    // comes from the map's clock.
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(mapNowMs(), QTimeZone::utc());
    const std::span<const WorldExchange> exchanges = worldExchanges();
    std::vector<SessionRow> rows;
    rows.reserve(exchanges.size());
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const SessionRow row{int(i), sessionStatusAt(exchanges[i], instant)};
        // The row is stored before the projection test: an exchange that is off the view loses its
        // dot but keeps its place in the list.
        rows.push_back(row);
        float x = 0.0f;
        float y = 0.0f;
        if (!project(exchanges[i].lon, exchanges[i].lat, x, y))
            continue;
        const QColor c = sessionColour(row.status);
        // An open market gets a faint halo of radius 6.5 under a solid core, any other a single
        // small translucent dot.
        if (row.status.valid && row.status.open) {
            canvas.setBrush(withAlpha(c, 0x38));
            canvas.drawEllipse(QPointF(x, y), 6.5, 6.5);
            canvas.setBrush(c);
            canvas.drawEllipse(QPointF(x, y), 2.8, 2.8);
        } else {
            canvas.setBrush(withAlpha(c, 0x9A));
            canvas.drawEllipse(QPointF(x, y), 2.2, 2.2);
        }
    }
    // Open markets come first, and within each group the one with the nearest change of state. The
    // sort is stable, so ties keep the order of the exchange table and rows do not swap places
    // between frames.
    std::stable_sort(rows.begin(), rows.end(), [](const SessionRow& a, const SessionRow& b) {
        if (a.status.open != b.status.open)
            return a.status.open;
        return a.status.minutesToNext < b.status.minutesToNext;
    });
    std::vector<SessionRow> panel;
    QSet<QLatin1String> cities;
    int openCount = 0;
    // The first row of a city wins. Because the rows are already sorted, a city with one open and
    // one closed exchange is shown as open. The counts in the header are therefore cities, not
    // exchanges.
    for (const SessionRow& row : rows) {
        // A view of the table's characters, not a copy. The set that holds these views ends with
        // this function.
        const QLatin1String city(exchanges[std::size_t(row.exchangeIndex)].city);
        if (cities.contains(city))
            continue;
        cities.insert(city);
        panel.push_back(row);
        openCount += row.status.valid && row.status.open ? 1 : 0;
    }

    // Without the brief the list starts under the macro strip, which is drawn after it.
    const float stripBottom = haveRates || haveCo2 || haveKp ? kMacroStripBottom : float(kMapTopBarHeight);
    // With the brief shown, the list hangs below it. Until the brief has a height, 322 is used as
    // its lower edge.
    float top = showMacroBrief ? (briefHeight > 0.0f ? briefTop + briefHeight : 322.0f) : stripBottom;
    top += 8.0f;
    // The list must end above the layer panel. While that panel has no position yet, a fixed 346
    // px is kept free at the bottom of the view.
    const float bottomLimit = layerPanelTop > 0.0f ? layerPanelTop : viewHeight - 8.0f - 338.0f;
    // Below 49 px of room there is no space for the 36 px of header and padding plus a usable row,
    // so the panel is dropped. The painter state saved above has to be restored on this path too.
    if (bottomLimit - 10.0f - top < 49.0f) {
        sessionsPanelRect.setWidth(0);
        canvas.restore();
        return;
    }
    const int total = int(panel.size());
    // With 150 px of room, (150 - 36) / 19 gives 6 rows. With the minimum of 49 px the division
    // gives 0 and is raised to 1; that panel is 55 px high and still ends 4 px above bottomLimit.
    const int visible = std::max(1, int((bottomLimit - 10.0f - top - 36.0f) / kRowStep));
    const int maxOffset = std::max(0, total - visible);
    // Clamped in each frame and written back, because a taller view or a shorter list can leave
    // the old offset past the end. This also keeps the index into panel in range below.
    sessionScroll = std::clamp(sessionScroll, 0, maxOffset);
    const int shown = std::min(visible, total - sessionScroll);
    const float height = kRowStep * shown + 36.0f;
    sessionsPanelRect = QRectF(8.0, top, 216.0, height);

    const UiPalette& palette = uiPalette();
    canvas.fillRect(QRectF(8.0, top, 216.0, height), withAlpha(palette.panelBackground, 0xF2));
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(palette.border, 0));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(8.0, top, 216.0, height));
    const SkFont header = mapFont(11.5f);
    const SkFont rowFont = mapFont(10.5f);
    const SkFont small = mapFont(9.0f);
    drawMapText(canvas, translate(QStringLiteral("MARKET SESSIONS")), 18.0f, top + 16.0f, header, palette.accent);
    drawMapTextRight(canvas, translate(QStringLiteral("%1/%2 OPEN")).arg(QString::number(openCount),
                                                                         QString::number(total)), 214.0f, top + 16.0f, small,
                     palette.accent);
    canvas.drawLine(QPointF(18.0, top + 23.0), QPointF(214.0, top + 23.0));

    canvas.setRenderHint(QPainter::Antialiasing, true);
    // The countdowns move 4 px to the left to clear the scroll bar.
    const float countdownRight = maxOffset > 0 ? 210.0f : 214.0f;
    for (int i = 0; i < shown; ++i) {
        const SessionRow& row = panel[std::size_t(sessionScroll + i)];
        const WorldExchange& exchange = exchanges[std::size_t(row.exchangeIndex)];
        const float y = top + 39.0f + kRowStep * i;
        const QColor c = sessionColour(row.status);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(c);
        canvas.drawEllipse(QPointF(22.0, y - 3.0), 3.0, 3.0);
        const bool live = row.status.valid && row.status.open;
        drawMapText(canvas, translate(QString::fromUtf8(exchange.city)), 30.0f, y, rowFont, live ? palette.textPrimary : palette.textDim);
        // A negative number of minutes means there is no next change to announce, so the countdown
        // is left out.
        if (row.status.valid && row.status.minutesToNext >= 0) {
            const QString countdown = translate(row.status.nextIsOpen ? QStringLiteral("opens %1")
                                                                       : QStringLiteral("closes %1"))
                                          .arg(formatCountdown(row.status.minutesToNext));
            drawMapTextRight(canvas, countdown, countdownRight, y, small, c);
        }
        // Each band is 20 px high on a 19 px step, so there is no dead gap between rows. It
        // carries the exchange's position on the map, which makes the hit independent of the
        // scroll offset.
        sessionRowHits.push_back(SessionRowHit{y - 15.0f, y + 5.0f, exchange.lon, exchange.lat});
    }
    // Entered with a positive maxOffset, so neither division can be by zero. For 20 cities with 6
    // shown, the track is 114 px and the thumb 34.2 px; at the last offset, 14, the thumb ends
    // exactly at the end of the track.
    if (maxOffset > 0) {
        const float track = kRowStep * shown;
        canvas.fillRect(QRectF(217.0, top + 30.0, 3.0, track), withAlpha(palette.border, 0x40));
        const float thumb = std::max(14.0f, track * shown / float(total));
        const float thumbTop = top + 30.0f + (float(sessionScroll) / float(maxOffset)) * (track - thumb);
        canvas.fillRect(QRectF(217.0, thumbTop, 3.0, thumb), withAlpha(palette.accent, 0xCC));
    }
    canvas.restore();
}

// The inverse of the knob placement in drawTimeMachineBar: the axis starts at x = 196 and is
// viewWidth - 322 long. In a view 1322 px wide, x = 696 is halfway and selects twelve hours before
// the clock. Positions beyond either end are held at that end.
void WorldMapWindow::scrubTimeMachine(float x)
{
    const double t = std::clamp((x - 196.0) / double(viewWidth - 322), 0.0, 1.0);
    timeMachineMs = depthClockMs() - kDayMs + int64_t(std::trunc(t * double(kDayMs)));
}

void WorldMapWindow::drawTimeMachineBar(QPainter& canvas)
{
    if (!timeMachine)
        return;
    const int64_t now = depthClockMs();
    const int64_t start = now - kDayMs;
    // The window moves on with the clock, so a chosen time that has become older than a day is
    // pulled up to the left end. The clamp also keeps the distance computed below from being
    // negative.
    timeMachineMs = std::clamp(timeMachineMs, start, now);
    const float w = float(viewWidth);
    const float h = float(viewHeight);
    const float axis = h - 19.0f;
    const float length = w - 322.0f;
    const UiPalette& palette = uiPalette();
    canvas.save();
    canvas.fillRect(QRectF(160.0, h - 30.0, w - 16.0 - 160.0, 22.0), withAlpha(palette.panelBackground, 0xF2));
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(Qt::NoPen);
    if (timeMachinePlaying) {
        canvas.fillRect(QRectF(172.0, axis - 5.0, 3.0, 10.0), palette.accent);
        canvas.fillRect(QRectF(178.0, axis - 5.0, 3.0, 10.0), palette.accent);
    } else {
        canvas.setBrush(palette.accent);
        canvas.drawPolygon(QPolygonF({{172.0, axis - 5.0}, {172.0, axis + 5.0}, {181.0, axis}}));
    }
    canvas.fillRect(QRectF(196.0, axis - 1.5, length, 3.0), palette.border);
    const double span = double(now - start);
    for (const QuakeMarker& quake : quakes) {
        // Written as a negated comparison so that a NaN magnitude is skipped as well.
        if (quake.timeMs < start || !(quake.magnitude >= 4.5))
            continue;
        const double x = 196.0 + length * double(quake.timeMs - start) / span;
        canvas.fillRect(QRectF(x, axis - 4.0, 1.2, 8.0), QColor::fromRgba(kQuakeTick));
    }
    canvas.setBrush(palette.accent);
    canvas.drawEllipse(QPointF(196.0 + length * double(timeMachineMs - start) / span, axis), 5.0, 5.0);
    const SkFont font = mapFont(10.0f);
    const int64_t behind = now - timeMachineMs;
    // Less than a minute behind counts as live. A distance of 5400000 ms reads "T-1h30m".
    const QString distance = behind >= 60000
                                 ? QStringLiteral("T-%1h%2m")
                                       .arg(QString::number(behind / 3600000),
                                            QString::number((behind % 3600000) / 60000).rightJustified(2, QLatin1Char('0')))
                                 : translate(QStringLiteral("LIVE EDGE"));
    drawMapText(canvas, distance, w - 118.0f, axis + 4.0f, font, QColor::fromRgba(kDistanceText));
    drawMapText(canvas, QStringLiteral("[%1]").arg(translate(QStringLiteral("LIVE"))), w - 60.0f, axis + 4.0f, font,
                palette.accent);
    canvas.restore();
}

void WorldMapWindow::drawMacroStrip(QPainter& canvas)
{
    // The same three flags decide in drawMarketSessions whether the list leaves room for the
    // strip, so both tests must change together. Gas or ENSO data alone does not open the strip.
    if (!haveRates && !haveCo2 && !haveKp)
        return;
    const UiPalette& palette = uiPalette();
    const float right = selectedCountry >= 0 ? viewWidth - 300.0f : float(viewWidth);
    canvas.save();
    canvas.fillRect(QRectF(0.0, kMapTopBarHeight, right, kMacroStripBottom - kMapTopBarHeight),
                    withAlpha(palette.panelBackground, 0xF0));
    canvas.setPen(QPen(withAlpha(palette.hairline, 0x40), 1));
    canvas.drawLine(QPointF(0.0, kMacroStripBottom), QPointF(right, kMacroStripBottom));
    const SkFont labelFont = mapFont(9.5f);
    const SkFont valueFont = mapFont(10.0f);
    float x = 10.0f;
    // Draws one label and value and moves x past them. Once x is within 50 px of the right edge it
    // no longer advances, so all later items are dropped too; the order of the calls below is the
    // order of priority.
    const auto item = [&](const char* label, const QString& value, const QColor& colour) {
        if (x > right - 50.0f)
            return;
        const QString text = QString::fromUtf8(label);
        drawMapText(canvas, text, x, 40.0f, labelFont, QColor::fromRgba(kStripLabel));
        x += mapTextWidth(labelFont, text) + 4.0f;
        drawMapText(canvas, value, x, 40.0f, valueFont, colour);
        x += mapTextWidth(valueFont, value) + 15.0f;
    };
    const auto bp = [](double value) { return QStringLiteral("%1bp").arg(value, 0, 'f', 0); };
    if (!std::isnan(us10yPct))
        item("US 10Y", formatStripPercent(us10yPct), palette.textPrimary);
    // The colour follows the yield itself, so a rise is positive here, while signalCandidates
    // gives the same rise a negative direction.
    if (!std::isnan(us10y5dChangeBps))
        item("Δ5d", bp(us10y5dChangeBps), us10y5dChangeBps >= 0.0 ? palette.positive : palette.negative);
    if (!std::isnan(us2yPct))
        item("2Y", formatStripPercent(us2yPct), palette.textPrimary);
    if (!std::isnan(spread2s10sBps))
        item("2s10s", bp(spread2s10sBps), spread2s10sBps < 0.0 ? palette.negative : palette.textPrimary);
    if (!std::isnan(vix))
        item("VIX", formatStripLevel(vix), palette.textPrimary);
    if (!std::isnan(dxy))
        item("DXY", formatStripLevel(dxy), palette.textPrimary);
    // The test for a positive value drops both zero and NaN.
    if (haveGasStorage && henryHubUsd > 0.0)
        item("NG", QStringLiteral("$%1").arg(henryHubUsd, 0, 'f', 2), QColor(0xff, 0xc8, 0x6a));
    if (haveGasStorage && euGasStoragePct > 0.0)
        item("EU GAS", QStringLiteral("%1%").arg(euGasStoragePct, 0, 'f', 0), QColor(0x9a, 0xc8, 0xff));
    if (haveCo2)
        item("CO2", QStringLiteral("%1ppm +%2").arg(QString::number(co2Ppm, 'f', 0),
                                                    QString::number(co2YoyDelta, 'f', 1)),
             QColor(0x9a, 0xd0, 0xb0));
    if (haveEnso) {
        // Upper case makes the search independent of how the feed writes the label; the label
        // itself is shown unchanged.
        const QString upper = ensoLabel.toUpper();
        const QColor colour = upper.contains(QLatin1String("NINO"))   ? QColor(0xff, 0x9a, 0x6a)
                              : upper.contains(QLatin1String("NINA")) ? QColor(0x8a, 0xc8, 0xff)
                                                                      : palette.textPrimary;
        item("ENSO", QStringLiteral("%1 %2").arg(ensoLabel, QString::number(ensoOni, 'f', 2)), colour);
    }
    if (haveKp) {
        // The higher threshold is tested first, as a reading of 5 also passes the test for 4.
        const QColor colour = kpIndex >= 5.0 ? QColor(0xff, 0x6a, 0x6a)
                              : kpIndex >= 4.0 ? palette.accent
                                               : QColor(0xb0, 0xc0, 0xff);
        item("Kp", QString::number(kpIndex, 'f', 1), colour);
    }
    canvas.restore();
}

} // namespace veltrane
