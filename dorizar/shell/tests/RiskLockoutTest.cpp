/*
 * Follows the daily loss lockout through a real shell: the breach, its mark on disk, the badge,
 * overlay and alarm, the entries it refuses or cancels, the release at 18:00 New York and the
 * restore at start-up. The locked flag is set at once, but the visible parts follow when
 * background file work has landed, so tests call landFilesBehind after a change of the lockout and
 * waitForSettingsBehind before they read what was stored. Time comes from the fixture's now, which
 * a test moves by assigning to it. Paper tests also pin the depth clock, which outlives a shell
 * and is set back at their end.
 */
#include "services/SettingsBehind.h"
#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "fix/StoredNumberFile.h"
#include "journal/tests/GuiThreadStatements.h"
#include "marketdata/DepthBook.h"
#include "panels/planning/TrailStopWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/GameFilmWindow.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellOrderHelpers.h"
#include "RecordedSession.h"
#include "ui/ToastManager.h"
#include "zorevav/RiskLockoutOverlay.h"

#include "ShellTestSupport.h"
#include "TestNumbers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {

namespace {

// Has to match the shell's toast in full, as toasted() compares whole strings. The dash is not
// Latin-1, so the tests read it with fromUtf8.
constexpr auto kReleasedToast =
    "RISK — New session — trading unlocked. Every ladder starts SAFE; arm deliberately.";

using testing_support::newYork;

class RiskLockoutTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        pinShell();
    }

    void TearDown() override
    {
        // Taken out before the fixture goes, because the recorder writes to its toast list and the
        // manager is shared by the whole run.
        ToastManager::instance().setRecorder({});
        SkippedStartupShellFixture::TearDown();
    }

    // The shell takes the toast host when it is built, so the recorder goes in after it.
    void pinShell()
    {
        // The sound engine is a singleton and keeps the events of the case before; without this an
        // old alarm would pass for one of the new shell.
        SoundEngine::instance().clearRaisedEvents();
        toasts.clear();
        ToastManager::instance().setRecorder([this](int, const QString& text) { toasts.append(text); });
        // The lambda reads now at the time of the call, so a later assignment in a test reaches
        // the shell. It sits in the shell's own state and must be set again for each new window.
        shell->orderState->riskClock = [this] { return now; };
    }

    // One case of a table: a new shell over an empty settings store.
    void freshShell()
    {
        // Settings are cleared between the two windows, so the old shell is gone before and the
        // new one finds no limit, switch or stored lockout. Saved paper books are left alone here;
        // tests that need them empty forget them as well.
        shell.reset();
        testing_support::TestSettings().clear();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        pinShell();
    }

    // A new shell whose paper book holds `held` ES (sold when negative) bought at market with
    // a fresh last of 5000; the test sets the depth clock back to 0 at its end.
    PaperZorevavEngine* freshPaperBook(int held)
    {
        freshShell();
        // Saved books are forgotten before ensurePaperEngine is asked for the engine, and the
        // depth clock is set before the last price is given, so that price is fresh when the
        // market order below needs it.
        testing_support::forgetSavedPaperBooks();
        setDepthClockMs(testing_support::kPaperClockMs);
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::givePaperLast(*book, QStringLiteral("ES"), 5000.0);
        // The sign of held chooses the side and its absolute value the size. The price of 0.0 goes
        // with the market flag that follows it; a flat book places no order.
        if (held != 0)
            book->placeOrder(QStringLiteral("ES"), held > 0, std::abs(held), 0.0, true, 0, 0, 0.25, 0);
        return book;
    }

    RiskLockoutOverlay* overlay() const { return shell->orderState->riskLockoutOverlay; }
    // Null while the shell has no overlay or the overlay no such button; tests that click assert
    // the overlay first.
    QPushButton* action(const char* name) const
    {
        return overlay() ? overlay()->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    }
    // A missing card or label gives a text that matches no expected figure, so the comparison
    // fails readably instead of reading through a null pointer.
    QString cardValue(const char* name) const
    {
        const auto* label = overlay() ? overlay()->findChild<QLabel*>(QLatin1String(name)) : nullptr;
        return label ? label->text() : QStringLiteral("<missing>");
    }
    bool toasted(const QString& text) const { return toasts.contains(text); }
    // Every Flatten All writes one "flatten" session event.
    static int flattens()
    {
        // Counts over all events recorded so far, not those of one shell, so a table that expects
        // 0 checks its earlier rows again too.
        const auto& events = testing_support::recordedEvents();
        return int(std::count_if(events.begin(), events.end(),
                                 [](const SessionEvent& e) { return e.type == SessionEventType::flatten; }));
    }

    QDateTime now = newYork(2025, 3, 11, 15, 0);  // a Tuesday afternoon
    QStringList toasts;
    // Set up with the fixture's members, before SetUp runs, so that a value in the environment of
    // the run does not start the overlay's hide timer. A test that wants the timer sets its own
    // value over this.
    testing_support::ScopedEnv unattended_{kUnattendedEnvVar, std::nullopt};
};

