/*
 * Drives the symbol search dialog through its field, list and footer as a user would, and through
 * its slots where timing would get in the way. Typing filters the catalogue at once and starts a
 * timer, whose request brings listed companies that are added below the local matches. Pins are
 * read from the settings store when a dialog is built and written back by a background writer,
 * which tests must wait for before reading. A pick leaves the dialog as pickedSymbol, the picked
 * signal and, if allowed, a new symbol on the bus. An exec hook stands in for the modal loop, so a
 * test can answer a dialog without blocking.
 */
#include "marketdata/SymbolSearchDialog.h"

#include "services/SettingsBehind.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolCatalog.h"

#include "CoreApp.h"
#include "services/tests/TestHttpServer.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "ScopedSettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The symbols come from the item data, not from the row text, which also holds the pin mark,
// padding and name.
QStringList rowSymbols(const QListWidget& list)
{
    QStringList symbols;
    for (int i = 0; i < list.count(); ++i)
        symbols.append(list.item(i)->data(Qt::UserRole).toString());
    return symbols;
}

// A symbol that is not listed gives an empty string, so a comparison with the expected text fails
// instead of reading a null item.
QString rowTextOf(const QListWidget& list, const QString& symbol)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.item(i)->data(Qt::UserRole).toString() == symbol)
            return list.item(i)->text();
    }
    return {};
}

// Pins, remote results, registered names and the exec hook all outlive a dialog, so they are reset
// around each test. The hook matters most: one left behind may refer to locals of a finished test.
class SymbolSearchDialogTest : public test::QtFixture {
protected:
    SymbolSearchDialogTest()
    {
        forgetRemoteSymbolSearchForTests();
        // The pins live in the default settings store: each test gets its own empty one.
        QStandardPaths::setTestModeEnabled(true);
        // The store has to be in place before any dialog is built, because the constructor loads
        // the pins from it.
        settings_.emplace(settingsDir_.path());
        testing_support::TestSettings().remove(QLatin1String(kStarredSymbolsKey));
    }
    ~SymbolSearchDialogTest() override
    {
        SymbolSearchDialog::setExecHookForTests({});
        forgetRemoteSymbolSearchForTests();
        testing_support::TestSettings().remove(QLatin1String(kStarredSymbolsKey));
    }

    // Writes the setting directly, past the dialog, so a test can also store lists the dialog
    // itself would not write.
    static void storeStarred(const QStringList& symbols)
    {
        testing_support::TestSettings().setValue(QLatin1String(kStarredSymbolsKey), symbols);
    }
    // What the file holds once the settings writer landed what it was handed.
    static QStringList storedStarred()
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(kStarredSymbolsKey)).toStringList();
    }

private:
    QTemporaryDir settingsDir_;
    std::optional<testing_support::ScopedSettingsStore> settings_; // ends before the folder goes

protected:

    // Answers the next exec() by typing into the field and pressing Enter.
    static void answerByTyping(const QString& typed)
    {
        // The text is captured by value because the hook runs in a later exec(), after this
        // function has returned. Enter goes through the dialog's own key handling, and result()
        // then reports what that did: Accepted after a pick, or the starting value of 0, which is
        // Rejected, if nothing was picked.
        SymbolSearchDialog::setExecHookForTests([typed](SymbolSearchDialog& dialog) {
            QTest::keyClicks(dialog.edit, typed);
            QTest::keyClick(dialog.edit, Qt::Key_Return);
            return dialog.result();
        });
    }
};

