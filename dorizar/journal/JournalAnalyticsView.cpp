/*
 * Holds the state of the analytics widget and decides when its figures are read, drawn and changed
 * by clicks. A new filter only marks data as stale; the next paint reads the trade store once,
 * then draws the chosen board. The level figures may instead come from a pool thread, and a
 * generation number keeps a late result from replacing a newer one. Clicks are matched against
 * rectangles held from the last paint and change sorting, month or curves, followed by a repaint
 * without a new read. Everything except the pool read works on the widget's own members.
 */
#include "journal/JournalAnalyticsView.h"

#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "services/PoolTask.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace veltrane {

namespace {
// The levels board names a best kind only over this many respected or broken touches.
constexpr int32_t kLevelScorecardMinDecisions = 5;
// A trade counts as entered at a level within this many ticks of its price.
constexpr int kLevelEntryToleranceTicks = 3;
const QString kLevelsExcludedAccount = QStringLiteral("SIM");
} // namespace

// The levels board's figures, made from one read of the levels with their touches.
struct LevelsBoardFigures {
    QList<LevelScoreRow> kindRows;
    QList<LevelScoreRow> symbolRows;
    ReactionDistribution reactions;
    QList<LevelDecayBand> decay;
    LevelArchetypePick scorecard;
    LevelTradeStats tradeStats;
};

namespace {

// The prices of the levels touched at least once, by upper-case symbol; a zone gives both
// edges. The touched levels come from the scorecard's join rows, already read, rather
// than from a touch summary per level, which reads each level's latest touches too.
LevelsBySymbol analyticsTouchedLevelPrices(const QList<LevelScoreJoinRow>& joinRows,
                                           const QList<LevelScoreRow>& symbolRows,
                                           const std::function<QList<LevelObject>(const QString&)>& levelsOf)
{
    // A join row with a negative touch kind carries no touch, so its level is not added. The set
    // also folds a level touched several times into one entry, which keeps its price from being
    // listed twice.
    QSet<int64_t> touched;
    for (const LevelScoreJoinRow& row : joinRows) {
        if (row.touchKind >= 0)
            touched.insert(row.levelId);
    }
    LevelsBySymbol prices;
    for (const LevelScoreRow& row : symbolRows) {
        if (row.label.isEmpty() || row.totalTouches <= 0)
            continue;
        QList<double> symbolPrices;
        for (const LevelObject& level : levelsOf(row.label)) {
            if (!touched.contains(level.id))
                continue;
            // Prices of zero or below are dropped, so an unset edge never counts as a level that a
            // trade could have been entered at.
            if (level.price1 > 0)
                symbolPrices.append(level.price1);
            if (level.kind == LevelObject::kZone && level.price2 > 0)
                symbolPrices.append(level.price2);
        }
        if (!symbolPrices.isEmpty())
            prices.insert(row.label.toUpper(), symbolPrices);
    }
    return prices;
}

// Uses the same test as analyticsTouchedLevelPrices, so the levels read from the database cover
// the symbols that function will ask for. Change the two together.
QStringList touchedSymbols(const QList<LevelScoreRow>& symbolRows)
{
    QStringList symbols;
    for (const LevelScoreRow& row : symbolRows) {
        if (!row.label.isEmpty() && row.totalTouches > 0)
            symbols.append(row.label);
    }
    return symbols;
}

// Shared by both sources of levels. Only levelsOf differs: it asks the store directly when the
// levels are in memory, or a table filled beforehand on the pool thread.
LevelsBoardFigures levelsBoardFigures(const QList<LevelScoreJoinRow>& joinRows, const QList<JournalTrade>& closed,
                                      const std::function<QList<LevelObject>(const QString&)>& levelsOf)
{
    LevelsBoardFigures figures;
    figures.kindRows = levelScoresByKind(joinRows);
    figures.symbolRows = levelScoresBySymbol(joinRows);
    figures.reactions = levelReactionsOf(joinRows);
    figures.decay = levelDecayOf(joinRows);
    // Picks from the rows by kind, so those have to be filled first.
    figures.scorecard = bestLevelArchetypeOf(figures.kindRows, kLevelScorecardMinDecisions);
    TradeFilter liveClosed;
    // The trade figures here are cut down by this fixed filter, not by the one set on the view:
    // the whole closed list comes in, and the excluded account is taken out.
    liveClosed.excludeAccount = kLevelsExcludedAccount;
    liveClosed.includeOpen = false;
    QList<JournalTrade> live;
    for (const JournalTrade& trade : closed) {
        if (liveClosed.matches(trade))
            live.append(trade);
    }
    figures.tradeStats = levelTradeStats(live, analyticsTouchedLevelPrices(joinRows, figures.symbolRows, levelsOf),
                                         kLevelEntryToleranceTicks);
    return figures;
}

// On a pool thread: the levels and their touches read over a connection of its own.
LevelsBoardFigures readLevelsBoard(const QString& path, const QList<JournalTrade>& closed)
{
    // Works only from its arguments and touches no member of the widget, since it runs off the GUI
    // thread.
    const QList<LevelScoreJoinRow> joinRows = LevelsStore::readScorecardRows(path);
    QHash<QString, QList<LevelObject>> bySymbol;
    for (const LevelObject& level : LevelsStore::readLevels(path, touchedSymbols(levelScoresBySymbol(joinRows))))
        bySymbol[level.symbol].append(level);
    return levelsBoardFigures(joinRows, closed, [&](const QString& symbol) { return bySymbol.value(symbol); });
}
} // namespace