TEST_F(RiskLockoutTest, LocksAtTheLimitAndNotBefore)
{
    struct Case {
        const char* name;
        // Empty leaves the key out of the settings, so the row runs on the shell's default of 500;
        // the switch below works the same way, with the lockout on by default.
        std::optional<QVariant> limit;
        std::optional<bool> enabled;
        double realized;
        double open;
        bool locks;
    };
    // The sum of realized and open is what counts, and reaching the limit is enough: -200 and -100
    // meet a limit of 300, while -400 and +150 make -250 and do not. A sum that is not a number
    // compares as no breach, and a limit of 0 or below turns the check off.
    const std::vector<Case> cases = {
        {"a cent short of the default 500", std::nullopt, std::nullopt, -499.99, 0.0, false},
        {"exactly the default 500", std::nullopt, std::nullopt, -500.00, 0.0, true},
        {"realized and open together", QVariant(300.0), std::nullopt, -200.0, -100.0, true},
        {"open profit offsets the realized loss", QVariant(300.0), std::nullopt, -400.0, 150.0, false},
        {"limit 0 never locks", QVariant(0.0), std::nullopt, -1.0e6, 0.0, false},
        {"a negative limit never locks", QVariant(-5.0), std::nullopt, -1.0e6, 0.0, false},
        {"lockout switched off", std::nullopt, false, -1.0e6, 0.0, false},
        {"an unreadable P&L is no breach", std::nullopt, std::nullopt, kNaN, 0.0, false},
    };
    for (const Case& c : cases) {
        freshShell();
        if (c.limit)
            testing_support::TestSettings().setValue(QStringLiteral("risk/daily_loss_limit"), *c.limit);
        if (c.enabled)
            testing_support::TestSettings().setValue(QStringLiteral("risk/lockout_enabled"), *c.enabled);

        shell->checkDailyLossLimit(c.realized, c.open);
        testing_support::landFilesBehind();
        EXPECT_EQ(shell->riskLocked, c.locks) << c.name;
        // The trade day is stored in the background. Without the wait a row that must not lock
        // could pass merely because a wrong write had not arrived yet.
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::TestSettings().contains(QStringLiteral("risk/lockout_trade_day")), c.locks) << c.name;
    }
}

TEST_F(RiskLockoutTest, EngagedLockoutShowsBadgeOverlayAndRefusesEntries)
{
    shell->checkDailyLossLimit(-500.0, 0.0);
    testing_support::landFilesBehind();

    ASSERT_TRUE(shell->riskLocked);
    // At 15:00 on Tuesday the trade day is still Tuesday's date; it is stored as an ISO date,
    // which the start-up restore reads back.
    EXPECT_EQ(shell->lockoutTradeDay, QDate(2025, 3, 11));
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("risk/lockout_trade_day")).toString(), QStringLiteral("2025-03-11"));
    // The pinned clock makes the breach time exact, and the card's 15:00 ET further down is that
    // same moment.
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("risk/lockout_breached_at_ms")).toLongLong(), now.toMSecsSinceEpoch());
    ASSERT_NE(shell->orderState->riskLockoutBadge, nullptr);
    EXPECT_EQ(shell->orderState->riskLockoutBadge->text(), QStringLiteral("LOSS LIMIT · LOCKED"));
    EXPECT_FALSE(shell->orderState->riskLockoutBadge->isHidden());
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->isHidden());
    EXPECT_EQ(cardValue("risk-lock-pnl"), QStringLiteral("-$500.00"));
    EXPECT_EQ(cardValue("risk-lock-when"), QStringLiteral("15:00 ET"));
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().contains(SoundEvent::alert_critical));

    // The text passed in names the refused source and comes back inside the toast, so callers
    // share one wording.
    EXPECT_TRUE(shell->refuseIfRiskLocked(QStringLiteral("Order ticket")));
    EXPECT_TRUE(toasted(QStringLiteral("RISK LOCKED — Order ticket refused — daily loss limit hit. Exits, cancels and "
                                       "F2 flatten stay available; trading unlocks at the 18:00-ET session.")));
}

