/*
 * Shows how many stocks trade near their 52-week highs and lows, fed by two independent requests.
 * The polled screener answer goes through readAnswer, which derives the two lists, the distance
 * buckets, the sector nets and the stock count; the index strip has its own fetcher and ends in
 * onIndicesFetched. Painting works from these stored results and does no classification of stocks
 * itself. While painting, the tiles and list rows record their rectangles, and mousePressEvent
 * searches those to send a symbol to the bus. A one-second timer redraws the clock and paces the
 * index requests.
 */
#include "panels/framework/BreadthScannerWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "settings/DisplayZone.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kBreadthScreenerPath[] = "/api/stocks/screener";
const QString kBreadthIndicesPath = QStringLiteral("/api/panels/macro-indices");

// The near bands: up to 10 % short of the extreme, or up to 5 % beyond a stale one.
constexpr double kBreadthNearBelow = 0.1;
// Negative because the distance changes sign once the price has passed the extreme: with a high of
// 100, a price of 104 gives -0.04 and is kept, while 106 gives -0.06 and is dropped.
constexpr double kBreadthNearBeyond = -0.05;
// Compared strictly: 30 highs and 18 lows give 12 / 48 = 0.25, which is still neutral.
constexpr double kBreadthRegimeEdge = 0.25;
// In percentage points, so a change from -0.05 % to 0.05 % is drawn in the muted colour.
constexpr double kBreadthFlatBand = 0.05;
// Equal to the first limit in proximityBucket, so the highlighted rows are the ones counted under
// AT. Change both together.
constexpr double kBreadthAtExtreme = 0.005;
// The histogram and the sector tiles sit at fixed y positions starting at 62, so a change of the
// header or strip height does not move them.
constexpr int kBreadthHeaderHeight = 30;
constexpr int kBreadthStripHeight = 24;
constexpr int kBreadthFooterHeight = 22;
constexpr int kBreadthRowHeight = 18;
// The regime pill does not start left of this x, which keeps it off the title when the window is
// narrow or the pill text is long.
constexpr int kBreadthMinRegimeX = 392;
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

// The first text is a lookup key and must equal the sector string in the screener answer exactly.
// The second is the tile's caption and the third the symbol that a click on the tile sends. The
// order here decides ties between equal nets.
constexpr BreadthSector kBreadthSectors[] = {
    {"Technology", "TECH", "XLK"},
    {"Healthcare", "HLTH", "XLV"},
    {"Financials", "FIN", "XLF"},
    {"Consumer Cyclical", "DISC", "XLY"},
    {"Communication Services", "COMM", "XLC"},
    {"Consumer Defensive", "STPL", "XLP"},
    {"Energy", "ENER", "XLE"},
    {"Industrials", "INDU", "XLI"},
    {"Utilities", "UTIL", "XLU"},
    {"Real Estate", "RE", "XLRE"},
    {"Basic Materials", "MATL", "XLB"},
};

// Indexed by the result of proximityBucket, so the order must follow its return values.
constexpr const char* kBreadthBucketLabels[BreadthScannerWindow::kBuckets] = {"AT", "NEAR", "APPR", "FAR"};

// Works on a copy of the base font, which leaves the widget's own font unchanged. A spacing of 100
// is the normal one.
QFont breadthFont(const QFont& base, double points, int weight, double spacingPercent)
{
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::PercentageSpacing, spacingPercent);
    return font;
}

QColor breadthAlpha(QColor colour, int alpha)
{
    colour.setAlpha(std::clamp(alpha, 0, 255));
    return colour;
}

QColor breadthChangeColour(double changePct)
{
    const UiPalette& palette = uiPalette();
    if (changePct > kBreadthFlatBand)
        return palette.positive;
    if (changePct < -kBreadthFlatBand)
        return palette.negative;
    return palette.textMuted;
}

// d within [-0.05, 0.1] makes the stock a near one, listed at max(d, 0).
bool breadthNear(double d)
{
    return d >= kBreadthNearBeyond && d <= kBreadthNearBelow;
}

int64_t breadthSystemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Each listed stock is counted in exactly one bucket, so this sum equals the length of the
// matching list.
int breadthSum(const std::array<int, BreadthScannerWindow::kBuckets>& buckets)
{
    int sum = 0;
    for (const int count : buckets)
        sum += count;
    return sum;
}

} // namespace

