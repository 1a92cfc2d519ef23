/*
 * Runs a trailing stop panel against a bar engine and a paper order book, under clocks moved by
 * hand. ingestRising supplies bars, makeWindow opens the panel on them, and makeReady hands over
 * lockout, ladder, orders and position. Once trailing is on, the panel asks for a stop move by
 * signal; route carries it to the paper book and answers inside the same call. The bar cache,
 * depth clock, instrument catalogue and language are shared by the process, so they are put back
 * after use. Tests read the outcome from the gate's reason, the state text, the requested prices
 * and the painted texts.
 */
#include "panels/planning/TrailStopWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/BarCache.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "services/SettingsBehind.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"

#include "panels/framework/tests/FrameworkTestSupport.h"
#include "PaintRecording.h"
#include "ScopedSettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace veltrane {
namespace {

// Milliseconds on a whole minute, so one-minute bars counted back from here fall on minute
// boundaries.
constexpr int64_t kTrailNow = 1'800'000'000'000;

// The panel with its painting reachable: the texts one paint of its content draws.
class TrailPaintProbe : public TrailStopWindow {
public:
    using TrailStopWindow::TrailStopWindow;
    QStringList paintedTexts()
    {
        // The device has the panel's current size, and the painter is ended before the texts are
        // read, so that it has let go of the device by then.
        testing_support::TextKeepingDevice device(size());
        QPainter painter(&device);
        paintContent(painter, rect());
        painter.end();
        return device.texts();
    }
};

// Engine and paper book belong to the fixture, so each test starts with no bars and no orders.
// Inside a table loop they are shared by the cases, which is why some loops make a book of their
// own or flatten at the end.
class TrailStopWindowTest : public ::testing::Test {
protected:
    TrailStopWindowTest() { testing_support::frameworkTestApp(); }

    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        // The folders are redirected before the settings store is opened and before a window
        // exists, so neither can reach the user's own configuration.
        QStandardPaths::setTestModeEnabled(true);
        qputenv("XDG_CONFIG_HOME", temp_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", temp_.filePath(QStringLiteral("data")).toUtf8());
        settings_.emplace(temp_.filePath(QStringLiteral("config")));
        // Every bar read misses the cache, so each case sees the bars it ingested.
        BarCache::instance().setClock([this] { return cacheNs_ += 3'000'000'000LL; });
        // Two clocks start at the same moment: this one and now_, which the window reads through
        // setClock. A test that lets a long time pass has to move both.
        setDepthClockMs(kTrailNow);
        now_ = kTrailNow;
    }

    void TearDown() override
    {
        // The installed clock holds a pointer to this fixture. Left in the cache, it would be
        // called after the fixture is gone by the next test that reads bars.
        BarCache::instance().setClock({});
        setDepthClockMs(0);
        // A language a case chose lands in this case's folder, before the folder goes.
        waitForSettingsBehind();
    }

    // `count` one-minute bars ending at now, closes rising by 0.5 from `firstClose`,
    // each 2 points high: ATR 2, so ATR x 3 trails 6 under the last close.
    void ingestRising(const QString& symbol, int count, double firstClose)
    {
        std::vector<EngineBar> bars;
        for (int i = 0; i < count; ++i) {
            const double close = firstClose + 0.5 * i;
            // Bar times are in seconds while now_ is in milliseconds. The last bar lands on now
            // and the first count - 1 minutes earlier. A second call at the same now_ hits the
            // same minutes, which is how a test puts a higher series in place of the first.
            const int64_t t = now_ / 1000 - int64_t(count - 1 - i) * 60;
            // The range stays 2 because a close moves only 0.5: the high is 1.5 above the close
            // before it, less than the bar's own height. From 4980, bar 30 closes at 4980 + 29 x
            // 0.5 = 4994.5 and the trail stands at 4988.5, the number many tests below expect.
            bars.push_back(EngineBar{t, close, close + 1.0, close - 1.0, close, 10.0, 0.0, 0.0});
        }
        ASSERT_EQ(engine_.ingestBars(fnv1a64(symbol), bars), 0);
    }

    std::unique_ptr<TrailPaintProbe> makeWindow(const QString& symbol)
    {
        auto window = std::make_unique<TrailPaintProbe>(&engine_, nullptr);
        // The clock goes in before switchSymbol, which loads the bars, so the first trail is
        // already stamped with the test's time and not the machine's.
        window->setClock([this] { return now_; });
        window->resize(700, 600);
        window->switchSymbol(symbol);
        return window;
    }

    // The shell's routing: direct connections, the answer inside the emission.
    void route(TrailStopWindow& window, bool answer = true)
    {
        // The window is the context object of the three connections, so they end with it. The
        // paper book outlives the window and would otherwise call into a deleted one.
        TrailStopWindow* w = &window;
        QObject::connect(&paper_, &PaperZorevavEngine::orderBookChanged, w, [this, w](const QString& s) {
            w->setWorkingOrders(s, paper_.ordersFor(s));
        });
        QObject::connect(&paper_, &PaperZorevavEngine::positionChanged, w, [this, w](const QString& s) {
            w->setPosition(s, paper_.positionFor(s));
        });
        // The answer arrives before the emission returns, so the panel must already have noted the
        // order as in flight when it emits. With answer set to false the request is only counted,
        // which leaves the modify open for the tests of timeout and book changes.
        QObject::connect(w, &TrailStopWindow::modifyOrderRequested, w, [this, w, answer](quint64 id, double price) {
            ++modifies_;
            lastModifyPrice_ = price;
            if (answer)
                w->noteModifyResult(id, paper_.modifyOrder(id, price), QString());
        });
    }

    // Long 1 at 5000 with a bracket whose stop rests at 4985.
    uint64_t holdLongWithStop(const QString& symbol)
    {
        // The stop's distance is given in ticks: 60 x 0.25 = 15 points under the fill. The trade
        // on the next line fills the entry, so both calls are needed before a position and its
        // stop exist. The result is 0 if no stop leg is found.
        paper_.placeOrder(symbol, true, 1, 0.0, true, 40, 60, 0.25, 0);
        paper_.onLiveTrade(symbol, 5000.0);
        for (const PaperOrder& o : paper_.ordersFor(symbol))
            if (o.kind == kPaperStopKind)
                return o.id;
        return 0;
    }

    // Hands the present state over directly, for a window that was not connected while the book
    // changed or is not connected at all. Trailing is still off at this point in the tests, so
    // none of these calls sends a move.
    void makeReady(TrailStopWindow& window, const QString& symbol)
    {
        window.setRiskLockout(false);
        window.setZorevavArmed(true);
        window.setWorkingOrders(symbol, paper_.ordersFor(symbol));
        window.setPosition(symbol, paper_.positionFor(symbol));
    }

    QTemporaryDir temp_{QDir::tempPath() + QStringLiteral("/trail-XXXXXX")};
    std::optional<testing_support::ScopedSettingsStore> settings_; // ends before the folder goes
    EngineHandle engine_;
    PaperZorevavEngine paper_;
    // Monotonic over the whole run: the cache is one per process.
    static inline int64_t cacheNs_ = 0;
    int64_t now_ = kTrailNow;
    int modifies_ = 0;
    double lastModifyPrice_ = 0.0;
};

TEST_F(TrailStopWindowTest, ANewPanelShowsItsDefaults)
{
    // Without an engine there are no bars, so there is no level and the distance shows a dash.
    TrailStopWindow window(nullptr, nullptr);
    EXPECT_EQ(window.symbol(), QStringLiteral("AAPL"));
    EXPECT_EQ(window.symbolField()->text(), QStringLiteral("AAPL"));
    EXPECT_EQ(window.methodBox()->currentText(), QStringLiteral("ATR × K"));
    EXPECT_EQ(window.kBox()->text(), QStringLiteral("3.00"));
    EXPECT_EQ(window.lookbackBox()->value(), 14);
    EXPECT_TRUE(window.longButton()->isChecked());
    EXPECT_FALSE(window.trailBox()->isChecked());
    EXPECT_EQ(window.distanceText(), QStringLiteral("Distance: —"));
    EXPECT_EQ(window.gateReason(), QStringLiteral("off - trailing is opt-in"));
}

TEST_F(TrailStopWindowTest, TooFewBarsLeaveTheGateWaitingForATrail)
{
    struct Case {
        const char* symbol;
        int bars;
        int lookback;
        bool computed;
    };
    // The engine is shared by the rows and the bars always end at the same minute, so the counts
    // must not fall from row to row: older bars left behind by a longer row would make a shorter
    // one computable. The limits are 20 bars at lookback 14 and 21 at lookback 16.
    const Case cases[] = {{"ES", 19, 14, false}, {"ES", 20, 14, true}, {"ES", 20, 16, false}, {"ES", 21, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bars << " bars, lookback " << c.lookback);
        const QString symbol = QString::fromLatin1(c.symbol);
        // A new book for each row keeps the position at 1; a shared one would still hold the long
        // of the row before.
        PaperZorevavEngine fresh;
        ingestRising(symbol, c.bars, 4980.0);
        auto window = makeWindow(symbol);
        window->lookbackBox()->setValue(c.lookback);
        fresh.placeOrder(symbol, true, 1, 0.0, true, 40, 60, 0.25, 0);
        fresh.onLiveTrade(symbol, 5000.0);
        window->setRiskLockout(false);
        window->setZorevavArmed(true);
        window->setWorkingOrders(symbol, fresh.ordersFor(symbol));
        window->setPosition(symbol, fresh.positionFor(symbol));
        QSignalSpy modifies(window.get(), &TrailStopWindow::modifyOrderRequested);
        window->trailBox()->setChecked(true);
        EXPECT_EQ(window->hasBars(), c.computed);
        if (!c.computed) {
            // Lockout, ladder, position and stop have been supplied, so the missing trail is the
            // first reason left for the gate to report.
            EXPECT_EQ(window->gateReason(), QStringLiteral("no trail level computed yet"));
            EXPECT_TRUE(window->paintedTexts().contains(QStringLiteral("Awaiting bars for ES...")));
            EXPECT_EQ(modifies.count(), 0);
        }
    }
}

TEST_F(TrailStopWindowTest, AValidLevelShowsItsDistance)
{
    ingestRising(QStringLiteral("ES"), 30, 4980.0);
    auto window = makeWindow(QStringLiteral("ES"));
    ASSERT_TRUE(window->trailValid());
    // 4980 + 29 x 0.5 = 4994.5 is the last close, less 3 x 2 is 4988.5. The percentage is of the
    // close: 6 / 4994.5 = 0.12 %.
    EXPECT_DOUBLE_EQ(window->trailLevel(), 4988.5);
    // 6 under the last close of 4994.5.
    EXPECT_EQ(window->distanceText(), QStringLiteral("Distance: $6.00 (0.12%)"));
    const QStringList texts = window->paintedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("$4988.50")));
    EXPECT_TRUE(texts.contains(QStringLiteral("ATR x K")));
}

// The footers' templates are the phrases: filled in English first, they were texts no table
// knows and showed in English whatever the language. With bars, the walk's caption; without,
// the gate's.
TEST_F(TrailStopWindowTest, TheFootersAreInTheLanguageInForce)
{
    const struct {
        const char* symbol;
        int bars;
        const char* footer;
    } cases[] = {{"ES", 30, "ATR x K Stop-Rücklauf - bewegt keine Order"}, {"NQ", 5, "keine Bars - Trail: "}};
    // 30 bars are enough for a trail and its caption; 5 are below the 20 needed at the default
    // lookback and lead to the gate's footer.
    for (const auto& c : cases) {
        ingestRising(QString::fromLatin1(c.symbol), c.bars, 4980.0);
        auto window = makeWindow(QString::fromLatin1(c.symbol));
        // Set after the window was built, so the texts have to be looked up at painting time.
        // English comes back as soon as the texts are captured, before anything is checked.
        setLanguage(QStringLiteral("de"));
        const QStringList texts = window->paintedTexts();
        setLanguage(QStringLiteral("en"));
        const QString footer = QString::fromUtf8(c.footer);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(footer); }))
            << c.symbol << ": " << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Schluss")) || texts.contains(QStringLiteral("aufwärts/Long")))
            << "the legend too";
    }
}

