// The journal's analytics pane: board choice and fetch flags, the lazy refresh, click
// targets, the equity board's curves, chips and mistakes band, and the text helpers.
// Widget cases run in child processes: each gets a widget application and a fresh
// journal.db of its own.
#include "journal/JournalAnalyticsView.h"

#include "journal/TradeStore.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include "ChildTestProcess.h"
#include "JournalTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

using analytics::rMultipleText;
using analytics::signedDollarsText;
using analytics::signedMoneyText;

constexpr const char* kAnalyticsChildVar = "VELTRANE_TEST_ANALYTICS_CHILD";
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- text helpers: pure, in this process ---

TEST(JournalAnalyticsText, SignedDollarsAndRMultiples)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* name;
        double value;
        const char* dollars;
    };
    const Case cases[] = {
        {"grouped gain", 1234.4, "+$1,234"},
        {"half rounds away from zero", -86.5, "-$87"},
        {"zero has no sign", 0.0, "$0"},
        {"rounds after the compact test", 99999.6, "+$100,000"},
        {"compact from 100,000", -100000.0, "-$100K"},
        {"compact gain", 250000.0, "+$250K"},
        {"not a number", kNaN, "\u2014"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(signedDollarsText(c.value), QString::fromUtf8(c.dollars)) << c.name;

    EXPECT_EQ(rMultipleText(1.5), QStringLiteral("+1.50R"));
    EXPECT_EQ(rMultipleText(-0.75), QStringLiteral("-0.75R"));
    EXPECT_EQ(rMultipleText(0.0), QStringLiteral("0.00R"));
    EXPECT_EQ(rMultipleText(kNaN), QString::fromUtf8("\u2014"));
    EXPECT_EQ(signedMoneyText(-50.0), QStringLiteral("-$50"));
    EXPECT_EQ(signedMoneyText(1500.0), QStringLiteral("+$2K"));
}

TEST(JournalAnalyticsText, MistakeTagIdsAreTheMistakeKind)
{
    QList<JournalTag> tags(4);
    for (int i = 0; i < 4; ++i) {
        tags[i].id = 10 + i;
        tags[i].kind = i;
    }
    tags.append(tags[1]);
    tags.last().id = 20;
    EXPECT_EQ(analytics::mistakeTagIds(tags), (QSet<int32_t>{11, 20}));
}

// --- widget cases: each in a child of its own ---

class JournalAnalyticsViewChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet(kAnalyticsChildVar))
            GTEST_SKIP() << "runs in a child process";
        static int argc = 1;
        static char name[] = "dorizar_journal_tests";
        static char* argv[] = {name, nullptr};
        static QApplication* app = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
        (void)app;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store = &testing_support::journalTestStore();
    }
    // The levels board reads on the pool: nothing of it may outlive the case's connections.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    // One round trip of one ES contract on MANUAL, closing a minute after the last one.
    int64_t closeTrade(double net, const QString& symbol = QStringLiteral("ES"))
    {
        const int64_t openMs = baseMs + ++trades * 120000;
        const double entry = 5000.0;
        const double exit = entry + net / 50.0;
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, entry, 0.0, QString(), 0.0,
                                      QStringLiteral("MANUAL"), openMs, QString(), QString(), 1, QString()));
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("SELL"), 1, exit, 0.0, QString(), 0.0,
                                      QStringLiteral("MANUAL"), openMs + 60000, QString(), QString(), 1, QString()));
        // In the book once it is stored.
        store->flushWrites();
        return store->closedTrades().last().id;
    }
    int32_t tag(const char* name, TagKind kind, int32_t colorIndex)
    {
        return store->createTag(QString::fromLatin1(name), int32_t(kind), colorIndex, 0);
    }
    static TradeFilter allTrades() { return {}; }

    // The mistakes case of the overview: +100, -50 (tagged Mistake) and +25.
    void threeTradesOneMistake()
    {
        mistake = tag("Chased", TagKind::Mistake, 5);
        closeTrade(100.0);
        store->toggleTradeTag(closeTrade(-50.0), mistake);
        closeTrade(25.0);
    }

    static QList<double> curve(std::initializer_list<double> values) { return QList<double>(values); }
    // The equity board's chips; the other boards register click targets of their own.
    static QList<HitRect> chipHits(const JournalAnalyticsView& view)
    {
        QList<HitRect> chips;
        for (const HitRect& hit : view.hits) {
            if (hit.kind == JournalAnalyticsView::kHitSeriesChip)
                chips.append(hit);
        }
        return chips;
    }
    static const HitRect* hitOf(const JournalAnalyticsView& view, int value)
    {
        for (const HitRect& hit : view.hits) {
            if (hit.kind == JournalAnalyticsView::kHitSeriesChip && hit.value == value)
                return &hit;
        }
        return nullptr;
    }

    // The equity board's chart rectangle at the view's size.
    static QRect chartRect(const JournalAnalyticsView& view)
    {
        const QRect board(4, 4, int((view.width() - 12) * 0.58), int((view.height() - 12) * 0.47));
        return QRect(board.x() + 2, 42, board.width() - 4, board.bottom() - 22 - 22);
    }
    static QRect boardRect(const JournalAnalyticsView& view)
    {
        return QRect(4, 4, int((view.width() - 12) * 0.58), int((view.height() - 12) * 0.47));
    }

    // Whether the region shows exactly what `draw` paints over `fill`.
    static bool regionShows(const QPixmap& shot, const QRect& region, const QColor& fill,
                            const std::function<void(QPainter&)>& draw, const QFont& font)
    {
        QPixmap expected = shot.copy();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setFont(font);
            painter.fillRect(region, fill);
            draw(painter);
        }
        return shot.copy(region).toImage() == expected.copy(region).toImage();
    }
    static bool emptyStateShows(const JournalAnalyticsView& view, const QPixmap& shot, const char* text)
    {
        const QRect chart = chartRect(view);
        return regionShows(shot, chart, uiPalette().appBackground,
                           [&](QPainter& p) { dense::drawEmptyState(p, chart, QString::fromUtf8(text)); }, view.font());
    }
    // The band's right end: the mistakes line in its colour on the band's fill.
    static bool bandShows(const JournalAnalyticsView& view, const QPixmap& shot, const QString& text, const QColor& colour)
    {
        const QRect board = boardRect(view);
        QFont font = view.font();
        font.setPointSize(8);
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        const QRect line(board.x(), board.y(), board.width() - 4, 15);
        const QRect region(line.right() - textWidth - 2, board.y(), textWidth + 3, 13); // above the band's hairline
        return regionShows(shot, region, QColor(18, 18, 22),
                           [&](QPainter& p) {
                               p.setFont(font);
                               p.setPen(colour);
                               p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, text);
                           },
                           font);
    }
    // Pixels close to `colour` in one column of the chart, 80 % across.
    static int pixelsNear(const JournalAnalyticsView& view, const QPixmap& shot, const QColor& colour)
    {
        const QRect chart = chartRect(view);
        const QImage image = shot.toImage();
        const int x = chart.x() + chart.width() * 4 / 5;
        int count = 0;
        for (int y = chart.top(); y <= chart.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                48) // a line between two pixel rows is blended into both
                ++count;
        }
        return count;
    }

    TradeStore* store = nullptr;
    int32_t mistake = 0;
    int trades = 0;
    const int64_t baseMs = QDateTime(QDate(2026, 3, 9), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch();
};

