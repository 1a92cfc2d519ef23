// Delinquency on commercial-bank loans: the all-loans rate with its yearly change, the loan
// types with rate, quarterly change and a yearly heat cell, and the rate over recent quarters.
#pragma once

#include "panels/rates/CreditTablePanel.h"

#include <vector>

namespace veltrane {

inline constexpr char kLoanDelinquencyPath[] = "/api/panels/loan-delinquency";

struct LoanDelinquencyRow {
    QString label;
    double ratePct = 0;
    double qoqBps = 0;
    double yoyBps = 0;
    bool hasRate = false;
    bool hasQoq = false;
    bool hasYoy = false;
};

LoanDelinquencyRow readLoanDelinquencyRow(const QJsonObject& object);

class LoanDelinquencyWindow : public CreditTablePanelOf<LoanDelinquencyRow, &readLoanDelinquencyRow, &LoanDelinquencyRow::hasRate> {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;

    explicit LoanDelinquencyWindow(EngineHandle* engine, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
