// The map's read-outs: signals derived from new data, the macro brief, the choropleth
// legend, the index callouts, the markets ribbon, and the search with its fly-to.
#include "panels/worldmap/WorldMapWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/worldmap/WorldExchanges.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr std::size_t kMaxSignals = 5;
constexpr double kSignalQuakeMagnitude = 6.0;
constexpr int kSignalStormCategory = 3;
constexpr double kSignalIndexMove = 0.025;
constexpr double kSignalYieldBps = 12.0;
constexpr double kSignalRiskSeverity = 0.85;
constexpr double kBriefNearFabKm = 600.0;
constexpr double kBriefNearEnergyKm = 500.0;
constexpr int kSearchMaxRows = 8;
constexpr int kFlyStepMs = 16;
constexpr double kFlyStepT = 0.06;
constexpr char kSignalTradingZone[] = "America/New_York";

constexpr QRgb kSignalBlue = 0xFF3B82F6;
constexpr QRgb kSignalRed = 0xFFEF4444;
constexpr QRgb kSignalOrange = 0xFFFF6B35;
const QColor kBriefLabelGrey(128, 134, 142);

constexpr char kBriefTitle[] = "GLOBAL MACRO BRIEF";
constexpr char kWarmingUp[] = "warming up";
// Used only to measure the label column for translated text. The rows pass their own literals, so
// a new row needs its heading here too or its label may run into the value.
constexpr const char* kBriefLabels[] = {"RISK",        "RATES",    "SEISMIC",   "STORMS", "ENERGY",
                                        "CLIMATE", "POSITIONING", "MARITIME", "SANCTIONS"};

struct CalloutAnchor {
    const char* symbol;
    double lon;
    double lat;
};

// Longitude comes before latitude. The order is also the placing order: earlier labels keep their
// spot and later ones move out of their way.
constexpr CalloutAnchor kCalloutAnchors[] = {
    {"SPX", -74.01, 40.71}, {"FTSE", -0.09, 51.51},   {"DAX", 8.68, 50.11},       {"CAC", 2.35, 48.86},
    {"SMI", 8.54, 47.37},   {"N225", 139.69, 35.69},  {"HSI", 114.16, 22.28},     {"SHCOMP", 121.47, 31.23},
    {"KOSPI", 126.98, 37.57}, {"NIFTY", 72.88, 19.07},
};

// Listed by priority, since the ribbon stops at the first symbol that no longer fits.
constexpr const char* kRibbonSymbols[] = {"SPX", "NDX", "DAX", "N225", "US10Y", "DXY", "GOLD", "WTI", "BTC", "VIX"};

QColor upColour(int alpha)
{
    return withAlpha(uiPalette().positive, alpha);
}

QColor downColour(int alpha)
{
    return withAlpha(uiPalette().negative, alpha);
}