namespace analytics {

namespace {
const QString kAnalyticsNoValue = QStringLiteral("\u2014");
} // namespace

// NaN and infinity both show as a dash. Zero gets no plus sign, because only amounts above zero
// are prefixed.
QString signedMoneyText(double v)
{
    if (!std::isfinite(v))
        return kAnalyticsNoValue;
    const QString text = dense::formatMoney(v);
    return v > 0 ? QStringLiteral("+") + text : text;
}

QString signedDollarsText(double v)
{
    if (!std::isfinite(v))
        return kAnalyticsNoValue;
    // The switch is on size, not sign: -100000 and 100000 both go to signedMoneyText, while 99999
    // takes the whole-dollar form below.
    if (std::abs(v) >= 100000.0)
        return signedMoneyText(v);
    return dense::moneyText(v, {0, true, true});
}

// Two decimals, with a plus only above zero: 1.5 gives "+1.50R", -0.5 gives "-0.50R" and 0 gives
// "0.00R". NaN, used for no known R, gives a dash.
QString rMultipleText(double r)
{
    if (std::isnan(r))
        return kAnalyticsNoValue;
    return QStringLiteral("%1%2R").arg(r > 0 ? QStringLiteral("+") : QString(), QString::number(r, 'f', 2));
}

QSet<int32_t> mistakeTagIds(const QList<JournalTag>& tags)
{
    QSet<int32_t> ids;
    for (const JournalTag& tag : tags) {
        if (tag.kind == int32_t(TagKind::Mistake))
            ids.insert(tag.id);
    }
    return ids;
}

} // namespace analytics

JournalAnalyticsView::JournalAnalyticsView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(860, 540);
}

JournalAnalyticsView::~JournalAnalyticsView() = default;

// Marks the store figures, the fill board and the bars as stale, but fetches only for the board
// being shown. The other one keeps its pending flag until setBoard opens it, so a filter change
// costs no requests for boards nobody looks at.
void JournalAnalyticsView::setFilter(const TradeFilter& newFilter, const QString& newScopeLabel)
{
    filter = newFilter;
    scopeLabel = newScopeLabel;
    dirty = true;
    bookPending = true;
    barPending = true;
    if (board == 5)
        startBookFetch();
    if (board == 6)
        startBarFetch();
    if (isVisible())
        update();
}

// An index out of range falls back to board 0, and choosing the current board again does nothing,
// so it is no way to force a reload.
void JournalAnalyticsView::setBoard(int index)
{
    if (index < 0 || index >= kBoardCount)
        index = 0;
    if (index == board)
        return;
    board = index;
    if (index == 5 && bookPending)
        startBookFetch();
    if (index == 6 && barPending)
        startBarFetch();
    // The levels statistics are gathered only while their board is shown.
    if (index == 2)
        dirty = true;
    if (isVisible())
        update();
}

// A filter set while the widget was hidden asked for no repaint, so the stale data is caught up
// with here.
void JournalAnalyticsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (dirty)
        update();
}