// Counts the paints a widget receives.
class AnalyticsPaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void settleAnalyticsEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST_F(JournalAnalyticsViewChild, BoardChoiceAndFetchFlags)
{
    JournalAnalyticsView view;
    EXPECT_EQ(view.minimumSize(), QSize(860, 540));
    EXPECT_EQ(view.board, 0);
    EXPECT_TRUE(view.bookPending);
    EXPECT_TRUE(view.barPending);

    for (const int outside : {7, 100, -1}) {
        view.setBoard(3);
        view.setBoard(outside);
        EXPECT_EQ(view.board, 0) << outside;
    }

    view.setBoard(5);
    EXPECT_EQ(view.bookGeneration, 1);
    EXPECT_FALSE(view.bookPending);
    view.setFilter(allTrades(), QStringLiteral("All accounts"));
    EXPECT_EQ(view.bookGeneration, 2) << "a new filter on board 5 fetches at once";
    EXPECT_FALSE(view.bookPending);
    EXPECT_TRUE(view.barPending);
    EXPECT_EQ(view.barGeneration, 0);
    EXPECT_EQ(view.scopeLabel, QStringLiteral("All accounts"));

    view.setBoard(6);
    EXPECT_EQ(view.barGeneration, 1);
    EXPECT_FALSE(view.barPending);
    view.setBoard(6);
    view.setBoard(0);
    view.setBoard(6);
    EXPECT_EQ(view.barGeneration, 1) << "no new filter, no new fetch";
    view.setBoard(5);
    EXPECT_EQ(view.bookGeneration, 2);