QString signedFixed(double value, int decimals)
{
    // QString::number writes the minus itself, so only the plus has to be added. Zero counts as
    // positive and gets one.
    return (value >= 0.0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

// Returns the first exact, case-sensitive match, or null. The pointer leads into the caller's
// vector and is valid only while that vector is unchanged.
const WorldMarketQuote* quoteFor(const std::vector<WorldMarketQuote>& quotes, const char* symbol)
{
    for (const WorldMarketQuote& quote : quotes) {
        if (quote.symbol == QLatin1String(symbol))
            return &quote;
    }
    return nullptr;
}

// The New York trading day an instant belongs to; a weekend belongs to the Monday after.
QDate signalTradingDay(int64_t nowMs)
{
    // The zone is looked up once and kept. If the system's time zone data lacks it, days are
    // counted in UTC instead.
    static const QTimeZone zone{QByteArray(kSignalTradingZone)};
    QDate day = QDateTime::fromMSecsSinceEpoch(nowMs, zone.isValid() ? zone : QTimeZone::utc()).date();
    // Saturday moves on two days and Sunday one, so both share their keys with Monday. Holidays
    // are not considered.
    while (day.dayOfWeek() > 5)
        day = day.addDays(1);
    return day;
}

QString ribbonPriceText(double last)
{
    // Fewer decimals for larger prices: 4321.6 shows as 4322, 17.25 as 17.25 and 0.5 as 0.5000.
    return QString::number(last, 'f', last >= 1000.0 ? 0 : last >= 1.0 ? 2 : 4);
}

} // namespace

bool nearAnySite(double lat, double lon, const std::vector<SiteMarker>& sites, double km)
{
    return std::any_of(sites.begin(), sites.end(),
                       [&](const SiteMarker& site) { return withinKm(lat, lon, site.lat, site.lon, km); });
}

// ---- signals ----

void WorldMapWindow::deriveSignals()
{
    if (!showAlerts)
        return;
    const int64_t nowMs = depthClockMs();
    // A shock on a later day is news again: the keys of an earlier trading day go.
    const QDate day = signalTradingDay(nowMs);
    // Only the keys are cleared; cards already in mapSignals stay until newer ones push them out.
    if (day != firedSignalsDay) {
        firedSignalKeys.clear();
        firedSignalsDay = day;
    }
    // Set before the scans because pushSignal copies it into every card, so cards from one pass
    // carry the same time.
    signalStampMs_ = nowMs;

    for (const QuakeMarker& quake : quakes) {
        if (quake.magnitude >= kSignalQuakeMagnitude)
            pushSignal(QStringLiteral("eq:%1").arg(quake.timeMs),
                       translate(QStringLiteral("M%1 earthquake")).arg(quake.magnitude, 0, 'f', 1),
                       translate(QStringLiteral("major seismic event")), QString(), kSignalOrange);
    }
    for (const StormTrack& storm : storms) {
        if (storm.category < kSignalStormCategory)
            continue;
        // The fallback name goes into the key as well, so unnamed storms share one card. A named
        // storm that strengthens does not fire again on the same day.
        const QString name = storm.name.isEmpty() ? translate(QStringLiteral("Storm")) : storm.name;
        pushSignal(QStringLiteral("st:%1").arg(name),
                   translate(QStringLiteral("%1 · cat %2")).arg(name, QString::number(storm.category)),
                   translate(QStringLiteral("energy infra risk")), QStringLiteral("CL"), kSignalRed);
    }
    for (const WorldMarketQuote& quote : worldMarkets) {
        // change is a fraction: 0.031 passes the 0.025 limit and reads +3.1%. The key holds no
        // direction, so a reversal later that day adds no card.
        if (quote.category != QLatin1String("EQUITY") || std::fabs(quote.change) < kSignalIndexMove)
            continue;
        // The backend's symbol: a card only names one a typed symbol could be.
        pushSignal(QStringLiteral("ix:%1").arg(quote.symbol),
                   QStringLiteral("%1 %2%").arg(quote.symbol, signedFixed(quote.change * 100.0, 1)),
                   translate(QStringLiteral("equity index move")), isPublishableSymbol(quote.symbol) ? quote.symbol : QString(),
                   quote.change >= 0.0 ? kSignalBlue : kSignalRed);
    }
    // A rising yield is red and a falling one blue, the reverse of the index cards, because bond
    // prices move against yields.
    if (haveRates && std::isfinite(us10y5dChangeBps) && std::fabs(us10y5dChangeBps) >= kSignalYieldBps) {
        pushSignal(QStringLiteral("y10"), translate(QStringLiteral("US 10Y %1bp")).arg(signedFixed(us10y5dChangeBps, 0)),
                   translate(QStringLiteral("duration repricing")), QStringLiteral("ZN"),
                   us10y5dChangeBps >= 0.0 ? kSignalRed : kSignalBlue);
    }
    for (auto it = eventSeverity.constBegin(); it != eventSeverity.constEnd(); ++it) {
        if (*it < kSignalRiskSeverity)
            continue;
        // Severity runs as a fraction, so 0.87 reads 87%. A country missing from countryEtfs gets
        // an empty ticker, and its card then shows the detail text instead.
        pushSignal(QStringLiteral("ge:%1").arg(it.key()),
                   translate(QStringLiteral("%1 geopolitical risk %2%")).arg(it.key(), QString::number(*it * 100.0, 'f', 0)),
                   translate(QStringLiteral("geopolitical alert")), countryEtfs.value(it.key()), kSignalOrange);
    }
}

void WorldMapWindow::pushSignal(const QString& key, const QString& text, const QString& detail, const QString& ticker,
                                QRgb color)
{
    if (firedSignalKeys.contains(key))
        return;
    // The key outlives the card. A signal pushed out by the limit below does not come back until
    // the trading day changes.
    firedSignalKeys.insert(key);
    mapSignals.push_back(MapSignal{text, detail, ticker, color, signalStampMs_});
    // New cards go to the back, so removing from the front drops the oldest first.
    while (mapSignals.size() > kMaxSignals)
        mapSignals.erase(mapSignals.begin());
}

void WorldMapWindow::drawSignalCards(QPainter& canvas)
{
    // Cleared before the early return, so hidden cards leave no click targets behind.
    signalCardRows.clear();
    if (!showAlerts || mapSignals.empty())
        return;
    const UiPalette& palette = uiPalette();
    const float x0 = (viewWidth - 300) / 2.0f;
    const SkFont big = mapFont(11.0f);
    const SkFont small = mapFont(8.5f);
    float y = 34.0f;
    canvas.save();
    for (const MapSignal& signal : mapSignals) {
        const QColor c = QColor::fromRgba(signal.color);
        canvas.fillRect(QRectF(x0, y, 300, 34), withAlpha(palette.panelBackground, 244));
        canvas.fillRect(QRectF(x0, y, 3, 34), c);
        canvas.setPen(QPen(c, 0));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRectF(x0 + 0.5f, y + 0.5f, 299, 33));
        drawMapText(canvas, translate(QStringLiteral("ALERT")), x0 + 12, y + 14, small, c);
        drawMapText(canvas, signal.text, x0 + 12, y + 27, big, palette.textPrimary);
        // The detail and the ticker share one slot on the right. Only a card with a ticker becomes
        // a click row, using the same y range as its painted box.
        if (signal.ticker.isEmpty()) {
            drawMapTextRight(canvas, signal.detail, x0 + 288, y + 14, small, palette.textDim);
        } else {
            drawMapTextRight(canvas, QStringLiteral("→ %1").arg(signal.ticker), x0 + 288, y + 14, small, c);
            signalCardRows.push_back(TickerRow{y, y + 34, signal.ticker});
        }
        // Card height 34 plus a gap of 5: the first card covers 34 to 68 and the second starts at
        // 73.
        y += 39.0f;
    }
    canvas.restore();
}

