// Recent US Treasury auctions: high yield, bid-to-cover and indirect share, under a strip with
// the period's average bid-to-cover and 90-day issuance.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kTreasuryAuctionsPath[] = "/api/panels/treasury-auctions";

struct TreasuryAuctionRow {
    QString auctionDate;
    QString type;
    QString term;
    double offeringAmountB = 0;
    double highYieldPct = 0;
    double bidToCover = 0;
    double indirectPct = 0;
};

// At least 2.6 strong (positive), below 2.2 soft (negative), else the text colour.
QColor bidToCoverColor(double ratio);

class TreasuryAuctionsWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 900000;

    explicit TreasuryAuctionsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<TreasuryAuctionRow>& rows() const { return rows_; }
    bool hasAvgBidToCover() const { return hasAvgBidToCover_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    std::vector<TreasuryAuctionRow> rows_;
    double avgBidToCover_ = 0;
    bool hasAvgBidToCover_ = false;
    double totalIssuedB_ = 0;
    int auctionCount_ = 0;
};

// The footer, with the auctions of the last 90 days.
QString auctionsFooterText(int auctions);

} // namespace veltrane
