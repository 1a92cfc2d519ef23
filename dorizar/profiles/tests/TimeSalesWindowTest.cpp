/*
 * Drives the time-and-sales window through its calls, synthetic Qt events and the shared
 * SnapshotStore, then reads back rows, label text and log lines. A tape put in the store makes the
 * window reload with a summary. Live ticks go through ingestTrades, are counted at once and wait
 * in the model for a flush, while addPrint puts a row in directly. The fixture builds the window
 * on top of the base fixture and drops it first, so those shared services are in place for its
 * whole life.
 */
#include "profiles/TimeSalesWindow.h"

#include "marketdata/TradeTick.h"

#include "TapeTestSupport.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::kTapeNowMs;
using testing_support::risingTape;
using testing_support::tapeBody;
using testing_support::TapePrint;

// The symbol is passed on as written, in either case, so that tests can check how the window
// compares symbols.
TradeTick tick(const char* symbol, double price, double size = 1, bool isBuy = true)
{
    return TradeTick{QString::fromUtf8(symbol), price, size, isBuy, 0};
}

class TimeSalesWindowTest : public testing_support::TapeFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the window looks for a cached tape, and logs the result,
        // while it is being constructed.
        TapeFixture::SetUp();
        window = std::make_unique<TimeSalesWindow>();
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the window must be gone before the fixture state it was built on
        // is taken down.
        window.reset();
        TapeFixture::TearDown();
    }

    static void storeTape(const char* symbol, const QByteArray& body)
    {
        // This checks that the store takes the body, not that the window can use it; the rejected
        // tapes below pass here too. A failed ASSERT leaves this helper and marks the test failed,
        // but the calling test runs on.
        ASSERT_TRUE(SnapshotStore::instance().ingestTimeSales(QString::fromLatin1(symbol), body));
    }

    QString stats() const { return window->statsLabel()->text(); }
    // Reads the notice's own hidden flag. The window is not shown in these tests, and isVisible()
    // is false for any child of an unshown window.
    bool awaiting() const { return !window->emptyOverlay()->isHidden(); }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // sendEvent delivers before it returns and needs no focus, so the effect can be checked on
        // the next line.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(window.get(), &event);
    }

    std::unique_ptr<TimeSalesWindow> window;
};

TEST_F(TimeSalesWindowTest, StartsOnESAwaitingTapeData)
{
    EXPECT_EQ(window->symbol(), QStringLiteral("ES"));
    EXPECT_TRUE(awaiting());
    EXPECT_EQ(window->emptyOverlay()->text(), QStringLiteral("AWAITING TAPE DATA"));
    EXPECT_EQ(window->titleLabel()->text(), QStringLiteral("Time & Sales - ES"));
    // Without a summary the label opens with the live count in grey; once a tape loads, the CVD
    // part stands in that place.
    EXPECT_EQ(stats(), QStringLiteral("<span style='color:#70777f'>0 live</span>"
                                      "<span style='color:#a8b0b8'>  |  pps 0.0</span>"));
    EXPECT_TRUE(logged("TimeSalesWindow::rebuildWorkspace \u2014 no cached tape for ES"));
    EXPECT_TRUE(window->table()->isColumnHidden(TimeSalesModel::SymbolColumn));
}

// The count of live prints before any has come reads in the language shown.
TEST_F(TimeSalesWindowTest, TheLiveCountReadsInTheLanguageShown)
{
    // The language outlives a test. The guard puts English back on every way out, or later tests
    // that compare English labels would fail.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* live;
    } cases[] = {
        {"es", "0 en vivo"},
        {"ja", "0 ライブ"},
        {"ar", "0 مباشر"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        setLanguage(QString::fromLatin1(k.language));
        // A fresh window per language, so the text checked is the one made at construction.
        window = std::make_unique<TimeSalesWindow>();
        EXPECT_EQ(stats(), QStringLiteral("<span style='color:#70777f'>%1</span>"
                                          "<span style='color:#a8b0b8'>  |  pps 0.0</span>")
                               .arg(QString::fromUtf8(k.live)));
    }
}

