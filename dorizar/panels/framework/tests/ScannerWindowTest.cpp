// The scanner panel: rows from the backend stand-in over real sockets, the answers it
// refuses, its filters, its conditions with their storage, and the hit alerts.
#include "panels/framework/ScannerWindow.h"

#include "services/SettingsBehind.h"

#include "audio/SoundEngine.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "FrameworkTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "HeldSettingsWriter.h"
#include "IsolatedHomeFixture.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Upper bound for each wait. qWaitFor returns as soon as its condition holds, so a passing test
// spends only what the sockets and poll timers need, and a test with two waits has this budget for
// each.
constexpr int kScannerWaitMs = 8000;
constexpr int64_t kScannerNowMs = 1'781'000'000'000;

// The change is a fraction, as the movers answer carries it: 0.03 shows as 3.0% in the panel. The
// fixed gap of 0.004 becomes 0.4%, which is what lets these rows meet the |Gap%| >= 0.3 condition
// used further down.
QJsonObject mover(const char* symbol, double changeFraction, const char* sector = "Tech", double volume = 2e6)
{
    return {{"symbol", symbol},          {"sector", sector},  {"last_price", 50.0},
            {"change_pct", changeFraction}, {"gap_pct", 0.004}, {"volume", volume}};
}

// An empty list still gives a well-formed document with an empty "rows" array. The panel takes
// that as a valid answer with nothing in it, not as bad JSON.
QByteArray moversBody(const QList<QJsonObject>& rows)
{
    QJsonArray array;
    for (const QJsonObject& row : rows)
        array.append(row);
    return QJsonDocument(QJsonObject{{"rows", array}}).toJson(QJsonDocument::Compact);
}

// Unlike a mover, a quote's change_pct is already in percent: 0.02 stays 0.02 in the row. The data
// state is matched with its exact spelling, so only "upstream_error" in lower case is reported as
// a feed error.
QByteArray quotesBody(const QList<QJsonObject>& quotes, const char* dataState = "live")
{
    QJsonArray array;
    for (const QJsonObject& quote : quotes)
        array.append(quote);
    return QJsonDocument(QJsonObject{{"quotes", array}, {"data_state", dataState}}).toJson(QJsonDocument::Compact);
}

// Reads the model in its own order, before the view filters or sorts it. Use it for what a scan
// stored, and visibleSymbols for what the trader sees.
QStringList symbolsOf(const ScannerWindow& window)
{
    QStringList symbols;
    for (const ScannerRow& row : window.scannerModel()->rows())
        symbols.append(row.symbol);
    return symbols;
}

// Tests work in one of two ways. After startBackend the panel fetches over loopback sockets and
// the test waits for the result; without it the test hands a body straight to onMoversFetched or
// onQuotesFetched and can check the panel on the next line.
class ScannerWindowTest : public testing_support::IsolatedHomeFixture, protected testing_support::StandinOnLoopback {
protected:
    ScannerWindowTest() { testing_support::frameworkTestApp(); }

    // The snapshot store, sound engine and toast manager are shared by the whole process, so rows
    // or raised events left by one test would be seen by the next. The base goes first, so the
    // rest runs with the isolated home in place.
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        SnapshotStore::instance().clear();
        SoundEngine::instance().clearRaisedEvents();
        // Without the ship palette beside the program, so that a cue nobody picked has nothing to fall to.
        shippedAudio = SoundEngine::instance().audioDir();
        SoundEngine::instance().setAudioDir(noPalette.path());
        // The recorder captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed; a later toast would otherwise write into a dead list.
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
        // Tests run without network unless startBackend lifts this. Keeping it in an optional lets
        // that happen in the middle of a test, and lets TearDown end it in the tests that never
        // did.
        noNet.emplace("VELTRANE_SHOT_NO_NET", "1");
    }

    // The window goes first because it holds a pointer to the bus and a clock that reads the
    // fixture. The audio folder is put back here, while noPalette still exists, so the shared
    // engine is not left pointing at a deleted directory.
    void TearDown() override
    {
        window.reset();
        ToastManager::instance().setRecorder({});
        SnapshotStore::instance().clear();
        stopStandin();
        noNet.reset();
        SoundEngine::instance().setAudioDir(shippedAudio);
        IsolatedHomeFixture::TearDown();
    }

    QTemporaryDir noPalette;
    QString shippedAudio;

    // The stand-in on a clock the test moves, the movers' tapes run for half an hour.
    void startBackend()
    {
        standin::StandinOptions options;
        options.clockMs = [this] { return backendNowMs; };
        ASSERT_TRUE(startStandin(options));
        noNet.reset();
    }

    // Built the way the shell builds it: with the symbol bus and a parent.
    ScannerWindow& makeWindow()
    {
        // The new panel is fully built before the assignment destroys the former one. In tests
        // that loop, a reference or child pointer from the previous pass is dead after this line,
        // so both have to be fetched again.
        window = std::make_unique<ScannerWindow>(&bus, nullptr);
        // Alert times and row stamps follow nowMs, which lets a test step over the five-minute
        // alert pause without waiting for it.
        window->clock = [this] { return nowMs; };
        return *window;
    }

    // Looks the widget up by object name and type in the current window and gives null when either
    // does not match. Callers use the result at once, so renaming a widget in the panel crashes
    // the test rather than failing an expectation.
    template <typename T>
    T* child(const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    QTableView* table() { return child<QTableView>("scannerTable"); }
    // Goes through the view's own model, so the filters and the current sort order are applied.
    // Column 0 holds the symbol.
    QStringList visibleSymbols()
    {
        QStringList symbols;
        const QAbstractItemModel* shown = table()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            symbols.append(shown->index(row, 0).data().toString());
        return symbols;
    }

    qsizetype requests(const char* path) const { return backend->recorder().requests(QLatin1String(path)).size(); }

    // The saved scan: conditions as JSON and the alert switch.
    static void storeScan(const char* conditionsJson, bool alertOnHit)
    {
        // Has to run before makeWindow, because the panel restores its conditions while it is
        // built. Fields are 0 Last, 1 Chg%, 2 Vol and 3 Gap%; operators are 0 for >=, 1 for <= and
        // 2 for an absolute value >=. So field 1, op 0, value 2 reads "Chg% >= 2.0%".
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kScannerConditionsKey), QByteArray(conditionsJson));
        settings.setValue(QLatin1String(kScannerAlertOnHitKey), alertOnHit);
    }

    // Names one list and fills it, but sets no active list; the panel still scans "Main". Like
    // storeScan, it writes straight to the settings, not through the writer that runs behind.
    static void storeWatchlist(const QStringList& symbols)
    {
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("watchlist/list_names"), QStringList{QStringLiteral("Main")});
        settings.setValue(QStringLiteral("watchlist/list/Main"), symbols);
    }

    struct Toast {
        int level;
        QString text;
    };
    QList<Toast> toasts;
    // Declared before the window, so it is destroyed after it: the panel keeps a plain pointer to
    // this bus.
    SymbolBus bus;
    int64_t nowMs = kScannerNowMs;
    qint64 backendNowMs = 1'719'754'207'123;
    std::unique_ptr<ScannerWindow> window;
    std::optional<ScopedEnv> noNet;
};

