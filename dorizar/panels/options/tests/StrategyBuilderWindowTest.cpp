// The strategy builder as the shell builds it: bars from the engine, chains through the
// snapshot store, the backend stand-in for its own fetches; pricing, submission, the live
// mids the order wiring reads, and the payoff statistics.
#include "panels/options/StrategyBuilderWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/tests/TypedPriceCases.h"
#include "panels/framework/PanelFrame.h"
#include "ui/Fnv1a64.h"
#include "ui/PanelDataState.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "StandinPanelFixture.h"
#include "TranslationMissRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Runs StrategyBuilderWindow against a real engine, symbol bus and snapshot store, with the clock
// frozen at this moment. A test normally sets the symbol, files bars for the spot and a chain for
// the prices, and only then builds the window; legs, banner and Submit follow from those inputs.
// Chains filed later reach the open windows through the store. Store, clock, bars and the centre
// seed belong to the process, so the fixture resets them around each test.
const int64_t kBuilderNowMs = QDateTime(QDate(2026, 12, 15), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch();

// Falls by 0.5 for each dollar of strike: 5.0 at 582, 4.5 at 583. The floor of 0.05 keeps it at
// 1.025 from 590 upwards, so no strike lacks a bid unless a test patches one.
double builderCallBid(int strike) { return std::max(0.05, 590.0 - strike) * 0.5 + 1.0; }

// SPY 570..595 a dollar apart at 582.5, 8 s old; `selected` picks its expiry.
QByteArray builderSpyChain(int selected = 0, const char* patchKey = nullptr, double patchValue = 0)
{
    QJsonArray entries;
    for (int strike = 570; strike <= 595; ++strike) {
        QJsonObject entry{{"strike", strike},       {"call_bid", builderCallBid(strike)},
                          {"call_ask", builderCallBid(strike) + 0.1}, {"put_bid", 1.0},
                          {"put_ask", 1.1},         {"call_iv", 18.0},
                          {"put_iv", 19.0}};
        // Insert replaces a key that is there, such as call_bid, and adds one that is not, such as
        // call_oi. Strike 582 is the one to patch because the first leg of the default spread is
        // priced from it.
        if (patchKey != nullptr && strike == 582)
            entry.insert(QLatin1String(patchKey), patchValue);
        entries.append(entry);
    }
    // The dates and the age come back in the banner: Dec 18 is 3 days after the frozen Dec 15, and
    // the stamp lies 8 s before the clock. The index in selected_expiry picks from the list above
    // it.
    const QJsonObject chain{{"underlying", "SPY"},
                            {"underlying_price", 582.5},
                            {"expiries", QJsonArray{"2026-12-18", "2027-01-15"}},
                            {"selected_expiry", selected},
                            {"last_updated_ms", qint64(kBuilderNowMs - 8000)},
                            {"entries", entries}};
    return QJsonDocument(chain).toJson(QJsonDocument::Compact);
}

// Holds what the window needs to live: engine, bus and the windows themselves. Tests build windows
// through makeWindow and reach their widgets by object name.
class StrategyBuilderWindowTest : public testing_support::StandinPanelFixture {
protected:
    // The constructor runs ahead of SetUp, so the token is already cleared when the base fixture
    // sets up.
    StrategyBuilderWindowTest() { sessionToken.reset(); }

    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the lines below would go on to use a backend that may not be there.
        if (HasFatalFailure())
            return;
        setThemeMode(0);
        SnapshotStore::instance().clear();
        setDepthClockMs(kBuilderNowMs);
        // The builder's own fetches fail, so only the chains a test files are in play.
        for (int i = 0; i < 8; ++i)
            backend->queueReply(QStringLiteral("/api/panels/options-chain"),
                                standin::HttpReply::error(404, QStringLiteral("none")));
        // The centre strike is seeded once per process; without this reset the result would depend
        // on which test ran first.
        StrategyBuilderWindow::clearCentreSeeded();
        // The bars registry is process-wide: start every test with no ES bars.
        engine.ingestBars(fnv1a64(QStringLiteral("ES")), {});
    }

    void TearDown() override
    {
        // The windows go first, while the bus, the engine and the backend they were built on still
        // exist and before the store is emptied under them. The base fixture comes last, mirroring
        // SetUp.
        windows.clear();
        SnapshotStore::instance().clear();
        setDepthClockMs(0);
        StandinPanelFixture::TearDown();
    }

    // One flat bar is enough, as the tests need just a last close to serve as the spot. The bar's
    // time is in seconds, the clock's in milliseconds.
    void barsAt(const char* symbol, double close)
    {
        EngineBar bar{};
        bar.time = kBuilderNowMs / 1000;
        bar.open = bar.high = bar.low = bar.close = close;
        engine.ingestBars(fnv1a64(QString::fromLatin1(symbol)), {bar});
    }

    // Each window is held by pointer, so a returned reference stays valid when a later call makes
    // the vector grow. Windows live until TearDown, so earlier ones keep reacting to the bus and
    // the store.
    StrategyBuilderWindow& makeWindow(EngineHandle* handle)
    {
        windows.push_back(std::make_unique<StrategyBuilderWindow>(handle, &bus, nullptr));
        return *windows.back();
    }

    template <typename T>
    T* child(StrategyBuilderWindow& w, const char* name)
    {
        // Looks up by object name and type together and gives null when nothing matches, so the
        // names used here have to follow the window's.
        return w.findChild<T*>(QLatin1String(name));
    }
    QString banner(StrategyBuilderWindow& w) { return child<QLabel>(w, "strategyBanner")->text(); }
    bool submitEnabled(StrategyBuilderWindow& w) { return child<QPushButton>(w, "strategySubmit")->isEnabled(); }

    EngineHandle engine;
    SymbolBus bus;
    // Declared after the engine and the bus, and therefore destroyed before them.
    std::vector<std::unique_ptr<StrategyBuilderWindow>> windows;
};

