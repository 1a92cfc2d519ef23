// The watchlist panel: lists in the settings store, adding and removing symbols, the
// batch-quote poll against the backend stand-in over a real socket, the engine's bars,
// the update gate between sources and the status line.
#include "zorevav/WatchlistWindow.h"

#include "zorevav/ContentFitHeader.h"

#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolCatalog.h"
#include "services/SettingsBehind.h"
#include "ui/Fnv1a64.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"

#include "BackendStandin.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>

#include "ScopedSettingsStore.h"
#include "StandinPanelFixture.h"
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

// The lists are written by the settings writer: what the file holds once it landed.
QVariant storedSetting(const QString& key)
{
    // Settings are written from a queue, so a read before it has drained could still see the old
    // value.
    waitForSettingsBehind();
    return testing_support::TestSettings().value(key);
}

// Set as the terminal sets it, behind the changes on their way, and in the file on return.
void storeSetting(const QString& key, const QVariant& value)
{
    writeSettingBehind(key, value);
    // Waiting here lets a window opened on the next line read this value at construction.
    waitForSettingsBehind();
}

using testing_support::ScopedEnv;

constexpr int64_t kWatchNowMs = 1'790'000'000'000;  // 2026-09-21 14:13:20 UTC
constexpr int64_t kWatchDaySec = 86'400;

QApplication& watchlistWindowTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_zorevav_tests";
    // Static for the same reason as argc and name: QApplication goes on using the argument array
    // after the constructor returns.
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QStringList watchlistStoredList(const QString& name)
{
    return storedSetting(QStringLiteral("watchlist/list/%1").arg(name)).toStringList();
}

// Wraps the quotes in the object shape of a batch-quote reply, so that a test can hand it to
// onQuotes without a network round trip.
QByteArray watchlistQuoteBody(const QJsonArray& quotes)
{
    return QJsonDocument(QJsonObject{{"quotes", quotes}}).toJson(QJsonDocument::Compact);
}

// The figures left out become 0, which leaves a quote with just its last price and previous close.
QJsonObject watchlistQuote(const char* symbol, double last, double prev, double open = 0, double high = 0, double low = 0,
                  double volume = 0)
{
    return {{"symbol", symbol}, {"last", last},  {"prev_close", prev}, {"open", open},
            {"high", high},     {"low", low},    {"volume", volume}};
}

// Builds a consistent bar from a few numbers: the high is one above the larger of open and close,
// the low one below the smaller, and the volume exceeds buy plus sell by 10. For open 96, close
// 100, buy 40 and sell 15 that is high 101, low 95, volume 65 and a delta of 25.
EngineBar watchlistEngineBar(int64_t timeSec, double open, double close, double buy = 0, double sell = 0)
{
    return EngineBar{timeSec, open, std::max(open, close) + 1, std::min(open, close) - 1, close, buy + sell + 10,
                     buy, sell};
}

class WatchlistWindowTest : public testing_support::StandinPanelFixture {
protected:
    WatchlistWindowTest()
    {
        watchlistWindowTestApp();
        standinClock = [] { return kWatchNowMs; };
        sessionToken.reset();
    }

    void SetUp() override
    {
        // The depth clock is fixed before the base fixture's SetUp, so whatever that starts
        // already sees the test's time.
        setDepthClockMs(kWatchNowMs);
        StandinPanelFixture::SetUp();
    }

    void TearDown() override
    {
        // The window goes first, while the backend and the engine it may point to still exist.
        // Left to member destruction it would go after the engine, because members are destroyed
        // in reverse order of declaration.
        window.reset();
        setDepthClockMs(0);
        StandinPanelFixture::TearDown();
    }

    // Opens a window in place of the one held. The new window is built before the assignment
    // destroys the old one, so both exist for a moment; a test that must not have them overlap
    // calls window.reset() first. Without an argument the window has no engine.
    WatchlistWindow& open(EngineHandle* withEngine = nullptr)
    {
        window = std::make_unique<WatchlistWindow>(withEngine);
        // Stands in for the modal name dialog, which would block the test. It reads answer when it
        // is called, so a test can change the answer after opening the window; no value means the
        // dialog was cancelled.
        window->setTextPrompt([this](const QString&, const QString&, const QString&, bool* ok) {
            *ok = answer.has_value();
            return answer.value_or(QString());
        });
        return *window;
    }

    // Stores the names and the active one without checking them against each other, so a test can
    // name an active list that does not exist. The lists' symbols are stored separately under
    // watchlist/list/<name>, and a list with none stored opens empty.
    static void useLists(const QStringList& names, const QString& active)
    {
        storeSetting(QStringLiteral("watchlist/list_names"), names);
        storeSetting(QStringLiteral("watchlist/active_list"), active);
    }

    // Reads the model directly and not the sorted view, so a row is found by symbol whatever the
    // sort order. The symbol must be in the table, as an unknown one gives row -1.
    QString cell(const QString& symbol, int column) const
    {
        const int row = window->model()->rowForSymbol(symbol);
        return window->model()->data(window->model()->index(row, column)).toString();
    }