TEST_F(TimeSalesWindowTest, CachedTapeLoadsWithItsSummary)
{
    // First case: sells of 1000 and 500 give a CVD of -1500, shown as -1.5K. Second: 7 bought less
    // 7 sold is 0, which takes the plus sign and the buyers' blue; the print with side "?" adds
    // its 3 to the volume of 17 but nothing to the CVD. Third: whole millions show no decimals.
    const struct {
        const char* name;
        std::vector<TapePrint> prints;
        const char* expected;
    } cases[] = {
        {"sellers ahead",
         {{kTapeNowMs, 5000.25, 1000, "S"}, {kTapeNowMs + 1, 5001.5, 500, "sell"}},
         "<span style='color:#ef4444'>CVD -1.5K</span>"
         "<span style='color:#70777f'>  |  Vol 1.5K  |  Rng 5000.25-5001.50  |  n 2</span>"},
        {"balanced",
         {{kTapeNowMs, 5000, 7, "B"}, {kTapeNowMs + 1, 5002, 7, "S"}, {kTapeNowMs + 2, 5001, 3, "?"}},
         "<span style='color:#3b82f6'>CVD +0</span>"
         "<span style='color:#70777f'>  |  Vol 17  |  Rng 5000.00-5002.00  |  n 3</span>"},
        {"buyers ahead by millions",
         {{kTapeNowMs, 5000, 2000000, "B"}},
         "<span style='color:#3b82f6'>CVD +2M</span>"
         "<span style='color:#70777f'>  |  Vol 2M  |  Rng 5000.00-5000.00  |  n 1</span>"},
    };
    for (const auto& c : cases) {
        // The lower-case symbol must reach the window on ES. Each tape also replaces the one
        // before, or the row count would grow from case to case.
        storeTape("es", tapeBody(c.prints));
        EXPECT_EQ(window->model()->rowCount(), int(c.prints.size())) << c.name;
        EXPECT_TRUE(stats().startsWith(QString::fromUtf8(c.expected))) << c.name << ": " << stats().toStdString();
        // Loaded prints do not feed the rate, which counts other intake.
        EXPECT_TRUE(stats().endsWith(QStringLiteral("pps 0.0</span>"))) << c.name;
        EXPECT_FALSE(awaiting()) << c.name;
        const std::string line =
            "TimeSalesWindow::rebuildWorkspace \u2014 sym=ES prints=" + std::to_string(c.prints.size());
        EXPECT_TRUE(logged(line)) << c.name;
    }
}

TEST_F(TimeSalesWindowTest, TapesOfOtherSymbolsLeaveTheWindowAlone)
{
    storeTape("NQ", tapeBody(risingTape(3)));
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_TRUE(awaiting());
}

TEST_F(TimeSalesWindowTest, RejectedTapeClearsTableAndSummary)
{
    // Both bodies are well-formed JSON with one unusable value, so the store accepts them and the
    // failure arises in the window's own compute step.
    const struct {
        const char* name;
        QByteArray body;
        const char* reason;
    } cases[] = {
        {"time that is not a number", R"({"prints":[{"ts":"soon","p":5000,"s":1,"side":"B"}]})",
         "time_sales_v2: JSON parse failed: "},
        {"negative size", R"({"prints":[{"ts":1,"p":5000,"s":-4,"side":"B"}]})", "time_sales_v2: JSON parse failed: "},
    };
    for (const auto& c : cases) {
        // A good tape first, so that there are five rows and a summary for the bad one to remove.
        storeTape("ES", tapeBody(risingTape(5)));
        ASSERT_EQ(window->model()->rowCount(), 5) << c.name;

        storeTape("ES", c.body);
        EXPECT_EQ(window->model()->rowCount(), 0) << c.name;
        EXPECT_TRUE(awaiting()) << c.name;
        EXPECT_TRUE(stats().startsWith(QStringLiteral("<span style='color:#70777f'>0 live</span>")))
            << c.name << ": the previous summary is gone";
        EXPECT_TRUE(logged(std::string("TimeSalesWindow::rebuildWorkspace \u2014 compute failed for ES: EngineError(")))
            << c.name;
        EXPECT_TRUE(logged(std::string("TimeSalesV2Workspace::computeFromJson: ") + c.reason)) << c.name;
    }

    window->ingestTrades({tick("ES", 5000.25)});
    // Moves the queued print into the table now instead of waiting for the model's own flush.
    window->model()->flushPending();
    EXPECT_EQ(window->model()->rowCount(), 1) << "live prints keep coming after a failed load";
}

