// Fills on their way to the record: the session film, the journal with its fee, the
// background notification, the black box of a closing trip and the "fills" feed.
#include "shell/FillsFeed.h"

#include "charts/ChartCanvasV3.h"
#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "localfeed/FillProvenance.h"
#include "localfeed/LocalDataServer.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "services/WinShell.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellContextState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellChartHelpers.h"
#include "ui/PaintPacer.h"
#include "ui/UiPrefs.h"

#include "ChildTestProcess.h"
#include "RecordedSession.h"
#include "ShellTestSupport.h"
#include "ui/Translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

// The frame the chart last put on screen, as its raster surface holds it.
QImage fillPathShownFrame(const ChartCanvasV3& chart)
{
    // The tests below rely on a null image here meaning that no frame can be taken: the chart is
    // hidden, or it has been resized and not painted at the new size yet.
    return chart.parts().rasterSurface.presentedFrame(chart.parts().gpu.active(), chart.isVisible(), chart.size());
}

constexpr int64_t kFillsDayStartMs = 1'709'679'600'000;  // 2024-03-05 18:00 New York

// The quantity keeps its sign, so a sale is written as a negative number. Fee, fee source, intent
// price and order id stay at their defaults, which the feed has to report as unknown or leave out.
JournalFill fillsFeedFill(int64_t ms, int qty, double price)
{
    JournalFill fill;
    fill.unixMs = ms;
    fill.qty = qty;
    fill.price = price;
    return fill;
}

JournalTrade fillsFeedTrip(int64_t id, const char* account, QList<JournalFill> entries, QList<JournalFill> exits = {})
{
    JournalTrade trip;
    trip.id = id;
    trip.account = QLatin1String(account);
    trip.symbol = QStringLiteral("ESZ5");
    trip.multiplier = 50.0;
    trip.entryFills = std::move(entries);
    trip.exitFills = std::move(exits);
    // Read from the trip's own list, since the exits argument has been moved from by now. A trip
    // without exits keeps 0, and the last exit must be the latest one for the time to be right.
    trip.closeMs = trip.exitFills.isEmpty() ? 0 : trip.exitFills.last().unixMs;
    return trip;
}

TEST(FillProvenanceTest, WordsTheSourceOfAFill)
{
    // Upper and lower case make no difference, and a known source decides before the account does:
    // LIVE with csv is imported, not live. The account SIMPLE is not taken for SIM but falls back
    // to paper, as an empty account does. Paper counts as simulated too, so the flag is wider than
    // the word.
    const struct {
        const char* account;
        const char* source;
        const char* word;
        bool simulated;
    } cases[] = {
        {"PAPER", "sim_theo", "simulated", true}, {"sim", "", "simulated", true}, {"LIVE", "csv", "imported", false},
        {"live", "", "live", false},              {"PAPER", "", "paper", true},   {"", "", "paper", true},
        {"SIMPLE", "", "paper", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fillProvenanceWord(QLatin1String(c.account), QLatin1String(c.source)), QLatin1String(c.word))
            << c.account << "/" << c.source;
        EXPECT_EQ(isSimulatedFill(QLatin1String(c.account), QLatin1String(c.source)), c.simulated) << c.account;
    }
}

TEST(FillsFeedTest, AnEmptyDayIsAvailableWithTheThreeFixedNotes)
{
    const LocalFeedResult result = buildFillsFeed({}, kFillsDayStartMs);
    // A day without fills is an answer, not a failure, so the feed stays available and gives no
    // reason.
    EXPECT_TRUE(result.available);
    EXPECT_TRUE(result.reason.isEmpty());
    EXPECT_EQ(result.data.toArray().size(), 0);
    // toArray() also returns an empty array for a value that is not an array, so the size alone
    // would not show that the feed sent one.
    EXPECT_TRUE(result.data.isArray());
    EXPECT_EQ(result.count, 0);
    // With no fill to date the answer by, the time stays 0 and its basis stays empty.
    EXPECT_EQ(result.asOfMs, 0);
    EXPECT_TRUE(result.asOfBasis.isEmpty());
    EXPECT_EQ(result.excluded,
              (QStringList{QStringLiteral("Vir Ado drill fills (account \"SIM\")."),
                           QStringLiteral("Synthetic option legs (fill source \"SIM_THEO\") — simulation, not fills."),
                           QStringLiteral("Any fill before this trade day started (windowStartMs 1709679600000).")}));
}

TEST(FillsFeedTest, KeepsTheDaysFillsOldestFirstFromTheStartOn)
{
    // The trips come newest first and their fills must come out in time order across trips: the
    // start itself, then +200 from the exit, then +300 from the open trip. The start is inclusive,
    // so the fill at -1 is dropped although its trip has others inside the day.
    const QList<JournalTrade> trips = {
        fillsFeedTrip(7, "PAPER", {fillsFeedFill(kFillsDayStartMs + 300, 1, 5001.0)}),  // open, returned first
        fillsFeedTrip(5, "LIVE", {fillsFeedFill(kFillsDayStartMs - 1, 2, 5000.0), fillsFeedFill(kFillsDayStartMs, 1, 5000.5)},
                 {fillsFeedFill(kFillsDayStartMs + 200, -3, 5002.25)}),
    };
    const LocalFeedResult result = buildFillsFeed(trips, kFillsDayStartMs);
    const QJsonArray data = result.data.toArray();
    ASSERT_EQ(data.size(), 3) << "the fill a millisecond before the start is left out";
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(data[0].toObject().value(QStringLiteral("unixMs")).toInteger(), kFillsDayStartMs);
    EXPECT_EQ(data[1].toObject().value(QStringLiteral("leg")).toString(), QStringLiteral("exit"));
    EXPECT_EQ(data[1].toObject().value(QStringLiteral("side")).toString(), QStringLiteral("sell"));
    // The journal's -3 is split into the side "sell" and a quantity without a sign.
    EXPECT_EQ(data[1].toObject().value(QStringLiteral("qty")).toInt(), 3);
    EXPECT_FALSE(data[1].toObject().value(QStringLiteral("tripOpen")).toBool());
    EXPECT_TRUE(data[2].toObject().value(QStringLiteral("tripOpen")).toBool());
    // The answer is dated by its newest fill, which here belongs to the trip that was passed in
    // first.
    EXPECT_EQ(result.asOfMs, kFillsDayStartMs + 300);
    EXPECT_TRUE(result.asOfBasis.startsWith(QStringLiteral("The most recent fill in the window.")));
    EXPECT_EQ(result.excluded.size(), 3);
}

