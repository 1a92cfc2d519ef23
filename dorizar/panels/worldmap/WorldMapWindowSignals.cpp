// The signals panel: the map's live feeds turned into a short ranked list, each row with
// the instrument a click loads. Derived and painted in every frame.
#include "panels/worldmap/WorldMapWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Smallest net share of open interest, on either side, that makes a signal. The share is a
// fraction, so this is 12%.
constexpr double kPositioningExtreme = 0.12;
constexpr double kRiskElevated = 0.5;
constexpr double kSeismicMagnitude = 4.5;
constexpr double kFabRangeKm = 600.0;
constexpr double kEnergyRangeKm = 500.0;
constexpr double kGasLowPct = 45.0;
constexpr int kChokepointCrowd = 350;
constexpr double kYieldMoveBps = 8.0;
constexpr double kKpStorm = 5.0;
constexpr float kPanelWidth = 268.0f;
constexpr QRgb kFooterGrey = 0xFF666A72;

// A text drawn only inside a box.
void drawClipped(QPainter& canvas, const QString& text, float x, float y, const QRectF& box, const SkFont& font,
                 const QColor& colour)
{
    // The clip is intersected with the one already set and undone by the restore, so it does not
    // cut the text drawn afterwards.
    canvas.save();
    canvas.setClipRect(box, Qt::IntersectClip);
    drawMapText(canvas, text, x, y, font, colour);
    canvas.restore();
}

} // namespace

