// Broker fills across a restart: a fill the broker sends again is known by its key in the
// journal and the live fill book, and a fill of an order this run never placed is still
// booked, by the report's instrument or by what the journal knows of the order.

#include "shell/MainShellWindow.h"

#include "fix/FixSession.h"
#include "journal/TradeStore.h"
#include "services/Logger.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellOrderHelpers.h"
#include "ui/Translate.h"
#include "zorevav/OrdersModel.h"

#include <optional>

namespace veltrane {

namespace {

constexpr int kUnbookedFillMessageMs = 15000;
constexpr char kUnbookedFillStatus[] =
    "A fill for order %1 could not be booked: the broker did not say what it was — check the broker's own screen";
constexpr char kUnbookedFillAlarm[] = "A fill for order %1 could not be booked: %2 — check the broker's own screen";

// The user sees it either way; with a session the alarm says it.
void raiseFillNotBooked(MainShellWindow* win, const TraderText& customerText, const QString& detail)
{
    if (!win->fixSession) {
        showStatus(*win, customerText.filled(translate), kUnbookedFillMessageMs);
        return;
    }
    win->fixSession->alarmFillNotBooked(customerText, detail);
}

// FIX 54: 1 buy; 2 sell, 5 sell short, 6 sell short exempt. Anything else is no side.
std::optional<uint8_t> orderSideOfFixCode(char side)
{
    switch (side) {
    case '1': return uint8_t(0);
    case '2': return uint8_t(1);
    case '5':
    case '6': return uint8_t(2);
    default: return std::nullopt;
    }
}

} // namespace

std::optional<OrderRow> orderOfUnheldFill(MainShellWindow* win, const QString& orderId, const FixExecutionFacts& facts,
                                          const QString& fillKey)
{
    OrderRow row;
    row.orderId = orderId;
    row.status = OrdersModel::Working;
    const QString symbol = facts.symbol.trimmed();
    const std::optional<uint8_t> side = orderSideOfFixCode(facts.side);
    const std::optional<TradeStore::OrderFillFacts> journaled =
        TradeStore::instance().fillFactsOfOrder(orderId, fillKey);
    if (journaled && journaled->bookedQty > 0) {
        row.filled = journaled->bookedQty;
        row.averageFillPrice = journaled->averagePrice;
        win->orderState->fillClips.update(orderId, row.filled, row.averageFillPrice);
    }
    const char* source = "the report";
    if (!symbol.isEmpty() && side) {
        row.symbol = symbol;
        row.side = *side;
    } else if (journaled) {
        row.symbol = journaled->symbol;
        row.side = journaled->buy ? 0 : 1;
        source = "the journal";
    } else {
        logFormat(LogLevel::Error,
                  "fill for {} NOT BOOKED: the order is not held this run, the report names no symbol and side "
                  "(55 \"{}\", 54 \"{}\") and the journal knows no such order",
                  orderId.toStdString(), facts.symbol.toStdString(), facts.side ? std::string(1, facts.side) : "");
        const TraderText text = TraderText::phrased(kUnbookedFillStatus, {TraderText::shownAsIs(orderId)});
        showStatus(*win, text.filled(translate), kUnbookedFillMessageMs);
        raiseFillNotBooked(win, text, QStringLiteral("fill for %1 not booked: nothing names its instrument").arg(orderId));
        return std::nullopt;
    }
    logFormat(LogLevel::Warn,
              "fill for {}, an order not held this run (placed before a restart, or finished): {} {} as {} says; "
              "the journal holds {} of it",
              orderId.toStdString(), row.side == 0 ? "BUY" : "SELL", row.symbol.toStdString(), source, row.filled);
    return row;
}

void alarmUnbookedFill(MainShellWindow* win, const QString& orderId, const char* whyTemplate, const QString& value)
{
    // The log and the alarm's detail stay English; the trader reads the reason in the language shown.
    const QString why = QString::fromUtf8(whyTemplate).arg(value);
    logFormat(LogLevel::Error, "fill report for {} NOT BOOKED: {}", orderId.toStdString(), why.toStdString());
    const TraderText shownWhy = TraderText::phrased(whyTemplate, {TraderText::shownAsIs(value)});
    raiseFillNotBooked(win,
                       TraderText::phrased(kUnbookedFillAlarm, {TraderText::shownAsIs(orderId), shownWhy}),
                       QStringLiteral("fill for %1 not booked: %2").arg(orderId, why));
}

bool liveFillBookedBefore(const MainShellWindow* win, const QString& fillKey)
{
    return !fillKey.isEmpty() && win->orderState->liveFillKeys.contains(fillKey)
           && TradeStore::instance().holdsFillKey(QString(), fillKey);
}

} // namespace veltrane
