// Commercial-bank credit: the weekly total with its yearly growth, the loan categories with
// level, three-month change and a yearly heat cell, and the total over recent weeks.
#pragma once

#include "panels/rates/CreditTablePanel.h"

namespace veltrane {

class BankCreditWindow : public CreditTablePanel {
    Q_OBJECT
public:
    explicit BankCreditWindow(EngineHandle* engine, QWidget* parent = nullptr);
};

} // namespace veltrane