// -- rows from the stand-in --

TEST_F(ScannerWindowTest, MoversFromTheStandinReachTheTableThroughTheEngine)
{
    startBackend();
    ScannerWindow& scanner = makeWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.scannerModel()->rowCount() > 0; }, kScannerWaitMs))
        << scanner.statusText().toStdString();
    // Building the panel sends one fetch by itself, although it has not been shown yet. Polling
    // starts only once it is visible or its scan is armed.
    EXPECT_EQ(requests("/api/panels/market-movers"), 1);

    // The tapes move; the next poll of a visible panel brings the new answer.
    backendNowMs += 30 * 60'000;
    scanner.show();
    // Comparing the stored bytes notices a poll that brings the same symbols at new prices, which
    // a row count would miss.
    const QByteArray before = SnapshotStore::instance().scannerJson();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SnapshotStore::instance().scannerJson() != before; }, kScannerWaitMs));

    const std::vector<ScannerRow>& rows = scanner.scannerModel()->rows();
    // The stand-in's 23 listed tapes and the session's six gappers.
    ASSERT_EQ(rows.size(), 29u);
    // The store keeps the normalised scan the model was filled from, in the same order, so entry i
    // here belongs to row i and the two can be compared by index.
    const QJsonArray stored =
        QJsonDocument::fromJson(SnapshotStore::instance().scannerJson()).object().value("scanner").toArray();
    ASSERT_EQ(stored.size(), 29);
    bool anyMove = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QJsonObject normalised = stored[qsizetype(i)].toObject();
        SCOPED_TRACE(rows[i].symbol.toStdString());
        EXPECT_EQ(rows[i].symbol, normalised.value("symbol").toString());
        EXPECT_FALSE(rows[i].sector.isEmpty());
        EXPECT_GT(rows[i].last, 0.0);
        EXPECT_EQ(normalised.value("updated_ms").toInteger(), kScannerNowMs);
        // Movers carry no absolute change, so it is derived from the percentage and the last
        // price: 1.2% of 50.0 gives 0.6. The tolerance covers rounding only.
        EXPECT_NEAR(rows[i].changeAbs, rows[i].changePct * rows[i].last / 100, 1e-9);
        anyMove = anyMove || rows[i].changePct != 0.0;
    }
    EXPECT_TRUE(anyMove) << "half an hour of tape moves something";
    EXPECT_TRUE(logged("ScannerWindow::rebuildFromWorkspace — rows=29 up="));
}

TEST_F(ScannerWindowTest, WatchlistQuotesFromTheStandinHaveNoSectorAndEncodedSymbols)
{
    startBackend();
    storeWatchlist({QStringLiteral("ES"), QStringLiteral("AAPL"), QStringLiteral("X&limit=1")});
    // Universe 1 is the watchlist. It is stored before the panel is built, so the very first fetch
    // already goes to the quote route, and the single request counted below shows that.
    testing_support::TestSettings().setValue(QLatin1String(kScannerUniverseKey), 1);
    ScannerWindow& scanner = makeWindow();
    EXPECT_EQ(scanner.currentUniverse(), 1);
    EXPECT_FALSE(child<QComboBox>("scannerSector")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.scannerModel()->rowCount() == 3; }, kScannerWaitMs))
        << scanner.statusText().toStdString();

    const QList<standin::HttpRequest> asked = backend->recorder().requests(QStringLiteral("/api/panels/batch-quote"));
    ASSERT_EQ(asked.size(), 1);
    // The symbol containing an ampersand has to be percent-encoded on its way out. Sent raw, it
    // would split the query, leaving a symbol named X and a separate limit item.
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("symbols")), QStringLiteral("ES,AAPL,X&limit=1"));
    EXPECT_TRUE(asked.first().queryItem(QStringLiteral("limit")).isEmpty()) << "a symbol cannot add a query item";
    EXPECT_EQ(symbolsOf(scanner), (QStringList{"ES", "AAPL", "X&limit=1"}));
    for (const ScannerRow& row : scanner.scannerModel()->rows()) {
        EXPECT_TRUE(row.sector.isEmpty());
        EXPECT_GT(row.last, 0.0);
    }
    EXPECT_TRUE(scanner.statusText().isEmpty());
}

// The watchlist window hands its edits to the settings writer: a switch to the watchlist
// straight after one scans the list the trader sees, not the file's empty one.
TEST_F(ScannerWindowTest, AWatchlistStillOnItsWayToTheFileIsScanned)
{
    ScannerWindow& scanner = makeWindow();
    // While this object holds the writer, queued values do not reach the settings file. The panel
    // can therefore learn of the NQ list only from the writes still waiting.
    testing_support::HeldSettingsWriter held;
    writeSettingsBehind({{QStringLiteral("watchlist/list_names"), QStringList{QStringLiteral("Main")}},
                         {QStringLiteral("watchlist/list/Main"), QStringList{QStringLiteral("NQ")}}});
    child<QComboBox>("scannerUniverse")->setCurrentIndex(1);
    EXPECT_EQ(scanner.currentUniverse(), 1);
    // No backend is running, so no rows can come. The status alone tells the two outcomes apart,
    // because an empty list is reported as soon as the universe is switched.
    EXPECT_NE(scanner.statusText(), QString::fromUtf8("watchlist is empty — add symbols in Watchlist"));
    held.release();
    waitForSettingsBehind();
}

