#pragma once

// The order ticket in the generic panel shot: VELTRANE_PANELSHOT_TICKET fills it with one
// order, "SYMBOL,SIDE,QTY,TYPE[,PRICE]" (PRICE the limit, or the stop of a stop order), so
// that the picture shows a ticket ready to send, and its "shotcontent:" line says what the
// ticket's fields hold.

#include <QString>

#include <cstdio>

class QWidget;

namespace veltrane {

class OrderEntryWindow;

// The ticket `panel` is or holds; null when there is none.
OrderEntryWindow* findOrderTicket(QWidget* panel);

// Fills the ticket from `order`, "SYMBOL,SIDE,QTY,TYPE[,PRICE]"; false, with the ticket
// untouched, when the order is blank or unreadable (a side that is neither BUY nor SELL, a
// quantity below 1, an unknown type).
bool fillOrderTicket(OrderEntryWindow& ticket, const QString& order);

// "shotcontent: <picture> symbol= side= type= qty= limit= stop= tif=": a price the ticket's
// type does not use reads "none".
void reportOrderTicketContent(const OrderEntryWindow& ticket, const QString& picturePath, std::FILE* out = stderr);

} // namespace veltrane