// ---- macro brief ----

void WorldMapWindow::drawMacroBrief(QPainter& canvas)
{
    if (!showMacroBrief)
        return;
    const UiPalette& palette = uiPalette();
    const QColor accent = palette.accent;
    const QColor text = palette.textPrimary;
    const QColor red = downColour(255);

    std::vector<std::pair<QString, double>> risk(eventSeverity.constKeyValueBegin(), eventSeverity.constKeyValueEnd());
    // Highest severity first, ties in the container's order. The top three entries and the risk
    // alert below both rely on this sort.
    std::stable_sort(risk.begin(), risk.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    const int hot = int(std::count_if(risk.begin(), risk.end(), [](const auto& row) { return row.second >= 0.5; }));
    QString riskValue;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, risk.size()); ++i)
        riskValue += QStringLiteral("%1 %2  ").arg(risk[i].first,
                                                   QString::number(int(std::trunc(risk[i].second * 100.0))));
    if (risk.empty())
        riskValue = translate(QLatin1String(kWarmingUp));
    else if (hot >= 1)
        riskValue += translate(QStringLiteral("(%1 hot)")).arg(hot);

    double maxMag = 0.0;
    int nearFabs = 0;
    for (const QuakeMarker& quake : quakes) {
        maxMag = std::max(maxMag, quake.magnitude);
        // Counts quakes of any magnitude near a site, unlike the alert below, which starts at 5.0.
        if (nearAnySite(quake.lat, quake.lon, fabs, kBriefNearFabKm))
            ++nearFabs;
    }
    // Starts below zero so that a negative category is not lost in the max. With no storms the row
    // prints "quiet" and this value is not shown.
    int maxCat = -2;
    for (const StormTrack& storm : storms)
        maxCat = std::max(maxCat, storm.category);
    const int comprehensive = int(std::count_if(sanctionRegimes.begin(), sanctionRegimes.end(), [](const SanctionRegime& r) {
        return r.tier == QLatin1String("Comprehensive");
    }));

    std::vector<const PositioningMarker*> held;
    for (const PositioningMarker& marker : positioningMarkers) {
        if (marker.hasPositioning)
            held.push_back(&marker);
    }
    // Sorted by size regardless of sign, so -0.62 comes before +0.40. The pointers refer to
    // positioningMarkers and are used only within this call.
    std::stable_sort(held.begin(), held.end(), [](const PositioningMarker* a, const PositioningMarker* b) {
        return std::fabs(a->netRatio) > std::fabs(b->netRatio);
    });
    QString positioning;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, held.size()); ++i) {
        // The sign is chosen before the percentage is cut: 0.004 reads +0% while -0.004 reads 0%.
        positioning += QStringLiteral("%1 %2%3%  ")
                           .arg(held[i]->symbol, held[i]->netRatio >= 0.0 ? QStringLiteral("+") : QString(),
                                QString::number(int(std::trunc(held[i]->netRatio * 100.0))));
    }
    if (held.empty())
        positioning = translate(QLatin1String(kWarmingUp));

    struct Alert {
        QString text;
        QString ticker;
        QColor colour;
    };
    // Filled in order of priority: quake, country risk, storm, geomagnetic. Only the first three
    // are drawn, so when all four apply the geomagnetic one is left out.
    std::vector<Alert> alerts;
    const QuakeMarker* worstQuake = nullptr;
    const SiteMarker* worstFab = nullptr;
    for (const QuakeMarker& quake : quakes) {
        // The comparison is only with quakes already found near a fab, so a stronger one far away
        // cannot hide a weaker one nearby. On equal magnitudes the earlier quake stays.
        if (quake.magnitude < 5.0 || (worstQuake != nullptr && quake.magnitude <= worstQuake->magnitude))
            continue;
        for (const SiteMarker& fab : fabs) {
            if (withinKm(quake.lat, quake.lon, fab.lat, fab.lon, kBriefNearFabKm)) {
                worstQuake = &quake;
                // This is the first fab in the list within range, not necessarily the closest. It
                // is set together with worstQuake, so the null test below covers both.
                worstFab = &fab;
                break;
            }
        }
    }
    if (worstQuake != nullptr) {
        alerts.push_back({translate(QStringLiteral("M%1 quake near %2 fabs"))
                              .arg(QString::number(worstQuake->magnitude, 'f', 1),
                                   worstFab->name.isEmpty() ? worstFab->tag : worstFab->name),
                          QStringLiteral("SOXX"), red});
    }
    // This limit is lower than the 0.85 for signal cards, so a country can appear here without
    // having raised a card.
    if (!risk.empty() && risk.front().second >= 0.65) {
        alerts.push_back({translate(QStringLiteral("%1 geopolitical risk %2%"))
                              .arg(risk.front().first, QString::number(int(std::trunc(risk.front().second * 100.0)))),
                          countryEtfs.value(risk.front().first), accent});
    }
    for (const StormTrack& storm : storms) {
        if (nearAnySite(storm.lat, storm.lon, refineries, kBriefNearEnergyKm) ||
            nearAnySite(storm.lat, storm.lon, lngTerminals, kBriefNearEnergyKm)) {
            alerts.push_back({translate(QStringLiteral("Storm %1 near energy infra"))
                                  .arg(storm.name.isEmpty() ? translate(QStringLiteral("system")) : storm.name),
                              QStringLiteral("CL"), accent});
            // One storm alert is enough; without the break several storms could take all three
            // places.
            break;
        }
    }
    if (kpIndex >= 5.0)
        alerts.push_back({translate(QStringLiteral("Geomagnetic storm Kp %1")).arg(kpIndex, 0, 'f', 1), QString(), accent});
    const int n = int(std::min<std::size_t>(3, alerts.size()));

    briefRows.clear();
    briefTop = 50.0f;
    // 144 is nine rows of 16, so adding a row to the table means raising it. Two alerts give 40 +
    // 28 + 144 + 10 = 222, and the box ends at 272.
    briefHeight = float((n > 0 ? 16 * n + 8 : 0) + 28 + 144 + 10);
    canvas.save();
    canvas.fillRect(QRectF(10, 50, 372, briefHeight), withAlpha(palette.panelBackground, 232));
    canvas.setPen(QPen(palette.border, 0));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(10, 50, 372, briefHeight));
    drawMapText(canvas, translate(QLatin1String(kBriefTitle)), 20, 68, mapFont(12.0f), accent);

    const SkFont rowFont = mapFont(10.5f);
    float y = 92.0f;
    for (int i = 0; i < n; ++i) {
        const Alert& alert = alerts[std::size_t(i)];
        drawMapText(canvas, QStringLiteral("! %1").arg(alert.text), 20, y, rowFont, alert.colour);
        if (!alert.ticker.isEmpty()) {
            drawMapTextRight(canvas, QStringLiteral("→ %1").arg(alert.ticker), 370, y, rowFont, accent);
            // y is the text baseline, so the click band runs from 12 above to 4 below. That is 16
            // high, the line step, and neighbouring bands meet without overlap.
            briefRows.push_back(TickerRow{y - 12, y + 4, alert.ticker});
        }
        y += 16.0f;
    }
    if (n > 0) {
        canvas.setPen(QPen(withAlpha(palette.hairline, 80), 1));
        canvas.drawLine(QPointF(18, y - 6), QPointF(374, y - 6));
        y += 2.0f;
    }

    // English keeps the fixed width. Other languages widen the column to the longest heading; as
    // values start at 10 + labelColumn and headings at 20, the 18 leaves at least 8 pixels between
    // them.
    float labelColumn = 84.0f;
    if (currentLanguage() != QLatin1String("en")) {
        for (const char* heading : kBriefLabels)
            labelColumn = std::max(labelColumn, mapTextWidth(rowFont, translate(QLatin1String(heading))) + 18.0f);
    }
    // Captures y by reference and advances it, so the order of the calls below is the order on
    // screen.
    const auto row = [&](const char* heading, const QString& value, const QColor& colour) {
        drawMapText(canvas, translate(QLatin1String(heading)), 20, y, rowFont, kBriefLabelGrey);
        drawMapText(canvas, value, 10 + labelColumn, y, rowFont, colour);
        y += 16.0f;
    };
    row("RISK", riskValue, hot >= 4 ? red : text);
    row("RATES",
        std::isfinite(us10yPct)
            ? translate(QStringLiteral("10Y %1%  %2bp/5d")).arg(QString::number(us10yPct, 'f', 2),
                                                     QString::number(us10y5dChangeBps, 'f', 0))
            : translate(QLatin1String(kWarmingUp)),
        text);
    // Empty when no quake is near a fab, which makes the last part of the seismic text vanish
    // along with its separator.
    const QString nearPart =
        nearFabs > 0 ? QStringLiteral(" · ") + translate(QStringLiteral("%1 near fabs")).arg(nearFabs) : QString();
    row("SEISMIC",
        quakesText(quakes.size(), QString::number(maxMag, 'f', 1), nearPart),
        nearFabs > 0 ? accent : text);
    row("STORMS",
        storms.empty() ? translate(QStringLiteral("quiet"))
                       : translate(QStringLiteral("%1 active · max cat %2")).arg(QString::number(storms.size()),
                                                                                 QString::number(maxCat)),
        storms.empty() ? kBriefLabelGrey : accent);
    row("ENERGY",
        translate(QStringLiteral("NG $%1 · EU gas %2%")).arg(QString::number(henryHubUsd, 'f', 2),
                                                             QString::number(euGasStoragePct, 'f', 0)),
        text);
    row("CLIMATE",
        QStringLiteral("CO2 %1 +%2 · ENSO %3 · Kp %4")
            .arg(QString::number(co2Ppm, 'f', 0), QString::number(co2YoyDelta, 'f', 1),
                 ensoLabel.isEmpty() ? QStringLiteral("—") : ensoLabel, QString::number(kpIndex, 'f', 1)),
        text);
    row("POSITIONING", positioning, text);
    row("MARITIME",
        vesselsText(vessels.size(), vesselsNearChokepoints),
        vesselsNearChokepoints >= 1 ? accent : text);
    row("SANCTIONS",
        sanctionRegimesText(sanctionRegimes.size(), comprehensive),
        comprehensive >= 1 ? red : text);
    canvas.restore();
}

