/*
 * Keeps the first bar, fractional scroll, bar count and spacing in view, and moves them for jumps,
 * zooms, resizes and new bars. The total number of bars is not stored, so callers pass the current
 * one each time. The kinetic scroll and the spacing animation are started once and then advanced
 * with the elapsed time of each frame, ending themselves when done. The axis label helpers are
 * static and use none of this state.
 */
#include "charts/ChartTimeScale.h"

#include "ui/Translate.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kKineticMinSpeed = 0.35;
// After one second 0.94^60, about 2.4 %, of the speed is left: 100 bars a second falls to roughly
// 2.4.
constexpr double kKineticDecayPerFrame = 0.94;
constexpr double kKineticFramesPerSec = 60.0;
constexpr double kScrollHitEnd = 1e-6;
constexpr float kSpacingSnapPx = 0.05f;
constexpr double kSpacingTimeConstantSec = 0.02;
constexpr int64_t kMinRangeMarginBars = 8;
constexpr int64_t kRangeMarginPercent = 35;

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// strftime("%b %d") of the C locale, whatever locale the process runs in.
QString monthDay(const std::tm& when)
{
    // The clamp keeps a month out of range from indexing past the table.
    return QString::asprintf("%s %02d", kMonthNames[std::clamp(when.tm_mon, 0, 11)], when.tm_mday);
}

// std::tm counts years from 1900 and months from 0, whereas QDate takes the full year and months
// from 1.
QDate calendarDate(const std::tm& when)
{
    return QDate(when.tm_year + 1900, when.tm_mon + 1, when.tm_mday);
}

} // namespace

void ChartTimeScale::reset(int64_t barCount)
{
    view_ = ChartViewState{};
    view_.barCount = barCount;
}

void ChartTimeScale::show(uint64_t first, int64_t count, float spacing)
{
    view_.firstBar = first;
    view_.fraction = 0;
    view_.barCount = count;
    view_.barSpacing = spacing;
}

// For bars 100..119 of 500 the span is 20 and 35 % of it is 7, so the margin rises to 8. The view
// then holds 36 bars from bar 92, ending at 127.
void ChartTimeScale::showBarRange(int64_t i0, int64_t i1, int64_t bars, float plotWidth)
{
    // A reversed range counts as the single bar i0.
    const int64_t span = i1 > i0 ? i1 - i0 + 1 : 1;
    const int64_t pad = std::max<int64_t>(kMinRangeMarginBars, span * kRangeMarginPercent / 100);
    const int64_t count = std::min(bars == 1 ? bars : bars - 1, span + 2 * pad);
    const int64_t maxFirst = count < bars ? bars - count : 0;
    // Near the start the view begins at bar 0 instead of going negative; near the end maxFirst
    // holds it back so that its last slot is still a bar.
    const int64_t first = pad < i0 ? std::min(maxFirst, i0 - pad) : 0;
    show(uint64_t(first), count, clampBarWidth(plotWidth / float(count), plotWidth, bars));
}

void ChartTimeScale::showNewestBars(int64_t count, int64_t bars, float plotWidth)
{
    if (count < 1 || bars < 2)
        return;
    const int64_t m = std::min<int64_t>(count, bars - 1);
    show(uint64_t(bars - m), m, clampBarWidth(plotWidth / float(m), plotWidth, bars));
}

// A spacing that is already set is kept. The floor of one bar avoids a division by zero.
void ChartTimeScale::fixSpacing(float plotWidth, int64_t visibleBars)
{
    if (view_.barSpacing <= 0)
        view_.barSpacing = plotWidth / float(std::max<int64_t>(1, visibleBars));
}

void ChartTimeScale::zoomTo(float width, float anchorX, float plotLeft, float plotWidth, int64_t bars)
{
    zoomView(view_, width, anchorX, plotLeft, plotWidth, bars);
}

void ChartTimeScale::zoomBy(float factor, float anchorX, float plotLeft, float plotWidth, int64_t bars)
{
    zoomViewBy(view_, factor, anchorX, plotLeft, plotWidth, bars);
}

// Leaves the spacing alone, so an automatic layout stays automatic. The count is at least 1 even
// with no bars.
void ChartTimeScale::showNewest(int64_t bars, int64_t autoBars)
{
    view_.barCount = std::max<int64_t>(1, std::min(bars, autoBars));
    view_.firstBar = bars > view_.barCount ? uint64_t(bars - view_.barCount) : 0;
    view_.fraction = 0;
}

void ChartTimeScale::followNewBars(int64_t bars, int64_t knownBars)
{
    // A view of 120 bars from 380 reaches all 500 known bars, so two more move it to 382. A view
    // scrolled back ends short of knownBars and stays where it is.
    if (knownBars != 0 && bars > knownBars && int64_t(view_.firstBar) + view_.barCount >= knownBars)
        view_.firstBar += uint64_t(bars - knownBars);
}

void ChartTimeScale::keepSpacingAcrossResize(double plotWidth, double lastPlotWidth, int64_t bars, int64_t minBars,
                                             int64_t maxBars)
{
    if (!(lastPlotWidth > 0) || lastPlotWidth == plotWidth || view_.barSpacing <= 0)
        return;
    const int64_t count = std::clamp(int64_t(plotWidth / view_.barSpacing), minBars, maxBars);
    if (count == view_.barCount)
        return;
    const int64_t old = view_.barCount;
    const double pos = position();
    // With 500 bars, a view of 120 from 380 that grows to 150 moves to 380 + (120 - 150) = 350 and
    // still ends at 500.
    view_.barCount = count;
    // A view that showed the newest bar keeps its right edge, any other its left.
    scrollTo(pos + double(old) >= double(bars) ? pos + double(old - count) : pos, bars);
}