std::span<const BreadthSector> breadthSectorTable()
{
    return kBreadthSectors;
}

// Both the filter and the drawing order of the index strip: symbols not named here are dropped
// from the answer.
const QStringList& indexStripSymbols()
{
    static const QStringList symbols{QStringLiteral("SPX"), QStringLiteral("NDX"), QStringLiteral("RUT"),
                                     QStringLiteral("VIX"), QStringLiteral("DXY")};
    return symbols;
}

// Takes a fraction, not a percentage, and its upper limits are inclusive: 0.02 is still bucket 1
// and 0.021 is bucket 2. Results stay within 0 to 3, so they can index the bucket arrays directly.
int proximityBucket(double dist)
{
    if (dist <= 0.005)
        return 0;
    if (dist <= 0.02)
        return 1;
    if (dist <= 0.05)
        return 2;
    return 3;
}

// The base class gets the screener path and period, while the index strip is driven from here. The
// fetcher and the timer are children of this widget, so Qt deletes them with it.
BreadthScannerWindow::BreadthScannerWindow(SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(nullptr,
                  {kBreadthScreenerPath, kScreenerEverySeconds * 1000, PanelGeneration::First,
                   FailureWording::EmDash, Hidden::AsksOnceThenWaits},
                  parent)
    , clock(&breadthSystemClock)
    , symbolBus_(symbolBus)
{
    setMinimumSize(940, 620);
    // Promises Qt that each paint covers the whole widget; paintContent keeps that promise by
    // filling its rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    indicesFetcher = new PanelDataFetcher(this);
    // Connected before the first request below, so that its answer has a receiver.
    connect(indicesFetcher, &PanelDataFetcher::fetched, this, &BreadthScannerWindow::onIndicesFetched);
    secondTimer = new QTimer(this);
    connect(secondTimer, &QTimer::timeout, this, &BreadthScannerWindow::onSecondTick);
    secondTimer->start(1000);
    refreshIndices();
}

void BreadthScannerWindow::refreshIndices()
{
    indicesFetcher->fetch(kBreadthIndicesPath, kFetchTimeoutMs);
}

// Every second the header clock moves on; every thirtieth the index strip is asked, while shown.
void BreadthScannerWindow::onSecondTick()
{
    // The counter restarts even while the window is hidden. A request that falls due then is
    // dropped rather than saved up, since showEvent asks afresh.
    if (++indicesTicks >= kIndicesEverySeconds) {
        indicesTicks = 0;
        if (isVisible())
            refreshIndices();
    }
    markContentDirty();
}

void BreadthScannerWindow::showEvent(QShowEvent* event)
{
    PolledPanel::showEvent(event);
    // Restarting the count puts a full interval between this request and the next timed one.
    indicesTicks = 0;
    refreshIndices();
}

// Sorts the stocks of one answer into near highs and near lows, then derives the buckets and
// sector nets from them. Everything is built in local variables and stored together at the end, so
// the lists, counts and tiles describe the same answer. The result is false when no stock had a
// positive price; the stored values are replaced in that case too.
bool BreadthScannerWindow::readAnswer(const QJsonObject& answer)
{
    const QJsonArray stocks = answer.value(QLatin1String("stocks")).toArray();
    std::vector<BreadthRow> highs;
    std::vector<BreadthRow> lows;
    std::array<int, kBuckets> highCounts{};
    std::array<int, kBuckets> lowCounts{};
    int count = 0;
    for (const QJsonValue& element : stocks) {
        const QJsonObject stock = element.toObject();
        const double price = stock.value(QLatin1String("price")).toDouble();
        // A missing or non-numeric price reads as 0 and is skipped here, before it could enter a
        // distance.
        if (!(price > 0.0))
            continue;
        // Counted before the symbol check, so a priced stock without a symbol belongs to the
        // universe but is not listed.
        ++count;
        const QString symbol = stock.value(QLatin1String("symbol")).toString();
        if (symbol.isEmpty())
            continue;
        const BreadthRow row{symbol, stock.value(QLatin1String("sector")).toString(), price,
                             stock.value(QLatin1String("changePercent")).toDouble(), 0.0};
        const double high = stock.value(QLatin1String("fiftyTwoWeekHigh")).toDouble();
        const double low = stock.value(QLatin1String("fiftyTwoWeekLow")).toDouble();
        if (high > 0.0) {
            // Relative to the high: a high of 200 and a price of 197 give 0.015, which is bucket
            // 1.
            const double d = (high - price) / high;
            if (breadthNear(d)) {
                highs.push_back(row);
                // A price beyond the stored high is listed at distance 0. The bucket below is
                // taken from this clamped value, so such a stock counts as AT.
                highs.back().dist = std::max(d, 0.0);
                ++highCounts[static_cast<size_t>(proximityBucket(highs.back().dist))];
            }
        }
        if (low > 0.0) {
            // Relative to the low: a low of 50 and a price of 52 give 0.04, which is bucket 2. The
            // two tests are independent, so a stock with a narrow range, such as 98 to 105 at a
            // price of 100, enters both lists.
            const double d = (price - low) / low;
            if (breadthNear(d)) {
                lows.push_back(row);
                lows.back().dist = std::max(d, 0.0);
                ++lowCounts[static_cast<size_t>(proximityBucket(lows.back().dist))];
            }
        }
    }
    const auto byDist = [](const BreadthRow& a, const BreadthRow& b) { return a.dist < b.dist; };
    // Stable, so stocks at the same distance, for example several at 0, keep the order of the
    // answer.
    std::stable_sort(highs.begin(), highs.end(), byDist);
    std::stable_sort(lows.begin(), lows.end(), byDist);

    // Keyed by the sector text as received. A stock whose sector is not in the table still appears
    // in its list but adds to no tile.
    QHash<QString, int> highsPerSector;
    QHash<QString, int> lowsPerSector;
    for (const BreadthRow& row : highs)
        ++highsPerSector[row.sector];
    for (const BreadthRow& row : lows)
        ++lowsPerSector[row.sector];
    std::vector<SectorNet> nets;
    nets.reserve(std::size(kBreadthSectors));
    // Each sector of the table gets an entry, with zeros when none of its stocks is near an
    // extreme, so the number of tiles does not vary between answers.
    for (const BreadthSector& sector : kBreadthSectors) {
        const QString key = QString::fromLatin1(sector.sectorName);
        nets.push_back({QString::fromLatin1(sector.label), QString::fromLatin1(sector.etf),
                        highsPerSector.value(key), lowsPerSector.value(key)});
    }
    // Highest net first, so the tiles run from the strongest sector to the weakest; equal nets
    // keep the table's order.
    std::stable_sort(nets.begin(), nets.end(),
                     [](const SectorNet& a, const SectorNet& b) { return a.highs - a.lows > b.highs - b.lows; });

    nearHighs = std::move(highs);
    nearLows = std::move(lows);
    sectorNets = std::move(nets);
    highBuckets = highCounts;
    lowBuckets = lowCounts;
    universe = count;
    return universe >= 1;
}

void BreadthScannerWindow::onIndicesFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is not a JSON object leaves the previous strip on show.
    if (!document.isObject())
        return;
    struct Quoted {
        double last = 0.0;
        double changePct = 0.0;
    };
    QHash<QString, Quoted> quoted;
    for (const QJsonValue& element : document.object().value(QLatin1String("indices")).toArray()) {
        const QJsonObject index = element.toObject();
        const QString symbol = index.value(QLatin1String("symbol")).toString();
        if (symbol.isEmpty())
            continue;
        const double last = index.value(QLatin1String("last_price")).toDouble();
        const double change = index.value(QLatin1String("change")).toDouble();
        // The percentage is measured against the value before the change: a last of 5050 with a
        // change of 50 gives 5000 and so 1 %. A previous value of almost zero yields 0 instead of
        // a division.
        const double previous = last - change;
        // A symbol that occurs twice keeps its later entry.
        quoted.insert(symbol, {last, std::abs(previous) > 1e-9 ? change / previous * 100.0 : 0.0});
    }
    std::vector<IndexQuote> strip;
    // Walking the fixed list rather than the hash gives the strip a stable order; a symbol without
    // a quote leaves no gap.
    for (const QString& symbol : indexStripSymbols()) {
        const auto found = quoted.constFind(symbol);
        if (found == quoted.cend())
            continue;
        // These two are shown as a level with two decimals, the others as a percentage change.
        const bool level = symbol == QLatin1String("VIX") || symbol == QLatin1String("DXY");
        strip.push_back({symbol, found->last, found->changePct, level});
    }
    indexStrip = std::move(strip);
    markContentDirty();
}

