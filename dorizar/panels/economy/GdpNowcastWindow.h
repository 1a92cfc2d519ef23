#pragma once

// The GDP nowcast card: the current quarter's nowcast against the prior quarter and a
// fixed 2 % trend, and the nowcast's recent track.

#include "panels/economy/IndicatorCardFrame.h"

namespace veltrane {

struct GdpNowcastFields {
    double nowcastValue = 0;
    bool hasNowcastValue = false;
    double priorActualValue = 0;
    bool hasPriorActualValue = false;
    std::vector<double> spark;
};

class GdpNowcastWindow : public IndicatorCardFrame {
    Q_OBJECT
public:
    static constexpr double kTrendGrowth = 2.0;
    static constexpr std::size_t kChartedQuarters = 20;

    explicit GdpNowcastWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const GdpNowcastFields& fields() const { return fields_; }
    // The part of the track the last paint charted.
    const std::vector<double>& shownTrack() const { return shownSeries(); }

    static QColor growthTone(double rate);

protected:
    bool readCard(const QJsonObject& answer) override;
    IndicatorCardContent content() const override;

private:
    GdpNowcastFields fields_;
};

} // namespace veltrane