    view.setBoard(0);
    view.grab();
    EXPECT_FALSE(view.dirty);
    view.setBoard(2);
    EXPECT_TRUE(view.dirty) << "the levels board rebuilds at its next paint";
    view.grab();
    view.setBoard(0);
    EXPECT_FALSE(view.dirty);
    view.setBoard(2);
    EXPECT_TRUE(view.dirty);
}

TEST_F(JournalAnalyticsViewChild, TheCurrentBoardAndMissedClicksPaintNothing)
{
    JournalAnalyticsView view;
    AnalyticsPaintCounter counter;
    view.installEventFilter(&counter);
    view.resize(860, 540);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    settleAnalyticsEvents();
    const int shown = counter.paints;
    ASSERT_GT(shown, 0);

    view.setBoard(0);
    view.setBoard(9);
    settleAnalyticsEvents();
    EXPECT_EQ(counter.paints, shown) << "the board shown already";

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(700, 500));
    settleAnalyticsEvents();
    EXPECT_EQ(counter.paints, shown) << "a click outside every target";

    view.setBoard(1);
    settleAnalyticsEvents();
    EXPECT_EQ(counter.paints, shown + 1);
}

TEST_F(JournalAnalyticsViewChild, EquityCurvesSplitTheMistakes)
{
    threeTradesOneMistake();
    JournalAnalyticsView view;
    view.resize(860, 540);
    view.setFilter(allTrades(), QString());
    const QPixmap shot = view.grab();

    EXPECT_EQ(view.equity.equity, curve({100, 50, 75}));
    EXPECT_EQ(view.exMistakesCurve, curve({100, 100, 125}));
    EXPECT_DOUBLE_EQ(view.mistakesNet, -50.0);
    EXPECT_EQ(view.mistakesCount, 1);
    EXPECT_EQ(view.chipTagIds, QList<int32_t>{mistake});
    EXPECT_EQ(view.selectedTagIds, QList<int32_t>{mistake}) << "the first refresh switches the chip on";
    EXPECT_TRUE(view.chipsInitialised);

    const HitRect* all = hitOf(view, JournalAnalyticsView::kChipAll);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->rect.topLeft(), QPoint(8, 22));
    EXPECT_EQ(all->rect.height(), 16);
    const HitRect* exMistakes = hitOf(view, JournalAnalyticsView::kChipExMistakes);
    ASSERT_NE(exMistakes, nullptr);
    EXPECT_EQ(exMistakes->rect.left(), all->rect.right() + 1 + 4);
    const HitRect* tagChip = hitOf(view, mistake);
    ASSERT_NE(tagChip, nullptr);
    EXPECT_EQ(tagChip->rect.left(), exMistakes->rect.right() + 1 + 4);
    EXPECT_EQ(chipHits(view).size(), 3);

    EXPECT_TRUE(bandShows(view, shot, QStringLiteral("MISTAKES -$50 · 1 TRD"), uiPalette().negative));
    EXPECT_GT(pixelsNear(view, shot, QColor(34, 197, 94)), 0) << "the ex-mistakes line";
    EXPECT_GT(pixelsNear(view, shot, QColor(129, 140, 248)), 0) << "the tag's line";
    // The chip row: the tag's chip filled in its colour.
    EXPECT_EQ(shot.toImage().pixelColor(tagChip->rect.left() + 1, tagChip->rect.top() + 1), QColor(129, 140, 248));
}

