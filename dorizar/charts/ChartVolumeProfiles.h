// Volume at price of the chart's own bars: the side profile of the bars in view, one
// profile per regular session in view, each with its value area and point of control, and
// the sessions' developing value areas and naked points of control over all loaded bars.
// A view over the installed series and its session template; it owns nothing and is made
// where it is used.
#pragma once

#include "charts/ChartViewport.h"
#include "charts/SessionTemplates.h"
#include "charts/VolumeProfileBins.h"
#include "ui/ChartTheme.h"
#include "veltrane/chart_v2.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QPainter;

namespace veltrane {

// A naked POC line as a recording drew it; the label is empty when it was left out for
// crowding.
struct ChartNakedPocLine {
    float y = 0;
    float startX = 0;
    double price = 0;
    QString label;
};

// Guarantees: every bar it reads is one of the loaded bars with a finite range; a session
// is a run of regular-hours bars of one trading day, in order, never empty.
class ChartVolumeProfiles {
public:
    // A null template reads as the US equities' hours.
    ChartVolumeProfiles(const ChartV2Result* bars, const SessionTemplate* sessionTemplate)
        : bars_(bars), template_(sessionTemplate != nullptr ? sessionTemplate : &kUsEquitiesSessionTemplate)
    {
    }

    int64_t count() const { return bars_ != nullptr ? int64_t(bars_->bar_count) : 0; }

    struct Bar {
        double low = 0;
        double high = 0;
        double volume = 0;
        double buyVolume = 0;
        double sellVolume = 0;
    };
    // The Heikin-Ashi range (ordered) and volumes; false outside the bars or for a range
    // that is not finite.
    bool barAt(int64_t index, Bar& out) const;
    // Smallest positive step (s) between consecutive bars of the first min(count, 512)
    // from `first`; 0 for none.
    int64_t smallestStepSec(int64_t first, int64_t count) const;
    // Steps under 23 hours: daily and longer bars have no sessions to profile.
    bool intraday(int64_t first, int64_t count) const;
    struct Session {
        int64_t first = 0;
        int64_t last = 0;
    };
    // Runs of regular-hours bars of one trading day among bars first..last.
    QList<Session> regularSessions(int64_t first, int64_t last) const;
    // A bar after `after` reached within halfBand of the price.
    bool tradedThrough(int64_t after, double price, double halfBand) const;

    // What a paint needs of the chart: the mapping, the plot, the colours, the bars in
    // view and the displayed price range.
    struct Frame {
        const ChartViewport& viewport;
        const ChartPlotGeometry& plot;
        const ChartTheme& theme;
        int64_t firstVisible = 0;
        int64_t visibleCount = 0;
        double low = 0;
        double high = 0;
    };
    // The bars in view spread over the displayed range, one bin per 3 px of plot height.
    VolumeProfileBins visibleProfile(int64_t firstVisible, int64_t visibleCount, double low, double high,
                                     float plotHeight) const;
    // The side profile, its bars growing left from `right`, and its value-area and POC
    // lines across the plot; the POC's price, none when nothing was traded in view.
    std::optional<double> paintVisible(QPainter& painter, const Frame& frame, float right) const;
    // One profile per regular session in view, growing right from the session's first bar.
    void paintSessions(QPainter& painter, const Frame& frame) const;

    // What the value areas draw: the developing lines of the sessions in view, the naked
    // POCs (the last session's only once the series is no longer live), on a grid of `tick`.
    struct ValueAreaSwitches {
        bool developing = false;
        bool naked = false;
        bool live = false;
        double tick = 0;
    };
    // The naked POC lines drawn, top first.
    QList<ChartNakedPocLine> paintValueAreas(QPainter& painter, const Frame& frame,
                                             const ValueAreaSwitches& switches) const;

private:
    void paintSessionProfile(QPainter& painter, const Frame& frame, VolumeProfileBins& grid, int64_t first,
                             int64_t last) const;

    const ChartV2Result* bars_;
    const SessionTemplate* template_;
};

} // namespace veltrane
