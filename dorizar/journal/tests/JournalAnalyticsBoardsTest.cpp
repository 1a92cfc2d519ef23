// The analytics boards: the sort orders and texts they share, and offscreen renders of
// the P&L calendar, the edge tables, the R panel, the dealer-regime, levels and exit
// boards checked for what each must show. Widget cases run in child processes with a
// journal.db of their own.
#include "journal/JournalAnalyticsBoards.h"
#include "journal/JournalAnalyticsView.h"

#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include "ChildTestProcess.h"
#include "JournalTestSupport.h"
#include "LevelsStoreTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace veltrane {
namespace {

constexpr const char* kBoardsChildVar = "VELTRANE_TEST_ANALYTICS_BOARDS_CHILD";
const double kBoardsNaN = std::numeric_limits<double>::quiet_NaN();
const double kBoardsInf = std::numeric_limits<double>::infinity();

JournalStatsRow boardsEdgeRow(const char* label, int trades, double winRate, double net)
{
    JournalStatsRow row;
    row.label = QString::fromUtf8(label);
    row.trades = trades;
    row.winRatePct = winRate;
    row.netPnl = net;
    return row;
}

QStringList boardsEdgeLabels(const QList<JournalStatsRow>& rows)
{
    QStringList labels;
    for (const JournalStatsRow& row : rows)
        labels.append(row.label);
    return labels;
}

// --- shared pieces: pure, in this process ---

// The labels of the rows after sorting by a column in a direction.
struct BoardsSortCase {
    const char* name;
    int column;
    bool descending;
    QStringList order;
};

TEST(JournalAnalyticsBoards, EdgeRowsSortStablyWithNaNLast)
{
    // In the store's order: trades descending.
    const QList<JournalStatsRow> stored = {boardsEdgeRow("b", 9, 40, 10), boardsEdgeRow("scratch", 8, kBoardsNaN, 0),
                                           boardsEdgeRow("a", 7, 60, -5), boardsEdgeRow("c", 6, 40, 30)};
    const BoardsSortCase cases[] = {
        {"win rate descending, NaN last, ties keep the store's order", 2, true, {"a", "b", "c", "scratch"}},
        {"win rate ascending, NaN still last", 2, false, {"b", "c", "a", "scratch"}},
        {"net ascending", 3, false, {"a", "scratch", "b", "c"}},
        {"names ascending", 0, false, {"a", "b", "c", "scratch"}},
        {"names descending", 0, true, {"scratch", "c", "b", "a"}},
        {"an unknown column keeps the order", 12, true, {"b", "scratch", "a", "c"}},
    };
    for (const BoardsSortCase& c : cases) {
        QList<JournalStatsRow> rows = stored;
        analytics::sortEdgeRows(rows, c.column, c.descending);
        EXPECT_EQ(boardsEdgeLabels(rows), c.order) << c.name;
    }

    QList<JournalStatsRow> factors = stored;
    factors[0].profitFactor = 1.5;
    factors[2].profitFactor = kBoardsInf;
    analytics::sortEdgeRows(factors, 5, true);
    EXPECT_EQ(boardsEdgeLabels(factors).mid(0, 2), (QStringList{"a", "b"})) << "an infinite factor sorts first";
}

TEST(JournalAnalyticsBoards, LevelRowsBreakTiesByTouchesAndSortNaNAsLowest)
{
    const auto row = [](const char* label, int touches, double respect) {
        LevelScoreRow r;
        r.label = QString::fromUtf8(label);
        r.totalTouches = touches;
        r.respectRate = respect;
        return r;
    };
    const QList<LevelScoreRow> stored = {row("es", 3, 50), row("ES", 2, kBoardsNaN), row("NQ", 9, 50), row("CL", 1, 80)};
    const BoardsSortCase cases[] = {
        {"respect descending, ties by touches, NaN last", 3, true, {"CL", "NQ", "es", "ES"}},
        {"respect ascending, NaN first, ties still by touches", 3, false, {"ES", "NQ", "es", "CL"}},
        {"symbols ascending by code unit", 0, false, {"CL", "ES", "NQ", "es"}},
    };
    for (const BoardsSortCase& c : cases) {
        QList<LevelScoreRow> rows = stored;
        analytics::sortLevelRows(rows, c.column, c.descending, false);
        QStringList labels;
        for (const LevelScoreRow& r : rows)
            labels.append(r.label);
        EXPECT_EQ(labels, c.order) << c.name;
    }

    QList<LevelScoreRow> kinds = {row("", 1, 0), row("", 1, 0), row("", 1, 0)};
    kinds[0].key = 2;
    kinds[1].key = 10;
    kinds[2].key = 1;
    analytics::sortLevelRows(kinds, 0, false, true);
    EXPECT_EQ(kinds[0].key, 1);
    EXPECT_EQ(kinds[1].key, 10) << "kinds compare as decimal text";
    EXPECT_EQ(kinds[2].key, 2);
}

TEST(JournalAnalyticsBoards, PercentAndKindTexts)
{
    EXPECT_EQ(analytics::percentText(66.7), QStringLiteral("67%"));
    EXPECT_EQ(analytics::percentText(0.0), QStringLiteral("0%"));
    EXPECT_EQ(analytics::percentText(kBoardsNaN), QString::fromUtf8("\u2014"));
    EXPECT_EQ(analytics::levelKindLabel(1), QStringLiteral("ZONE"));
    EXPECT_EQ(analytics::levelKindLabel(7), QString::fromUtf8("\u2014"));
}

// --- renders: each case in a child of its own ---

// Constructed before the fixture's view, which needs the application.
struct JournalAnalyticsBoardsApp {
    JournalAnalyticsBoardsApp() { testing_support::journalApp(); }
};

class JournalAnalyticsBoardsChild : public ::testing::Test, private JournalAnalyticsBoardsApp {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kBoardsChildVar))
            GTEST_SKIP() << "runs in a child process";
        store = &testing_support::journalTestStore();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        view.resize(860, 540);
        view.grab(); // the first refresh, so that members set below are painted as they are
    }
    // The levels board reads on the pool: nothing of it may outlive the case's connections.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // One ES contract bought and sold on `account`, closing at 15:00 local time of `day`.
    void closeOn(const QDate& day, double net, double entry = 5000.0, const QString& account = QStringLiteral("MANUAL"))
    {
        // Two minutes apart, so that no two round trips overlap.
        const int64_t closeMs = QDateTime(day, QTime(15, 0)).toMSecsSinceEpoch() + ++trades * 120000;
        const QString symbol = QStringLiteral("ES");
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, entry, 0.0, QString(), 0.0, account,
                                      closeMs - 60000, QString(), QString(), 1, QString()));
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("SELL"), 1, entry + net / 50.0, 0.0, QString(), 0.0,
                                      account, closeMs, QString(), QString(), 1, QString()));
        // In the book once it is stored.
        store->flushWrites();
    }

    // Whether `region` of the view shows exactly what `draw` paints over `fill`.
    bool shows(const QRect& region, const QColor& fill, const std::function<void(QPainter&)>& draw)
    {
        const QImage shot = view.grab().toImage();
        QImage expected = shot.copy();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setFont(view.font());
            painter.fillRect(region, fill);
            draw(painter);
        }
        return shot.copy(region) == expected.copy(region);
    }
    bool showsText(const QRect& rect, const QColor& fill, double points, bool bold, const QColor& colour, int flags,
                   const QString& text)
    {
        return shows(rect, fill, [&](QPainter& p) {
            p.setFont(analytics::boardFont(p, points, bold));
            p.setPen(colour);
            p.drawText(rect, flags, text);
        });
    }
    bool showsEmptyState(const QRect& rect, const char* text)
    {
        return shows(rect, uiPalette().appBackground,
                     [&](QPainter& p) { dense::drawEmptyState(p, rect, QString::fromUtf8(text)); });
    }
    bool showsTile(const QRect& cell, const char* caption, const QString& value, const QColor& colour)
    {
        return shows(cell, uiPalette().appBackground,
                     [&](QPainter& p) { dense::drawKpiTile(p, cell, QString::fromUtf8(caption), value, colour); });
    }
    // The top of the footnote band the board draws over `rect`.
    int footTop(const QRect& rect, const QString& caption, const std::vector<dense::LegendItem>& items = {})
    {
        QImage scratch(view.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&scratch);
        painter.setFont(view.font());
        return dense::drawLegendFooter(painter, QRect(rect.x() + 2, rect.y(), rect.width() - 4, rect.height()), caption,
                                       items, true);
    }
    QColor pixel(int x, int y) { return view.grab().toImage().pixelColor(x, y); }
    static QColor over(const QColor& base, QColor tint, int alpha)
    {
        QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
        one.fill(base);
        tint.setAlpha(alpha);
        QPainter(&one).fillRect(QRect(0, 0, 1, 1), tint);
        return one.pixelColor(0, 0);
    }
    QList<HitRect> hitsOf(int kind) const
    {
        QList<HitRect> found;
        for (const HitRect& hit : view.hits) {
            if (hit.kind == kind)
                found.append(hit);
        }
        return found;
    }
    void click(const QRect& rect) { QTest::mouseClick(&view, Qt::LeftButton, {}, rect.center()); }

    TradeStore* store = nullptr;
    JournalAnalyticsView view;
    int trades = 0;
    const QRect inner{4, 4, 852, 532};
};