// Tests the click against the rectangles recorded by the last paint. Their edges are inclusive, so
// on the line shared by two rows the first recorded, the upper one, wins. A click that hits
// nothing, or a window without a bus, passes the event on to QWidget.
void BreadthScannerWindow::mousePressEvent(QMouseEvent* event)
{
    if (symbolBus_) {
        const int x = static_cast<int>(event->position().x());
        const int y = static_cast<int>(event->position().y());
        for (const HitRegion& region : hitRegions) {
            if (region.symbol.isEmpty() || x < region.left || x > region.right || y < region.top || y > region.bottom)
                continue;
            symbolBus_->setSymbol(region.symbol);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void BreadthScannerWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    const int mid = w / 2;
    const QColor band = isLightTheme() ? palette.alternateRow : QColor(12, 12, 16);
    // The tiles and rows drawn below add their rectangles again; without this, clicks would still
    // find those of earlier paints.
    hitRegions.clear();
    painter.fillRect(rect, palette.panelBackground);

    paintHeader(painter, w);
    paintIndexStrip(painter, w, band);
    paintHistogram(painter, w, mid);
    // The tiles decide where the lists begin, so they must be painted first.
    const int listsTop = paintSectorTiles(painter, w);
    // At a width of 940 each column is 465 wide and the right one starts at 475, which leaves a
    // gap of 10 around the dividing line.
    const int columnWidth = (w - 10) / 2;
    drawBreadthList(painter, 0, columnWidth, listsTop, "NEW LOWS", palette.negative, nearLows);
    drawBreadthList(painter, mid + 5, columnWidth, listsTop, "NEW HIGHS", palette.positive, nearHighs);
    painter.setPen(palette.hairline);
    painter.drawLine(mid, listsTop, mid, h - kBreadthFooterHeight);
    paintFooter(painter, w, h, band);
}

void BreadthScannerWindow::paintHeader(QPainter& painter, int w)
{
    const UiPalette& palette = uiPalette();
    painter.fillRect(QRect(0, 0, w, kBreadthHeaderHeight), palette.raisedBackground);
    painter.setFont(breadthFont(font(), 10.0, kBoldWeight, 108.0));
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, 0, w - 20, kBreadthHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromUtf8("MARKET BREADTH · NEW HIGHS / NEW LOWS")));

    painter.setFont(breadthFont(font(), 9.0, kNormalWeight, 100.0));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock(), QTimeZone::utc());
    painter.setPen(palette.textMuted);
    // The right edge stops 96 pixels short of the window's, leaving that space to the status text.
    drawText(painter, QRect(0, 0, w - 96, kBreadthHeaderHeight), Qt::AlignRight | Qt::AlignVCenter,
                     toDisplayTime(now).toString(QStringLiteral("hh:mm:ss AP")));
    QColor statusColour = palette.accent;
    const QString& status = frame_.status;
    // The live status must match in full, while an offline one is recognised by its beginning and
    // may carry more text. Other statuses keep the accent colour.
    if (status == QLatin1String(kFrameLive))
        statusColour = palette.statusOk;
    else if (status.startsWith(QLatin1String(kFrameOffline)))
        statusColour = palette.negative;
    painter.setPen(statusColour);
    drawText(painter, QRect(0, 0, w - 12, kBreadthHeaderHeight), Qt::AlignRight | Qt::AlignVCenter,
                     translateDashPair(status));

    const int nh = breadthSum(highBuckets);
    const int nl = breadthSum(lowBuckets);
    // At least 1, so that empty lists give a regime of 0 and the word NEUTRAL instead of a
    // division by zero.
    const int both = nh + nl < 2 ? 1 : nh + nl;
    // Ranges from -1, lows alone, to 1, highs alone: 31 highs and 17 lows give 14 / 48, about
    // 0.29, and the word RISK-ON.
    const double regime = double(nh - nl) / double(both);
    const char* word = "NEUTRAL";
    QColor wordColour = palette.accent;
    if (regime > kBreadthRegimeEdge) {
        word = "RISK-ON";
        wordColour = palette.positive;
    } else if (regime < -kBreadthRegimeEdge) {
        word = "RISK-OFF";
        wordColour = palette.negative;
    }
    // The pattern is translated before the word is put in, so one translation entry serves all
    // three words.
    const QString pill = translate(QStringLiteral("BREADTH  %1")).arg(translate(QLatin1String(word)));
    const QFont pillFont = breadthFont(font(), 9.0, kBoldWeight, 108.0);
    // Measured with the same font that draws it, plus 10 pixels of padding on each side.
    const int pillWidth = QFontMetrics(pillFont, this).horizontalAdvance(pill) + 20;
    const QRect pillRect(std::max((w - pillWidth) / 2, kBreadthMinRegimeX), 6, pillWidth, 18);
    painter.fillRect(pillRect, breadthAlpha(wordColour, 38));
    painter.setFont(pillFont);
    painter.setPen(wordColour);
    drawText(painter, pillRect, Qt::AlignCenter, pill);
}