TEST(FillsFeedTest, ARecordCarriesItsProvenanceFeeAndOptionalFields)
{
    JournalFill reported = fillsFeedFill(kFillsDayStartMs + 10, 2, 5000.25);
    reported.fee = 1.25;
    reported.feeSource = int32_t(FeeSource::Reported);
    reported.intentPrice = 5000.0;
    reported.orderId = QStringLiteral("veltrane-000042");
    const JournalTrade trip = fillsFeedTrip(9, "LIVE", {reported});
    const QJsonObject record = fillFeedRecord(trip, reported, false);
    // The whole object is compared, so an added, missing or renamed member fails the test. An
    // empty source is sent as JSON null, not as an empty string, and the trip counts as open
    // because it has no exit.
    const QJsonObject expected{
        {"tradeId", 9},          {"symbol", "ESZ5"},        {"account", "LIVE"},     {"source", QJsonValue()},
        {"provenance", "live"},  {"simulated", false},      {"leg", "entry"},        {"side", "buy"},
        {"qty", 2},              {"price", 5000.25},        {"multiplier", 50.0},    {"unixMs", qint64(kFillsDayStartMs + 10)},
        {"fee", 1.25},           {"feeBasis", "reported"},  {"intentPrice", 5000.0}, {"orderId", "veltrane-000042"},
        {"tripOpen", true},
    };
    EXPECT_EQ(record, expected);

    const JournalFill bare = fillsFeedFill(kFillsDayStartMs + 20, 1, 5001.0);
    const QJsonObject paper = fillFeedRecord(fillsFeedTrip(10, "PAPER", {bare}), bare, false);
    // An unknown fee must be null: a 0 would read as a fill that cost nothing. The intent price
    // and order id are treated otherwise and are left out of the record altogether.
    EXPECT_TRUE(paper.value(QStringLiteral("fee")).isNull()) << "no fee is known";
    EXPECT_EQ(paper.value(QStringLiteral("feeBasis")).toString(), QStringLiteral("unknown"));
    EXPECT_EQ(paper.value(QStringLiteral("provenance")).toString(), QStringLiteral("paper"));
    EXPECT_FALSE(paper.contains(QStringLiteral("intentPrice")));
    EXPECT_FALSE(paper.contains(QStringLiteral("orderId")));
}

TEST(FillsFeedTest, ABusyDayKeepsTheNewestThousandAndSaysSo)
{
    QList<JournalFill> fills;
    // Index 0 is stamped start + 1001 and index 1000 is stamped start + 1. With a cap of 1000 the
    // one to go is start + 1, so the answer runs from start + 2 to start + 1001. Feeding them
    // newest first shows that the cap goes by time and not by position.
    for (int i = 0; i < 1001; ++i)
        fills.append(fillsFeedFill(kFillsDayStartMs + 1001 - i, 1, 5000.0 + i * 0.25));  // newest first
    const LocalFeedResult result = buildFillsFeed({fillsFeedTrip(3, "PAPER", fills)}, kFillsDayStartMs);
    const QJsonArray data = result.data.toArray();
    ASSERT_EQ(data.size(), 1000);
    EXPECT_EQ(result.count, 1000);
    EXPECT_EQ(data.first().toObject().value(QStringLiteral("unixMs")).toInteger(), kFillsDayStartMs + 2)
        << "the oldest fill is the one left out";
    EXPECT_EQ(data.last().toObject().value(QStringLiteral("unixMs")).toInteger(), kFillsDayStartMs + 1001);
    // The note about the cap is added after the three fixed ones, and only when something was cut
    // off.
    ASSERT_EQ(result.excluded.size(), 4);
    EXPECT_EQ(result.excluded[3], QStringLiteral("This day ran past my cap: only the newest 1000 fills are here."));
}

// Sends fills through the shell's own entry point, showFillToast, and looks at what comes out at
// the far ends: the journal, the session film, the notifications and the black box files. The
// store and WinShell are singletons that outlive a test, so SetUp empties or hooks them and
// TearDown undoes that.
class FillPathTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // The journal and the recording are emptied before a test's first fill, since the tests
        // count trades and compare the film's lines exactly.
        TradeStore::instance().clearTradesForTests();
        TradeStore::instance().resetLastClosed();
        testing_support::restartTestRecording();
        // The shell and the notification service each ask for themselves whether the window is in
        // the background. Both probes read the same member, so the two cannot disagree within a
        // test.
        shell->orderState->inBackgroundProbe = [this] { return background; };
        WinShell::instance().setBackgroundProbe([this] { return background; });
        WinShell::instance().setToastSender(
            [this](const QString& title, const QString& body, int, const WinShell::ToastRefused&) {
                // Kept as "title | body", the form the expected texts in the tables have.
                // Returning true reports the toast as taken.
                notifications.append(title + QStringLiteral(" | ") + body);
                return true;
            });
    }
    void TearDown() override
    {
        // The shell holds only a plain pointer to this chart, so it is cleared before the chart is
        // destroyed; the other way round the shell would be left pointing at freed memory.
        if (mainChart) {
            shell->chartCanvas = nullptr;
            mainChart.reset();
        }
        // These callbacks capture this fixture, while the service lives on after it. They have to
        // be removed before the fixture is gone, or a later notification would call into a dead
        // object.
        WinShell::instance().setToastSender({});
        WinShell::instance().setBackgroundProbe({});
        // Puts the trade day back on the real clock after the test that fixes it.
        setTradeDayClock({});
        TradeStore::instance().clearTradesForTests();
        SkippedStartupShellFixture::TearDown();
    }

    // The main chart in a window of its own, shown as the desk's is, with a frame on screen
    // and a trip opened while it shows.
    ChartCanvasV3& shownMainChartWithATripOpen()
    {
        // Wired before the first fill, because the capture that follows a close is started from
        // the journal's side. The tests that wait for a capture without calling it themselves need
        // this step first.
        wireJournalStore(shell.get());
        mainChart = std::make_unique<ChartCanvasV3>();
        shell->chartCanvas = mainChart.get();
        mainChart->resize(320, 200);
        mainChart->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(mainChart.get()));
        fill("ESZ5", true, 1, 5000.0, "PAPER");
        // grab() renders the widget before it returns, so a frame exists when the caller reads it,
        // and it was drawn with the trip already open.
        mainChart->grab();
        return *mainChart;
    }

    // The same chart drawn once and then hidden: it shows no frame to take.
    ChartCanvasV3& hiddenMainChartWithATripOpen()
    {
        // It has to be shown first: hiding it afterwards gives a chart that has been drawn before
        // but presents nothing now, which differs from one that was never drawn.
        ChartCanvasV3& chart = shownMainChartWithATripOpen();
        chart.hide();
        return chart;
    }

    void fill(const char* symbol, bool buy, int qty, double price, const char* account, double fee = 0.0,
              bool feeReported = false)
    {
        // The zero and the empty string stand for an intent price and an order id that were not
        // given. Settling afterwards lets a test query the journal on its next line; without it
        // the fill could still be on its way to the writer.
        shell->showFillToast(QLatin1String(symbol), buy, qty, price, fee, QString(), 0.0, QLatin1String(account),
                             feeReported);
        // Told in turn: the journal's commit, then the live book's save.
        settleLiveFills(shell.get());
    }

    // A round trip on the account, opened and closed through the fill path.
    int64_t closeRoundTrip(const char* account)
    {
        fill("ESZ5", true, 1, 5000.0, account);
        fill("ESZ5", false, 1, 5001.0, account);
        // Returns 0 when the fills closed nothing, so callers check for an id above 0 before they
        // use it. The closed list is in order of closing, with the newest at the end.
        const QList<JournalTrade>& closed = TradeStore::instance().closedTrades();
        return closed.isEmpty() ? 0 : closed.last().id;
    }

    static JournalTrade stored(int64_t id)
    {
        JournalTrade trade;
        // The lookup's result is dropped, so a miss is not told apart from a trade whose context
        // has not been stored yet. Callers that care about the difference check the id separately.
        TradeStore::instance().tradeById(id, trade);
        return trade;
    }

    static QJsonObject contextOf(int64_t id)
    {
        // A context that is still empty parses to an empty object, so wait for the capture before
        // reading members from it.
        return QJsonDocument::fromJson(stored(id).contextJson.toUtf8()).object();
    }

    // The chart's image is written on a worker; the trip's context arrives with it.
    static bool waitForCapture(int64_t id)
    {
        // The wait runs the event loop, which the capture needs in order to finish: its results
        // come back to the GUI thread as events. A plain sleep here would block the very thing it
        // waits for.
        return QTest::qWaitFor([id] { return !stored(id).contextJson.isEmpty(); }, 10000);
    }

    static QString imagePath(int64_t id)
    {
        // Must match the name the capture writes, since tests compare this path with the trade's
        // stored screenshots as well as opening it.
        return TradeStore::blackboxDir() + QStringLiteral("/trade_%1.png").arg(id);
    }

    static QStringList recordedDetails()
    {
        QStringList details;
        for (const SessionEvent& event : testing_support::recordedEvents())
            details << event.detail;
        return details;
    }

    // The probes read this when they are called, so a test can change it between two fills without
    // hooking anything again.
    bool background = false;
    QStringList notifications;
    std::unique_ptr<ChartCanvasV3> mainChart;
};