// The state row reads the gate's reason in the language shown, while the reason the log
// writes stays English.
TEST_F(TrailStopWindowTest, TheStateReadsInTheLanguageShown)
{
    // The language belongs to the process, and a failed ASSERT leaves the test at once. The guard
    // restores English on that way out too, so that later tests do not fail for a foreign reason.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* name;
        std::function<void(TrailStopWindow&)> setUp;
        const char* english;
        const char* de;
        const char* ja;
        const char* ar;
    };
    const Case cases[] = {
        {"opt-in", [](TrailStopWindow&) {}, "off - trailing is opt-in", "aus - Nachziehen ist freiwillig",
         "オフ - トレールは任意", "متوقف - التتبع اختياري"},
        {"kill switch",
         [](TrailStopWindow& w) {
             // The switch is engaged before trailing goes on. In the other order the change would
             // switch trailing off, and the reason would read "off - kill switch engaged" instead.
             w.setKillSwitch(true);
             w.onTrailArmToggled(true);
         },
         "kill switch engaged", "Notaus aktiv", "キルスイッチ作動中", "مفتاح الإيقاف مفعّل"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow(QStringLiteral("ES"));
        c.setUp(*window);
        window->reevaluate();
        ASSERT_EQ(window->gateReason(), QString::fromUtf8(c.english));
        for (const auto& [code, state] : {std::pair{"de", c.de}, std::pair{"ja", c.ja}, std::pair{"ar", c.ar}}) {
            setLanguage(QString::fromLatin1(code));
            EXPECT_EQ(window->stateText(), QString::fromUtf8(state)) << code;
            EXPECT_EQ(window->gateReason(), QString::fromUtf8(c.english)) << "the log's reason stays English";
        }
        setLanguage(QStringLiteral("en"));
    }
}

