// The frame's layout as the last frame laid it out: the bars in view and their spacing,
// the spread and study panes, and the pieces placed inside the plot; with the free
// functions that lay them out.
#pragma once

#include <QList>
#include <QRectF>
#include <QtGlobal>

#include <cstdint>
#include <functional>

namespace veltrane {

// Where the side volume profile and the gamma ladder sit inside the plot; all-zero
// rectangles for what is not shown.
enum LadderMode : int { kLadderNone = 0, kLadderFull = 1, kLadderNarrow = 2 };
struct PlotOverlayLayout {
    QRectF ladderRect;
    QRectF profileRect;
    float ladderAnchorX = 0;
    // False only for a ladder docked at the plot's right side.
    bool growsRight = true;
    int ladderMode = kLadderNone;
    float ladderLabelX = 0;
    // Right of a centred ladder's right half.
    float ladderLabelX2 = 0;
    // Right limit of labels left of the profile.
    float profileLabelX = 0;
};

// ladderPosition: 0 right, 1 centred, 2 left.
PlotOverlayLayout computeOverlayLayout(const QRectF& plot, bool profileOn, bool ladderVisible, int ladderPosition);

// One study pane below the price pane.
struct StudyPaneRect {
    quint64 studyId = 0;
    float top = 0;
    float height = 0;
};
struct StudyPaneRequest {
    quint64 studyId = 0;
    double weight = 1.0;
};
// However a divider is dragged, a pane's weight stays within these.
inline constexpr double kMinStudyPaneWeight = 0.35;
inline constexpr double kMaxStudyPaneWeight = 5.0;
struct StudyPaneLayout {
    QList<StudyPaneRect> rects;
    float heightEach = 0;
    // All panes with their 4-pixel gaps.
    float blockHeight = 0;
    int hiddenCount = 0;
    // Panes were left out because six are shown.
    bool limitReached = false;
};

// Panes for the studies in order under a price pane of `available` pixels starting at
// plotTop; they take at most half of it.
StudyPaneLayout layoutStudyPanes(const QList<StudyPaneRequest>& studies, float plotTop, float available);

// What the automatic price range of a frame starts from.
struct AutoPriceInputs {
    double low = 0;
    double high = 0;
    // The live bar's (or last trade's) extent; only when the view reaches the last bar.
    bool hasLiveExtent = false;
    double liveLow = 0;
    double liveHigh = 0;
    // The last price kept clear of the edges; 0 for none.
    double lastPrice = 0;
    bool logarithmic = false;
    // Widget height below the plot top, less the time axis.
    double headroomHeight = 0;
    double scaleFactor = 1.0;
    double centerOffset = 0;
};
// The price scale factor that wheel, pinch and axis stretches move stays within these.
inline constexpr double kMinPriceScaleFactor = 0.2;
inline constexpr double kMaxPriceScaleFactor = 8.0;
struct PriceRange {
    double low = 0;
    double high = 0;
};
// The padded automatic range (`bounds`) and the zoomed and panned target, both in prices.
PriceRange autoPriceTarget(const AutoPriceInputs& in, PriceRange& bounds);

class ChartHistoryPaging;
class ChartPriceScale;
class ChartTimeScale;

// What the frame layout follows the bars with.
struct ChartBarFollow {
    int64_t bars = 0;
    // The first loaded bar's time.
    int64_t firstMs = 0;
    // Older bars put in front move the view onto the bars it showed; not in a replay or a
    // frozen view.
    bool keepsViewOnOlderBars = true;
    // The plot width the input handlers measure against; 1 or less before the widget has one.
    double plotWidth = 0;
    // The first loaded bar at or after a time.
    std::function<int64_t(int64_t)> lowerBound;
};

struct ChartFrameLayout {
    uint64_t firstVisibleBar = 0;
    int64_t visibleBarCount = 0;
    float barSpacingPx = 0;
    int pixelOffset = 0;
    float spreadPaneTop = 0;
    float spreadPaneHeight = 0;
    StudyPaneLayout studyPanes;
    int64_t knownBarCount = 0;
    double lastPlotWidth = -1.0;

    // Keeps the bars the user looks at in view as bars arrive in front or behind, and the
    // bar spacing across a resize; the automatic layout shows the newest bars.
    void followBars(ChartTimeScale& time, ChartHistoryPaging& history, const ChartBarFollow& in);
    // The view defaults a new symbol or timeframe starts from: the default bars in view,
    // no bars known, no plot width followed yet, and the automatic price fit.
    void resetView(ChartTimeScale& time, ChartPriceScale& price);
};

} // namespace veltrane