// Each feed adds its own candidates with a score on one common scale, and the caps differ by feed,
// which limits how high a source can rank. Positioning can add one per marker, each other source
// at most one. The direction is 1 for up, -1 for down and 0 for no side.
std::vector<SignalCandidate> WorldMapWindow::signalCandidates(std::size_t keep) const
{
    std::vector<SignalCandidate> out;
    for (const PositioningMarker& mark : positioningMarkers) {
        const double share = mark.netRatio;
        // The finite test is needed: a NaN share compares false with the threshold and would
        // otherwise get through.
        if (!mark.hasPositioning || !std::isfinite(share) || std::fabs(share) < kPositioningExtreme)
            continue;
        const bool longSide = share >= 0.0;
        // The score is the share times 200, so a share of 0.25 reads 25% and scores 50; the cap of
        // 99 stops larger shares from running past the scale.
        out.push_back({translate(longSide ? QStringLiteral("%1 positioning net-long")
                                          : QStringLiteral("%1 positioning net-short"))
                           .arg(mark.symbol),
                       translate(QStringLiteral("%1% of open interest")).arg(std::fabs(share) * 100.0, 0, 'f', 0),
                       mark.symbol, std::min(int(std::trunc(std::fabs(share) * 200.0)), 99), longSide ? 1 : -1});
    }

    double largest = 0.0;
    QString hottest;
    // Finds the country with the highest severity. The strict comparison means an empty map, or
    // one holding just zeros, leaves largest at 0 and gives no signal.
    for (auto it = eventSeverity.constBegin(); it != eventSeverity.constEnd(); ++it) {
        if (it.value() > largest) {
            largest = it.value();
            hottest = it.key();
        }
    }
    if (largest >= kRiskElevated) {
        // A country without an entry yields an empty string: the detail then ends after the
        // percentage and the row has no instrument to load.
        const QString etf = countryEtfs.value(hottest);
        out.push_back({translate(QStringLiteral("%1 geopolitical risk elevated")).arg(hottest),
                       translate(QStringLiteral("geopolitical severity %1%%2"))
                           .arg(QString::number(largest * 100.0, 'f', 0),
                                etf.isEmpty() ? QString() : QStringLiteral(" · ") + etf),
                       etf, std::min(int(std::trunc(largest * 99.0)), 95), 0});
    }

    double bestMagnitude = 0.0;
    QString fabLabel;
    bool seismic = false;
    // Keeps the strongest quake that has a fab in range. A stronger quake far from all of them
    // does not hide a weaker one nearby, and of two equal ones the earlier stays.
    for (const QuakeMarker& quake : quakes) {
        if (!(quake.magnitude >= kSeismicMagnitude))
            continue;
        // Here fabs is the list of sites, which is why the absolute value is written std::fabs
        // throughout. The search stops at the first site in range, which need not be the nearest.
        const auto fab = std::find_if(fabs.begin(), fabs.end(), [&quake](const SiteMarker& site) {
            return withinKm(quake.lat, quake.lon, site.lat, site.lon, kFabRangeKm);
        });
        if (fab == fabs.end() || quake.magnitude <= bestMagnitude)
            continue;
        bestMagnitude = quake.magnitude;
        fabLabel = fab->tag.isEmpty() ? fab->name : fab->tag;
        seismic = true;
    }
    if (seismic) {
        // Magnitude 6.0 scores 90, and 7.0 would give 105 and is held at 96.
        out.push_back({translate(QStringLiteral("M%1 seismic near fab cluster")).arg(bestMagnitude, 0, 'f', 1),
                       translate(QStringLiteral("%1 · supply-chain risk")).arg(fabLabel), QStringLiteral("SOXX"),
                       std::min(int(std::trunc(bestMagnitude * 15.0)), 96), 0});
    }

    // The first storm in feed order within range of a refinery or an LNG terminal is enough. Its
    // score is fixed, so distance plays no part in the ranking.
    const auto storm = std::find_if(storms.begin(), storms.end(), [this](const StormTrack& s) {
        return nearAnySite(s.lat, s.lon, refineries, kEnergyRangeKm) || nearAnySite(s.lat, s.lon, lngTerminals, kEnergyRangeKm);
    });
    if (storm != storms.end()) {
        out.push_back({translate(QStringLiteral("Storm %1 threatens energy infra"))
                           .arg(storm->name.isEmpty() ? translate(QStringLiteral("system")) : storm->name),
                       translate(QStringLiteral("refineries / LNG in track · crude+gas")), QStringLiteral("CL"), 74, 1});
    }

    // A level of zero is not treated as a reading. The score grows from 20 as the stock falls: at
    // 22.5% half of the 45 is missing, which gives 20 + 35 = 55.
    if (haveGasStorage && euGasStoragePct > 0.0 && euGasStoragePct < kGasLowPct) {
        out.push_back({translate(QStringLiteral("EU gas storage low")),
                       translate(QStringLiteral("%1% full · heating-season risk")).arg(euGasStoragePct, 0, 'f', 0),
                       QStringLiteral("NG"), 20 + int(std::trunc((kGasLowPct - euGasStoragePct) / kGasLowPct * 70.0)),
                       1});
    }

    if (vesselsNearChokepoints > kChokepointCrowd) {
        // Integer division: 400 vessels give 10 + 30 = 40, and the cap of 72 is reached at 1680.
        out.push_back({translate(QStringLiteral("Vessels massing at chokepoints")),
                       shipsNearStraitsText(vesselsNearChokepoints),
                       QStringLiteral("CL"), std::min(vesselsNearChokepoints / 40 + 30, 72), 0});
    }

    const double move = us10y5dChangeBps;
    // A move of -12 bp scores 24 + 24 = 48. Bond prices run against yields, so the falling yield
    // points up for the instrument. The plus sign is added by hand because number formatting
    // writes just the minus.
    if (haveRates && !std::isnan(move) && std::fabs(move) >= kYieldMoveBps) {
        out.push_back({translate(QStringLiteral("10Y yield %1%2bp over 5d"))
                           .arg(move >= 0.0 ? QStringLiteral("+") : QString(), QString::number(move, 'f', 0)),
                       translate(QStringLiteral("duration repricing · Treasuries")), QStringLiteral("ZN"),
                       std::min(24 + int(std::trunc(2.0 * std::fabs(move))), 82), move >= 0.0 ? -1 : 1});
    }

    // There is no instrument for this one, so the symbol is empty and the row cannot be clicked.
    if (haveKp && kpIndex >= kKpStorm) {
        out.push_back({translate(QStringLiteral("Geomagnetic storm Kp %1")).arg(kpIndex, 0, 'f', 1),
                       translate(QStringLiteral("grid / satellite / GPS stress")), QString(),
                       std::min(int(std::trunc(kpIndex * 11.0)), 70), 0});
    }

    // A stable sort leaves equal scores in the order they were added above, so positioning comes
    // before the other sources on a tie.
    std::stable_sort(out.begin(), out.end(),
                     [](const SignalCandidate& a, const SignalCandidate& b) { return a.score > b.score; });
    // Guarded so that resize can cut the list but not pad it with blank candidates.
    if (out.size() > keep)
        out.resize(keep);
    return out;
}

