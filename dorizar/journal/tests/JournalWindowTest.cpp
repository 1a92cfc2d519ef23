#include "journal/JournalWindow.h"

#include "services/SettingsBehind.h"

#include "journal/JournalAnalyticsView.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"
#include "journal/TradeStore.h"
#include "journal/ViewTabButton.h"

#include "ui/UiPalette.h"

#include "JournalViewsTestSupport.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QFontMetrics>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

class JournalWindowTest : public testing_support::JournalViewsTest {
protected:
    // One closed ES round trip on MANUAL an hour ago; returns its id.
    int64_t closeTrade(const QString& symbol = QStringLiteral("ES"))
    {
        // Today's trades, in the past: the blotter opens on today, and in a day's first hour
        // there is less than an hour of it behind the clock.
        const int64_t now = QDateTime::currentMSecsSinceEpoch();
        const int64_t dayStart = QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch();
        const int64_t step = std::min<int64_t>(120'000, (now - dayStart) / 32);
        const int64_t openMs = std::max<int64_t>(now - 3'600'000, dayStart) + ++trades * step;
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                                      QStringLiteral("MANUAL"), openMs, QString(), QString(), 1, QString()));
        EXPECT_TRUE(store->recordFill(symbol, QStringLiteral("SELL"), 1, 5010.0, 0.0, QString(), 0.0,
                                      QStringLiteral("MANUAL"), openMs + step / 2, QString(), QString(), 1, QString()));
        // In the book once it is stored.
        store->flushWrites();
        return store->closedTrades().last().id;
    }
    static std::unique_ptr<JournalWindow> shownWindow()
    {
        auto window = std::make_unique<JournalWindow>();
        window->resize(1280, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // Pixels of the accent colour (#ff6b35, give or take antialiasing) inside a rectangle.
    static int accentPixels(const QImage& image, const QRect& rect)
    {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 230 && qAbs(c.green() - 0x6b) < 24 && qAbs(c.blue() - 0x35) < 24)
                    ++count;
            }
        return count;
    }
    int trades = 0;
};

TEST_F(JournalWindowTest, EmptyJournalShowsTheTabsTheEmptyPageAndTheDefaultColumns)
{
    auto window = shownWindow();
    const QStringList texts = {"BLOTTER", "ANALYTICS", "SETUPS", "LEVELS", "EXITS", "DAY", "REGIME", "FILLS", "PLAN"};
    ASSERT_EQ(window->viewTabs.size(), size_t(9));
    for (int mode = 0; mode < 9; ++mode) {
        EXPECT_EQ(window->viewTabs[mode]->text(), texts[mode]);
        EXPECT_EQ(window->viewTabs[mode]->isChecked(), mode == 0) << mode;
    }
    EXPECT_EQ(window->viewStack->currentIndex(), 0);
    EXPECT_EQ(window->blotterStack->currentIndex(), 1);
    EXPECT_FALSE(window->replayButton->isEnabled());
    EXPECT_FALSE(window->replayTradeButton->isEnabled());
    EXPECT_FALSE(window->retradeButton->isEnabled());
    EXPECT_FALSE(window->tradeNoteEdit->isEnabled());
    EXPECT_EQ(window->selectedTradeId, 0);

    const int widths[] = {110, 64, 58, 40, 70, 70, 64, 80, 34, 56, 44};
    for (int column = 0; column < 11; ++column)
        EXPECT_EQ(window->blotterView->columnWidth(column), widths[column]) << column;
    EXPECT_EQ(window->blotterView->horizontalHeader()->sortIndicatorSection(), -1);

    // The checked tab paints its accent frame and text; the others do not.
    const QImage image = render(*window);
    const auto tabRect = [&](int mode) {
        return QRect(window->viewTabs[mode]->mapTo(window.get(), QPoint(0, 0)), window->viewTabs[mode]->size());
    };
    EXPECT_GT(accentPixels(image, tabRect(0)), 20);
    EXPECT_EQ(accentPixels(image, tabRect(1)), 0);
}

// Whether the cell's text is painted whole: the room the style leaves it (the style sheet's
// item padding and the text's own margins) holds the text in the cell's font.
bool cellTextWhole(const QTableView& view, const QModelIndex& cell)
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.index = cell;
    option.rect = view.visualRect(cell);
    option.font = view.font();
    if (const QVariant own = cell.data(Qt::FontRole); own.isValid())
        option.font = option.font.resolve(own.value<QFont>());
    option.fontMetrics = QFontMetrics(option.font);
    option.text = cell.data().toString();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QStyle* style = view.style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    return option.fontMetrics.horizontalAdvance(option.text) <= text.width() - 2 * margin;
}