    // Waits up to five seconds for one reply, good or bad, so the caller must check which it was.
    // The spies count from here on: the call has to follow the request before the event loop runs
    // again, or the reply could pass unseen and the wait run out.
    bool waitForReply()
    {
        auto* fetcher = window->findChild<PanelDataFetcher*>();
        QSignalSpy fetched(fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failed(fetcher, &PanelDataFetcher::failed);
        return QTest::qWaitFor([&] { return fetched.count() + failed.count() > 0; }, 5000);
    }

    std::unique_ptr<WatchlistWindow> window;
    std::optional<QString> answer;  // what the name dialog returns; none: cancelled
    // Not handed to the window unless a test passes its address to open(); most windows here run
    // without bars.
    EngineHandle engine;
};

// -- lists --

TEST_F(WatchlistWindowTest, FirstRunWritesTheDefaultListOfTwentyOneSymbols)
{
    // Nothing has been stored yet, so the window takes the first-run path and writes three things:
    // the default list's symbols, the list of names and the active name.
    WatchlistWindow& panel = open();
    EXPECT_EQ(panel.model()->rowCount(), 21);
    // The first run's list is written by the settings writer.
    waitForSettingsBehind();
    EXPECT_EQ(watchlistStoredList(QStringLiteral("Default")), WatchlistWindow::defaultSymbols());
    EXPECT_EQ(storedSetting(QStringLiteral("watchlist/list_names")).toStringList(), QStringList{"Default"});
    EXPECT_EQ(storedSetting(QStringLiteral("watchlist/active_list")).toString(), QStringLiteral("Default"));
    EXPECT_EQ(panel.initialSymbols, WatchlistWindow::defaultSymbols());
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Watchlist"));
    auto* frozen = panel.table()->findChild<QTableView*>(QStringLiteral("frozenColumnView"));
    ASSERT_NE(frozen, nullptr) << "the symbol column stays in view";
    // Sharing the table's own model keeps the frozen symbol column in the same row order as the
    // prices beside it when the table is sorted.
    EXPECT_EQ(frozen->model(), panel.table()->model());
}

TEST(WatchlistDefaultsTest, EveryDefaultSymbolIsFoundFirstBySymbolSearch)
{
    // value(0) gives an empty string when the search finds nothing, so a symbol missing from the
    // catalog fails its comparison without reading past the end.
    for (const QString& symbol : WatchlistWindow::defaultSymbols())
        EXPECT_EQ(searchSymbolCatalog(symbol).value(0), symbol);
}

TEST_F(WatchlistWindowTest, ALegacyListMovesUnderDefaultAndIsWrittenBackCleaned)
{
    // The cleaning trims, makes upper case, drops empty entries and keeps the first of each
    // duplicate. Here " aapl " becomes AAPL, ES stays, the second aapl repeats AAPL and the empty
    // entry goes, leaving two symbols in their first order.
    const QStringList legacy{QStringLiteral(" aapl "), QStringLiteral("ES"), QStringLiteral("aapl"), QString()};
    storeSetting(QStringLiteral("watchlist/symbols"), legacy);
    WatchlistWindow& panel = open();
    const QStringList cleaned{QStringLiteral("AAPL"), QStringLiteral("ES")};
    EXPECT_EQ(panel.symbols(), cleaned);
    // The cleaned list goes through the settings writer. Only the new key receives it; the old key
    // keeps its four raw entries.
    waitForSettingsBehind();
    EXPECT_EQ(watchlistStoredList(QStringLiteral("Default")), cleaned);
    EXPECT_EQ(storedSetting(QStringLiteral("watchlist/symbols")).toStringList(), legacy) << "left in place";
}

// List names are the trader's data, shown as stored in every language: a translated
// "Default" could not be told from a list the trader named so.
TEST_F(WatchlistWindowTest, ListNamesAreShownAsStoredInEveryLanguage)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("de"));
    useLists({QStringLiteral("Default"), QStringLiteral("Standard")}, QStringLiteral("Default"));
    // Different symbols in the two lists show which one was really loaded after the switch, beyond
    // the name in the selector.
    storeSetting(QStringLiteral("watchlist/list/Default"), QStringList{QStringLiteral("CL")});
    storeSetting(QStringLiteral("watchlist/list/Standard"), QStringList{QStringLiteral("GC")});
    WatchlistWindow& panel = open();
    QComboBox* selector = panel.listSelector();
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->itemText(0), QStringLiteral("Default"));
    EXPECT_EQ(selector->itemText(1), QStringLiteral("Standard"));

    // Changing the index sends the selector's own signal, the path a pick by the trader takes, and
    // the entry's text must lead back to the stored key.
    selector->setCurrentIndex(1);
    EXPECT_EQ(panel.activeList(), QStringLiteral("Standard"));
    EXPECT_EQ(panel.symbols(), QStringList{QStringLiteral("GC")});
}