TEST_F(JournalAnalyticsViewChild, ChipClicksRepaintFromTheCache)
{
    threeTradesOneMistake();
    JournalAnalyticsView view;
    view.resize(860, 540);
    view.setFilter(allTrades(), QString());
    view.grab();
    closeTrade(10.0); // not seen until the next setFilter

    const QPoint exMistakesChip = hitOf(view, JournalAnalyticsView::kChipExMistakes)->rect.center();
    QTest::mouseClick(&view, Qt::LeftButton, {}, hitOf(view, JournalAnalyticsView::kChipAll)->rect.center());
    EXPECT_FALSE(view.showAllCurve);
    EXPECT_FALSE(view.dirty);
    QTest::mouseClick(&view, Qt::LeftButton, {}, exMistakesChip);
    EXPECT_FALSE(view.showExMistakesCurve);
    const QPixmap shot = view.grab();
    EXPECT_EQ(view.equity.equity.size(), 3) << "a click never rebuilds";
    EXPECT_EQ(pixelsNear(view, shot, QColor(34, 197, 94)), 0) << "the ex-mistakes line is off";
    EXPECT_GT(pixelsNear(view, shot, QColor(129, 140, 248)), 0);

    QTest::mouseClick(&view, Qt::LeftButton, {}, hitOf(view, mistake)->rect.center());
    EXPECT_TRUE(view.selectedTagIds.isEmpty());
    EXPECT_TRUE(emptyStateShows(view, view.grab(), "select a series chip above"));
    EXPECT_EQ(chipHits(view).size(), 3) << "the chips stay clickable";
    QTest::mouseClick(&view, Qt::LeftButton, {}, hitOf(view, mistake)->rect.center());
    EXPECT_EQ(view.selectedTagIds, QList<int32_t>{mistake});

    view.setFilter(allTrades(), QString());
    view.grab();
    EXPECT_EQ(view.equity.equity.size(), 4);
}

// How much brighter the chart is just under the "ALL" line than just over it, in one
// column 80 % across: an area fill down to zero lights what lies under the line.
int analyticsFillUnderAllLine(const QImage& image, const QRect& chart)
{
    const int x = chart.x() + chart.width() * 4 / 5;
    int line = -1;
    for (int y = chart.top(); y <= chart.bottom() && line < 0; ++y)
        line = image.pixelColor(x, y) == QColor(208, 208, 208) ? y : -1;
    if (line < 0)
        return -1;
    int under = 0;
    int over = 0;
    for (int d = 6; d <= 10; ++d) {
        under += image.pixelColor(x, line + d).lightness();
        over += image.pixelColor(x, line - d).lightness();
    }
    return (under - over) / 5;
}

TEST_F(JournalAnalyticsViewChild, ALoneCurveIsFilledAndSeveralAreLines)
{
    threeTradesOneMistake();
    JournalAnalyticsView view;
    view.resize(860, 540);
    view.setFilter(allTrades(), QString());
    view.grab();
    view.selectedTagIds.clear();
    const int twoLines = analyticsFillUnderAllLine(view.grab().toImage(), chartRect(view));
    view.showExMistakesCurve = false;
    const int oneCurve = analyticsFillUnderAllLine(view.grab().toImage(), chartRect(view));
    ASSERT_GE(twoLines, 0) << "the ALL line is drawn";
    EXPECT_LT(twoLines, 4) << "lines only";
    EXPECT_GT(oneCurve, 8) << "the area down to zero is filled";
}

TEST_F(JournalAnalyticsViewChild, ATagDeletedSinceTheRefreshLosesChipAndLine)
{
    threeTradesOneMistake();
    JournalAnalyticsView view;
    view.resize(860, 540);
    view.setFilter(allTrades(), QString());
    ASSERT_GT(pixelsNear(view, view.grab(), QColor(129, 140, 248)), 0);

    store->deleteTag(mistake);
    store->flushWrites();
    const QPixmap shot = view.grab();
    EXPECT_FALSE(view.dirty);
    EXPECT_TRUE(view.chipTagIds.contains(mistake)) << "the cache is the last refresh's";
    EXPECT_EQ(hitOf(view, mistake), nullptr);
    EXPECT_EQ(pixelsNear(view, shot, QColor(129, 140, 248)), 0);
    EXPECT_NE(hitOf(view, JournalAnalyticsView::kChipExMistakes), nullptr);
}