// The chain's mid carried over to ES: 5825 over 582.5 is a factor of 10, and the mid at 582 is
// (5.0 + 5.1) / 2 = 5.05, giving 50.5. The one below gives 45.5 from 4.5 and 4.6.
const double kM582 = 10.0 * (2 * builderCallBid(582) + 0.1) / 2.0;
const double kM583 = 10.0 * (2 * builderCallBid(583) + 0.1) / 2.0;

TEST_F(StrategyBuilderWindowTest, BullCallSpreadSubmitsTwoLegsAtLiveMidsAndTheirMidsFollowTheChain)
{
    // Symbol, bars and chain are all in place before the window is built, so it has live prices
    // from its constructor on.
    bus.setSymbol(QStringLiteral("ES"));
    barsAt("ES", 5825.0);
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), builderSpyChain()));
    StrategyBuilderWindow& w = makeWindow(&engine);
    EXPECT_DOUBLE_EQ(w.spot(), 5825.0);
    EXPECT_EQ(child<QLabel>(w, "strategyStatus")->text(), QStringLiteral("ES   S=5825.00"));
    child<QSpinBox>(w, "strategyContracts")->setValue(2);
    EXPECT_EQ(banner(w), QStringLiteral("PRICING: LIVE CHAIN MID · SPY · 3 DTE · 8s"));
    EXPECT_EQ(child<QTableWidget>(w, "strategyLegs")->horizontalHeaderItem(4)->text(), QStringLiteral("Premium (MID)"));
    // The chain's strike 582 times 10. Without a usable chain the same cell reads 5825, as the
    // THEO test shows.
    EXPECT_EQ(child<QTableWidget>(w, "strategyLegs")->item(0, 2)->text(), QStringLiteral("5820.0"));
    EXPECT_FALSE(child<QDoubleSpinBox>(w, "strategyIv")->isEnabled()) << "the IV input is for THEO only";
    // Halfway between the call's 18 and the put's 19.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(w, "strategyIv")->value(), 18.5) << "seeded from the chain's ATM IV";
    ASSERT_TRUE(submitEnabled(w));

    QSignalSpy legs(&w, &StrategyBuilderWindow::legSubmitted);
    child<QPushButton>(w, "strategySubmit")->click();
    ASSERT_EQ(legs.size(), 2);
    const QList<QVariant> expected[] = {
        {QStringLiteral("ES_CALL_5820.0"), QStringLiteral("BUY"), 2, kM582, QStringLiteral("LIMIT"),
         QStringLiteral("DAY"), 0.0, 0.0},
        {QStringLiteral("ES_CALL_5830.0"), QStringLiteral("SELL"), 2, kM583, QStringLiteral("LIMIT"),
         QStringLiteral("DAY"), 0.0, 0.0}};
    // Compared argument by argument, so a failure names the leg and the position instead of
    // printing whole lists.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(legs.at(i).size(), 8);
        for (int arg = 0; arg < 8; ++arg)
            EXPECT_EQ(legs.at(i).at(arg), expected[i].at(arg)) << "leg " << i << " argument " << arg;
    }
    // Lower case on purpose: the leg went out as ES_CALL_5820.0, and the lookup has to find it
    // regardless of case.
    const QString key = QStringLiteral("es_call_5820.0");
    EXPECT_DOUBLE_EQ(w.liveChainMid(key), kM582);

    // Stale past the cap; fresh again.
    setDepthClockMs(kBuilderNowMs - 8000 + 300001);
    // The chain is now 300001 ms old, one past the limit. Only the clock moved and nothing was
    // filed, so the age must be worked out at the time of the call.
    EXPECT_EQ(w.liveChainMid(key), 0.0);
    setDepthClockMs(kBuilderNowMs);

    // Another symbol, then back on the same expiry.
    bus.setSymbol(QStringLiteral("NQ"));
    // The mid is withheld while the bus is on another symbol, but the leg is not forgotten: going
    // back restores the same value.
    EXPECT_EQ(w.liveChainMid(key), 0.0);
    bus.setSymbol(QStringLiteral("ES"));
    EXPECT_DOUBLE_EQ(w.liveChainMid(key), kM582);

    // A chain for the other expiry, filed by any panel, ends the mids of the old legs.
    QSignalSpy refreshed(&w, &StrategyBuilderWindow::chainMidsRefreshed);
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), builderSpyChain(1)));
    EXPECT_EQ(refreshed.size(), 1);
    EXPECT_EQ(w.liveChainMid(key), 0.0);
    // A key such as ES_CALL_5820.0 holds symbol, side and strike but no expiry. A second
    // submission under the new expiry would share keys with the legs still held, so Submit stays
    // off until the expiries agree.
    EXPECT_FALSE(submitEnabled(w)) << "the same leg keys are still held under the first expiry";
    legs.clear();
    child<QPushButton>(w, "strategySubmit")->click();
    EXPECT_TRUE(legs.isEmpty()) << "a guarded Submit does nothing";

    // Filing the first expiry again revives the mid, which shows the leg had been kept. Only
    // forgetLeg ends it for good, with the chain still live.
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), builderSpyChain(0)));
    EXPECT_DOUBLE_EQ(w.liveChainMid(key), kM582);
    w.forgetLeg(QStringLiteral("ES_CALL_5820.0"));
    EXPECT_EQ(w.liveChainMid(key), 0.0);
}