// The breach refuses entries at once and writes its mark on the file writer; the lockout is
// told (badge, overlay, alarm) only once the mark is on disk, and a release before that tells
// nothing. The mark's write and its removal at the release make no file call on the GUI thread.
TEST_F(RiskLockoutTest, TheLockoutIsToldOnlyOnceItsMarkIsOnDiskAndNoFileCallIsTheGuiThreads)
{
    // The mark is a small number file in the folder of the settings file, apart from the settings
    // keys the other tests read.
    const QString mark = QFileInfo(QSettings().fileName()).absolutePath() + QStringLiteral("/risk_lockout.dat");
    struct Case {
        const char* name;
        bool releasedBeforeLanding;
    };
    const std::vector<Case> cases = {{"the mark lands", false}, {"released before it lands", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshShell();
        QByteArrayList guiFileCalls;
        {
            // Records the file calls of the GUI thread for as long as this block lasts, from the
            // breach to the release, so the list is copied out before the watcher ends.
            testing_support::GuiThreadStatements watched;
            shell->checkDailyLossLimit(-500.0, 0.0);
            ASSERT_TRUE(shell->riskLocked);
            EXPECT_TRUE(shell->refuseIfRiskLocked(QStringLiteral("Order ticket"))) << "refused before it is told";
            // The files have not been waited for yet, so this is the state between breach and
            // landing: entries are refused already, but overlay, badge and alarm are still to
            // come.
            EXPECT_EQ(overlay(), nullptr) << "not told before the mark is on disk";
            EXPECT_EQ(shell->orderState->riskLockoutBadge, nullptr);
            EXPECT_FALSE(SoundEngine::instance().raisedEvents().contains(SoundEvent::alert_critical));
            if (c.releasedBeforeLanding)
                shell->releaseRiskLockout();
            // Waits for the writer alone. The shell has not heard of the result yet, which lets
            // the next check read the mark before anything is told.
            waitForFilesBehind();
            if (!c.releasedBeforeLanding)
                EXPECT_EQ(readStoredNumber(mark).value, uint64_t(now.toMSecsSinceEpoch())) << "on disk before it is told";
            // Delivers the writer's answer to the shell. For a mark that landed this is the moment
            // the lockout is told; after an early release the same answer must show nothing.
            QCoreApplication::sendPostedEvents();
            if (!c.releasedBeforeLanding) {
                shell->releaseRiskLockout();
                testing_support::landFilesBehind();
            }
            guiFileCalls = watched.filePaths;
        }
        if (c.releasedBeforeLanding) {
            EXPECT_EQ(overlay(), nullptr) << "a lockout released meanwhile is not told";
            EXPECT_EQ(shell->orderState->riskLockoutBadge, nullptr);
        } else {
            ASSERT_NE(overlay(), nullptr);
            EXPECT_TRUE(SoundEngine::instance().raisedEvents().contains(SoundEvent::alert_critical));
        }
        EXPECT_FALSE(QFileInfo::exists(mark)) << "the release removes the mark";
        // Other files may be touched on the GUI thread in this stretch; the test holds just the
        // lockout's own file to the rule.
        for (const QByteArray& path : std::as_const(guiFileCalls))
            EXPECT_FALSE(path.contains("risk_lockout")) << path.toStdString();
    }
}

TEST_F(RiskLockoutTest, UnlockedShellRefusesNothing)
{
    EXPECT_FALSE(shell->refuseIfRiskLocked(QStringLiteral("Order ticket")));
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(RiskLockoutTest, ReleasesAtTheFirstCheckFrom1800NewYork)
{
    struct Case {
        const char* name;
        QDateTime lockedAt;
        QDateTime stillLocked;
        QDateTime released;
    };
    // A trade day runs from 18:00 to 18:00 New York time. A breach on Tuesday at 19:00 therefore
    // belongs to Wednesday and holds through Wednesday 17:59, while one at 15:00 ends the same
    // evening, three hours later.
    const std::vector<Case> cases = {
        {"Tuesday afternoon", newYork(2025, 3, 11, 15, 0), newYork(2025, 3, 11, 17, 59),
         newYork(2025, 3, 11, 18, 0)},
        {"Tuesday evening lasts until Wednesday", newYork(2025, 3, 11, 19, 0), newYork(2025, 3, 12, 17, 59),
         newYork(2025, 3, 12, 18, 0)},
        {"Friday afternoon releases on Friday", newYork(2025, 3, 14, 14, 0), newYork(2025, 3, 14, 17, 59),
         newYork(2025, 3, 14, 18, 0)},
        // The night the clocks go forward: 18:00 EDT is 22:00 UTC, not 23:00.
        {"across the spring change", newYork(2025, 3, 9, 12, 0), newYork(2025, 3, 9, 17, 59),
         newYork(2025, 3, 9, 18, 0)},
    };
    for (const Case& c : cases) {
        freshShell();
        now = c.lockedAt;
        shell->checkDailyLossLimit(-600.0, 0.0);
        testing_support::landFilesBehind();
        ASSERT_TRUE(shell->riskLocked) << c.name;

        now = c.stillLocked;
        // The loss is gone at this check, one minute before the session ends, and the lockout must
        // hold all the same: a recovered P&L is no way out of it.
        shell->checkDailyLossLimit(0.0, 0.0);
        testing_support::landFilesBehind();
        EXPECT_TRUE(shell->riskLocked) << c.name;
        EXPECT_FALSE(toasted(QString::fromUtf8(kReleasedToast))) << c.name;

        now = c.released;
        // The loss is deliberately still past the limit. The check that releases must not go on to
        // measure it against the limit, or the new session would start locked by the old day's
        // figure.
        shell->checkDailyLossLimit(-600.0, 0.0);
        testing_support::landFilesBehind();
        EXPECT_FALSE(shell->riskLocked) << c.name << ": the release check does not lock again at once";
        EXPECT_FALSE(shell->lockoutTradeDay.isValid()) << c.name;
        EXPECT_TRUE(toasted(QString::fromUtf8(kReleasedToast))) << c.name;
        waitForSettingsBehind();
        EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("risk/lockout_trade_day"))) << c.name;
        EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("risk/lockout_breached_at_ms"))) << c.name;
        EXPECT_TRUE(shell->orderState->riskLockoutBadge->isHidden()) << c.name;
        EXPECT_TRUE(overlay()->isHidden()) << c.name;
        EXPECT_FALSE(shell->refuseIfRiskLocked(QStringLiteral("Order ticket"))) << c.name;
    }
}