TEST_F(JournalAnalyticsBoardsChild, CalendarTintsTheDaysAndTotalsWeeksAndMonth)
{
    closeOn(QDate(2026, 3, 9), 200.0);
    closeOn(QDate(2026, 3, 10), 100.0);
    closeOn(QDate(2026, 3, 15), -30.0); // a Sunday: no cell, but in W3 and the month
    view.setFilter({}, QString());
    view.grab();
    ASSERT_EQ(view.calendarMonth, QDate(2026, 3, 1));

    const UiPalette& palette = uiPalette();
    // The top-right quadrant at 860 x 540, and the grid's geometry in it.
    const QRect board(499, 4, 357, 248);
    const int titleTop = 19;
    const int dayWidth = 56;
    const int weekX = board.x() + 5 * dayWidth + 14;
    const auto cell = [&](int column, int row, int height) {
        return QRect(board.x() + 4 + column * (dayWidth + 2), titleTop + 29 + row * (height + 2), dayWidth, height);
    };
    // March 2026 starts on a Sunday: six rows of 31 px.
    const QRect monday9 = cell(0, 2, 31);
    const QRect tuesday10 = cell(1, 2, 31);
    EXPECT_EQ(pixel(monday9.x() + 1, monday9.bottom() - 1), over(palette.panelBackground, palette.positive, 125))
        << "the largest day";
    EXPECT_EQ(pixel(tuesday10.x() + 1, tuesday10.bottom() - 1), over(palette.panelBackground, palette.positive, 82))
        << "half the largest";
    EXPECT_EQ(pixel(cell(4, 0, 31).x() + 1, cell(4, 0, 31).y() + 1), palette.appBackground)
        << "February's Friday is blank";
    EXPECT_EQ(pixel(cell(2, 2, 31).x() + 1, cell(2, 2, 31).bottom() - 1), palette.panelBackground) << "a day without trades";

    QRect amount = tuesday10;
    EXPECT_TRUE(shows(amount, palette.panelBackground, [&](QPainter& p) {
        p.fillRect(amount, over(palette.panelBackground, palette.positive, 82));
        p.setPen(palette.textMuted);
        p.setFont(analytics::boardFont(p, 7));
        p.drawText(amount.adjusted(3, 1, -2, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("10"));
        p.drawText(amount.adjusted(0, 0, -3, -1), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("1 TRD"));
        p.setPen(palette.textPrimary);
        p.setFont(analytics::boardFont(p, 8, true));
        p.drawText(amount, Qt::AlignCenter, QStringLiteral("+$100"));
    }));
    const QRect week3(weekX, cell(0, 2, 31).y(), 57, 31);
    EXPECT_TRUE(shows(week3, palette.panelBackground, [&](QPainter& p) {
        p.setFont(analytics::boardFont(p, 7));
        p.setPen(palette.textDim);
        p.drawText(week3.adjusted(3, 1, -2, 0), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("W3"));
        p.setPen(palette.textMuted);
        p.drawText(week3.adjusted(0, 0, -3, -1), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("3 TRD"));
        p.setFont(analytics::boardFont(p, 8, true));
        p.setPen(palette.positive);
        p.drawText(week3, Qt::AlignCenter, QStringLiteral("+$270"));
    })) << "the Sunday counts in its week";
    // Right of the month title's box, up to the total's right edge.
    const QRect total(board.x() + 42 + board.width() / 2, titleTop, board.width() - 46 - board.width() / 2, 16);
    EXPECT_TRUE(showsText(total, palette.appBackground, 8, true,
                          palette.positive, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("+$270 · 3 TRD")));

    const QList<HitRect> back = hitsOf(JournalAnalyticsView::kHitCalendarBack);
    const QList<HitRect> forward = hitsOf(JournalAnalyticsView::kHitCalendarForward);
    ASSERT_EQ(back.size(), 1);
    ASSERT_EQ(forward.size(), 1);
    EXPECT_EQ(back.front().rect, QRect(board.x() + 4, titleTop, 16, 16));
    EXPECT_EQ(forward.front().rect, QRect(board.x() + 21, titleTop, 16, 16));

    // February 2027 starts on a Monday and has 28 days: four rows of 48 px.
    view.calendarMonth = QDate(2027, 2, 1);
    view.calendarMonthPinned = true;
    const QRect lastRow = cell(0, 3, 48);
    EXPECT_EQ(pixel(lastRow.x() + 1, lastRow.bottom()), palette.panelBackground);
    EXPECT_EQ(pixel(lastRow.x() + 1, lastRow.bottom() + 2), palette.appBackground) << "no fifth row";

    click(back.front().rect);
    EXPECT_EQ(view.calendarMonth, QDate(2027, 1, 1));
    EXPECT_TRUE(showsText(total, palette.appBackground, 8, true, palette.textDim, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("NO TRADES")));
}

TEST_F(JournalAnalyticsBoardsChild, EdgeTablesSortByTheirHeadersAndCountTheRowsLeftOut)
{
    QList<JournalStatsRow> symbols;
    for (int i = 0; i < 20; ++i)
        symbols.append(boardsEdgeRow(QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(), 20 - i,
                                     50, i * 10.0));
    view.symbolStats = symbols;
    view.grab();

    // At 860 px each table is 243 px wide: six columns.
    const QList<HitRect> headers = hitsOf(JournalAnalyticsView::kHitSymbolSort);
    ASSERT_EQ(headers.size(), 6);
    QList<int> ids;
    for (const HitRect& hit : headers)
        ids.append(hit.value);
    EXPECT_EQ(ids, (QList<int>{0, 1, 2, 3, 4, 5}));
    const UiPalette& palette = uiPalette();
    const QRect netHeader = headers[3].rect;
    EXPECT_TRUE(showsText(netHeader, palette.appBackground, 7, false, palette.accent,
                          Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("NET v")));
    EXPECT_EQ(hitsOf(JournalAnalyticsView::kHitTagSort).size(), 0) << "an empty table has no headers";

    // The symbol table: x 251, y 256, 244 x 280; 16 rows fit, 4 are left out.
    const QRect table(251, 256, 244, 280);
    const int top = table.y() + 15;
    const QRect firstName(table.x() + 4, top + 14, headers[0].rect.width() - 4, 15);
    const auto firstRowShows = [&](const char* name) {
        return shows(firstName, palette.appBackground, [&](QPainter& p) {
            dense::paintRowBackground(p, QRect(table.x(), top + 14, table.width(), 15), 0, 0.0, 0);
            p.setFont(analytics::boardFont(p, 8));
            p.setPen(palette.textSecondary);
            p.drawText(firstName, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(name));
        });
    };
    EXPECT_TRUE(firstRowShows("S19")) << "net descending";
    EXPECT_TRUE(showsText(QRect(table.x() + 4, top + 14 + 16 * 15, table.width() - 8, 12), palette.appBackground, 7,
                          false, palette.textDim, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+4 MORE")));

    click(netHeader);
    EXPECT_FALSE(view.symbolSortDescending);
    EXPECT_TRUE(firstRowShows("S00")) << "net ascending";
    click(hitsOf(JournalAnalyticsView::kHitSymbolSort)[0].rect);
    EXPECT_EQ(view.symbolSortColumn, 0);
    EXPECT_FALSE(view.symbolSortDescending) << "names start ascending";

    view.resize(1800, 540);
    view.grab();
    EXPECT_EQ(hitsOf(JournalAnalyticsView::kHitSymbolSort).size(), 8) << "wide enough for MAX+ and MAX-";
    EXPECT_TRUE(showsEmptyState(QRect(4, 256 + 15, (int((1800 - 12) * 0.58) - 4) / 2, 280 - 16),
                                "no closed trades in range"));
}

TEST_F(JournalAnalyticsBoardsChild, SetupBoardDashesThinSetups)
{
    JournalStatsRow thin = boardsEdgeRow("Opening drive", 4, 75, 120);
    JournalStatsRow sampled = boardsEdgeRow("Fade", 5, 60, -40);
    view.setupStats = {sampled, thin};
    view.setBoard(1);
    view.grab();

    const QList<HitRect> headers = hitsOf(JournalAnalyticsView::kHitSetupSort);
    ASSERT_EQ(headers.size(), 8);
    EXPECT_EQ(headers[6].value, 8);
    EXPECT_EQ(headers[7].value, 9);
    const UiPalette& palette = uiPalette();
    const int top = inner.y() + 15;
    const auto cellShows = [&](int row, int column, const QColor& colour, const QString& text) {
        const QRect cell(headers[column].rect.x(), top + 14 + row * 15, headers[column].rect.width() - 4, 15);
        return shows(cell, palette.appBackground, [&](QPainter& p) {
            dense::paintRowBackground(p, QRect(inner.x(), cell.y(), inner.width(), 15), row, 0.0, 0);
            p.setFont(analytics::boardFont(p, 8));
            p.setPen(colour);
            p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, text);
        });
    };
    // Trades descending: the five-trade setup first.
    EXPECT_TRUE(cellShows(0, 2, palette.positive, QStringLiteral("60%")));
    EXPECT_TRUE(cellShows(1, 2, palette.textDim, QString::fromUtf8("\u2014"))) << "four trades";
    EXPECT_TRUE(cellShows(1, 3, palette.positive, QStringLiteral("+$120"))) << "NET stays";
    EXPECT_TRUE(cellShows(1, 1, palette.textMuted, QStringLiteral("4")));

    view.setupStats.clear();
    const int foot = footTop(inner, QStringLiteral("YOUR setups · YOUR fills · n<5 = dashes · an audit, not a signal"));
    const QRect area(inner.x(), inner.y(), inner.width(), foot - inner.y() - 4);
    EXPECT_TRUE(showsEmptyState(QRect(area.x(), top, area.width(), area.bottom() - top),
                                "no trades linked to a playbook setup yet"));
}

TEST_F(JournalAnalyticsBoardsChild, RPanelShowsTilesBarsAndTheNoRState)
{
    view.performance.summary.trades = 6;
    view.performance.summary.winners = 3;
    view.performance.summary.losers = 1;
    view.performance.noStop = 2;
    const UiPalette& palette = uiPalette();
    // The bottom-right quadrant at 860 x 540.
    const QRect panel(499, 256, 357, 280);
    const int top = panel.y() + 15;
    const std::vector<QRect> cells = dense::gridCells(QRect(panel.x(), top, panel.width(), 96), 2, 3, 2, 3);
    EXPECT_TRUE(showsTile(cells[1], "WIN %", QStringLiteral("75.0%"), palette.textPrimary));
    EXPECT_TRUE(showsTile(cells[0], "EXPECTANCY", QString::fromUtf8("\u2014"), palette.textMuted));
    const int foot = footTop(panel, QStringLiteral("R = NET P&L ÷ BRACKET RISK · 2 NO-R EXCLUDED"));
    const QRect area(panel.x() + 6, top + 100, panel.width() - 12, foot - (top + 100) - 14);
    EXPECT_TRUE(showsEmptyState(area, "no R data — bracket stops define risk"));

    view.rHistogram.bins = {0, 0, 0, 1, 20, 0, 0, 0};
    const QImage shot = view.grab().toImage();
    const int barW = (area.width() - 28) / 8;
    const int plotH = area.height() - 21;
    // Two pixels inside each bar's left edge: clear of its outline and of its count.
    const int tall = area.x() + 4 * (barW + 4) + 2;
    EXPECT_EQ(shot.pixelColor(tall, area.y() + 10 + plotH / 2), over(palette.appBackground, palette.positive, 130));
    const int small = area.x() + 3 * (barW + 4) + 2;
    const int smallH = std::max(plotH / 20, 2);
    EXPECT_EQ(shot.pixelColor(small, area.y() + 10 + plotH - smallH / 2 - 1),
              over(palette.appBackground, palette.negative, 130));
    EXPECT_EQ(shot.pixelColor(small, area.y() + 10 + plotH - smallH - 3), palette.appBackground) << "only its count's height";
    EXPECT_EQ(shot.pixelColor(area.x() + 2, area.y() + 10 + plotH - 2), palette.appBackground) << "no bar for 0";
}

TEST_F(JournalAnalyticsBoardsChild, RegimeBoardDashesThinRegimesAndCountsTheReadings)
{
    QList<GammaRegimeStats> rows(3);
    const char* const labels[] = {"POSITIVE GAMMA", "NEGATIVE GAMMA", "NO REGIME CAPTURED"};
    for (int i = 0; i < 3; ++i) {
        rows[i].regime = i;
        rows[i].stats.label = QString::fromUtf8(labels[i]);
    }
    rows[0].stats = boardsEdgeRow("POSITIVE GAMMA", 5, 60, 250);
    rows[0].zeroDteSamples = 2;
    rows[0].zeroDteMean = 40.0;
    rows[0].wallSamples = 3;
    rows[0].wallDistMedian = 6.0;
    rows[2].stats = boardsEdgeRow("NO REGIME CAPTURED", 3, 100, 90);
    view.regimeStats = rows;
    view.setBoard(4);
    view.grab();

    const UiPalette& palette = uiPalette();
    const int foot = footTop(inner, QString::fromUtf8("regime frozen AT ENTRY · never re-derived from today's book · n<5 = dashes"));
    const QRect area(inner.x(), inner.y(), inner.width(), foot - inner.y() - 4);
    const int top = area.y() + 15;
    // REGIME takes what the fixed columns leave; 0DTE starts after TRD..PF.
    const int regimeWidth = area.width() - 352 - 8;
    const int zeroDteX = area.x() + 4 + regimeWidth + 34 + 42 + 62 + 50 + 38;
    const auto cellShows = [&](int row, int x, int width, const QColor& colour, const QString& text) {
        const QRect cell(x, top + 14 + row * 17, width - 4, 17);
        return shows(cell, palette.appBackground, [&](QPainter& p) {
            dense::paintRowBackground(p, QRect(area.x(), cell.y(), area.width(), 17), row, 0.0, 0);
            p.setFont(analytics::boardFont(p, 9));
            p.setPen(colour);
            p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, text);
        });
    };
    EXPECT_TRUE(cellShows(0, zeroDteX, 52, palette.textSecondary, QStringLiteral("40%")));
    EXPECT_TRUE(cellShows(0, zeroDteX + 52, 74, palette.textSecondary, QStringLiteral("6.0")));
    EXPECT_TRUE(cellShows(1, area.x() + 4 + regimeWidth, 34, palette.textDim, QStringLiteral("0"))) << "no trades";
    EXPECT_TRUE(cellShows(2, zeroDteX, 52, palette.textDim, QString::fromUtf8("\u2014"))) << "three trades";
    EXPECT_TRUE(showsText(QRect(area.x() + 4, top + 14 + 3 * 17, area.width() - 8, 13), palette.appBackground, 8, false,
                          palette.textDim, Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromUtf8("readings — POSITIVE GAMMA: 2 0DTE · 3 wall   NO REGIME CAPTURED: 0 0DTE · 0 wall")));

    for (GammaRegimeStats& row : view.regimeStats)
        row.stats.trades = 0;
    EXPECT_TRUE(showsEmptyState(QRect(area.x(), top, area.width(), area.bottom() - top), "no closed trades in range"));
}

TEST_F(JournalAnalyticsBoardsChild, LevelsBoardGradesTheStoreAndTheTradesEnteredAtLevels)
{
    LevelsStore& levels = testing_support::levelsTestStore();
    ASSERT_TRUE(levels.isDbBacked());
    view.setBoard(2);
    view.grab();
    const UiPalette& palette = uiPalette();
    const int y0 = inner.y() + 16;
    EXPECT_TRUE(showsEmptyState(QRect(inner.x(), y0, inner.width(), inner.bottom() - y0), "reading the levels…"));
    QTRY_VERIFY_WITH_TIMEOUT(!view.levelsPending, 10000);
    EXPECT_TRUE(showsEmptyState(QRect(inner.x(), y0, inner.width(), inner.bottom() - y0),
                                "draw + score some levels first — this board grades them honestly"));

    LevelObject zone = testing_support::levelAt(QStringLiteral("ES"), 5000.0);
    zone.kind = LevelObject::kZone;
    zone.price2 = 5010.0;
    const int64_t zoneId = levels.upsert(zone);
    ASSERT_GT(zoneId, 0);
    ASSERT_GT(levels.upsert(testing_support::levelAt(QStringLiteral("ES"), 4900.0)), 0); // never touched
    const int64_t created = levels.byId(zoneId).created_ms;
    for (int i = 0; i < 6; ++i) {
        LevelTouchRow touch = testing_support::touchAt(created + 1000 + i, i < 4 ? LevelTouchKind::Respected
                                                                                  : LevelTouchKind::Broken);
        touch.reactionTicks = 3.0;
        ASSERT_TRUE(levels.recordTouch(zoneId, QStringLiteral("ES"), touch));
    }
    // Entered 3 ticks from each zone edge, a fraction beyond, at the untouched level, and on SIM.
    const QDate day(2026, 3, 9);
    closeOn(day, 50.0, 5000.75);
    closeOn(day, -20.0, 5009.25);
    closeOn(day, 10.0, 5000.80);
    closeOn(day, 10.0, 4900.0);
    closeOn(day, 40.0, 5000.0, QStringLiteral("SIM"));

    view.setBoard(0);
    const int64_t readsBefore = levels.connectionReads();
    view.setBoard(2);
    view.grab();
    EXPECT_TRUE(view.levelsPending) << "the levels are read on a worker";
    QTRY_VERIFY_WITH_TIMEOUT(!view.levelsPending, 10000);
    EXPECT_EQ(levels.connectionReads(), readsBefore) << "nothing read on the GUI thread's connection";
    view.grab();
    EXPECT_EQ(view.levelTradeStats.count, 2);
    EXPECT_NEAR(view.levelTradeStats.sumNet, 30.0, 1e-6);
    ASSERT_EQ(view.levelKindRows.size(), 2);

    const std::vector<QRect> cells = dense::gridCells(QRect(inner.x(), y0, inner.width(), 50), 1, 5, 2, 3);
    EXPECT_TRUE(showsTile(cells[0], "BEST LEVEL TYPE", QStringLiteral("ZONE 67%"), palette.accent));
    EXPECT_TRUE(showsTile(cells[1], "RESPECT RATE", QStringLiteral("67%"), palette.accent));
    EXPECT_TRUE(showsTile(cells[2], "TOTAL LEVELS", QStringLiteral("2"), palette.textPrimary));
    EXPECT_TRUE(showsTile(cells[4], "EXPECTANCY AT LEVELS", QStringLiteral("— · n=2"), palette.textMuted));

    const QList<HitRect> byKind = hitsOf(JournalAnalyticsView::kHitLevelKindSort);
    ASSERT_EQ(byKind.size(), 6);
    EXPECT_EQ(hitsOf(JournalAnalyticsView::kHitLevelSymbolSort).size(), 6);
    EXPECT_TRUE(showsText(byKind[2].rect, palette.appBackground, 7, false, palette.accent,
                          Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("TCH v")));
    click(byKind[2].rect);
    EXPECT_FALSE(view.levelKindSortDescending);
    EXPECT_TRUE(showsText(byKind[2].rect, palette.appBackground, 7, false, palette.accent,
                          Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("TCH ^")));
}

TEST_F(JournalAnalyticsBoardsChild, ExitBoardGradesWhatWasKeptOfThePeak)
{
    view.setBoard(3);
    view.grab();
    const UiPalette& palette = uiPalette();
    const QString captionStart =
        QString::fromUtf8("EFFICIENCY = NET KEPT ÷ PEAK FAVORABLE · MFE/MAE marked per tick while the trade was open");
    const std::vector<dense::LegendItem> legend = {{QStringLiteral("GIVEBACK"), palette.accent}};
    const int y0 = inner.y() + 16;
    const int y1 = y0 + 55;
    const std::vector<QRect> cells = dense::gridCells(QRect(inner.x(), y0, inner.width(), 50), 1, 5, 2, 3);
    EXPECT_TRUE(showsTile(cells[4], "GRADED TRADES", QStringLiteral("0"), palette.textMuted));
    int foot = footTop(inner, captionStart, legend);
    EXPECT_TRUE(showsEmptyState(QRect(inner.x(), y1, inner.width(), foot - y1 - 6),
                                "trade in this terminal and the excursion capture starts on the first tick"));

    view.exitStats.imported = 2;
    foot = footTop(inner, captionStart + QStringLiteral(" · 2 IMPORTED (never tick-marked)"), legend);
    EXPECT_TRUE(showsEmptyState(QRect(inner.x(), y1, inner.width(), foot - y1 - 6),
                                "no trade in this filter has a live-captured peak — imported fills carry no excursion"));

    ExitEfficiency stats;
    stats.graded = 2;
    stats.netSum = 50.0;
    stats.peakSum = 150.0;
    stats.medianEfficiency = 0.0;
    stats.givebackBuckets = {1, 0, 0, 0, 0, 1};
    stats.points = {{1, 100.0, 100.0, 0.0, QColor(129, 140, 248)}, {2, 50.0, -50.0, 0.0, QColor()}};
    view.exitStats = stats;
    EXPECT_TRUE(showsTile(cells[0], "EXIT EFFICIENCY", QStringLiteral("33%"), palette.accent));
    EXPECT_TRUE(showsTile(cells[2], "MEDIAN TRADE", QStringLiteral("0%"), palette.accent));

    // The scatter against hi 100 and lo -50.
    foot = footTop(inner, captionStart, legend);
    const int w = int((inner.width() - 4) * 0.42);
    const QRect chart(inner.x() + w + 4, y1, inner.width() - w - 4, foot - y1 - 6);
    const QRect plot(chart.x() + 30, chart.y() + 15 + 12, chart.width() - 40, chart.bottom() - chart.y() - 15 - 26);
    const QImage shot = view.grab().toImage();
    // Above and right of the dot's centre, off the perfect-exit line that ends there.
    const QPoint tagged(plot.x() + plot.width() + 1, plot.bottom() - plot.height() - 2);
    const QPoint untagged(plot.x() + plot.width() / 2, plot.bottom());
    EXPECT_EQ(shot.pixelColor(tagged), over(palette.appBackground, QColor(129, 140, 248), 192));
    EXPECT_EQ(shot.pixelColor(untagged), over(palette.appBackground, palette.textDim, 192));

    // The giveback buckets: "<10%" in the deep accent, "90%+" in the accent, both full height.
    const QRect givebackPlot(inner.x() + 6, y1 + 15 + 2, w - 12, chart.bottom() - y1 - 15 - 6);
    const int barW = (givebackPlot.width() - 20) / 6;
    const int middle = givebackPlot.y() + 10 + (givebackPlot.height() - 21) / 2;
    EXPECT_EQ(shot.pixelColor(givebackPlot.x() + 2, middle), over(palette.appBackground, palette.accentDeep, 130));
    EXPECT_EQ(shot.pixelColor(givebackPlot.x() + 5 * (barW + 4) + 2, middle),
              over(palette.appBackground, palette.accent, 130));
    EXPECT_EQ(shot.pixelColor(givebackPlot.x() + (barW + 4) + 2, middle), palette.appBackground) << "an empty bucket";
}

// Every widget case, each in a child of its own.
class JournalAnalyticsBoardsWidget : public ::testing::TestWithParam<std::string> {};

TEST_P(JournalAnalyticsBoardsWidget, PassesInAChild)
{
    testing_support::journalApp();
    testing_support::expectPassesInChild(("JournalAnalyticsBoardsChild." + GetParam()).c_str(),
                                         {{QString::fromLatin1(kBoardsChildVar), QStringLiteral("1")},
                                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalAnalyticsBoardsWidget,
                         ::testing::ValuesIn(testing_support::childTestNames("JournalAnalyticsBoardsChild")),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace veltrane