TEST_F(TimeSalesWindowTest, SymbolChangesReloadOnlyForAnotherInstrument)
{
    // The window is on ES and leaves this tape in the store; the switch to NQ in the last step
    // finds it there and loads its four rows.
    storeTape("NQ", tapeBody(risingTape(4)));
    window->ingestTrades({tick("ES", 5000), tick("ES", 5000.25)});
    ASSERT_EQ(window->liveCount(), 2);
    // The live count rises at intake while rows wait for a flush, hence 2 live beside 0 rows until
    // the symbol really changes. That change sets the count back to 0.
    const struct {
        const char* name;
        const char* set;
        const char* symbol;
        int liveCount;
        int rows;
    } steps[] = {
        {"same symbol in lower case", "es", "ES", 2, 0},
        {"empty text", "", "ES", 2, 0},
        {"another instrument", "NQ", "NQ", 0, 4},
    };
    for (const auto& s : steps) {
        window->setSymbol(QString::fromLatin1(s.set));
        EXPECT_EQ(window->symbol(), QLatin1String(s.symbol)) << s.name;
        EXPECT_EQ(window->liveCount(), s.liveCount) << s.name;
        EXPECT_EQ(window->model()->rowCount(), s.rows) << s.name;
    }
    EXPECT_EQ(window->titleLabel()->text(), QStringLiteral("Time & Sales - NQ"));
}

TEST_F(TimeSalesWindowTest, LivePrintsOfTheSymbolInAnyCaseArriveAtTheNextFlush)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    QSignalSpy inserted(window->model(), &QAbstractItemModel::rowsInserted);
    // Two of the six count: "ES" and "es". NQ and the contract name ESZ5 are other symbols to this
    // window, and a price that is not a number or a negative size is dropped.
    window->ingestTrades({tick("ES", 5000.25, 2, true), tick("NQ", 18000), tick("es", 5000.5, 3, false),
                          tick("ESZ5", 5001), tick("ES", kNaN), tick("ES", 5000, -1)});
    EXPECT_EQ(window->liveCount(), 2);
    EXPECT_EQ(window->model()->rowCount(), 0) << "queued until the flush";
    EXPECT_TRUE(awaiting()) << "no row yet to hide the notice";

    // wait() runs the event loop, which the flush depends on. The second is an upper limit, not
    // the expected delay.
    ASSERT_TRUE(inserted.wait(1000));
    ASSERT_EQ(window->model()->rowCount(), 2);
    // Row 0 is the newest print, here the sell that came in second.
    EXPECT_EQ(window->model()->print(0).price, 5000.5);
    EXPECT_EQ(window->model()->print(0).side, uint8_t(TapeAggressor::Sell));
    EXPECT_EQ(window->model()->print(1).side, uint8_t(TapeAggressor::Buy));
    // The rate divides by its three-second span even when the prints are fresh: 2 / 3.
    EXPECT_DOUBLE_EQ(window->printsPerSecond(), 2 / 3.0);

    window->ingestTrades({tick("ES", 5000.75)});
    EXPECT_FALSE(awaiting()) << "the next live print finds rows and hides the notice";
}

