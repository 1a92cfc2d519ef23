// The two guards in front of every entry the terminal places itself: the size caps and
// the daily-loss lockout, with the lockout's overlay, its status-strip badge and its
// release at the next 18:00 New York session.

#include "shell/MainShellWindow.h"

#include "services/SettingsBehind.h"
#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/Symbols.h"
#include "panels/planning/TrailStopWindow.h"
#include "paper/PaperOrder.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/GameFilmWindow.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "settings/PreferenceKeys.h"
#include "fix/StoredNumberFile.h"
#include "services/PoolTask.h"
#include "shell/LockoutRules.h"
#include "shell/OrderRegistry.h"
#include "shell/PaperInstrument.h"
#include "shell/PositionBook.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/PanelFont.h"
#include "services/FileWriteBehind.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "zorevav/RiskLockoutOverlay.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>

namespace veltrane {

namespace {

// The unfilled working entry quantity of the instrument on that side, paper and broker.
qint64 workingEntryQty(MainShellWindow* win, const QString& symbol, bool isBuy);

constexpr auto kLockoutTradeDayKey = "risk/lockout_trade_day";
constexpr auto kBreachedAtKey = "risk/lockout_breached_at_ms";

constexpr auto kLockoutMarkFileName = "risk_lockout.dat";

// The breach time in a small file of its own beside the settings, put in place before the
// lockout shows: killed before the settings writer lands the day, the next start is still
// locked.
QString lockoutMarkPath()
{
    return QFileInfo(QSettings().fileName()).absolutePath() + QLatin1Char('/') + QLatin1String(kLockoutMarkFileName);
}

// On the file writer, durable before `marked` runs on the GUI thread; a failure is logged and
// `marked` still runs, the lockout holding in memory.
void markLockout(QObject* receiver, qint64 breachedAtMs, std::function<void()> marked)
{
    const QString path = lockoutMarkPath();
    fileWorkBehind(
        receiver,
        [path, breachedAtMs] {
            QString error;
            if (breachedAtMs <= 0)
                return QStringLiteral("no breach time");
            if (!QDir().mkpath(QFileInfo(path).absolutePath()))
                return QStringLiteral("folder not made");
            return writeStoredNumber(path, uint64_t(breachedAtMs), &error) ? QString() : error;
        },
        [path, marked = std::move(marked)](const QString& error) {
            if (!error.isEmpty())
                logFormat(LogLevel::Error, "RISK LOCKOUT mark not written to {}: {}", path.toStdString(),
                          error.toStdString());
            marked();
        });
}

// The trade day of a lockout the settings never got to hold; invalid when there is none.
QDate markedLockoutDay()
{
    const StoredNumber stored = readStoredNumber(lockoutMarkPath());
    if (stored.status != StoredNumberStatus::Read || stored.value > uint64_t(std::numeric_limits<qint64>::max()))
        return {};
    return newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(qint64(stored.value), QTimeZone::utc()));
}

// The stored lockout day and breach time go, through the settings writer, and the mark.
void forgetStoredLockout()
{
    writeSettingsBehind({{QLatin1String(kLockoutTradeDayKey), QVariant()}, {QLatin1String(kBreachedAtKey), QVariant()}});
    // On the file writer, after any mark handed to it before.
    fileWorkBehind([path = lockoutMarkPath()] {
        QFile::remove(path);
        QFile::remove(storedNumberMarker(path));
    });
}

constexpr auto kRiskLockedTitle = "RISK LOCKED";
constexpr auto kRiskLockedBody = "%1 refused — daily loss limit hit. Exits, cancels and F2 flatten stay available; "
                                 "trading unlocks at the 18:00-ET session.";
constexpr auto kLockedMoveBody = "%1 refused — daily loss limit hit: a working order may only tighten its stop or "
                                 "shrink until the 18:00-ET session. Cancels and F2 flatten stay available.";
constexpr auto kRiskCapTitle = "RISK CAP";
constexpr auto kMaxOrderBody = "Order of %1 refused — max order size is %2 (Settings → Risk).";
constexpr auto kMaxPositionBody = "Position would reach %1 %2 — max position is %3 (Settings → Risk).";
constexpr auto kAwaitingRecordTitle = "ORDER NOT SENT";
constexpr auto kReleasedTitle = "RISK";
constexpr auto kReleasedBody = "New session — trading unlocked. Every ladder starts SAFE; arm deliberately.";

constexpr auto kBadgeText = "LOSS LIMIT · LOCKED";
constexpr auto kBadgeStyle =
    "QPushButton { color:%1; background:%2; border:none; border-radius:0; padding:1px 8px; }";
constexpr auto kRiskSettingsTab = "Risk";
constexpr int kRefusalStatusMs = 6000;

// An unreadable or non-finite stored limit falls back to the default, as a missing one does.
double storedDailyLossLimit()
{
    bool ok = false;
    const double limit = settingValue(QLatin1String(kRiskDailyLossLimitKey), kRiskDefaultDailyLossLimit).toDouble(&ok);
    return ok && std::isfinite(limit) ? limit : kRiskDefaultDailyLossLimit;
}

// An unreadable cap counts as none.
int storedCap(const char* key)
{
    bool ok = false;
    const int cap = settingValue(QLatin1String(key), 0).toInt(&ok);
    return ok ? cap : 0;
}

void warnToast(const char* title, const QString& body)
{
    ToastManager::instance().showToast(ToastManager::Warning, translate(QString::fromUtf8(title)), body);
}

// A refused entry: the toast may be missed while the trader watches a ladder, so the
// status line says it too.
void refuseEntryWithNotice(QMainWindow& window, const char* title, const QString& body)
{
    warnToast(title, body);
    showStatus(window, body, kRefusalStatusMs);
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

// Resting paper orders that add to the instrument's net position: every entry while
// flat, buys while long, sells while short. Bracket children are protective and stay.
int cancelRiskIncreasingPaperOrders(PaperZorevavEngine* book, const std::function<int(const QString&)>& netOf)
{
    if (!book)
        return 0;
    int cancelled = 0;
    for (const QString& symbol : book->activeSymbols()) {
        const int net = netOf(symbol);
        for (const PaperOrder& order : book->ordersFor(symbol)) {
            if (!order.child && orderAddsToPosition(net, order.buy) && book->cancelOrder(order.id))
                ++cancelled;
        }
    }
    return cancelled;
}

// A working exit larger than the position would reverse it once filled: under the
// lockout it is cut down to the position's size. Each exit alone is never cut to nothing,
// so a stop and a target over one position both stay. Bracket children shrink with the
// position in the book and stay as they are.
int trimReversingPaperExits(PaperZorevavEngine* book, const std::function<int(const QString&)>& netOf)
{
    if (!book)
        return 0;
    int trimmed = 0;
    for (const QString& symbol : book->activeSymbols()) {
        const int net = netOf(symbol);
        for (const PaperOrder& order : book->ordersFor(symbol)) {
            const std::optional<qint64> cut = order.child ? std::nullopt : lockoutExitCut(net, order.buy, order.qty);
            if (!cut)
                continue;
            const int size = int(std::min<qint64>(*cut, std::numeric_limits<int>::max()));
            // One document: a kill never restores the position without its exit.
            if (!book->replaceOrderQty(order.id, size, tickSizeForSymbol(order.symbol)))
                continue;
            ++trimmed;
            logFormat(LogLevel::Warn,
                      "RISK LOCKOUT — working {} {} {} {} cut to {}: filled whole it would reverse the position",
                      order.buy ? "BUY" : "SELL", order.qty, order.symbol.toStdString(), order.kind.toStdString(),
                      size);
        }
    }
    return trimmed;
}

// The unfilled part of working paper entries of the instrument on that side.
qint64 workingPaperEntryQty(const PaperZorevavEngine* book, const QString& symbol, bool isBuy)
{
    if (!book)
        return 0;
    qint64 total = 0;
    const auto belongs = [&symbol](const QString& key) { return sameInstrument(key, symbol); };
    for (const PaperOrder& order : paperInstrumentBook(*book, symbol, belongs).orders)
        total += !order.child && order.buy == isBuy ? order.qty : 0;
    return total;
}

QDateTime riskNow(const MainShellWindow* win)
{
    // The trade-day clock the day's P&L is read by, unless the lockout has its own.
    return win->orderState->riskClock ? win->orderState->riskClock() : QDateTime::fromMSecsSinceEpoch(tradeDayNowMs(), QTimeZone::utc());
}

} // namespace

bool MainShellWindow::refuseIfRiskLocked(const QString& subject)
{
    if (!riskLocked)
        return false;
    refuseEntryWithNotice(*this, kRiskLockedTitle, translate(QString::fromUtf8(kRiskLockedBody)).arg(subject));
    return true;
}

bool MainShellWindow::refuseIfOverRiskCaps(const QString& symbol, bool isBuy, int qty)
{
    if (qty < 1)
        return false;
    const int maxOrder = storedCap(kRiskMaxOrderQtyKey);
    if (maxOrder > 0 && maxOrder < qty) {
        refuseEntryWithNotice(*this, kRiskCapTitle, translate(QString::fromUtf8(kMaxOrderBody)).arg(QString::number(qty),
                                                                                         QString::number(maxOrder)));
        return true;
    }
    const int maxPos = storedCap(kRiskMaxPositionQtyKey);
    if (maxPos <= 0)
        return false;
    // 64-bit so a huge quantity cannot wrap into a small position. Working entries on the
    // side that adds count as filled: resting limits must not fill past the cap.
    const qint64 net = netPositionQty(symbol);
    const qint64 working = orderAddsToPosition(int(net), isBuy) ? workingEntryQty(this, symbol, isBuy) : 0;
    const qint64 pos = isBuy ? net + working : net - working;
    const qint64 after = std::llabs(isBuy ? pos + qty : pos - qty);
    if (after <= std::llabs(pos) || after <= maxPos)
        return false;
    refuseEntryWithNotice(*this, kRiskCapTitle,
                          translate(QString::fromUtf8(kMaxPositionBody)).arg(QString::number(after), symbol,
                                                                  QString::number(maxPos)));
    return true;
}

namespace {

qint64 workingEntryQty(MainShellWindow* win, const QString& symbol, bool isBuy)
{
    qint64 total = workingPaperEntryQty(win->paperEngine, symbol, isBuy)
                   + workingPaperEntryQty(win->orderState->optionsPaperEngine, symbol, isBuy);
    // The registry holds the orders of the last run too, once restored.
    for (const OrderRow& row : orderRegistry(win).rows()) {
        // Side 0 buys; 1 sells and 2 sells short.
        const bool sameSide = (row.side == 0) == isBuy;
        if (sameSide && OrdersModel::mayStillFill(row.status) && sameInstrument(row.symbol, symbol))
            total += std::max<qint64>(0, std::llround(row.quantity - row.filled));
    }
    return total;
}

// An instrument whose tick is still on its way is never priced on a guess.
bool refuseWhileRecordOnItsWay(MainShellWindow& win, const QString& subject, const QString& symbol)
{
    InstrumentCatalogue& catalogue = InstrumentCatalogue::instance();
    catalogue.want(symbol);
    if (!catalogue.awaitingRecord(symbol))
        return false;
    logFormat(LogLevel::Warn, "{} REFUSED: {} has no contract details yet", subject.toStdString(),
              symbol.toStdString());
    refuseEntryWithNotice(win, kAwaitingRecordTitle,
                          translate(QString::fromLatin1(InstrumentCatalogue::kWaitingForRecord))
                              .arg(catalogue.facts(symbol).symbol));
    return true;
}

} // namespace

void holdLockoutAfterFill(MainShellWindow* win)
{
    if (!win->riskLocked)
        return;
    const auto netOf = [win](const QString& symbol) { return win->netPositionQty(symbol); };
    for (PaperZorevavEngine* book : {win->paperEngine.data(), win->orderState->optionsPaperEngine.data()}) {
        if (const int cancelled = cancelRiskIncreasingPaperOrders(book, netOf))
            logFormat(LogLevel::Warn, "RISK LOCKOUT — {} resting paper order(s) cancelled: after a fill they would "
                      "open or add to the position", cancelled);
        trimReversingPaperExits(book, netOf);
    }
    win->cancelRiskIncreasingOrders();
    trimReversingBrokerExits(win);
}

std::function<bool(const QString& book, bool buy, int qty)> lockoutFillGate(MainShellWindow* win)
{
    return [win](const QString& book, bool buy, int qty) {
        return !win->riskLocked || lockoutAllowsOrder(win->netPositionQty(book), buy, qty);
    };
}

bool refuseUnlessLockoutExit(MainShellWindow* win, const QString& subject, const QString& symbol, bool isBuy,
                             qint64 qty)
{
    if (!win->riskLocked || lockoutAllowsOrder(win->netPositionQty(symbol), isBuy, qty))
        return false;
    return win->refuseIfRiskLocked(subject);
}

bool refuseEntry(MainShellWindow* win, const QString& subject, const QString& symbol, bool isBuy, int qty)
{
    return refuseUnlessLockoutExit(win, subject, symbol, isBuy, qty) || refuseWhileRecordOnItsWay(*win, subject, symbol)
           || win->refuseIfOverRiskCaps(symbol, isBuy, qty);
}

bool paperMoveLowersRisk(MainShellWindow* win, quint64 orderId, double newPrice)
{
    if (!win->paperEngine)
        return false;
    for (const QString& symbol : win->paperEngine->activeSymbols()) {
        for (const PaperOrder& order : win->paperEngine->ordersFor(symbol)) {
            if (order.id != orderId)
                continue;
            const WorkingTerms before = paperOrderTerms(order);
            WorkingTerms after = before;
            // Judged at the price the book will apply, snapped to the order's tick.
            after.price = PaperZorevavEngine::movedPrice(order, newPrice);
            return lockoutAllowsMove(win->netPositionQty(symbol), before, after);
        }
    }
    return false;
}

void refuseLockedMove(MainShellWindow* win, const QString& subject)
{
    refuseEntryWithNotice(*win, kRiskLockedTitle, translate(QString::fromUtf8(kLockedMoveBody)).arg(subject));
}

void MainShellWindow::checkDailyLossLimit(double realizedPnl, double openPnl)
{
    const QDate today = newYorkTradeDate(riskNow(this));
    if (riskLocked) {
        // A locked day stays locked whatever the settings say; only a new trade day releases it.
        if (lockoutTradeDay.isValid() && lockoutTradeDay != today)
            releaseRiskLockout();
        return;
    }
    const double dayPnl = realizedPnl + openPnl;
    if (!settingValue(QLatin1String(kRiskLockoutEnabledKey), true).toBool())
        return;
    const double limit = storedDailyLossLimit();
    // A NaN P&L compares false and never locks; an unreadable figure is no breach.
    if (limit > 0 && dayPnl <= -limit)
        engageRiskLockout(dayPnl, limit, false);
}

namespace {

// The badge's click: today's P&L against the stored limit.
void reopenRiskLockoutOverlay(MainShellWindow* win)
{
    win->showRiskLockoutOverlay(win->todaySimPnl() + win->aggregateOpenPnl(), storedDailyLossLimit());
}

} // namespace

void MainShellWindow::engageRiskLockout(double dayPnl, double limit, bool fromBoot)
{
    const QDateTime now = riskNow(this);
    riskLocked = true;
    lockoutTradeDay = newYorkTradeDate(now);
    writeSettingsBehind({{QLatin1String(kLockoutTradeDayKey), lockoutTradeDay.toString(Qt::ISODate)},
                         {QLatin1String(kBreachedAtKey), now.toMSecsSinceEpoch()}});
    // Entries are refused and the risk cut at once; the lockout is told once its mark is on disk.
    applyRiskLockoutToPanels(true);

    const auto netOf = [this](const QString& symbol) { return netPositionQty(symbol); };
    cancelRiskIncreasingPaperOrders(paperEngine, netOf);
    cancelRiskIncreasingPaperOrders(orderState->optionsPaperEngine, netOf);
    const int trimmed = trimReversingPaperExits(paperEngine, netOf)
                        + trimReversingPaperExits(orderState->optionsPaperEngine, netOf);
    const int liveCancelled = cancelRiskIncreasingOrders();
    // Only a replace sent is told, and only as asked: the broker's answer moves each row. A
    // ticket not sent yet is cut on its row and goes out at its cut size.
    const BrokerExitTrims liveTrims = trimReversingBrokerExits(this);
    if (!fromBoot && settingValue(QLatin1String(kRiskLockoutAutoflattenKey), false).toBool())
        flattenAll();

    const QDate day = lockoutTradeDay;
    markLockout(this, now.toMSecsSinceEpoch(), [this, day, dayPnl, limit, fromBoot, trimmed, liveCancelled,
                                                 replacesSent = liveTrims.replacesSent] {
        // Released meanwhile: nothing is left to tell.
        if (!riskLocked || lockoutTradeDay != day)
            return;
        if (trimmed >= 1)
            warnToast(kRiskLockedTitle, lockoutTrimmedText(trimmed));
        if (liveCancelled >= 1) {
            logFormat(LogLevel::Warn, "RISK LOCKOUT — cancelled {} live risk-increasing resting order(s)", liveCancelled);
            warnToast(kRiskLockedTitle, lockoutCancelledText(liveCancelled));
        }
        if (replacesSent >= 1)
            warnToast(kRiskLockedTitle, lockoutBrokerTrimmedText(replacesSent));

        if (!orderState->riskLockoutBadge) {
            orderState->riskLockoutBadge = makeLockoutBadge(statusBar());
            connect(orderState->riskLockoutBadge, &QPushButton::clicked, this, [this] { reopenRiskLockoutOverlay(this); });
        }
        orderState->riskLockoutBadge->show();
        SoundEngine::instance().play(SoundEvent::alert_critical);
        logFormat(LogLevel::Warn,
                  "RISK LOCKOUT engaged (dayPnl {:.2f} vs limit {:.2f}, fromBoot={}) - entries refused until trade day {}",
                  dayPnl, limit, fromBoot, day.toString(Qt::ISODate).toStdString());
        showRiskLockoutOverlay(dayPnl, limit);
    });
}

void MainShellWindow::releaseRiskLockout()
{
    riskLocked = false;
    lockoutTradeDay = QDate();
    orderState->lockoutCancelRefusals.clear();
    forgetStoredLockout();
    applyRiskLockoutToPanels(false);
    if (orderState->riskLockoutBadge)
        orderState->riskLockoutBadge->hide();
    if (orderState->riskLockoutOverlay)
        orderState->riskLockoutOverlay->hide();
    ToastManager::instance().showToast(ToastManager::Info, translate(QString::fromUtf8(kReleasedTitle)),
                                       translate(QString::fromUtf8(kReleasedBody)));
    logMessage(LogLevel::Info, "RISK LOCKOUT released at the session boundary");
}

void MainShellWindow::applyRiskLockoutToPanels(bool locked)
{
    // The trail hears of the lockout before the ladders go SAFE: an armed trail stays on.
    if (tradeDockState->trailStopWindow)
        tradeDockState->trailStopWindow->setRiskLockout(locked);
    for (DomV2Window* ladder : findChildren<DomV2Window*>()) {
        // A replay ladder trades the film, not the account.
        if (!insideReplayWindow(ladder))
            ladder->setRiskLockout(locked);
    }
}

void restoreRiskLockout(MainShellWindow* win)
{
    const QString stored = settingValue(QLatin1String(kLockoutTradeDayKey)).toString();
    // A kill before the settings landed left the mark only.
    const QDate marked = stored.isEmpty() ? markedLockoutDay() : QDate();
    if ((stored.isEmpty() && !marked.isValid()) || !settingValue(QLatin1String(kRiskLockoutEnabledKey), true).toBool())
        return;
    const QDate day = stored.isEmpty() ? marked : QDate::fromString(stored, Qt::ISODate);
    if (day.isValid() && day == newYorkTradeDate(riskNow(win))) {
        win->engageRiskLockout(win->todaySimPnl() + win->aggregateOpenPnl(), storedDailyLossLimit(), true);
        return;
    }
    forgetStoredLockout();
}

void MainShellWindow::showRiskLockoutOverlay(double sessionPnl, double limit)
{
    if (!orderState->riskLockoutOverlay) {
        orderState->riskLockoutOverlay = new RiskLockoutOverlay(this);
        connect(orderState->riskLockoutOverlay, &RiskLockoutOverlay::flattenRequested, this, [this] { flattenAll(); });
        connect(orderState->riskLockoutOverlay, &RiskLockoutOverlay::adjustLimitRequested, this, [this] {
            const QString tab = QString::fromLatin1(kRiskSettingsTab);
            if (openSettingsTab)
                openSettingsTab(tab);
            else
                showPreferences(tab);
        });
    }
    orderState->riskLockoutOverlay->showFigures(sessionPnl, limit,
                                    settingValue(QLatin1String(kBreachedAtKey), 0).toLongLong());
    orderState->riskLockoutOverlay->coverParent();
    if (const auto delay = unattendedHideDelayMs(qEnvironmentVariable(kUnattendedEnvVar)))
        orderState->riskLockoutOverlay->hideAfter(*delay);
}

void MainShellWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (orderState->riskLockoutOverlay && !orderState->riskLockoutOverlay->isHidden())
        orderState->riskLockoutOverlay->setGeometry(rect());
}

} // namespace veltrane