TEST_F(RiskLockoutTest, SettingsChangedWhileLockedDoNotUnlock)
{
    shell->checkDailyLossLimit(-500.0, 0.0);
    testing_support::landFilesBehind();
    ASSERT_TRUE(shell->riskLocked);
    // Both ways to soften the rule are tried at once: the lockout is switched off and the limit
    // raised to ten times the loss. They are read when a breach is looked for, not to end one.
    testing_support::TestSettings().setValue(QStringLiteral("risk/lockout_enabled"), false);
    testing_support::TestSettings().setValue(QStringLiteral("risk/daily_loss_limit"), 5000.0);
    overlay()->hide();

    // An hour on is 16:00 of the same trade day, so a release here could come only from the
    // settings or the profit, not from the clock.
    now = now.addSecs(3600);
    shell->checkDailyLossLimit(100.0, 0.0);
    testing_support::landFilesBehind();
    EXPECT_TRUE(shell->riskLocked);
}

TEST_F(RiskLockoutTest, StartUpRestoresOnlyTheLockoutOfTheCurrentTradeDay)
{
    struct Case {
        const char* name;
        const char* stored;
        bool enabled;
        bool restored;
        // Whether the stored day survives the restore. A stale or unreadable day is removed, but
        // with the lockout switched off today's day is left in place though nothing is locked.
        bool keysKept;
    };
    // The clock stands at Tuesday 2025-03-11 15:00 New York: trade day 2025-03-11.
    const std::vector<Case> cases = {
        {"same trade day", "2025-03-11", true, true, true},
        {"yesterday's lockout", "2025-03-10", true, false, false},
        {"unreadable date", "someday", true, false, false},
        {"lockout switched off", "2025-03-11", false, false, true},
        {"nothing stored", "", true, false, false},
    };
    for (const Case& c : cases) {
        freshShell();
        testing_support::TestSettings settings;
        // An empty text stands for a store without either key, which is why the check on the kept
        // key below also asks for a stored text.
        if (*c.stored) {
            settings.setValue(QStringLiteral("risk/lockout_trade_day"), QString::fromLatin1(c.stored));
            settings.setValue(QStringLiteral("risk/lockout_breached_at_ms"), qint64(1));
        }
        settings.setValue(QStringLiteral("risk/lockout_enabled"), c.enabled);
        // Switched on in every row, so that a restore which flattened like a breach would show up
        // in the count.
        settings.setValue(QStringLiteral("risk/lockout_autoflatten"), true);

        // Called by hand after the keys are written, because the shell above was built over an
        // empty store and had nothing to restore.
        restoreRiskLockout(shell.get());
        testing_support::landFilesBehind();
        EXPECT_EQ(shell->riskLocked, c.restored) << c.name;
        EXPECT_EQ(flattens(), 0) << c.name << ": a restore never flattens";
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::TestSettings().contains(QStringLiteral("risk/lockout_trade_day")), c.keysKept && *c.stored) << c.name;
        if (c.restored) {
            // The breach time was stored as 1, so finding the pinned clock here proves that the
            // restore wrote it anew.
            EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("risk/lockout_breached_at_ms")).toLongLong(),
                      now.toMSecsSinceEpoch())
                << c.name << ": a restore stores the time of the restore";
        }
    }
}

TEST_F(RiskLockoutTest, AutoFlattenRunsOnABreachOnly)
{
    testing_support::TestSettings().setValue(QStringLiteral("risk/lockout_autoflatten"), true);
    // The breach has to come through the check for this: the same setting is on in the start-up
    // test, where a restored lockout must leave the position alone.
    shell->checkDailyLossLimit(-500.0, 0.0);
    testing_support::landFilesBehind();
    EXPECT_EQ(flattens(), 1);
}