void BreadthScannerWindow::paintIndexStrip(QPainter& painter, int w, const QColor& band)
{
    const UiPalette& palette = uiPalette();
    const int top = kBreadthHeaderHeight;
    painter.fillRect(QRect(0, top, w, kBreadthStripHeight), band);
    const QFont stripFont = breadthFont(font(), 9.5, kBoldWeight, 108.0);
    const QFontMetrics metrics(stripFont, this);
    painter.setFont(stripFont);
    int x = 12;
    for (const IndexQuote& quote : indexStrip) {
        const QString name = quote.symbol + QStringLiteral("  ");
        const int nameWidth = metrics.horizontalAdvance(name);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(x, top, 220, kBreadthStripHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
        const QString value = quote.showLevel ? QString::number(quote.last, 'f', 2)
                                              : QString::asprintf("%+.2f%%", quote.changePct);
        painter.setPen(quote.showLevel ? palette.textMuted : breadthChangeColour(quote.changePct));
        drawText(painter, QRect(x + nameWidth, top, 120, kBreadthStripHeight), Qt::AlignLeft | Qt::AlignVCenter, value);
        // Advances by the measured widths, not by those of the text rectangles, which are merely
        // wide enough to hold the text.
        x += nameWidth + metrics.horizontalAdvance(value) + 22;
    }
}

void BreadthScannerWindow::paintHistogram(QPainter& painter, int w, int mid)
{
    const UiPalette& palette = uiPalette();
    const QFont labelFont = breadthFont(font(), 8.5, kNormalWeight, 108.0);
    const QFont countFont = breadthFont(font(), 8.5, kBoldWeight, 108.0);
    painter.setFont(labelFont);
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, 62, w - 24, 14), Qt::AlignLeft, translate(QStringLiteral("52-WK PROXIMITY")));
    painter.setPen(palette.negative);
    drawText(painter, QRect(0, 62, mid - 8, 14), Qt::AlignRight, translate(QStringLiteral("NEW LOWS")));
    painter.setPen(palette.positive);
    drawText(painter, QRect(mid + 8, 62, mid - 20, 14), Qt::AlignLeft, translate(QStringLiteral("NEW HIGHS")));

    // Both sides share this scale, so bar lengths can be compared across the middle and between
    // buckets. Starting at 1 avoids a division by zero when all buckets are empty.
    int most = 1;
    for (int k = 0; k < kBuckets; ++k)
        most = std::max({most, highBuckets[size_t(k)], lowBuckets[size_t(k)]});
    for (int k = 0; k < kBuckets; ++k) {
        const int y = 80 + 18 * k;
        const int lows = lowBuckets[size_t(k)];
        const int highs = highBuckets[size_t(k)];
        // Bars grow outwards from a 68-pixel label gap at the middle, and the subtracted margins
        // leave room for the counts. At a width of 940 the longest low bar is 380 pixels, so 10
        // lows against a largest count of 40 draw 95.
        const int lowLength = static_cast<int>(double(lows) / most * (mid - 90));
        const int highLength = static_cast<int>(double(highs) / most * (w - mid - 102));
        painter.fillRect(QRect(mid - lowLength - 34, y + 2, lowLength, 12), palette.negative);
        painter.fillRect(QRect(mid + 34, y + 2, highLength, 12), palette.positive);
        painter.setFont(labelFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(mid - 34, y, 68, 18), Qt::AlignCenter, translate(QLatin1String(kBreadthBucketLabels[k])));
        painter.setFont(countFont);
        painter.setPen(palette.negative);
        drawText(painter, QRect(12, y, mid - lowLength - 50, 18), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(lows));
        painter.setPen(palette.positive);
        drawText(painter, QRect(mid + highLength + 40, y, 50, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::number(highs));
    }
}

