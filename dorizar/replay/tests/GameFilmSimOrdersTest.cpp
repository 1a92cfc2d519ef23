/*
 * Checks what a drill window does with simulated orders, with an attached evaluation and with the
 * journal tags of an attempt. A window is first given a symbol and a time span, by a tape load or
 * by resetForWindow, and orders then go to its paper engine unless a guard or the evaluation's
 * rules stop them. Outcomes are read from the engine, the banner and the sounds raised. Tags are
 * made by the journal's writer, so new tag ids may be read only after flushWrites. The clock, the
 * sound engine and the journal store are shared by the process, hence the resets in the fixture.
 */
#include "replay/GameFilmWindow.h"

#include "ReplayTestSupport.h"

#include "IsolatedHomeFixture.h"
#include "audio/SoundEngine.h"
#include "journal/TradeStoreTestHooks.h"
#include "journal/tests/GuiThreadStatements.h"
#include "journal/tests/JournalTestSupport.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/SimOrders.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace veltrane {
namespace {

using testing_support::replayEvenPrints;
using testing_support::replayTapeDocument;

// 2026-09-21 09:30 on the machine's clock (tests run with TZ=UTC): 05:30 in New York, the
// display zone the drill's tags are named in.
qint64 simDrillFromMs()
{
    return QDateTime(QDate(2026, 9, 21), QTime(9, 30)).toMSecsSinceEpoch();
}

// The span is five minutes in milliseconds, while prints are timed in microseconds: from * 1000 +
// 1'000'000 puts the start of the prints one second into the tape.
QByteArray simDrillTape(int prints)
{
    const qint64 from = simDrillFromMs();
    return replayTapeDocument(from, from + 5 * 60'000, replayEvenPrints(from * 1000 + 1'000'000, prints, 500'000));
}

// Orders the window's paper engine holds for ES, resting or filled.
int paperOrdersSeen(const PaperZorevavEngine& paper)
{
    // Adds the number of resting orders to the contracts held, so a one-contract order counts 1
    // before and after its fill. The absolute value keeps a short from cancelling out resting
    // orders.
    return int(paper.ordersFor(QStringLiteral("ES")).size()) + std::abs(paper.positionFor(QStringLiteral("ES")).qty);
}

// Sets the contract cap and leaves the other rules at their defaults. Each call makes a new run,
// so cases do not share a session count.
std::shared_ptr<EvalRun> simCappedRun(int maxContracts)
{
    EvalAccountRules rules;
    rules.maxContracts = maxContracts;
    return std::make_shared<EvalRun>(rules, 50.0);
}

class GameFilmSimOrdersTest : public testing_support::IsolatedHomeFixture {
protected:
    // The isolated home comes first so that the journal store is opened inside it. The clock is
    // then pinned one hour after the drill's start, and sounds left over from an earlier test are
    // dropped.
    void SetUp() override
    {
        testing_support::IsolatedHomeFixture::SetUp();
        testing_support::replayTestApp();
        testing_support::journalTestStore();
        setDepthClockMs(simDrillFromMs() + 3'600'000);
        SoundEngine::instance().clearRaisedEvents();
    }
    // Takes back the pinned clock, which would otherwise carry over into the next test.
    void TearDown() override
    {
        setDepthClockMs(0);
        testing_support::IsolatedHomeFixture::TearDown();
    }
};