TEST_F(FillPathTest, BackgroundFillsNotifyWithTheirBooksTitle)
{
    // Hiding the labels removes only the word "Paper" from the title, and a live fill has no such
    // word in either case. An empty text means that no notification may come, which the foreground
    // row expects.
    const struct {
        const char* name;
        bool background;
        bool hideLabels;
        const char* account;
        const char* notification;  // "" for none
    } cases[] = {
        {"paper while minimised", true, false, "PAPER", "Paper fill | BUY 2 ESZ5 @ 5000.25"},
        {"paper with the labels hidden", true, true, "PAPER", "Fill | BUY 2 ESZ5 @ 5000.25"},
        {"live", true, false, "LIVE", "Fill | BUY 2 ESZ5 @ 5000.25"},
        {"paper in the foreground", false, false, "PAPER", ""},
    };
    for (const auto& c : cases) {
        notifications.clear();
        background = c.background;
        setHideTradeModeLabels(c.hideLabels);
        fill("ESZ5", true, 2, 5000.25, c.account);
        EXPECT_EQ(notifications, *c.notification ? QStringList{QLatin1String(c.notification)} : QStringList{})
            << c.name;
    }
    // The setting is not part of the fixture and TearDown does not reset it, so the test puts it
    // back itself.
    setHideTradeModeLabels(false);
}

TEST_F(FillPathTest, ABackgroundFillIsToldInTheLanguageShown)
{
    // A guard, not a last line, so that English returns however the test ends; other tests compare
    // English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Only the title and the side are translated. Symbol, quantity and price read the same in the
    // three languages, with two decimals and a point, so 5001.0 is told as 5001.00.
    const struct {
        const char* language;
        const char* paper;
        const char* live;
    } cases[] = {
        {"de", "Demo-Ausführung | KAUF 2 ESZ5 @ 5000.25", "Ausführung | VERKAUF 1 ESZ5 @ 5001.00"},
        {"ja", "ペーパー約定 | 買い 2 ESZ5 @ 5000.25", "約定 | 売り 1 ESZ5 @ 5001.00"},
        {"ar", "تنفيذ تجريبي | شراء 2 ESZ5 @ 5000.25", "تنفيذ | بيع 1 ESZ5 @ 5001.00"},
    };
    background = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        notifications.clear();
        fill("ESZ5", true, 2, 5000.25, "PAPER");
        fill("ESZ5", false, 1, 5001.0, "LIVE");
        EXPECT_EQ(notifications, (QStringList{QString::fromUtf8(c.paper), QString::fromUtf8(c.live)}));
    }
}

TEST_F(FillPathTest, FeesAreJournaledWithTheirBasis)
{
    // A fee reported as -1.25 is journaled as a cost of 1.25. The second fill gives no fee and
    // does not claim one was reported, so its 0.0 must be marked None: the basis is what separates
    // an unknown fee from a real zero.
    fill("ESZ5", true, 1, 5000.0, "LIVE", -1.25, true);
    fill("NQH6", true, 1, 18000.0, "PAPER");
    TradeFilter filter;
    // Both fills land in the same journal, so the symbol is what tells the two trades apart.
    filter.symbol = QStringLiteral("ESZ5");
    const QList<JournalTrade> live = TradeStore::instance().trades(filter);
    ASSERT_EQ(live.size(), 1);
    EXPECT_DOUBLE_EQ(live.first().entryFills.first().fee, 1.25);
    EXPECT_EQ(live.first().entryFills.first().feeSource, int32_t(FeeSource::Reported));
    filter.symbol = QStringLiteral("NQH6");
    const QList<JournalTrade> paper = TradeStore::instance().trades(filter);
    ASSERT_EQ(paper.size(), 1);
    EXPECT_DOUBLE_EQ(paper.first().entryFills.first().fee, 0.0);
    EXPECT_EQ(paper.first().entryFills.first().feeSource, int32_t(FeeSource::None));
}