TEST_F(SymbolSearchDialogTest, OpensOnTheWholeCatalogueWithTheFirstRowCurrent)
{
    SymbolSearchDialog dialog(nullptr);
    const QStringList& catalogue = symbolCatalog();

    ASSERT_EQ(dialog.list->count(), catalogue.size());
    EXPECT_EQ(dialog.list->currentRow(), 0);
    const QListWidgetItem* first = dialog.list->item(0);
    // A row starts with a two-character pin mark, blank here. The symbol is padded to 6 characters
    // and followed by two blanks, so names line up: 10Y takes 3 blanks of padding and then 2 more.
    EXPECT_EQ(first->text(), QStringLiteral("  10Y     US Treasury 10-Year Yield"));
    EXPECT_EQ(first->data(Qt::UserRole).toString(), catalogue.first());
    EXPECT_EQ(dialog.footer->text(), QStringLiteral("78 symbols  ·  ★ / right-click to pin favourites"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Symbol Search"));
    EXPECT_TRUE(dialog.isModal());
    // Nothing typed, nothing asked of the backend.
    EXPECT_EQ(dialog.fetcher, nullptr);
    EXPECT_EQ(dialog.debounceTimer, nullptr);
}

TEST_F(SymbolSearchDialogTest, StoredPinsAreTrimmedUpperCasedAndDeduplicated)
{
    const struct {
        const char* name;
        QStringList stored;
        QStringList loaded;
    } cases[] = {
        {"nothing stored", {}, {}},
        {"kept in pinning order", {"NQ", "AAPL"}, {"NQ", "AAPL"}},
        {"trimmed and upper-cased", {" gc ", "spy"}, {"GC", "SPY"}},
        {"empty entries and later duplicates dropped", {"ES", "", "  ", "es", "NQ", "ES "}, {"ES", "NQ"}},
    };
    for (const auto& c : cases) {
        storeStarred(c.stored);
        EXPECT_EQ(loadStarredSymbols(), c.loaded) << c.name;
        SymbolSearchDialog dialog(nullptr);
        EXPECT_EQ(dialog.starred, c.loaded) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, StarredMatchesLeadMarkedAndColouredAndOthersAreNotShown)
{
    storeStarred({"NQ", "AAPL", "ZZNOTHERE"});
    SymbolSearchDialog dialog(nullptr);

    // The count stays that of the catalogue, because a pinned row is moved to the top and not
    // added a second time.
    ASSERT_EQ(dialog.list->count(), symbolCatalog().size()) << "a pin outside the catalogue is not listed";
    EXPECT_EQ(rowSymbols(*dialog.list).mid(0, 2), (QStringList{"NQ", "AAPL"}));
    EXPECT_EQ(dialog.list->item(0)->text(), QStringLiteral("* NQ      ") + symbolDisplayName(QStringLiteral("NQ")));
    EXPECT_EQ(dialog.list->item(0)->foreground().color(), QColor(255, 180, 81));
    EXPECT_EQ(dialog.list->currentRow(), 0);
    EXPECT_EQ(rowSymbols(*dialog.list).count(QStringLiteral("NQ")), 1) << "a pin is listed once";
    // Row 2 is the first one behind the two pins, so it must have neither the mark nor the colour.
    const QListWidgetItem* plain = dialog.list->item(2);
    EXPECT_TRUE(plain->text().startsWith(QStringLiteral("  "))) << plain->text().toStdString();
    EXPECT_NE(plain->foreground().color(), QColor(255, 180, 81));

    // Typing keeps the pins that still match on top, and only those.
    dialog.edit->setText(QStringLiteral("aa"));
    ASSERT_GT(dialog.list->count(), 0);
    EXPECT_EQ(dialog.list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("AAPL"));
    EXPECT_TRUE(dialog.list->item(0)->text().startsWith(QStringLiteral("* AAPL")));
    // NQ is pinned but does not match "aa", so being pinned does not keep a row in a filtered
    // list.
    EXPECT_FALSE(rowSymbols(*dialog.list).contains(QStringLiteral("NQ")));
}

// Each way of pinning goes through a full round from pinned to unpinned. The GC row jumps to the
// top and back while it stays the current row, so a second toggle hits the same symbol.
TEST_F(SymbolSearchDialogTest, PinningIsStoredAtOnceAndKeepsThePinnedRowCurrent)
{
    enum class Way { AsteriskOnTheList, ContextMenu };
    const struct {
        const char* name;
        Way way;
    } cases[] = {{"the asterisk key", Way::AsteriskOnTheList}, {"the row's context menu", Way::ContextMenu}};
    for (const auto& c : cases) {
        // Sets the pins back for each case, and with ES already pinned a new pin must go behind
        // it.
        storeStarred({"ES"});
        SymbolSearchDialog dialog(nullptr);
        dialog.resize(360, 2000); // every row in view, so the menu has a row under the cursor
        // The dialog is not shown here, so the layout has to be applied by hand before row
        // rectangles mean anything.
        dialog.layout()->activate();
        // Taken while only ES is pinned, which is also the state after unpinning, so the row must
        // return to this index.
        const int gcRow = rowSymbols(*dialog.list).indexOf(QStringLiteral("GC"));
        ASSERT_GT(gcRow, 0) << c.name;
        QString menuText;
        const auto toggle = [&] {
            if (c.way == Way::AsteriskOnTheList) {
                QTest::keyClick(dialog.list, Qt::Key_Asterisk);
                return;
            }
            // onContextMenu blocks while its menu is open. The timer is set first and fires inside
            // the menu's event loop, where it triggers the one action and closes the menu; without
            // it the test would hang.
            QTimer::singleShot(0, &dialog, [&menuText] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                ASSERT_NE(menu, nullptr);
                ASSERT_EQ(menu->actions().size(), 1);
                menuText = menu->actions().first()->text();
                menu->actions().first()->trigger();
                menu->close();
            });
            // The row is looked up on each call, because pinning moves GC from its catalogue place
            // to row 1.
            const QRect rect = dialog.list->visualItemRect(
                dialog.list->item(rowSymbols(*dialog.list).indexOf(QStringLiteral("GC"))));
            dialog.onContextMenu(rect.center());
        };

        dialog.list->setCurrentRow(gcRow);
        toggle();
        waitForSettingsBehind();
        EXPECT_EQ(storedStarred(), (QStringList{"ES", "GC"})) << c.name;
        EXPECT_EQ(dialog.list->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("GC")) << c.name;
        // ES was pinned first and holds row 0, so GC lands on row 1.
        EXPECT_EQ(dialog.list->currentRow(), 1) << c.name << ": pins lead in pinning order";
        EXPECT_TRUE(dialog.list->currentItem()->text().startsWith(QStringLiteral("* GC"))) << c.name;
        if (c.way == Way::ContextMenu) {
            EXPECT_EQ(menuText, QStringLiteral("* Pin GC to top"));
        }

        toggle();
        EXPECT_EQ(storedStarred(), (QStringList{"ES"})) << c.name;
        EXPECT_EQ(dialog.list->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("GC")) << c.name;
        EXPECT_TRUE(dialog.list->currentItem()->text().startsWith(QStringLiteral("  GC"))) << c.name;
        EXPECT_EQ(dialog.list->currentRow(), gcRow) << c.name << ": back in catalogue order";
        if (c.way == Way::ContextMenu) {
            EXPECT_EQ(menuText, QStringLiteral("Unpin GC"));
        }
        // The next dialog reads the stored pins.
        SymbolSearchDialog next(nullptr);
        EXPECT_EQ(next.starred, (QStringList{"ES"})) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, AsteriskTypedInTheFieldIsTextNotAPin)
{
    SymbolSearchDialog dialog(nullptr);
    // A widget has the keyboard focus only in an active window, so the dialog is really shown and
    // activated before the key is sent.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edit->setFocus();
    ASSERT_TRUE(dialog.edit->hasFocus());

    // The same key pins the current row when it goes to the list, so the field must take it as
    // text, with no pin in the dialog or in the store.
    QTest::keyClick(dialog.edit, '*');

    EXPECT_EQ(dialog.edit->text(), QStringLiteral("*"));
    EXPECT_TRUE(dialog.starred.isEmpty());
    EXPECT_TRUE(storedStarred().isEmpty());
    dialog.hide();
}

TEST_F(SymbolSearchDialogTest, ContextMenuAwayFromAnyRowDoesNothing)
{
    SymbolSearchDialog dialog(nullptr);
    // The filter matches nothing, so there is neither a row under the cursor nor a current row,
    // and both ways of pinning have to cope with that.
    dialog.edit->setText(QStringLiteral("QQQQZ"));
    ASSERT_EQ(dialog.list->count(), 0);
    dialog.onContextMenu(QPoint(5, 5)); // would block in a menu if one were shown
    dialog.toggleStarOnCurrent();
    EXPECT_TRUE(storedStarred().isEmpty());
}

TEST_F(SymbolSearchDialogTest, TypingRefiltersTheListAndTheCount)
{
    struct Case {
        const char* name;
        const char* typed;
        // -1 leaves the count unchecked, as a null footer does for the footer text. The lower-case
        // "nq" case looks only at which row comes first.
        int rows;
        const char* firstSymbol; // nullptr: no row current
        const char* footer;
    };
    const Case cases[] = {
        {"lower case finds the exact symbol first", "nq", -1, "NQ", nullptr},
        {"a word of the name", "gold", 2, "GC", "2 of 78 match"},
        {"blanks list everything", "   ", 78, nullptr, "78 of 78 match"},
        {"nothing matches", "QQQQZ", 0, nullptr, "0 of 78 match"},
    };
    for (const Case& c : cases) {
        SymbolSearchDialog dialog(nullptr);
        dialog.edit->setText(QString::fromUtf8(c.typed));
        if (c.rows >= 0) {
            EXPECT_EQ(dialog.list->count(), c.rows) << c.name;
        }
        // The blanks case has no first symbol but 78 rows, so neither branch looks at its current
        // row.
        if (c.firstSymbol) {
            ASSERT_NE(dialog.list->currentItem(), nullptr) << c.name;
            EXPECT_EQ(dialog.list->currentRow(), 0) << c.name;
            EXPECT_EQ(dialog.list->currentItem()->data(Qt::UserRole).toString(), QString::fromUtf8(c.firstSymbol))
                << c.name;
        } else if (c.rows == 0) {
            EXPECT_EQ(dialog.list->currentItem(), nullptr) << c.name;
        }
        if (c.footer) {
            EXPECT_EQ(dialog.footer->text(), QString::fromUtf8(c.footer)) << c.name;
        }
    }
}

// Typing makes the best match the current row, so Enter picks it without any move in the list. The
// three cases separate the pick itself, which is always kept and signalled here, from its
// publication.
TEST_F(SymbolSearchDialogTest, EnterPicksTheCurrentRowAndPublishesUnlessPickOnly)
{
    struct Case {
        const char* name;
        bool pickOnly;
        bool withBus;
        const char* typed;
        const char* picked;
        const char* busAfter;
    };
    const Case cases[] = {
        {"publishes on the bus", false, true, "aapl", "AAPL", "AAPL"},
        {"pick-only leaves the bus alone", true, true, "nq", "NQ", "ES"},
        {"without a bus the pick is only kept", false, false, "nq", "NQ", "ES"},
    };
    for (const Case& c : cases) {
        SymbolBus bus;
        bus.setSymbol(QStringLiteral("ES"));
        // Attached after the bus got its first symbol, so the count covers what the dialog
        // publishes and not the setup.
        QSignalSpy busSpy(&bus, &SymbolBus::symbolChanged);
        answerByTyping(QString::fromUtf8(c.typed));

        // In the case without a bus the dialog gets null, while the local bus stays at ES and
        // shows that nothing reached it.
        SymbolSearchDialog dialog(c.withBus ? &bus : nullptr);
        dialog.pickOnly = c.pickOnly;
        QSignalSpy pickedSpy(&dialog, &SymbolSearchDialog::picked);
        const int result = dialog.exec();

        EXPECT_EQ(result, QDialog::Accepted) << c.name;
        EXPECT_EQ(dialog.pickedSymbol, QString::fromUtf8(c.picked)) << c.name;
        ASSERT_EQ(pickedSpy.count(), 1) << c.name;
        EXPECT_EQ(pickedSpy.at(0).at(0).toString(), QString::fromUtf8(c.picked)) << c.name;
        EXPECT_EQ(bus.symbol(), QString::fromUtf8(c.busAfter)) << c.name;
        // One signal is expected exactly when the bus has moved away from ES, so a publication of
        // the same symbol or a second one would be noticed.
        EXPECT_EQ(busSpy.count(), bus.symbol() == QStringLiteral("ES") ? 0 : 1) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, PickTrimsAndUpperCasesTheRowSymbol)
{
    struct Case {
        const char* name;
        const char* text;
        const char* data; // nullptr: the row carries no symbol data
        const char* expected;
    };
    const Case cases[] = {
        {"text of a row without data", " zn ", nullptr, "ZN"},
        {"data wins over the text", "  6E  Euro FX", "6e ", "6E"},
    };
    for (const Case& c : cases) {
        SymbolBus bus;
        SymbolSearchDialog dialog(&bus);
        // The catalogue rows are replaced by one handmade row, since real rows carry clean symbol
        // data and would not show the trimming.
        dialog.list->clear();
        // The list passed as parent takes the row and owns it, so it is not deleted here.
        auto* row = new QListWidgetItem(QString::fromUtf8(c.text), dialog.list);
        if (c.data)
            row->setData(Qt::UserRole, QString::fromUtf8(c.data));
        dialog.list->setCurrentItem(row);
        QSignalSpy pickedSpy(&dialog, &SymbolSearchDialog::picked);

        // Calling the slot directly sets the result as well, because accept() does so even when no
        // exec() is running.
        dialog.onPickCurrent();

        EXPECT_EQ(dialog.pickedSymbol, QString::fromUtf8(c.expected)) << c.name;
        ASSERT_EQ(pickedSpy.count(), 1) << c.name;
        EXPECT_EQ(pickedSpy.at(0).at(0).toString(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(bus.symbol(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, EnterWithoutARowPicksNothingAndLeavesTheDialogOpen)
{
    SymbolBus bus;
    bus.setSymbol(QStringLiteral("ES"));
    answerByTyping(QStringLiteral("QQQQZ"));
    SymbolSearchDialog dialog(&bus);
    QSignalSpy pickedSpy(&dialog, &SymbolSearchDialog::picked);
    // Rejected is also the result a dialog starts with, so the return value alone says little; the
    // accepted signal shows whether Enter closed the dialog.
    QSignalSpy acceptedSpy(&dialog, &QDialog::accepted);

    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(pickedSpy.count(), 0);
    EXPECT_EQ(acceptedSpy.count(), 0);
    EXPECT_TRUE(dialog.pickedSymbol.isEmpty());
    EXPECT_EQ(bus.symbol(), QStringLiteral("ES"));
}

TEST_F(SymbolSearchDialogTest, ExecRunsTheHookOnTheDialogAndAnEmptyHookRestoresTheModalLoop)
{
    int hookCalls = 0;
    const SymbolSearchDialog* seen = nullptr;
    // The hook replaces the modal loop, and its return value becomes that of exec() unchanged. 42
    // is neither Accepted nor Rejected, so it can only come from the hook.
    SymbolSearchDialog::setExecHookForTests([&](SymbolSearchDialog& dialog) {
        ++hookCalls;
        seen = &dialog;
        return 42;
    });
    SymbolSearchDialog hooked(nullptr);
    EXPECT_EQ(hooked.exec(), 42);
    EXPECT_EQ(seen, &hooked);

    // An empty function removes the hook. It has to happen before the next exec(), which is meant
    // to run the real loop.
    SymbolSearchDialog::setExecHookForTests({});
    SymbolSearchDialog modal(nullptr);
    // Queued before exec() and run by its event loop, where the dialog is visible. Without the
    // reject() the call would not return.
    QTimer::singleShot(0, &modal, [&modal] {
        EXPECT_TRUE(modal.isVisible());
        modal.reject();
    });
    EXPECT_EQ(modal.exec(), QDialog::Rejected);
    // Still 1, so the second dialog did not go through the hook.
    EXPECT_EQ(hookCalls, 1);
}

// The keys go to the field, which keeps the focus while the list follows. At either end the row
// stays where it is and does not wrap round.
TEST_F(SymbolSearchDialogTest, UpAndDownInTheFieldMoveTheCurrentRowWithinTheList)
{
    struct Case {
        const char* name;
        int startRow; // -1: the last row
        Qt::Key key;
        int expectedRow; // -1: the last row
    };
    const Case cases[] = {
        {"down moves one row", 0, Qt::Key_Down, 1},
        {"up moves one row", 2, Qt::Key_Up, 1},
        {"up on the first row stays", 0, Qt::Key_Up, 0},
        {"down on the last row stays", -1, Qt::Key_Down, -1},
    };
    for (const Case& c : cases) {
        SymbolSearchDialog dialog(nullptr);
        // The end rows are given as -1 in the table and resolved here, so the cases do not depend
        // on the size of the catalogue.
        const int last = dialog.list->count() - 1;
        dialog.list->setCurrentRow(c.startRow < 0 ? last : c.startRow);

        QTest::keyClick(dialog.edit, c.key);

        EXPECT_EQ(dialog.list->currentRow(), c.expectedRow < 0 ? last : c.expectedRow) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, RowsShowTheSymbolInAColumnThenItsName)
{
    SymbolSearchDialog dialog(nullptr);
    registerSymbolNames({{QStringLiteral("GOOGLEX"), QStringLiteral("Long Ticker Co")}});
    // Stored before the text is set, because filtering reads the results at that moment. They are
    // filed under "G" and found for "g", so the two made-up symbols join the list without any
    // request.
    setRemoteSearchResults(QStringLiteral("G"), {QStringLiteral("GOOGLEX"), QStringLiteral("GZZ")});
    dialog.edit->setText(QStringLiteral("g"));

    // GC is padded from 2 to 6 characters and then followed by two blanks. GOOGLEX, with 7, is
    // past the column and just gets the two blanks, so its name starts one place later. Without a
    // name no trailing blanks are left.
    const struct {
        const char* symbol;
        const char* text;
    } cases[] = {
        {"GC", "  GC      Gold"},
        {"GOOGL", "  GOOGL   Alphabet (Google)"},
        {"GOOGLEX", "  GOOGLEX  Long Ticker Co"}, // a longer symbol is not cut
        {"GZZ", "  GZZ"},                         // no name known
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowTextOf(*dialog.list, QString::fromLatin1(c.symbol)), QString::fromUtf8(c.text)) << c.symbol;
}

TEST_F(SymbolSearchDialogTest, BackendAnswerAddsListedCompaniesAfterTheCatalogue)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    // The address is set before the typing that creates the fetcher. Being declared after the
    // server, the variable is restored before the server goes.
    const testing_support::ScopedEnv backend(testing_support::kBackendUrlVariable, server.baseUrl().toStdString());
    server.script("/api/panels/symbol-search",
                  {test::replyWithBody(R"({"query":"pl","rows":[{"ticker":"pltr","name":"Palantir"},)"
                                       R"({"ticker":"","name":"skipped"},{"ticker":"PLD","name":"Prologis"},)"
                                       R"({"ticker":"PLTK"}]})")});

    SymbolSearchDialog dialog(nullptr);
    // Taken before any answer can arrive, so it holds the catalogue matches alone and marks where
    // the added rows begin.
    const QStringList local = searchSymbolCatalog(QStringLiteral("pl"));
    dialog.edit->setText(QStringLiteral("pl"));
    // Checked straight after the text is set, with no event loop run in between: the local matches
    // must not wait for the backend.
    EXPECT_EQ(rowSymbols(*dialog.list), local);
    EXPECT_EQ(dialog.footer->text(), QStringLiteral("%1 of 78 match").arg(local.size()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.list->count() > local.size(); }, 5000));
    ASSERT_EQ(server.requestsTo("/api/panels/symbol-search").size(), 1);
    EXPECT_EQ(server.requests().first().query, QByteArray("q=pl&limit=25"));
    // Added rows keep the order of the answer and are not sorted into the local matches. "pltr"
    // becomes PLTR, the row with an empty ticker is dropped, and PLTK is listed although it has no
    // name.
    const QStringList expected = local + QStringList{QStringLiteral("PLTR"), QStringLiteral("PLD"), QStringLiteral("PLTK")};
    EXPECT_EQ(rowSymbols(*dialog.list), expected);
    EXPECT_EQ(rowTextOf(*dialog.list, QStringLiteral("PLTR")), QStringLiteral("  PLTR    Palantir"));
    EXPECT_EQ(rowTextOf(*dialog.list, QStringLiteral("PLTK")), QStringLiteral("  PLTK"));
    // The total of 78 goes from the footer, because the list now holds more than the catalogue.
    EXPECT_EQ(dialog.footer->text(),
              QStringLiteral("%1 match · futures, FX, crypto + listed companies").arg(expected.size()));
    // The answer's names are registered too, so they can be looked up outside the dialog.
    EXPECT_EQ(symbolDisplayName(QStringLiteral("pld")), QStringLiteral("Prologis"));
}

TEST_F(SymbolSearchDialogTest, QueryIsPercentEncodedAndABlankFieldSendsNothing)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const testing_support::ScopedEnv backend(testing_support::kBackendUrlVariable, server.baseUrl().toStdString());
    server.script("/api/panels/symbol-search", {test::replyWithBody(R"({"query":"x","rows":[]})")});

    SymbolSearchDialog dialog(nullptr);
    dialog.edit->setText(QStringLiteral("   "));
    // Typing blanks has already created the timer and the fetcher. The timer is stopped and the
    // search called by hand, so the blank field is tried without waiting for the debounce.
    dialog.debounceTimer->stop();
    dialog.runRemoteSearch();
    // The debounce sends this one; a request for the blank field would have come first.
    dialog.edit->setText(QStringLiteral(" s&p 5/é "));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));
    ASSERT_EQ(server.requests().size(), 1);
    // The text is trimmed first and then encoded as UTF-8: & becomes %26, the blank %20, the slash
    // %2F and é the two bytes %C3%A9. A bare & would end the q parameter early.
    EXPECT_EQ(server.requests().first().query, QByteArray("q=s%26p%205%2F%C3%A9&limit=25"));
}

// The answer names the query it belongs to. Because the user may type on while a request is under
// way, it is used only if that query still equals the field, without regard to case and outer
// blanks.
TEST_F(SymbolSearchDialogTest, AnswersForAnotherQueryOrNotAnObjectAreIgnored)
{
    const struct {
        const char* name;
        const char* field;
        const char* body;
        bool taken;
    } cases[] = {
        {"the user typed on", "pltr", R"({"query":"pl","rows":[{"ticker":"ZZZQ","name":"Z"}]})", false},
        {"an array", "pl", R"([{"ticker":"ZZZQ"}])", false},
        {"not JSON", "pl", "<html>", false},
        {"same query in another case and blanks", "  Pl ", R"({"query":"pL ","rows":[{"ticker":"ZZZQ","name":"Z"}]})",
         true},
    };
    for (const auto& c : cases) {
        forgetRemoteSymbolSearchForTests();
        SymbolSearchDialog dialog(nullptr);
        dialog.edit->setText(QString::fromUtf8(c.field));
        const int before = dialog.list->count();

        // Handed in directly, and no event loop runs in between, so the request scheduled by the
        // typing is not sent and cannot disturb the case.
        dialog.onSearchReply(QByteArray(c.body));

        EXPECT_EQ(rowSymbols(*dialog.list).contains(QStringLiteral("ZZZQ")), c.taken) << c.name;
        EXPECT_EQ(dialog.list->count(), before + (c.taken ? 1 : 0)) << c.name;
        // An ignored answer must not register its names either, or they would outlast the query
        // they came with.
        EXPECT_EQ(hasRegisteredSymbolNames(), c.taken) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, BackendStandinAnswersListedCompaniesForTheTypedText)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());

    SymbolSearchDialog dialog(nullptr);
    // Sent as single key presses, so the text changes twice, and the second change restarts the
    // timer that the first one started.
    QTest::keyClicks(dialog.edit, QStringLiteral("pl"));
    // Computed before the event loop runs, so it still lacks the companies of the answer.
    const QStringList local = searchSymbolCatalog(QStringLiteral("pl"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowSymbols(*dialog.list).contains(QStringLiteral("PLTR")); }, 5000));

    // One request for the whole burst of typing; the listed companies follow the catalogue,
    // once each, also those both know.
    EXPECT_EQ(backend.requestCount(QLatin1String("/api/panels/symbol-search")), 1);
    const QStringList rows = rowSymbols(*dialog.list);
    EXPECT_EQ(rows.mid(0, local.size()), local);
    for (const char* ticker : {"PLTR", "RIOT", "XLP"})
        EXPECT_EQ(rows.count(QString::fromLatin1(ticker)), 1) << ticker;
    // An index beyond the last local row: PLTR comes from the backend and must follow the
    // catalogue matches.
    EXPECT_GT(rows.indexOf(QStringLiteral("PLTR")), local.size() - 1);
    EXPECT_EQ(rowTextOf(*dialog.list, QStringLiteral("PLTR")), QStringLiteral("  PLTR    Palantir Technologies Inc"));
    EXPECT_EQ(dialog.footer->text(),
              QStringLiteral("%1 match · futures, FX, crypto + listed companies").arg(rows.size()));

    // The next dialog of the process keeps the names and the wider count line.
    SymbolSearchDialog next(nullptr);
    // The stored results still belong to "pl", so this dialog shows them at once, without waiting
    // for an answer of its own.
    next.edit->setText(QStringLiteral("pl"));
    EXPECT_TRUE(rowSymbols(*next.list).contains(QStringLiteral("PLTR")));
    EXPECT_TRUE(next.footer->text().endsWith(QStringLiteral("match · futures, FX, crypto + listed companies")));
}

TEST_F(SymbolSearchDialogTest, BackendAnswersThatBringNothingLeaveTheCatalogueMatches)
{
    // Builds an answer of 2000 rows with names of 200 characters, at least 400'000 bytes in all,
    // to show that a long body is read to its end.
    QByteArray manyRows = R"({"query":"zq","rows":[)";
    for (int i = 0; i < 2000; ++i)
        manyRows += (i ? "," : "") + QByteArray(R"({"ticker":"ZQ)") + QByteArray::number(i) + R"(","name":")" +
                    QByteArray(200, 'n') + R"("})";
    manyRows += "]}";
    const struct {
        const char* name;
        QByteArray body;
        int status;
        int addedRows; // rows the answer adds after the catalogue matches
        const char* firstAdded;
    } cases[] = {
        {"good rows, blank and control-character tickers skipped",
         R"({"query":"zq","rows":[{"ticker":"zqa","name":"Zq A"},{"ticker":"  "},{"ticker":"ZQ\u0007B"},)"
         R"({"ticker":42},{"ticker":" ZQC ","name":7}]})",
         200, 2, "ZQA"},
        {"oversized: every row of a long answer, once", manyRows, 200, 2000, "ZQ0"},
        {"no rows", R"({"query":"zq","rows":[]})", 200, 0, nullptr},
        {"rows of the wrong type", R"({"query":"zq","rows":{"ticker":"ZQX"}})", 200, 0, nullptr},
        {"truncated JSON", R"({"query":"zq","rows":[{"ticker":"ZQX")", 200, 0, nullptr},
        {"empty body", "", 200, 0, nullptr},
        {"server error after its retries", R"({"error":"down"})", 500, 0, nullptr},
        {"not found", R"({"error":"no"})", 404, 0, nullptr},
    };
    for (const auto& c : cases) {
        forgetRemoteSymbolSearchForTests();
        test::TestHttpServer server;
        ASSERT_TRUE(server.listen());
        const testing_support::ScopedEnv address(testing_support::kBackendUrlVariable, server.baseUrl().toStdString());
        server.script("/api/panels/symbol-search", {test::replyWithBody(c.body, c.status)});

        SymbolSearchDialog dialog(nullptr);
        dialog.edit->setText(QStringLiteral("zq"));
        // Runs a retry at once and ignores the delay it is given, so the server error case need
        // not sit out the pauses. It has to follow the typing, because there is no fetcher before.
        dialog.fetcher->setRetryScheduler([](int, std::function<void()> action) { QTimer::singleShot(0, action); });
        const QStringList local = rowSymbols(*dialog.list);
        QSignalSpy done(dialog.fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(dialog.fetcher, &PanelDataFetcher::failed);
        // Success and failure both end a request, and the cases contain both, so the wait takes
        // whichever comes first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() + failed.count() > 0; }, 8000)) << c.name;
        // Lets anything queued behind that signal run before the rows are read.
        QTest::qWait(20);

        const QStringList rows = rowSymbols(*dialog.list);
        EXPECT_EQ(rows.mid(0, local.size()), local) << c.name;
        EXPECT_EQ(rows.size(), local.size() + c.addedRows) << c.name;
        if (c.firstAdded) {
            ASSERT_GT(rows.size(), local.size()) << c.name;
            EXPECT_EQ(rows.at(local.size()), QString::fromLatin1(c.firstAdded)) << c.name;
            EXPECT_TRUE(dialog.footer->text().contains(QStringLiteral("listed companies"))) << c.name;
        } else {
            // If the answer brought nothing, the footer must keep the count of the catalogue and
            // not claim listed companies.
            EXPECT_EQ(dialog.footer->text(), QStringLiteral("%1 of 78 match").arg(local.size())) << c.name;
        }
        for (const QString& row : rows)
            EXPECT_FALSE(row.contains(QChar(7)) || row.trimmed().isEmpty()) << c.name;
    }
}

TEST_F(SymbolSearchDialogTest, QueryWithControlCharactersIsNotSent)
{
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    const testing_support::ScopedEnv address(testing_support::kBackendUrlVariable, server.baseUrl().toStdString());
    server.script("/api/panels/symbol-search", {test::replyWithBody(R"({"query":"x","rows":[]})")});

    SymbolSearchDialog dialog(nullptr);
    dialog.edit->setText(QStringLiteral("ES"));
    // Stops the search for plain ES, which would otherwise reach the server and count as a
    // request.
    dialog.debounceTimer->stop();
    for (const char16_t control : {u'\n', u'\t', u'\x1b', u'\x01'}) {
        // The query is set past the field, so the check in runRemoteSearch is tested on its own.
        // The control character sits between letters, where trimming does not remove it.
        dialog.pendingQuery = QStringLiteral("ES") + QChar(control) + QStringLiteral("X");
        dialog.runRemoteSearch();
    }
    // Gives a request that was wrongly sent the time to arrive; an immediate look would find none
    // in any case.
    QTest::qWait(200);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SymbolSearchDialogTest, TypingSchedulesOneSearchAfterTheLastKeystroke)
{
    SymbolSearchDialog dialog(nullptr);
    dialog.edit->setText(QStringLiteral("a"));
    ASSERT_NE(dialog.debounceTimer, nullptr);
    EXPECT_TRUE(dialog.debounceTimer->isSingleShot());
    EXPECT_EQ(dialog.debounceTimer->interval(), 140);
    EXPECT_TRUE(dialog.debounceTimer->isActive());
    QTimer* const timer = dialog.debounceTimer;
    dialog.edit->setText(QStringLiteral("ab"));
    // The same timer object is restarted, so two quick changes lead to one search, and the pending
    // query is the later text. A second timer would send both.
    EXPECT_EQ(dialog.debounceTimer, timer) << "one timer, restarted";
    EXPECT_EQ(dialog.pendingQuery, QStringLiteral("ab"));
}

// askForPick builds its dialog itself, so the hook is the one place where the test can see its
// parent and the pickOnly flag. The cases show that a symbol counts only with an accepted dialog:
// "nq" is set but rejected and gives an empty answer.
TEST_F(SymbolSearchDialogTest, AskForPickPublishesNothingAndGivesThePickTrimmedAndUpperCased)
{
    struct Case {
        const char* name;
        int result;
        const char* picked;
        const char* answer;
    };
    const Case cases[] = {
        {"a pick", QDialog::Accepted, "  es ", "ES"},
        {"cancelled after typing", QDialog::Rejected, "nq", ""},
        {"accepted with nothing picked", QDialog::Accepted, "", ""},
    };
    QWidget window;
    for (const Case& c : cases) {
        // Both start with values the test does not expect, so a hook that did not run fails the
        // checks below.
        bool pickOnly = false;
        const QWidget* parent = nullptr;
        // Installed anew for each case, because it captures this round's locals by reference.
        SymbolSearchDialog::setExecHookForTests([&](SymbolSearchDialog& dialog) {
            pickOnly = dialog.pickOnly;
            parent = dialog.parentWidget();
            dialog.pickedSymbol = QString::fromLatin1(c.picked);
            return c.result;
        });
        EXPECT_EQ(SymbolSearchDialog::askForPick(&window), QString::fromLatin1(c.answer)) << c.name;
        EXPECT_TRUE(pickOnly) << c.name << ": the pick is not published on a bus";
        EXPECT_EQ(parent, &window) << c.name;
    }
}

} // namespace
} // namespace veltrane