TEST_F(WatchlistWindowTest, AnActiveListThatNamesNoListShowsTheFirstWithoutRewritingTheKey)
{
    // "Gone" is not among the names, so the window falls back to the first one, Main. The fallback
    // stays in memory: the stored active name is still "Gone" afterwards, so merely opening the
    // window loses nothing.
    useLists({QStringLiteral("Main"), QStringLiteral("Other")}, QStringLiteral("Gone"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{QStringLiteral("CL")});
    WatchlistWindow& panel = open();
    EXPECT_EQ(panel.activeList(), QStringLiteral("Main"));
    EXPECT_EQ(panel.symbols(), QStringList{QStringLiteral("CL")});
    EXPECT_EQ(storedSetting(QStringLiteral("watchlist/active_list")).toString(), QStringLiteral("Gone"));
    EXPECT_EQ(panel.listSelector()->count(), 2);
    EXPECT_EQ(panel.listSelector()->currentText(), QStringLiteral("Main"));
}

TEST_F(WatchlistWindowTest, NewListRefusesBadNamesAndSwitchesToAnExistingOne)
{
    useLists({QStringLiteral("Main"), QStringLiteral("Other")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Other"), QStringList{QStringLiteral("GC")});
    WatchlistWindow& panel = open();
    const QStringList before = storedSetting(QStringLiteral("watchlist/list_names")).toStringList();
    // Three kinds of refusal: a cancelled dialog, a name that is blank once trimmed, and a name
    // with a slash. QSettings reads a slash as a group separator, so "a/b" would nest under the
    // list key and not be one list's name.
    for (const std::optional<QString>& refused : {std::optional<QString>(), std::optional<QString>("  "),
                                                  std::optional<QString>("a/b")}) {
        answer = refused;
        panel.newList();
        EXPECT_EQ(storedSetting(QStringLiteral("watchlist/list_names")).toStringList(), before);
        EXPECT_EQ(panel.activeList(), QStringLiteral("Main"));
    }

    // After trimming this is the name of an existing list, so the call switches to it and loads
    // GC; it must not create a second "Other" or empty the stored one.
    answer = QStringLiteral(" Other ");
    panel.newList();
    EXPECT_EQ(panel.activeList(), QStringLiteral("Other"));
    EXPECT_EQ(panel.symbols(), QStringList{QStringLiteral("GC")});
    EXPECT_EQ(panel.listSelector()->currentText(), QStringLiteral("Other"));

    // An unused name makes an empty list at the end of the names and selects it.
    answer = QStringLiteral("Fresh");
    panel.newList();
    EXPECT_EQ(panel.activeList(), QStringLiteral("Fresh"));
    EXPECT_EQ(panel.model()->rowCount(), 0);
    EXPECT_EQ(storedSetting(QStringLiteral("watchlist/list_names")).toStringList().last(), QStringLiteral("Fresh"));
    waitForSettingsBehind();
    // Asks whether the key exists, because reading it would give an empty list both for a stored
    // empty list and for a missing key.
    EXPECT_TRUE(testing_support::TestSettings().contains(QStringLiteral("watchlist/list/Fresh")));
}

TEST_F(WatchlistWindowTest, RenameRefusesItsOwnNameATakenNameAndASlash)
{
    useLists({QStringLiteral("Main"), QStringLiteral("Other")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{QStringLiteral("ES")});
    WatchlistWindow& panel = open();
    // Each refusal must leave the active name alone. "Other" matters most: accepting it would put
    // two lists under one key and lose the symbols of one of them.
    for (const char* refused : {"Main", "Other", "x/y", " "}) {
        answer = QString::fromLatin1(refused);
        panel.renameActiveList();
        EXPECT_EQ(panel.activeList(), QStringLiteral("Main")) << refused;
    }
    // A rename touches four places: the name changes in its old position among the names, the
    // symbols move to the new key, the old key is removed and the active name follows. The checks
    // below take them one by one, waiting for the writer before looking for the removed key.
    answer = QStringLiteral("Index futures");
    panel.renameActiveList();
    EXPECT_EQ(panel.activeList(), QStringLiteral("Index futures"));
    EXPECT_EQ(storedSetting(QStringLiteral("watchlist/list_names")).toStringList(),
              (QStringList{QStringLiteral("Index futures"), QStringLiteral("Other")}));
    EXPECT_EQ(watchlistStoredList(QStringLiteral("Index futures")), QStringList{QStringLiteral("ES")});
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("watchlist/list/Main")));
    EXPECT_EQ(storedSetting(QStringLiteral("watchlist/active_list")).toString(), QStringLiteral("Index futures"));
}

TEST_F(WatchlistWindowTest, DeleteIsOfferedOnlyWithTwoListsAndSwitchesToTheOther)
{
    WatchlistWindow& panel = open();
    // Made without a parent, so the menu belongs to this pointer and is not deleted a second time
    // by the panel. Its actions are rename first and delete second; with one list left, delete is
    // disabled.
    std::unique_ptr<QMenu> single(panel.makeListMenu(nullptr));
    ASSERT_EQ(single->actions().size(), 2);
    EXPECT_EQ(single->actions().at(0)->text(), QStringLiteral("Rename \"Default\"…"));
    EXPECT_FALSE(single->actions().at(1)->isEnabled());

    // The second list is stored behind the open panel's back. A menu built afterwards offers
    // delete, which shows that the names are read when the menu is made and not kept from
    // construction.
    storeSetting(QStringLiteral("watchlist/list_names"), QStringList{"Default", "Metals"});
    storeSetting(QStringLiteral("watchlist/list/Metals"), QStringList{"gc", "SI"});
    std::unique_ptr<QMenu> two(panel.makeListMenu(nullptr));
    ASSERT_TRUE(two->actions().at(1)->isEnabled());
    // Attached after the panel has loaded its first list, so it counts just the symbols that the
    // switch to Metals brings in, GC and SI.
    QSignalSpy added(&panel, &WatchlistWindow::symbolAdded);
    two->actions().at(1)->trigger();

    EXPECT_EQ(panel.activeList(), QStringLiteral("Metals"));
    EXPECT_EQ(panel.symbols(), (QStringList{QStringLiteral("GC"), QStringLiteral("SI")}));
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added.at(0).at(0).toString(), QStringLiteral("GC"));
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("watchlist/list/Default")));
    EXPECT_EQ(watchlistStoredList(QStringLiteral("Metals")), (QStringList{"gc", "SI"})) << "a switch cleans the table only";
}

// -- symbols --

TEST_F(WatchlistWindowTest, AddingCanonicalisesOnceAndAlwaysEmptiesTheField)
{
    // No symbols are stored for Main, so the table starts empty and the single signal expected
    // below can come only from the add field.
    useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
    WatchlistWindow& panel = open();
    panel.show();
    // A widget reports focus only in the active window, so the focus checks below need the window
    // to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QSignalSpy added(&panel, &WatchlistWindow::symbolAdded);
    // The first round adds AAPL from "  aapl "; the second names the same symbol and adds nothing.
    // Both must empty the field and put the cursor back, so the trader can go on typing whether or
    // not the symbol was new.
    for (int attempt = 0; attempt < 2; ++attempt) {
        panel.addEdit()->setText(attempt == 0 ? QStringLiteral("  aapl ") : QStringLiteral("AAPL"));
        panel.onAddClicked();
        EXPECT_TRUE(panel.addEdit()->text().isEmpty());
        EXPECT_TRUE(panel.addEdit()->hasFocus());
    }
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(panel.symbols(), QStringList{QStringLiteral("AAPL")});
    EXPECT_EQ(watchlistStoredList(QStringLiteral("Main")), QStringList{QStringLiteral("AAPL")});
}

TEST_F(WatchlistWindowTest, DeleteKeyOnTheTableRemovesTheCurrentRowAndSavesTheList)
{
    useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{"ES", "NQ", "CL"});
    WatchlistWindow& panel = open();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // Gives NQ a freshness entry, so the last check can show that removing a row also drops its
    // entry. Were it kept, NQ added again later would meet an old live tick at the gate and have
    // its polled prices refused.
    panel.noteSymbolData(QStringLiteral("NQ"), FreshnessKind::LiveTick, kWatchNowMs);
    panel.table()->setFocus();
    // View row 1 is NQ because the table opens unsorted, in the stored order.
    panel.table()->setCurrentIndex(panel.table()->model()->index(1, 0));
    // Saved by the settings writer, never from the GUI thread.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] {
        QTest::keyClick(panel.table(), Qt::Key_Delete);
    }), 0);
    EXPECT_EQ(panel.symbols(), (QStringList{QStringLiteral("ES"), QStringLiteral("CL")}));
    EXPECT_EQ(watchlistStoredList(QStringLiteral("Main")), (QStringList{"ES", "CL"}));
    EXPECT_FALSE(panel.freshness.contains(QStringLiteral("NQ")));
}