// Switched off by an event, the state names the event in the language shown; the log's reason
// stays English.
TEST_F(TrailStopWindowTest, TheReasonTheTrailWentOffReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {
        {"de", "aus - Symbol gewechselt"}, {"ja", "オフ - 銘柄が変更されました"}, {"ar", "متوقف - تغيّر الرمز"}};
    auto window = makeWindow(QStringLiteral("ES"));
    window->onTrailArmToggled(true);
    ASSERT_TRUE(window->isArmed());
    window->switchSymbol(QStringLiteral("NQ"));
    // The event's reason has to survive a fresh evaluation; it must not fall back to the general
    // opt-in text.
    window->reevaluate();
    ASSERT_FALSE(window->isArmed());
    ASSERT_EQ(window->gateReason(), QStringLiteral("off - symbol changed"));
    for (const auto& [code, state] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        EXPECT_EQ(window->stateText(), QString::fromUtf8(state));
        EXPECT_EQ(window->gateReason(), QStringLiteral("off - symbol changed"));
    }
}

TEST_F(TrailStopWindowTest, DataOfAnotherInstrumentChangesNothing)
{
    struct Case {
        const char* dataSymbol;
        bool taken;
    };
    // A window on the root ES accepts the dated contract ESM6, also in lower case and with a blank
    // behind it. ESTC only shares the first two letters, so its orders and position must leave the
    // window empty.
    const Case cases[] = {{"NQ", false}, {"ESM6", true}, {"esm6 ", true}, {"ESTC", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataSymbol);
        auto window = makeWindow(QStringLiteral("ES"));
        PaperOrder stop;
        stop.id = 9;
        stop.kind = kPaperStopKind;
        stop.price = 4985.0;
        // A group id other than 0 marks the stop as part of a bracket.
        stop.groupId = 1;
        window->setWorkingOrders(QString::fromLatin1(c.dataSymbol), {stop});
        PaperPosition pos;
        pos.qty = 2;
        window->setPosition(QString::fromLatin1(c.dataSymbol), pos);
        EXPECT_EQ(window->orders().size(), c.taken ? 1 : 0);
        EXPECT_EQ(window->hasPosition(), c.taken);
        EXPECT_EQ(window->position().qty, c.taken ? 2 : 0);
    }
    auto crypto = makeWindow(QStringLiteral("BTC-USDT"));
    PaperPosition pos;
    pos.qty = 1;
    crypto->setPosition(QStringLiteral("BTC-EUR"), pos);
    EXPECT_FALSE(crypto->hasPosition()) << "another quote is another instrument";
}