TEST_F(GameFilmSimOrdersTest, AnAttachedEvaluationBeginsWithTheTapeAndRefusesOverItsCap)
{
    GameFilmWindow film(nullptr, true);
    // Attaching comes before the load. Until a tape is there the run is held and its banner shows,
    // but evalActive stays false and no session is counted.
    film.attachEvaluation(simCappedRun(2), {QStringLiteral("2026-09-21")});
    ASSERT_TRUE(film.evalRun);
    EXPECT_FALSE(film.evalActive());
    EXPECT_FALSE(film.evalBanner->isHidden());
    EXPECT_TRUE(film.runAgainButton->isHidden());
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), simDrillTape(20), {}, {}));
    EXPECT_TRUE(film.evalActive());
    EXPECT_EQ(film.evalRun->sessionNumber(), 1);
    EXPECT_TRUE(film.evalRun->inSession());
    // During an evaluation the tape cannot be scrubbed.
    EXPECT_FALSE(film.scrubSlider->isEnabled());
    EXPECT_TRUE(film.evalBannerText().startsWith(QStringLiteral("EVAL 50K · session 1 of 5")))
        << qPrintable(film.evalBannerText());

    SoundEngine::instance().clearRaisedEvents();
    // Three contracts against a cap of two. The order is refused before it reaches the paper
    // engine, which is why the engine's count stays 0 while the banner and the reject sound tell
    // of it.
    film.placeSimMarketOrderQty(true, 3);
    EXPECT_TRUE(film.evalRefusal().contains(QStringLiteral("Max 2"))) << qPrintable(film.evalRefusal());
    EXPECT_EQ(paperOrdersSeen(*film.paper()), 0);
    EXPECT_TRUE(film.evalBannerText().contains(QStringLiteral("REFUSED: ") + film.evalRefusal()));
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().contains(SoundEvent::order_reject));

    // One contract is within the cap, and an accepted order also wipes the earlier refusal.
    film.placeSimMarketOrderQty(true, 1);
    EXPECT_TRUE(film.evalRefusal().isEmpty());
    EXPECT_EQ(paperOrdersSeen(*film.paper()), 1);
}

TEST_F(GameFilmSimOrdersTest, AttachingNeedsAVirAdoWindowARunAndALabel)
{
    struct Case {
        const char* name;
        bool drill;
        bool withRun;
        QStringList labels;
    };
    // Each row lacks one of the three things an evaluation needs: a drill window, a run, a session
    // label. Attaching then leaves the window as if it had not been called.
    const Case cases[] = {{"game film", false, true, {QStringLiteral("2026-09-21")}},
                          {"no run", true, false, {QStringLiteral("2026-09-21")}},
                          {"no label", true, true, {}}};
    for (const Case& c : cases) {
        GameFilmWindow film(nullptr, c.drill);
        film.attachEvaluation(c.withRun ? simCappedRun(2) : nullptr, c.labels);
        EXPECT_FALSE(film.evalRun) << c.name;
        EXPECT_TRUE(film.evalBanner->isHidden()) << c.name;
        EXPECT_TRUE(film.evalBannerText().isEmpty()) << c.name;
        EXPECT_FALSE(film.evalReportVisible()) << c.name;
        EXPECT_FALSE(film.nextSessionButtonVisible()) << c.name;
    }
}

TEST_F(GameFilmSimOrdersTest, AFailedTapeLoadOffersToRetryTheSession)
{
    GameFilmWindow film(nullptr, true);
    film.attachEvaluation(simCappedRun(2), {QStringLiteral("2026-09-21")});
    // A span from 0 to 0 gives the load nothing to find. The failed session keeps its label, so
    // the button offers the same day again instead of moving on.
    film.loadWindow(QStringLiteral("ES"), 0, 0, QString());
    EXPECT_TRUE(film.nextSessionButtonVisible());
    EXPECT_TRUE(film.nextSessionButtonText().startsWith(QStringLiteral("RETRY")));
    EXPECT_TRUE(film.nextSessionButtonText().contains(QStringLiteral("2026-09-21")));
}

