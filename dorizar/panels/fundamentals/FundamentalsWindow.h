// A one-screen card of a listed company's fundamentals for the symbol its dock's link
// group hands it: headline figures in the header, the company's classification, and
// valuation, profitability and health, analyst consensus and the share profile.
#pragma once

#include "panels/fundamentals/CompanyCardPanel.h"

#include <QColor>

namespace veltrane {

// A figure of the fundamentals answer by its key, read from the key's own group; NaN when
// the answer lacks it or holds no finite number there. Unknown keys give NaN.
double fundamentalsFigure(const QJsonObject& answer, const char* key);

class FundamentalsWindow : public CompanyCardPanel {
    Q_OBJECT
public:
    explicit FundamentalsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;

    // A shown value and its colour.
    struct Figure {
        QString text;
        QColor color;
    };
    Figure upside() const;
    Figure rating() const;

    QString name;
    QString sector;
    QString industry;
    QString exchange;
    QString rating_label;
    // Not-a-number marks a figure the last answer lacked.
    double market_cap = 0;
    double float_shares = 0;
    double avg_volume_30d = 0;
    double beta = 0;
    double short_interest_pct = 0;
    double week_52_high = 0;
    double week_52_low = 0;
    double employees = 0;
    double pe_ttm = 0;
    double pe_forward = 0;
    double peg = 0;
    double pb = 0;
    double ps = 0;
    double ev_ebitda = 0;
    double dividend_yield_pct = 0;
    double payout_ratio_pct = 0;
    double revenue_ttm = 0;
    double revenue_growth_yoy_pct = 0;
    double eps_ttm = 0;
    double eps_growth_yoy_pct = 0;
    double gross_margin_pct = 0;
    double operating_margin_pct = 0;
    double net_margin_pct = 0;
    double roe_pct = 0;
    double roa_pct = 0;
    double debt_to_equity = 0;
    double current_ratio = 0;
    double rating_numeric = 0;
    double target_price = 0;
    double current_price = 0;
    double analyst_count = 0;

protected:
    bool takeAnswer(const QJsonObject& answer) override;

private:
    void paintCard(QPainter& painter, const QRect& rect, int top);
};

} // namespace veltrane