struct BuilderTheoCase {
    const char* name;
    QByteArray chain;
};

// The store accepts both chains, so the refusal to price from them is made later, on the way to
// the mids. The window still reports a refresh for each, since whoever reads the mids has to learn
// that they are gone.
TEST_F(StrategyBuilderWindowTest, WithoutUsableMidsItPricesTheoAndKeepsSubmitDisabled)
{
    bus.setSymbol(QStringLiteral("ES"));
    barsAt("ES", 5825.0);
    StrategyBuilderWindow& w = makeWindow(&engine);
    const QString theo =
        QStringLiteral("PRICING: THEO — no live options chain · Black-Scholes at the IV input · Submit disabled");
    // A bid of 0 leaves the nearest strike without a mid, and a fractional open interest makes the
    // engine refuse the chain. Both must end in the same banner.
    const std::vector<BuilderTheoCase> cases = {
        {"a nearest row without a call bid", builderSpyChain(0, "call_bid", 0.0)},
        {"a count the engine refuses", builderSpyChain(0, "call_oi", 12.5)},
    };
    for (const BuilderTheoCase& c : cases) {
        // Made anew for each case, so the count of 1 belongs to this chain alone.
        QSignalSpy refreshed(&w, &StrategyBuilderWindow::chainMidsRefreshed);
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), c.chain)) << c.name;
        EXPECT_EQ(refreshed.size(), 1) << c.name;
        EXPECT_EQ(banner(w), theo) << c.name;
        EXPECT_FALSE(submitEnabled(w)) << c.name;
        EXPECT_EQ(child<QTableWidget>(w, "strategyLegs")->horizontalHeaderItem(4)->text(),
                  QStringLiteral("Premium (THEO)"))
            << c.name;
        EXPECT_EQ(child<QTableWidget>(w, "strategyLegs")->item(0, 2)->text(), QStringLiteral("5825")) << c.name;
        // Submit is off, yet the legs still carry a model price for the table and the curve.
        EXPECT_GT(w.legs().front().premium, 0.0) << c.name;
    }
    // An empty answer is not filed: the builder keeps what it had.
    EXPECT_FALSE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), R"({"entries":[]})"));
    EXPECT_EQ(banner(w), theo);
}

