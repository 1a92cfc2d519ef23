/*
 * Turns recent bars of a fixed set of sector proxies into a grid of tiles coloured by percent
 * change, and makes a clicked tile's proxy the active symbol. A refresh rebuilds the tile list,
 * sorts it and compares it with the changes remembered per sector to start short flashes. Painting
 * takes its scale and breadth totals from that list and stores one rectangle per tile, which the
 * mouse handler matches to tiles by index. A slow timer drives refreshes, and a fast one runs for
 * the repaints a flash needs. The status keeps the time of the stalest valid tile.
 */
#include "panels/framework/SectorHeatmapWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/framework/SectorProxySymbols.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "voice/AssistantTime.h"
#include "voice/ExchangeCalendar.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int64_t kHeatmapMsTimeAbove = 1'000'000'000'000;
constexpr int64_t kHeatmapDaySeconds = 86'400;
constexpr int64_t kHeatmapLastCalendarDay = 3'000'000;
constexpr double kHeatmapFlashAlpha = 0.3;
constexpr double kHeatmapMinScale = 0.001;
// A change has to differ by more than this many percentage points to flash, so floating-point
// noise between two reads does not.
constexpr double kHeatmapChangedBy = 1e-6;
// Moves from -0.05% to +0.05% count as neither up nor down, so the two breadth counts can add up
// to less than the number of valid sectors.
constexpr double kHeatmapFlatBand = 0.05;
constexpr int kHeatmapColumnWidth = 140;

const char kHeatmapTitle[] = "SECTOR HEATMAP";
const char kHeatmapWindowTitle[] = "Sector Heatmap";
const char kHeatmapNoData[] = "NO DATA";
const char kHeatmapAwaiting[] = "Awaiting sector data...";
const char kHeatmapBreadth[] = "MARKET BREADTH";
const char kHeatmapAverage[] = "Avg %1 sectors";
const char kHeatmapFeedsUnavailable[] = "%1/%2 sector feeds unavailable";
const char kHeatmapCaption[] = "daily change% heat (per-day spread +-%1%) - click a tile to chart it";

// Brings both time units to seconds: 1'700'000'000'000 is above the limit and becomes
// 1'700'000'000, while 1'700'000'000 is returned unchanged.
int64_t heatmapBarSeconds(int64_t time)
{
    return time > kHeatmapMsTimeAbove ? time / 1000 : time;
}

// Whole seconds in ms; a time far out of range saturates instead of wrapping.
int64_t heatmapSecondsToMs(int64_t seconds)
{
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
    return std::clamp(seconds, -kLimit, kLimit) * 1000;
}

QFont heatmapFont(const QFont& base, double points, int weight)
{
    QFont font = base;
    font.setPointSizeF(points);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// The trading day a UTC day's bar belongs to: a weekend's or a holiday's bar (the tape runs
// on while the exchanges are shut) counts toward the last trading day before it.
int64_t heatmapTradingDay(int64_t day)
{
    // Days far outside the calendar (unreadable times) stay as they are.
    if (day < 0 || day > kHeatmapLastCalendarDay)
        return day;
    // Steps back a day at a time until a weekday without a holiday turns up, so a Sunday bar lands
    // on Friday, or on Thursday when that Friday is a holiday. Ten steps bound the search; after
    // them the day reached is returned untested.
    for (int back = 0; back < 10; ++back, --day) {
        const int weekday = weekdayOfDay(day);
        // Noon UTC is early morning in New York on the same date. Midnight UTC would still be the
        // evening before there and would test the wrong date for a holiday.
        const EasternTime date = easternClock(day * kHeatmapDaySeconds + kHeatmapDaySeconds / 2);
        if (weekday != 0 && weekday != 6 && !isExchangeHoliday(date.year, date.month, date.day))
            return day;
    }
    return day;
}

int64_t heatmapSystemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

// Expects bars ordered oldest to newest, since the last one supplies both the current close and
// the as-of time. With an earlier day's last close of 100 and a last close of 102 the result is
// +2%. A Sunday bar of a market that closes at weekends counts as Friday and is therefore measured
// against Thursday's close.
std::optional<SectorChange> sectorChangeOf(const std::vector<EngineBar>& bars, bool tradesEveryDay)
{
    if (bars.empty())
        return std::nullopt;
    const EngineBar& last = bars.back();
    const int64_t lastSeconds = heatmapBarSeconds(last.time);
    const auto dayOf = [tradesEveryDay](int64_t seconds) {
        const int64_t day = utcDayOf(seconds);
        return tradesEveryDay ? day : heatmapTradingDay(day);
    };
    const int64_t lastDay = dayOf(lastSeconds);
    // Stands in when no bar belongs to an earlier day, so the change is then measured from the
    // oldest bar held.
    double reference = bars.front().close;
    // Walking from the newest bar backwards makes the first hit the final close of the nearest
    // earlier day, even when days are missing in between.
    for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
        if (dayOf(heatmapBarSeconds(bar->time)) < lastDay) {
            reference = bar->close;
            break;
        }
    }
    // An unreadable close would paint as an extreme and stretch every other tile's scale.
    if (!std::isfinite(last.close) || !std::isfinite(reference))
        return std::nullopt;
    // A zero or negative reference gives no meaningful ratio, so the change is reported as 0 and
    // the tile still counts as valid.
    const double change = reference > 0.0 ? (last.close / reference - 1.0) * 100.0 : 0.0;
    // Two finite closes can still overflow when the reference is tiny, so the quotient needs its
    // own test.
    if (!std::isfinite(change))
        return std::nullopt;
    return SectorChange{change, heatmapSecondsToMs(lastSeconds)};
}

