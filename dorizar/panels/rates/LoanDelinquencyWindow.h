// Delinquency on commercial-bank loans: the all-loans rate with its yearly change, the loan
// types with rate, quarterly change and a yearly heat cell, and the rate over recent quarters.
#pragma once

#include "panels/rates/CreditTablePanel.h"

namespace veltrane {

class LoanDelinquencyWindow : public CreditTablePanel {
    Q_OBJECT
public:
    explicit LoanDelinquencyWindow(EngineHandle* engine, QWidget* parent = nullptr);
};

} // namespace veltrane
