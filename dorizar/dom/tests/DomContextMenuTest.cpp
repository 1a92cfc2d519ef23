// The ladder's right-click: the armed stop beyond the market, the menu's entries with
// their checked states and effects, and the columns dialog.
#include "DomTestSupport.h"
#include "dom/DomColumnsDialog.h"
#include "GuiThreadWorkRecorder.h"
#include "ui/Translate.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

namespace veltrane {
namespace {

using testing_support::DomLadderFrameFixture;
using testing_support::kDomNowMs;
using testing_support::makeBook;
using testing_support::sizeLadderSurface;

// The action with this text anywhere in the menu tree; null when none.
QAction* findAction(QMenu* menu, const QString& text)
{
    // Walks the tree depth first in menu order, so the first match wins, even when a later one
    // lies nearer the top. For a submenu's title it returns the action that opens the submenu, not
    // an action inside it.
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (QMenu* sub = action->menu()) {
            if (sub->title() == text)
                return action;
            // Returns only on a hit; a submenu without the text must not end the search of the
            // actions after it.
            if (QAction* found = findAction(sub, text))
                return found;
        }
    }
    return nullptr;
}

// Tests of the ladder's right-click through real widget events. armedLadder() gives a ladder with
// a known market, inColumn() turns a price into a point on it, and rightClickOpensMenu() sends the
// click there and tells whether a menu answered.
class DomContextMenuTest : public DomLadderFrameFixture {
protected:
    // An armed ladder on ES, best bid 4500 and best ask 4500.25, laid out by one frame.
    std::unique_ptr<DomV2Window> armedLadder()
    {
        auto window = ladder();
        window->setSymbol(QStringLiteral("ES"));
        window->setZorevavEnabled(true);
        sizeLadderSurface(*window, kFrameWidth, kFrameHeight);
        frame(*window);
        window->ingestDepthBook(QStringLiteral("ES"), makeBook({{4500.00, 5}, {4499.75, 7}}, {{4500.25, 4}, {4500.50, 6}}, 1));
        // Draws again now that the book is in, so the grid and column rectangles that inColumn()
        // reads belong to the ladder showing these prices.
        frame(*window);
        // The chip toggles, so calling it on a ladder that is already armed would disarm it.
        if (!window->isArmed())
            window->toggleArmedFromChip();
        return window;
    }
    static QPointF inColumn(const DomV2Window& window, const QRectF& column, double price)
    {
        // Adds half a row to aim at the row's middle, which keeps the point in its row when
        // toPoint() rounds it. With rows 20 pixels high, row 3 gives rowsTop + 70. The grid must
        // have been laid out first.
        const int row = window.parts().grid.rowForPrice(price);
        return {column.center().x(), window.parts().grid.rowsTop() + (row + 0.5) * window.parts().grid.rowHeight()};
    }

    // A right-click at pos; true when it opened the menu, which is closed at once.
    static bool rightClickOpensMenu(DomV2Window& window, const QPointF& pos)
    {
        bool menuOpened = false;
        // Gone with this call, so that a click that opened no menu leaves no timer behind.
        QObject closer;
        // Queued before the click is sent, because an open menu holds sendEvent in its own event
        // loop until it closes. The timer fires inside that loop, notes the menu and closes it;
        // without this the test would wait there for a user.
        QTimer::singleShot(0, &closer, [&menuOpened] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menuOpened = true;
                menu->close();
            }
        });
        // The event carries the same point twice, in the window's coordinates and in the screen's.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos.toPoint(), window.mapToGlobal(pos.toPoint()));
        QApplication::sendEvent(&window, &event);
        return menuOpened;
    }
};