// The clock and the bar reader are set in the initialiser list because refreshTiles() below
// already calls both. Both timers are children of the window, so Qt deletes them with it.
SectorHeatmapWindow::SectorHeatmapWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent)
    : QWidget(parent)
    , clock(&heatmapSystemClock)
    , barsRead([](const EngineHandle& handle, size_t count, uint64_t seriesId) {
        return handle.getRecentBars(count, seriesId);
    })
    , engine(engine)
    , symbolBus(symbolBus)
{
    setWindowTitle(translate(QString::fromLatin1(kHeatmapWindowTitle)));
    setMinimumSize(420, 280);
    setMouseTracking(false);
    // Qt no longer clears the background with this attribute, so paintEvent() has to cover the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    refreshTiles();
    auto* refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &SectorHeatmapWindow::onRefreshTimeout);
    refreshTimer->start(kRefreshIntervalMs);
    flashTimer = new QTimer(this);
    flashTimer->setInterval(kFlashIntervalMs);
    connect(flashTimer, &QTimer::timeout, this, &SectorHeatmapWindow::onFlashTimeout);
}

bool SectorHeatmapWindow::flashTimerRunning() const
{
    return flashTimer && flashTimer->isActive();
}

// Rebuilds the list from scratch, with a tile for each proxy even when it has no data. Without an
// engine the tiles stay invalid and nothing counts as an attempt or a failure.
void SectorHeatmapWindow::refreshTiles()
{
    tiles.clear();
    int attempts = 0;
    int failures = 0;
    int64_t oldest = std::numeric_limits<int64_t>::max();
    bool anyValid = false;
    const QMap<QString, QString>& proxies = sectorProxySymbols();
    for (auto proxy = proxies.cbegin(); proxy != proxies.cend(); ++proxy) {
        SectorTile tile{proxy.key(), proxy.value(), 0.0, false};
        if (!engine) {
            tiles.push_back(tile);
            continue;
        }
        ++attempts;
        std::vector<EngineBar> bars;
        try {
            // The series id is the hash of the proxy's symbol. An EngineError costs just this
            // tile, and the loop goes on with the remaining proxies.
            bars = barsRead(*engine, kBarsPerProxy, fnv1a64(tile.symbol));
        } catch (const EngineError&) {
            ++failures;
            tiles.push_back(tile);
            continue;
        }
        // Crypto symbols have bars with real trading on weekends, so their UTC days are compared
        // as they are instead of being folded into Friday.
        if (const std::optional<SectorChange> change = sectorChangeOf(bars, isCryptoSymbol(tile.symbol))) {
            tile.changePct = change->changePct;
            tile.valid = true;
            anyValid = true;
            oldest = std::min(oldest, change->asOfMs);
        }
        tiles.push_back(tile);
    }
    // When no tile is valid the previous time and note stay in place; paintEvent() then shows NO
    // DATA and reads neither.
    if (anyValid) {
        asOfMs = oldest;
        feedNote = failures > 0 ? QString::fromLatin1(kHeatmapFeedsUnavailable).arg(QString::number(failures),
                                                                                    QString::number(attempts)) : QString();
    }
    // Stable: equal moves keep the sector tags' order.
    std::stable_sort(tiles.begin(), tiles.end(), [](const SectorTile& a, const SectorTile& b) {
        // Valid tiles come first, then the larger absolute move, so -3.1 precedes +2.0. The
        // ordering relies on sectorChangeOf() rejecting NaN, which would break the strict weak
        // ordering the sort requires.
        if (a.valid != b.valid)
            return a.valid;
        return std::abs(a.changePct) > std::abs(b.changePct);
    });
    noteFlashes(clock());
}

