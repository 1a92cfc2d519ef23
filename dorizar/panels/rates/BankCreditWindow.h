// Commercial-bank credit: the weekly total with its yearly growth, the loan categories with
// level, three-month change and a yearly heat cell, and the total over recent weeks.
#pragma once

#include "panels/rates/CreditTablePanel.h"

#include <vector>

namespace veltrane {

inline constexpr char kBankCreditPath[] = "/api/panels/bank-credit";

struct BankCreditRow {
    QString label;
    double valueB = 0;
    double chg3mPct = 0;
    double yoyPct = 0;
    bool hasValue = false;
    bool hasChg3m = false;
    bool hasYoy = false;
};

BankCreditRow readBankCreditRow(const QJsonObject& object);

class BankCreditWindow : public CreditTablePanelOf<BankCreditRow, &readBankCreditRow, &BankCreditRow::hasValue> {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 1800000;

    explicit BankCreditWindow(EngineHandle* engine, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