TEST_F(WatchlistWindowTest, PickingARowAnnouncesItsSymbol)
{
    useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{"ES", "NQ"});
    WatchlistWindow& panel = open();
    QSignalSpy picked(&panel, &WatchlistWindow::currentSymbolChanged);
    // Column 4 is chosen on purpose: the signal must carry the symbol of the row, not the content
    // of the cell that was picked.
    panel.table()->setCurrentIndex(panel.table()->model()->index(1, 4));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("NQ"));
}

TEST_F(WatchlistWindowTest, SortingPutsUnpricedRowsFirstAndTheSymbolColumnByText)
{
    useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{"NQ", "AAPL", "ES"});
    WatchlistWindow& panel = open();
    // AAPL is left without a price. The first poll is already on its way, but its reply needs the
    // event loop, which this test does not run, so these two prices stay as set.
    panel.model()->setLastPrice(panel.model()->rowForSymbol(QStringLiteral("NQ")), 18000);
    panel.model()->setLastPrice(panel.model()->rowForSymbol(QStringLiteral("ES")), 5000);
    // Reads the table's own model, which holds the sorted order; the panel's model keeps its rows
    // in list order.
    const auto order = [&panel] {
        QStringList shown;
        for (int row = 0; row < panel.table()->model()->rowCount(); ++row)
            shown.append(panel.table()->model()->index(row, 0).data().toString());
        return shown;
    };
    EXPECT_EQ(panel.table()->horizontalHeader()->sortIndicatorSection(), -1) << "no sort column at start";
    // By the last price, the unpriced AAPL comes before ES at 5000 and NQ at 18000. It is numbers
    // that are compared: as text, "18000.00" would come before "5000.00".
    panel.table()->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(order(), (QStringList{"AAPL", "ES", "NQ"}));
    panel.table()->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(order(), (QStringList{"NQ", "ES", "AAPL"}));
}

// -- quotes --

TEST_F(WatchlistWindowTest, ThePollAsksTheStandinForEveryRowAndFillsThem)
{
    useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{"ES", "AAPL"});
    WatchlistWindow& panel = open();
    // Waits for the time of the last good quote and not just for any reply, so a failed poll ends
    // here with the status text as the message.
    ASSERT_TRUE(QTest::qWaitFor([&panel] { return panel.lastQuoteMs > 0; }, 5000)) << panel.statusText().toStdString();

    const QList<standin::HttpRequest> asked = backend->recorder().requests(QStringLiteral("/api/panels/batch-quote"));
    ASSERT_EQ(asked.size(), 1) << "the first request goes out at construction";
    // One request carries both symbols, joined by a comma in table order, so the number of
    // requests does not grow with the number of rows.
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("symbols")), QStringLiteral("ES,AAPL"));
    EXPECT_EQ(panel.pollTimer()->interval(), 20000);
    EXPECT_TRUE(panel.pollTimer()->isActive());
    for (const QString& symbol : {QStringLiteral("ES"), QStringLiteral("AAPL")}) {
        const WatchlistRow& row = panel.model()->row(panel.model()->rowForSymbol(symbol));
        EXPECT_GT(row.last, 0) << symbol.toStdString();
        EXPECT_TRUE(row.hasBars);
        EXPECT_EQ(panel.freshness.value(symbol).kind, FreshnessKind::Polled);
        // The cadence equals the poll timer's interval, which lets a reader of the entry judge the
        // age of a quote against how often one is due.
        EXPECT_EQ(panel.freshness.value(symbol).cadenceMs, 20000);
    }
    EXPECT_TRUE(panel.quoteError.isEmpty());
}

TEST_F(WatchlistWindowTest, AFailedPollMarksTheQuotesStaleAndKeepsTheRows)
{
    useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{"ES"});
    WatchlistWindow& panel = open();
    // The first poll has to be answered before the error is queued, or the 404 could be served to
    // that request and leave no price to compare with.
    ASSERT_TRUE(waitForReply());
    const double shown = panel.model()->row(0).last;
    backend->queueReply(QStringLiteral("/api/panels/batch-quote"),
                        standin::HttpReply::error(404, QStringLiteral("gone")));
    panel.refreshQuotes();
    ASSERT_TRUE(waitForReply());
    EXPECT_FALSE(panel.quoteError.isEmpty());
    EXPECT_TRUE(panel.statusLabel()->text().contains(QStringLiteral("   |   Quotes STALE — ")));
    EXPECT_DOUBLE_EQ(panel.model()->row(0).last, shown);
}

TEST_F(WatchlistWindowTest, QuoteFieldsAreTakenOneByOneThroughTheGate)
{
    useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{"ES", "NQ", "CL"});
    WatchlistWindow& panel = open();
    // Lets the opening poll finish, so its reply cannot land later and overwrite the rows set up
    // by hand.
    ASSERT_TRUE(waitForReply());
    WatchlistModel& model = *panel.model();
    model.setRows({WatchlistRow{QStringLiteral("ES")}, WatchlistRow{QStringLiteral("NQ")},
                   WatchlistRow{QStringLiteral("CL")}});
    // The opening poll left an entry for each symbol it filled. A poll not newer than such an
    // entry is refused, so the entries are cleared before the hand-made reply is passed in.
    panel.freshness.clear();
    panel.model()->setLastPrice(1, 18000);
    // The tick is 100 seconds old on purpose: its price must still outrank a fresh poll.
    panel.noteSymbolData(QStringLiteral("NQ"), FreshnessKind::LiveTick, kWatchNowMs - 100000);
    panel.engineFedSymbols.insert(QStringLiteral("CL"));

    // ES is open to the poll, NQ is held by a live tick and CL is fed by the engine, so one body
    // covers three treatments. ZZZ has no row in the table and must be passed over.
    panel.onQuotes(watchlistQuoteBody({watchlistQuote("ES", 0, 4990, 4985, 5010, 4980, 1200),
                                       watchlistQuote("NQ", 18100, 17900, 1, 2, 1, 3),
                              watchlistQuote("CL", 71, 70, 69, 72, 68, 500), watchlistQuote("ZZZ", 1, 1)}));

    EXPECT_EQ(cell(QStringLiteral("ES"), WatchlistModel::LastColumn), QStringLiteral("—")) << "last 0 is skipped";
    // Each field is judged by itself: the last price of 0 is skipped, while the previous close and
    // the day's range from the same quote are taken.
    EXPECT_DOUBLE_EQ(model.row(0).prevClose, 4990);
    EXPECT_EQ(cell(QStringLiteral("ES"), WatchlistModel::HighColumn), QStringLiteral("5010.00"));
    EXPECT_DOUBLE_EQ(model.row(1).last, 18000) << "a live tick's price is never replaced by a poll";
    EXPECT_DOUBLE_EQ(model.row(1).prevClose, 17900) << "its previous close still updates";
    EXPECT_DOUBLE_EQ(model.row(2).last, 71);
    // The reply's previous close of 70 is not taken. The row had no close, so its first price of
    // 71 stands in for one; 70 here would mean that the quote's other fields had been let through.
    EXPECT_DOUBLE_EQ(model.row(2).prevClose, 71) << "an engine-fed symbol takes only the last price";
    EXPECT_FALSE(model.row(2).hasBars);
}