TEST_F(ScannerWindowTest, AFailedFetchShowsItsReasonAndKeepsTheRows)
{
    startBackend();
    // Queued replies are served in order, one per request. The fetch made on construction takes
    // the good one and the first poll takes the error.
    backend->queueReply(QStringLiteral("/api/panels/market-movers"),
                        standin::HttpReply::json(200, QJsonObject{{"rows", QJsonArray{mover("AAA", 0.01)}}}));
    backend->queueReply(QStringLiteral("/api/panels/market-movers"),
                        standin::HttpReply::error(404, QStringLiteral("gone")));
    ScannerWindow& scanner = makeWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.scannerModel()->rowCount() == 1; }, kScannerWaitMs));
    // A hidden panel with nothing armed does not poll, so the second queued reply would never be
    // asked for without this.
    scanner.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scanner.statusText().isEmpty(); }, kScannerWaitMs));
    EXPECT_TRUE(scanner.statusText().startsWith(QString::fromUtf8("STALE — "))) << scanner.statusText().toStdString();
    // "STALE — " is eight characters long, so a longer text means that a reason follows the
    // prefix.
    EXPECT_GT(scanner.statusText().size(), 8);
    EXPECT_EQ(symbolsOf(scanner), QStringList{"AAA"});
}

TEST_F(ScannerWindowTest, WhyAFetchFailedReadsInTheLanguageShown)
{
    // The language is shared by the whole process. The guard restores it even when a failed ASSERT
    // leaves the test early, so later tests that compare English text are not affected.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* status;
    } cases[] = {
        {"de", "VERALTET — Antwort größer als 64 MiB"},
        {"ja", "更新停止 — 応答が 64 MiB を超過"},
        {"ar", "غير محدّث — الرد أكبر من 64 MiB"},
    };
    startBackend();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Announced past the document cap: refused at its head.
        standin::HttpReply huge;
        // The header announces 1 GiB, sixteen times the 64 MiB limit, while the body is only two
        // bytes. The refusal therefore has to come from the announced length and not from counting
        // what arrived.
        huge.headers = {{QByteArrayLiteral("Content-Length"), QByteArrayLiteral("1073741824")},
                        {QByteArrayLiteral("Connection"), QByteArrayLiteral("close")}};
        huge.body = QByteArrayLiteral("{}");
        // Both replies are queued before the window is made: its first fetch gets the row that
        // proves it works, its first poll gets the oversized answer.
        backend->queueReply(QStringLiteral("/api/panels/market-movers"),
                            standin::HttpReply::json(200, QJsonObject{{"rows", QJsonArray{mover("AAA", 0.01)}}}));
        backend->queueReply(QStringLiteral("/api/panels/market-movers"), huge);
        ScannerWindow& scanner = makeWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.scannerModel()->rowCount() == 1; }, kScannerWaitMs));
        scanner.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !scanner.statusText().isEmpty(); }, kScannerWaitMs));
        EXPECT_EQ(scanner.statusText(), QString::fromUtf8(c.status));
    }
}

TEST_F(ScannerWindowTest, AHiddenPanelPollsOnlyWhileItsScanIsArmed)
{
    startBackend();
    ScannerWindow& scanner = makeWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.scannerModel()->rowCount() > 0; }, kScannerWaitMs));
    // A finished reply is removed by a deferred delete and still counts as a child until that is
    // delivered. Flushing it here lets the counts below start from zero.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A request in flight is a reply object under the fetcher, made when the fetch is sent.
    const auto inFlight = [&] { return window->findChildren<QNetworkReply*>().size(); };
    ASSERT_EQ(inFlight(), 0);

    // The count is read right after each call, with no event loop in between, so it shows whether
    // this very call sent something. The switch and a condition are added one at a time, because
    // the scan is armed only when both are there.
    scanner.onRefresh();
    EXPECT_EQ(inFlight(), 0) << "hidden, nothing armed";
    child<QCheckBox>("scannerAlertOnHit")->setChecked(true);
    scanner.onRefresh();
    EXPECT_EQ(inFlight(), 0) << "alert on, but no condition";
    scanner.onAddCondition();
    scanner.onRefresh();
    EXPECT_EQ(inFlight(), 1) << "armed";
    // Two requests in all: the one made on construction and the one from the armed refresh. The
    // two refreshes before it sent nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests("/api/panels/market-movers") == 2; }, kScannerWaitMs));
}

// -- answers --

TEST_F(ScannerWindowTest, AnswersAreNormalisedIntoRows)
{
    ScannerWindow& scanner = makeWindow();
    QJsonObject withoutGap = mover("NOG", 0.02);
    withoutGap.remove("gap_pct");
    scanner.onMoversFetched(moversBody({{{"symbol", "AAA"},
                                         {"sector", "Tech"},
                                         {"last_price", 50.0},
                                         {"change_pct", 0.012},
                                         {"gap_pct", -0.005},
                                         {"volume", 1000.0}},
                                        withoutGap,
                                        // change × 100 overflows: unreadable, so dropped rather than
                                        // voiding the whole scan.
                                        {{"symbol", "BAD"}, {"last_price", 1.0}, {"change_pct", 1e307}}}));
    ASSERT_EQ(symbolsOf(scanner), (QStringList{"AAA", "NOG"}));
    const ScannerRow& aaa = scanner.scannerModel()->rows()[0];
    EXPECT_EQ(aaa.sector, QStringLiteral("Tech"));
    // Traced for AAA: 0.012 × 100 = 1.2%, 1.2% of 50.0 = 0.6, and a gap of -0.005 × 100 = -0.5%.
    EXPECT_DOUBLE_EQ(aaa.changePct, 1.2);
    EXPECT_DOUBLE_EQ(aaa.changeAbs, 0.6);
    EXPECT_DOUBLE_EQ(aaa.gapPct, -0.5);
    EXPECT_EQ(aaa.volume, 1000.0);
    // A missing gap is kept as NaN rather than 0, so that filters, sorting and conditions can tell
    // "unknown" from a real number.
    EXPECT_TRUE(std::isnan(scanner.scannerModel()->rows()[1].gapPct));
    EXPECT_TRUE(logged("ScannerWindow: dropped 1 row(s) with unreadable numbers"));

    testing_support::TestSettings().setValue(QStringLiteral("watchlist/active_list"), QStringLiteral("Main"));
    testing_support::TestSettings().setValue(QStringLiteral("watchlist/list/Main"), QStringList{QStringLiteral("ES")});
    child<QComboBox>("scannerUniverse")->setCurrentIndex(1);
    struct GapCase {
        const char* name;
        QJsonObject prices;
        double gap;  // NaN: no gap
    };
    // For quotes the gap is worked out from open and previous close: (5010 - 5000) / 5000 × 100 =
    // 0.2%. A price that is missing, not a number, or not above zero gives no gap. Neither does a
    // result beyond the range of a double, as with 10 / 1e-310.
    const GapCase gaps[] = {
        {"open above the close", {{"open", 5010.0}, {"prev_close", 5000.0}}, 0.2},
        {"no open", {{"prev_close", 5000.0}}, NAN},
        {"zero open", {{"open", 0.0}, {"prev_close", 5000.0}}, NAN},
        {"negative close", {{"open", 10.0}, {"prev_close", -5.0}}, NAN},
        {"open as text", {{"open", "5010"}, {"prev_close", 5000.0}}, NAN},
        {"a close so small the gap overflows", {{"open", 10.0}, {"prev_close", 1e-310}}, NAN},
    };
    for (const GapCase& c : gaps) {
        SCOPED_TRACE(c.name);
        QJsonObject quote{{"symbol", "ES"}, {"last", 5001.0}, {"change", 1.0}, {"change_pct", 0.02}, {"volume", 7.0}};
        // The prices of each case are laid over the same base quote, so the gap is the only thing
        // that differs between passes. Change and percentage must come through as sent, whatever
        // the prices are.
        for (auto it = c.prices.begin(); it != c.prices.end(); ++it)
            quote.insert(it.key(), it.value());
        scanner.onQuotesFetched(quotesBody({quote}));
        ASSERT_EQ(scanner.scannerModel()->rowCount(), 1);
        const ScannerRow& row = scanner.scannerModel()->rows()[0];
        EXPECT_TRUE(row.sector.isEmpty());
        EXPECT_EQ(row.changeAbs, 1.0);
        EXPECT_EQ(row.changePct, 0.02);
        if (std::isnan(c.gap))
            EXPECT_TRUE(std::isnan(row.gapPct)) << row.gapPct;
        else
            EXPECT_NEAR(row.gapPct, c.gap, 1e-12);
    }
}