TEST_F(TrailStopWindowTest, SwitchingOnWalksTheStopAndCoolsDown)
{
    const QString symbol = QStringLiteral("ES");
    ingestRising(symbol, 30, 4980.0);
    auto window = makeWindow(symbol);
    route(*window);
    const uint64_t stopId = holdLongWithStop(symbol);
    ASSERT_NE(stopId, 0u);
    makeReady(*window, symbol);
    EXPECT_EQ(modifies_, 0) << "nothing leaves while trailing is off";

    QSignalSpy spy(window.get(), &TrailStopWindow::modifyOrderRequested);
    window->onTrailArmToggled(true);
    // The gate finds nothing to object to: 4988.5 is 3.5 points above the stop at 4985 and well
    // under the mark of 5000. The request, its answer and the count of moves therefore all happen
    // inside the toggle call.
    ASSERT_EQ(spy.count(), 1) << "the first move leaves before the switch-on returns";
    EXPECT_EQ(spy.at(0).at(0).value<quint64>(), stopId);
    EXPECT_DOUBLE_EQ(spy.at(0).at(1).toDouble(), 4988.5);
    EXPECT_EQ(window->movesSent(), 1);
    EXPECT_EQ(window->movesSentText(),
              QStringLiteral("1  -  last $4988.50 at %1")
                  .arg(QDateTime::fromMSecsSinceEpoch(kTrailNow).toString(QStringLiteral("HH:mm:ss"))));
    EXPECT_DOUBLE_EQ(paper_.ordersFor(symbol).constFirst().kind == kPaperStopKind
                         ? paper_.ordersFor(symbol).constFirst().price
                         : paper_.ordersFor(symbol).constLast().price,
                     4988.5);
    // At this moment two reasons apply: the stop is already at the trail's level, and the last
    // move was just now. The missing improvement is asked about first, so it is the one shown.
    EXPECT_EQ(window->stateText(), QStringLiteral("trail has not improved on the working stop"));

    // A better trail within 2000 ms of the confirmation waits.
    ingestRising(symbol, 30, 4981.0);
    // The new bars raise the level by one point, to 4981 + 14.5 - 6 = 4989.5. After 1500 ms the
    // move still has to wait; the further 500 ms make exactly 2000, which is enough.
    now_ += 1500;
    window->recompute();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(window->gateReason(), QStringLiteral("cooling down after the last move"));
    now_ += 500;
    window->recompute();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_DOUBLE_EQ(lastModifyPrice_, 4989.5);
}