TEST_F(RiskLockoutTest, LockoutCancelsThePaperEntriesThatAddRiskAndKeepsProtection)
{
    struct Entry {
        const char* symbol;
        bool buy;
        double price;
        bool cancelled;
    };
    struct Case {
        const char* name;
        const char* heldSymbol;
        int held;  // bought or sold at market with an 8-tick protective stop
        std::vector<Entry> entries;
    };
    // What counts is the effect on the position of the root, not the side of the order. Short 1 on
    // ESZ5, a sell of ES would make it short 2 and is cancelled, while a buy of ES closes it and
    // stays. From flat either side opens a position, so both go.
    const std::vector<Case> cases = {
        {"long: the buy goes, the sell exit stays", "ES", 2, {{"ES", true, 4990.0, true}, {"ES", false, 5010.0, false}}},
        {"flat: a resting sell goes as the buy does", "ES", 0, {{"ES", true, 4990.0, true}, {"ES", false, 5010.0, true}}},
        {"short on the contract: a root sell adds and goes", "ESZ5", -1,
         {{"ES", false, 5010.0, true}, {"ES", true, 4990.0, false}}},
        {"long on the contract: a root sell reduces and stays", "ESZ5", 1, {{"ES", false, 5010.0, false}}},
    };
    for (const Case& c : cases) {
        freshShell();
        testing_support::forgetSavedPaperBooks();
        setDepthClockMs(testing_support::kPaperClockMs);
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        const QString held = QString::fromLatin1(c.heldSymbol);
        testing_support::givePaperLast(*book, held, 5000.0);
        // The 8 is the protective stop in ticks of 0.25, two points from the fill. It rests as a
        // child order of the entry and must outlive the lockout.
        if (c.held != 0)
            book->placeOrder(held, c.held > 0, std::abs(c.held), 0.0, true, 0, 8, 0.25, 0);
        ASSERT_EQ(book->positionFor(held).qty, c.held) << c.name;
        // Kept in the order of the entries, so that ids[i] answers for entries[i] in the check
        // below.
        std::vector<uint64_t> ids;
        for (const Entry& e : c.entries)
            ids.push_back(book->placeOrder(QString::fromLatin1(e.symbol), e.buy, 1, e.price, false, 0, 0, 0.25, 0));

        shell->engageRiskLockout(-600.0, 500.0, false);
        testing_support::landFilesBehind();

        QList<uint64_t> left;
        // Entries are placed on the root while the position may sit on a contract, so both symbols
        // are asked. When they are the same, or one listing covers both, the id check keeps an
        // order from being listed twice.
        for (const QString& symbol : {held, QStringLiteral("ES")}) {
            for (const PaperOrder& order : book->ordersFor(symbol))
                if (!left.contains(order.id))
                    left.append(order.id);
        }
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(!left.contains(ids[i]), c.entries[i].cancelled) << c.name << " entry " << i;
        if (c.held != 0) {
            const QList<PaperOrder> protection = book->ordersFor(held);
            EXPECT_TRUE(std::any_of(protection.cbegin(), protection.cend(), [](const PaperOrder& o) { return o.child; }))
                << c.name << ": the protective stop stays";
        }
    }
    // The depth clock belongs to no shell, so a value left here would carry over into the tests
    // that follow.
    setDepthClockMs(0);
}

// "Exits stay available": under the lockout a ticket that only reduces the position passes
// its gate; one that adds, opens or, filled whole, reverses is refused.
TEST_F(RiskLockoutTest, UnderTheLockoutOnlyATicketThatReducesThePositionPasses)
{
    // The order is measured as if filled whole: 2 held less 2 sold is flat and passes, less 3 is
    // short 1 and is refused, although its first two lots would be an exit.
    const struct {
        const char* name;
        int held;
        const char* side;
        int qty;
        bool passes;
    } cases[] = {
        {"long: a sell of part", 2, "SELL", 1, true},
        {"long: a sell of all", 2, "SELL", 2, true},
        {"long: a sell past it reverses", 2, "SELL", 3, false},
        {"long: a buy adds", 2, "BUY", 1, false},
        {"short: a buy of all", -1, "BUY", 1, true},
        {"flat: any order opens", 0, "SELL", 1, false},
    };
    const QString refused = QStringLiteral("RISK LOCKED — Order ticket refused — daily loss limit hit. Exits, cancels "
                                           "and F2 flatten stay available; trading unlocks at the 18:00-ET session.");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaperZorevavEngine* book = freshPaperBook(c.held);
        ASSERT_EQ(book->positionFor(QStringLiteral("ES")).qty, c.held);
        shell->engageRiskLockout(-600.0, 500.0, false);
        testing_support::landFilesBehind();
        // Emptied after the lockout has been told, so the refusal looked for below can come only
        // from the ticket.
        toasts.clear();

        // The limit lies ten points away from the last of 5000 on the side where it cannot fill,
        // so a ticket that passes stays in the book and can be counted as one resting order.
        const double limit = QString::fromLatin1(c.side) == QLatin1String("SELL") ? 5010.0 : 4990.0;
        shell->routeTicketToPaper(QStringLiteral("ES"), QString::fromLatin1(c.side), c.qty, limit, 0,
                                  QStringLiteral("LIMIT"), 0, 0);
        EXPECT_EQ(book->ordersFor(QStringLiteral("ES")).size(), c.passes ? 1 : 0);
        EXPECT_EQ(toasted(refused), !c.passes);
    }
    setDepthClockMs(0);
}