TEST_F(ScannerWindowTest, UnusableAnswersSayWhyAndKeepTheRows)
{
    const QString badJson = QString::fromUtf8("STALE — bad json");
    struct Case {
        const char* name;
        int universe;
        bool moversAnswer;
        QByteArray body;
        QString status;
    };
    // In the last two cases the answer belongs to the universe that is not being scanned. They
    // expect the earlier status, which means the late answer was ignored and not that it was found
    // unreadable. An empty movers answer clears the status, yet leaves the old row standing.
    const Case cases[] = {
        {"movers not JSON", 0, true, "{\"rows\":", badJson},
        {"movers an array", 0, true, "[]", badJson},
        {"movers without rows clear the status", 0, true, moversBody({}), QString()},
        {"quotes not JSON", 1, false, "nope", badJson},
        {"quotes upstream error", 1, false, quotesBody({}, "upstream_error"), QString::fromUtf8("STALE — quote feed error")},
        {"quotes empty", 1, false, quotesBody({}, "Upstream_Error"), QStringLiteral("no quotes for these symbols")},
        {"quotes while scanning movers", 0, false, quotesBody({{{"symbol", "ZZZ"}}}), badJson},
        {"movers while scanning quotes", 1, true, moversBody({mover("ZZZ", 0.1)}), badJson},
    };
    storeWatchlist({QStringLiteral("AAA")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().setValue(QLatin1String(kScannerUniverseKey), c.universe);
        ScannerWindow& scanner = makeWindow();
        // Puts a row in the table without a fetch, so each case starts with something that a bad
        // answer could wrongly wipe.
        scanner.publishScannerRows(QJsonArray{QJsonObject{{"symbol", "AAA"}, {"change_pct", 1.0}}});
        ASSERT_EQ(symbolsOf(scanner), QStringList{"AAA"});
        // A status from before shows whether the answer touched it.
        c.universe == 0 ? scanner.onMoversFetched("x") : scanner.onQuotesFetched("x");
        // The text "x" goes to the handler matching the universe, so it is really parsed and
        // refused. If the answer under test is ignored, this status stays as it is.
        ASSERT_EQ(scanner.statusText(), badJson);
        c.moversAnswer ? scanner.onMoversFetched(c.body) : scanner.onQuotesFetched(c.body);
        EXPECT_EQ(scanner.statusText(), c.status);
        EXPECT_EQ(symbolsOf(scanner), QStringList{"AAA"});
    }
}

TEST_F(ScannerWindowTest, SwitchingTheUniverseClearsTheTableAndTheSectorFilter)
{
    ScannerWindow& scanner = makeWindow();
    scanner.onMoversFetched(moversBody({mover("AAA", 0.01)}));
    QComboBox* universe = child<QComboBox>("scannerUniverse");
    QComboBox* sector = child<QComboBox>("scannerSector");
    // Sets a filter that would hide the whole watchlist later: quote rows have an empty sector, so
    // "Tech" matches none of them. That is why the switch has to put the box back to "All" before
    // disabling it.
    sector->setCurrentText(QStringLiteral("Tech"));

    universe->setCurrentIndex(1);
    EXPECT_EQ(scanner.currentUniverse(), 1);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kScannerUniverseKey)).toInt(), 1);
    EXPECT_EQ(scanner.scannerModel()->rowCount(), 0);
    EXPECT_EQ(scanner.statusText(), QString::fromUtf8("watchlist is empty — add symbols in Watchlist"));
    EXPECT_FALSE(sector->isEnabled());
    EXPECT_EQ(sector->currentText(), QStringLiteral("All"));
    EXPECT_EQ(sector->toolTip(), QStringLiteral("The watchlist quote feed carries no sector, so this filter is "
                                                "unavailable while scanning it."));

    scanner.onQuotesFetched(quotesBody({{{"symbol", "ES"}, {"last", 1.0}}}));
    ASSERT_EQ(scanner.scannerModel()->rowCount(), 1);
    // Calls the handler with the universe already in use. Without an early return it would empty
    // the table, although nothing has changed for the trader.
    scanner.onUniverseChanged(1);
    EXPECT_EQ(scanner.scannerModel()->rowCount(), 1) << "the same universe changes nothing";

    universe->setCurrentIndex(0);
    EXPECT_EQ(scanner.scannerModel()->rowCount(), 0);
    EXPECT_TRUE(scanner.statusText().isEmpty());
    EXPECT_TRUE(sector->isEnabled());
    EXPECT_TRUE(sector->toolTip().isEmpty());
}

TEST_F(ScannerWindowTest, ARefusedScanKeepsTheTable)
{
    ScannerWindow& scanner = makeWindow();
    scanner.onMoversFetched(moversBody({mover("AAA", 0.01)}));
    // The store accepts this document, but the panel cannot turn "text" into a price and refuses
    // the scan as a whole. A mover with an unreadable number, by contrast, is dropped alone while
    // the other rows are kept.
    ASSERT_TRUE(SnapshotStore::instance().ingestScanner(R"({"scanner":[{"symbol":"X","last":"text"}]})"));
    EXPECT_EQ(symbolsOf(scanner), QStringList{"AAA"});
    EXPECT_TRUE(scanner.statusText().isEmpty());
}