TEST_F(TrailStopWindowTest, AStopPlacedOnAnotherTickTrailsOnTheInstrumentsOwn)
{
    // The bars of each case trail 6 under their last close: 4988.5 plus the first close's odd part.
    const struct {
        const char* name;
        const char* symbol;
        double masterTick; // the instrument master's answer; 0 for none
        double firstClose;
        double level;
    } cases[] = {
        {"listed future on quarters", "ES", 0, 4980.0, 4988.5},
        {"32nds future on quarter 32nds", "ZN", 0, 4980.3, 4988.796875},
        {"currency future", "6E", 0, 4980.30003, 4988.80000},
        {"perpetual known from its record", "ETH-PERP", 0.05, 4980.33, 4988.80},
        {"unlisted stock on its kind's cent", "ACME", 0, 4980.333, 4988.83},
    };
    InstrumentCatalogue& catalogue = InstrumentCatalogue::instance();
    // A long's level is rounded down to the instrument's own tick. ZN: 4988.8 becomes 4988 +
    // 102/128 = 4988.796875. 6E: 4988.80003 drops to 4988.80000. ETH-PERP: 4988.83 on a tick of
    // 0.05 gives 4988.80. ACME: 4988.833 is cut to the cent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString symbol = QString::fromLatin1(c.symbol);
        // The catalogue is one per process, so ticks noted for an earlier row or test are dropped
        // before each row and once more after the loop.
        catalogue.forget();
        if (c.masterTick > 0)
            catalogue.noteMasterRecord(symbol, c.masterTick);
        ingestRising(symbol, 30, c.firstClose);
        auto window = makeWindow(symbol);
        route(*window);
        // The bracket came with whole points, a tick none of these instruments trades on.
        paper_.placeOrder(symbol, true, 1, 0.0, true, 40, 20, 1.0, 0);
        // 20 ticks of 1.0 put the stop at 4980, more than 8 points under the levels in the table,
        // so a move is due in each row.
        paper_.onLiveTrade(symbol, 5000.0);
        makeReady(*window, symbol);
        QSignalSpy spy(window.get(), &TrailStopWindow::modifyOrderRequested);
        window->onTrailArmToggled(true);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_NEAR(spy.at(0).at(1).toDouble(), c.level, 1e-9) << "the trail's level on the instrument's own tick";
        // The book lives on through the loop; this closes the row's position before the next
        // window is connected to it.
        paper_.flatten(symbol, tickSizeForSymbol(symbol));
    }
    catalogue.forget();
}

TEST_F(TrailStopWindowTest, SwitchingOnFollowsThePositionsSideAndLocksTheSideControls)
{
    const QString symbol = QStringLiteral("ES");
    auto window = makeWindow(symbol);
    PaperPosition pos;
    pos.qty = -1;
    window->setPosition(symbol, pos);
    // A short position alone leaves the side control on long. Only switching on takes the side
    // from the position, so the gate does not stop at a side mismatch.
    ASSERT_TRUE(window->longButton()->isChecked());
    window->trailBox()->setChecked(true);
    EXPECT_TRUE(window->isArmed());
    EXPECT_FALSE(window->isLongSide());
    EXPECT_TRUE(window->shortButton()->isChecked());
    // Side and symbol say which position is trailed, so they are locked while trailing is on.
    // Method, factor and lookback only shape the level and stay open for changes.
    EXPECT_FALSE(window->longButton()->isEnabled());
    EXPECT_FALSE(window->shortButton()->isEnabled());
    EXPECT_FALSE(window->symbolField()->isEnabled());
    EXPECT_TRUE(window->methodBox()->isEnabled());
    EXPECT_TRUE(window->kBox()->isEnabled());
    EXPECT_TRUE(window->lookbackBox()->isEnabled());
    window->trailBox()->setChecked(false);
    EXPECT_TRUE(window->longButton()->isEnabled());
    EXPECT_TRUE(window->symbolField()->isEnabled());
    EXPECT_EQ(window->gateReason(), QStringLiteral("off - trailing is opt-in"));
}

