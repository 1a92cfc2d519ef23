// Boards 5 and 6 of the analytics pane: which trades are live, the request paths, the
// recorded book and minute bars fed in by hand and fetched from the backend stand-in, and
// what the two boards paint. Widget cases run in child processes of their own.
#include "journal/JournalAnalyticsView.h"

#include "journal/TradeStore.h"
#include "services/BackendAddress.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include "ChildTestProcess.h"
#include "JournalTestSupport.h"
#include "StandinBackend.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// The parent case sets this variable for each child process it starts. The fixture below tests
// only that it is set, so in a plain run of the binary the widget cases skip themselves and run
// through the parameterised case at the end.
constexpr const char* kFillsChildVar = "VELTRANE_TEST_ANALYTICS_FILLS_CHILD";

// --- pure rules, in this process ---

TEST(JournalAnalyticsFillRules, LiveTradesAreRealAccountsWithoutSimulatedEntries)
{
    struct Case {
        const char* name;
        const char* account;
        const char* note;
        const char* entrySource;
        const char* exitSource;
        bool live;
    };
    // The account is compared whole, after trimming and without regard to case: " SIM " is
    // simulated, "SIMONS" is not. Of the two fill sources only the entry's decides, so SIM_THEO on
    // the exit alone leaves the trade live.
    const Case cases[] = {
        {"a broker account", "U1234", "", "", "", true},
        {"blank account", "  ", "", "", "", false},
        {"sim in any case", "sim", "", "", "", false},
        {"sim with blanks", " SIM ", "", "", "", false},
        {"a replay account", "Game film Replay 3", "", "", "", false},
        {"the assistant's paper note", "U1234", "Entered by Tavrin duza, paper. Long the open.", "", "", false},
        {"the note is case-sensitive", "U1234", "tavrin duza, paper.", "", "", true},
        {"a simulated entry leg", "U1234", "", "SIM_THEO", "", false},
        {"a simulated exit leg only", "U1234", "", "", "SIM_THEO", true},
        {"an account that merely contains SIM", "SIMONS", "", "", "", true},
    };
    for (const Case& c : cases) {
        JournalTrade trade;
        trade.account = QString::fromLatin1(c.account);
        trade.note = QString::fromLatin1(c.note);
        // Both legs get one fill in every row, so the source strings are the only thing that
        // differs between the fill cases.
        trade.entryFills = {JournalFill{}};
        trade.entryFills[0].source = QString::fromLatin1(c.entrySource);
        trade.exitFills = {JournalFill{}};
        trade.exitFills[0].source = QString::fromLatin1(c.exitSource);
        EXPECT_EQ(isLiveJournalTrade(trade), c.live) << c.name;
    }
}

TEST(JournalAnalyticsFillRules, RequestPathsCarryEachValueAsOneQueryItem)
{
    // The two paths use different time units: the book is asked for in epoch milliseconds, the
    // minute bars in epoch seconds. Passing one unit to the other would be off by a factor of
    // 1000.
    EXPECT_EQ(analytics::depthPath(QStringLiteral("ES"), 1790000000000, 1790000064000, 1),
              QStringLiteral("/api/depth?symbol=ES&from=1790000000000&to=1790000064000&levels=1"));
    EXPECT_EQ(analytics::minuteBarsPath(QStringLiteral("NQ"), 1790000000, 1790000060),
              QStringLiteral("/api/chart?symbol=NQ&resolution=1m&from=1790000000&to=1790000060"));

    // An imported symbol kept as raw text must not add, end or split query items.
    const QString hostile = QStringLiteral("A&levels=20#x y+z");
    const QString path = analytics::minuteBarsPath(hostile, 60, 120);
    // Pasted in unescaped, this symbol would leave a URL with just symbol=A and levels=20, because
    // the # would turn the rest, resolution and times included, into a fragment. Escaped, the
    // query has its four items: symbol, resolution, from and to.
    const QUrl url = backendUrl(QStringLiteral("http://127.0.0.1:9"), path);
    ASSERT_TRUE(url.isValid()) << path.toStdString();
    EXPECT_FALSE(url.hasFragment());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems().size(), 4);
    // FullyDecoded is needed to compare with the raw text, since the default decoding may leave
    // reserved characters percent-encoded.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("symbol"), QUrl::FullyDecoded), hostile);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("resolution")), QStringLiteral("1m"));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("levels")));

    // A control character or an empty symbol gives an empty path instead of an escaped one. The
    // view has to treat that as "do not send", which the control byte case at the end checks.
    for (const QString& bad : {QStringLiteral("ES\n"), QStringLiteral("E\x01S"), QStringLiteral("ES\x7f"), QString()}) {
        EXPECT_TRUE(analytics::minuteBarsPath(bad, 60, 120).isEmpty()) << bad.toStdString();
        EXPECT_TRUE(analytics::depthPath(bad, 1, 2, 1).isEmpty()) << bad.toStdString();
    }
}