// -- filters and rows --

TEST_F(ScannerWindowTest, FiltersHideRowsByChangeVolumeAndExactSector)
{
    const double nan = std::nan("");
    struct Case {
        const char* name;
        double minChange;
        int minVolumeIndex;
        const char* sector;
        QStringList shown;
    };
    // Each case sets all three controls, so none depends on the one before. A NaN cannot be said
    // to lie below a limit and passes both number filters; the sector filter still applies to it.
    const Case cases[] = {
        {"nothing set passes every row", 0, 0, "All", {"AAA", "BBB", "NAN"}},
        {"min change passes a NaN change", 1, 0, "All", {"AAA", "NAN"}},
        {"min volume passes a NaN volume", 0, 1, "All", {"AAA", "NAN"}},
        {"ten million shares", 0, 3, "All", {"NAN"}},
        {"sector is case-sensitive", 0, 0, "Tech", {"AAA"}},
        {"sector and change together", 1, 0, "Index", {"NAN"}},
    };
    ScannerWindow& scanner = makeWindow();
    // The values are positional: symbol, sector, last, absolute change, change in percent, volume,
    // then the rest. Reordering the fields of ScannerRow would shift them without a compile error.
    ScannerRow aaa{QStringLiteral("AAA"), QStringLiteral("Tech"), 10, 0, 3, 2e6, 0, 0, 1};
    ScannerRow bbb{QStringLiteral("BBB"), QStringLiteral("tech"), 10, 0, -0.5, 5e4, 0, 0, 1};
    ScannerRow nanRow{QStringLiteral("NAN"), QStringLiteral("Index"), 10, 0, nan, nan, 0, 0, 1};
    // The rows go straight into the model because JSON has no NaN and could not carry the third
    // one.
    scanner.scannerModel()->setRows({aaa, bbb, nanRow});
    // The table starts sorted by change, descending. Sorting by symbol keeps the expected lists
    // the same whatever the change values are, NaN included.
    table()->sortByColumn(0, Qt::AscendingOrder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        child<QDoubleSpinBox>("scannerMinChange")->setValue(c.minChange);
        child<QComboBox>("scannerMinVolume")->setCurrentIndex(c.minVolumeIndex);
        child<QComboBox>("scannerSector")->setCurrentText(QLatin1String(c.sector));
        EXPECT_EQ(visibleSymbols(), c.shown);
    }
}

TEST_F(ScannerWindowTest, SortingGapDescendingPutsRowsWithoutAGapLast)
{
    ScannerWindow& scanner = makeWindow();
    // A gap of exactly 0.0 in a movers answer is treated as no gap and shown as a dash. Were it a
    // plain zero, it would sort between +3% and -2% instead of last.
    scanner.onMoversFetched(moversBody({{{"symbol", "NOG"}, {"gap_pct", 0.0}},
                                        {{"symbol", "DN"}, {"gap_pct", -0.02}},
                                        {{"symbol", "UP"}, {"gap_pct", 0.03}}}));
    table()->sortByColumn(5, Qt::DescendingOrder);
    EXPECT_EQ(visibleSymbols(), (QStringList{"UP", "DN", "NOG"}));
    EXPECT_EQ(table()->model()->index(2, 5).data().toString(), QString::fromUtf8("—"));
}

TEST_F(ScannerWindowTest, ClickingARowMakesItTheActiveSymbol)
{
    ScannerWindow& scanner = makeWindow();
    scanner.onMoversFetched(moversBody({mover("NVDA", 0.05), mover("AAPL", 0.01)}));
    // An invalid index must leave the bus alone; the empty symbol checked next shows that nothing
    // was published.
    scanner.onRowClicked(QModelIndex());
    EXPECT_TRUE(bus.symbol().isEmpty());
    scanner.onRowClicked(table()->model()->index(1, 2));
    EXPECT_EQ(bus.symbol(), QStringLiteral("AAPL")) << "sorted by change, descending";

    // A panel built without a bus must survive a click. The shared bus still holds the symbol
    // chosen in the other window.
    ScannerWindow busless(nullptr);
    busless.onMoversFetched(moversBody({mover("TSLA", 0.05)}));
    busless.onRowClicked(busless.findChild<QTableView*>()->model()->index(0, 0));
    EXPECT_EQ(bus.symbol(), QStringLiteral("AAPL"));
}

TEST_F(ScannerWindowTest, AnOffscreenRenderShowsTheRowsInTheirColours)
{
    storeScan(R"([{"field":1,"op":0,"value":2}])", false);
    ScannerWindow& scanner = makeWindow();
    scanner.resize(640, 360);
    scanner.show();
    scanner.onMoversFetched(moversBody({mover("UPPP", 0.03), mover("DOWN", -0.02)}));
    ASSERT_EQ(visibleSymbols(), (QStringList{"UPPP", "DOWN"}));
    const QImage image = scanner.grab().toImage();

    // Text is drawn with smoothed edges, so few pixels have the pure colour. One pixel whose
    // channel differences add up to less than 60 is enough: (70,140,230) against (59,130,246)
    // gives 11 + 10 + 16 = 37.
    const auto hasColourNear = [&](const QRect& cell, const QColor& wanted) {
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor seen = image.pixelColor(x, y);
                if (std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green())
                        + std::abs(seen.blue() - wanted.blue()) < 60)
                    return true;
            }
        return false;
    };
    // visualRect answers in the coordinates of the table's viewport, while the image covers the
    // whole panel, so the corner has to be mapped. Using the result as pixel positions relies on
    // one pixel per widget unit.
    const auto cellRect = [&](int row, int column) {
        const QRect inView = table()->visualRect(table()->model()->index(row, column));
        return QRect(table()->viewport()->mapTo(&scanner, inView.topLeft()), inView.size());
    };
    EXPECT_TRUE(hasColourNear(cellRect(0, 3), QColor(59, 130, 246))) << "+3.00% in blue";
    EXPECT_TRUE(hasColourNear(cellRect(1, 3), QColor(239, 68, 68))) << "-2.00% in red";
    EXPECT_FALSE(hasColourNear(cellRect(0, 4), QColor(239, 68, 68)));
    // The row meeting the condition is tinted with the accent; the other is not.
    const QRect tinted = cellRect(0, 1);
    const QRect plain = cellRect(1, 1);
    // Two pixels in from the corner should be background and not text.
    const QColor tint = image.pixelColor(tinted.left() + 2, tinted.top() + 2);
    const QColor base = image.pixelColor(plain.left() + 2, plain.top() + 2);
    EXPECT_NE(tint, base);
    // Tinting must raise red relative to blue. A bluish highlight, such as a selection, would also
    // differ from the plain row but would fail here.
    EXPECT_GT(tint.red() - tint.blue(), base.red() - base.blue());
    EXPECT_EQ(scanner.hitText(), QStringLiteral("1 HIT"));
}