// ---- legend, callouts, ribbon ----

void WorldMapWindow::drawChoroplethLegend(QPainter& canvas)
{
    const UiPalette& palette = uiPalette();
    // The defaults serve the risk mode; the other modes replace what differs.
    const char* title = "GEO RISK";
    const char* left = "CALM";
    const char* right = "CRISIS";
    if (choroplethMode == Equity) {
        title = "EQUITY 1D";
    } else if (choroplethMode == Fx) {
        title = "FX 1D";
        left = "WEAK";
        right = "STRONG";
    }
    // The equity ends are percents, no words to translate.
    const bool words = choroplethMode != Equity;
    const QString leftText = words ? translate(QLatin1String(left)) : QStringLiteral("-3%");
    const QString rightText = words ? translate(QLatin1String(right)) : QStringLiteral("+3%");
    // Half of the bar's width of 156, so the bar is centred in the view.
    const float x0 = viewWidth / 2.0f - 78.0f;
    const SkFont titleFont = mapFont(9.0f);
    const QString titleText = translate(QLatin1String(title));
    canvas.save();
    drawMapText(canvas, titleText, x0 + 78.0f - mapTextWidth(titleFont, titleText) / 2.0f, 51, titleFont, palette.accent);
    for (int i = 0; i < 64; ++i) {
        // Samples the middle of each of the 64 steps. The tone scale is stretched from 0..1 to
        // -1..1: the first step gives -0.98 and the last +0.98.
        const double t = (i + 0.5) / 64.0;
        QColor swatch = QColor::fromRgba(choroplethMode == Risk ? riskColor(t) : toneColor((t - 0.5) * 2.0));
        // Fills may be translucent; the legend shows them opaque so that the map beneath does not
        // tint them.
        swatch.setAlpha(255);
        // The steps are 2.4375 apart but 3.4375 wide, and the extra pixel under the next one hides
        // seams at fractional positions.
        canvas.fillRect(QRectF(x0 + i * 156.0f / 64.0f, 56, 3.4375, 7), swatch);
    }
    canvas.setPen(QPen(palette.border, 1));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(x0, 56, 156, 7));
    const SkFont labelFont = mapFont(8.0f);
    const QColor labelColour(138, 144, 152);
    drawMapTextRight(canvas, leftText, x0 - 4, 63, labelFont, labelColour);
    drawMapText(canvas, rightText, x0 + 160, 63, labelFont, labelColour);
    canvas.restore();
}