// A stop and a target rest over a long, each an exit; the stop closes the position under the
// lockout, and the target, an entry now, never fills: cancelled once the stop's fill is told,
// and refused at the fill when the next print meets it first.
TEST_F(RiskLockoutTest, UnderTheLockoutATargetLeftByItsStopNeverFills)
{
    const struct {
        const char* name;
        bool oneBatch;  // the stop's print and the target's in one batch, before anything is told
    } cases[] = {{"prints apart", false}, {"one batch", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaperZorevavEngine* book = freshPaperBook(1);
        const QString es = QStringLiteral("ES");
        ASSERT_EQ(book->positionFor(es).qty, 1);
        // A sell stop at 4990 and a sell limit at 5010, one lot each over a long of one. Either
        // alone closes the position; both filled would leave a short of one, which is what the
        // lockout has to prevent.
        book->placeTicketOrder(es, false, 1, 4990.0, false, true, 0, 0, 0.25);
        book->placeOrder(es, false, 1, 5010.0, false, 0, 0, 0.25, 0);
        ASSERT_EQ(book->ordersFor(es).size(), 2);
        shell->engageRiskLockout(-600.0, 500.0, false);
        testing_support::landFilesBehind();
        ASSERT_EQ(book->ordersFor(es).size(), 2) << "both exits stay under the lockout";

        if (c.oneBatch) {
            // Both prints arrive in one call, so the shell has no turn between them to cancel the
            // target. The first takes the position to flat, and the second must then be refused at
            // the fill itself.
            book->onLiveTrades({TradeTick{es, 4990.0, 1, false, 0}, TradeTick{es, 5010.0, 1, true, 0}});
        } else {
            book->onLiveTrade(es, 4990.0);
            // Tells the stop's fill to the shell, whose lockout then cancels the target. It has to
            // come before the next print, or this row would test the same path as the batch.
            book->flushState();
            EXPECT_TRUE(book->ordersFor(es).isEmpty()) << "the target is cancelled once the stop's fill is told";
            book->onLiveTrade(es, 5010.0);
        }
        book->flushState();
        EXPECT_EQ(book->positionFor(es).qty, 0) << "the target never opened a short";
        EXPECT_TRUE(book->ordersFor(es).isEmpty());
    }
    setDepthClockMs(0);
}

TEST_F(RiskLockoutTest, LockoutReachesEveryLiveLadderAndTheTrailPanel)
{
    auto* live = new DomV2Window(nullptr, shell.get());
    auto* film = new GameFilmWindow(shell.get());
    // The replay ladder hangs under the film window instead of directly under the shell, and that
    // is what sets it apart from the live one here.
    auto* replay = new DomV2Window(nullptr, film);
    auto* trail = new TrailStopWindow(nullptr, nullptr, shell.get());
    // Armed before the lockout engages, so the later check shows that an armed trail survives it,
    // not that it can be armed under it.
    trail->setZorevavArmed(true);
    trail->onTrailArmToggled(true);
    // The shell reaches the trail panel through this pointer; the ladders are not registered
    // anywhere in this test.
    shell->tradeDockState->trailStopWindow = trail;

    shell->engageRiskLockout(-600.0, 500.0, false);
    testing_support::landFilesBehind();
    EXPECT_TRUE(live->parts().trading.riskLockout());
    EXPECT_FALSE(replay->parts().trading.riskLockout()) << "a replay ladder trades the film, not the account";
    EXPECT_TRUE(trail->riskLocked());
    EXPECT_TRUE(trail->isArmed()) << "an armed trail goes on tightening its stop under the lockout";

    shell->releaseRiskLockout();
    testing_support::landFilesBehind();
    EXPECT_FALSE(live->parts().trading.riskLockout());
    EXPECT_FALSE(trail->riskLocked());
}

TEST_F(RiskLockoutTest, OverlayActionsFlattenHideAndOpenTheRiskTab)
{
    QStringList openedTabs;
    // Stands in for the opening of the settings and notes which tab was asked for, so the click
    // opens no window.
    shell->openSettingsTab = [&openedTabs](const QString& tab) { openedTabs.append(tab); };
    shell->engageRiskLockout(-612.0, 500.0, false);
    testing_support::landFilesBehind();
    ASSERT_NE(overlay(), nullptr);
    ASSERT_FALSE(overlay()->isHidden());

    action("rl-flatten")->click();
    // The test does not switch on the automatic flatten, so this one event is the button's.
    EXPECT_EQ(flattens(), 1);
    EXPECT_FALSE(overlay()->isHidden()) << "flattening keeps the lockout in view";

    action("rl-adjust")->click();
    EXPECT_EQ(openedTabs, QStringList{QStringLiteral("Risk")});

    action("rl-view")->click();
    EXPECT_TRUE(overlay()->isHidden());
    EXPECT_TRUE(shell->riskLocked) << "dismissing the overlay does not unlock";
}

TEST_F(RiskLockoutTest, EngagingTwiceAddsOneBadgeToTheStatusStrip)
{
    shell->engageRiskLockout(-500.0, 500.0, true);
    testing_support::landFilesBehind();
    shell->engageRiskLockout(-700.0, 500.0, false);
    testing_support::landFilesBehind();

    // Looks through the whole status bar by text. The shell's own badge pointer holds one button
    // and could not show that a second had been added beside it.
    const auto badges = shell->statusBar()->findChildren<QPushButton*>();
    const auto count = std::count_if(badges.begin(), badges.end(), [](const QPushButton* button) {
        return button->text() == QStringLiteral("LOSS LIMIT · LOCKED");
    });
    EXPECT_EQ(count, 1);
    // The second engagement adds nothing to the strip, but the card must take over its newer loss.
    EXPECT_EQ(cardValue("risk-lock-pnl"), QStringLiteral("-$700.00"));
}

TEST_F(RiskLockoutTest, BadgeReopensWithTheStoredLimitFallingBackTo500)
{
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        const char* limitText;
    };
    // The limit appears as a loss with two decimals, so 1250.5 kept as text becomes -$1250.50. The
    // text inf does parse as a number and NaN is one by type, so the fallback to 500 has to test
    // for a finite value, not merely for a successful conversion.
    const std::vector<Case> cases = {
        {"never set", std::nullopt, "-$500.00"},
        {"a number", QVariant(750.0), "-$750.00"},
        {"a number written as text", QVariant(QStringLiteral("1250.5")), "-$1250.50"},
        {"not a number", QVariant(QStringLiteral("lots")), "-$500.00"},
        {"not finite", QVariant(QStringLiteral("inf")), "-$500.00"},
        {"NaN", QVariant(kNaN), "-$500.00"},
    };
    for (const Case& c : cases) {
        freshShell();
        // Engaged with a limit of 900 that no row expects to see, so the figure on the reopened
        // card must come from the settings and not from the engagement.
        shell->engageRiskLockout(-900.0, 900.0, true);
        testing_support::landFilesBehind();
        overlay()->hide();
        if (c.stored)
            testing_support::storeSetting(QStringLiteral("risk/daily_loss_limit"), *c.stored);

        shell->orderState->riskLockoutBadge->click();
        EXPECT_FALSE(overlay()->isHidden()) << c.name;
        // Today's journal is shared by the whole run; the card shows it plus the (empty) open P&L.
        EXPECT_EQ(cardValue("risk-lock-pnl"), riskLockoutPnlText(shell->todaySimPnl())) << c.name;
        EXPECT_EQ(cardValue("risk-lock-limit"), QString::fromLatin1(c.limitText)) << c.name;
    }
}