TEST_F(FillPathTest, TheFilmKeepsExactPricesAndSkipsDrills)
{
    fill("ESZ5", true, 2, 5000.25, "PAPER");
    fill("ESZ5", false, 1, 5000.0, "LIVE");
    fill("ESZ5", true, 1, 4999.75, "SIM");
    fill("ESZ5", true, 1, 4999.75, "sim-drill");
    // The film writes a price with as many decimals as it needs, so 5000.0 becomes 5000, unlike
    // the notifications with their fixed two. Accounts that start with SIM in either case are
    // drills and leave no line.
    EXPECT_EQ(recordedDetails(), (QStringList{"BUY 2 @ 5000.25", "SELL 1 @ 5000"}));
    TradeFilter drills;
    drills.account = QStringLiteral("SIM");
    // The filter takes the account as a whole name, so the fill of sim-drill is not counted here.
    EXPECT_EQ(TradeStore::instance().trades(drills).size(), 1) << "drill fills are still journaled";
}

TEST_F(FillPathTest, UnreadableFillsRecordNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    // One reason per row for refusing a fill: a quantity of zero or below, a price of zero, below
    // zero, NaN or infinite, and an empty symbol. The other values of the row are good, so the
    // refusal can only come from that one.
    const struct {
        const char* symbol;
        int qty;
        double price;
    } cases[] = {{"ES", 0, 5000.0}, {"ES", -1, 5000.0}, {"ES", 1, 0.0},  {"ES", 1, -5.0},
                 {"ES", 1, std::nan("")}, {"ES", 1, inf},   {"", 1, 5000.0}};
    // With the window in the background a good fill would notify, so an empty list shows that the
    // fill was refused and not merely kept quiet. The live account does the same for the live book
    // checked at the end.
    background = true;
    for (const auto& c : cases)
        fill(c.symbol, true, c.qty, c.price, "LIVE");
    EXPECT_TRUE(TradeStore::instance().trades(TradeFilter{}).isEmpty());
    EXPECT_TRUE(recordedDetails().isEmpty());
    EXPECT_TRUE(notifications.isEmpty());
    EXPECT_TRUE(shell->liveFillBook.isEmpty());
}

TEST_F(FillPathTest, AClosedPaperTripKeepsItsChartImageAndContext)
{
    wireJournalStore(shell.get());
    shell->onAddChartCanvasV3Panel();
    ASSERT_NE(shell->chartCanvas, nullptr);
    // A size of its own, so that the picture's size can be compared with the chart's later.
    shell->chartCanvas->resize(320, 200);
    fill("ESZ5", true, 1, 5000.0, "PAPER");
    const int64_t openId = TradeStore::instance().trades(TradeFilter{}).first().id;
    // The entry text has to be in place before the closing fill, as the close is what hands it
    // over to the black box. The regime given here is also what the journal's gamma sign is
    // checked against at the end.
    TradeStore::instance().setOpenTripEntryJson(
        openId, QStringLiteral(R"({"entryPx":5000,"gamma":{"regime":"positive","wallDistPts":4.5}})"));
    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    ASSERT_GT(id, 0);
    // No event has been processed since the fill returned, so a context that is already there
    // would have been made inside the fill itself.
    EXPECT_TRUE(stored(id).contextJson.isEmpty()) << "encoded and written off the GUI thread";
    ASSERT_TRUE(waitForCapture(id));

    const JournalTrade trade = stored(id);
    ASSERT_EQ(trade.screenshots, QStringList{imagePath(id)});
    const QImage image(imagePath(id));
    ASSERT_FALSE(image.isNull()) << "a PNG that reads back";
    EXPECT_EQ(image.size(), shell->chartCanvas->size()) << "the chart's whole area";
    const QJsonObject context = contextOf(id);
    // The entry text is not copied in as a string but nested as an object, so its members can be
    // read under "entry".
    EXPECT_EQ(context.value(QStringLiteral("v")).toInt(), 2);
    EXPECT_EQ(context.value(QStringLiteral("entry")).toObject().value(QStringLiteral("entryPx")).toDouble(), 5000.0);
    EXPECT_EQ(trade.gammaSign, 1) << "the journal read the gamma regime at entry";
    // The store remembers the last closed id only until the capture has picked it up. Were it left
    // standing, a later hand-over could take this trade for a new close.
    EXPECT_EQ(TradeStore::instance().lastClosedId(), 0) << "the hand-over is read once";
}

TEST_F(FillPathTest, AChartOnScreenGivesTheFrameItShowsWithoutDrawingAgain)
{
    ChartCanvasV3& chart = shownMainChartWithATripOpen();
    const QImage shown = fillPathShownFrame(chart);
    ASSERT_FALSE(shown.isNull());
    // The chart counts its paints, so comparing the count before and after the close shows whether
    // a picture cost a drawing.
    const uint64_t paints = chart.perf.paints;

    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    // Taken at the close; the window's own paints may come while the file is written.
    EXPECT_EQ(chart.perf.paints, paints);
    ASSERT_TRUE(waitForCapture(id));
    const QImage image(imagePath(id));
    // Both images are brought to one pixel format first: reading a PNG back may give another
    // format than the surface uses, and the comparison is meant for the pixels alone.
    EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB32) == shown.convertToFormat(QImage::Format_RGB32));
}

// A chart hidden since its last frame shows none: that frame is the chart as it was, so
// the picture of this close is drawn afresh.
TEST_F(FillPathTest, AChartHiddenAfterItsLastFrameIsDrawnAfreshForThePicture)
{
    ChartCanvasV3& chart = shownMainChartWithATripOpen();
    chart.hide();
    // The surface may still hold the pixels, but a hidden chart does not present them. Taking them
    // would file a picture from before this close.
    EXPECT_TRUE(fillPathShownFrame(chart).isNull());
    const uint64_t paints = chart.perf.paints;

    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    ASSERT_TRUE(waitForCapture(id));
    // Exactly one more paint: none would mean the old frame was used, and two would mean the chart
    // was drawn for more than the picture.
    EXPECT_EQ(chart.perf.paints, paints + 1) << "drawn for the picture, not the frame from before it was hidden";
    EXPECT_EQ(QImage(imagePath(id)).size(), QSize(320, 200));
}