TEST_F(WatchlistWindowTest, TheGateRanksSourcesAndMovesEachForwardInTime)
{
    struct Case {
        const char* name;
        FreshnessKind held;
        int64_t heldMs;
        FreshnessKind kind;
        int64_t timeMs;
        bool accepted;
    };
    // Rank is compared first and time only within one rank. A poll stamped 10 replaces bars
    // stamped 900, while bars stamped 900 cannot replace a poll stamped 10. Between two polls the
    // time must be strictly later, 11 over 10 but not 10 over 10, and an update with time 0 is
    // refused even when nothing is held.
    const Case cases[] = {
        {"nothing held", FreshnessKind::None, 0, FreshnessKind::EngineBars, 5, true},
        {"no time", FreshnessKind::None, 0, FreshnessKind::Polled, 0, false},
        {"poll over bars", FreshnessKind::EngineBars, 900, FreshnessKind::Polled, 10, true},
        {"bars never over a poll", FreshnessKind::Polled, 10, FreshnessKind::EngineBars, 900, false},
        {"newer poll", FreshnessKind::Polled, 10, FreshnessKind::Polled, 11, true},
        {"same poll time", FreshnessKind::Polled, 10, FreshnessKind::Polled, 10, false},
        {"after a live tick, whatever its age", FreshnessKind::LiveTick, 1, FreshnessKind::Polled, 99, false},
        {"after a live book", FreshnessKind::LiveBook, 1, FreshnessKind::LiveTick, 99, false},
    };
    WatchlistWindow& panel = open();
    for (const Case& c : cases) {
        panel.freshness.clear();
        // A held kind of None is expressed by leaving the entry out, the state of a symbol that
        // has received no data yet.
        if (c.held != FreshnessKind::None)
            panel.freshness.insert(QStringLiteral("ES"), FreshnessEntry{c.heldMs, c.held, 0});
        // The padded lower-case name must find the entry stored under ES, so the gate itself
        // brings the symbol into its canonical form.
        EXPECT_EQ(panel.acceptsUpdate(QStringLiteral(" es"), c.kind, c.timeMs), c.accepted) << c.name;
    }
}

// -- engine bars --

TEST_F(WatchlistWindowTest, EngineBarsGiveTheDayFiguresAndThePreviousDaysClose)
{
    struct Case {
        const char* name;
        std::vector<EngineBar> bars;
        double prevClose;
    };
    // Whole division cuts the time down to midnight UTC: 1,790,000,000 / 86,400 gives 20,717 days,
    // which is second 1,789,948,800. Bars before it belong to earlier days.
    const int64_t today = (kWatchNowMs / 1000 / kWatchDaySec) * kWatchDaySec;
    const EngineBar newest = watchlistEngineBar(today, 96, 100, 40, 15);
    EngineBar newestInMs = newest;
    newestInMs.time = today * 1000;
    // The newest bar closes at 100 with buy 40 and sell 15 in all three cases, so the last price
    // is 100 and the delta 25 throughout, and the previous close is what varies. Without an
    // earlier day it is the open of the newest bar, 97, and not the day's first open of 96. The
    // third case gives its times in milliseconds and must be split into days just the same.
    const Case cases[] = {
        {"yesterday's close", {watchlistEngineBar(today - kWatchDaySec, 90, 95), newest}, 95},
        {"only today: the newest open",
         {watchlistEngineBar(today, 96, 98), watchlistEngineBar(today + 3600, 97, 100, 40, 15)}, 97},
        {"milliseconds", {watchlistEngineBar((today - kWatchDaySec) * 1000, 90, 93), newestInMs}, 93},
    };
    for (const Case& c : cases) {
        const QString symbol = QStringLiteral("ZZWL");
        // The engine knows a symbol by the 64-bit hash of its name, so the bars must go in under
        // the same hash that the window looks up.
        engine.ingestBars(fnv1a64(symbol), c.bars);
        useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
        storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{symbol});
        WatchlistWindow& panel = open(&engine);
        // The window was opened with the engine and may already have taken these bars. Bars with
        // the same time would then be refused, so the entries are cleared before the explicit
        // refresh.
        panel.freshness.clear();
        panel.refreshFromEngine(symbol);
        const WatchlistRow& row = panel.model()->row(0);
        EXPECT_DOUBLE_EQ(row.prevClose, c.prevClose) << c.name;
        EXPECT_DOUBLE_EQ(row.last, 100) << c.name;
        EXPECT_DOUBLE_EQ(row.delta, 25) << c.name;
        EXPECT_DOUBLE_EQ(row.open, c.bars.back().open) << c.name;
        EXPECT_TRUE(panel.engineFedSymbols.contains(symbol)) << c.name;
        EXPECT_EQ(panel.freshness.value(symbol).kind, FreshnessKind::EngineBars) << c.name;
    }
}

// -- the status line --