TEST_F(DomContextMenuTest, AnArmedClickBeyondTheMarketAsksForAStopAndNoMenu)
{
    auto window = armedLadder();
    ASSERT_TRUE(window->surfaceMatchesSize());
    QSignalSpy stops(window.get(), &DomV2Window::stopOrderRequested);
    // The market is 4500.00 bid and 4500.25 offered. A stop needs a price strictly beyond the
    // touch on the column's own side: 4501.00 in the bid column lies above the ask and becomes a
    // buy stop, whereas 4500.25 is at the ask and opens the menu.
    struct Case {
        const char* name;
        bool bidColumn;
        double price;
        bool stop;
    };
    const Case cases[] = {
        {"bid column above the ask: buy stop", true, 4501.00, true},
        {"bid column at the ask: the menu", true, 4500.25, false},
        {"ask column above the market: the menu", false, 4501.00, false},
        {"ask column below the bid: sell stop", false, 4499.00, true},
    };
    for (const Case& c : cases) {
        const QRectF column = c.bidColumn ? window->parts().targets.bidColumn : window->parts().targets.askColumn;
        // A click has exactly one outcome here, so the menu is expected precisely where no stop
        // is.
        EXPECT_EQ(rightClickOpensMenu(*window, inColumn(*window, column, c.price)), !c.stop) << c.name;
    }
    // Two of the four cases ask for a stop, in table order. Asserted because the lines below index
    // into the spy. Argument 1 of the signal is true for a buy, and argument 3 is the price.
    ASSERT_EQ(stops.count(), 2);
    EXPECT_EQ(stops.at(0).at(1).toBool(), true);
    EXPECT_DOUBLE_EQ(stops.at(0).at(3).toDouble(), 4501.00);
    EXPECT_EQ(stops.at(1).at(1).toBool(), false);
    EXPECT_DOUBLE_EQ(stops.at(1).at(3).toDouble(), 4499.00);
}

TEST_F(DomContextMenuTest, AnArmedStopOffAStaleBookIsRefusedWithTheBanner)
{
    // The clock is set before the ladder gets its book, so that the book's age counts from
    // kDomNowMs.
    setNow(kDomNowMs);
    auto window = armedLadder();
    QSignalSpy stops(window.get(), &DomV2Window::stopOrderRequested);
    // One millisecond past the greatest age allowed, the smallest step that makes the book stale.
    setNow(kDomNowMs + DomV2Window::kTradingBookMaxAgeMs + 1);
    // A refused stop does not fall back to the menu: the click yields neither an order nor a
    // popup, only the banner.
    EXPECT_FALSE(rightClickOpensMenu(*window, inColumn(*window, window->parts().targets.bidColumn, 4501.00)));
    EXPECT_EQ(stops.count(), 0);
    // bannerText() takes the time to answer for, so it is given the same moment at which the click
    // was refused.
    EXPECT_EQ(window->parts().trading.bannerText(kDomNowMs + DomV2Window::kTradingBookMaxAgeMs + 1),
              QStringLiteral("BOOK IS STALE — LADDER CLICK NOT SENT"));
    // The clock moves on rather than back, so only the newly ingested book can make the same click
    // acceptable. Its prices and sizes are those of the first one.
    setNow(kDomNowMs + DomV2Window::kTradingBookMaxAgeMs + 100);
    window->ingestDepthBook(QStringLiteral("ES"), makeBook({{4500.00, 5}, {4499.75, 7}}, {{4500.25, 4}, {4500.50, 6}}, 2));
    EXPECT_FALSE(rightClickOpensMenu(*window, inColumn(*window, window->parts().targets.bidColumn, 4501.00)));
    EXPECT_EQ(stops.count(), 1) << "a fresh book takes the stop";
}

TEST_F(DomContextMenuTest, TheMenuOffersAnAlertAtTheClickedPriceAndReflectsTheSettings)
{
    auto window = armedLadder();
    QSignalSpy alerts(window.get(), &DomV2Window::alertAtPriceRequested);
    // Builds the menu directly from a point, without an event or a popup, so its actions can be
    // triggered with no nested event loop to close.
    std::unique_ptr<QMenu> menu
        = window->buildContextMenu(inColumn(*window, window->parts().targets.bidColumn, 4502.00));
    QAction* alert = findAction(menu.get(), QStringLiteral("Alert at 4502.00"));
    ASSERT_NE(alert, nullptr);
    alert->trigger();
    ASSERT_EQ(alerts.count(), 1);
    // The clicked 4502.00 lies above the best bid of 4500.00, and argument 2 of the signal carries
    // that side.
    EXPECT_TRUE(alerts.first().at(2).toBool()) << "above the best bid";

    ASSERT_NE(findAction(menu.get(), QStringLiteral("Native (1 tick)")), nullptr);
    EXPECT_TRUE(findAction(menu.get(), QStringLiteral("Native (1 tick)"))->isChecked());
    // The choice acts on the ladder itself: the grid already groups by 4 when trigger() returns.
    findAction(menu.get(), QStringLiteral("4 ticks"))->trigger();
    EXPECT_EQ(window->parts().grid.tickGroup(), 4);

    EXPECT_TRUE(findAction(menu.get(), QStringLiteral("Whole session"))->isChecked());
    findAction(menu.get(), QStringLiteral("Reset all prices"))->trigger();
    EXPECT_TRUE(window->deltaResetActive());
    // Built afresh because the check marks reflect the ladder's state at the time the menu is
    // built. The point (1, 1) is on no price row, which removes the alert but leaves the other
    // entries in place.
    menu = window->buildContextMenu(QPointF(1, 1));
    EXPECT_FALSE(findAction(menu.get(), QStringLiteral("Whole session"))->isChecked());
    EXPECT_EQ(findAction(menu.get(), QStringLiteral("Alert at 4502.00")), nullptr) << "no row, no alert";

    findAction(menu.get(), QStringLiteral("Renko, 2 point bricks"))->trigger();
    EXPECT_EQ(window->parts().settings.fpBrick, 2);
    findAction(menu.get(), QStringLiteral("Bottom strip"))->trigger();
    // The placement is stored as a number, here 3 for the bottom strip; the top strip is stored as
    // 2.
    EXPECT_EQ(stored(QStringLiteral("dom/stats_box/placement")).toInt(), 3);

    // Choosing the emphasis already in force writes nothing.
    findAction(menu.get(), QStringLiteral("Top 10% (default)"))->trigger();
    // An invalid value means that the key was never written, which is stricter than finding the
    // default stored there.
    EXPECT_FALSE(stored(QStringLiteral("dom/size_pct")).isValid());
    findAction(menu.get(), QStringLiteral("Top 5%"))->trigger();
    EXPECT_EQ(stored(QStringLiteral("dom/size_pct")).toInt(), 95);
}

