// The alerts panel's actions: new, duplicate, delete, reset, snooze, clear, the filter,
// the sort and the context menu.
#include "AlertsTestSupport.h"

#include "alerts/AddAlertDialog.h"
#include "alerts/AlertsFilterProxy.h"
#include "alerts/AlertsWindow.h"
#include "marketdata/SymbolBus.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

namespace veltrane {
namespace {

using namespace alerts_test;

class AlertsWindowTest : public AlertsFixture {
protected:
    void SetUp() override
    {
        AlertsFixture::SetUp();
        SnapshotStore::instance().clear();
        // Built last: a widget needs the application that the base SetUp creates, and the window
        // has to start from the cleared settings and store.
        window_ = std::make_unique<AlertsWindow>(nullptr, &bus_);
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone by now, so
        // the hook is removed before anything else happens.
        prompt::setConfirmHookForTests({});
        window_.reset();
        AlertsFixture::TearDown();
    }

    AlertsModel& model() { return *window_->model(); }
    // Rows are added at the top: the last of `symbols` ends as row 0.
    void addRows(std::initializer_list<const char*> symbols)
    {
        for (const char* symbol : symbols)
            model().addAlert(alertOn(symbol, AlertEntry::Above, 100));
    }
    // Takes rows of the model, while the table's selection works on rows of the proxy, which may
    // be sorted or filtered; hence the mapping. The old selection is cleared once, and each row is
    // then added to the new one.
    void select(std::initializer_list<int> sourceRows)
    {
        QItemSelectionModel* selection = window_->table()->selectionModel();
        selection->clearSelection();
        for (int row : sourceRows) {
            const QModelIndex index = window_->proxy()->mapFromSource(model().index(row, 0));
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Symbols in the model's own order, whatever the table's sort or filter.
    QStringList symbols()
    {
        QStringList out;
        for (const AlertEntry& entry : model().entries())
            out.append(entry.symbol);
        return out;
    }

    // Declared before the window, which holds a pointer to it, so that it is destroyed after the
    // window.
    SymbolBus bus_;
    std::unique_ptr<AlertsWindow> window_;
};

// The clear-all question reads in the language shown, with its count.
TEST_F(AlertsWindowTest, TheClearAllQuestionReadsInTheLanguageShown)
{
    // The language outlives the window, so the guard restores English however the test ends. Later
    // tests compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    QString asked;
    prompt::setConfirmHookForTests([&](const QString&, const QString& text) {
        asked = text;
        // Answering no keeps the three alerts, so every language is asked about the same count.
        return false;
    });
    for (int i = 0; i < 3; ++i)
        model().addAlert(alertOn("ES", 0, 100 + i));
    const struct {
        const char* language;
        const char* text;
    } cases[] = {
        {"de", "Jeden Alert löschen (insgesamt 3)? Das kann nicht rückgängig gemacht werden."},
        {"ja", "すべてのアラート（計 3 件）を削除しますか? 元に戻せません。"},
        {"ar", "حذف كل التنبيهات (3 إجمالًا)؟ لا يمكن التراجع عن ذلك."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        window_->onClearAll();
        EXPECT_EQ(asked, QString::fromUtf8(c.text));
        EXPECT_EQ(model().rowCount(), 3);
    }
}

TEST_F(AlertsWindowTest, ClearAllAsksWithTheCountAndKeepsEverythingOnCancel)
{
    QStringList asked;
    bool answer = false;
    prompt::setConfirmHookForTests([&](const QString& title, const QString& text) {
        asked << title << text;
        return answer;
    });
    // With an empty list the hook must not be called at all.
    window_->onClearAll();
    EXPECT_TRUE(asked.isEmpty()) << "no alerts, no question";

    for (int i = 0; i < 12; ++i)
        model().addAlert(alertOn("ES", 0, 100 + i));
    window_->onClearAll();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Clear all alerts?"),
                                  QStringLiteral("Delete every alert (12 total)? This cannot be undone.")}));
    EXPECT_EQ(model().rowCount(), 12);