TEST_F(TrailStopWindowTest, ARefusalSwitchesTrailingOff)
{
    struct Case {
        const char* reason;
        const char* detail;
    };
    // A reason of blanks counts as none and is replaced by a standing phrase; a real one is shown
    // as it came.
    const Case cases[] = {{"x", "x"}, {"   ", "the modify was refused (no reason given)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const QString symbol = QStringLiteral("ES");
        PaperZorevavEngine book;
        ingestRising(symbol, 30, 4980.0);
        auto window = makeWindow(symbol);
        book.placeOrder(symbol, true, 1, 0.0, true, 40, 60, 0.25, 0);
        book.onLiveTrade(symbol, 5000.0);
        window->setRiskLockout(false);
        window->setZorevavArmed(true);
        window->setWorkingOrders(symbol, book.ordersFor(symbol));
        window->setPosition(symbol, book.positionFor(symbol));
        TrailStopWindow* w = window.get();
        const QString reason = QString::fromLatin1(c.reason);
        QObject::connect(w, &TrailStopWindow::modifyOrderRequested, w,
                         [w, reason](quint64 id, double) { w->noteModifyResult(id, false, reason); });
        // The refusal arrives inside this call, so trailing is off again when it returns. The
        // order's id is kept after that, because the state text names the order that was refused.
        window->onTrailArmToggled(true);
        const quint64 id = window->stopOrderId();
        EXPECT_FALSE(window->isArmed());
        EXPECT_EQ(window->gateReason(), QStringLiteral("off - stop move refused"));
        EXPECT_EQ(window->stateText(), QStringLiteral("stopped on #%1 - %2").arg(id).arg(QString::fromLatin1(c.detail)));
        // Only accepted moves are counted; a request that was sent and refused is not one.
        EXPECT_EQ(window->movesSent(), 0);
    }
}

// A refusal without a reason reads in the language shown; a broker's own reason stays as it came.
TEST_F(TrailStopWindowTest, ARefusalWithoutAReasonReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* noReason;
        const char* given;
    } cases[] = {
        {"de", "ausgestoppt bei #%1 - die Änderung wurde abgelehnt (ohne Begründung)", "ausgestoppt bei #%1 - REJ 42"},
        {"ja", "#%1 でストップ - 変更が拒否されました（理由なし）", "#%1 でストップ - REJ 42"},
        {"ar", "إيقاف عند #%1 - رُفض التعديل (دون ذكر سبب)", "إيقاف عند #%1 - REJ 42"},
    };
    // The refusal happens once in English and is then read in three languages. The state text must
    // therefore be put together when it is asked for, not stored as a finished sentence at the
    // moment of the refusal.
    for (const char* reason : {"  ", "REJ 42"}) {
        SCOPED_TRACE(reason);
        const QString symbol = QStringLiteral("ES");
        PaperZorevavEngine book;
        ingestRising(symbol, 30, 4980.0);
        auto window = makeWindow(symbol);
        book.placeOrder(symbol, true, 1, 0.0, true, 40, 60, 0.25, 0);
        book.onLiveTrade(symbol, 5000.0);
        window->setRiskLockout(false);
        window->setZorevavArmed(true);
        window->setWorkingOrders(symbol, book.ordersFor(symbol));
        window->setPosition(symbol, book.positionFor(symbol));
        TrailStopWindow* w = window.get();
        const QString sent = QString::fromLatin1(reason);
        QObject::connect(w, &TrailStopWindow::modifyOrderRequested, w,
                         [w, sent](quint64 id, double) { w->noteModifyResult(id, false, sent); });
        window->onTrailArmToggled(true);
        ASSERT_FALSE(window->isArmed());
        const quint64 id = window->stopOrderId();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.code);
            setLanguage(QString::fromLatin1(c.code));
            const char* expected = sent.trimmed().isEmpty() ? c.noReason : c.given;
            EXPECT_EQ(window->stateText(), QString::fromUtf8(expected).arg(id));
        }
        setLanguage(QStringLiteral("en"));
    }
}

TEST_F(TrailStopWindowTest, AnUnansweredModifyIsGivenUpAfterTenSeconds)
{
    const QString symbol = QStringLiteral("ES");
    ingestRising(symbol, 30, 4980.0);
    auto window = makeWindow(symbol);
    // The request goes out but nobody answers, so the order stays in flight until the panel gives
    // up.
    route(*window, false);
    holdLongWithStop(symbol);
    makeReady(*window, symbol);
    window->onTrailArmToggled(true);
    ASSERT_EQ(modifies_, 1);
    const quint64 id = window->stopOrderId();
    ASSERT_NE(id, 0u);

    now_ += 10000;
    window->reevaluate();
    EXPECT_TRUE(window->isArmed()) << "exactly 10,000 ms is not yet overdue";
    EXPECT_EQ(window->gateReason(), QStringLiteral("modify in flight - waiting for the answer"));

    now_ += 1;
    // The time limit is only looked at during an evaluation, and this call does not cause one.
    // Trailing is therefore still on although the modify is already overdue.
    window->setKillSwitch(false); // held value: no re-evaluation
    EXPECT_TRUE(window->isArmed());
    // Passing the same position again is enough to evaluate, now 10,001 ms after the request.
    window->setPosition(symbol, paper_.positionFor(symbol));
    EXPECT_FALSE(window->isArmed());
    EXPECT_EQ(window->gateReason(), QStringLiteral("off - modify went unanswered"));
    EXPECT_EQ(window->stateText(), QStringLiteral("stopped on #%1 - no answer to the modify after 10s").arg(id));
    EXPECT_EQ(modifies_, 1);

    window->noteModifyResult(id + 1, true, QString());
    EXPECT_EQ(window->gateReason(), QStringLiteral("off - modify went unanswered")) << "an unknown id changes nothing";
    // A late acceptance for the right id changes the reason and clears the detail, but trailing
    // stays off and the move is not counted. The user has to switch on again, knowing that the
    // stop did move after all.
    window->noteModifyResult(id, true, QString());
    EXPECT_EQ(window->gateReason(), QStringLiteral("off - the modify landed late - re-arm to continue"));
    EXPECT_TRUE(window->refusalDetail().isEmpty());
    EXPECT_EQ(window->movesSent(), 0);
}