// Order matters: the chip tags come from the tag statistics, and the equity curves are then read
// for those chips. The dirty flag drops only at the end.
void JournalAnalyticsView::refreshData()
{
    const TradeStore& store = TradeStore::instance();
    tagStats = store.statsByTag(filter);
    symbolStats = store.statsBySymbol(filter);
    setupStats = store.statsBySetup(filter);
    regimeStats = store.statsByGammaRegime(filter);

    chipTagIds.clear();
    for (const JournalStatsRow& row : std::as_const(tagStats)) {
        // The chips are the leading rows in the order the store returned them, up to the cap.
        if (chipTagIds.size() >= kMaxChipTags)
            break;
        chipTagIds.append(int32_t(row.id));
    }
    // The first three chips are preselected once, when tags first appear. The flag keeps later
    // refreshes from selecting them again after the user has switched them off.
    if (!chipsInitialised && !chipTagIds.isEmpty()) {
        selectedTagIds = chipTagIds.mid(0, std::min<qsizetype>(3, chipTagIds.size()));
        chipsInitialised = true;
    }
    // Drops selected tags that lost their chip under the new filter; they could otherwise not be
    // switched off, having nothing left to click.
    selectedTagIds.removeIf([this](int32_t id) { return !chipTagIds.contains(id); });

    equity = store.equityCurves(filter, chipTagIds);
    equityXLabels_.clear();
    // Raised together with clearing the axis labels, because both belong to the curves just
    // replaced.
    ++equityDataGeneration_;
    refreshMistakesSplit();
    dailyPnl = store.dailyPnl(filter);
    rHistogram = store.rMultipleHistogram(filter);
    performance = store.performanceStats(filter);
    exitStats = store.exitEfficiency(filter);
    refreshCalendarMonth();
    if (board == 2)
        refreshLevels();
    dirty = false;
}

// Splits closed trades into mistakes and the rest. The curve gets a point for a mistake too, at
// the unchanged total, so it has as many points as there are matching trades. Nets of +100, -40
// tagged as a mistake and +50 give a curve of 100, 100, 150, with a mistake net of -40 and a count
// of 1.
void JournalAnalyticsView::refreshMistakesSplit()
{
    const TradeStore& store = TradeStore::instance();
    TradeFilter closedOnly = filter;
    closedOnly.includeOpen = false;
    const QSet<int32_t> mistakes = analytics::mistakeTagIds(store.tags());

    exMistakesCurve.clear();
    mistakesNet = 0.0;
    mistakesCount = 0;
    double running = 0.0;
    // The store's closed list is in close order: the filter's closed trades reversed,
    // read in place rather than copied.
    for (const JournalTrade& trade : store.closedTrades()) {
        if (trade.closeMs <= 0 || !closedOnly.matches(trade))
            continue;
        // One mistake tag is enough, and a trade with several still counts once.
        const bool mistake =
            std::any_of(trade.tagIds.begin(), trade.tagIds.end(), [&](int32_t id) { return mistakes.contains(id); });
        if (mistake) {
            mistakesNet += trade.netPnl;
            ++mistakesCount;
        } else {
            running += trade.netPnl;
        }
        exMistakesCurve.append(running);
    }
}

// Until an arrow is clicked, the calendar follows the last day that has results, or today when
// there are none; the empty test has to come first because lastKey needs an entry. The date is
// then moved to the first, so May 17 becomes May 1.
void JournalAnalyticsView::refreshCalendarMonth()
{
    if (!calendarMonthPinned)
        calendarMonth = dailyPnl.isEmpty() ? QDate::currentDate() : dailyPnl.lastKey();
    if (calendarMonth.isValid())
        calendarMonth = QDate(calendarMonth.year(), calendarMonth.month(), 1);
}

void JournalAnalyticsView::refreshLevels()
{
    const LevelsStore& store = LevelsStore::instance();
    // The closed trades travel to the worker as the store's list, shared, never copied here.
    const QList<JournalTrade> closed = TradeStore::instance().closedTrades();
    // Taken before either path, so a read still under way from an earlier call is outdated from
    // this point on.
    const int generation = ++levelsGeneration;
    if (!store.isDbBacked()) {
        // Held in memory: nothing to wait for.
        onLevelsRead(generation, levelsBoardFigures(store.scorecardRows(QString(), -1), closed,
                                                    [&](const QString& symbol) { return store.forSymbol(symbol); }));
        return;
    }
    // Stays set until a result of the newest generation arrives. The worker gets its path and
    // trades by value, since it runs after this method has returned.
    levelsPending = true;
    // After the levels the store has yet to write, so the board holds what the charts show.
    store.readAfterWrites(
        this, [path = liveJournalDbPath(), closed] { return readLevelsBoard(path, closed); },
        [this, generation](const LevelsBoardFigures& figures) {
            onLevelsRead(generation, figures);
            update();
        });
}

// An outdated result returns before it clears the pending flag, because a newer read is still to
// answer. The figures are replaced together, so the board never mixes two reads.
void JournalAnalyticsView::onLevelsRead(int generation, const LevelsBoardFigures& figures)
{
    if (generation != levelsGeneration)
        return;
    levelsPending = false;
    levelKindRows = figures.kindRows;
    levelSymbolRows = figures.symbolRows;
    levelReactions = figures.reactions;
    levelDecay = figures.decay;
    levelScorecard = figures.scorecard;
    levelTradeStats = figures.tradeStats;
}

