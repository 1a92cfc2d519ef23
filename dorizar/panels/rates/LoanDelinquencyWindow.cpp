#include "panels/rates/LoanDelinquencyWindow.h"

namespace veltrane {

LoanDelinquencyWindow::LoanDelinquencyWindow(EngineHandle* engine, QWidget* parent)
    : CreditTablePanel(CreditCard::LoanDelinquency, engine, parent)
{
}

} // namespace veltrane