// Between a resize and its next paint nothing of the new size is on screen: the close
// waits for that paint instead of drawing the chart for the picture.
TEST_F(FillPathTest, AChartInTheMiddleOfAResizeGivesItsNextFrameWithoutDrawingForThePicture)
{
    ChartCanvasV3& chart = shownMainChartWithATripOpen();
    ASSERT_FALSE(fillPathShownFrame(chart).isNull());
    // This is the state that makes waiting worthwhile: no frame of the current size exists, but
    // the chart is visible and will present one at its next paint. A hidden chart fails this check
    // and has to be drawn instead.
    ASSERT_TRUE(ChartRasterSurface::presentsFrames(chart.parts().gpu.active(), chart.isVisible(), chart.size()));
    chart.resize(360, 220);
    ASSERT_TRUE(fillPathShownFrame(chart).isNull());
    const uint64_t paints = chart.perf.paints;

    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    EXPECT_EQ(chart.perf.paints, paints) << "the chart was drawn for the picture on the GUI thread";
    ASSERT_TRUE(waitForCapture(id));
    const QImage image(imagePath(id));
    // The new size shows which frame was taken, as the one held at the close was still 320 by 200.
    EXPECT_EQ(image.size(), QSize(360, 220)) << "the chart's own next frame";
    EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB32)
                == fillPathShownFrame(chart).convertToFormat(QImage::Format_RGB32));

    // Hidden before its next paint, it shows nothing more: it is drawn after the wait.
    fill("ESZ5", true, 1, 5000.0, "PAPER");
    // A third size, so that a picture of 360 by 220 would give away a frame left over from the
    // first half of the test.
    chart.resize(300, 240);
    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t second = TradeStore::instance().closedTrades().last().id;
    // Hidden after the close has begun to wait but before any paint. The capture must notice that
    // no frame will come and draw the chart itself, or the trade would stay without its context.
    chart.hide();
    ASSERT_TRUE(waitForCapture(second));
    EXPECT_EQ(QImage(imagePath(second)).size(), QSize(300, 240));
}

// A hidden chart shows no frame to take: it is drawn for the picture after the close
// returns, so the fill that closed the trip does not carry a whole chart's drawing.
TEST_F(FillPathTest, AHiddenChartIsDrawnForThePictureAfterTheCloseNotInsideIt)
{
    ChartCanvasV3& chart = hiddenMainChartWithATripOpen();
    // Resized while hidden, so the layers of the last drawing do not fit and the main layer has to
    // be made again. Without this the check on the pool below would have nothing to see.
    chart.resize(340, 210);
    ASSERT_TRUE(fillPathShownFrame(chart).isNull());
    // No frame is to be expected from this chart, so the capture goes straight to a drawing of its
    // own and does not wait for a paint.
    ASSERT_FALSE(ChartRasterSurface::presentsFrames(chart.parts().gpu.active(), chart.isVisible(), chart.size()));
    const uint64_t paints = chart.perf.paints;
    // The generation rises when a layer is handed to the pool, so it tells the making of the layer
    // apart from the paint, which the other counter shows.
    const uint64_t poolJobs = chart.parts().layerPictures.raster.generation();

    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    EXPECT_EQ(chart.perf.paints, paints) << "the chart was drawn inside the close";
    ASSERT_TRUE(waitForCapture(id));
    EXPECT_EQ(chart.perf.paints, paints + 1) << "drawn once, for the picture";
    EXPECT_GT(chart.parts().layerPictures.raster.generation(), poolJobs) << "its main layer was made on the pool";
    EXPECT_EQ(QImage(imagePath(id)).size(), QSize(340, 210));
}

// The recording of a hidden chart's layers for the picture and the drawing after it are each
// painting on the GUI thread: the recording waits for a window of the paint budget the charts
// have not filled, and the drawing for one its recording left room in.
TEST_F(FillPathTest, AHiddenChartsRecordingAndDrawingForThePictureEachWaitForRoomInThePaintBudget)
{
    ChartCanvasV3& chart = hiddenMainChartWithATripOpen();
    // A size it has not been drawn at: its main layer is recorded and made on the pool.
    chart.resize(340, 210);
    // The recording is expected to cost the whole budget of a window, so it fits only into one
    // nobody has used, and it leaves that window full behind it. The drawing is made cheap at 1
    // ms; if it waits as well, the reason is the full window and not its own cost.
    chart.perf.expectedRecordingFrameMs = PaintPacer::kBudgetMs;
    chart.perf.recordingFrameSpreadMs = 0;
    chart.perf.expectedFullRenderMs = 1.0;
    PaintPacer& pacer = PaintPacer::instance();
    int64_t nowUs = 10'000'000;
    // Time moves only when the test adds to nowUs, so a slow machine cannot open a new window by
    // itself. The clock reads a local variable, and the guard below is declared after that
    // variable so that it is run first and the pacer never reads a dead one.
    pacer.setClock([&nowUs] { return nowUs; });
    const auto monotonicAgain = qScopeGuard([&pacer] { pacer.setClock({}); });
    QObject fullWindow;
    // Another claimant takes the whole budget and reports that it has painted. From here on the
    // current window is full for whoever comes next.
    ASSERT_TRUE(pacer.claim(&fullWindow, PaintPacer::kBudgetMs, [] {}));
    pacer.painted(&fullWindow);
    const uint64_t paints = chart.perf.paints;
    const uint64_t poolJobs = chart.parts().layerPictures.raster.generation();

    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return pacer.waitingCount() > 0; }, 5000)) << "the recording never waited";
    // Gives a recording that ignores the budget its chance to run, so that the unchanged count on
    // the next line means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.parts().layerPictures.raster.generation(), poolJobs)
        << "recorded in a window the charts had filled";

    nowUs += PaintPacer::kWindowUs;
    // serveQueue runs the waiting claim at once, so the recording can be checked on the next line
    // without another wait.
    pacer.serveQueue();
    EXPECT_GT(chart.parts().layerPictures.raster.generation(), poolJobs) << "recorded at the next window";
    // The queue was emptied by serving it, so a new entry is the drawing, which asks for its turn
    // once the pool has finished the layer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pacer.waitingCount() > 0; }, 5000)) << "the drawing never waited";
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.perf.paints, paints) << "drawn in the window its recording had filled";

    // Two steps of the clock, one for the recording and one for the drawing. A single window for
    // both would hold the GUI thread for the sum of the two.
    nowUs += PaintPacer::kWindowUs;
    pacer.serveQueue();
    EXPECT_EQ(chart.perf.paints, paints + 1) << "drawn at the window after";
    ASSERT_TRUE(waitForCapture(id));
    EXPECT_EQ(QImage(imagePath(id)).size(), QSize(340, 210));
}

