#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "fix/FixSession.h"
#include "fix/FixSessionConfig.h"
#include "paper/PaperZorevavEngine.h"
#include "zorevav/RiskLockoutOverlay.h"

#include "ShellTestSupport.h"

#include <QDateTime>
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

// A shell that has the Preferences tab opener, as the menus give it.
class SettingsTabShell : public MainShellWindow {
    Q_OBJECT
public:
    SettingsTabShell() : MainShellWindow(nullptr, nullptr, nullptr, true) {}
    Q_INVOKABLE void openSettingsAtTab(const QString& tab) { openedTabs.append(tab); }
    QStringList openedTabs;
};

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Resting {
    const char* symbol;
    bool buy;
    int qty;
};

struct Held {
    const char* symbol;
    PaperPosition position;
};

class RiskLockoutTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        SoundEngine::instance().clearPlayed();
    }

    // One case of a table: a new shell over an empty settings store.
    void freshShell()
    {
        shell.reset();
        QSettings().clear();
        SoundEngine::instance().clearPlayed();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    }

    // The paper book the lockout acts on: resting limit orders and restored positions.
    PaperZorevavEngine* paperBook(const std::vector<Resting>& orders, const std::vector<Held>& positions)
    {
        PaperZorevavEngine* engine = shell->ensurePaperEngine();
        QHash<QString, PaperPosition> table;
        for (const Held& held : positions)
            table.insert(QString::fromLatin1(held.symbol), held.position);
        engine->restoreState(table);
        for (const Resting& order : orders) {
            EXPECT_NE(engine->placeTicketOrder(QString::fromLatin1(order.symbol), order.buy, order.qty, 100.0, false,
                                               false, 0.0, 0.0, 0.25),
                      nullptr);
        }
        return engine;
    }

    void goLive()
    {
        shell->setupFixSession(FixSessionConfig{}, false);
        emit shell->fixSession->stateChanged(FixSession::Online);
        ASSERT_TRUE(shell->liveBrokerOnline());
    }

    RiskLockoutOverlay* overlay() const { return shell->riskLockoutOverlay; }
    QPushButton* action(const char* name) const
    {
        return overlay() ? overlay()->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    }
    QString cardValue(const char* name) const
    {
        const auto* label = overlay() ? overlay()->findChild<QLabel*>(QLatin1String(name)) : nullptr;
        return label ? label->text() : QStringLiteral("<missing>");
    }
    QString statusLine() const { return shell->statusBar()->currentMessage(); }
    int totalRestingOrders() const
    {
        int count = 0;
        for (const QString& symbol : {QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("CL")})
            count += static_cast<int>(shell->paperEngine->ordersFor(symbol).size());
        return count;
    }

    testing_support::ScopedEnv unattended_{kUnattendedEnvVar, std::nullopt};
};

TEST_F(RiskLockoutTest, FlattenCancelsEveryWorkingPaperOrderAndOwnsUpToWhatStaysOpen)
{
    struct Case {
        const char* name;
        std::vector<Resting> orders;
        std::vector<Held> positions;
        bool live;
        int acted;
        const char* statusLine;
    };
    const QString liveSuffix = QStringLiteral(
        " — LIVE broker positions NOT touched (live flatten routing is not wired; use the broker)");
    const std::vector<Case> cases = {
        {"orders on two symbols and an open position",
         {{"ES", true, 1}, {"ES", false, 2}, {"NQ", true, 1}},
         {{"CL", {2, 70.0, 71.0, 0, 0.0}}},
         false,
         2,
         "Flatten All — 3 working paper order(s) cancelled; 1 open paper position(s) NOT closed — close them by hand"},
        {"orders only",
         {{"NQ", false, 3}},
         {},
         false,
         1,
         "Flatten All — 1 working paper order(s) cancelled; no open positions"},
        {"an open position only",
         {},
         {{"ES", {-1, 5000.0, 4990.0, 0, 0.0}}},
         false,
         0,
         "Flatten All — no working paper orders; 1 open paper position(s) NOT closed — close them by hand"},
        {"a flat restored position counts as nothing", {}, {{"ES", {0, 5000.0, 5001.0, 0, 0.0}}}, false, 0,
         "Flatten All — paper book already clean"},
        {"clean book with a live broker", {}, {}, true, 0, "Flatten All — paper book already clean"},
        {"orders with a live broker", {{"ES", true, 1}}, {}, true, 1,
         "Flatten All — 1 working paper order(s) cancelled; no open positions"},
    };
    for (const Case& c : cases) {
        freshShell();
        paperBook(c.orders, c.positions);
        if (c.live)
            goLive();

        EXPECT_EQ(shell->flattenAll(), c.acted) << c.name;
        EXPECT_EQ(totalRestingOrders(), 0) << c.name;
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.statusLine) + (c.live ? liveSuffix : QString())) << c.name;
        EXPECT_EQ(SoundEngine::instance().playedEvents().contains(SoundEvent::flatten), !c.orders.empty()) << c.name;
    }
}

