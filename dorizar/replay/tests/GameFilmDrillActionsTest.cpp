/*
 * Tests the game film window's drill actions: running an attempt again, saving a drill, and
 * re-trading a trade from the journal. The tests build a small synthetic tape, load it into a
 * GameFilmWindow, and check the window together with its feed, chart and paper engine. A base
 * fixture sets up the application, the journal store and a fixed depth clock; a second fixture
 * derives from it and adds closed journal trades. The store, clock, language and settings are
 * reached through free functions or singletons rather than the window, so the fixtures and tests
 * must set them before use and put back what they change.
 */
#include "replay/GameFilmWindow.h"
#include "settings/DisplayZone.h"

#include "GuiThreadWorkRecorder.h"
#include "ReplayTestSupport.h"

#include "IsolatedHomeFixture.h"
#include "audio/SoundEngine.h"
#include "journal/tests/JournalTestSupport.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"
#include "journal/TradeStore.h"
#include "replay/DrillScenario.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>

namespace veltrane {
namespace {

using testing_support::ReplayTapePrint;
using testing_support::replayTapeDocument;

// 2026-09-22 10:00 local time; tests run with TZ=UTC.
qint64 drillActionsFromMs()
{
    return QDateTime(QDate(2026, 9, 22), QTime(10, 0)).toMSecsSinceEpoch();
}

// One print a second, rising by a cent from 70.00.
QByteArray drillActionsTape(qint64 from, qint64 to, int prints)
{
    QList<ReplayTapePrint> list;
    // Print times are in microseconds while the window bounds stay in milliseconds, hence the last
    // factor of 1000. Print i lands i + 1 seconds after the start: i = 4 gives from + 5,000 ms at
    // 70.04. Nothing here clips to the window, so a caller must pick a print count that fits, such
    // as 5 prints in 6 seconds.
    for (int i = 0; i < prints; ++i)
        list.append({(from + 1'000 * (i + 1)) * 1000, 70.00 + 0.01 * i, 1, i % 2 == 0});
    return replayTapeDocument(from, to, list);
}

// Shared set-up for the window tests. The base fixture is set up first and torn down last, so the
// application, store and clock are only touched within its lifetime.
class GameFilmDrillActionsTest : public testing_support::IsolatedHomeFixture {
protected:
    void SetUp() override
    {
        testing_support::IsolatedHomeFixture::SetUp();
        testing_support::replayTestApp();
        testing_support::journalTestStore();
        // One hour after the drill start, which is later than the end of every tape used here; the
        // longest window is 300 seconds. The clock is set through a free function and outlives the
        // fixture object, so TearDown has to reset it.
        setDepthClockMs(drillActionsFromMs() + 3'600'000);
    }
    void TearDown() override
    {
        setDepthClockMs(0);
        testing_support::IsolatedHomeFixture::TearDown();
    }

    // A CL drill (a cent tick) with a long of one open at the fifth print.
    void tradeOneAttempt(GameFilmWindow& film)
    {
        const qint64 from = drillActionsFromMs();
        ASSERT_TRUE(film.loadFromJson(QStringLiteral("CL"), drillActionsTape(from, from + 60'000, 20), {}, {}));
        // The ghost's closing price is later checked at half a tick below the last print, so that
        // expectation depends on this tick size.
        ASSERT_DOUBLE_EQ(film.tickSize(), 0.01);
        // The feed stands between prints at each step, so it is clear which have played: only
        // 70.00 at 1.5 s, then 70.01 as well at 2.5 s.
        film.feed()->advanceTo(from + 1'500);
        film.placeSimMarketOrderQty(true, 2);
        film.feed()->advanceTo(from + 2'500);
        film.placeSimMarketOrderQty(false, 1);
        // Prints up to 70.04 have now played. Two bought and one sold leave a long of one, which
        // is what makes a restart add a closing fill. The helper returns void because the ASSERT
        // macros need that.
        film.feed()->advanceTo(from + 5'500);
        ASSERT_EQ(film.simFills().size(), 2);
        ASSERT_EQ(film.paper()->positionFor(QStringLiteral("CL")).qty, 1);
    }
};

TEST_F(GameFilmDrillActionsTest, RunItAgainTurnsTheAttemptIntoTheGhostLaneAndRestartsFlat)
{
    GameFilmWindow film(nullptr, true);
    tradeOneAttempt(film);
    // Copied before the restart, since runItAgain empties simFills and the ghost lane is compared
    // against these times.
    const QList<FillMark> before = film.simFills();
    EXPECT_EQ(film.ghostCount(), 0);
    EXPECT_EQ(film.chart()->ghostTrackId(), 0u);

    // The restart has to deal with the open long: the two fills move to the ghost lane and a
    // third, a sell of the remainder, joins them. The last print played is 70.04, so the close is
    // expected at 70.035.
    film.runItAgain();
    EXPECT_EQ(film.attempt(), 2);
    EXPECT_TRUE(film.simFills().isEmpty());
    // The film chart carries the same ghost track, under an id of its own.
    EXPECT_EQ(film.ghostCount(), 3);
    EXPECT_EQ(film.chart()->ghostFillCount(), 3);
    const quint64 track = film.chart()->ghostTrackId();
    EXPECT_NE(track, 0u);
    // A refresh with unchanged fills must not hand out a new track id; the id identifies the
    // content, not the call.
    film.refreshTapeMarks();
    EXPECT_EQ(film.chart()->ghostTrackId(), track) << "the same fills are the same track";
    // The attempt's two fills and the close at the last print, half a cent under it.
    ASSERT_EQ(film.tapeFills().size(), 3);
    EXPECT_EQ(film.tapeFills().mid(0, 2).size(), before.size());
    EXPECT_EQ(film.tapeFills().at(0).tMs, before.at(0).tMs);
    EXPECT_EQ(film.tapeFills().at(1).tMs, before.at(1).tMs);
    EXPECT_FALSE(film.tapeFills().at(2).isBuy);
    EXPECT_NEAR(film.tapeFills().at(2).price, 70.04 - 0.005, 1e-9);
    // The paper account has to restart flat with no working orders, otherwise the second attempt
    // would inherit the first one's long.
    EXPECT_EQ(film.paper()->positionFor(QStringLiteral("CL")).qty, 0);
    EXPECT_TRUE(film.paper()->ordersFor(QStringLiteral("CL")).isEmpty());
    EXPECT_EQ(film.feed()->state(), ReplayFeed::State::Playing);
    EXPECT_EQ(film.feed()->positionMs(), film.feed()->fromMs());
    EXPECT_EQ(film.attemptLabel->text(), QStringLiteral("ATTEMPT 2 · GHOST #1"));
}

TEST_F(GameFilmDrillActionsTest, RunItAgainWithMyTapeOnKeepsTheJournalLane)
{
    GameFilmWindow film(nullptr, true);
    tradeOneAttempt(film);
    film.setMyTape(true);
    // With the user's own tape switched on, the lane already has an owner. The same attempt made a
    // three-fill ghost in the test above, so comparing the size before and after shows whether the
    // restart replaced the lane.
    const QList<FillMark> journalLane = film.tapeFills();
    film.runItAgain();
    EXPECT_EQ(film.attempt(), 2);
    EXPECT_TRUE(film.simFills().isEmpty());
    EXPECT_EQ(film.tapeFills().size(), journalLane.size());
}

TEST_F(GameFilmDrillActionsTest, RunItAgainWaitsForATapeAndNeedsVirAdo)
{
    // Two separate refusals: this window is of the right kind but has no tape, while the next has
    // a tape but is built with false as its second argument. Both must stay on attempt 1.
    GameFilmWindow idle(nullptr, true);
    idle.runItAgain();
    EXPECT_EQ(idle.attempt(), 1);

    GameFilmWindow film(nullptr, false);
    const qint64 from = drillActionsFromMs();
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("CL"), drillActionsTape(from, from + 60'000, 5), {}, {}));
    film.runItAgain();
    EXPECT_EQ(film.attempt(), 1);
}

TEST_F(GameFilmDrillActionsTest, ADrillSavedFromTheWindowKeepsTheRecordedWindow)
{
    GameFilmWindow film(nullptr, true);
    const qint64 from = drillActionsFromMs();
    // The window is first loaded with five minutes. The feed alone is then given a tape covering
    // minutes one to four, so the two ranges differ and the saved bounds show which one was used.
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("CL"), drillActionsTape(from, from + 300'000, 5), {}, {}));
    // The tape came back narrower than the window asked for.
    ASSERT_TRUE(film.feed()->loadFromJson(QStringLiteral("CL"), drillActionsTape(from + 60'000, from + 240'000, 5)));
    QString error;
    const QString id = film.saveWindowAsDrill(QStringLiteral("Crude fade"), QStringLiteral("first push"), &error);
    ASSERT_FALSE(id.isEmpty()) << error.toStdString();
    DrillScenario stored;
    ASSERT_TRUE(loadDrillScenario(id, &stored));
    EXPECT_EQ(stored.symbol, QStringLiteral("CL"));
    EXPECT_EQ(stored.fromMs, from + 60'000);
    EXPECT_EQ(stored.toMs, from + 240'000);
    EXPECT_EQ(stored.note, QStringLiteral("first push"));

    GameFilmWindow empty(nullptr, true);
    // With no tape loaded there is no symbol or range to save: the returned id is empty and the
    // reason arrives through the error pointer.
    EXPECT_TRUE(empty.saveWindowAsDrill(QStringLiteral("x"), QString(), &error).isEmpty());
    EXPECT_EQ(error, QStringLiteral("scenario needs a symbol and a valid window (from < to)"));
}

TEST_F(GameFilmDrillActionsTest, SaveDrillReportsWhereTheDrillWent)
{
    GameFilmWindow film(nullptr, true);
    const qint64 from = drillActionsFromMs();
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("CL"), drillActionsTape(from, from + 60'000, 5), {}, {}));
    QStringList titles;
    QString report;
    // The driver handles both dialogs in turn, first the one asking for a name and then the
    // report. It accepts each with Ok and edits nothing, so the drill is saved under the suggested
    // name. The lambda holds references to titles and report, which are therefore declared before
    // the driver.
    testing_support::ModalDriver driver([&](QWidget* modal) {
        titles.append(modal->windowTitle());
        if (auto* box = modal->findChild<QDialogButtonBox*>()) {
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("Saved to")))
                    report = label->text();
            box->button(QDialogButtonBox::Ok)->click();
        }
    });
    // Kept in an optional so that recording can be ended by reset() partway through the test. The
    // count is read before that, and the later listDrillScenarios call falls outside the
    // recording.
    std::optional<testing_support::FileCallRecorder> recorder{std::in_place};
    film.saveDrillButton->click();
    // The save finishes asynchronously, so the test waits for the second dialog instead of
    // checking right after the click.
    ASSERT_TRUE(testing_support::replayWaitFor([&titles] { return titles.size() == 2; })) << "the save was never told";
    // A save file is written unnamed in the folder it lands in.
    const int guiThreadCalls = recorder->callsOn(QByteArrayLiteral("/scenarios/"));
    recorder.reset();
    EXPECT_EQ(guiThreadCalls, 0) << "the drill was written on the GUI thread";
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.at(0), QStringLiteral("Save Drill — Vir Ado Library"));
    EXPECT_EQ(titles.at(1), QStringLiteral("Save Drill"));
    // Named by its start in the display zone, as the library lists it.
    const QString name = QStringLiteral("CL ")
                         + toDisplayTime(QDateTime::fromMSecsSinceEpoch(from, QTimeZone::utc()))
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // With a UTC display zone the name is "CL 2026-09-22 10:00". The same string must appear in
    // the report and in the stored list.
    EXPECT_EQ(report, QStringLiteral("Saved to the Vir Ado library as \"%1\".\nPick it from Journal ▸ "
                                     "Vir Ado — or export it there as a file to share.")
                          .arg(name));
    ASSERT_EQ(listDrillScenarios().size(), 1);
    EXPECT_EQ(listDrillScenarios().first().name, name);
}

} // namespace
} // namespace veltrane

namespace veltrane {
namespace {

// Adds journal trades to the base fixture. The unnamed namespace reopened above is the same one
// within this translation unit, so the tape helpers stay visible.
class GameFilmRetradeTest : public GameFilmDrillActionsTest {
protected:
    // A closed ES trip of the user's, inside the drill window.
    qint64 journalTrip(qint64 openMs, qint64 closeMs, double entry, double exit)
    {
        TradeStore& store = TradeStore::instance();
        // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value.
        // A failure shows up in the returned id instead, which stays 0 when no trade matches.
        EXPECT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, entry, 0.0, QString(), 0.0,
                                     QStringLiteral("PAPER"), openMs, QString(), QString(), 0, QString()));
        EXPECT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, exit, 0.0, QString(), 0.0,
                                     QStringLiteral("PAPER"), closeMs, QString(), QString(), 0, QString()));
        // In the journal's book once it is stored.
        store.flushWrites();
        qint64 id = 0;
        // The trade is found by its open time, so trips recorded within one test need different
        // openMs values.
        for (const JournalTrade& trade : store.closedTrades(TradeFilter{}))
            if (trade.openMs == openMs)
                id = trade.id;
        return id;
    }
};

TEST_F(GameFilmRetradeTest, OnlyAClosedJournalTradeOfAVirAdoWindowIsTheReference)
{
    const qint64 from = drillActionsFromMs();
    const qint64 id = journalTrip(from + 1'000, from + 2'000, 5000.0, 5001.0);
    ASSERT_GT(id, 0);
    GameFilmWindow review(nullptr, false);
    // The id is valid, so the refusal comes from the kind of window. The next window is the right
    // kind but gets an unknown id, which separates the two conditions.
    EXPECT_FALSE(review.setRetradeTrade(id));
    GameFilmWindow film(nullptr, true);
    EXPECT_FALSE(film.setRetradeTrade(987654321));
    EXPECT_FALSE(film.retradeActive());
    ASSERT_TRUE(film.setRetradeTrade(id));
    EXPECT_TRUE(film.retradeActive());
    EXPECT_EQ(film.retradeTradeId(), id);
    EXPECT_TRUE(film.myTapeButton->isChecked());
    // The preference stays as the user left it.
    waitForSettingsBehind();
    // Settings are waited for first, because a write still pending would let this absence check
    // pass too early. Setting a reference checks the button but must not store the choice.
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("gamefilm/mytape")));
    // A refused id also clears the reference held before: the id goes back to 0 rather than
    // staying on the earlier trade.
    EXPECT_FALSE(film.setRetradeTrade(987654321));
    EXPECT_EQ(film.retradeTradeId(), 0);
}

// The re-trade's line is its own row under the scorecard's legend, both in the language shown.
TEST_F(GameFilmRetradeTest, TheReTradeLegendReadsInTheLanguageShown)
{
    // The language is global to the process. The guard restores it even when a failed ASSERT
    // returns from the middle of the loop.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const qint64 from = drillActionsFromMs();
    const qint64 id = journalTrip(from + 1'000, from + 2'000, 5000.0, 5001.0);
    ASSERT_GT(id, 0);
    const struct {
        const char* language;
        const char* line;
    } cases[] = {
        {"de", "ORIG = der Trade, wie ich ihn gemacht habe · BRUTTO in jeder Zeile: Drill-Fills tragen keine Gebühren"},
        {"ja", "ORIG = 実際に取ったトレード · 全行グロス：ドリルの約定に手数料はかかりません"},
        {"ar", "ORIG = الصفقة كما نفّذتها · إجمالي في كل صف: تنفيذات التمرين بلا رسوم"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Built after the language is set, so its labels are created in that language.
        GameFilmWindow film(nullptr, true);
        // Label texts before the reference is set. Comparing them afterwards finds the legend
        // without knowing which label it is, and exactly one label may have changed.
        QHash<QLabel*, QString> before;
        for (QLabel* label : film.findChildren<QLabel*>())
            before.insert(label, label->text());
        ASSERT_TRUE(film.setRetradeTrade(id));
        QStringList legends;
        for (QLabel* label : film.findChildren<QLabel*>()) {
            if (label->text() != before.value(label))
                legends.append(before.value(label) + QStringLiteral(" | ") + label->text());
        }
        ASSERT_EQ(legends.size(), 1) << legends.join(QLatin1Char('\n')).toStdString();
        // Each entry reads "before | after", so the first section is the legend as it stood. It
        // must already be translated, and the new text must be that legend, a line break and the
        // expected line.
        const QString legend = legends.first().section(QStringLiteral(" | "), 0, 0);
        EXPECT_FALSE(legend.contains(QLatin1String("closed trades only"))) << legend.toStdString();
        EXPECT_EQ(legends.first(), legend + QStringLiteral(" | ") + legend + QLatin1Char('\n') + QString::fromUtf8(c.line));
    }
}

TEST_F(GameFilmRetradeTest, AReTradesLaneIsItsTradeAndItsScorecardOpensAtTheEnd)
{
    const qint64 from = drillActionsFromMs();
    const qint64 id = journalTrip(from + 1'000, from + 2'000, 70.00, 70.02);
    // A second trip in the same symbol and window, there only to be left out. A lane showing the
    // whole journal would hold four fills instead of two.
    journalTrip(from + 3'000, from + 4'000, 70.01, 70.03);
    GameFilmWindow film(nullptr, true);
    // The reference is set before the tape is loaded, so the load itself has to fill the lane with
    // that trade.
    ASSERT_TRUE(film.setRetradeTrade(id));
    const QByteArray tape = drillActionsTape(from, from + 6'000, 5);
    ASSERT_TRUE(film.loadFromJson(QStringLiteral("ES"), tape, {}, {}));
    ASSERT_EQ(film.tapeFills().size(), 2);
    EXPECT_EQ(film.tapeFills().at(0).tMs, from + 1'000);
    EXPECT_EQ(film.tapeFills().at(1).tMs, from + 2'000);

    EXPECT_FALSE(film.scorecardVisible());
    film.show();
    // This test lets the feed play to its end on its own, unlike tradeOneAttempt, which steps it
    // with advanceTo. The raised speed shortens the wait for the Finished state, on which the
    // scorecard is expected to open.
    film.feed()->setSpeed(16);
    film.feed()->play();
    ASSERT_TRUE(testing_support::replayWaitFor([&] { return film.feed()->state() == ReplayFeed::State::Finished; }));
    EXPECT_TRUE(film.scorecardVisible());
    EXPECT_TRUE(film.scorecardButton->isChecked());
}

} // namespace
} // namespace veltrane