// --- widget cases: each in a child of its own ---

struct TopSample {
    // Epoch milliseconds, unlike the "time" of the minute bars, which is in seconds.
    int64_t t;
    double bid;
    double ask;
};

// Builds a depth reply with one bid and one ask level per sample, each of size 5. The samples keep
// the order they are given in.
QByteArray topOfBookBody(const std::vector<TopSample>& samples)
{
    QJsonArray snapshots;
    for (const TopSample& s : samples) {
        // JSON numbers are doubles here. Epoch milliseconds are far below 2^53, so the conversion
        // loses nothing.
        snapshots.append(QJsonObject{{"t", double(s.t)},
                                     {"bids", QJsonArray{QJsonObject{{"p", s.bid}, {"s", 5}}}},
                                     {"asks", QJsonArray{QJsonObject{{"p", s.ask}, {"s", 5}}}}});
    }
    return QJsonDocument(QJsonObject{{"snapshots", snapshots}}).toJson(QJsonDocument::Compact);
}

struct Minute {
    double open;
    double high;
    double low;
    double close;
};

// Minutes from `firstMinuteMs` on, "time" in seconds, sent last minute first.
QByteArray minuteBarsBody(int64_t firstMinuteMs, const std::vector<Minute>& minutes)
{
    QJsonArray ohlc;
    // The index is unsigned, so it is tested before it is decremented: the body sees size-1 down
    // to 0, and an empty list gives an empty array instead of wrapping round.
    for (size_t i = minutes.size(); i-- > 0;) {
        const Minute& m = minutes[i];
        // The start time moves 60000 ms per minute and is then divided down to seconds. The index
        // is the minute's original place, so sending the list backwards does not change any bar's
        // time.
        ohlc.append(QJsonObject{{"time", double((firstMinuteMs + int64_t(i) * 60000) / 1000)},
                                {"open", m.open},
                                {"high", m.high},
                                {"low", m.low},
                                {"close", m.close}});
    }
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

class JournalAnalyticsFillsChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from this function only. A derived SetUp has to ask IsSkipped() before
        // it goes on.
        if (!qEnvironmentVariableIsSet(kFillsChildVar))
            GTEST_SKIP() << "runs in a child process";
        testing_support::journalApp();
        // Pins the default locale, so that text formatted through it does not vary with the
        // machine the test runs on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store = &testing_support::journalTestStore();
    }

    // One round trip: entry, then the plan when given, then the exit a minute later.
    int64_t trip(const QString& symbol, const QString& account, int32_t qty, double entry, double exit, int64_t openMs,
                 double stop = std::nan(""), double target = std::nan(""))
    {
        // The sign of the quantity picks the direction: 2 buys and then sells, -2 sells and then
        // buys. The store is given the absolute quantity with the side as a word.
        const QString in = qty > 0 ? QStringLiteral("BUY") : QStringLiteral("SELL");
        const QString out = qty > 0 ? QStringLiteral("SELL") : QStringLiteral("BUY");
        EXPECT_TRUE(store->recordFill(symbol, in, std::abs(qty), entry, 0.0, QString(), 0.0, account, openMs, QString(),
                                      QString(), 1, QString()));
        // The plan is set between the two fills, while the position is still open. NaN stands for
        // "no such price", and one finite price is enough to store a plan.
        if (std::isfinite(stop) || std::isfinite(target))
            store->setPlannedStopTarget(symbol, stop, target, account, QString());
        EXPECT_TRUE(store->recordFill(symbol, out, std::abs(qty), exit, 0.0, QString(), 0.0, account, openMs + 60000,
                                      QString(), QString(), 1, QString()));
        // In the book once it is stored.
        store->flushWrites();
        return store->closedTrades().last().id;
    }

    // Finds a fill by symbol and leg. Keys read tradeId:e:index:time for an entry and have ":x:"
    // for an exit. The first match wins, so with several trades in one symbol it returns the one
    // listed first; -1 means none.
    static int itemOf(const JournalAnalyticsView& view, const QString& symbol, bool entry)
    {
        for (int i = 0; i < view.bookItems.size(); ++i) {
            const BookItem& item = view.bookItems.at(i);
            if (item.symbol == symbol && item.key.contains(entry ? QStringLiteral(":e:") : QStringLiteral(":x:")))
                return i;
        }
        return -1;
    }

    // Whether the tile cell shows exactly this caption, value and colour.
    static bool tileShows(JournalAnalyticsView& view, int columns, int cell, const char* caption, const QString& value,
                          const QColor& colour)
    {
        // The check is by pixels: the expected tile is painted over a copy of the real screenshot
        // and the two cells are compared. Caption, value, colour and font must all agree, and so
        // must the cell geometry below, which has to follow the view's own layout.
        const QPixmap shot = view.grab();
        const QRect inner = view.rect().adjusted(4, 4, -4, -4);
        const QRect rect = dense::gridCells(QRect(inner.x(), inner.y() + 16, inner.width(), 50), 1, columns, 2, 3).at(cell);
        QPixmap expected = shot.copy();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setFont(view.font());
            // Covers the tile already in the copy. Without it the expected tile would be drawn on
            // top of the real one and a wrong text could show through.
            painter.fillRect(rect, uiPalette().appBackground);
            dense::drawKpiTile(painter, rect, QString::fromUtf8(caption), value, colour);
        }
        return shot.copy(rect).toImage() == expected.copy(rect).toImage();
    }

    TradeStore* store = nullptr;
    // 14:30:15 is deliberately not a full minute: the entry falls inside the 14:30 bar, so code
    // that needs the bar's start has to round down.
    const int64_t baseMs = QDateTime(QDate(2026, 3, 9), QTime(14, 30, 15), Qt::UTC).toMSecsSinceEpoch();
    const QString live = QStringLiteral("U1234");
};