TEST_F(WatchlistWindowTest, StatusLineTellsCountHintTimeTicksAndStaleQuotes)
{
    // The list has no stored symbols, which gives the "No symbols" wording; no reply has come in
    // yet, so the time is a dash.
    useLists({QStringLiteral("Empty")}, QStringLiteral("Empty"));
    WatchlistWindow& empty = open();
    EXPECT_EQ(empty.statusText(), QStringLiteral("No symbols   |   as of —   |   Ticks: 0"));
    window.reset();

    // Writes still on their way would put keys back after the clear. With the queue drained and
    // the store empty, the next window takes the first-run path and shows 21 symbols.
    waitForSettingsBehind();
    testing_support::TestSettings().clear();
    WatchlistWindow& panel = open();
    panel.lastQuoteMs = 0;
    EXPECT_EQ(panel.statusText(),
              QStringLiteral("21 symbols — sign in for futures, crypto streams free   |   as of —   |   Ticks: 0"));
    // A live tick replaces the sign-in hint: the line expected below goes straight from the count
    // to the time, which is no longer a dash.
    panel.noteSymbolData(QStringLiteral("ES"), FreshnessKind::LiveTick, kWatchNowMs);
    panel.tickCount = 3;
    // A body that does not parse becomes the stale reason "bad json" and redraws the label, which
    // also brings in the tick count set directly above. In the label, the words of a reading are
    // held together by no-break spaces.
    panel.onQuotes(QByteArrayLiteral("not json"));
    EXPECT_TRUE(panel.statusLabel()->text().startsWith(QStringLiteral("21 symbols   |   as\u00a0of\u00a0")));
    EXPECT_TRUE(panel.statusLabel()->text().endsWith(QStringLiteral("Ticks:\u00a03   |   Quotes STALE — bad json")));
}

// Every part of the line reads in the language shown: the count, the hint, the time, the
// ticks and the stale quotes with their reason.
TEST_F(WatchlistWindowTest, StatusLineReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("de"));
    useLists({QStringLiteral("Empty")}, QStringLiteral("Empty"));
    // The poll's reply is not waited for, so the line shows its empty form: no symbols, no time
    // and no ticks.
    EXPECT_EQ(open().statusText(), QStringLiteral("Keine Symbole   |   Stand —   |   Ticks: 0"));
    window.reset();

    setLanguage(QStringLiteral("ja"));
    waitForSettingsBehind();
    testing_support::TestSettings().clear();
    WatchlistWindow& panel = open();
    panel.lastQuoteMs = 0;
    // In Japanese the time stands before its word, so the translated text has to place the value
    // itself; joining a translated word and a value in a fixed order would read wrongly.
    EXPECT_EQ(panel.statusText(),
              QStringLiteral("21 銘柄 — 先物はサインインが必要、暗号資産の配信は無料   |   — 時点   |   ティック: 0"));
    panel.noteSymbolData(QStringLiteral("ES"), FreshnessKind::LiveTick, kWatchNowMs);
    panel.onQuotes(QByteArrayLiteral("not json"));
    // The reason is translated too: the "bad json" of the English line must not appear inside a
    // Japanese one.
    EXPECT_TRUE(panel.statusText().endsWith(QStringLiteral("   |   気配 更新停止 — 応答を読めません")))
        << panel.statusText().toStdString();
}

// However narrow its dock, the footer wraps only between its readings: the time and the tick
// count each keep their words and their value on one line, in German as in English.
TEST_F(WatchlistWindowTest, TheFooterWrapsOnlyBetweenItsReadings)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* code : {"en", "de"}) {
        setLanguage(QString::fromLatin1(code));
        // Each language starts from an empty store and so from the same 21 default symbols, which
        // keeps the head of the line comparable between the two.
        waitForSettingsBehind();
        testing_support::TestSettings().clear();
        WatchlistWindow& panel = open();
        panel.show();
        // A known time and a five-digit count make both readings as long as in real use; a dash or
        // a single digit would hardly ever reach a line's edge.
        panel.lastQuoteMs = kWatchNowMs;
        panel.tickCount = 12345;
        // Steps of 4 pixels from 200 to 640 give 111 widths, so the wrapping point passes through
        // the text in small moves and a bad break at one width is not missed.
        for (int width = 200; width <= 640; width += 4) {
            SCOPED_TRACE(std::string(code) + " " + std::to_string(width));
            panel.resize(width, 400);
            // The fields were set directly, which does not redraw the label. The text is rebuilt
            // first and the layout activated after it, so that the label's width read below is the
            // one for this size.
            panel.rebuildStatusLine();
            panel.layout()->activate();
            QLabel* label = panel.statusLabel();
            const QString text = label->text();
            // QLabel does not tell where it breaks its lines, so the same text is laid out again
            // with the label's font, width and word wrap, and the breaks are read from that.
            QTextLayout lines(text, label->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            lines.setTextOption(option);
            lines.beginLayout();
            for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine())
                line.setLineWidth(label->contentsRect().width());
            lines.endLayout();
            const auto lineAt = [&lines](qsizetype at) { return lines.lineForTextPosition(int(at)).lineNumber(); };
            // "head   |   time   |   ticks": each reading between the bars is one line's.
            const qsizetype first = text.indexOf(u'|');
            const qsizetype second = text.indexOf(u'|', first + 1);
            ASSERT_GT(second, first);
            // Three spaces stand on each side of a bar, so four places after the first bar is the
            // first letter of the time and four before the second is its last. Both on one line
            // means the time was not split.
            EXPECT_EQ(lineAt(first + 4), lineAt(second - 4)) << "the time parted: " << text.toStdString();
            // The ticks are the last reading, so the end of the text is their last character. The
            // head before the first bar is not checked and may wrap.
            EXPECT_EQ(lineAt(second + 4), lineAt(text.size() - 1)) << "the ticks parted: " << text.toStdString();
        }
        // Gone before the next round clears the settings, so the old window cannot write into the
        // emptied store.
        window.reset();
    }
}