// A hidden chart whose main layer is still good records what changed and is drawn at once,
// but not in the same turn: the recording and the drawing each hold the GUI thread, and a
// timer of the loop (a tick of the stall probe) is served between them.
TEST_F(FillPathTest, AHiddenChartRecordsItsLayersAndIsDrawnInTurnsOfTheirOwn)
{
    ChartCanvasV3& chart = hiddenMainChartWithATripOpen();
    bool layerMade = false;
    // Makes the main layer before the trip closes, so that the close finds it still good and needs
    // no pool. The flag is set by a callback, and the wait below keeps this local alive until
    // then.
    chart.prepareOffscreenDraw([&layerMade] { layerMade = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return layerMade; }, 5000));
    // Lets what the preparation left behind run off before the counters are read, so that later
    // changes belong to the close alone.
    QCoreApplication::processEvents();
    const uint64_t paints = chart.perf.paints;
    const uint64_t poolJobs = chart.parts().layerPictures.raster.generation();

    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    // Delivers posted events only and does not serve timers. That makes one turn of posted work
    // visible by itself, which a full pass through the event loop would hide.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(chart.parts().layerPictures.raster.generation(), poolJobs) << "the main layer went to the pool again";
    EXPECT_EQ(chart.perf.paints, paints) << "drawn in the turn that recorded its layers";
    // Posted calls of the next round still come before the loop's timers in its turn.
    QCoreApplication::sendPostedEvents();
    // If the drawing were a second posted call it would have run by now, one round later but still
    // before any timer. The count staying put shows that it waits for the loop itself.
    EXPECT_EQ(chart.perf.paints, paints) << "drawn by a posted call, ahead of the loop's timers";
    // This wait runs the whole loop, timers included, and only now does the drawing take place.
    ASSERT_TRUE(waitForCapture(id));
    EXPECT_EQ(chart.perf.paints, paints + 1);
}

TEST_F(FillPathTest, WithoutAChartTheContextIsStoredWithNoImage)
{
    wireJournalStore(shell.get());
    const int64_t id = closeRoundTrip("LIVE");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitForCapture(id));
    EXPECT_TRUE(stored(id).screenshots.isEmpty());
    EXPECT_EQ(contextOf(id).value(QStringLiteral("v")).toInt(), 2);
    // A missing chart costs only the picture. The entry is made when the trip opens and is filed
    // without a chart as well.
    EXPECT_TRUE(contextOf(id).value(QStringLiteral("entry")).isObject()) << "the picture taken at the open is kept";
    EXPECT_FALSE(QFileInfo::exists(imagePath(id)));
}

TEST_F(FillPathTest, AnEntryTextThatIsNoObjectIsStoredAsAnEmptyEntry)
{
    wireJournalStore(shell.get());
    fill("ESZ5", true, 1, 5000.0, "PAPER");
    // The text is broken in two ways: the array is not closed, and even a closed one would be no
    // object. Either way the black box must still be stored, with its entry in the usual form.
    TradeStore::instance().setOpenTripEntryJson(TradeStore::instance().trades(TradeFilter{}).first().id,
                                                QStringLiteral("[1, 2"));
    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    ASSERT_TRUE(waitForCapture(id));
    const QJsonValue entry = contextOf(id).value(QStringLiteral("entry"));
    // toObject() gives an empty object for other kinds of value too, so the kind is checked before
    // the emptiness.
    EXPECT_TRUE(entry.isObject());
    EXPECT_TRUE(entry.toObject().isEmpty());
}

TEST_F(FillPathTest, DrillsReplaysAndUnknownIdsGetNoBlackBox)
{
    // A chart is there to take a picture of, so a missing file comes from the account and not from
    // the lack of a chart.
    shell->onAddChartCanvasV3Panel();
    // A replay account is known by its ending, in upper or lower case, so both X-REPLAY and the
    // bare word are turned away.
    for (const char* account : {"SIM", "X-REPLAY", "replay"}) {
        fill("ESZ5", true, 1, 5000.0, account);
        fill("ESZ5", false, 1, 5001.0, account);
        const int64_t id = TradeStore::instance().closedTrades().last().id;
        // Called by hand because this test does not wire the journal's store. The refusal
        // therefore has to sit in the capture itself and not in whoever starts it.
        shell->captureBlackBox(id);
        EXPECT_TRUE(stored(id).contextJson.isEmpty()) << account;
        EXPECT_FALSE(QFileInfo::exists(imagePath(id))) << account;
    }
    // Zero is the store's value for no closed trade, and the second id belongs to no trade;
    // neither may leave a file behind.
    shell->captureBlackBox(0);
    shell->captureBlackBox(987654);
    EXPECT_FALSE(QFileInfo::exists(imagePath(987654)));
}

TEST_F(FillPathTest, AnImageThatCannotBeWrittenIsLoggedAndTheContextStillKept)
{
    wireJournalStore(shell.get());
    shell->onAddChartCanvasV3Panel();
    // A file where the folder should be.
    QDir().mkpath(QFileInfo(TradeStore::blackboxDir()).absolutePath());
    QFile blocker(TradeStore::blackboxDir());
    // Opening it for writing creates an empty file under the folder's name, so the capture can
    // neither make the folder nor write into it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int64_t id = closeRoundTrip("PAPER");
    ASSERT_GT(id, 0);
    ASSERT_TRUE(waitForCapture(id));
    // No path is filed for a picture that was not written, so the trade does not point at a
    // missing file.
    EXPECT_TRUE(stored(id).screenshots.isEmpty());
    EXPECT_EQ(contextOf(id).value(QStringLiteral("v")).toInt(), 2);
    EXPECT_TRUE(logged("black box: cannot make the folder"));
}

// The levels of the traded and the chart's symbol, each symbol's as the store lists them.
void storeBlackBoxLevels(const QString& chartSymbol)
{
    // Stores three levels: two for ESZ5, one with a note and one a zone with a second price, and
    // one for the given symbol. A context of an ESZ5 trade counts 3 when the chart shows that
    // symbol and 2 when it does not. The assertions leave only this helper and not the test that
    // called it.
    LevelsStore& store = LevelsStore::instance();
    LevelObject noted = testing_support::plainLevel(QStringLiteral("ESZ5"), 5005.0);
    noted.note = QStringLiteral("weekly low");
    ASSERT_GT(store.upsert(noted), 0);
    LevelObject zone = testing_support::plainLevel(QStringLiteral("ESZ5"), 4990.0);
    zone.kind = LevelObject::kZone;
    zone.price2 = 4995.0;
    ASSERT_GT(store.upsert(zone), 0);
    ASSERT_GT(store.upsert(testing_support::plainLevel(chartSymbol, 5010.0)), 0);
}