// A ladder's menu choices are written by the settings writer: the GUI thread makes no call
// on the settings file, the ladder reads its choice back at once, and the file holds it
// once the writer lands it.
TEST_F(DomContextMenuTest, MenuChoicesReachTheSettingsFileOffTheGuiThread)
{
    auto window = ladder();
    window->setSymbol(QStringLiteral("ES"));
    // Only what runs inside this lambda is counted. The reads of the stored values stay outside
    // it, since they would look at the settings themselves.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] {
        std::unique_ptr<QMenu> menu = window->buildContextMenu(QPointF(1, 1));
        findAction(menu.get(), QStringLiteral("4 ticks"))->trigger();
        findAction(menu.get(), QStringLiteral("Top strip"))->trigger();
        findAction(menu.get(), QStringLiteral("Keep price centered (chip: CENTER)"))->trigger();
        // A symbol switched away and back reads the choice as made.
        window->setSymbol(QStringLiteral("NQ"));
        // Coming back to ES has to bring back 4, although nothing here has waited for the file to
        // be written.
        window->setSymbol(QStringLiteral("ES"));
        EXPECT_EQ(window->parts().grid.tickGroup(), 4);
    }), 0);
    // The tick group is kept under the symbol's own key, while the stats box's place and the
    // centering have one key each without a symbol.
    EXPECT_EQ(stored(QStringLiteral("dom/tick_group/ES")).toInt(), 4);
    EXPECT_EQ(stored(QStringLiteral("dom/stats_box/placement")).toInt(), 2);
    EXPECT_TRUE(stored(QStringLiteral("dom/keep_centered")).toBool());
}

// Every text of the columns dialog, its columns' names too, reads in the language shown.
TEST_F(DomContextMenuTest, TheColumnsDialogReadsInTheLanguageShown)
{
    auto window = ladder();
    // Set up before the language changes, so that a failed ASSERT, which returns from the test at
    // once, still puts English back for the tests that follow.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("de"));
    // The ladder was made while English was shown and the dialog after the switch, so German
    // column names cannot have been fixed when the ladder was built.
    std::unique_ptr<QDialog> dialog = DomColumnsDialog::make(window->columns(), window.get());
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("domColumnsList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Tiefenprofil (rechter Rand)"));
    EXPECT_EQ(list->item(5)->text(), QStringLiteral("Kumulierte Tiefe (\u03a3 von innen)"));
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("domColumnsUp"))->text(), translate(QStringLiteral("Move Up")));
    // Needed beside the comparison with translate(): were the German text missing and the English
    // returned in its place, both sides above would agree and the test would pass.
    EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("domColumnsUp"))->text(), QStringLiteral("Move Up"));
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.front()->text().startsWith(QStringLiteral("Anhaken"))) << labels.front()->text().toStdString();
}

