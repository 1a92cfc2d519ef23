// Fills of every book: the journal, the session log, the desktop notification and the
// live fill book; the paper books' fills on the positions table, ladders, status line,
// sounds, speech and toasts.

#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "fix/FillBookingSteps.h"
#include "fix/FixSession.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "panels/options/StrategyBuilderWindow.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/SessionRecorder.h"
#include "services/Logger.h"
#include "services/WinShell.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPanelState.h"
#include "shell/SymbolClassification.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"
#include "voice/SquawkEngine.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QSystemTrayIcon>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace veltrane {

namespace {

constexpr int kFillStatusMs = 5000;
constexpr int kFillBalloonMs = 6000;
constexpr int kNotificationUrgency = 1;
constexpr int kFillToastLevel = ToastManager::Fill;
constexpr char kFillStatus[] = "%1FILL  %2 %3 %4 @ %5";
constexpr char kOptionFillStatus[] = "%1FILL  %2 %3 %4 @ %5 (chain mid)";
constexpr char kFillBody[] = "%1 %2 %3 @ %4";

// One table for the whole process: the realized P&L last seen per fill symbol.
QHash<QString, double>& lastRealizedBySymbol()
{
    static QHash<QString, double> table;
    return table;
}

QString sideText(bool buy)
{
    return buy ? QStringLiteral("BUY") : QStringLiteral("SELL");
}


QString fillBody(const QString& side, int qty, const QString& symbol, double price)
{
    return QString::fromLatin1(kFillBody)
        .arg(translate(side), QString::number(qty), symbol, formatPriceForSymbol(price, symbol));
}

// The schedule is read afresh so an edit in the preferences applies to the next fill.
FillCommission fillCommissionFromSettings(const QString& symbol, int qty, bool reported, double reportedFee)
{
    return commissionForFill(symbol, qty, reported, reportedFee, loadCommissionSchedule());
}

void showFillStatus(MainShellWindow& shell, const char* pattern, const QString& side, int qty, const QString& symbol,
                    double price)
{
    const QString mode = hideTradeModeLabels() ? QString() : translate(QStringLiteral("PAPER")) + QLatin1Char(' ');
    showStatus(shell,
               translate(QString::fromLatin1(pattern))
                   .arg(mode, translate(side), QString::number(qty), symbol, formatPriceForSymbol(price, symbol)),
               kFillStatusMs);
}

// The desktop's notification of a fill while the terminal is in the background; after its
// first failure the rest of the run uses the tray.
void notifyBackgroundFill(MainShellWindow* shell, const QString& bookName, const QString& body)
{
    const bool paperTitle = bookName == QLatin1String("PAPER") && !hideTradeModeLabels();
    const QString title = translate(paperTitle ? QStringLiteral("Paper fill") : QStringLiteral("Fill"));
    const QPointer<MainShellWindow> self(shell);
    const auto balloon = [self, title, body] {
        if (!self)
            return;
        self->orderState->fillNotificationFailed = true;
        showTrayBalloon(self, title, body, QSystemTrayIcon::Information, kFillBalloonMs);
    };
    if (shell->orderState->fillNotificationFailed || !WinShell::instance().notify(title, body, kNotificationUrgency, balloon))
        balloon();
}

// Holds the FIX session's inbound mark at the fill in hand; what is returned lets it go.
std::function<void()> holdInboundMark(FixSession* fixSession)
{
    const QPointer<FixSession> session(fixSession);
    const uint64_t hold = session ? session->holdInboundMark() : 0;
    return [session, hold] {
        if (session)
            session->releaseInboundMark(hold);
    };
}

// A live fill into the live fill book once the journal has it; `settle` runs once the book
// is saved (or needed nothing).
void takeIntoLiveFillBook(MainShellWindow* self, const QString& symbol, bool buy, int qty, double price,
                          const QString& fillKey, const std::function<void()>& settle)
{
    // The book and the keys of what it took are written together, so a resend finds either both or neither.
    if (!fillKey.isEmpty() && self->orderState->liveFillKeys.contains(fillKey)) {
        logFormat(LogLevel::Info, "live fill {} is in the live fill book already — not applied again",
                  fillKey.toStdString());
        settle();
        return;
    }
    applyFillToBook(&self->liveFillBook, symbol, buy, qty, price);
    rememberLiveFillKey(&self->orderState->liveFillKeys, fillKey);
    holdLockoutAfterFill(self);
    const QPointer<MainShellWindow> window(self);
    saveLiveFillBookThen(self, [window, settle, symbol] {
        passFillBookingStep(FillBookingStep::LiveBookSaved);
        if (window)
            window->reconcileLivePosition(symbol);
        settle();
    });
}

// The live book keeps the keys of the current trade day and of the last earlier one it
// took fills on: a key of a day before that last one is gone from it whether or not it took
// the fill, and the fill is taken as in the book.
bool liveFillKeyMayBeForgotten(const LiveFillKeys& keys, const QString& fillKey)
{
    const std::optional<int64_t> bookedMs = TradeStore::instance().fillTimeOfKey(QString(), fillKey);
    if (!bookedMs || keys.isEmpty())
        return false;
    const QDate today = newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(tradeDayNowMs(), Qt::UTC));
    const QDate lastEarlierDay = keys.lastDayBefore(today);
    const QDate bookedDay = newYorkTradeDate(QDateTime::fromMSecsSinceEpoch(*bookedMs, Qt::UTC));
    return lastEarlierDay.isValid() && bookedDay < lastEarlierDay;
}

} // namespace