class FillPathLevelsTest : public FillPathTest {
protected:
    void SetUp() override
    {
        FillPathTest::SetUp();
        LevelsStore::instance().clearAll();
        // A fixed time lets a context stored at the close be compared byte for byte with one built
        // later in the test.
        shell->contextState->contextClock = [] { return kFillsDayStartMs; };
        wireJournalStore(shell.get());
    }
    void TearDown() override
    {
        // The levels store is shared across tests, so what was stored here must not turn up in
        // another test's context.
        LevelsStore::instance().clearAll();
        FillPathTest::TearDown();
    }

    // The stored context without the entry picture, which only the close hands over.
    static QByteArray storedContextWithoutEntry(int64_t id)
    {
        QJsonObject context = contextOf(id);
        // A context built afresh has no entry to offer, as the store hands that over once.
        // Removing it leaves two texts that can be compared whole.
        context.remove(QStringLiteral("entry"));
        return QJsonDocument(context).toJson(QJsonDocument::Compact);
    }
    QByteArray capturedNow(int64_t id) const
    {
        // Builds the context directly from the stored trade and the levels as they stand, which is
        // the yardstick for the one the close put together from its background read.
        return QJsonDocument(shell->captureTradeContext(stored(id))).toJson(QJsonDocument::Compact);
    }
};

// A hidden chart gives its picture at once, before the levels are in.
TEST_F(FillPathLevelsTest, TheCloseReadsNoLevelsOnTheGuiThreadAndStoresTheContextOfThatMoment)
{
    // Set before the chart is added, so that the chart comes up on a symbol other than the traded
    // one. With equal symbols the test could not show that the levels of both are taken in.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->onAddChartCanvasV3Panel();
    ASSERT_NE(shell->chartCanvas, nullptr);
    const QString chartSymbol = shell->chartCanvas->symbol();
    ASSERT_FALSE(chartSymbol.isEmpty());
    ASSERT_NE(chartSymbol, QStringLiteral("ESZ5"));
    storeBlackBoxLevels(chartSymbol);
    LevelsStore& levels = LevelsStore::instance();
    // The count of reads below says something only when the levels come from a database.
    ASSERT_TRUE(levels.isDbBacked());

    fill("ESZ5", true, 1, 5000.0, "PAPER");
    // Counted after the opening fill, so that a read made for the entry is not charged to the
    // close.
    const int64_t reads = levels.connectionReads();
    fill("ESZ5", false, 1, 5001.0, "PAPER");
    EXPECT_EQ(levels.connectionReads(), reads) << "the close queried the levels on the GUI thread";
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    ASSERT_TRUE(waitForCapture(id));
    EXPECT_EQ(stored(id).screenshots, QStringList{imagePath(id)});
    // Two levels of the traded symbol and one of the chart's.
    EXPECT_EQ(contextOf(id).value(QStringLiteral("levels")).toArray().size(), 3);
    EXPECT_EQ(storedContextWithoutEntry(id), capturedNow(id));
}

// A chart between a resize and its next paint gives its picture after the levels are in.
TEST_F(FillPathLevelsTest, APictureThatComesAfterTheLevelsIsStoredWithThem)
{
    ChartCanvasV3 chart;
    shell->chartCanvas = &chart;
    chart.resize(320, 200);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    storeBlackBoxLevels(QStringLiteral("NQ"));
    fill("ESZ5", true, 1, 5000.0, "PAPER");
    chart.grab();
    // Leaves the chart without a frame of its current size, so the close has to wait for its next
    // paint. That keeps the picture open while the levels are read.
    chart.resize(360, 220);
    ASSERT_TRUE(fillPathShownFrame(chart).isNull());
    // Nothing paints the chart until the levels are in, and a slow read on a busy machine
    // does not see the chart drawn for want of a frame first.
    chart.setUpdatesEnabled(false);
    shell->contextState->blackBoxFrameWaitMs = 60000;
    // Noted before the close, since the read may land at any time after it; the wait below looks
    // for a rise from this number.
    const int landed = shell->contextState->blackBoxLevelReadsLanded;
    fill("ESZ5", false, 1, 5001.0, "PAPER");
    const int64_t id = TradeStore::instance().closedTrades().last().id;
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->contextState->blackBoxLevelReadsLanded > landed; }, 5000));
    // The levels are in and the picture is not, and nothing may be stored yet. A context filed now
    // would lack its screenshot.
    EXPECT_TRUE(stored(id).contextJson.isEmpty()) << "stored before the picture came";
    chart.setUpdatesEnabled(true);
    // repaint() paints at once and does not queue an update, so the frame the capture waits for is
    // there when the wait starts.
    chart.repaint();
    ASSERT_TRUE(waitForCapture(id));
    EXPECT_EQ(QImage(imagePath(id)).size(), QSize(360, 220));
    EXPECT_EQ(contextOf(id).value(QStringLiteral("levels")).toArray().size(), 2);
    EXPECT_EQ(storedContextWithoutEntry(id), capturedNow(id));
    // The chart is a local and ends with this test, while the shell is taken down later. The
    // pointer is cleared so that the shell does not touch it then.
    shell->chartCanvas = nullptr;
}

TEST_F(FillPathLevelsTest, ATradeGivenAnotherIdWhileItsLevelsAreReadKeepsItsBlackBoxUnderTheNewOne)
{
    TradeStore& store = TradeStore::instance();
    storeBlackBoxLevels(QStringLiteral("NQ"));
    const int landed = shell->contextState->blackBoxLevelReadsLanded;
    const int64_t rowId = closeRoundTrip("PAPER");
    ASSERT_GT(rowId, 0);
    // As the journal re-keys a close its writer refused.
    JournalTrade trade = stored(rowId);
    ASSERT_TRUE(trade.contextJson.isEmpty()) << "stored before its levels were read";
    // The trade leaves its first id and comes back under -7 while the levels are still being read.
    // The signal after that is what tells the waiting capture where the trade has gone; without it
    // the context would be meant for an id that no longer exists.
    ASSERT_TRUE(store.deleteTrade(rowId));
    trade.id = -7;
    store.storeTrade(trade);
    emit store.tradeIdChanged(rowId, trade.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->contextState->blackBoxLevelReadsLanded > landed; }, 5000));
    // Both levels of the traded symbol arrive under the new id, so the read begun for the old one
    // was kept and not dropped.
    EXPECT_EQ(contextOf(-7).value(QStringLiteral("levels")).toArray().size(), 2);
    EXPECT_EQ(contextOf(-7).value(QStringLiteral("symbol")).toString(), QStringLiteral("ESZ5"));
}