// Paints the ranked candidates from the top down and records a click band for those with an
// instrument. The panel gives way while a country is selected.
void WorldMapWindow::paintSignalsPanel(QPainter& canvas)
{
    // Emptied before the early returns, so a hidden or empty panel keeps no click bands.
    signalRows.clear();
    if (!showSignals || selectedCountry >= 0)
        return;
    const std::vector<SignalCandidate> candidates = signalCandidates();
    const UiPalette& palette = uiPalette();
    const float x0 = viewWidth - kPanelWidth;
    const float left = x0 + 12.0f;
    const float right = x0 + 256.0f;
    // Ends higher while the time machine is on, because its bar takes up the bottom 30 px of the
    // view.
    const float bottom = viewHeight - (timeMachine ? 42.0f : 8.0f);
    const SkFont big = mapFont(11.0f);
    const SkFont small = mapFont(8.5f);

    canvas.save();
    canvas.fillRect(QRectF(x0, kMapTopBarHeight, kPanelWidth, bottom - kMapTopBarHeight),
                    withAlpha(palette.panelBackground, 0xF7));
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(palette.border, 1));
    canvas.drawLine(QPointF(x0, kMapTopBarHeight), QPointF(x0, bottom));
    drawMapText(canvas, translate(QStringLiteral("SIGNALS")), left, 44.0f, mapFont(12.0f), palette.accent);
    drawMapText(canvas, translate(QStringLiteral("RANKED · LIVE")), left + 64.0f, 44.0f, small, palette.textDim);
    canvas.drawLine(QPointF(left, 50), QPointF(right, 50));
    if (candidates.empty()) {
        drawMapText(canvas, translate(QStringLiteral("No actionable signals.")), left, 74.0f, big, palette.textMuted);
        drawMapText(canvas, translate(QStringLiteral("Markets quiet — watching the feeds.")), left, 88.0f, small, palette.textMuted);
        canvas.restore();
        return;
    }
    float y = 64.0f;
    for (const SignalCandidate& signal : candidates) {
        if (y + 40.0f > bottom - 14.0f)
            break;
        const QColor c = signal.direction > 0 ? palette.positive : signal.direction < 0 ? palette.negative : palette.accent;
        canvas.fillRect(QRectF(left, y - 3.0f, 26.0f, 18.0f), withAlpha(c, 0x2E));
        canvas.fillRect(QRectF(left, y - 3.0f, 2.5f, 18.0f), c);
        const QString score = QString::number(signal.score);
        drawMapText(canvas, score, left + 14.0f - mapTextWidth(big, score) / 2.0f, y + 10.0f, big, c);
        drawClipped(canvas, signal.title, left + 34.0f, y + 6.0f, QRectF(left + 34.0f, y - 8.0f, right - left - 34.0f, 18.0f),
                    big, palette.textPrimary);
        // Narrower than the title's box, because the instrument chip sits at the right end of this
        // line.
        drawClipped(canvas, signal.detail, left + 34.0f, y + 20.0f, QRectF(left + 34.0f, y + 10.0f, 170.0f, 14.0f), small,
                    palette.textMuted);
        // Rows without a symbol get neither chip nor band, so an index into signalRows is not an
        // index into the candidates.
        if (!signal.symbol.isEmpty()) {
            const QString chip = QStringLiteral("→ ") + signal.symbol;
            const float w = mapTextWidth(small, chip);
            canvas.setPen(QPen(withAlpha(palette.accent, 0xB0), 0));
            canvas.setBrush(Qt::NoBrush);
            canvas.drawRect(QRectF(right - w - 8.0f, y + 11.0f, w + 8.0f, 13.0f));
            drawMapText(canvas, chip, right - w - 4.0f, y + 20.0f, small, palette.accent);
            signalRows.push_back(TickerRow{y - 6.0f, y + 32.0f, signal.symbol});
        }
        canvas.setPen(QPen(palette.hairline, 1));
        canvas.drawLine(QPointF(left, y + 34.0f), QPointF(right, y + 34.0f));
        y += 40.0f;
    }
    drawMapText(canvas, translate(QStringLiteral("Click a signal to load its instrument")), left, bottom - 10.0f, small,
                QColor::fromRgba(kFooterGrey));
    canvas.restore();
}

QString shipsNearStraitsText(int ships)
{
    return translateCount(QStringLiteral("%1 ship near 7 straits · freight"), QStringLiteral("%1 ships near 7 straits · freight"),
                          ships);
}

} // namespace veltrane
