// A compact profile of the active symbol: last price and market value in the header, the
// company line, its 52-week range, valuation and profitability cards and the analysts'
// consensus. Follows the symbol bus and asks again every 30 minutes, shown or not.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <optional>

namespace veltrane {

class SymbolProfileWindow : public CompanyPanelFrame {
    Q_OBJECT
public:
    explicit SymbolProfileWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~SymbolProfileWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;
    // The header pill: the answer's age while live, else the status word.
    dense::ColoredText pill(qint64 nowMs) const;

    QString name;
    QString sector;
    QString exchange;
    QString rating_label;
    // Empty: the last answer had no number there.
    std::optional<double> current_price;
    std::optional<double> market_cap;
    std::optional<double> pe_ttm;
    std::optional<double> pe_forward;
    std::optional<double> dividend_yield_pct;
    std::optional<double> pb;
    std::optional<double> ps;
    std::optional<double> eps_ttm;
    std::optional<double> revenue_ttm;
    std::optional<double> net_margin_pct;
    std::optional<double> roe_pct;
    std::optional<double> debt_to_equity;
    std::optional<double> beta;
    std::optional<double> week_52_high;
    std::optional<double> week_52_low;
    std::optional<double> avg_volume_30d;
    std::optional<double> target_price;
    std::optional<double> analyst_count;
    QString lastError;

protected:
    bool takeAnswer(const QJsonObject& answer) override;
    void dropBusData() override;
    void afterFailure(const QString& reason) override;
};

} // namespace veltrane