// Remembers changes by sector name because a tile's index moves with each sort. A sector seen for
// the first time is just recorded, and one that turns invalid keeps its old value, to be compared
// when its data returns.
void SectorHeatmapWindow::noteFlashes(int64_t nowMs)
{
    for (const SectorTile& tile : tiles) {
        if (!tile.valid)
            continue;
        const auto previous = lastChange.constFind(tile.sector);
        if (previous != lastChange.cend() && std::abs(*previous - tile.changePct) > kHeatmapChangedBy) {
            flashUntilMs.insert(tile.sector, nowMs + kFlashMs);
            flashDir.insert(tile.sector, tile.changePct > *previous ? 1 : -1);
        }
        lastChange.insert(tile.sector, tile.changePct);
    }
    // The constructor's first refresh runs before the flash timer exists; it never flashes.
    if (!flashUntilMs.isEmpty() && flashTimer && !flashTimer->isActive())
        flashTimer->start();
}

void SectorHeatmapWindow::onRefreshTimeout()
{
    // The timer keeps ticking while the window is hidden but reads nothing, so a window shown
    // again can display its old tiles until the next tick.
    if (!isVisible())
        return;
    refreshTiles();
    update();
}

void SectorHeatmapWindow::onFlashTimeout()
{
    const int64_t nowMs = clock();
    const bool live =
        std::any_of(flashUntilMs.cbegin(), flashUntilMs.cend(), [nowMs](int64_t end) { return end > nowMs; });
    // Repaints before stopping, so the tick that finds no live flash still draws the tiles once
    // without the colour wash.
    update();
    if (!live)
        flashTimer->stop();
}

void SectorHeatmapWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    lastWidth = event->size().width();
    lastHeight = event->size().height();
}

void SectorHeatmapWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || tiles.empty())
        return;
    const QPoint at = event->position().toPoint();
    // Both lists share one index. A paint without data leaves the rectangles empty while tiles
    // exist, so the shorter length bounds the scan.
    const size_t scanned = std::min(tiles.size(), hitRects.size());
    for (size_t i = 0; i < scanned; ++i) {
        if (!hitRects[i].contains(at))
            continue;
        if (symbolBus)
            symbolBus->setSymbol(tiles[i].symbol);
        return;
    }
}

void SectorHeatmapWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    // Read once per paint, so the status and all flashes are judged against the same moment.
    const int64_t nowMs = clock();
    painter.fillRect(rect(), palette.appBackground);
    // Dropped before the early return below, so a window showing the empty state has no clickable
    // tiles left.
    hitRects.clear();

    int valid = 0;
    int up = 0;
    int down = 0;
    double sum = 0.0;
    // The largest absolute move becomes full colour. The small starting value keeps paintTile()
    // from dividing by zero when all moves are 0.
    double scale = kHeatmapMinScale;
    for (const SectorTile& tile : tiles) {
        if (!tile.valid)
            continue;
        ++valid;
        up += tile.changePct > kHeatmapFlatBand ? 1 : 0;
        down += tile.changePct < -kHeatmapFlatBand ? 1 : 0;
        sum += tile.changePct;
        scale = std::max(scale, std::abs(tile.changePct));
    }
    // A plain mean in which each valid sector weighs the same: +2, -1 and +0.03 average to about
    // +0.34, with one up and one down.
    const double average = valid > 0 ? sum / valid : 0.0;

    const dense::ColoredText status = valid < 1
                                          ? dense::ColoredText{QString::fromLatin1(kHeatmapNoData), palette.textMuted}
                                          : panelStatusPill(asOfMs, true, feedNote, nowMs);
    const int headerHeight =
        dense::drawPanelHeader(painter, width(), QString::fromLatin1(kHeatmapTitle), status.text, status.color);
    if (valid < 1) {
        dense::drawEmptyState(painter, rect().adjusted(16, headerHeight, -16, 0),
                              QString::fromLatin1(kHeatmapAwaiting));
        return;
    }

    const int innerWidth = width() - 16;
    const int summaryTop =
        dense::drawSectionHeader(painter, 8, headerHeight + 4, innerWidth, QString::fromLatin1(kHeatmapBreadth), 15);
    const QRect summary(8, summaryTop, innerWidth, 16);
    painter.setFont(heatmapFont(font(), 8.5, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, summary.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromLatin1(kHeatmapAverage)).arg(valid));
    painter.setFont(heatmapFont(font(), 9.0, 700));
    painter.setPen(average >= 0.0 ? palette.positive : palette.negative);
    drawText(painter, summary.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("%1%   %2 up / %3 down"))
                         .arg(QString::asprintf("%+.2f", average), QString::number(up), QString::number(down)));

    // A width of 420 gives 3 columns and 560 or more gives 4; the lower bound also covers a width
    // not yet recorded.
    const int columns = std::clamp(lastWidth / kHeatmapColumnWidth, 2, 4);
    // Rounds up so a partly filled last row still gets cells: 11 tiles in 4 columns need 3 rows.
    const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
    // The 37 is the 20 px offset below the summary's top plus 17 px kept free at the window's
    // bottom edge.
    const QRect grid(8, summaryTop + 20, innerWidth, height() - summaryTop - 37);
    const std::vector<QRect> cells = dense::gridCells(grid, rows, columns, 0, 5);
    // A tile without a cell keeps an empty rectangle, which contains no point and so cannot be
    // clicked.
    hitRects.assign(tiles.size(), QRect());
    for (size_t i = 0; i < tiles.size() && i < cells.size(); ++i) {
        paintTile(painter, tiles[i], cells[i], i == 0, scale, nowMs);
        hitRects[i] = cells[i];
    }

    const QString caption = translate(QString::fromLatin1(kHeatmapCaption)).arg(QString::asprintf("%.1f", scale));
    dense::drawLegendFooter(painter, rect(), caption,
                            {{translate(QStringLiteral("gain")), palette.positive},
                             {translate(QStringLiteral("loss")), palette.negative}},
                            true);
}

void SectorHeatmapWindow::paintTile(QPainter& painter, const SectorTile& tile, const QRect& cell, bool first,
                                    double scale, int64_t nowMs) const
{
    const UiPalette& palette = uiPalette();
    // Maps the change to 0..1 with 0.5 as no move. At a scale of 2, a change of -1 gives 0.25 and
    // +2 gives 1.
    if (tile.valid)
        dense::fillHeatCell(painter, cell, 0.5 + 0.5 * std::clamp(tile.changePct / scale, -1.0, 1.0));
    else
        painter.fillRect(cell, palette.panelBackground);

    const auto flashEnd = flashUntilMs.constFind(tile.sector);
    if (flashEnd != flashUntilMs.cend() && *flashEnd > nowMs) {
        QColor flash = flashDir.value(tile.sector, 0) < 0 ? palette.negative : palette.positive;
        // A fresh flash has 120 ms left of the 400 ms divisor, so fade starts at 0.3 and the wash
        // at an alpha of about 0.09, falling to 0 at the end time.
        const double fade = std::min(1.0, double(*flashEnd - nowMs) / kFlashFadeMs);
        flash.setAlphaF(static_cast<float>(kHeatmapFlashAlpha * fade));
        painter.fillRect(cell, flash);
    }

    // The first tile holds the largest move after sorting, and the accent border marks it.
    painter.setPen(QPen(first ? palette.accent : palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen draws the right and bottom edges one pixel beyond the rectangle, so it is shrunk
    // to keep the border inside the cell.
    painter.drawRect(cell.adjusted(0, 0, -1, -1));

    painter.setFont(heatmapFont(font(), 9.5, 700));
    painter.setPen(palette.accent);
    drawText(painter, cell.adjusted(8, 4, -8, 0), Qt::AlignLeft | Qt::AlignTop, translateOrKeep(tile.sector));

    painter.setFont(heatmapFont(font(), 12.0, 700));
    painter.setPen(tile.valid ? palette.textPrimary : palette.textMuted);
    drawText(painter, cell, Qt::AlignCenter,
                     tile.valid ? QString::asprintf("%+.2f%%", tile.changePct) : QStringLiteral("-"));

    painter.setFont(heatmapFont(font(), 8.0, 400));
    painter.setPen(palette.textMuted);
    drawText(painter, cell.adjusted(8, 0, -8, -4), Qt::AlignLeft | Qt::AlignBottom, tile.symbol);
}

} // namespace veltrane