TEST_F(TrailStopWindowTest, ASecondLinkedStopSwitchesTrailingOff)
{
    const QString symbol = QStringLiteral("ES");
    ingestRising(symbol, 30, 4980.0);
    auto window = makeWindow(symbol);
    route(*window, false);
    holdLongWithStop(symbol);
    makeReady(*window, symbol);
    // The unanswered request ties the panel to one stop id, which the larger order book below then
    // puts in doubt.
    window->onTrailArmToggled(true);
    ASSERT_NE(window->stopOrderId(), 0u);
    QList<PaperOrder> orders = paper_.ordersFor(symbol);
    PaperOrder second;
    second.id = 999;
    second.kind = kPaperStopKind;
    second.price = 4980.0;
    // The group id makes this a bracket's stop as well, so two orders count as protective. While
    // trailing is on, that ends it rather than only making it wait.
    second.groupId = 42;
    orders.append(second);
    window->setWorkingOrders(symbol, orders);
    EXPECT_FALSE(window->isArmed());
    EXPECT_EQ(window->gateReason(), QStringLiteral("off - the protective stop is no longer the only one"));
}

TEST_F(TrailStopWindowTest, AStopWithoutABracketLinkIsNeverMoved)
{
    const QString symbol = QStringLiteral("ES");
    ingestRising(symbol, 30, 4980.0);
    auto window = makeWindow(symbol);
    route(*window);
    // Zero distances give an entry without a bracket. The stop placed two lines on protects the
    // long in effect, but without a group it looks the same as an order to open a short.
    paper_.placeOrder(symbol, true, 1, 0.0, true, 0, 0, 0.25, 0);
    paper_.onLiveTrade(symbol, 5000.0);
    ASSERT_NE(paper_.placeTicketOrder(symbol, false, 1, 4985.0, false, true, 0, 0, 0.25), 0u);
    makeReady(*window, symbol);
    window->onTrailArmToggled(true);
    EXPECT_EQ(modifies_, 0);
    // The reason has no "off" in front: trailing stays on and waits, it just does not touch an
    // order it cannot place.
    EXPECT_EQ(window->gateReason(), QStringLiteral("cannot tell this resting stop from a stop-entry order"));
}