TEST_F(JournalAnalyticsViewChild, EmptyJournalShowsOnlyTheAllChip)
{
    JournalAnalyticsView view;
    view.resize(860, 540);
    const QPixmap shot = view.grab();
    const QList<HitRect> chips = chipHits(view);
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips.front().value, JournalAnalyticsView::kChipAll);
    EXPECT_TRUE(emptyStateShows(view, shot, "no closed trades in range"));
    EXPECT_EQ(view.calendarMonth, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    // No mistakes line in the band: its right end is the band's fill.
    const QRect board = boardRect(view);
    const QImage image = shot.toImage();
    int foreign = 0;
    for (int y = board.y() + 1; y < board.y() + 13; ++y) {
        for (int x = board.right() - 120; x < board.right() - 4; ++x)
            foreign += image.pixelColor(x, y) == QColor(18, 18, 22) ? 0 : 1;
    }
    EXPECT_EQ(foreign, 0);
}

TEST_F(JournalAnalyticsViewChild, NoMistakeTradesMeansNoExMistakesLine)
{
    const int32_t setup = tag("Breakout", TagKind::Setup, 4);
    store->toggleTradeTag(closeTrade(40.0), setup);
    closeTrade(-20.0);
    JournalAnalyticsView view;
    view.resize(860, 540);
    view.setFilter(allTrades(), QString());
    const QPixmap shot = view.grab();

    EXPECT_EQ(view.mistakesCount, 0);
    EXPECT_EQ(view.exMistakesCurve, view.equity.equity);
    EXPECT_TRUE(view.showExMistakesCurve);
    EXPECT_EQ(hitOf(view, JournalAnalyticsView::kChipExMistakes), nullptr);
    EXPECT_NE(hitOf(view, setup), nullptr);
    EXPECT_TRUE(bandShows(view, shot, QStringLiteral("no trades tagged Mistake"), uiPalette().textDim));
    EXPECT_EQ(pixelsNear(view, shot, QColor(34, 197, 94)), 0);
    EXPECT_EQ(view.calendarMonth, QDate(2026, 3, 1)) << "the month of the latest close";
}

TEST_F(JournalAnalyticsViewChild, ChipSelectionSurvivesRefreshesAndFollowsTheTopEight)
{
    QList<int32_t> ids;
    for (int i = 0; i < 9; ++i)
        ids.append(tag(QStringLiteral("Tag%1").arg(i).toLatin1().constData(), TagKind::Setup, i));
    // Tag0 on the most trades, Tag8 on one.
    for (int i = 0; i < 9; ++i) {
        for (int n = 0; n < 10 - i; ++n)
            store->toggleTradeTag(closeTrade(10.0), ids[i]);
    }
    JournalAnalyticsView view;
    view.resize(1400, 540);
    view.setFilter(allTrades(), QString());
    view.grab();
    EXPECT_EQ(view.chipTagIds, ids.mid(0, 8));
    EXPECT_EQ(view.selectedTagIds, ids.mid(0, 3));

    view.selectedTagIds = {ids[2], ids[7]};
    // Tag7 drops out of the top eight.
    for (int n = 0; n < 5; ++n)
        store->toggleTradeTag(closeTrade(10.0), ids[8]);
    view.setFilter(allTrades(), QString());
    view.grab();
    EXPECT_EQ(view.chipTagIds.size(), 8);
    EXPECT_FALSE(view.chipTagIds.contains(ids[7]));
    EXPECT_EQ(view.selectedTagIds, QList<int32_t>{ids[2]});
    view.setFilter(allTrades(), QString());
    view.grab();
    EXPECT_EQ(view.selectedTagIds, QList<int32_t>{ids[2]}) << "switched-off chips stay off";
}