// The symbol, the time and the prices a trader reads are whole, painted in the desk's style
// sheet, on every road a row arrives by: rows there before the window showed, the live row
// opened after the table was filled, marked, closed, and a refresh; in a window of its own
// and docked at the bottom of the desk at its width.
TEST_F(JournalWindowTest, TheSymbolAndPriceColumnsHoldTheirWidestCell)
{
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(tableStyleSheet());
    const auto restoreSheet = qScopeGuard([&] { qApp->setStyleSheet(sheet); });
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t dayStart = QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch();
    const int64_t openMs = std::max<int64_t>(now - 600'000, dayStart + 1000);
    const QString paper = QStringLiteral("PAPER");
    const QString live = QStringLiteral("BTC-PERP");
    struct Road {
        const char* name;
        std::function<void(TradeStore&)> arrive;
    };
    const Road roads[] = {
        {"rows there before the window showed", {}},
        {"the live row opened after the table was filled",
         [&](TradeStore& s) {
             s.recordFill(live, QStringLiteral("BUY"), 1, 35835.25, 0.0, QString(), 0.0, paper, openMs + 2000,
                          QString(), QString(), 1, QString());
         }},
        {"the live row marked", [&](TradeStore& s) { s.markPrice(live, 35749.75, paper); }},
        {"the live row closed",
         [&](TradeStore& s) {
             s.recordFill(live, QStringLiteral("SELL"), 1, 135749.75, 0.0, QString(), 0.0, paper, openMs + 3000,
                          QString(), QString(), 1, QString());
         }},
        {"a refresh", {}},
    };
    const struct {
        const char* name;
        QSize size;
    } places[] = {{"a window of its own", {870, 600}}, {"docked at the bottom of the desk", {1920, 300}}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        store->clearTradesForTests();
        ASSERT_TRUE(store->recordFill(QStringLiteral("EURUSD=X-PERP"), QStringLiteral("BUY"), 1, 164869.25, 0.0,
                                      QString(), 0.0, QStringLiteral("MANUAL"), openMs, QString(), QString(), 1,
                                      QString()));
        ASSERT_TRUE(store->recordFill(QStringLiteral("EURUSD=X-PERP"), QStringLiteral("SELL"), 1, 164899.75, 0.0,
                                      QString(), 0.0, QStringLiteral("MANUAL"), openMs + 1000, QString(), QString(),
                                      1, QString()));
        store->flushWrites();
        auto window = std::make_unique<JournalWindow>();
        window->blotterModel->refresh();
        window->resize(place.size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QSignalSpy refreshed(window->blotterModel, &QAbstractItemModel::modelReset);
        for (const Road& road : roads) {
            SCOPED_TRACE(road.name);
            if (road.arrive) {
                road.arrive(*store);
                store->flushWrites();
                ASSERT_TRUE(refreshed.wait(1000));
            } else if (&road != &roads[0]) {
                window->blotterModel->refresh();
            }
            ASSERT_GE(window->blotterProxy->rowCount(), 1);
            for (int row = 0; row < window->blotterProxy->rowCount(); ++row) {
                for (const int column : {int(BlotterTime), int(BlotterSymbol), int(BlotterEntry), int(BlotterExit)}) {
                    const QModelIndex cell = window->blotterProxy->index(row, column);
                    EXPECT_TRUE(cellTextWhole(*window->blotterView, cell))
                        << "row " << row << ", column " << column << ": " << cell.data().toString().toStdString()
                        << " in " << window->blotterView->columnWidth(column) << " px";
                }
            }
        }
    }
}

TEST_F(JournalWindowTest, EveryTabClickChecksExactlyOneTabAndShowsItsPage)
{
    auto window = shownWindow();
    const int pages[] = {0, 1, 1, 1, 1, 2, 1, 1, 1};
    // Twice round, so each mode is also clicked while its page is already shown.
    for (int round = 0; round < 2; ++round)
        for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 2}) {
            QTest::mouseClick(window->viewTabs[mode], Qt::LeftButton);
            EXPECT_EQ(window->viewStack->currentIndex(), pages[mode]) << mode;
            int checked = 0;
            for (ViewTabButton* tab : window->viewTabs)
                checked += tab->isChecked() ? 1 : 0;
            EXPECT_EQ(checked, 1) << mode;
            EXPECT_TRUE(window->viewTabs[mode]->isChecked()) << mode;
        }
}