TEST_F(GameFilmSimOrdersTest, OrdersWithoutQuantitySymbolOrEngineDoNothing)
{
    struct Case {
        const char* name;
        bool drill;
        const char* symbol;
        int qty;
    };
    const Case cases[] = {{"no quantity", true, "ES", 0},
                          {"negative quantity", true, "ES", -2},
                          {"no symbol", true, "", 1},
                          {"game film has no engine", false, "ES", 1}};
    for (const Case& c : cases) {
        GameFilmWindow film(nullptr, c.drill);
        film.resetForWindow(QStringLiteral("ES"), simDrillFromMs(), simDrillFromMs() + 60'000, QString());
        // Cleared after the reset, so that a sound found below can only come from the order.
        SoundEngine::instance().clearRaisedEvents();
        // The arguments run symbol, buy side, contracts, limit price, market flag, two bracket
        // distances in ticks and the tick size.
        film.placeSimOrder(QString::fromLatin1(c.symbol), true, c.qty, 5000.0, false, 0, 0, 0.25, 0);
        EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty()) << c.name;
        // A review window has no paper engine, so paper() is null in the last row.
        if (film.paper()) {
            EXPECT_EQ(paperOrdersSeen(*film.paper()), 0) << c.name;
        }
    }
    // The buttons send the quantity box's contracts.
    GameFilmWindow film(nullptr, true);
    // No tape is loaded, so no print arrives and the market order is still resting when it is
    // counted.
    film.resetForWindow(QStringLiteral("ES"), simDrillFromMs(), simDrillFromMs() + 60'000, QString());
    film.qtySpin->setValue(3);
    film.sellMktButton->click();
    ASSERT_EQ(film.paper()->ordersFor(QStringLiteral("ES")).size(), 1);
    EXPECT_EQ(film.paper()->ordersFor(QStringLiteral("ES")).first().qty, 3);
    EXPECT_FALSE(film.paper()->ordersFor(QStringLiteral("ES")).first().buy);
}

TEST_F(GameFilmSimOrdersTest, EveryLoadTagsItsDayAndAttemptInTheJournal)
{
    // An id without a tag gives a null string, which fails the name comparison instead of ending
    // the test early.
    auto tagName = [](int id) {
        for (const JournalTag& tag : TradeStore::instance().tags())
            if (tag.id == id)
                return tag.name;
        return QString();
    };
    GameFilmWindow film(nullptr, true);
    film.resetForWindow(QStringLiteral("ES"), simDrillFromMs(), simDrillFromMs() + 60'000, QString());
    // The tags' ids arrive once the journal's writer made them.
    TradeStore::instance().flushWrites();
    ASSERT_GT(film.drillTagId(), 0);
    ASSERT_GT(film.attemptTagId(), 0);
    EXPECT_EQ(tagName(film.drillTagId()), QStringLiteral("SIM 2026-09-21"));
    EXPECT_EQ(tagName(film.attemptTagId()), QStringLiteral("SIM 2026-09-21 05:30 ET #1"));
    EXPECT_EQ(film.attemptTagIds(), QList<int>{film.attemptTagId()});
    const int known = film.attemptTagId();
    // Asking again for a tag that exists must leave its id as it was.
    film.ensureAttemptTag();
    EXPECT_EQ(film.attemptTagId(), known);

    // The same window again finds its tags by name.
    const int drill = film.drillTagId();
    const int attempt = film.attemptTagId();
    GameFilmWindow again(nullptr, true);
    again.resetForWindow(QStringLiteral("ES"), simDrillFromMs(), simDrillFromMs() + 60'000, QString());
    // Read without a flush: the names are in the store already, so the ids are known as soon as
    // resetForWindow returns.
    EXPECT_EQ(again.drillTagId(), drill);
    EXPECT_EQ(again.attemptTagId(), attempt);

    // A review window tags nothing.
    GameFilmWindow review(nullptr, false);
    review.resetForWindow(QStringLiteral("ES"), simDrillFromMs() + 86'400'000, simDrillFromMs() + 86'460'000, QString());
    EXPECT_EQ(review.drillTagId(), 0);
}

// A drill's tags are made by the journal's writer: a load runs none of their statements on
// the GUI thread, and their ids arrive once the writer made them.
TEST_F(GameFilmSimOrdersTest, ALoadsTagsAreMadeOffTheGuiThread)
{
    TradeStore& store = TradeStore::instance();
    // Declared before the film window, so it is destroyed after it and the writer is there for the
    // window's whole life.
    const WriterRunningForTest writer(store);
    // A day no other test tags: both tags are new.
    const qint64 from = simDrillFromMs() + 2 * 86'400'000;
    GameFilmWindow film(nullptr, true);
    QByteArrayList tagStatements;
    {
        // The recorder lives for this block alone. The flush belongs inside it, so that a tag
        // statement run on the GUI thread while the writes are settled would be caught too.
        const testing_support::GuiThreadStatements statements;
        film.resetForWindow(QStringLiteral("ES"), from, from + 60'000, QString());
        store.flushWrites();
        for (const QByteArray& statement : statements.statements) {
            // Other statements may run on the GUI thread; only those that mention a tag count.
            // Lowercasing makes the match independent of the statement's case.
            if (statement.toLower().contains("tag"))
                tagStatements.append(statement);
        }
    }
    EXPECT_TRUE(tagStatements.isEmpty()) << tagStatements.join('\n').toStdString();
    // Valid ids show that the tags were really made, so the empty list above does not merely mean
    // that nothing happened.
    EXPECT_GT(film.drillTagId(), 0);
    EXPECT_GT(film.attemptTagId(), 0);
    EXPECT_EQ(film.attemptTagIds(), QList<int>{film.attemptTagId()});
}

} // namespace
} // namespace veltrane