TEST_F(StrategyBuilderWindowTest, NoSpotLeavesARescalePendingUntilBarsArrive)
{
    bus.setSymbol(QStringLiteral("ES"));
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), builderSpyChain()));
    StrategyBuilderWindow& w = makeWindow(&engine);
    // The chain is there but the ES spot is not, so there is no factor to carry SPY strikes over
    // to ES. The table stays empty and remembers that the work is due.
    EXPECT_TRUE(w.chainMidTable().rows().isEmpty());
    EXPECT_TRUE(w.chainMidTable().rescalePending());
    barsAt("ES", 5825.0);
    // Nothing is called on the window after the bars arrive; the wait just lets its own timer run
    // and pick them up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.chainMidTable().rows().isEmpty(); }, 5000)) << "the next tick";
    EXPECT_FALSE(w.chainMidTable().rescalePending());

    // A window may be built without an engine: it shows no status and reports a spot of 0.
    StrategyBuilderWindow& noEngine = makeWindow(nullptr);
    EXPECT_TRUE(child<QLabel>(noEngine, "strategyStatus")->text().isEmpty());
    EXPECT_EQ(noEngine.spot(), 0.0);
}

// The frame's words over the chain the builder asks: an answer, then a failure with the
// chain held, then a symbol whose chain never came.
TEST_F(StrategyBuilderWindowTest, TheChainReportsItsDataStateThroughAnswersAndFailures)
{
    // SetUp lined up 404 replies, and these would be served ahead of the good answer queued next.
    backend->clearQueuedReplies();
    backend->queueReply(QStringLiteral("/api/panels/options-chain"),
                        standin::HttpReply::json(200, QJsonDocument::fromJson(builderSpyChain()).object()));
    bus.setSymbol(QStringLiteral("ES"));
    barsAt("ES", 5825.0);
    StrategyBuilderWindow& w = makeWindow(&engine);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.dataState() == PanelDataState::Live; }, 8000));
    EXPECT_EQ(child<QLabel>(w, "strategyChainStatus")->text(), QStringLiteral("LIVE"));

    // This makes the held chain 98 s old, well inside the 300 s for which its mids count. The
    // failed refresh then has a chain to fall back on, hence Stale and not Offline.
    setDepthClockMs(kBuilderNowMs + 90'000);
    backend->queueReply(QStringLiteral("/api/panels/options-chain"),
                        standin::HttpReply::error(404, QStringLiteral("gone")));
    w.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.dataState() == PanelDataState::Stale; }, 8000));
    EXPECT_TRUE(child<QLabel>(w, "strategyChainStatus")->text().startsWith(QStringLiteral("STALE — ")));

    // Queued before the symbol changes, because the change itself sets off the request.
    backend->queueReply(QStringLiteral("/api/panels/options-chain"),
                        standin::HttpReply::error(404, QStringLiteral("gone")));
    bus.setSymbol(QStringLiteral("XYZ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.dataState() == PanelDataState::Offline; }, 8000));
    EXPECT_TRUE(child<QLabel>(w, "strategyChainStatus")->text().startsWith(QStringLiteral("OFFLINE — ")));
}

// Before the chain is here its status waits in the language shown.
TEST_F(StrategyBuilderWindowTest, TheChainsWaitReadsInTheLanguageShown)
{
    for (const char* code : {"de", "ja", "ar"}) {
        SCOPED_TRACE(code);
        // Has to be alive while the window is built and while translate is called below, as both
        // read the language it sets.
        const testing_support::TranslationMissRun run(code);
        StrategyBuilderWindow& w = makeWindow(&engine);
        const QString wait = child<QLabel>(w, "strategyChainStatus")->text();
        const QString english = QString::fromUtf8(kFrameLoading);
        EXPECT_EQ(wait, translate(english));
        // Needed beside the check above: a phrase without a translation would come back in English
        // and compare equal there.
        EXPECT_NE(wait, english);
    }
}

TEST_F(StrategyBuilderWindowTest, PayoffStatisticsAndTheFirstCentreSeed)
{
    // The chain is filed under the symbol itself, so its strikes and prices apply without any
    // factor, and with no engine there are no bars.
    bus.setSymbol(QStringLiteral("XYZ"));
    // The mids are 30 here and 25 for the strike above, so the spread costs 5. With 10 between the
    // strikes, that leaves 10 - 5 = 5 as the most to gain and 5 as the most to lose.
    const QJsonObject low{{"strike", 5825}, {"call_bid", 29.5}, {"call_ask", 30.5}, {"put_bid", 20}, {"put_ask", 21}};
    const QJsonObject high{{"strike", 5835}, {"call_bid", 24.5}, {"call_ask", 25.5}, {"put_bid", 26}, {"put_ask", 27}};
    const QJsonObject chain{{"underlying", "XYZ"},       {"underlying_price", 5825},
                            {"expiries", QJsonArray{"2026-12-18"}}, {"selected_expiry", 0},
                            {"last_updated_ms", qint64(kBuilderNowMs)}, {"entries", QJsonArray{low, high}}};
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("XYZ"),
                                                             QJsonDocument(chain).toJson(QJsonDocument::Compact)));
    StrategyBuilderWindow& w = makeWindow(nullptr);
    ASSERT_TRUE(w.chainMidTable().livePricing());
    // The pattern matches the start of the name because the ending changes with the sign, as in
    // statValNeg and statValPos. The labels are searched for again on each call, and the index is
    // their order in the window.
    const auto stat = [&](int index) { return w.findChildren<QLabel*>(QRegularExpression("^statVal"))[index]; };
    EXPECT_EQ(stat(0)->text(), QStringLiteral("$5.00")) << "max profit";
    EXPECT_EQ(stat(1)->text(), QStringLiteral("-$5.00")) << "max loss";
    EXPECT_EQ(stat(1)->objectName(), QStringLiteral("statValNeg"));
    EXPECT_EQ(stat(2)->text(), QStringLiteral("5827.66")) << "breakeven between grid points";
    EXPECT_EQ(stat(3)->text(), QStringLiteral("$5.00")) << "net debit";
    EXPECT_EQ(stat(3)->objectName(), QStringLiteral("statValPos"));

    child<QComboBox>(w, "strategyPreset")->setCurrentIndex(3);
    const QStringList crossings = stat(2)->text().split(QStringLiteral(" / "));
    ASSERT_EQ(crossings.size(), 2) << stat(2)->text().toStdString();
    // Reading the number and printing it with two decimals must give the same text, which pins the
    // format without fixing the prices.
    for (const QString& crossing : crossings)
        EXPECT_EQ(crossing, QString::number(crossing.toDouble(), 'f', 2));
    EXPECT_LT(crossings[0].toDouble(), 5825.0);
    EXPECT_GT(crossings[1].toDouble(), 5825.0);

    // The first spot of the process seeds the centre strike, half steps away from zero.
    bus.setSymbol(QStringLiteral("ES"));
    barsAt("ES", 5827.5);
    StrategyBuilderWindow& first = makeWindow(&engine);
    // 5827.5 is 1165.5 steps of 5, and the half goes up to 1166, hence 5830. The XYZ window above
    // was built without an engine and did not use up the seed.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(first, "strategyCenter")->value(), 5830.0);
    StrategyBuilderWindow& second = makeWindow(&engine);
    // The seed is spent on the window before, so this one opens at 5825 although the spot is the
    // same.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(second, "strategyCenter")->value(), 5825.0);
}