TEST_F(TrailStopWindowTest, ChangesOfTheSituationSwitchTrailingOff)
{
    struct Case {
        const char* name;
        std::function<void(TrailStopWindow&)> change;
        const char* gate;
    };
    const Case cases[] = {
        {"ladder disarmed", [](TrailStopWindow& w) { w.setZorevavArmed(false); }, "off - zorevav disarmed"},
        {"kill switch", [](TrailStopWindow& w) { w.setKillSwitch(true); }, "off - kill switch engaged"},
        {"flat", [](TrailStopWindow& w) { w.setPosition(QStringLiteral("ES"), PaperPosition{}); }, "off - position closed"},
        {"flipped",
         [](TrailStopWindow& w) {
             PaperPosition pos;
             pos.qty = -2;
             w.setPosition(QStringLiteral("ES"), pos);
         },
         "off - position flipped side"},
        {"symbol changed", [](TrailStopWindow& w) { w.switchSymbol(QStringLiteral("NQ")); }, "off - symbol changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow(QStringLiteral("ES"));
        window->setRiskLockout(false);
        // The ladder is armed first, since disarming only counts as a change from the armed state.
        window->setZorevavArmed(true);
        PaperPosition pos;
        pos.qty = 1;
        window->setPosition(QStringLiteral("ES"), pos);
        // No bars have been loaded, and switching on still succeeds. A missing level holds back
        // the move, not the switch.
        window->onTrailArmToggled(true);
        ASSERT_TRUE(window->isArmed());
        c.change(*window);
        EXPECT_FALSE(window->isArmed());
        EXPECT_EQ(window->gateReason(), QString::fromLatin1(c.gate));
    }
}

// The lockout refuses what adds risk; a tighter stop takes risk away, so the trail goes on.
TEST_F(TrailStopWindowTest, UnderTheLockoutAnArmedTrailKeepsTighteningTheStop)
{
    const QString symbol = QStringLiteral("ES");
    ingestRising(symbol, 30, 4980.0);
    auto window = makeWindow(symbol);
    route(*window);
    const uint64_t stop = holdLongWithStop(symbol);
    makeReady(*window, symbol);
    window->onTrailArmToggled(true);
    ASSERT_EQ(modifies_, 1);
    const double firstMove = lastModifyPrice_;

    // As the shell engages it: the trail hears first, then every ladder goes SAFE.
    window->setRiskLockout(true);
    // The order of these two calls matters. Disarming the ladder without a lockout switches
    // trailing off, as the test before this one shows; under the lockout the new ladder state is
    // noted but trailing goes on.
    window->setZorevavArmed(false);
    EXPECT_TRUE(window->isArmed());
    now_ += 60000;
    // A minute passes on both clocks. The new trade and the new bars follow, because a mark older
    // than 30 s or a lagging trail would hold the move back.
    setDepthClockMs(now_);
    paper_.onLiveTrade(symbol, 5008.0);
    // The last close rises from 4994.5 to 5004.5, so the trail climbs well past the first move.
    // The bars now start a minute later than before, and one older bar can remain in front; the
    // test therefore asks for a higher price, not an exact one.
    ingestRising(symbol, 30, 4990.0);
    window->onTick();

    ASSERT_EQ(modifies_, 2) << window->gateReason().toStdString();
    EXPECT_GT(lastModifyPrice_, firstMove);
    const QList<PaperOrder> book = paper_.ordersFor(symbol);
    const auto moved = std::find_if(book.cbegin(), book.cend(), [stop](const PaperOrder& o) { return o.id == stop; });
    ASSERT_NE(moved, book.cend());
    EXPECT_DOUBLE_EQ(moved->price, lastModifyPrice_);

    // Lifting the lockout brings the noted ladder state into force. Without this, trailing would
    // carry on into a session nobody has armed.
    window->setRiskLockout(false);
    EXPECT_FALSE(window->isArmed()) << "the new session starts with every ladder SAFE";
    EXPECT_EQ(window->gateReason(), QStringLiteral("off - zorevav disarmed"));
}

TEST_F(TrailStopWindowTest, HeldValuesDoNothing)
{
    auto window = makeWindow(QStringLiteral("ES"));
    window->setRiskLockout(false);
    // The ladder was never armed here, yet switching on works. Only a change to disarmed switches
    // trailing off, so the repeated false below must pass without effect.
    window->onTrailArmToggled(true);
    // Off reasons would show if any of these re-ran the panel.
    now_ += 5000;
    QSignalSpy refresh(window.get(), &TrailStopWindow::bookRefreshRequested);
    const QString before = window->gateReason();
    window->setZorevavArmed(false);
    window->setRiskLockout(false);
    window->setKillSwitch(false);
    EXPECT_TRUE(window->isArmed());
    EXPECT_EQ(window->gateReason(), before);
    // None of the three repeated values may ask for the order book again; a shell that resends its
    // state would otherwise cause a request each time.
    EXPECT_EQ(refresh.count(), 0);
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

TEST_F(TrailStopWindowTest, BadInputGetsAClearResult)
{
    const QString symbol = QStringLiteral("ES");
    ingestRising(symbol, 30, 4980.0);
    auto window = makeWindow(symbol);
    route(*window);
    holdLongWithStop(symbol);
    makeReady(*window, symbol);

    // An infinite mark would pass every market test: it counts as no mark.
    PaperPosition pos = paper_.positionFor(symbol);
    // For a long, a level is allowed if it lies a tick under the mark, which holds for any level
    // when the mark is infinite.
    pos.last = std::numeric_limits<double>::infinity();
    window->setPosition(symbol, pos);
    window->onTrailArmToggled(true);
    EXPECT_EQ(window->gateReason(), QStringLiteral("no mark - cannot test the level against the market"));
    EXPECT_EQ(modifies_, 0);

    // A real mark lets the move go; a repeated acceptance of it is not a second move.
    window->setPosition(symbol, paper_.positionFor(symbol));
    // Trailing was already on, so handing over the position with a finite mark is enough to send
    // the move.
    ASSERT_EQ(modifies_, 1);
    ASSERT_EQ(window->movesSent(), 1);
    // The order is no longer in flight, so a second answer for the same id finds nothing to
    // confirm. Counting it would also overstate the moves shown to the user.
    window->noteModifyResult(window->stopOrderId(), true, QString());
    EXPECT_EQ(window->movesSent(), 1);

    // An empty symbol field falls back to the default symbol.
    window->onTrailArmToggled(false);
    // Trailing was switched off first because the symbol is locked while it is on. Setting the
    // text by code does not apply it; onParamsChanged reads the field and writes the default back
    // into it.
    window->symbolField()->setText(QString());
    window->onParamsChanged();
    EXPECT_EQ(window->symbol(), QStringLiteral("AAPL"));
    EXPECT_EQ(window->symbolField()->text(), QStringLiteral("AAPL"));
}

TEST_F(TrailStopWindowTest, AFailedBarReadWithNothingCachedGivesNoTrail)
{
    const QString symbol = QStringLiteral("FAILREAD");
    ingestRising(symbol, 30, 100.0);
    // The engine does hold 30 bars for this symbol, so only the failing read can explain a missing
    // trail. The name is used by no other test here, which keeps the shared cache from answering
    // with bars read earlier.
    BarCache::instance().setEngineRead(
        [](const EngineHandle&, BarCache::ReadKind, int32_t, uint64_t) -> std::vector<EngineBar> {
            throw std::runtime_error("read failed");
        });
    auto window = makeWindow(symbol);
    // The normal reader comes back right after the window has loaded, before any check, so that
    // the failure cannot reach another test. The exception itself must not get out of makeWindow.
    BarCache::instance().setEngineRead({});
    EXPECT_FALSE(window->hasBars());
    EXPECT_FALSE(window->trailValid());
    EXPECT_TRUE(window->paintedTexts().contains(QStringLiteral("Awaiting bars for FAILREAD...")));
}

} // namespace
} // namespace veltrane
