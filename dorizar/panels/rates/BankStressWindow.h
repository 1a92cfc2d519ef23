// Recent bank failures: date, bank and place, total assets and the cost to the Deposit
// Insurance Fund, the cost coloured by size.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kBankStressPath[] = "/api/panels/bank-stress";

struct BankStressRow {
    QString name;
    QString location;
    QString date;
    double assets = 0;
    double cost = 0;
    bool costKnown = false;
};

class BankStressWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;

    explicit BankStressWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<BankStressRow>& rows() const { return rows_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    std::vector<BankStressRow> rows_;
};

} // namespace veltrane