void ChartTimeScale::startKinetic(double barsPerSecond)
{
    kineticActive_ = std::isfinite(barsPerSecond) && std::fabs(barsPerSecond) >= kKineticMinSpeed;
    kineticVelocity_ = kineticActive_ ? barsPerSecond : 0;
}

void ChartTimeScale::stopKinetic()
{
    kineticActive_ = false;
    kineticVelocity_ = 0;
}

void ChartTimeScale::advanceKinetic(double dtSec, int64_t bars)
{
    if (!kineticActive_)
        return;
    if (std::fabs(kineticVelocity_) < kKineticMinSpeed || bars == 0) {
        stopKinetic();
        return;
    }
    const double target = position() + kineticVelocity_ * dtSec;
    scrollTo(target, bars);
    // scrollTo limits the position, so landing away from the target means an end of the scroll was
    // reached.
    if (std::fabs(position() - target) > kScrollHitEnd) {
        stopKinetic();
        return;
    }
    // Raising the decay to the elapsed frames makes the slowdown independent of the frame rate:
    // two steps of 1/120 s slow it as much as one of 1/60 s.
    kineticVelocity_ *= std::pow(kKineticDecayPerFrame, dtSec * kKineticFramesPerSec);
    if (std::fabs(kineticVelocity_) < kKineticMinSpeed)
        stopKinetic();
}

// A refused target leaves an animation already under way untouched.
bool ChartTimeScale::startSpacingAnimation(float targetSpacing, float anchorX, bool anchorAtLastBar)
{
    if (!std::isfinite(targetSpacing) || targetSpacing <= 0)
        return false;
    spacingAnimating_ = true;
    spacingTarget_ = targetSpacing;
    spacingAnchorX_ = anchorX;
    spacingAnchorLast_ = anchorAtLastBar;
    return true;
}

void ChartTimeScale::advanceSpacing(double dtSec, float plotWidth, int64_t bars, int64_t knownBars)
{
    if (!spacingAnimating_)
        return;
    if (bars == 0 || plotWidth <= 1) {
        spacingAnimating_ = false;
        return;
    }
    const float current = barWidth(plotWidth);
    // Easing only nears its target, so the last 0.05 px is taken in one step to let the animation
    // end.
    const bool snap = std::fabs(spacingTarget_ - current) < kSpacingSnapPx;
    const float next =
        snap ? spacingTarget_ : current + (spacingTarget_ - current) * float(easingFactor(dtSec, kSpacingTimeConstantSec));
    // The newest bar the view was laid out with: one opened since is followed in by this
    // frame's layout.
    const int64_t last = (knownBars > 0 ? std::min(knownBars, bars) : bars) - 1;
    // Read before zoomTo below changes the position and the bar count; the live edge could not be
    // worked out afterwards.
    const double start = position();
    const double lastCentre = double(last) + 0.5 - start;
    const bool holdsLiveEdge = spacingAnchorLast_ && lastCentre >= 0 && lastCentre * current <= plotWidth;
    // Empty slots past the newest bar, kept whole so the newest bar stays whole and counted.
    const double emptySlots = std::max(0.0, std::round(start + double(view_.barCount) - double(last + 1)));
    zoomTo(next, spacingAnchorX_, kChartPlotLeft, plotWidth, bars);
    // Uses the count the zoom has just set. With 5 empty slots and 100 bars now in view, the
    // position becomes 500 + 5 - 100 = 405, so the right edge stays at 505.
    if (holdsLiveEdge)
        scrollTo(double(last + 1) + emptySlots - double(view_.barCount), bars);
    if (snap)
        spacingAnimating_ = false;
}

void ChartTimeScale::stopAnimations()
{
    stopKinetic();
    spacingAnimating_ = false;
}

QString ChartTimeScale::axisText(const std::tm& when, bool dayOrLonger, bool newDay, const QString& language)
{
    const bool english = language == QLatin1String("en");
    const QString clock = QString::asprintf("%02d:%02d", when.tm_hour, when.tm_min);
    if (dayOrLonger)
        return english ? monthDay(when) : localizedDate(calendarDate(when), QStringLiteral("MMM dd"));
    if (!newDay)
        return clock;
    if (english)
        return monthDay(when) + QLatin1Char(' ') + clock;
    return localizedDate(calendarDate(when), QStringLiteral("MMM dd")) + QLatin1Char(' ') + clock;
}

std::array<QString, ChartTimeScale::kLabelCount> ChartTimeScale::axisLabels(
    const std::array<std::tm, kLabelCount>& times, bool dayOrLonger, const QString& language)
{
    std::array<QString, kLabelCount> texts;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The year is compared as well, because the same day number comes round again every year.
        const bool newDay = i > 0
            && (times[i].tm_year != times[i - 1].tm_year || times[i].tm_yday != times[i - 1].tm_yday);
        texts[i] = axisText(times[i], dayOrLonger, newDay, language);
    }
    return texts;
}

std::array<int64_t, ChartTimeScale::kLabelCount> ChartTimeScale::labelOffsets(int64_t visibleCount)
{
    std::array<int64_t, kLabelCount> offsets{};
    const int64_t last = std::max<int64_t>(visibleCount - 1, 0);
    // Spreads the labels evenly from the first to the last visible bar: 120 bars give 0, 20, 40,
    // 60, 79, 99 and 119. With fewer than seven bars some offsets repeat.
    for (int i = 0; i < kLabelCount; ++i)
        offsets[std::size_t(i)] = std::min(last, int64_t(std::llround(double(i) / 6.0 * double(last))));
    return offsets;
}

} // namespace veltrane