bool recordPaperFillInJournal(const PaperFill& fill, const QString& account, const QString& source)
{
    const QString side = sideText(fill.buy);
    const FillCommission fee = fillCommissionFromSettings(fill.symbol, fill.qty, false, 0.0);
    return TradeStore::instance().recordFill(fill.symbol, side, fill.qty, fill.price, fee.amount, QString(), fill.price,
                                             account, fill.ms, source, fill.key, int(fee.source), QString());
}

void MainShellWindow::showFillToast(const QString& symbol, bool buy, int qty, double price,
                                    double commissionOverride, const QString& orderId, double intentPrice,
                                    const QString& bookName, bool overrideOn, const QString& fillKey,
                                    const std::function<void()>& announce)
{
    if (qty < 1 || !std::isfinite(price) || price <= 0 || symbol.isEmpty())
        return;
    const QString side = sideText(buy);
    const bool simBook = bookName.startsWith(QLatin1String("SIM"), Qt::CaseInsensitive);
    const bool paperBook = simBook || bookName.startsWith(QLatin1String("PAPER"), Qt::CaseInsensitive);
    // The film keeps the price as it was filled, digit for digit.
    if (!simBook)
        SessionRecorder::instance().record(
            SessionEventType::fill, symbol,
            QStringLiteral("%1 %2 @ %3").arg(side, QString::number(qty),
                                             QString::number(price, 'g', QLocale::FloatingPointShortest)),
            lastQuote(symbol));

    const FillCommission fee = fillCommissionFromSettings(symbol, qty, overrideOn, commissionOverride);
    // The fill time comes from the depth clock, which tests pin. The journal refuses a key it holds.
    TradeStore& journal = TradeStore::instance();
    const bool booked = journal.recordFill(symbol, side, qty, price, fee.amount, orderId, intentPrice, bookName,
                                           depthClockMs(), QString(), fillKey, int(fee.source), QString());
    // The broker sent again a fill booked and told before: the live book takes it only when
    // a kill came between the two.
    if (!booked && !fillKey.isEmpty() && journal.holdsFillKey(QString(), fillKey)) {
        if (!paperBook && !catchUpLiveFillBook(this, symbol, buy, qty, price, fillKey))
            logFormat(LogLevel::Info, "live fill {} is booked in the journal already — not applied to the live book "
                      "again", fillKey.toStdString());
        return;
    }
    // A live fill goes on in turn once the journal's writer has committed it, then once the
    // live book is saved, and only then does the FIX session's inbound mark move past it: a
    // kill before that has the broker send it again, and the journal knows it by its key.
    // The GUI thread never waits for the disk meanwhile.
    const std::function<void()> settle = holdInboundMark(paperBook ? nullptr : fixSession.data());
    const QPointer<MainShellWindow> self(this);
    journal.whenBooked([self, settle, symbol, buy, qty, price, bookName, paperBook, fillKey, booked, announce] {
        if (!self) {
            settle();
            return;
        }
        if (booked && announce)
            announce();
        const bool background =
            self->orderState->inBackgroundProbe ? self->orderState->inBackgroundProbe() : WinShell::instance().isInBackground(self);
        if (background)
            notifyBackgroundFill(self, bookName, fillBody(sideText(buy), qty, symbol, price));
        if (paperBook)
            return;
        passFillBookingStep(FillBookingStep::JournalCommitted);
        takeIntoLiveFillBook(self, symbol, buy, qty, price, fillKey, settle);
    });
}

bool catchUpLiveFillBook(MainShellWindow* win, const QString& symbol, bool buy, int qty, double price,
                         const QString& fillKey)
{
    if (qty < 1 || fillKey.isEmpty() || win->orderState->liveFillKeys.contains(fillKey)
        || !TradeStore::instance().holdsFillKey(QString(), fillKey))
        return false;
    if (liveFillKeyMayBeForgotten(win->orderState->liveFillKeys, fillKey)) {
        logFormat(LogLevel::Info, "live fill {} was booked before the trade days the live fill book keeps its keys "
                  "of — taken as in the live book", fillKey.toStdString());
        return false;
    }
    logFormat(LogLevel::Warn, "live fill {} is in the journal but not in the live fill book — applied to the live book",
              fillKey.toStdString());
    const std::function<void()> settle = holdInboundMark(win->fixSession.data());
    // After the journal's own write of it, should that still be on its way.
    const QPointer<MainShellWindow> self(win);
    TradeStore::instance().whenBooked([self, settle, symbol, buy, qty, price, fillKey] {
        if (self)
            takeIntoLiveFillBook(self, symbol, buy, qty, price, fillKey, settle);
        else
            settle();
    });
    return true;
}

