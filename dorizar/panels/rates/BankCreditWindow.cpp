/*
 * Selects the bank-credit card for CreditTablePanel and adds nothing of its own.
 */
#include "panels/rates/BankCreditWindow.h"

namespace veltrane {

BankCreditWindow::BankCreditWindow(EngineHandle* engine, QWidget* parent)
    : CreditTablePanel(CreditCard::BankCredit, engine, parent)
{
}

} // namespace veltrane