void WorldMapWindow::drawIndexCallouts(QPainter& canvas)
{
    if (!showIndexBoard || !haveWorldMarkets)
        return;
    const SkFont font = mapFont(9.5f);
    std::vector<QRectF> placed;
    canvas.save();
    for (const CalloutAnchor& anchor : kCalloutAnchors) {
        const WorldMarketQuote* quote = quoteFor(worldMarkets, anchor.symbol);
        if (quote == nullptr)
            continue;
        float x = 0.0f;
        float y = 0.0f;
        // project comes first, so x and y are tested only after it succeeds. The 40 pixel
        // allowance keeps a label whose anchor is slightly outside at the left or right.
        if (!project(anchor.lon, anchor.lat, x, y) || x < -40 || x > viewWidth + 40 || y < 26 || y > viewHeight)
            continue;
        // A move of 2% or more gives full opacity. At 1%, k is 0.5 and alpha is 200 + 27 = 227.
        const double k = std::min(std::fabs(quote->change) / 0.02, 1.0);
        const int alpha = 200 + int(std::trunc(55.0 * k));
        const QColor colour = quote->change >= 0.0 ? upColour(alpha) : downColour(alpha);
        const QString label = QStringLiteral("%1 %2%").arg(quote->symbol, signedFixed(quote->change * 100.0, 1));
        QRectF box(x + 6, y - 18, mapTextWidth(font, label) + 12, 15);
        // Moves the label down until it clears those already placed. A step of 18 exceeds the box
        // height of 15 plus the 2 pixel margin, so one step clears a label at the same height.
        // After twelve steps it is drawn where it stands, so the loop always ends.
        for (int move = 0; move < 12; ++move) {
            const bool overlaps = std::any_of(placed.begin(), placed.end(), [&box](const QRectF& other) {
                return other.adjusted(-2, -2, 2, 2).intersects(box);
            });
            if (!overlaps)
                break;
            box.translate(0, 18);
        }
        placed.push_back(box);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(colour);
        canvas.drawEllipse(QPointF(x, y), 2.4, 2.4);
        // An unmoved box has its top at y - 18 and one step puts it at y, so only moved labels get
        // a line back to their dot.
        if (box.top() > y - 14) {
            canvas.setPen(QPen(withAlpha(colour, 0x70), 1));
            canvas.drawLine(QPointF(x, y), QPointF(box.left() + 1, box.top() + 7.5));
        }
        canvas.fillRect(box, colour);
        drawMapText(canvas, label, float(box.left() + 6), float(box.top() + 11), font, QColor(8, 10, 12));
    }
    canvas.restore();
}