bool MainShellWindow::matchesChartSymbol(const QString& symbol) const
{
    // A chart on ES shows its contracts (ESZ5); a bare prefix (ESTC) is another market.
    return chartCanvas && symbolsMatch(chartCanvas->symbol(), symbol);
}

void MainShellWindow::onPaperFilled(const QString& symbol, bool buy, int qty, double price, const QString& kind,
                                    bool wasBracketChild, const QString& fillKey)
{
    const QString side = sideText(buy);
    if (tradeDockState->positionsWindow)
        tradeDockState->positionsWindow->model()->applyFill(symbol, side, qty, price, pointValueFor(symbol));
    showFillToast(symbol, buy, qty, price, 0.0, QString(), 0.0, QStringLiteral("PAPER"), false, fillKey);

    // The shell's own ladders: a search of the whole window tree cost a millisecond a fill
    // on a full desk, and found the replay film's ladder too.
    if (price > 0) {
        forEachLadder(this, [&](DomV2Window& ladder) {
            if (ladder.symbol().compare(symbol, Qt::CaseInsensitive) != 0)
                return;
            ladder.addRowFlash(price, buy, true);
            ladder.update();
        });
    }
    showFillStatus(*this, kFillStatus, side, qty, symbol, price);
    holdLockoutAfterFill(this);

    const bool stopOut = wasBracketChild && kind == QLatin1String("STP");
    const bool target = wasBracketChild && kind == QLatin1String("LMT");
    SoundEngine::instance().play(stopOut  ? SoundEvent::order_stop_hit
                                 : target ? SoundEvent::order_target_hit
                                          : SoundEvent::order_fill);

    const double tick = futuresTickSize(symbol);
    const PaperPosition pos = paperEngine ? paperEngine->positionFor(symbol.toUpper()) : PaperPosition{};
    const double delta = pos.realized - lastRealizedBySymbol().value(symbol);
    lastRealizedBySymbol().insert(symbol, pos.realized);
    const double ticksPerContract = qty > 0 && tick > 0 ? delta / qty / tick : 0.0;
    const bool flat = pos.qty == 0;

    SquawkEngine& squawk = SquawkEngine::instance();
    if (stopOut) {
        squawk.announceStopHit(symbol, qty, price, tick, flat, ticksPerContract);
    } else if (target) {
        const double targetTick = tick > 0 ? tick : futuresTickSize(symbol.toUpper());
        squawk.announceTargetHit(symbol.toUpper(), qty, price, targetTick, flat, ticksPerContract);
    } else if (!flat) {
        squawk.announceFill(symbol, buy, std::abs(pos.qty), pos.avg > 0 ? pos.avg : price, tick);
    } else if (wasBracketChild) {
        squawk.announceFill(symbol, buy, qty, price, tick);
    } else {
        squawk.announceFlat(symbol.toUpper(), ticksPerContract);
    }

    const bool hidden = hideTradeModeLabels();
    const QString title = stopOut ? (hidden ? translate(QStringLiteral("Stop-out")) : translate(QStringLiteral("Paper stop-out")))
                                  : (hidden ? translate(QStringLiteral("Fill")) : translate(QStringLiteral("Paper fill")));
    ToastManager::instance().showToast(kFillToastLevel, title, fillBody(side, qty, symbol, price));
}

void MainShellWindow::onPaperOptionFill(const QString& symbol, bool buy, int qty, double price,
                                        const QString& /*kind*/, bool /*wasBracketChild*/, const QString& fillKey)
{
    const QString side = sideText(buy);
    if (tradeDockState->positionsWindow)
        tradeDockState->positionsWindow->model()->applyFill(symbol, side, qty, price, pointValueFor(symbol));

    const FillCommission fee = fillCommissionFromSettings(symbol, qty, false, 0.0);
    TradeStore::instance().recordFill(symbol, side, qty, price, fee.amount, QString(), price, QStringLiteral("PAPER"),
                                      QDateTime::currentMSecsSinceEpoch(), QString::fromLatin1(kTheoFillSource),
                                      fillKey, int(fee.source), QString());

    showFillStatus(*this, kOptionFillStatus, side, qty, symbol, price);
    holdLockoutAfterFill(this);
    SoundEngine::instance().play(SoundEvent::order_fill);
    ToastManager::instance().showToast(kFillToastLevel,
                                       hideTradeModeLabels() ? translate(QStringLiteral("Fill"))
                                                             : translate(QStringLiteral("Paper fill")),
                                       fillBody(side, qty, symbol, price));

    if (!orderState->optionsPaperEngine)
        return;
    const QString key = symbol.toUpper();
    const PaperZorevavEngine& options = *orderState->optionsPaperEngine;
    if (!options.ordersFor(key).isEmpty() || options.positionFor(key).qty != 0)
        return;
    optionsPaperSymbols.removeAll(key);
    if (panelState->strategyBuilderWindow)
        panelState->strategyBuilderWindow->forgetLeg(key);
}

} // namespace veltrane
