// The alerts window's new-rule forms: price, dealer-book and conditional alerts. Each runs
// modally and adds its rule only when it is complete.
#include "alerts/AlertsWindow.h"

#include "alerts/AddAlertDialog.h"
#include "alerts/BookAlertDialog.h"
#include "alerts/ConditionalAlertEditor.h"
#include "marketdata/SymbolBus.h"

namespace veltrane {

// Runs each new-rule form in a nested event loop and passes the rule to the model only after the
// user accepts and the rule proves complete. Price and book forms start on the symbol bus's
// symbol, or on ES without one.
QString AlertsWindow::defaultAlertSymbol() const
{
    return symbolBus_ && !symbolBus_->symbol().isEmpty() ? symbolBus_->symbol() : QStringLiteral("ES");
}

void AlertsWindow::onNewAlert()
{
    ++newAlertRequests;
    AddAlertDialog dialog(this, nullptr, defaultAlertSymbol(), 0.0);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const AlertEntry entry = dialog.toEntry();
    // A threshold of zero or less is dropped without a message, and so is an empty symbol.
    if (!entry.symbol.isEmpty() && entry.threshold > 0)
        model_->addAlert(entry);
}

void AlertsWindow::onNewBookAlert()
{
    BookAlertDialog dialog(this, nullptr, defaultAlertSymbol());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const AlertEntry entry = dialog.toEntry();
    if (entry.symbol.isEmpty() || entry.book_metric == 0)
        return;
    model_->addAlert(entry);
    // Gives the new rule's symbol its freshness state at once instead of at the next refresh.
    refreshBookStatus();
}

void AlertsWindow::onNewConditionalAlert()
{
    const std::optional<AlertEntry> entry = editConditionalAlert(this, nullptr);
    if (entry && !entry->symbol.isEmpty() && !entry->conditions.empty())
        model_->addAlert(*entry);
}

} // namespace veltrane