TEST_F(RiskLockoutTest, FlattenWithoutPaperEngineSaysTheBookIsClean)
{
    EXPECT_EQ(shell->flattenAll(), 0);
    EXPECT_EQ(shell->paperEngine, nullptr) << "flattening makes no engine";
    EXPECT_EQ(statusLine(), QStringLiteral("Flatten All — paper book already clean"));
}

TEST_F(RiskLockoutTest, OverlayActionsFlattenHideAndOpenTheRiskTab)
{
    auto settingsShell = std::make_unique<SettingsTabShell>();
    shell.reset(settingsShell.release());
    auto* tabs = static_cast<SettingsTabShell*>(shell.get());
    paperBook({{"ES", true, 1}, {"NQ", false, 1}}, {});
    shell->engageRiskLockout(-612.0, 500.0, false);
    ASSERT_NE(overlay(), nullptr);
    ASSERT_FALSE(overlay()->isHidden());

    action("rl-flatten")->click();
    EXPECT_EQ(totalRestingOrders(), 0);
    EXPECT_FALSE(overlay()->isHidden()) << "flattening keeps the lockout in view";

    action("rl-adjust")->click();
    EXPECT_EQ(tabs->openedTabs, QStringList{QStringLiteral("Risk")});

    action("rl-view")->click();
    EXPECT_TRUE(overlay()->isHidden());
    EXPECT_TRUE(shell->riskLocked) << "dismissing the overlay does not unlock";
}

TEST_F(RiskLockoutTest, AdjustLimitWithoutSettingsTabOpenerDoesNothing)
{
    shell->showRiskLockoutOverlay(-600.0, 500.0);
    ASSERT_NE(action("rl-adjust"), nullptr);

    action("rl-adjust")->click();
    EXPECT_FALSE(overlay()->isHidden());
}

TEST_F(RiskLockoutTest, EngagingTwiceAddsOneBadgeToTheStatusStrip)
{
    shell->engageRiskLockout(-500.0, 500.0, true);
    shell->engageRiskLockout(-700.0, 500.0, false);

    const auto badges = shell->statusBar()->findChildren<QPushButton*>();
    const auto count = std::count_if(badges.begin(), badges.end(), [](const QPushButton* button) {
        return button->text() == QStringLiteral("LOSS LIMIT · LOCKED");
    });
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(shell->riskLocked);
    ASSERT_NE(shell->riskLockoutBadge, nullptr);
    EXPECT_FALSE(shell->riskLockoutBadge->isHidden());
    EXPECT_EQ(cardValue("risk-lock-pnl"), QStringLiteral("-$700.00"));
    EXPECT_GT(QSettings().value(QStringLiteral("risk/lockout_breached_at_ms")).toLongLong(), 0);
    EXPECT_TRUE(SoundEngine::instance().playedEvents().contains(SoundEvent::alert_critical));
}

TEST_F(RiskLockoutTest, BadgeReopensWithOpenPnlAndStoredLimitFallingBackTo500)
{
    struct Case {
        const char* name;
        std::optional<QVariant> stored;
        const char* limitText;
    };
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
        // Long 2 from 100 marked at 90 (-20), short 1 from 50 marked at 45 (+5); a position
        // with no price yet adds nothing.
        paperBook({}, {{"ES", {2, 100.0, 90.0, 0, 0.0}},
                       {"NQ", {-1, 50.0, 45.0, 0, 0.0}},
                       {"CL", {3, 70.0, 0.0, 0, 0.0}}});
        shell->engageRiskLockout(-900.0, 900.0, true);
        overlay()->hide();
        if (c.stored)
            QSettings().setValue(QStringLiteral("risk/daily_loss_limit"), *c.stored);

        shell->riskLockoutBadge->click();
        EXPECT_FALSE(overlay()->isHidden()) << c.name;
        EXPECT_EQ(cardValue("risk-lock-pnl"), QStringLiteral("-$15.00")) << c.name;
        EXPECT_EQ(cardValue("risk-lock-limit"), QString::fromLatin1(c.limitText)) << c.name;
    }
}