TEST_F(JournalAnalyticsFillsChild, LiveFillsAreGradedAgainstTheBookFedToThem)
{
    trip(QStringLiteral("AAPL"), live, 10, 190.0, 191.0, baseMs);
    trip(QStringLiteral("ES"), QStringLiteral("SIM"), 1, 5000.0, 5001.0, baseMs + 120000);
    const int64_t mesOpen = baseMs + 240000;
    trip(QStringLiteral("MES"), live, 2, 5000.25, 5001.0, mesOpen);

    JournalAnalyticsView view;
    // Has to come before the board is opened, as opening it is what starts requests. The replies
    // are then fed in by hand.
    view.disableFetching();
    // One limit order at the MES entry price, placed 40 s before it filled; loaded later.
    const int64_t placedMs = mesOpen - 40000;
    SessionEventsReady deliver;
    int loads = 0;
    // The loader keeps the callback instead of calling it, so the test can look at the view before
    // and after the session events arrive.
    view.setSessionEventsLoader([&](int64_t fromMs, int64_t toMs, QObject* context, SessionEventsReady ready) {
        ++loads;
        EXPECT_EQ(context, &view);
        // The events are asked for from seven hours (25200000 ms) before the first live entry up
        // to the last live exit, wide enough to hold orders placed long before they filled.
        EXPECT_EQ(fromMs, baseMs - 25200000);
        EXPECT_EQ(toMs, mesOpen + 60000);
        deliver = std::move(ready);
    });
    view.setFilter(TradeFilter{}, QStringLiteral("ALL"));
    view.setBoard(5);

    // Two live trades with one entry and one exit each make four items.
    ASSERT_EQ(view.bookItemCount(), 4) << "the sim trade is not graded";
    EXPECT_EQ(loads, 1);
    const int mesEntry = itemOf(view, QStringLiteral("MES"), true);
    const int mesExit = itemOf(view, QStringLiteral("MES"), false);
    ASSERT_EQ(mesEntry, 0) << "newest trade first, its entries before its exits";
    ASSERT_EQ(mesExit, 1);
    EXPECT_EQ(view.bookItems.at(mesEntry).key, QStringLiteral("%1:e:0:%2").arg(view.bookItems.at(0).tradeId).arg(mesOpen));
    // The micro contract is graded on the ES book. AAPL has no book to ask for, so its key is
    // empty and its items count as answered from the start; otherwise they would wait for a reply
    // that is never requested.
    EXPECT_EQ(view.fillJobBookKey(mesEntry), QStringLiteral("ES"));
    EXPECT_EQ(view.fillJobBookKey(itemOf(view, QStringLiteral("AAPL"), true)), QString());
    EXPECT_TRUE(view.bookItems.at(itemOf(view, QStringLiteral("AAPL"), true)).topAnswered);
    EXPECT_DOUBLE_EQ(view.bookItems.at(mesEntry).pointValue, 5.0);
    EXPECT_EQ(view.fillJobTime(mesEntry), mesOpen);
    // There are four items, so 9 is out of range and gives 0.
    EXPECT_EQ(view.fillJobTime(9), 0);
    EXPECT_FALSE(view.fillJobHasLoggedLimit(mesEntry)) << "the session files are still being read";
    EXPECT_EQ(view.bookInFlight, 0) << "fetching is off";

    ASSERT_TRUE(deliver);
    // The order is logged under the contract MESM6 and still has to match a fill in MES. The
    // second event has the same side and price but another symbol; if it were taken, the placed
    // time would read one second later.
    deliver({{placedMs, kOrderSubmitEventType, QStringLiteral("MESM6"), QStringLiteral("BUY 2 @ 5000.25")},
             {placedMs + 1000, kOrderSubmitEventType, QStringLiteral("NQ"), QStringLiteral("BUY 1 @ 5000.25")}});
    EXPECT_TRUE(view.fillJobHasLoggedLimit(mesEntry));
    EXPECT_EQ(view.fillJobPlacedTime(mesEntry), placedMs);
    EXPECT_FALSE(view.fillJobHasLoggedLimit(mesExit));

    // A one-tick market, the buy at the ask; 60 s later the mid is 3.5 ticks higher.
    const QByteArray top = topOfBookBody({{mesOpen - 3000, 5000.0, 5000.25},
                                          {mesOpen + 1000, 5000.25, 5000.5},
                                          {mesOpen + 60000, 5001.0, 5001.25}});
    // Replies carry the generation they were asked under, and one that differs from the current
    // number is dropped, because the item index may by then mean another fill.
    view.ingestTopOfBook(view.bookGeneration - 1, mesEntry, top);
    EXPECT_FALSE(view.bookItems.at(mesEntry).topAnswered) << "a stale generation changes nothing";
    view.ingestTopOfBookNow(mesEntry, top);
    const FillQuality grade = view.bookCache.value(view.bookItems.at(mesEntry).key);
    ASSERT_TRUE(grade.graded);
    EXPECT_DOUBLE_EQ(grade.slippageTicks, 0.5);
    EXPECT_DOUBLE_EQ(grade.slippageCost, 1.25);
    EXPECT_DOUBLE_EQ(grade.markout60s, 3.5);
    EXPECT_EQ(grade.bookSymbol, QStringLiteral("ES"));

    // Only a sample 3001 ms before the exit: no arrival book.
    const int64_t exitMs = mesOpen + 60000;
    // The entry above was graded from a sample exactly 3000 ms old; one millisecond more is too
    // old to count as the market at arrival.
    view.ingestTopOfBookNow(mesExit, topOfBookBody({{exitMs - 3001, 5000.75, 5001.0}}));
    EXPECT_FALSE(view.bookCache.value(view.bookItems.at(mesExit).key).graded);

    // The 20-level book around the placement: 7 contracts rested at the order's price.
    QJsonObject window{{"t", double(placedMs - 200)},
                       {"bids", QJsonArray{QJsonObject{{"p", 5000.0}, {"s", 3}}, QJsonObject{{"p", 5000.25}, {"s", 7}}}},
                       {"asks", QJsonArray{QJsonObject{{"p", 5000.5}, {"s", 4}}}}};
    QJsonObject late = window;
    // One millisecond after the placement. If this sample were read, the queue would come out as
    // 99 instead of 7.
    late["t"] = double(placedMs + 1);
    late["bids"] = QJsonArray{QJsonObject{{"p", 5000.25}, {"s", 99}}};
    view.ingestBookWindowNow(mesEntry, QJsonDocument(QJsonObject{{"snapshots", QJsonArray{window, late}}}).toJson());
    const FillQuality queued = view.bookCache.value(view.bookItems.at(mesEntry).key);
    EXPECT_DOUBLE_EQ(queued.queueAhead, 7.0) << "bids re-sorted best first; a sample after placement is not read";
    EXPECT_EQ(queued.restingMs, 40000);

    // The four fills split into one graded (the MES entry), two without a recorded book (AAPL),
    // and the MES exit, which was answered but had no usable arrival sample and so counts in
    // neither figure.
    const FillQualitySummary& s = view.bookSummary;
    EXPECT_EQ(s.fillCount, 4);
    EXPECT_EQ(s.graded, 1);
    EXPECT_EQ(s.noRecordedBook, 2);
    EXPECT_EQ(s.queueSamples, 1);
    EXPECT_DOUBLE_EQ(s.queueAheadMedian, 7.0);

    view.resize(1100, 520);
    const UiPalette& palette = uiPalette();
    // Slippage is a cost, so a positive amount is painted in the negative colour.
    EXPECT_TRUE(tileShows(view, 5, 0, "SPREAD + SLIPPAGE", dense::formatMoney(1.25), palette.negative));
    EXPECT_TRUE(tileShows(view, 5, 2, "60 S AFTER", QStringLiteral("+3.50 ticks"), palette.positive));
    EXPECT_TRUE(tileShows(view, 5, 3, "GRADED FILLS", QStringLiteral("1 / 4"), palette.textPrimary));
    EXPECT_TRUE(tileShows(view, 5, 4, "QUEUE AHEAD", QStringLiteral("7 · n 1"), palette.textPrimary));

    // A new filter: the grades stay cached, the late loader answer of the old one is dropped.
    view.setFilter(TradeFilter{}, QStringLiteral("ALL"));
    EXPECT_EQ(loads, 2);
    // The same filter lists the fills in the same order, so the old index still points at the MES
    // entry.
    EXPECT_TRUE(view.bookItems.at(mesEntry).topAnswered) << "answered from the cache";
    EXPECT_EQ(view.bookSummary.graded, 1);
}