TEST_F(FillPathLevelsTest, ATradeDeletedBeforeItsLevelsLandGetsNoBlackBox)
{
    TradeStore& store = TradeStore::instance();
    storeBlackBoxLevels(QStringLiteral("NQ"));
    const int landed = shell->contextState->blackBoxLevelReadsLanded;
    const int64_t id = closeRoundTrip("PAPER");
    ASSERT_GT(id, 0);
    // Deleted while the read is under way, so the result lands for a trade that is no longer
    // there.
    ASSERT_TRUE(store.deleteTrade(id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->contextState->blackBoxLevelReadsLanded > landed; }, 5000));
    // The deletion is taken back before looking, so the trade exists again. An empty context then
    // shows that nothing was filed for it, and not merely that the lookup found no trade.
    EXPECT_GT(testing_support::undoneDelete(store), 0);
    EXPECT_TRUE(stored(id).contextJson.isEmpty());
}

TEST_F(FillPathTest, TheFillsFeedServesTheJournalsRealFillsOfTheDay)
{
    // One reading of the clock serves both the trade day and the synthetic leg, so a change of day
    // in the middle of the test cannot push a fill out of the window.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    setTradeDayClock([now] { return now; });
    fill("ESZ5", true, 1, 5000.0, "PAPER");
    fill("ESZ5", true, 1, 5000.0, "SIM");
    // Recorded straight in the store, because the shell's entry point takes no fill source. The
    // account is PAPER, so only the source can keep this leg out of the feed.
    TradeStore::instance().recordFill(QStringLiteral("ES_CALL_5000"), QStringLiteral("BUY"), 1, 12.5, 0, QString(),
                                      12.5, QStringLiteral("PAPER"), now, QStringLiteral("SIM_THEO"), QString(), 0,
                                      QString());
    const LocalDataServer::FeedEntry* feed = LocalDataServer::instance().feed(QStringLiteral("fills"));
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->staleAfterMs, 0);
    // The provider is called directly, so the answer is built from the journal as it stands now.
    const LocalFeedResult result = feed->provider();
    ASSERT_TRUE(result.available);
    const QJsonArray data = result.data.toArray();
    ASSERT_EQ(data.size(), 1) << "drills and synthetic legs are left out";
    EXPECT_EQ(data.first().toObject().value(QStringLiteral("account")).toString(), QStringLiteral("PAPER"));
    EXPECT_TRUE(data.first().toObject().value(QStringLiteral("tripOpen")).toBool());
}

// -- a trip restored at start-up without its entry picture, in processes of their own --

constexpr const char* kRestoredTripChildVar = "VELTRANE_RESTORED_TRIP_CHILD";

TEST(FillPathRestartTest, ATripRestoredWithoutItsEntryPictureSaysSoInItsBlackBox)
{
    testing_support::shellTestApp();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/fill-path-restart-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    // Both children get the same home, which is how the second process finds the journal that the
    // first one wrote. The variable is what lets their tests run at all.
    const testing_support::ChildEnv env{{QStringLiteral("HOME"), home.path()},
                                        {QString::fromLatin1(kRestoredTripChildVar), QStringLiteral("1")}};
    // The order matters: the first child leaves an open trip on disk and ends, and the second
    // starts up with it. A single process would still hold the trip in memory and would not
    // restore anything.
    testing_support::expectPassesInChild("FillPathRestartChild.SeedACheckpointWithoutEntry", env);
    testing_support::expectPassesInChild("FillPathRestartChild.CloseTheRestoredTrip", env);
}

class FillPathRestartChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In an ordinary run of the whole suite these two tests must do nothing, since they write
        // to and read from a journal set up for them alone. Skipping in SetUp keeps the test body
        // from running.
        if (!qEnvironmentVariableIsSet(kRestoredTripChildVar))
            GTEST_SKIP() << "runs only as a child of FillPathRestartTest";
        testing_support::shellTestApp();
        testing_support::startJournalChild();
    }
};

TEST_F(FillPathRestartChild, SeedACheckpointWithoutEntry)
{
    JournalDb& db = JournalDb::instance();
    ASSERT_TRUE(db.open());
    // The row describes a long position of one contract opened at 5000, and its list of fills says
    // the same as its quantity and average. No entry text is set, which is the case the second
    // child is about.
    OpenTripRow row;
    row.tripKey = QStringLiteral("LIVE|ES");
    row.trade.account = QStringLiteral("LIVE");
    row.trade.symbol = QStringLiteral("ES");
    row.trade.direction = 1;
    row.trade.qtyMax = 1;
    row.trade.multiplier = 50;
    row.trade.openMs = 1000;
    row.posQty = 1;
    row.avgOpenPx = 5000.0;
    row.fillsJson = QStringLiteral(R"([{"ms":1000,"px":5000,"qty":1,"exit":0}])");
    db.saveOpenTrip(row);
    // Read back through the database, so a row that was not saved fails here and not as a puzzling
    // miss in the second child.
    EXPECT_EQ(db.loadOpenTrips().size(), 1);
}

TEST_F(FillPathRestartChild, CloseTheRestoredTrip)
{
    TradeStore& store = TradeStore::instance();
    // The trip is found under its key of account and symbol before any fill is made here, so it
    // can only have come from the journal on disk.
    ASSERT_NE(store.openTrip(QStringLiteral("LIVE|ES")), nullptr);
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    shell->orderState->inBackgroundProbe = [] { return false; };
    wireJournalStore(shell.get());
    // Selling one on the same account and symbol brings the restored position of one to zero and
    // closes the trip. Another symbol or account would open a new trip instead.
    shell->showFillToast(QStringLiteral("ES"), false, 1, 5002.0, 0, QString(), 0, QStringLiteral("LIVE"), false);
    // The close joins the book once the writer stored it.
    store.flushWrites();
    ASSERT_EQ(store.closedTrades().size(), 1);
    JournalTrade closed;
    const int64_t id = store.closedTrades().first().id;
    // The lookup must succeed and the context must be there, since the black box is filed some
    // time after the close itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.tradeById(id, closed) && !closed.contextJson.isEmpty(); }, 10000));
    const QJsonObject entry =
        QJsonDocument::fromJson(closed.contextJson.toUtf8()).object().value(QStringLiteral("entry")).toObject();
    // The entry says outright that it is unavailable and why, so a reader can tell a trip that
    // lived through a restart from one whose entry was empty.
    EXPECT_EQ(entry, (QJsonObject{{"unavailable", true}, {"reason", "restart"}}));
}

} // namespace
} // namespace veltrane