// -- conditions --

TEST_F(ScannerWindowTest, StoredConditionsAreRestoredUpToSixAndResavedAsShown)
{
    storeScan(R"([{"field":3,"op":2,"value":1},{"field":0,"op":9,"value":5},{"nofield":1},7,
                  {"field":2,"op":1,"value":2500000},{"field":1},{"field":1,"op":0,"value":3},
                  {"field":0,"op":0,"value":1},{"field":0,"op":0,"value":2}])",
              true);
    ScannerWindow& scanner = makeWindow();
    EXPECT_TRUE(child<QCheckBox>("scannerAlertOnHit")->isChecked());
    // Nine entries are stored. The object without "field" and the bare 7 are skipped, which leaves
    // seven, and the limit of six drops the last one. An entry without op or value is read as >=
    // 0.
    EXPECT_EQ(scanner.collectConditions().size(), 6u);
    EXPECT_FALSE(child<QPushButton>("scannerAddCondition")->isEnabled());
    EXPECT_EQ(scanner.describeConditions(),
              QStringLiteral("|Gap%| >= 1.0% & Last >= 5.00 & Vol <= 2.5M & Chg% >= 0.0% & Chg% >= 3.0% & Last >= 1.00"));
    waitForSettingsBehind();
    // The count is of the word itself, so "nofield" adds one to the seven real keys and makes
    // eight. A save during restoring would have left only six.
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kScannerConditionsKey)).toByteArray().count("field"), 8)
        << "restoring saves nothing";

    // The next edit saves what the rows show: six, the unknown op as ">=".
    window->findChildren<QDoubleSpinBox*>(QStringLiteral("scannerConditionValue"))[0]->setValue(1.5);
    waitForSettingsBehind();
    const QJsonArray saved =
        QJsonDocument::fromJson(testing_support::TestSettings().value(QLatin1String(kScannerConditionsKey)).toByteArray()).array();
    ASSERT_EQ(saved.size(), 6);
    EXPECT_EQ(saved[0].toObject(), (QJsonObject{{"field", 3}, {"op", 2}, {"value", 1.5}}));
    EXPECT_EQ(saved[1].toObject(), (QJsonObject{{"field", 0}, {"op", 0}, {"value", 5}}));

    child<QCheckBox>("scannerAlertOnHit")->setChecked(false);
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QLatin1String(kScannerAlertOnHitKey)).toBool());
}

TEST_F(ScannerWindowTest, StoredConditionsThatAreNoArrayGiveNoRows)
{
    // An object in place of an array, or text that does not parse, must leave an empty but usable
    // panel in which conditions can still be added.
    for (const char* stored : {"{\"field\":1}", "not json", ""}) {
        SCOPED_TRACE(stored);
        storeScan(stored, false);
        ScannerWindow& scanner = makeWindow();
        EXPECT_TRUE(scanner.collectConditions().empty());
        EXPECT_TRUE(child<QPushButton>("scannerAddCondition")->isEnabled());
    }
}

TEST_F(ScannerWindowTest, SixRowsDisableAddingAndRemovingOneEnablesIt)
{
    ScannerWindow& scanner = makeWindow();
    QPushButton* add = child<QPushButton>("scannerAddCondition");
    // The seventh click lands on a button already disabled by the sixth row, and Qt ignores it.
    for (int i = 0; i < 7; ++i)
        add->click();
    EXPECT_EQ(scanner.collectConditions().size(), 6u);
    EXPECT_FALSE(add->isEnabled());
    window->findChildren<QPushButton*>(QStringLiteral("scannerConditionRemove"))[2]->click();
    // The removed row has to leave the collection at once, since the button state and the saved
    // list are both worked out from the rows that remain.
    EXPECT_EQ(scanner.collectConditions().size(), 5u);
    EXPECT_TRUE(add->isEnabled());
    waitForSettingsBehind();
    EXPECT_EQ(QJsonDocument::fromJson(testing_support::TestSettings().value(QLatin1String(kScannerConditionsKey)).toByteArray()).array().size(),
              5);
}

TEST_F(ScannerWindowTest, ChangingTheFieldResetsTheThresholdAndSavesAtOnce)
{
    ScannerWindow& scanner = makeWindow();
    scanner.onAddCondition();
    QComboBox* field = window->findChild<QComboBox*>(QStringLiteral("scannerConditionField"));
    QDoubleSpinBox* value = window->findChild<QDoubleSpinBox*>(QStringLiteral("scannerConditionValue"));
    EXPECT_EQ(value->value(), 2.0);
    EXPECT_EQ(value->suffix(), QStringLiteral("%"));
    // The entry is found by its stored field number, not by its position, so reordering the list
    // does not break the test.
    field->setCurrentIndex(field->findData(2));
    // The old threshold of 2 percent would mean two shares as a volume and match almost
    // everything, so the value, decimals and range all change with the field.
    EXPECT_EQ(value->value(), 1'000'000.0);
    EXPECT_EQ(value->decimals(), 0);
    EXPECT_EQ(value->maximum(), 1e12);
    EXPECT_TRUE(value->isGroupSeparatorShown());
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QLatin1String(kScannerConditionsKey)).toByteArray(),
              QByteArray(R"([{"field":2,"op":0,"value":1000000}])"));
    EXPECT_EQ(scanner.describeConditions(), QStringLiteral("Vol >= 1.0M"));
}

// -- hits --

