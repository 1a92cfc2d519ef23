// The journal's analytics pane: seven boards painted over the closed round trips of the
// journal window's filter. The statistics are cached in members and rebuilt at the first
// paint after the filter changed; clicks and resizes repaint from the caches. The window
// hands in the filter and picks the board; the view listens to no store signal.
#pragma once

#include "journal/ExitEfficiency.h"
#include "journal/FillQuality.h"
#include "journal/JournalRecords.h"
#include "journal/JournalStats.h"
#include "journal/LevelScoreRow.h"
#include "journal/PlanReplay.h"
#include "marketdata/LevelExpectancy.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace veltrane {

// One live fill to grade against the recorded book around it.
struct BookItem {
    int64_t tradeId = 0;
    JournalFill fill;
    QString symbol;
    QString root; // empty: the symbol has no recorded book
    QString key;  // "<trade>:<e|x>:<index>:<fill ms>"
    double tickSize = 0.0;
    double pointValue = 0.0;
    bool topAnswered = false;
    bool placementKnown = false;
    bool placementAnswered = true;
    int64_t placementMs = 0;
    bool placementIssued = false;
    // The grade was cached before this fetch: its queue was measured then or never will be.
    bool cachedAtStart = false;
};

// One bracketed live trade to hold to its plan on the recorded minute bars.
struct BarItem {
    JournalTrade trade;
    QString key; // "<trade>:<open ms>:<target>:<stop>"
    bool answered = false;
};

// Whether a journal trade was traded live: not on a blank, sim or replay account, not an
// assistant paper trade, and with no simulated entry leg.
bool isLiveJournalTrade(const JournalTrade& trade);

// The recorded order events from `fromMs` to `toMs` of every symbol, handed to `ready` on
// the GUI thread while `context` lives. The loader reads the session files off that thread.
using SessionEventsReady = std::function<void(QList<RecordedOrderEvent>)>;
using SessionEventsLoader =
    std::function<void(int64_t fromMs, int64_t toMs, QObject* context, SessionEventsReady ready)>;

namespace analytics {
// The backend paths of the two recorded-data fetches; empty when a value holds a control byte.
QString depthPath(const QString& root, int64_t fromMs, int64_t toMs, int levels);
QString minuteBarsPath(const QString& symbol, int64_t fromS, int64_t toS);
} // namespace analytics

// The analytics' own text helpers (another area has a signedMoneyText of its own).
namespace analytics {

// "+" and the compact money text above 0, the compact text alone otherwise.
QString signedMoneyText(double v);
// Whole dollars with digit grouping ("+$1,234", "-$87", "$0"); the compact form from 100,000.
QString signedDollarsText(double v);
// "+1.50R", "-0.75R", "0.00R"; "—" for NaN.
QString rMultipleText(double r);
// The ids of the Mistake-kind tags.
QSet<int32_t> mistakeTagIds(const QList<JournalTag>& tags);

} // namespace analytics

// A click target registered while painting.
struct HitRect {
    QRect rect;
    int kind = 0;
    int value = 0;
};

struct LevelsBoardFigures;

class JournalAnalyticsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoardCount = 7;
    // Hit kinds.
    static constexpr int kHitSeriesChip = 0;
    static constexpr int kHitCalendarBack = 1;
    static constexpr int kHitCalendarForward = 2;
    static constexpr int kHitTagSort = 3;
    static constexpr int kHitSymbolSort = 4;
    static constexpr int kHitSetupSort = 5;
    static constexpr int kHitLevelKindSort = 6;
    static constexpr int kHitLevelSymbolSort = 7;
    // Chip values that are not tag ids.
    static constexpr int kChipAll = -1;
    static constexpr int kChipExMistakes = -2;
    static constexpr int kMaxChipTags = 8;

    explicit JournalAnalyticsView(QWidget* parent = nullptr);
    ~JournalAnalyticsView() override;

    // Every call invalidates, whether the filter changed or not.
    void setFilter(const TradeFilter& newFilter, const QString& newScopeLabel);
    // An index outside 0..6 shows the overview.
    void setBoard(int index);

    // Without a loader no placement is known and no queue is measured.
    void setSessionEventsLoader(SessionEventsLoader loader);
    // Both recorded-data fetches issue nothing; replies come in through the ingest calls.
    void disableFetching();

    // The recorded book around live fills (board 5).
    int bookItemCount();
    void pumpBookRequests();
    void requestPlacementBook(int index);
    void ingestTopOfBook(int generation, int index, const QByteArray& body);
    void ingestBookWindow(int generation, int index, const QByteArray& body);
    void rebuildBookSummary();
    // The placement events of the current generation, matched against its items.
    void applySessionEvents(int generation, const QList<RecordedOrderEvent>& events);
    // The recorded minute bars after bracketed entries (board 6).
    int barItemCount();
    void pumpBarRequests();
    void ingestBars(int generation, int index, const QByteArray& body);
    void rebuildPlanOutcomes();

    // Per-item probes; an index out of range gives 0, empty or false.
    int64_t planTime(int index) const;
    int64_t fillJobTime(int index) const;
    int64_t fillJobPlacedTime(int index) const;
    QString fillJobBookKey(int index) const;
    bool fillJobHasLoggedLimit(int index) const;
    // Hand a body to the current generation's item, as its answer.
    void ingestTopOfBookNow(int index, const QByteArray& body) { ingestTopOfBook(bookGeneration, index, body); }
    void ingestBookWindowNow(int index, const QByteArray& body) { ingestBookWindow(bookGeneration, index, body); }
    void ingestBarsNow(int index, const QByteArray& body) { ingestBars(barGeneration, index, body); }

    // -- state, read by the boards while they paint --
    QList<BookItem> bookItems;
    QList<BarItem> barItems;
    QHash<QString, FillQuality> bookCache;
    int bookNextIndex = 0;
    int bookInFlight = 0;
    int bookGeneration = 0;
    int bookFailures = 0;
    bool bookPending = true;
    bool bookRequestsOff = false;
    FillQualitySummary bookSummary;
    QHash<QString, PlanReplay> barCache;
    QList<PlanReplay> planOutcomes;
    PlanReplaySummary planSummary;
    int barNextIndex = 0;
    int barInFlight = 0;
    int barGeneration = 0;
    int barFailures = 0;
    bool barPending = true;
    bool barRequestsOff = false;
    TradeFilter filter;
    QString scopeLabel;
    bool dirty = true;
    EquityCurves equity;
    QList<int32_t> chipTagIds;
    QList<int32_t> selectedTagIds;
    bool showAllCurve = true;
    bool showExMistakesCurve = true;
    bool chipsInitialised = false;
    QList<double> exMistakesCurve;
    double mistakesNet = 0.0;
    int mistakesCount = 0;
    QMap<QDate, DayPnl> dailyPnl;
    QList<JournalStatsRow> tagStats;
    QList<JournalStatsRow> symbolStats;
    QList<JournalStatsRow> setupStats;
    QList<GammaRegimeStats> regimeStats;
    int board = 0;
    RMultipleHistogram rHistogram;
    PerformanceStats performance;
    ExitEfficiency exitStats;
    QDate calendarMonth;
    bool calendarMonthPinned = false;
    int tagSortColumn = 3;
    bool tagSortDescending = true;
    int symbolSortColumn = 3;
    bool symbolSortDescending = true;
    int setupSortColumn = 1;
    bool setupSortDescending = true;
    QList<LevelScoreRow> levelKindRows;
    QList<LevelScoreRow> levelSymbolRows;
    ReactionDistribution levelReactions;
    QList<LevelDecayBand> levelDecay;
    LevelArchetypePick levelScorecard;
    LevelTradeStats levelTradeStats;
    // The levels board's figures are read on a pool thread; an answer counts only while it
    // is the last one asked for.
    int levelsGeneration = 0;
    bool levelsPending = false;
    int levelKindSortColumn = 2;
    bool levelKindSortDescending = true;
    int levelSymbolSortColumn = 2;
    bool levelSymbolSortDescending = true;
    QList<HitRect> hits;
    // Whether the session events of the current book generation have been matched.
    bool bookEventsApplied = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshData();
    void refreshMistakesSplit();
    void refreshCalendarMonth();
    void refreshLevels();
    void onLevelsRead(int generation, const LevelsBoardFigures& figures);
    void startBookFetch();
    void startBarFetch();
    void toggleSeriesChip(int value);

    // The chart's "MMM d" labels, one per point, kept until the curves or the language change.
    const std::vector<QString>& equityXLabels();
    void drawEquityBoard(QPainter& painter, const QRect& rect);
    void drawMistakesLine(QPainter& painter, const QRect& rect) const;
    // Draws the chip row at y; the chips' hit rects go to `hits`.
    void drawSeriesChips(QPainter& painter, const QRect& rect, int y);
    void drawCalendarBoard(QPainter& painter, const QRect& rect);
    void drawEdgeTable(QPainter& painter, const QRect& rect, const QString& title, const QList<JournalStatsRow>& rows,
                       int tableKind);
    void drawRDistribution(QPainter& painter, const QRect& rect);
    void drawSetupEdgeBoard(QPainter& painter, const QRect& rect);
    void drawLevelsBoard(QPainter& painter, const QRect& rect);
    // One sortable levels table; returns the y under its last line.
    int drawLevelTable(QPainter& painter, const QRect& rect, const QString& title, const QList<LevelScoreRow>& rows,
                       bool byKind, int sortColumn, bool descending, int hitKind);
    void drawReactionSizes(QPainter& painter, const QRect& rect);
    void drawLevelDecay(QPainter& painter, const QRect& rect);
    void drawExitEfficiencyBoard(QPainter& painter, const QRect& rect);
    void drawGivebackChart(QPainter& painter, const QRect& rect);
    void drawRealizedVsPeak(QPainter& painter, const QRect& rect);
    void drawRegimeBoard(QPainter& painter, const QRect& rect);
    void drawFillQualityBoard(QPainter& painter, const QRect& rect);
    void drawHeldToPlanBoard(QPainter& painter, const QRect& rect);

    void issueTopOfBook(int index);
    void issueBars(int index);
    SessionEventsLoader sessionEventsLoader_;

    std::vector<QString> equityXLabels_;
    QString equityXLabelsLanguage_;
    // The equity chart strokes thousands of smoothed points; it is kept as an image and
    // drawn again until its data, series, size, theme or language change.
    quint64 equityDataGeneration_ = 0;
    QImage equityChartImage_;
    QString equityChartKey_;
};

} // namespace veltrane