TEST_F(RiskLockoutTest, CardShowsPnlLimitAndBreachOnTheExchangeClock)
{
    const qint64 breach = newYork(2025, 3, 14, 14, 32).toMSecsSinceEpoch();
    struct Case {
        const char* name;
        std::optional<qint64> breachedAt;
        double pnl;
        const char* pnlText;
        const char* whenText;
    };
    // The breach time is read from the store: without one the card shows dashes, not the pinned
    // 15:00 of the shell's clock. A profit gets an explicit plus sign.
    const std::vector<Case> cases = {
        {"a breach at 14:32 New York", breach, -512.5, "-$512.50", "14:32 ET"},
        {"no stored breach", std::nullopt, -512.5, "-$512.50", "--"},
        {"a session in profit", breach, 12.0, "+$12.00", "14:32 ET"},
    };
    for (const Case& c : cases) {
        freshShell();
        if (c.breachedAt)
            testing_support::storeSetting(QStringLiteral("risk/lockout_breached_at_ms"), *c.breachedAt);
        // The overlay is opened directly, with no lockout engaged, so nothing but the value stored
        // above can supply a breach time.
        shell->showRiskLockoutOverlay(c.pnl, 500.0);
        EXPECT_EQ(cardValue("risk-lock-pnl"), QString::fromLatin1(c.pnlText)) << c.name;
        EXPECT_EQ(cardValue("risk-lock-limit"), QStringLiteral("-$500.00")) << c.name;
        EXPECT_EQ(cardValue("risk-lock-when"), QString::fromLatin1(c.whenText)) << c.name;
        EXPECT_EQ(cardValue("risk-lock-until"), QStringLiteral("18:00 ET · new session")) << c.name;
    }
}