TEST_F(ScannerWindowTest, ANewHitAlertsOnceAndARepeatedHitNever)
{
    storeScan(R"([{"field":1,"op":0,"value":2}])", true);
    ScannerWindow& scanner = makeWindow();
    QSignalSpy hits(&scanner, &ScannerWindow::scanHit);

    // The first refresh only records who matches already. Without that step, opening the panel
    // would raise an alert for every symbol that has long met the condition.
    scanner.onMoversFetched(moversBody({mover("AAA", 0.03)}));
    EXPECT_EQ(hits.count(), 0) << "the first live refresh only primes";
    EXPECT_TRUE(scanner.isPrimed());

    scanner.onMoversFetched(moversBody({mover("AAA", 0.03), mover("BBB", 0.025)}));
    ASSERT_EQ(hits.count(), 1);
    EXPECT_EQ(hits[0][0].toString(), QStringLiteral("BBB"));
    EXPECT_EQ(hits[0][1].toString(), QStringLiteral("HIT  BBB  [Chg% >= 2.0%]"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].level, 2);
    EXPECT_EQ(toasts[0].text, QString::fromUtf8("Scanner — HIT  BBB  [Chg% >= 2.0%]"));
    // The plain alert sounds because the audio folder is an empty directory and no info cue is
    // set, so the more specific event has no file to play.
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::alert});
    EXPECT_TRUE(SoundEngine::instance().settingsLoaded());
    EXPECT_TRUE(logged("ScannerWindow scan hit — HIT  BBB  [Chg% >= 2.0%]"));
    // The label counts all rows that match now, AAA included, whereas the alert named only the
    // symbol that was new.
    EXPECT_EQ(scanner.hitText(), QStringLiteral("2 HIT"));

    nowMs += 60'000;
    scanner.onMoversFetched(moversBody({mover("AAA", 0.03), mover("BBB", 0.025)}));
    EXPECT_EQ(hits.count(), 1);
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(SoundEngine::instance().raisedEvents().size(), 1);
}

// The hit's toast and the label the shell shows read in the language shown; the log keeps English.
TEST_F(ScannerWindowTest, AHitReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* label;
        const char* toast;
    };
    const Case cases[] = {
        {"de", "TREFFER  BBB  [Änd.% >= 2.0%]", "Scanner — TREFFER  BBB  [Änd.% >= 2.0%]"},
        {"ja", "到達  BBB  [変化率% >= 2.0%]", "スキャナー — 到達  BBB  [変化率% >= 2.0%]"},
        {"ar", "بلغ  BBB  [التغير% >= 2.0%]", "الماسح — بلغ  BBB  [التغير% >= 2.0%]"},
    };
    storeScan(R"([{"field":1,"op":0,"value":2}])", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The recorder gathers toasts for the whole test, so the list is emptied to let each
        // language expect exactly one.
        toasts.clear();
        ScannerWindow& scanner = makeWindow();
        QSignalSpy hits(&scanner, &ScannerWindow::scanHit);
        scanner.onMoversFetched(moversBody({mover("AAA", 0.03)}));
        scanner.onMoversFetched(moversBody({mover("AAA", 0.03), mover("BBB", 0.025)}));
        ASSERT_EQ(hits.count(), 1);
        EXPECT_EQ(hits[0][1].toString(), QString::fromUtf8(c.label));
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts[0].text, QString::fromUtf8(c.toast));
        EXPECT_TRUE(logged("ScannerWindow scan hit — HIT  BBB  [Chg% >= 2.0%]"));
    }
}

// A new install's first hit writes the built-in cues on a worker: the hit's frame waits on
// no disk.
TEST_F(ScannerWindowTest, TheFirstHitWritesTheBuiltInCuesOffTheGuiThread)
{
    storeScan(R"([{"field":1,"op":0,"value":2}])", true);
    ScannerWindow& scanner = makeWindow();
    // Primes the panel with a row that does not match, so that AAA below counts as a new hit.
    scanner.onMoversFetched(moversBody({mover("ZZZ", 0.0)}));
    SoundEngine& sound = SoundEngine::instance();
    // Any pack a start began is on disk; then gone, as on a new install.
    QThreadPool::globalInstance()->waitForDone();
    // Waiting for the pool ends the worker, but what it posted back to this thread is handled only
    // when events are delivered. Until then the engine may still report the pack as being written.
    QCoreApplication::sendPostedEvents();
    ASSERT_FALSE(sound.factoryPackBeingWritten());
    if (!sound.factoryPackDir().isEmpty())
        ASSERT_TRUE(QDir(sound.factoryPackDir()).removeRecursively());
    // The engine has to drop what it remembers of the pack, or it would take the deleted folder as
    // written and the hit would start no work.
    sound.forgetFactoryPack();
    {
        // The recorder lives only for the hit itself, so file calls made by the setup above or by
        // the waiting below are not counted.
        const testing_support::FileCallRecorder recorder;
        scanner.onMoversFetched(moversBody({mover("AAA", 0.03)}));
        EXPECT_EQ(recorder.callsOn("sfx-factory"), 0) << "the cues were written on the GUI thread";
    }
    EXPECT_EQ(toasts.size(), 1);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(QFileInfo(sound.factoryPackDir()).isDir());
    // The folder goes with this test's home.
    sound.forgetFactoryPack();
}

TEST_F(ScannerWindowTest, AHitOfFiveNamesTheFirstThreeAndCountsTheRest)
{
    storeScan(R"([{"field":1,"op":0,"value":2}])", true);
    ScannerWindow& scanner = makeWindow();
    QSignalSpy hits(&scanner, &ScannerWindow::scanHit);
    scanner.onMoversFetched(moversBody({mover("ZZZ", 0.0)}));
    scanner.onMoversFetched(moversBody(
        {mover("EEE", 0.03), mover("CCC", 0.04), mover("AAA", 0.05), mover("DDD", 0.06), mover("BBB", 0.07)}));
    // One refresh raises one alert, however many symbols are new. The names are sorted
    // alphabetically, not by change or by order in the answer, so three are listed and 5 - 3 = 2
    // remain as "+2".
    ASSERT_EQ(hits.count(), 1);
    EXPECT_EQ(hits[0][0].toString(), QStringLiteral("AAA BBB CCC +2"));
    EXPECT_EQ(hits[0][1].toString(), QStringLiteral("HIT  AAA BBB CCC +2  [Chg% >= 2.0%]"));
}