TEST_F(DomContextMenuTest, TheColumnsDialogReordersAndSavesEveryKey)
{
    auto window = ladder();
    std::unique_ptr<QDialog> dialog = DomColumnsDialog::make(window->columns(), window.get());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("DOM Columns"));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("domColumnsList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 6);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Depth Profile (right gutter)"));

    auto* up = dialog->findChild<QPushButton*>(QStringLiteral("domColumnsUp"));
    auto* down = dialog->findChild<QPushButton*>(QStringLiteral("domColumnsDown"));
    // The buttons act on the current row, so one has to be selected before clicking. Up at row 0
    // changes nothing; down then moves the depth profile from row 0 to row 1 and brings gexLevels
    // to the top.
    list->setCurrentRow(0);
    up->click();
    EXPECT_EQ(list->currentRow(), 0) << "the first item has nowhere to go";
    down->click();
    // The column's key is kept under Qt::UserRole, apart from the label, which depends on the
    // language.
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toString(), QStringLiteral("depthProfile"));
    // Unchecking must not drop a column: all six keys still appear in the saved text, each with 0,
    // so that their order is kept as well.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    // The choice is read straight from the dialog's widgets, without showing or accepting it.
    const std::optional<QList<DomColumn>> chosen = DomColumnsDialog::chosen(*dialog);
    ASSERT_TRUE(chosen.has_value());
    window->setColumns(*chosen, true);
    EXPECT_EQ(stored(QStringLiteral("dom/columns")).toString(),
              QStringLiteral("gexLevels:0|depthProfile:0|volumeBuckets:0|tapeStrip:0|reconTape:0|cumDepth:0"));
    // Taking the columns also sets the ladder's switches, so unchecking gexLevels turns gex off at
    // once.
    EXPECT_FALSE(window->parts().switches.gex);
}

TEST_F(DomContextMenuTest, ALadderDestroyedWhileItsMenuIsOpenIsLeftAlone)
{
    std::unique_ptr<DomV2Window> window = armedLadder();
    const QPointF at = inColumn(*window, window->parts().targets.bidColumn, 4500.00);
    // A trial click first, to show that this point opens a menu: 4500.00 is the best bid, not
    // beyond the ask, so the armed ladder asks for no stop. Without it, a click that opened
    // nothing could not be told from the case under test.
    ASSERT_TRUE(rightClickOpensMenu(*window, at));
    bool menuWasOpen = false;
    // A preset closing the ladder's dock while the menu is up.
    QTimer::singleShot(0, [&] {
        // Runs inside the open menu's event loop, so the ladder is destroyed while its own handler
        // for the right-click is still on the call stack.
        menuWasOpen = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
        window.reset();
    });
    // Follows the ladder without owning it and turns null when it is destroyed; `window` itself is
    // emptied by the timer and can no longer tell.
    QPointer<DomV2Window> watched = window.get();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(), watched->mapToGlobal(at.toPoint()));
    // When the menu's loop ends, control returns into the handler of a ladder that is gone. Any
    // use of its members from there on would be a read of freed memory.
    QApplication::sendEvent(watched, &event);
    EXPECT_TRUE(menuWasOpen);
    EXPECT_TRUE(watched.isNull());
}

// The grouping entries count their ticks in the language's number form: Arabic's two ticks
// are the dual, four and eight the plural of a few.
TEST_F(DomContextMenuTest, TheGroupingEntriesCountTicksInTheLanguagesNumberForm)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    auto window = ladder();
    window->setSymbol(QStringLiteral("ES"));
    // The texts are looked up whole, number included where the language writes one. Arabic's entry
    // for two is a single word with no digit, so a fixed pattern of number and word would miss it.
    const struct {
        const char* code;
        const char* entries[3];  // 2, 4 and 8 ticks
    } cases[] = {
        {"ar", {"تكان", "4 تكات", "8 تكات"}},
        {"fr", {"2 ticks", "4 ticks", "8 ticks"}},
        {"de", {"2 Ticks", "4 Ticks", "8 Ticks"}},
        {"ja", {"2 ティック", "4 ティック", "8 ティック"}},
    };
    for (const auto& c : cases) {
        // One ladder serves all the languages, since the entries take their texts when the menu is
        // built; the switch therefore has to come before buildContextMenu().
        setLanguage(QString::fromLatin1(c.code));
        std::unique_ptr<QMenu> menu = window->buildContextMenu(QPointF(1, 1));
        for (const char* entry : c.entries)
            EXPECT_NE(findAction(menu.get(), QString::fromUtf8(entry)), nullptr) << c.code << " " << entry;
    }
}

} // namespace
} // namespace veltrane