void WorldMapWindow::drawMarketsRibbon(QPainter& canvas)
{
    if (!showQuoteRibbon)
        return;
    const float right = viewWidth - 8.0f;
    // Leaves the ribbon out when less than 90 pixels would remain, that is, in views narrower than
    // 246.
    if (right - 148.0f < 90.0f)
        return;
    const UiPalette& palette = uiPalette();
    // The time machine takes 30 pixels at the bottom. In a view 600 high the ribbon starts at 578,
    // or at 548 with it open.
    const float top = (timeMachine ? viewHeight - 30.0f : float(viewHeight)) - 22.0f;
    const SkFont small = mapFont(9.0f);
    const SkFont price = mapFont(9.5f);
    canvas.save();
    canvas.fillRect(QRectF(148, top, right - 148, 20), withAlpha(palette.panelBackground, 242));
    canvas.setPen(QPen(palette.border, 1));
    canvas.drawLine(QPointF(148, top + 0.5), QPointF(right, top + 0.5));
    const float baseline = top + 14.0f;
    if (!haveWorldMarkets) {
        drawMapText(canvas, translate(QStringLiteral("WORLD MARKETS — no feed")), 158, baseline, small, palette.textMuted);
        canvas.restore();
        return;
    }
    float x = 158.0f;
    for (const char* symbol : kRibbonSymbols) {
        const WorldMarketQuote* quote = quoteFor(worldMarkets, symbol);
        if (quote == nullptr)
            continue;
        const QString ticker = quote->symbol;
        const QString last = ribbonPriceText(quote->last);
        const QString change = signedFixed(quote->change * 100.0, 2) + QLatin1Char('%');
        // The trailing space is measured as part of the text and so provides the gap to the next
        // piece.
        const float w1 = mapTextWidth(small, ticker + QLatin1Char(' '));
        const float w2 = mapTextWidth(price, last + QLatin1Char(' '));
        const float w3 = mapTextWidth(small, change);
        const float end = x + w1 + w2 + w3 + 18.0f;
        // Stops instead of skipping, so a shorter symbol further on cannot jump ahead of one that
        // did not fit. The whole entry is measured before anything is drawn, so none is cut off.
        if (end > right - 4.0f)
            break;
        drawMapText(canvas, ticker, x, baseline, small, palette.textMuted);
        drawMapText(canvas, last, x + w1, baseline, price, palette.textPrimary);
        drawMapText(canvas, change, x + w1 + w2, baseline, small, quote->change >= 0.0 ? upColour(255) : downColour(255));
        canvas.setPen(QPen(withAlpha(palette.border, 128), 1));
        // Sits in the middle of the 18 pixels that separate two entries.
        canvas.drawLine(QPointF(end - 9, top + 4), QPointF(end - 9, top + 16));
        x = end;
    }
    canvas.restore();
}

// ---- search and fly-to ----