// The board's tick figures are filled in at run time; their unit reads in the language shown.
TEST_F(JournalAnalyticsFillsChild, TheTickFiguresReadInTheLanguageShown)
{
    // Runs on every way out, including the early return of a failed ASSERT, so the language does
    // not stay switched.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const int64_t mesOpen = baseMs + 240000;
    trip(QStringLiteral("MES"), live, 2, 5000.25, 5001.0, mesOpen);
    JournalAnalyticsView view;
    view.disableFetching();
    view.setSessionEventsLoader([](int64_t, int64_t, QObject*, SessionEventsReady) {});
    view.setFilter(TradeFilter{}, QStringLiteral("ALL"));
    view.setBoard(5);
    // A one-tick market, the buy at the ask; 60 s later the mid is 3.5 ticks higher.
    const int entry = itemOf(view, QStringLiteral("MES"), true);
    ASSERT_GE(entry, 0);
    view.ingestTopOfBookNow(entry, topOfBookBody({{mesOpen - 3000, 5000.0, 5000.25},
                                                  {mesOpen + 1000, 5000.25, 5000.5},
                                                  {mesOpen + 60000, 5001.0, 5001.25}}));
    ASSERT_EQ(view.bookSummary.graded, 1);
    view.resize(1100, 520);
    const struct {
        const char* language;
        const char* slippage;
        const char* markout;
    } cases[] = {
        {"de", "+0.50 Ticks", "+3.50 Ticks"},
        {"ja", "+0.50 ティック", "+3.50 ティック"},
        {"ar", "تكات", "+3.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The grade already exists when the language changes, so the new unit has to come from the
        // repaint alone, with no new reply.
        setLanguage(QString::fromLatin1(c.language));
        // A painter splits a figure into runs of one script: the runs are read joined.
        const QString painted = paintedTexts(view).join(QString());
        EXPECT_TRUE(painted.contains(QString::fromUtf8(c.slippage))) << painted.toStdString();
        EXPECT_TRUE(painted.contains(QString::fromUtf8(c.markout))) << painted.toStdString();
        // The search is case-sensitive, so the German "Ticks" passes while a leftover English
        // "ticks" fails.
        EXPECT_FALSE(painted.contains(QStringLiteral("ticks"))) << painted.toStdString();
    }
}

TEST_F(JournalAnalyticsFillsChild, AnEmptyFilterShowsTheEmptyTiles)
{
    // The only trade is on a replay account, so neither board has anything to list. Placeholders
    // are then painted muted, and a count reads 0 / 0.
    trip(QStringLiteral("ES"), QStringLiteral("Replay"), 1, 5000.0, 5001.0, baseMs);
    JournalAnalyticsView view;
    view.disableFetching();
    view.resize(1100, 520);
    view.setFilter(TradeFilter{}, QString());
    view.setBoard(5);
    EXPECT_EQ(view.bookItemCount(), 0);
    const UiPalette& palette = uiPalette();
    EXPECT_TRUE(tileShows(view, 5, 0, "SPREAD + SLIPPAGE", QStringLiteral("\u2014"), palette.textMuted));
    EXPECT_TRUE(tileShows(view, 5, 3, "GRADED FILLS", QStringLiteral("0 / 0"), palette.textMuted));
    view.setBoard(6);
    EXPECT_EQ(view.barItemCount(), 0);
    EXPECT_TRUE(tileShows(view, 4, 3, "REPLAYED", QStringLiteral("0 / 0"), palette.textMuted));
}

TEST_F(JournalAnalyticsFillsChild, BracketedLiveTradesAreHeldToTheirPlanOnTheBarsFedToThem)
{
    // Of the three trades one lacks a plan and one is simulated. Only the last is both live and
    // bracketed, so the board lists one item.
    trip(QStringLiteral("ES"), live, 1, 5000.0, 5001.0, baseMs - 3600000); // no plan
    trip(QStringLiteral("ES"), QStringLiteral("SIM"), 1, 5000.0, 5001.0, baseMs - 1800000, 4998.0, 5004.0);
    trip(QStringLiteral("ES"), live, 1, 5000.0, 5001.0, baseMs, 4998.0, 5004.0);

    JournalAnalyticsView view;
    view.disableFetching();
    view.resize(1100, 520);
    view.setFilter(TradeFilter{}, QString());
    view.setBoard(6);
    ASSERT_EQ(view.barItemCount(), 1);
    const BarItem& item = view.barItems.at(0);
    // The key is trade id, entry time, target, stop. With the bracket in it, a changed plan cannot
    // be answered by an outcome cached for the old one.
    EXPECT_EQ(item.key, QStringLiteral("%1:%2:5004:4998").arg(item.trade.id).arg(baseMs));
    EXPECT_EQ(view.planTime(0), baseMs);
    EXPECT_EQ(view.planTime(1), 0);

    // Integer division rounds 14:30:15 down to 14:30:00, the start of the bar that holds the
    // entry.
    const int64_t minute = baseMs / 60000 * 60000;
    // The third minute only touches the target; the fourth trades a tick through it.
    const QByteArray bars = minuteBarsBody(minute, {{5000, 5000.5, 4999.5, 5000.25},
                                                    {5000.25, 5003, 4999, 5002},
                                                    {5002, 5004, 5001, 5003.5},
                                                    {5003.5, 5004.25, 5002, 5004}});
    // A number ahead of the current one is refused as well: the generation has to match exactly,
    // not just be recent enough.
    view.ingestBars(view.barGeneration + 1, 0, bars);
    EXPECT_TRUE(view.planOutcomes.isEmpty()) << "another generation's reply";
    view.ingestBarsNow(0, bars);
    ASSERT_EQ(view.planOutcomes.size(), 1);
    const PlanReplay& outcome = view.planOutcomes.at(0);
    EXPECT_EQ(PlanOutcome(outcome.outcome), PlanOutcome::Target) << "bars sorted before the replay";
    // The exit is stamped with the start of the fourth bar, 14:33:00. The third bar's high equals
    // the 5004 target, but a mere touch is not taken as a fill.
    EXPECT_EQ(outcome.exitMs, minute + 180000);
    // The target is 4 points above the entry, at 50 per ES point 200. The real exit made 1 point,
    // 50, which leaves the 150 checked below. No bar trades as low as the 4998 stop.
    EXPECT_DOUBLE_EQ(outcome.planPnl, 200.0);
    EXPECT_EQ(view.planSummary.replayed, 1);
    EXPECT_DOUBLE_EQ(view.planSummary.planSum - view.planSummary.actualSum, 150.0);

    const UiPalette& palette = uiPalette();
    EXPECT_TRUE(tileShows(view, 4, 0, "HELD TO PLAN", dense::formatMoney(200.0), palette.positive));
    EXPECT_TRUE(tileShows(view, 4, 2, "THE PLAN'S EDGE", dense::formatMoney(150.0), palette.positive));
    EXPECT_TRUE(tileShows(view, 4, 3, "REPLAYED", QStringLiteral("1 / 1"), palette.textPrimary));

    // The cache outlives the filter; a changed bracket is a new key.
    view.setFilter(TradeFilter{}, QString());
    EXPECT_TRUE(view.barItems.at(0).answered);
    EXPECT_EQ(view.planOutcomes.size(), 1);
}

class JournalAnalyticsFillsStandinChild : public JournalAnalyticsFillsChild {
protected:
    void SetUp() override
    {
        JournalAnalyticsFillsChild::SetUp();
        // Without this the parent process, where the base fixture skips, would still start a
        // backend for each of these cases.
        if (IsSkipped())
            return;
        ASSERT_TRUE(backend.start());
        backend.signInWithStandinToken();
    }

    // A member of the fixture, so it outlives the view that each test body creates on its stack.
    testing_support::StandinBackend backend;
};

TEST_F(JournalAnalyticsFillsStandinChild, TheBoardsFetchTheRecordedBookAndBarsOverTheSocket)
{
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Ten minutes ago, so the minute after each fill has already passed when the boards ask for
    // it.
    const int64_t openMs = now - 600000;
    trip(QStringLiteral("MES"), live, 1, 5300.0, 5301.0, openMs - 120000, 5290.0, 5310.0);
    trip(QStringLiteral("ES"), live, 1, 5300.0, 5301.0, openMs, 5290.0, 5310.0);
    // A symbol that a query would split, as an import keeps it.
    trip(QStringLiteral("A&B"), live, 1, 10.0, 11.0, openMs + 60000, 9.0, 12.0);

    JournalAnalyticsView view;
    view.setFilter(TradeFilter{}, QString());
    view.setBoard(5);
    ASSERT_EQ(view.bookItems.size(), 6);
    // At most three book requests are out at once; the others have to follow as replies come in,
    // which the wait below depends on.
    EXPECT_LE(view.bookInFlight, 3);
    const auto allTopsAnswered = [&] {
        return std::all_of(view.bookItems.cbegin(), view.bookItems.cend(), [](const BookItem& i) { return i.topAnswered; });
    };
    // The wait keeps the event loop running, without which no socket reply would be handled. The
    // A&B fills need no reply, so it is the other four that it waits for.
    ASSERT_TRUE(QTest::qWaitFor(allTopsAnswered, 20000));
    const QList<standin::HttpRequest> depth = backend.standin().recorder().requests(QStringLiteral("/api/depth"));
    ASSERT_EQ(depth.size(), 4) << "the two fills of A&B have no recorded book";
    for (const standin::HttpRequest& request : depth) {
        EXPECT_EQ(request.queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
        EXPECT_EQ(request.queryItem(QStringLiteral("levels")), QStringLiteral("1"));
        // Each request spans 64 s, room for both the sample just before the fill and the one 60 s
        // after it.
        EXPECT_EQ(request.queryItem(QStringLiteral("to")).toLongLong() - request.queryItem(QStringLiteral("from")).toLongLong(),
                  64000);
    }
    EXPECT_EQ(view.bookFailures, 0);
    EXPECT_EQ(view.bookSummary.fillCount, 6);
    EXPECT_EQ(view.bookSummary.noRecordedBook, 2);
    EXPECT_EQ(view.bookSummary.fillCount - view.bookSummary.noRecordedBook,
              view.bookCache.size()) << "every fill with a book was answered";

    view.setBoard(6);
    ASSERT_EQ(view.barItems.size(), 3);
    const auto allBarsAnswered = [&] {
        return std::all_of(view.barItems.cbegin(), view.barItems.cend(), [](const BarItem& i) { return i.answered; });
    };
    ASSERT_TRUE(QTest::qWaitFor(allBarsAnswered, 20000));
    QStringList symbols;
    for (const standin::HttpRequest& request : backend.standin().recorder().requests(QStringLiteral("/api/chart"))) {
        symbols << request.queryItem(QStringLiteral("symbol"));
        EXPECT_EQ(request.queryItem(QStringLiteral("resolution")), QStringLiteral("1m"));
    }
    // The order in which the requests reach the backend is not part of the check, so the symbols
    // are sorted first.
    symbols.sort();
    EXPECT_EQ(symbols, (QStringList{QStringLiteral("A&B"), QStringLiteral("ES"), QStringLiteral("ES")}))
        << "the micro reads its family's tape; the raw symbol arrives whole";
    EXPECT_EQ(view.barFailures, 0);
    ASSERT_EQ(view.planOutcomes.size(), 3);
    for (const PlanReplay& outcome : std::as_const(view.planOutcomes))
        EXPECT_NE(PlanOutcome(outcome.outcome), PlanOutcome::NoTape) << "the tape has bars after each entry";
}

TEST_F(JournalAnalyticsFillsStandinChild, ASymbolWithAControlByteIsNeverSent)
{
    const int64_t openMs = QDateTime::currentMSecsSinceEpoch() - 600000;
    trip(QStringLiteral("AB\tC"), live, 1, 10.0, 11.0, openMs, 9.0, 12.0);
    JournalAnalyticsView view;
    view.setFilter(TradeFilter{}, QString());
    view.setBoard(6);
    if (view.barItems.isEmpty())
        GTEST_SKIP() << "the store refuses such a symbol itself";
    // No path can be built for this symbol, and that has to end as a counted failure with the item
    // marked answered and no request left in flight. Otherwise the board would wait for it for
    // good.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.barFailures == 1; }, 5000));
    EXPECT_TRUE(view.barItems.at(0).answered);
    EXPECT_EQ(view.barInFlight, 0);
    EXPECT_TRUE(backend.standin().recorder().requests(QStringLiteral("/api/chart")).isEmpty());
}

// Every widget case, each in a child of its own.
class JournalAnalyticsFillsWidget : public ::testing::TestWithParam<std::string> {};

TEST_P(JournalAnalyticsFillsWidget, PassesInAChild)
{
    testing_support::journalApp();
    // The offscreen platform lets the child create and grab widgets without a display. The
    // variable goes to the child only, so the same cases stay skipped in the parent.
    testing_support::expectPassesInChild(GetParam().c_str(),
                                         {{QString::fromLatin1(kFillsChildVar), QStringLiteral("1")},
                                          {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
}

std::vector<std::string> analyticsFillsChildren()
{
    std::vector<std::string> names;
    // A further fixture with widget cases must be named here too. Left out, its cases would only
    // skip and never run in a child.
    for (const char* suite : {"JournalAnalyticsFillsChild", "JournalAnalyticsFillsStandinChild"}) {
        for (const std::string& name : testing_support::childTestNames(suite))
            names.push_back(std::string(suite) + "." + name);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, JournalAnalyticsFillsWidget, ::testing::ValuesIn(analyticsFillsChildren()),
                         [](const auto& info) {
                             std::string name = info.param;
                             // googletest accepts only letters, digits and underscores in a
                             // parameter name, so "Suite.Case" becomes "Suite_Case". The parameter
                             // itself keeps the dot, which the child needs to find the case.
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace
} // namespace veltrane
