// The trader's discipline record from the journal on one card, under the callsign the
// trader gives the duza: trips, days and hours on tape, playbook, risk plan and journaling
// shares, tag marks, top setup and two streaks. It never shows money.
#pragma once

#include "journal/TradeScorecard.h"
#include "panels/framework/PerfPanel.h"

#include <QRect>

namespace veltrane {

inline constexpr char kCommanderCallsignKey[] = "commander/callsign";

// The stored callsign, empty when none was given.
QString commanderCallsign();
// Upper-cased, letters, digits, blanks and hyphens only, blanks collapsed and trimmed, at
// most 16 characters; an empty result clears the callsign.
void setCommanderCallsign(const QString& text);
QString normalisedCallsign(const QString& text);

// "—" for no whole, "0%" and "100%" only at the ends, partial shares held within 1..99.
QString commanderPercentText(int part, int whole);
// "—", "45s", "23m", "1h 05m", "1h", "1d", "1d 1h".
QString commanderDurationText(double ms);

class CommanderProfileWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit CommanderProfileWindow(QWidget* parent = nullptr);

    const TradeScorecard& scorecard() const { return card_; }
    bool hasTrades() const { return hasTrades_; }
    QRect callsignPlate() const { return plate_; }

    // Shows `card` as if the journal had given it, until the journal next changes.
    void setScorecard(const TradeScorecard& card);

public slots:
    void recompute();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void askCallsign();

    TradeScorecard card_;
    bool hasTrades_ = false;
    QRect plate_;
};

// A card's winning streak, "×3 trades", or the card's dash without one.
QString cardStreakText(int streak);

} // namespace veltrane
