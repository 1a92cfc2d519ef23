/*
 * Finds an order ticket in a window, fills it from a one-line script and reports what it then
 * shows beside its picture. Filling checks the script before it touches a widget, and reporting
 * reads the widgets and not the script, so the facts are those the ticket really took.
 */
#include "selftest/OrderTicketShot.h"

#include "selftest/ShotImageCheck.h"
#include "zorevav/OrderEntryWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

namespace veltrane {

namespace {

// A disabled box still holds a number, but it plays no part in the order, so it is reported as
// none.
QString priceFact(const QDoubleSpinBox* box)
{
    return box && box->isEnabled() ? QString::number(box->value(), 'f', 2) : QStringLiteral("none");
}

// The facts name a choice in English, so a report reads the same in every language.
QString choiceLabel(std::span<const TicketChoice> choices, int index)
{
    // A combo box with nothing selected gives index -1, which ends up as none.
    return index >= 0 && index < int(choices.size()) ? QString::fromLatin1(choices[size_t(index)].choiceText)
                                                      : QStringLiteral("none");
}

} // namespace

OrderEntryWindow* findOrderTicket(QWidget* panel)
{
    if (!panel)
        return nullptr;
    // findChild searches descendants and not the widget itself, so a panel that is the ticket has
    // to be tested first.
    if (auto* ticket = qobject_cast<OrderEntryWindow*>(panel))
        return ticket;
    return panel->findChild<OrderEntryWindow*>();
}

bool fillOrderTicket(OrderEntryWindow& ticket, const QString& order)
{
    // Empty fields are kept so that a blank one fails its own check and does not shift the later
    // fields.
    const QStringList parts = order.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() < 4)
        return false;
    const QString symbol = parts.at(0).trimmed().toUpper();
    const QString side = parts.at(1).trimmed().toUpper();
    bool numeric = false;
    const int qty = parts.at(2).toInt(&numeric);
    // The script names the type in English or by its wire text, whatever language is shown.
    const int type = ticketChoiceIndex(orderTypeChoices(), parts.at(3));
    // A missing or unreadable price becomes 0 and leaves both price boxes as they were.
    const double price = parts.size() > 4 ? parts.at(4).toDouble() : 0.0;
    // Everything is judged before the first setter, so a refused script leaves the ticket
    // unchanged.
    if (symbol.isEmpty() || (side != QLatin1String("BUY") && side != QLatin1String("SELL")) || !numeric || qty < 1
        || type < 0)
        return false;
    ticket.symbolBox()->setEditText(symbol);
    (side == QLatin1String("BUY") ? ticket.buyButton() : ticket.sellButton())->setChecked(true);
    // Set before the price, because the choice of price box below goes by which boxes are enabled.
    ticket.orderTypeBox()->setCurrentIndex(type);
    ticket.quantityBox()->setValue(qty);
    // The price goes to the stop box when that is the one enabled; with both enabled it goes to
    // the limit box.
    if (price > 0.0)
        (ticket.stopBox()->isEnabled() && !ticket.limitBox()->isEnabled() ? ticket.stopBox() : ticket.limitBox())
            ->setValue(price);
    ticket.updatePlaceButton();
    return true;
}

void reportOrderTicketContent(const OrderEntryWindow& ticket, const QString& picturePath, std::FILE* out)
{
    const QString symbol = ticket.currentSymbol();
    reportShotContent(picturePath,
                      {{QStringLiteral("symbol"), symbol.isEmpty() ? QStringLiteral("none") : symbol},
                       {QStringLiteral("side"), ticket.buyButton()->isChecked() ? QStringLiteral("buy")
                                                                                 : QStringLiteral("sell")},
                       {QStringLiteral("type"), choiceLabel(orderTypeChoices(), ticket.orderTypeBox()->currentIndex())},
                       {QStringLiteral("qty"), QString::number(ticket.quantityBox()->value())},
                       {QStringLiteral("limit"), priceFact(ticket.limitBox())},
                       {QStringLiteral("stop"), priceFact(ticket.stopBox())},
                       {QStringLiteral("tif"), choiceLabel(timeInForceChoices(), ticket.timeInForceBox()->currentIndex())}},
                      out);
}

} // namespace veltrane