TEST_F(ScannerWindowTest, ASymbolThatLeftAlertsAgainOnlyFiveMinutesAfterItsLastAlert)
{
    storeScan(R"([{"field":1,"op":0,"value":2}])", true);
    ScannerWindow& scanner = makeWindow();
    QSignalSpy hits(&scanner, &ScannerWindow::scanHit);
    // At 0% the symbol does not meet the 2% condition, at 3% it does. Sending these two bodies in
    // turn makes it leave and come back.
    const QByteArray out = moversBody({mover("AAA", 0.0)});
    const QByteArray in = moversBody({mover("AAA", 0.03)});
    scanner.onMoversFetched(out);
    const int64_t first = nowMs;
    scanner.onMoversFetched(in);
    ASSERT_EQ(hits.count(), 1);

    struct Step {
        int64_t atMs;
        const QByteArray& body;
        int alerts;
    };
    // At 299,999 ms the return is one millisecond too early; at 300,000 ms exactly it alerts, so
    // the limit is inclusive. The silent return in between must not restart the pause, or the last
    // step would stay quiet too.
    const Step steps[] = {
        {first + 1000, out, 1},
        {first + 299'999, in, 1},
        {first + 299'999, out, 1},
        {first + 300'000, in, 2},
    };
    for (const Step& step : steps) {
        nowMs = step.atMs;
        scanner.onMoversFetched(step.body);
        EXPECT_EQ(hits.count(), step.alerts) << "at +" << step.atMs - first << " ms";
    }
}

TEST_F(ScannerWindowTest, MatchesFoundWithAlertsOffOrByEditingRaiseNoAlert)
{
    storeScan(R"([{"field":1,"op":0,"value":2}])", false);
    ScannerWindow& scanner = makeWindow();
    QSignalSpy hits(&scanner, &ScannerWindow::scanHit);
    scanner.onMoversFetched(moversBody({mover("AAA", 0.0)}));
    scanner.onMoversFetched(moversBody({mover("AAA", 0.03), mover("BBB", 0.01)}));
    // Matches are tracked even while alerts are off. That is what keeps the switch below from
    // announcing symbols that met the condition before it was turned on.
    EXPECT_EQ(scanner.matchedSymbols(), QSet<QString>{"AAA"});

    child<QCheckBox>("scannerAlertOnHit")->setChecked(true);
    scanner.onMoversFetched(moversBody({mover("AAA", 0.03), mover("BBB", 0.01)}));
    EXPECT_EQ(hits.count(), 0) << "AAA already matched while alerts were off";

    // Lowering the threshold takes BBB in as an edit, not as a hit.
    window->findChild<QDoubleSpinBox*>(QStringLiteral("scannerConditionValue"))->setValue(0.5);
    // An edit is evaluated at once on the rows already in the table, without waiting for a fetch,
    // and its result becomes the base for the next comparison.
    EXPECT_EQ(scanner.matchedSymbols(), (QSet<QString>{"AAA", "BBB"}));
    scanner.onMoversFetched(moversBody({mover("AAA", 0.03), mover("BBB", 0.01)}));
    EXPECT_EQ(hits.count(), 0);

    // CCC at 2% passes the lowered threshold of 0.5% and is the only symbol not matched before, so
    // it alone is named.
    scanner.onMoversFetched(moversBody({mover("AAA", 0.03), mover("BBB", 0.01), mover("CCC", 0.02)}));
    ASSERT_EQ(hits.count(), 1);
    EXPECT_EQ(hits[0][0].toString(), QStringLiteral("CCC"));
}

TEST_F(ScannerWindowTest, NoConditionsClearTheHitStateAndFilteredRowsDoNotCount)
{
    storeScan(R"([{"field":3,"op":2,"value":0.3}])", true);
    ScannerWindow& scanner = makeWindow();
    scanner.onMoversFetched(moversBody({{{"symbol", "NOG"}, {"change_pct", 0.05}}}));
    // Zero hits still counts as a completed first refresh, so the panel is primed and the next
    // match may alert.
    EXPECT_EQ(scanner.hitText(), QStringLiteral("0 HIT")) << "a row without a gap meets no Gap% condition";
    EXPECT_TRUE(scanner.isPrimed());
    EXPECT_EQ(child<QLabel>("scannerHits")->palette().color(QPalette::WindowText), uiPalette().textMuted);

    scanner.onMoversFetched(moversBody({mover("AAA", 0.05, "Tech"), mover("BBB", 0.05, "Media")}));
    EXPECT_EQ(scanner.matchedSymbols(), (QSet<QString>{"AAA", "BBB"}));
    EXPECT_EQ(child<QLabel>("scannerHits")->palette().color(QPalette::WindowText), uiPalette().accent);
    child<QComboBox>("scannerSector")->setCurrentText(QStringLiteral("Media"));
    // Matches are taken from the rows that pass the filters, so hiding AAA by its sector also
    // removes it from the hits.
    EXPECT_EQ(scanner.matchedSymbols(), QSet<QString>{"BBB"});
    EXPECT_EQ(table()->model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color().alpha(), 38);

    window->findChild<QPushButton*>(QStringLiteral("scannerConditionRemove"))->click();
    // Removing the last condition drops the matches, the primed state and the label together.
    // Keeping the old matches would let a later condition be compared against results it never
    // produced.
    EXPECT_TRUE(scanner.matchedSymbols().isEmpty());
    EXPECT_FALSE(scanner.isPrimed());
    EXPECT_TRUE(scanner.hitText().isEmpty());
    EXPECT_FALSE(table()->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
}

TEST_F(ScannerWindowTest, TheCueFallsBackAndStaysSilentWithAlertAudioOff)
{
    struct Case {
        const char* name;
        QString infoCue;
        bool audio;
        QList<SoundEvent> played;
    };
    QTemporaryDir cues;
    // The cue only has to exist to be chosen. Its four bytes are no playable sound, and the test
    // reads the raised events, not the audio.
    const QString infoCue = cues.filePath(QStringLiteral("alert_info.wav"));
    QFile cueFile(infoCue);
    ASSERT_TRUE(cueFile.open(QIODevice::WriteOnly));
    cueFile.write("RIFF");
    cueFile.close();
    const Case cases[] = {
        {"info cue present", infoCue, true, {SoundEvent::alert_info}},
        {"no info cue", QString(), true, {SoundEvent::alert}},
        {"alert audio off", infoCue, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine::instance().clearRaisedEvents();
        testing_support::TestSettings().setValue(QStringLiteral("audio/event/alert_info/file"), c.infoCue);
        // The engine keeps the settings it has loaded, so a new cue path takes effect only after a
        // reload.
        SoundEngine::instance().reloadSettings();
        testing_support::TestSettings().setValue(QStringLiteral("prefs/alert_audio"), c.audio);
        toasts.clear();
        storeScan(R"([{"field":1,"op":0,"value":2}])", true);
        ScannerWindow& scanner = makeWindow();
        QSignalSpy hits(&scanner, &ScannerWindow::scanHit);
        scanner.onMoversFetched(moversBody({mover("ZZZ", 0.0)}));
        scanner.onMoversFetched(moversBody({mover("AAA", 0.03)}));
        // Switching alert audio off silences the cue alone. The signal and the toast checked next
        // still come once in every case.
        EXPECT_EQ(SoundEngine::instance().raisedEvents(), c.played);
        EXPECT_EQ(hits.count(), 1);
        EXPECT_EQ(toasts.size(), 1);
    }
}

} // namespace
} // namespace veltrane