    // The hook reads `answer` by reference, so from here on the same hook confirms.
    answer = true;
    // Puts one entry into the fire log, so the last check can tell a kept log from an empty one.
    model().markFired(0, 101, {});
    QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model(), &QAbstractItemModel::rowsRemoved);
    window_->onClearAll();
    EXPECT_EQ(model().rowCount(), 0);
    // The list is emptied in one model reset and not row by row, so views are told once rather
    // than twelve times.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(removals.count(), 0);
    EXPECT_EQ(model().fireLog().size(), 1) << "the fire log stays";
}

TEST_F(AlertsWindowTest, NewOpensOnTheBusSymbolOrESAndDropsAZeroThreshold)
{
    // The dialog opens without a nested loop; the test answers it once the call returned.
    const auto acceptOpened = [this] {
        for (auto* dialog : window_->findChildren<AddAlertDialog*>()) {
            if (!dialog->isVisible())
                continue;
            // Read before accept(), while the dialog is still open.
            const QString symbol = dialog->toEntry().symbol;
            dialog->accept();
            return symbol;
        }
        // No dialog was open; the empty text then fails the caller's comparison with a symbol.
        return QString();
    };
    window_->onNewAlert();
    EXPECT_EQ(acceptOpened(), QStringLiteral("ES"));
    EXPECT_EQ(model().rowCount(), 0) << "threshold 0 adds nothing";

    bus_.setSymbol(QStringLiteral("NQ"));
    window_->onNewAlert();
    EXPECT_EQ(acceptOpened(), QStringLiteral("NQ"));
}

TEST_F(AlertsWindowTest, DuplicateAddsADisarmedCopyAtTheTop)
{
    struct Case {
        const char* note;
        const char* copied;
    };
    for (const Case& c : {Case{"VAH", "VAH (copy)"}, Case{"", "(copy)"}}) {
        // Each case gets a fresh window by calling the fixture's own SetUp and TearDown. gtest
        // calls both once more around the body, so the last TearDown finds window_ already empty,
        // and resetting it again does nothing.
        SetUp();
        AlertEntry entry = alertOn("ES", AlertEntry::Below, 5000);
        entry.note = QString::fromUtf8(c.note);
        entry.fired = true;
        entry.firedAtMs = kAlertsTenAm;
        entry.next_eligible_ms = kAlertsTenAm + 1000;
        model().addAlert(entry);
        addRows({"NQ"});
        // NQ was added later and holds row 0, so the ES entry is row 1.
        select({1});
        window_->onDuplicateSelected();
        ASSERT_EQ(model().rowCount(), 3);
        const AlertEntry& copy = model().entries().front();
        EXPECT_EQ(copy.note, QString::fromUtf8(c.copied));
        EXPECT_FALSE(copy.armed);
        EXPECT_FALSE(copy.fired);
        // The cooldown is not carried over, whereas the time of the fire is.
        EXPECT_EQ(copy.next_eligible_ms, 0);
        EXPECT_EQ(copy.firedAtMs, kAlertsTenAm) << "the fire facts are copied";
        // The copy went in at the top, so the original has moved from row 1 to row 2.
        EXPECT_NE(copy.id, model().entries()[2].id);
        EXPECT_EQ(copy.threshold, 5000);
        TearDown();
    }
}

TEST_F(AlertsWindowTest, DeleteRemovesExactlyTheSelectedRows)
{
    // Added in reverse so that each name matches its row: R0 is row 0 and R6 is row 6.
    addRows({"R6", "R5", "R4", "R3", "R2", "R1", "R0"});
    // Given out of order and with a gap. Removing one row shifts those below it, so deleting by
    // stale row numbers would take the wrong ones.
    select({2, 5, 3});
    window_->onDeleteSelected();
    EXPECT_EQ(symbols(), (QStringList{"R0", "R1", "R4", "R6"}));
}

TEST_F(AlertsWindowTest, ResetAndSnoozeTouchOnlyWhatTheySay)
{
    AlertEntry fired = alertOn("ES", 0, 1);
    fired.fired = true;
    fired.armed = false;
    // Becomes row 1 once NQ is added above it.
    model().addAlert(fired);
    addRows({"NQ"});
    QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
    select({0});
    window_->onResetSelected();
    EXPECT_EQ(changes.count(), 0) << "a watching alert has nothing to reset";

    select({1});
    window_->onSnoozeSelected();
    const AlertEntry& snoozed = model().entries()[1];
    EXPECT_FALSE(snoozed.fired);
    EXPECT_FALSE(snoozed.armed) << "snooze leaves the armed flag";
    // Five minutes after the pinned clock: 300000 ms.
    EXPECT_EQ(snoozed.next_eligible_ms, kAlertsTenAm + 300000);
    window_->onResetSelected();
    EXPECT_EQ(model().entries()[1].next_eligible_ms, 0);
    // One change from the snooze and one from the reset after it; the first reset, on the watching
    // alert, gave none.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(AlertsWindowTest, ClearFiredDeletesFiredRowsAndKeepsTheLastFireShown)
{
    addRows({"A", "B", "C", "D", "E"});
    // The rows from the top are E, D, C, B, A, so this marks D, and row 3 below marks B, which
    // makes B the last fire.
    model().markFired(1, 101, {});
    model().markFired(3, 101, {});
    // The fires were marked directly on the model, so the test asks for the label's refresh
    // itself.
    window_->refreshFireLogLabel();
    const QString shown = window_->fireLogLabel()->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Last fire: B >= 100.00"))) << shown.toStdString();
    window_->onClearFired();
    EXPECT_EQ(symbols(), (QStringList{"E", "C", "A"}));
    // The label still names B although its row has just been deleted, so the fire line does not
    // depend on the row.
    EXPECT_EQ(window_->fireLogLabel()->text(), shown);
}

TEST_F(AlertsWindowTest, TheFireLineShowsScannerTextAsPlainText)
{
    addRows({"ES"});
    model().markFired(0, 101, QStringLiteral("<b>gap</b> up"));
    window_->refreshFireLogLabel();
    EXPECT_TRUE(window_->fireLogLabel()->text().contains(QStringLiteral("<b>gap</b> up")));
    // Left to detect the format itself, a QLabel would take this text for rich text and swallow
    // the tags.
    EXPECT_EQ(window_->fireLogLabel()->textFormat(), Qt::PlainText);
}

TEST_F(AlertsWindowTest, FilterMatchesSymbolOrNoteInAnyCase)
{
    AlertEntry noted = alertOn("CL", 0, 70);
    noted.note = QStringLiteral("Test");
    model().addAlert(noted);
    addRows({"ES", "NQ"});
    // The filter is trimmed and ignores case. "es" is found in the symbol ES and in CL's note
    // "Test", but not in NQ, which leaves two rows.
    window_->proxy()->setFilterText(QStringLiteral("  es "));
    EXPECT_EQ(window_->proxy()->rowCount(), 2);
    window_->proxy()->setFilterText(QString());
    EXPECT_EQ(window_->proxy()->rowCount(), 3);
}

TEST_F(AlertsWindowTest, ThresholdSortIsNumericWithBookRulesAsZero)
{
    model().addAlert(alertOn("ES", 0, 950));
    model().addAlert(alertOn("ES", 0, 10000));
    AlertEntry book = alertOn("SPX", 0, 5);
    book.book_metric = 2;
    model().addAlert(book);
    model().addAlert(alertOn("ES", 0, 99.5));
    window_->table()->sortByColumn(2, Qt::AscendingOrder);
    QStringList order;
    // Read through the proxy, which holds the sorted order; the model's own rows do not move.
    // Sorted as text, "10000.00" would come before "950.00".
    for (int row = 0; row < window_->proxy()->rowCount(); ++row)
        order << window_->proxy()->index(row, 2).data().toString();
    EXPECT_EQ(order, (QStringList{">= 5.00 pts", "99.50", "950.00", "10000.00"}));
}

TEST_F(AlertsWindowTest, ContextMenuWithoutSelectionOffersOnlyTheListActions)
{
    addRows({"ES"});
    window_->table()->selectionModel()->clearSelection();
    QStringList enabled;
    // Queued before the menu is requested: the menu runs its own event loop, and this callback
    // fires inside it.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            // Actions that need a selection may be in the menu but disabled, so only the enabled
            // ones are collected.
            if (!action->isSeparator() && action->isEnabled())
                enabled << action->text();
        }
        // Closing the menu ends its loop, so that the request below returns.
        menu->close();
    });
    // Emits the table's signal by name in place of a real right click.
    QMetaObject::invokeMethod(window_->table(), "customContextMenuRequested", Q_ARG(QPoint, QPoint(5, 5)));
    EXPECT_EQ(enabled, (QStringList{"New Alert…", "New Book Alert…", "Clear Fired", "Clear All"}));
    EXPECT_EQ(model().rowCount(), 1);
}

TEST_F(AlertsWindowTest, PanelShowsItsRowsAndTheFireLine)
{
    addRows({"ES"});
    window_->resize(900, 300);
    window_->show();
    // Grabbing renders the whole panel, so its painting code runs as well.
    const QImage shot = window_->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(window_->fireLogLabel()->text(), QStringLiteral("No alert has fired yet."));
    const QRect cell = window_->table()->visualRect(window_->proxy()->index(0, 0));
    EXPECT_EQ(window_->table()->rowHeight(0), 22) << cell.height();
    EXPECT_EQ(window_->table()->columnWidth(3), 116);
}

} // namespace
} // namespace veltrane