// The centre strike is a price of the underlying: it shows and steps on the underlying's tick
// and follows the symbol the bus gives.
TEST_F(StrategyBuilderWindowTest, TheCentreStrikeStepsOnTheUnderlyingsTick)
{
    test::noteTypedPriceRecords();
    // Built before any symbol is set, so the box has to take each tick from the bus and not from
    // its constructor.
    StrategyBuilderWindow& w = makeWindow(nullptr);
    auto* centre = child<QDoubleSpinBox>(w, "strategyCenter");
    for (const test::TypedPriceCase& c : test::kTypedPriceCases) {
        SCOPED_TRACE(c.name);
        bus.setSymbol(QString::fromLatin1(c.symbol));
        EXPECT_DOUBLE_EQ(centre->singleStep(), c.tick);
        // Typed into the box's inner line edit and then committed with interpretText, so the text
        // goes through parsing and snapping as a user's entry would; setValue would skip the
        // parsing.
        centre->findChild<QLineEdit*>()->setText(QString::fromLatin1(c.offGrid));
        centre->interpretText();
        EXPECT_EQ(centre->value(), c.snapped);
        EXPECT_EQ(centre->text().toStdString(), c.shown);
    }
    // The catalogue is shared by the whole process, so the records noted at the top are dropped
    // for later tests. The checks in the loop do not return early, so this line is reached even
    // when a case fails.
    InstrumentCatalogue::instance().forget();
}

} // namespace
} // namespace veltrane
