// The run-risk side of bank stress: the uninsured share of deposits across the largest banks
// and a table of those banks with assets, uninsured ratio and return on assets.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kBankFinancialsPath[] = "/api/panels/bank-financials";

struct BankFinancialsRow {
    QString name;
    double assetT = 0;
    double uninsuredPct = 0;
    bool uninsuredKnown = false;
    double roa = 0;
    bool roaKnown = false;
};

// At least 55 red, at least 40 orange, else the text colour.
QColor uninsuredRatioColor(double percent);

class BankFinancialsWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit BankFinancialsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<BankFinancialsRow>& banks() const { return banks_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    double systemRatio_ = 0;
    bool systemRatioKnown_ = false;
    std::vector<BankFinancialsRow> banks_;
};

} // namespace veltrane