std::vector<SearchResult> WorldMapWindow::searchResults() const
{
    std::vector<SearchResult> results;
    const QString q = searchText.trimmed();
    if (q.isEmpty())
        return results;
    for (int i = 0; i < int(countriesFine.size()) && int(results.size()) < kSearchMaxRows; ++i) {
        const CountryShape& country = countriesFine[std::size_t(i)];
        if (!country.name.contains(q, Qt::CaseInsensitive))
            continue;
        // The index i marks a country and points into countriesFine; exchanges carry -1. The
        // middle of the bounding box is only the fallback target and gives way to a listed
        // centroid.
        SearchResult result{country.name, translate(QStringLiteral("country")), i, (country.minLon + country.maxLon) / 2.0,
                            (country.minLat + country.maxLat) / 2.0};
        const auto centroid = countryCentroids.constFind(country.iso2.toUpper());
        if (centroid != countryCentroids.constEnd()) {
            result.lon = centroid->lon;
            result.lat = centroid->lat;
        }
        results.push_back(result);
    }
    for (const WorldExchange& exchange : worldExchanges()) {
        if (int(results.size()) >= kSearchMaxRows)
            break;
        const QString city = QString::fromUtf8(exchange.city);
        const QString name = QString::fromUtf8(exchange.name);
        if (city.contains(q, Qt::CaseInsensitive) || name.contains(q, Qt::CaseInsensitive))
            results.push_back(SearchResult{translate(city), translate(name), -1, exchange.lon, exchange.lat});
    }
    return results;
}

void WorldMapWindow::openSearch()
{
    searchOpen = true;
    searchText.clear();
    searchSelected = 0;
    requestRepaint();
}

void WorldMapWindow::drawSearchOverlay(QPainter& canvas)
{
    if (!searchOpen)
        return;
    // The list is computed again on each paint and the selection is pulled back into it here,
    // because typing can shorten the list below the selected row.
    const std::vector<SearchResult> results = searchResults();
    const int n = int(results.size());
    if (n > 0)
        searchSelected = std::clamp(searchSelected, 0, n - 1);
    searchHitRows.clear();
    const UiPalette& palette = uiPalette();
    const float x0 = (viewWidth - 320) / 2.0f;
    // At least one row of height is kept for the hint or the "no match" line. Three results give 3
    // * 22 + 34 = 100.
    const float h = float(std::max(n, 1) * 22 + 34);
    const SkFont big = mapFont(13.0f);
    const SkFont mid = mapFont(11.0f);
    const SkFont small = mapFont(8.5f);
    canvas.save();
    canvas.fillRect(QRectF(x0, 56, 320, h), withAlpha(palette.panelBackground, 247));
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(QPen(palette.accent, 0));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(x0 + 0.5f, 56.5f, 319, h - 1));
    drawMapText(canvas, QStringLiteral("/"), x0 + 10, 76, big, palette.accent);
    const bool empty = searchText.trimmed().isEmpty();
    if (empty)
        drawMapText(canvas, translate(QStringLiteral("type a country or exchange…")), x0 + 22, 76, big, palette.textDim);
    else
        drawMapText(canvas, searchText, x0 + 22, 76, big, palette.textPrimary);
    canvas.setPen(QPen(palette.border, 0));
    canvas.drawLine(QPointF(x0 + 8, 84), QPointF(x0 + 312, 84));
    if (n == 0) {
        drawMapText(canvas, translate(empty ? QStringLiteral("Esc to close") : QStringLiteral("no match")), x0 + 12, 101,
                 mid, palette.textDim);
    }
    for (int i = 0; i < n; ++i) {
        const SearchResult& result = results[std::size_t(i)];
        const float r = 86.0f + 22.0f * i;
        const bool selected = i == searchSelected;
        if (selected) {
            canvas.fillRect(QRectF(x0 + 2, r, 316, 22), QColor(20, 20, 26));
            canvas.fillRect(QRectF(x0 + 2, r, 2.5, 22), palette.accent);
        }
        drawMapText(canvas, result.label, x0 + 12, r + 15, mid, selected ? palette.accent : palette.textPrimary);
        drawMapTextRight(canvas, result.kind, x0 + 310, r + 15, small, palette.textDim);
        // Stores the painted y range with the target, so a click on a row does not need to run the
        // search again.
        searchHitRows.push_back(SearchHit{r, r + 22, result.index, result.lon, result.lat});
    }
    canvas.restore();
}