TEST_F(JournalAnalyticsViewChild, NarrowQuadrantEndsTheChipRowAtTheFirstNameThatDoesNotFit)
{
    QList<int32_t> ids;
    for (int i = 0; i < 8; ++i) {
        ids.append(tag(QStringLiteral("Opening drive fade %1").arg(i).toLatin1().constData(), TagKind::Context, i));
        for (int n = 0; n < 10 - i; ++n)
            store->toggleTradeTag(closeTrade(5.0), ids[i]);
    }
    JournalAnalyticsView view;
    view.resize(860, 540); // the overview's left quadrants are 491 px wide
    view.setFilter(allTrades(), QString());
    view.grab();

    const QRect board = boardRect(view);
    EXPECT_EQ(board.width(), 491);
    EXPECT_EQ(board.height(), 248);
    int tagChips = 0;
    const QList<HitRect> chips = chipHits(view);
    for (const HitRect& hit : chips) {
        EXPECT_LE(hit.rect.right() + 1, board.right() - 4);
        tagChips += hit.value >= 0 ? 1 : 0;
    }
    ASSERT_GT(tagChips, 0);
    ASSERT_LT(tagChips, 8);
    EXPECT_EQ(chips.last().value, ids[tagChips - 1]) << "chips in the order of the tag table";

    // A selected tag without a chip keeps its line; wider, its chip shows.
    view.selectedTagIds.append(ids[7]);
    EXPECT_GT(pixelsNear(view, view.grab(), QColor(251, 146, 60)), 0);
    EXPECT_EQ(hitOf(view, ids[7]), nullptr);
    view.resize(2000, 540);
    view.grab();
    EXPECT_NE(hitOf(view, ids[7]), nullptr);
}

TEST_F(JournalAnalyticsViewChild, ClicksTakeTheFirstTargetAndToggleSorts)
{
    JournalAnalyticsView view;
    view.resize(860, 540);
    view.grab();
    struct Case {
        const char* name;
        int kind;
        int value;
        int column;
        bool descending;
    };
    // From the tag table's start: column 3, descending.
    const Case cases[] = {
        {"same column flips", JournalAnalyticsView::kHitTagSort, 3, 3, false},
        {"same column flips back", JournalAnalyticsView::kHitTagSort, 3, 3, true},
        {"another column sorts descending", JournalAnalyticsView::kHitTagSort, 5, 5, true},
        {"the name column starts ascending", JournalAnalyticsView::kHitTagSort, 0, 0, false},
    };
    for (const Case& c : cases) {
        view.hits = {{QRect(100, 300, 50, 16), c.kind, c.value},
                     {QRect(90, 290, 80, 40), JournalAnalyticsView::kHitSymbolSort, 1}};
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 315)); // both rects, edges included
        EXPECT_EQ(view.tagSortColumn, c.column) << c.name;
        EXPECT_EQ(view.tagSortDescending, c.descending) << c.name;
    }
    EXPECT_EQ(view.symbolSortColumn, 3) << "the later target never acts";
    EXPECT_TRUE(view.symbolSortDescending);

    view.hits = {{QRect(10, 10, 10, 10), JournalAnalyticsView::kHitCalendarBack, 0}};
    const QDate month = view.calendarMonth;
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(view.calendarMonth, month.addMonths(-1));
    EXPECT_TRUE(view.calendarMonthPinned);
    closeTrade(10.0);
    view.setFilter(allTrades(), QString());
    view.grab();
    EXPECT_EQ(view.calendarMonth, month.addMonths(-1)) << "a pinned month stays";
    EXPECT_FALSE(view.dirty);
}

// Every widget case, each in a child of its own.
class JournalAnalyticsViewWidget : public ::testing::TestWithParam<std::string> {};

TEST_P(JournalAnalyticsViewWidget, PassesInAChild)
{
    testing_support::journalApp();
    testing_support::expectPassesInChild(("JournalAnalyticsViewChild." + GetParam()).c_str(),
                                         {{QString::fromLatin1(kAnalyticsChildVar), QStringLiteral("1")},
                                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalAnalyticsViewWidget,
                         ::testing::ValuesIn(testing_support::childTestNames("JournalAnalyticsViewChild")),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace veltrane