// Reading the data here means that several filter changes between two paints cost a single
// refresh. It has to come before any drawing that uses the figures.
void JournalAnalyticsView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), uiPalette().appBackground);
    if (dirty)
        refreshData();
    // Rectangles of the previous paint are dropped, so a click cannot match something that is no
    // longer drawn.
    hits.clear();

    const QRect inner = rect().adjusted(4, 4, -4, -4);
    switch (board) {
    case 1:
        drawSetupEdgeBoard(painter, inner);
        return;
    case 2:
        drawLevelsBoard(painter, inner);
        return;
    case 3:
        drawExitEfficiencyBoard(painter, inner);
        return;
    case 4:
        drawRegimeBoard(painter, inner);
        return;
    case 5:
        drawFillQualityBoard(painter, inner);
        return;
    case 6:
        drawHeldToPlanBoard(painter, inner);
        return;
    default:
        break;
    }

    // The split leaves 4 pixels at the borders and between panels. At 860 by 540, a is int(848 *
    // 0.58) = 491 and b is int(528 * 0.47) = 248; the calendar then starts at 499 and is 357 wide,
    // ending 4 pixels before the right edge.
    const int W = width();
    const int H = height();
    const int a = int((W - 12) * 0.58);
    const int b = int((H - 12) * 0.47);
    drawEquityBoard(painter, QRect(4, 4, a, b));
    drawCalendarBoard(painter, QRect(a + 8, 4, W - a - 12, b));
    const QRect edges(4, b + 8, a, H - b - 12);
    // The second table takes the remainder, so an odd pixel is not lost: a width of 491 gives 243
    // and 244 with the gap of 4.
    const int e = (edges.width() - 4) / 2;
    drawEdgeTable(painter, QRect(edges.x(), edges.y(), e, edges.height()), QStringLiteral("EDGE — BY TAG"), tagStats, 0);
    drawEdgeTable(painter, QRect(edges.x() + e + 4, edges.y(), edges.width() - e - 4, edges.height()),
                  QStringLiteral("EDGE — BY SYMBOL"), symbolStats, 1);
    drawRDistribution(painter, QRect(a + 8, b + 8, W - a - 12, H - b - 12));
}

void JournalAnalyticsView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The first matching rectangle wins, so where two overlap the one added earlier gets the
    // click.
    const auto hit = std::find_if(hits.cbegin(), hits.cend(), [&](const HitRect& h) { return h.rect.contains(at); });
    if (hit == hits.cend()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click on the active column flips its direction; a click on another column selects it with
    // its own starting direction. With column 3 descending, clicking 3 makes it ascending, and
    // clicking 0 then sorts by name ascending.
    const auto toggleSort = [value = hit->value](int& column, bool& descending) {
        if (value == column) {
            descending = !descending;
            return;
        }
        column = value;
        // The name column starts ascending.
        descending = value != 0;
    };
    switch (hit->kind) {
    case kHitSeriesChip:
        toggleSeriesChip(hit->value);
        break;
    case kHitCalendarBack:
        // Pinning keeps the chosen month through later refreshes, which would otherwise jump back
        // to the last day with results.
        calendarMonth = calendarMonth.addMonths(-1);
        calendarMonthPinned = true;
        break;
    case kHitCalendarForward:
        calendarMonth = calendarMonth.addMonths(1);
        calendarMonthPinned = true;
        break;
    case kHitTagSort:
        toggleSort(tagSortColumn, tagSortDescending);
        break;
    case kHitSymbolSort:
        toggleSort(symbolSortColumn, symbolSortDescending);
        break;
    case kHitSetupSort:
        toggleSort(setupSortColumn, setupSortDescending);
        break;
    case kHitLevelKindSort:
        toggleSort(levelKindSortColumn, levelKindSortDescending);
        break;
    case kHitLevelSymbolSort:
        toggleSort(levelSymbolSortColumn, levelSymbolSortDescending);
        break;
    default:
        break;
    }
    // Repaints without setting the dirty flag, so sorting and switching curves reuse the figures
    // already read.
    update();
}

// The two special values are tested first, and whatever is left is taken as a tag id, so neither
// may equal a real tag's id. A tag switched on again goes to the end of the selection rather than
// back to its old place.
void JournalAnalyticsView::toggleSeriesChip(int value)
{
    if (value == kChipAll) {
        showAllCurve = !showAllCurve;
        return;
    }
    if (value == kChipExMistakes) {
        showExMistakesCurve = !showExMistakesCurve;
        return;
    }
    if (selectedTagIds.contains(value))
        selectedTagIds.removeAll(value);
    else
        selectedTagIds.append(value);
}

} // namespace veltrane