TEST_F(JournalWindowTest, AClosedTradeShowsItsRowAndFillsThePaneWhenSelected)
{
    const int64_t id = closeTrade(QStringLiteral("NQ"));
    auto window = shownWindow();
    window->blotterModel->refresh();
    ASSERT_EQ(window->blotterStack->currentIndex(), 0);
    ASSERT_EQ(window->blotterProxy->rowCount(), 1);
    EXPECT_EQ(window->blotterProxy->index(0, BlotterSymbol).data().toString(), QStringLiteral("NQ"));

    // The symbol cell paints its text over the row's background.
    QCoreApplication::processEvents();
    const QImage image = render(*window->blotterView->viewport());
    const QRect cell = window->blotterView->visualRect(window->blotterProxy->index(0, BlotterSymbol));
    ASSERT_TRUE(cell.isValid());
    const QColor background = image.pixelColor(cell.right() - 2, cell.center().y());
    int inked = 0;
    for (int x = cell.left(); x < cell.left() + 40 && x <= cell.right(); ++x)
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            inked += image.pixelColor(x, y) != background ? 1 : 0;
    EXPECT_GT(inked, 10);

    EXPECT_FALSE(window->selectTradeForTest(id + 1000));
    ASSERT_TRUE(window->selectTradeForTest(id));
    EXPECT_EQ(window->selectedTradeId, id);
    EXPECT_TRUE(window->replayButton->isEnabled());
    EXPECT_TRUE(window->replayTradeButton->isEnabled());
    EXPECT_TRUE(window->retradeButton->isEnabled());
    EXPECT_FALSE(window->noteSaveTimer->isActive()) << "filling the pane schedules no save";
}

TEST_F(JournalWindowTest, ANoteTypedJustBeforeTheCloseIsSaved)
{
    const int64_t id = closeTrade();
    auto window = shownWindow();
    window->blotterModel->refresh();
    ASSERT_TRUE(window->selectTradeForTest(id));
    QTest::keyClicks(window->tradeNoteEdit, QStringLiteral("chased the break"));
    ASSERT_TRUE(window->noteSaveTimer->isActive());
    window.reset();

    JournalTrade trade;
    ASSERT_TRUE(store->tradeById(id, trade));
    EXPECT_EQ(trade.note, QStringLiteral("chased the break"));
}

TEST_F(JournalWindowTest, TheHeaderStateIsSavedAfterTheLastResize)
{
    auto window = shownWindow();
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kBlotterHeaderKey)));
    QHeaderView* header = window->blotterView->horizontalHeader();
    header->resizeSection(1, 90);
    header->resizeSection(1, 95);
    ASSERT_TRUE(window->headerSaveTimer->isActive());
    EXPECT_EQ(window->headerSaveTimer->interval(), 500);
    EXPECT_TRUE(window->headerSaveTimer->isSingleShot());
    QSignalSpy saved(window->headerSaveTimer, &QTimer::timeout);
    ASSERT_TRUE(saved.wait(5000));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kBlotterHeaderKey)).toByteArray(), header->saveState());
}

TEST_F(JournalWindowTest, ASavedHeaderIsRestoredAndAnEmptyOneKeepsTheDefaults)
{
    QByteArray wide;
    {
        JournalWindow source;
        source.blotterView->horizontalHeader()->resizeSection(0, 200);
        wide = source.blotterView->horizontalHeader()->saveState();
    }
    struct Case {
        QByteArray saved;
        int firstWidth;
    };
    for (const Case& c : {Case{QByteArray(), 110}, Case{wide, 200}}) {
        // The last window's close lands first: the file then holds what this case saves.
        waitForSettingsBehind();
        testing_support::TestSettings().setValue(QLatin1String(kBlotterHeaderKey), c.saved);
        JournalWindow window;
        EXPECT_EQ(window.blotterView->columnWidth(0), c.firstWidth);
        EXPECT_EQ(window.blotterView->columnWidth(1), 64);
    }
}

TEST_F(JournalWindowTest, TheViewModesPickTheirAnalyticsBoards)
{
    JournalWindow window;
    const int boards[] = {-1, 0, 1, 2, 3, -1, 4, 5, 6};
    for (int mode = 0; mode < 9; ++mode) {
        window.setViewMode(mode);
        if (boards[mode] >= 0) {
            EXPECT_EQ(window.analyticsView->board, boards[mode]) << mode;
        }
    }
    window.showAnalyticsView();
    EXPECT_EQ(window.viewStack->currentIndex(), 1);
    EXPECT_TRUE(window.viewTabs[1]->isChecked());
}

} // namespace
} // namespace veltrane