// The card keeps to 560 px unless its font needs more: a figure or a button cut short
// would hide what the trader must read or press.
TEST_F(RiskLockoutTest, CardClipsNoFigureNorButton)
{
    // Widths mean something only after a layout, so the window is shown and its events are run
    // before they are read. The six-figure loss and limit make the labels wide.
    shell->resize(1280, 800);
    shell->show();
    shell->showRiskLockoutOverlay(-123456.78, 100000.0);
    QCoreApplication::processEvents();
    auto* card = shell->findChild<QWidget*>(QStringLiteral("risk-lockout-card"));
    ASSERT_NE(card, nullptr);
    EXPECT_GE(card->maximumWidth(), 560);
    for (QLabel* label : card->findChildren<QLabel*>()) {
        // A label that wraps may be narrower than its hint and lose no text, so just the
        // single-line ones are held to it.
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    for (QPushButton* button : card->findChildren<QPushButton*>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
}

TEST_F(RiskLockoutTest, ResizeKeepsAVisibleOverlayCoveringTheWindow)
{
    enum class Overlay { Missing, Hidden, Shown };
    struct Case {
        const char* name;
        Overlay overlay;
    };
    const std::vector<Case> cases = {
        {"no overlay", Overlay::Missing}, {"hidden overlay", Overlay::Hidden}, {"shown overlay", Overlay::Shown}};
    for (const Case& c : cases) {
        freshShell();
        shell->resize(800, 600);
        shell->show();
        if (c.overlay != Overlay::Missing)
            shell->showRiskLockoutOverlay(-600.0, 500.0);
        if (c.overlay == Overlay::Hidden)
            overlay()->hide();
        // Taken before the resize, for the hidden case: its geometry must come out unchanged.
        // Without an overlay this is an empty rectangle that is not used.
        const QRect before = overlay() ? overlay()->geometry() : QRect();

        shell->resize(1100, 760);
        // The new size may reach the window later than the call returns, so the overlay is looked
        // at only after the window has it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->size() == QSize(1100, 760); })) << c.name;

        switch (c.overlay) {
        case Overlay::Missing:
            // A resize must not create an overlay. It is searched for by name among the shell's
            // children, so one the shell's pointer did not know of would be found too.
            EXPECT_EQ(shell->findChild<QWidget*>(QLatin1String(kRiskLockoutOverlayName)), nullptr) << c.name;
            break;
        case Overlay::Hidden:
            EXPECT_EQ(overlay()->geometry(), before) << c.name;
            break;
        case Overlay::Shown:
            EXPECT_EQ(overlay()->geometry(), shell->rect()) << c.name;
            break;
        }
    }
}

TEST(UnattendedHideDelayTest, ReadsWholeSecondsElseThirtySeconds)
{
    struct Case {
        const char* name;
        const char* env;
        std::optional<int> delayMs;
    };
    // No value means that the overlay stays up, which empty and 0 ask for. Any other text that is
    // not a whole number of seconds from 0 up falls back to 30 s. The last row would come to
    // 99999999999000 ms, beyond what the int interval can hold, and is held at INT_MAX instead of
    // wrapping round.
    const std::vector<Case> cases = {
        {"empty", "", std::nullopt},
        {"zero", "0", std::nullopt},
        {"five seconds", "5", 5000},
        {"a word", "yes", 30000},
        {"negative", "-3", 30000},
        {"fraction", "2.5", 30000},
        {"too long for a timer", "99999999999", INT_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unattendedHideDelayMs(QString::fromLatin1(c.env)), c.delayMs) << c.name;
}

TEST_F(RiskLockoutTest, UnattendedRunHidesTheOverlayByItsOwnTimer)
{
    // Set after the shell was built and before the overlay is shown, so the delay has to be read
    // at the showing.
    testing_support::ScopedEnv unattended(kUnattendedEnvVar, "5");
    shell->showRiskLockoutOverlay(-600.0, 500.0);
    EXPECT_TRUE(overlay()->hideTimer().isActive());
    EXPECT_EQ(overlay()->hideTimer().interval(), 5000);

    // Starts the timer over with 1 ms, so the test sees it hide the overlay without sitting
    // through the five seconds.
    overlay()->hideAfter(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay()->isHidden(); }, 2000));
}

TEST_F(RiskLockoutTest, AttendedRunLeavesTheOverlayUp)
{
    shell->showRiskLockoutOverlay(-600.0, 500.0);
    // The fixture holds the variable unset, so the overlay stays until the trader dismisses it or
    // the lockout is released.
    EXPECT_FALSE(overlay()->hideTimer().isActive());
}

} // namespace
} // namespace veltrane