// Records start and target, and flyStep moves the view between them on the timer. The start and
// target fields have two meanings: degrees on the globe, pan offsets in pixels on the flat map.
void WorldMapWindow::flyTo(double lon, double lat, int countryIndex)
{
    flyActive = true;
    // The mode is fixed for the whole flight, since the stored values make sense only in the mode
    // they were taken in.
    flyGlobe = globeMode;
    flyT = 0.0;
    flyTargetCountry = countryIndex;
    if (flyGlobe) {
        flyStartLon = globeCenterLon;
        flyStartLat = globeCenterLat;
        flyStartZoom = globeZoom;
        double target = std::isfinite(lon) ? lon : flyStartLon;
        // Shifts the target by whole turns so that the flight takes the short way round. From 170
        // to -170 the target becomes 190, a turn of 20 degrees instead of 340.
        target -= 360.0 * std::round((target - flyStartLon) / 360.0);
        flyTargetLon = target;
        flyTargetLat = std::clamp(std::isfinite(lat) ? lat : 0.0, -85.0, 85.0);
        // Zooms in to at least 1.8 but never out.
        flyTargetZoom = std::max(globeZoom, 1.8);
    } else {
        flyStartLon = panX;
        flyStartLat = panY;
        flyStartZoom = 0.0;
        const RobinsonPoint point = robinsonXY(lat, lon);
        const double s = flatScale();
        // The pan that brings the scaled point to the middle of the view. The flat zoom does not
        // change during the flight.
        flyTargetLon = viewWidth / 2.0 - point.x * s;
        flyTargetLat = viewHeight / 2.0 - point.y * s;
        flyTargetZoom = 0.0;
    }
    if (flyTimer != nullptr)
        flyTimer->start(kFlyStepMs);
    requestRepaint();
}

void WorldMapWindow::flyStep()
{
    // Clearing flyActive is enough to cancel a flight: the next tick stops the timer and leaves
    // the view where it is.
    if (!flyActive) {
        if (flyTimer != nullptr)
            flyTimer->stop();
        return;
    }
    // Steps of 0.06 reach the end on the 17th tick, where the min makes it exactly 1 so that the
    // flight lands on the target.
    flyT = std::min(flyT + kFlyStepT, 1.0);
    // Smoothstep easing, slow at both ends: the first step covers about 1% of the way, and t = 0.5
    // is exactly half.
    const double e = flyT * flyT * (3.0 - 2.0 * flyT);
    const double a = flyStartLon + (flyTargetLon - flyStartLon) * e;
    const double b = flyStartLat + (flyTargetLat - flyStartLat) * e;
    if (flyGlobe) {
        // Brings the longitude back into -180 up to but not including 180, as the target may lie
        // beyond it: 190 becomes -170.
        globeCenterLon = a - 360.0 * std::floor((a + 180.0) / 360.0);
        globeCenterLat = b;
        globeZoom = flyStartZoom + (flyTargetZoom - flyStartZoom) * e;
    } else {
        panX = a;
        panY = b;
        // The limits apply on every step, so a place near the map's edge may stop short of the
        // middle of the view.
        clampPan();
    }
    if (flyT >= 1.0) {
        flyActive = false;
        if (flyTimer != nullptr)
            flyTimer->stop();
        // The country is selected and its symbol loaded only on arrival, so a cancelled flight
        // changes neither. Exchanges arrive with -1 and skip this; the upper bound guards against
        // a country list that has changed since the flight began.
        if (flyTargetCountry >= 0 && flyTargetCountry < int(countriesFine.size())) {
            selectedCountry = flyTargetCountry;
            loadSymbol(countryEtfs.value(countriesFine[std::size_t(flyTargetCountry)].iso2.toUpper()));
        }
    }
    requestRepaint();
}

QString WorldMapWindow::positioningSymbolAt(float x, float y) const
{
    if (!showPositioning)
        return {};
    for (const PositioningMarker& marker : positioningMarkers) {
        if (!marker.hasPositioning)
            continue;
        float mx = 0.0f;
        float my = 0.0f;
        if (!project(marker.lon, marker.lat, mx, my)) {
            // Gives a marker that cannot be projected a position meant to fail the distance test,
            // whatever project left in mx and my.
            mx = kOffMapCoordinate;
            my = kOffMapCoordinate;
        }
        // The target is a box 56 wide and 20 high around the marker. Where boxes overlap, the
        // first marker in the list wins.
        if (std::fabs(mx - x) < 28.0f && std::fabs(my - y) < 10.0f)
            return marker.symbol;
    }
    return {};
}

QString quakesText(qsizetype quakes, const QString& maxMagnitude, const QString& nearFabs)
{
    // The count has to take %1 first. The two strings are then inserted in one call, so a percent
    // sign inside either is not read as a placeholder.
    return translateCount(QStringLiteral("%1 quake · max M%2%3"), QStringLiteral("%1 quakes · max M%2%3"), quakes)
        .arg(maxMagnitude, nearFabs);
}

QString vesselsText(qsizetype vessels, int nearChokepoints)
{
    // Singular or plural follows the number of vessels; the chokepoint count has no influence on
    // the wording.
    return translateCount(QStringLiteral("%1 vessel · %2 near chokepoints"), QStringLiteral("%1 vessels · %2 near chokepoints"),
                          vessels)
        .arg(nearChokepoints);
}

QString sanctionRegimesText(qsizetype jurisdictions, int comprehensive)
{
    return translateCount(QStringLiteral("%1 jurisdiction · %2 comprehensive"),
                          QStringLiteral("%1 jurisdictions · %2 comprehensive"), jurisdictions)
        .arg(comprehensive);
}

} // namespace veltrane
