// The daily-loss lockout as the shell shows it: the full-window overlay, its badge in the
// status strip, the emergency flatten behind the overlay's first action and the open P&L
// the badge reopens the overlay with.

#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"
#include "shell/PanelFont.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellInvoke.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "zorevav/RiskLockoutOverlay.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>

#include <cmath>

namespace veltrane {
namespace {

constexpr auto kDailyLossLimitKey = "risk/daily_loss_limit";
constexpr auto kBreachedAtKey = "risk/lockout_breached_at_ms";
constexpr double kDefaultDailyLossLimit = 500.0;

constexpr auto kBadgeText = "LOSS LIMIT · LOCKED";
constexpr auto kBadgeStyle =
    "QPushButton { color:%1; background:%2; border:none; border-radius:0; padding:1px 8px; }";
constexpr auto kRiskSettingsTab = "Risk";

constexpr auto kFlattenPrefix = "Flatten All — ";
constexpr auto kOrdersCancelled = "%1 working paper order(s) cancelled";
constexpr auto kNoWorkingOrders = "no working paper orders";
constexpr auto kPositionsLeftOpen = "%1 open paper position(s) NOT closed — close them by hand";
constexpr auto kNoOpenPositions = "no open positions";
constexpr auto kBookAlreadyClean = "Flatten All — paper book already clean%1";
constexpr auto kLiveNotTouched =
    "— LIVE broker positions NOT touched (live flatten routing is not wired; use the broker)";
constexpr int kFlattenMessageMs = 5000;
constexpr int kFlattenLeftWorkMessageMs = 8000;
constexpr int kCleanMessageMs = 3000;

// An unreadable or non-finite stored limit falls back to the default, as a missing one does.
double storedDailyLossLimit()
{
    bool ok = false;
    const double limit = QSettings().value(QLatin1String(kDailyLossLimitKey), kDefaultDailyLossLimit).toDouble(&ok);
    return ok && std::isfinite(limit) ? limit : kDefaultDailyLossLimit;
}

QPushButton* makeLockoutBadge(QStatusBar* bar)
{
    const UiPalette& palette = uiPalette();
    auto* badge = new QPushButton(translate(QString::fromUtf8(kBadgeText)), bar);
    badge->setFlat(true);
    badge->setCursor(Qt::PointingHandCursor);
    badge->setFont(panelFont(9, 700));
    badge->setStyleSheet(
        QString::fromLatin1(kBadgeStyle).arg(palette.textPrimary.name(), palette.negativeDim.name()));
    bar->addPermanentWidget(badge, 0);
    return badge;
}

struct PaperCancelTally {
    int orders = 0;
    int symbols = 0;
    int openPositions = 0;
};

PaperCancelTally cancelPaperOrders(PaperZorevavEngine* engine)
{
    PaperCancelTally tally;
    if (!engine)
        return tally;
    for (const QString& symbol : engine->activeSymbols()) {
        if (engine->positionFor(symbol).qty != 0)
            ++tally.openPositions;
        const int cancelled = engine->cancelOrdersFor(symbol);
        tally.orders += cancelled;
        tally.symbols += cancelled > 0 ? 1 : 0;
    }
    return tally;
}

QString flattenReport(const PaperCancelTally& tally)
{
    const QString orders = tally.orders > 0 ? translate(QString::fromUtf8(kOrdersCancelled)).arg(tally.orders)
                                            : translate(QString::fromUtf8(kNoWorkingOrders));
    const QString positions = tally.openPositions > 0
                                  ? translate(QString::fromUtf8(kPositionsLeftOpen)).arg(tally.openPositions)
                                  : translate(QString::fromUtf8(kNoOpenPositions));
    return translate(QString::fromUtf8(kFlattenPrefix)) + orders + QStringLiteral("; ") + positions;
}

} // namespace

// fromBoot will matter once the lockout can flatten on its own; both paths look the same now.
void MainShellWindow::engageRiskLockout(double dayPnl, double limit, bool /*fromBoot*/)
{
    riskLocked = true;
    QSettings().setValue(QLatin1String(kBreachedAtKey), QDateTime::currentMSecsSinceEpoch());
    if (!riskLockoutBadge) {
        riskLockoutBadge = makeLockoutBadge(statusBar());
        connect(riskLockoutBadge, &QPushButton::clicked, this, &MainShellWindow::reopenRiskLockoutOverlay);
    }
    riskLockoutBadge->show();
    SoundEngine::instance().play(SoundEvent::alert_critical);
    showRiskLockoutOverlay(dayPnl, limit);
}

void MainShellWindow::showRiskLockoutOverlay(double sessionPnl, double limit)
{
    if (!riskLockoutOverlay) {
        riskLockoutOverlay = new RiskLockoutOverlay(this);
        connect(riskLockoutOverlay, &RiskLockoutOverlay::flattenRequested, this, [this] { flattenAll(); });
        connect(riskLockoutOverlay, &RiskLockoutOverlay::adjustLimitRequested, this,
                [this] {
                    // The Preferences tab opener comes with the settings dialog; until then nothing opens.
                    invokeShellMethod(this, "openSettingsAtTab(QString)",
                                      Q_ARG(QString, QString::fromLatin1(kRiskSettingsTab)));
                });
    }
    riskLockoutOverlay->showFigures(sessionPnl, limit,
                                    QSettings().value(QLatin1String(kBreachedAtKey), 0).toLongLong());
    riskLockoutOverlay->coverParent();
    if (const auto delay = unattendedHideDelayMs(qEnvironmentVariable(kUnattendedEnvVar)))
        riskLockoutOverlay->hideAfter(*delay);
}

void MainShellWindow::reopenRiskLockoutOverlay()
{
    showRiskLockoutOverlay(todaySimPnl() + aggregateOpenPnl(), storedDailyLossLimit());
}

// Paper positions close only through fills, which the paper engine does not make yet, so
// this cancels what it can and tells the user what is still open rather than claiming a flat book.
int MainShellWindow::flattenAll()
{
    const bool brokerLive = liveBrokerOnline();
    const QString suffix =
        brokerLive ? QStringLiteral(" ") + translate(QString::fromUtf8(kLiveNotTouched)) : QString();
    const PaperCancelTally tally = cancelPaperOrders(paperEngine);
    if (tally.orders == 0 && tally.openPositions == 0) {
        showStatus(*this, translate(QString::fromUtf8(kBookAlreadyClean)).arg(suffix),
                   brokerLive ? kFlattenLeftWorkMessageMs : kCleanMessageMs);
        return 0;
    }
    if (tally.orders > 0)
        SoundEngine::instance().play(SoundEvent::flatten);
    const bool userMustAct = brokerLive || tally.openPositions > 0;
    showStatus(*this, flattenReport(tally) + suffix, userMustAct ? kFlattenLeftWorkMessageMs : kFlattenMessageMs);
    logFormat(LogLevel::Info,
              "Flatten All — {} working paper order(s) cancelled on {} symbol(s), {} open paper position(s) left "
              "to close by hand (brokerLive={})",
              tally.orders, tally.symbols, tally.openPositions, brokerLive);
    return tally.symbols;
}

double MainShellWindow::aggregateOpenPnl() const
{
    if (!paperEngine)
        return 0.0;
    double total = 0.0;
    for (const QString& symbol : paperEngine->activeSymbols()) {
        const PaperPosition position = paperEngine->positionFor(symbol);
        // A price of 0 means none yet; marking against it would invent a loss.
        if (position.qty == 0 || !(position.avg > 0) || !(position.last > 0))
            continue;
        const double pnl = (position.last - position.avg) * position.qty;
        if (std::isfinite(pnl))
            total += pnl;
    }
    return total;
}

// Closed SIM trades are not journalled yet, so today's closed P&L is nothing.
double MainShellWindow::todaySimPnl() const
{
    return 0.0;
}

void MainShellWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (riskLockoutOverlay && !riskLockoutOverlay->isHidden())
        riskLockoutOverlay->setGeometry(rect());
}

} // namespace veltrane
