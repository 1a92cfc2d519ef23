// Spoken milestones of the trading day (streaks, round numbers of closed trades,
// session marks). Until they are built the handlers count what reached them.
#pragma once

#include <QString>

namespace veltrane {

class TradeMilestones {
public:
    static TradeMilestones& instance()
    {
        static TradeMilestones milestones;
        return milestones;
    }

    // Set by the first window that connects the milestones, so they are attached once per process.
    bool attached() const { return attached_; }
    void setAttached(bool attached) { attached_ = attached; }

    void onTradeClosed(qint64 /*tradeId*/) { ++closedTrades_; }
    void onSessionMark(const QString& /*mark*/) { ++sessionMarks_; }
    int closedTradesSeen() const { return closedTrades_; }
    int sessionMarksSeen() const { return sessionMarks_; }

private:
    TradeMilestones() = default;

    bool attached_ = false;
    int closedTrades_ = 0;
    int sessionMarks_ = 0;
};

} // namespace veltrane