TEST_F(TimeSalesWindowTest, MinimumSizeStaysAtZeroOrAboveAndMarksTheHeader)
{
    for (const double size : {2.0, 50.0, 1.0, 120.0, 150'000.0})
        window->addPrint(5000, size, TapeAggressor::Buy, kTapeNowMs);
    // With 25 the sizes 50, 120 and 150000 stay; with 0 or 1 all five do. 250000 is stored as
    // 100000, which leaves only the 150000 print.
    const struct {
        const char* name;
        int set;
        int stored;
        int shown;
        const char* mark;
    } steps[] = {
        {"large prints only", 25, 25, 3, "<span style='color:#f8c850'>  |  >=25</span>"},
        {"negative is zero", -3, 0, 5, ""},
        {"one", 1, 1, 5, "<span style='color:#f8c850'>  |  >=1</span>"},
        {"past the spin box's range", 250'000, 100'000, 1, "<span style='color:#f8c850'>  |  >=100000</span>"},
    };
    // The stored minimum, the spin box and the header mark must agree after each call.
    for (const auto& s : steps) {
        window->setMinSize(s.set);
        EXPECT_EQ(window->minSize(), s.stored) << s.name;
        EXPECT_EQ(window->visibleRowCount(), s.shown) << s.name;
        EXPECT_EQ(window->findChild<QSpinBox*>()->value(), s.stored) << s.name;
        EXPECT_EQ(stats().contains(QStringLiteral(">=")), s.stored > 0) << s.name;
        EXPECT_TRUE(stats().endsWith(QString::fromUtf8(s.mark))) << s.name;
    }

    window->findChild<QSpinBox*>()->setValue(100);
    EXPECT_EQ(window->minSize(), 100) << "the spin box drives the filter";
}

TEST_F(TimeSalesWindowTest, KeysMoveTheMinimumByFiveAndClearTheTape)
{
    window->addPrint(5000, 30, TapeAggressor::Buy, kTapeNowMs);
    // The steps build on each other: 0, 0, 5, 10, 5, 10. Plus and equals both raise and minus and
    // underscore both lower, so Shift makes no difference.
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int minSize;
    } steps[] = {
        {"minus at zero stays zero", Qt::Key_Minus, Qt::NoModifier, 0},
        {"plus", Qt::Key_Plus, Qt::ShiftModifier, 5},
        {"equals", Qt::Key_Equal, Qt::NoModifier, 10},
        {"underscore", Qt::Key_Underscore, Qt::ShiftModifier, 5},
        {"modifiers do not matter", Qt::Key_Equal, Qt::ControlModifier, 10},
    };
    for (const auto& s : steps) {
        press(s.key, s.modifiers);
        EXPECT_EQ(window->minSize(), s.minSize) << s.name;
    }

    press(Qt::Key_C);
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_TRUE(awaiting());
}

TEST_F(TimeSalesWindowTest, ClearingTheTapeKeepsItsSummary)
{
    storeTape("ES", tapeBody({{kTapeNowMs, 5000, 1500, "S"}}));
    // The summary describes the loaded tape, not the rows on show, so the 1500 sold still read as
    // -1.5K afterwards.
    window->clearTape();
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_TRUE(awaiting());
    EXPECT_TRUE(stats().startsWith(QStringLiteral("<span style='color:#ef4444'>CVD -1.5K</span>")));
}

TEST_F(TimeSalesWindowTest, RateCountsThePrintsOfTheLastThreeSeconds)
{
    // A fixed start: the rate goes by the times of the prints, not by the wall clock.
    constexpr int64_t kStart = 1'000'000'000'000;
    for (const int64_t offset : {0, 200, 400, 600})
        window->addPrint(5000, 1, TapeAggressor::Buy, kStart + offset);
    EXPECT_NEAR(window->printsPerSecond(), 4 / 3.0, 1e-12);
    EXPECT_TRUE(stats().contains(QStringLiteral("pps 1.3")));
    EXPECT_EQ(window->liveCount(), 0) << "explicit prints are not live intake";
    EXPECT_EQ(window->model()->rowCount(), 4) << "shown at once";

    // The span includes its edge. At +3000 the first print is exactly 3000 ms old and counts; at
    // +3001 it goes and 3 / 3 remain; at +3601 the last print, from +600, is 3001 ms old. Times
    // must rise from step to step because pruned prints do not come back.
    const struct {
        const char* name;
        int64_t now;
        double rate;
    } steps[] = {
        {"exactly three seconds old stays", kStart + 3000, 4 / 3.0},
        {"older goes", kStart + 3001, 1.0},
        {"all gone", kStart + 3601, 0.0},
    };
    for (const auto& s : steps) {
        window->prunePrintTimes(s.now);
        EXPECT_NEAR(window->printsPerSecond(), s.rate, 1e-12) << s.name;
    }
}

TEST_F(TimeSalesWindowTest, ContextMenuChecksTheCurrentMinimum)
{
    window->setMinSize(100);
    QStringList texts;
    QString checked;
    // The menu runs its own event loop inside sendEvent, so the code that inspects it has to be
    // queued beforehand.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> top = menu->actions();
        ASSERT_EQ(top.size(), 3);
        EXPECT_EQ(top.at(2)->text(), QStringLiteral("Clear tape"));
        for (QAction* action : top.at(0)->menu()->actions()) {
            texts << action->text();
            if (action->isChecked())
                checked = action->text();
        }
        // Choosing an entry applies it once the menu closes.
        top.at(0)->menu()->actions().at(2)->trigger();
        // Ends the menu's loop; until then sendEvent below does not return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(window.get(), &event);

    EXPECT_EQ(texts, (QStringList{"Show all", ">= 5", ">= 25", ">= 100", ">= 250", ">= 500"}));
    EXPECT_EQ(checked, QStringLiteral(">= 100"));
    EXPECT_EQ(window->minSize(), 25);
}

} // namespace
} // namespace veltrane