TEST_F(RiskLockoutTest, OpenPnlCountsOnlyMarkablePaperPositions)
{
    struct Case {
        const char* name;
        PaperPosition position;
        double pnl;
    };
    const std::vector<Case> cases = {
        {"long in profit", {2, 100.0, 101.5, 0, 0.0}, 3.0},
        {"short in profit", {-3, 100.0, 99.0, 0, 0.0}, 3.0},
        {"short at a loss", {-1, 100.0, 104.0, 0, 0.0}, -4.0},
        {"no last price yet", {2, 100.0, 0.0, 0, 0.0}, 0.0},
        {"no average", {2, 0.0, 101.0, 0, 0.0}, 0.0},
        {"unreadable last", {2, 100.0, kNaN, 0, 0.0}, 0.0},
        {"infinite last", {2, 100.0, std::numeric_limits<double>::infinity(), 0, 0.0}, 0.0},
    };
    for (const Case& c : cases) {
        freshShell();
        paperBook({}, {{"ES", c.position}});
        EXPECT_DOUBLE_EQ(shell->aggregateOpenPnl(), c.pnl) << c.name;
    }
    freshShell();
    EXPECT_EQ(shell->aggregateOpenPnl(), 0.0) << "no paper engine";
}

TEST_F(RiskLockoutTest, CardShowsPnlLimitAndBreachOnTheExchangeClock)
{
    const qint64 breach =
        QDateTime(QDate(2025, 3, 14), QTime(14, 32), QTimeZone("America/New_York")).toMSecsSinceEpoch();
    struct Case {
        const char* name;
        std::optional<qint64> breachedAt;
        double pnl;
        const char* pnlText;
        const char* whenText;
    };
    const std::vector<Case> cases = {
        {"a breach at 14:32 New York", breach, -512.5, "-$512.50", "14:32 ET"},
        {"no stored breach", std::nullopt, -512.5, "-$512.50", "--"},
        {"a session in profit", breach, 12.0, "+$12.00", "14:32 ET"},
    };
    for (const Case& c : cases) {
        freshShell();
        if (c.breachedAt)
            QSettings().setValue(QStringLiteral("risk/lockout_breached_at_ms"), *c.breachedAt);
        shell->showRiskLockoutOverlay(c.pnl, 500.0);
        EXPECT_EQ(cardValue("risk-lock-pnl"), QString::fromLatin1(c.pnlText)) << c.name;
        EXPECT_EQ(cardValue("risk-lock-limit"), QStringLiteral("-$500.00")) << c.name;
        EXPECT_EQ(cardValue("risk-lock-when"), QString::fromLatin1(c.whenText)) << c.name;
        EXPECT_EQ(cardValue("risk-lock-until"), QStringLiteral("18:00 ET · new session")) << c.name;
    }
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
        const QRect before = overlay() ? overlay()->geometry() : QRect();

        shell->resize(1100, 760);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->size() == QSize(1100, 760); })) << c.name;

        switch (c.overlay) {
        case Overlay::Missing:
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
    testing_support::ScopedEnv unattended(kUnattendedEnvVar, "5");
    shell->showRiskLockoutOverlay(-600.0, 500.0);
    EXPECT_TRUE(overlay()->hideTimer().isActive());
    EXPECT_EQ(overlay()->hideTimer().interval(), 5000);

    overlay()->hideAfter(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return overlay()->isHidden(); }, 2000));
}

TEST_F(RiskLockoutTest, AttendedRunLeavesTheOverlayUp)
{
    shell->showRiskLockoutOverlay(-600.0, 500.0);
    EXPECT_FALSE(overlay()->hideTimer().isActive());
}

} // namespace
} // namespace veltrane

#include "RiskLockoutTest.moc"