// Returns the lists' top.
int BreadthScannerWindow::paintSectorTiles(QPainter& painter, int w)
{
    const UiPalette& palette = uiPalette();
    painter.setFont(breadthFont(font(), 8.5, kNormalWeight, 100.0));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(12, 164, w - 24, 14), Qt::AlignLeft,
                     translate(QString::fromUtf8("SECTOR ROTATION  ·  NH−NL  ·  click → sector ETF")));
    // Before the first answer there are no tiles, and the lists move up to just below the caption.
    // This exit also protects the division by n.
    const int n = static_cast<int>(sectorNets.size());
    if (n == 0)
        return 192;
    // Takes off the n - 1 gaps of 3 pixels and a margin of 12 on each side: 940 wide with 11 tiles
    // gives 886 / 11 = 80 pixels each.
    const int tileWidth = (w - 3 * (n + 7)) / n;
    int largest = 1;
    for (const SectorNet& net : sectorNets)
        largest = std::max(largest, std::abs(net.highs - net.lows));
    const QFont labelFont = breadthFont(font(), 8.5, kBoldWeight, 100.0);
    const QFont netFont = breadthFont(font(), 10.0, kBoldWeight, 100.0);
    int x = 12;
    for (const SectorNet& sector : sectorNets) {
        const int net = sector.highs - sector.lows;
        // Opacity grows with the size of the net, from 22 at zero to 160 for the largest: a net of
        // 5 against a largest of 10 gives 91.
        const int alpha = 22 + static_cast<int>(138.0 * std::abs(net) / largest);
        const QColor fill = net < 0 ? palette.negative : palette.positive;
        painter.fillRect(QRect(x, 180, tileWidth, 34), breadthAlpha(fill, alpha));
        painter.setPen(palette.hairline);
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen extends one pixel beyond its rectangle, so the
        // size is reduced by one to stay on the tile.
        painter.drawRect(QRect(x, 180, tileWidth - 1, 33));
        painter.setFont(labelFont);
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(x, 183, tileWidth, 14), Qt::AlignCenter, translate(sector.label));
        painter.setFont(netFont);
        painter.setPen(net >= 1 ? palette.positive : net < 0 ? palette.negative : palette.textMuted);
        drawText(painter, QRect(x, 195, tileWidth, 16), Qt::AlignCenter, QString::asprintf("%+d", net));
        // A click on a tile loads the sector's ETF, not the sector name.
        hitRegions.push_back({x, 180, x + tileWidth, 214, sector.etf});
        x += tileWidth + 3;
    }
    return 226;
}

