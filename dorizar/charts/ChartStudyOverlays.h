// The overlays the chart's studies draw over the plot in the chrome pass: which visible
// studies draw one, with the inputs each reads, in list order. The ones that follow the
// pointer (the greeks and the three cones) are left out while the view is dragged.
#pragma once

#include <QtGlobal>

#include <vector>

namespace veltrane {

class ChartStudyList;

namespace studies {
class Study;
class TrendArchitectStudy;
} // namespace studies

class ChartStudyOverlays {
public:
    enum class Kind {
        Greeks,
        Payoff,
        DeltaCone,
        VegaCone,
        VolCone,
        ForecastCone,
        Sigma,
        RiskReward,
        Structure,
        TrendPanel,
    };
    struct Overlay {
        Kind kind = Kind::Sigma;
        quint64 id = 0;
        const studies::Study* study = nullptr;
        // Set for TrendPanel only.
        const studies::TrendArchitectStudy* trend = nullptr;
        // The option structure, 1..7.
        int structure = 1;
        bool delta = true;
        bool vega = false;
        int model = 0;
        bool longPlan = true;
        double ratio = 0;
    };
    // Hidden entries, entries without a study and types that draw no overlay give none; the
    // pointers are the list's and live as long as its entries.
    static std::vector<Overlay> plan(const ChartStudyList& list, bool dragging);
};

} // namespace veltrane