// The fetch's own reasons for a failed poll read in the language shown too.
TEST_F(WatchlistWindowTest, WhyAPollFailedReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    useLists({QStringLiteral("Main")}, QStringLiteral("Main"));
    storeSetting(QStringLiteral("watchlist/list/Main"), QStringList{"ES"});
    WatchlistWindow& panel = open();
    // The opening poll must be answered first, or it would use up the first queued reply and shift
    // each later reason by one.
    ASSERT_TRUE(waitForReply());
    standin::HttpReply empty;
    standin::HttpReply damaged;
    // The header announces gzip while the body is plain text, so unpacking fails after a complete
    // transfer.
    damaged.headers = {{QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")}};
    damaged.body = QByteArrayLiteral("this is no gzip stream");
    // Announced past the document cap: refused at its head.
    standin::HttpReply huge;
    // The announced length is 1 GiB, 16 times the 64 MiB named in the message, while the body has
    // two bytes. The connection is marked to close because a length that is never filled leaves no
    // point at which a next reply could start on it.
    huge.headers = {{QByteArrayLiteral("Content-Length"), QByteArrayLiteral("1073741824")},
                    {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}};
    huge.body = QByteArrayLiteral("{}");
    const struct {
        const char* language;
        const char* empty;
        const char* damaged;
        const char* huge;
    } cases[] = {
        {"de", "leere Antwort", "Antwort beschädigt", "Antwort größer als 64 MiB"},
        {"ja", "空の応答", "応答が破損", "応答が 64 MiB を超過"},
        {"ar", "استجابة فارغة", "الرد تالف", "الرد أكبر من 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Fetched after the language is set, so it is the translated template; %1 takes the
        // reason, whose place the translation decides.
        const QString stale = translate(QStringLiteral("   |   Quotes STALE — %1"));
        for (const auto& [reply, reason] : {std::pair{empty, c.empty}, std::pair{damaged, c.damaged}, std::pair{huge, c.huge}}) {
            // Queued before the request and waited for after it, so each of the three replies
            // meets its own poll and its reason is read before the next one replaces it.
            backend->queueReply(QStringLiteral("/api/panels/batch-quote"), reply);
            panel.refreshQuotes();
            ASSERT_TRUE(waitForReply());
            EXPECT_TRUE(panel.statusLabel()->text().endsWith(stale.arg(QString::fromUtf8(reason))))
                << panel.statusLabel()->text().toStdString();
        }
    }
}

// -- the column fit --

// Counts how often the view asks a column's cells how wide they want to be.
class WatchlistCountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Counts the call and passes it on, so the widths stay those of the normal delegate. The
    // method is const, hence the mutable counter.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

// Runs what a change queued for the header: Qt fits its columns from a zero-length timer.
void watchlistSettle()
{
    // A pass can run a timer whose work queues more for the next pass, so a few are run in a row
    // rather than one.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

// The width a fit of every column from scratch gives the price column.
int watchlistFittedLastWidth(QTableView* table)
{
    QHeaderView* header = table->horizontalHeader();
    // This really resizes the columns, so a test must read the width it wants to judge before
    // calling it.
    header->resizeSections(QHeaderView::ResizeToContents);
    return header->sectionSize(WatchlistModel::LastColumn);
}

TEST_F(WatchlistWindowTest, APriceThatOutgrowsItsColumnWidensItAtOnce)
{
    WatchlistWindow& panel = open();
    ASSERT_TRUE(waitForReply());  // the poll's prices in first, so only the test's own change later
    QHeaderView* header = panel.table()->horizontalHeader();
    const int es = panel.model()->rowForSymbol(QStringLiteral("ES"));
    panel.model()->setLastPrice(es, 5000.25);
    watchlistSettle();
    const int before = header->sectionSize(WatchlistModel::LastColumn);

    panel.model()->setLastPrice(es, 5'000'000.25);
    // The column has to grow within these few event passes, without the later fit that narrows
    // columns; until it does, the longer price would be cut off.
    watchlistSettle();
    const int after = header->sectionSize(WatchlistModel::LastColumn);
    EXPECT_GT(after, before);
    // The model's row number serves as the view's row because the table is unsorted at start.
    EXPECT_GE(after, panel.table()->sizeHintForIndex(panel.table()->model()->index(es, WatchlistModel::LastColumn)).width());
    // At least as wide as the cell is not enough: it must match a full fit, so the quick widening
    // leaves no extra space.
    EXPECT_EQ(after, watchlistFittedLastWidth(panel.table()));
}

TEST_F(WatchlistWindowTest, AShorterPriceKeepsTheColumnUntilTheCoalescedFit)
{
    WatchlistWindow& panel = open();
    ASSERT_TRUE(waitForReply());  // the poll's prices in first, so only the test's own change later
    QHeaderView* header = panel.table()->horizontalHeader();
    const int es = panel.model()->rowForSymbol(QStringLiteral("ES"));
    panel.model()->setLastPrice(es, 5'000'000.25);
    watchlistSettle();
    const int wide = header->sectionSize(WatchlistModel::LastColumn);

    panel.model()->setLastPrice(es, 5000.25);
    watchlistSettle();
    // A shorter price leaves the width alone for now, so a price that swings between two lengths
    // does not make the columns jump. The narrowing is only noted as pending.
    EXPECT_EQ(header->sectionSize(WatchlistModel::LastColumn), wide);
    auto* fit = qobject_cast<ContentFitHeader*>(header);
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(fit->isFitPending());

    // Runs the pending fit at once in place of waiting for it. The width is read before the
    // comparison with a full fit, which would itself resize the column, and the pending mark must
    // be gone.
    fit->fitColumns();
    const int shrunk = header->sectionSize(WatchlistModel::LastColumn);
    EXPECT_LT(shrunk, wide);
    EXPECT_EQ(shrunk, watchlistFittedLastWidth(panel.table()));
    EXPECT_FALSE(fit->isFitPending());
}

TEST_F(WatchlistWindowTest, APriceThatFitsMeasuresOnlyItsOwnCell)
{
    WatchlistWindow& panel = open();
    ASSERT_TRUE(waitForReply());  // the poll's prices in first, so only the test's own change later
    // Parented to the table, which deletes it; setItemDelegateForColumn does not take ownership.
    auto* counting = new WatchlistCountingDelegate(panel.table());
    panel.table()->setItemDelegateForColumn(WatchlistModel::LastColumn, counting);
    const int es = panel.model()->rowForSymbol(QStringLiteral("ES"));
    panel.model()->setLastPrice(es, 5000.25);
    watchlistSettle();
    // Installing the delegate and the first price cause measurements of their own, so counting
    // starts from 0 after they have settled.
    counting->measured = 0;

    constexpr int kPrices = 10;
    // Ten different prices, 5000.50 to 5002.75, each settled before the next, must cost ten
    // measurements. Measuring the whole column each time would cost 21 per price, or 210.
    for (int i = 1; i <= kPrices; ++i) {
        panel.model()->setLastPrice(es, 5000.25 + i * 0.25);
        watchlistSettle();
    }
    EXPECT_EQ(counting->measured, kPrices);

    // A price the column has shown since its last fit has its width already.
    panel.model()->setLastPrice(es, 5000.25 + 0.25);
    watchlistSettle();
    // 5000.50 was the first price of the loop, so its width is remembered and the count stays at
    // ten.
    EXPECT_EQ(counting->measured, kPrices);
}

TEST_F(WatchlistWindowTest, PricesBetweenTwoPassesOfTheEventLoopAreMeasuredOnce)
{
    WatchlistWindow& panel = open();
    ASSERT_TRUE(waitForReply());  // the poll's prices in first, so only the test's own change later
    auto* counting = new WatchlistCountingDelegate(panel.table());
    panel.table()->setItemDelegateForColumn(WatchlistModel::LastColumn, counting);
    const int es = panel.model()->rowForSymbol(QStringLiteral("ES"));
    const int nq = panel.model()->rowForSymbol(QStringLiteral("NQ"));
    panel.model()->setLastPrice(es, 5000.25);
    watchlistSettle();
    counting->measured = 0;

    // Forty changes without a turn of the event loop between them. The measuring is put off to the
    // next pass, where just the final price of each of the two cells is left to measure.
    for (int i = 1; i <= 20; ++i) {
        panel.model()->setLastPrice(es, 5000.25 + i * 0.25);
        panel.model()->setLastPrice(nq, 18000.25 + i * 0.25);
    }
    watchlistSettle();
    EXPECT_EQ(counting->measured, 2) << "one measurement for each changed price cell";
}

// The opening desk gives the watchlist a dock of about this size at 1920 x 1080, the panel held
// in a resizable scroll area; the narrower one is a desk with a wider chart beside it.
constexpr QSize kDeskWatchlistDocks[] = {{516, 300}, {390, 300}};

// In the desk's face in the longest languages the panel fits its dock: the add row and its
// button show whole at the bottom (the table gives up rows for them), and every column is as
// wide as its head and its cells, the table scrolling sideways to those that do not fit.
TEST_F(WatchlistWindowTest, TheAddRowAndEveryColumnStayInReachInTheDesksDockInTheLongestLanguages)
{
    const QFont before = QApplication::font();
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(before);
        setLanguage(QStringLiteral("en"));
    });
    for (const char* code : {"de", "ja", "ar"}) {
        setLanguage(QString::fromLatin1(code));
        // Font and language are set before the panel is built, so its first size hints already use
        // the long texts.
        QApplication::setFont(deskFont(true));
        for (const QSize dockSize : kDeskWatchlistDocks) {
            SCOPED_TRACE(std::string(code) + " " + std::to_string(dockSize.width()));
            QScrollArea dock;
            dock.setFrameShape(QFrame::NoFrame);
            dock.setWidgetResizable(true);
            // setWidget hands the panel to the scroll area, which deletes it at the end of the
            // round, so it needs no owner here.
            auto* panel = new WatchlistWindow;
            dock.setWidget(panel);
            retranslateWidgetTree(panel);
            WatchlistModel* model = panel->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                // The same wide figures go into each row: 16560.25 against 16766.50 is a fall of
                // 206.25 or 1.23 %, with signs, decimals and a volume in the millions, so no
                // column is narrow merely for lack of data.
                model->setLastPrice(row, 16560.25);
                model->setPrevClose(row, 16766.50);
                model->setBarStats(row, 16755.50, 16816.25, 16540.75, 1'234'567, -2'345);
            }
            dock.resize(dockSize);
            dock.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
            // Fits the columns now rather than when the pending fit comes due, so the widths
            // checked below are final.
            static_cast<ContentFitHeader*>(panel->table()->horizontalHeader())->fitColumns();
            panel->layout()->activate();

            const QRect visible = dock.viewport()->rect();
            // A resizable scroll area shrinks its widget to the viewport but not below the
            // widget's minimum size. A panel taller or wider than the viewport therefore needs
            // more room than the dock has.
            EXPECT_LE(panel->height(), visible.height()) << "the panel runs below its dock";
            EXPECT_LE(panel->width(), visible.width()) << "the panel runs past its dock";
            QPushButton* addButton = nullptr;
            // The button is found by its translated text, which also shows that the panel took up
            // the language.
            for (QPushButton* button : panel->findChildren<QPushButton*>())
                if (button->text() == translate(QStringLiteral("+ Add")))
                    addButton = button;
            ASSERT_NE(addButton, nullptr);
            // Each part's corner is mapped into viewport coordinates and its whole rectangle must
            // lie inside, so a button cut by even one pixel fails.
            for (QWidget* part : {static_cast<QWidget*>(panel->addEdit()), static_cast<QWidget*>(addButton)})
                EXPECT_TRUE(visible.contains(QRect(part->mapTo(dock.viewport(), QPoint()), part->size())))
                    << part->metaObject()->className() << " is cut by the dock";

            QTableView* table = panel->table();
            QHeaderView* header = table->horizontalHeader();
            const QFontMetrics headFont(header->font());
            for (int column = 0; column < WatchlistModel::ColumnCount; ++column) {
                const QString head = model->headerData(column, Qt::Horizontal).toString();
                // A heading is measured by its text alone, a lower bound without margins; the
                // cells are measured below with the size the view itself asks for.
                EXPECT_GE(header->sectionSize(column), headFont.horizontalAdvance(head)) << head.toStdString();
                int widestCell = 0;
                for (int row = 0; row < table->model()->rowCount(); ++row)
                    widestCell = std::max(widestCell, table->sizeHintForIndex(table->model()->index(row, column)).width());
                EXPECT_GE(header->sectionSize(column), widestCell) << head.toStdString();
            }
            // The length is the sum of all column widths. Columns may exceed the table, as long as
            // the scroll bar is there to reach them.
            if (header->length() > table->viewport()->width())
                EXPECT_TRUE(table->horizontalScrollBar()->isVisible()) << "columns run past the table with no scroll bar";
            EXPECT_TRUE(visible.contains(QRect(table->mapTo(dock.viewport(), QPoint()), table->size())))
                << "the table runs past its dock";
        }
    }
}

} // namespace
} // namespace veltrane