// Draws one column: title, headings, then as many rows as fit above the footer, each recorded as a
// click target. The rows must arrive sorted, because those that do not fit are cut off at the end.
void BreadthScannerWindow::drawBreadthList(QPainter& painter, int x, int width, int top, const char* title,
                                           const QColor& colour, const std::vector<BreadthRow>& rows)
{
    const UiPalette& palette = uiPalette();
    const int lx = x + 8;
    const int iw = width - 16;
    painter.setFont(breadthFont(font(), 10.0, kBoldWeight, 106.0));
    painter.setPen(colour);
    // The number is the length of the whole list, which may be more than the rows that fit below.
    drawText(painter, QRect(lx, top, iw, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1  (%2)").arg(translateUtf8(title), QString::number(rows.size())));

    const int symbolWidth = static_cast<int>(0.34 * iw);
    const int distWidth = static_cast<int>(0.2 * iw);
    const int priceWidth = static_cast<int>(0.23 * iw);
    // The last column takes what rounding left over, so the four fill the width exactly: 449
    // splits into 152, 89, 103 and 105.
    const int changeWidth = iw - symbolWidth - distWidth - priceWidth;
    const int distX = lx + symbolWidth;
    const int priceX = distX + distWidth;
    const int changeX = priceX + priceWidth;
    painter.setFont(breadthFont(font(), 8.0, kNormalWeight, 100.0));
    painter.setPen(palette.textMuted);
    const int headingY = top + 22;
    drawText(painter, QRect(lx, headingY, symbolWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("SYMBOL")));
    drawText(painter, QRect(distX, headingY, distWidth, 16), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("DIST")));
    drawText(painter, QRect(priceX, headingY, priceWidth, 16), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("PRICE")));
    drawText(painter, QRect(changeX, headingY, changeWidth, 16), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("%CHG")));
    painter.setPen(palette.hairline);
    painter.drawLine(lx, top + 38, lx + iw, top + 38);

    painter.setFont(breadthFont(font(), 9.5, kNormalWeight, 100.0));
    const int firstY = top + 40;
    if (rows.empty()) {
        painter.setPen(palette.textMuted);
        // An empty list shows the offline status when there is one, so a failed connection does
        // not read as a market without extremes.
        drawText(painter, QRect(lx, firstY, iw, kBreadthRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         frame_.status.startsWith(QLatin1String(kFrameOffline))
                             ? frame_.status
                             : translate(QString::fromUtf8("— none —")));
        return;
    }
    // At a height of 620 with the lists starting at 226, 332 pixels remain and 18 rows fit. The
    // lower bound of 0 matters because a negative number would become huge in the cast to size_t.
    const int fitting = std::max(0, (height() - kBreadthFooterHeight - firstY) / kBreadthRowHeight);
    const size_t shown = std::min(rows.size(), static_cast<size_t>(fitting));
    for (size_t i = 0; i < shown; ++i) {
        const BreadthRow& row = rows[i];
        const int y = firstY + static_cast<int>(i) * kBreadthRowHeight;
        const QRect line(lx, y, iw, kBreadthRowHeight);
        const bool atExtreme = row.dist <= kBreadthAtExtreme;
        if (atExtreme)
            painter.fillRect(line, breadthAlpha(colour, 60));
        else if (i % 2 == 0)
            painter.fillRect(line, palette.alternateRow);
        painter.setPen(atExtreme ? colour : palette.accent);
        drawText(painter, QRect(lx, y, symbolWidth, kBreadthRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.symbol);
        // The nearer to the extreme, the stronger the colour: alpha is 255 at distance 0, 183 at 5
        // % and 112 at 10 %.
        const int distAlpha = 112 + static_cast<int>(143.0 * (1.0 - std::min(row.dist / kBreadthNearBelow, 1.0)));
        painter.setPen(breadthAlpha(colour, distAlpha));
        drawText(painter, QRect(distX, y, distWidth, kBreadthRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.1f%%", row.dist * 100.0));
        painter.setPen(palette.textPrimary);
        drawText(painter, QRect(priceX, y, priceWidth, kBreadthRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(row.price, 'f', 2));
        painter.setPen(breadthChangeColour(row.changePct));
        drawText(painter, QRect(changeX, y, changeWidth, kBreadthRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%+.2f%%", row.changePct));
        // Recorded for drawn rows alone, so a row that was cut off cannot be clicked.
        hitRegions.push_back({lx, y, lx + iw, y + kBreadthRowHeight, row.symbol});
    }
}

void BreadthScannerWindow::paintFooter(QPainter& painter, int w, int h, const QColor& band)
{
    const UiPalette& palette = uiPalette();
    const QRect footer(0, h - kBreadthFooterHeight, w, kBreadthFooterHeight);
    painter.fillRect(footer, band);
    painter.setFont(breadthFont(font(), 8.5, kNormalWeight, 100.0));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(10, footer.top(), w - 20, kBreadthFooterHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromUtf8("S&P 500 + Nasdaq-100 · 52-wk basis · DIST = % to extreme · click a "
                                                 "row to load · not investment advice")));
    const int nh = breadthSum(highBuckets);
    const int nl = breadthSum(lowBuckets);
    const int net = nh - nl;
    painter.setFont(breadthFont(font(), 8.5, kBoldWeight, 100.0));
    // A net of zero takes the positive colour here, unlike on the sector tiles, where its number
    // is muted.
    painter.setPen(net >= 0 ? palette.positive : palette.negative);
    drawText(painter, QRect(0, footer.top(), w - 12, kBreadthFooterHeight), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("NH-NL %1  ·  %2↑ / %3↓  ·  univ %4"))
                         .arg(QString::asprintf("%+d", net), QString::number(nh), QString::number(nl),
                              QString::number(universe)));
}

} // namespace veltrane
