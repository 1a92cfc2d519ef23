/*
 * Paints the market-structure studies through a frame of references to the chart's mapping, plot
 * and colours. Zones are painted in two passes: fillZoneStudies shades them for the layer picture,
 * and paintOverlay later adds their touch counts, while session levels and swings are painted
 * wholly by paintOverlay. Both zone passes take their rectangles from the same helper, so a count
 * sits on the zone that was shaded as long as the study and the mapping are unchanged between
 * them. The period levels come either with the session rows or from paintPeriodLevels, depending
 * on sessionLevelsVisible.
 */
#include "charts/ChartStructurePainter.h"

#include "charts/ChartFrameLayout.h"
#include "charts/ChartPeriodLevelLines.h"
#include "charts/ChartWorkspaceBuild.h"

#include "studies/ChartStudyList.h"
#include "studies/SessionStudies.h"
#include "studies/SwingStudies.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

constexpr float kStructureLevelFontSize = 8.5f;
constexpr float kStructureSwingFontSize = 9.0f;
constexpr float kStructureLabelGap = 10.0f;
constexpr float kStructureLabelLift = 2.5f;
constexpr float kStructureRightInset = 4.0f;
constexpr float kStructureLevelLabelShare = 0.58f;
constexpr float kStructureSwingLabelSpacing = 22.0f;
constexpr float kStructureMinZoneHeight = 3.0f;

// One horizontal level waiting to be drawn. A row with shown false is skipped, which lets a fixed
// table list levels whose data may not be there; the dash lengths are in pixels, as the pen is 1
// wide.
struct SessionLevelRow {
    bool shown = false;
    double price = 0;
    QByteArray label;
    qreal dashOn = 0;
    qreal dashOff = 0;
    uint32_t colour = 0;
};

SkFont structureFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

float structureTextWidth(const SkFont& font, const QByteArray& text)
{
    return measureSkText(font, text.constData(), size_t(text.size()));
}

void structureText(QPainter& canvas, const QByteArray& text, float x, float baseline, const SkFont& font,
                   uint32_t argb)
{
    drawSkText(&canvas, text.constData(), x, baseline, font, QColor::fromRgba(argb));
}

// The prices the plot shows, low to high, whichever way the axis runs.
std::pair<double, double> structurePriceSpan(const ChartViewport& viewport, float top, float bottom)
{
    const double a = viewport.yToPrice(top);
    const double b = viewport.yToPrice(bottom);
    return {std::min(a, b), std::max(a, b)};
}

float structurePixelRow(float y)
{
    return std::round(y) + 0.5f;
}

void structureDashedLine(QPainter& canvas, float left, float right, float y, uint32_t argb, qreal on, qreal off)
{
    QPen pen(QColor::fromRgba(argb), 1.0);
    // Qt's default square cap would lengthen each dash at both ends and eat into the gaps, which
    // shows most in the 1 on, 3 off pattern.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({on, off});
    canvas.setPen(pen);
    canvas.drawLine(QPointF(left, y), QPointF(right, y));
}

// The zones the chart draws: the first `maxZones` in the study's order that reach into
// the visible prices, each with its top and bottom y (at least 3 px apart).
struct StructureZoneRect {
    // Points into the study's own zone list, so a rect must not outlive the study or a change to
    // its zones.
    const studies::SrZone* zone = nullptr;
    float top = 0;
    float bottom = 0;
};

// Only zones that pass the price test count towards the limit. With a limit of 2 and the first
// zone out of sight, the second and third are drawn. The study's order therefore decides which
// zones win when more are visible than allowed.
std::vector<StructureZoneRect> structureZoneRects(const ChartViewport& viewport, const studies::SrZonesStudy& study,
                                                 double low, double high)
{
    std::vector<StructureZoneRect> rects;
    const size_t limit = size_t(study.maxZones());
    for (const studies::SrZone& zone : study.zones) {
        if (rects.size() >= limit)
            break;
        // A zone that only partly reaches into the visible prices is kept; the callers cut it to
        // the plot. One with a bound that is not finite is dropped before it can reach the
        // mapping.
        if (!std::isfinite(zone.low) || !std::isfinite(zone.high) || zone.high < low || zone.low > high)
            continue;
        const float a = viewport.priceToY(zone.high);
        const float b = viewport.priceToY(zone.low);
        // On an inverted axis the high price has the larger y, hence the min and max.
        StructureZoneRect rect{.zone = &zone, .top = std::min(a, b), .bottom = std::max(a, b)};
        // A thin zone grows evenly around its middle: 100 to 101 becomes 99 to 102.
        if (rect.bottom - rect.top < kStructureMinZoneHeight) {
            const float mid = (rect.top + rect.bottom) * 0.5f;
            rect.top = mid - kStructureMinZoneHeight / 2;
            rect.bottom = mid + kStructureMinZoneHeight / 2;
        }
        rects.push_back(rect);
    }
    return rects;
}

} // namespace

// Goes by the entry's type id, so a hidden entry, or one that has no study object, does not count.
bool ChartStructurePainter::sessionLevelsVisible(const ChartStudyList* list)
{
    if (list == nullptr)
        return false;
    return std::any_of(list->entries().begin(), list->entries().end(),
                       [](const ChartStudyList::Entry& entry) {
                           return entry.visible && entry.study && entry.typeId == QLatin1String("sessions");
                       });
}

// The painter keeps references to the viewport, the plot, the theme and the period levels, so they
// must outlive it. The bar numbers and the band flag are copied and do not follow later changes.
ChartStructurePainter ChartStructurePainter::over(const ChartViewport& viewport, const ChartPlotGeometry& plot,
                                                  const ChartTheme& theme, const ChartWorkspaceBuild& build,
                                                  const ChartFrameLayout& frame, const ChartMarketLevels& market,
                                                  bool zoneBands)
{
    return ChartStructurePainter({viewport, plot, theme, build.loadedBars(), int64_t(frame.firstVisibleBar),
                                  frame.visibleBarCount, market.periodLevels(), zoneBands});
}

// The kind is found by a cast at run time. For zones only the labels are painted here, since the
// bands belong to the layer picture.
void ChartStructurePainter::paintOverlay(QPainter& canvas, const studies::Study& study) const
{
    if (const auto* sessions = dynamic_cast<const studies::SessionLevelsStudy*>(&study))
        paintSessionLevels(canvas, *sessions);
    else if (const auto* swings = dynamic_cast<const studies::SwingStructureStudy*>(&study))
        paintSwings(canvas, *swings);
    else if (const auto* zones = dynamic_cast<const studies::SrZonesStudy*>(&study))
        paintZoneLabels(canvas, *zones);
}

void ChartStructurePainter::fillZoneStudies(QPainter& canvas, const ChartStudyList* list) const
{
    if (list == nullptr)
        return;
    for (const ChartStudyList::Entry& entry : list->entries()) {
        if (!entry.visible || !entry.study)
            continue;
        if (const auto* zones = dynamic_cast<const studies::SrZonesStudy*>(entry.study.get()))
            fillZones(canvas, *zones);
    }
}

// -- session levels --

void ChartStructurePainter::paintSessionLevels(QPainter& canvas, const studies::SessionLevelsStudy& study) const
{
    if (frame_.loadedBars == 0 || frame_.visibleCount <= 0)
        return;
    const ChartViewport& viewport = frame_.viewport;
    const ChartPlotGeometry& plot = frame_.plot;
    const float left = plot.left;
    const float right = plot.left + plot.width;
    const float top = plot.top;
    const float bottom = plot.top + plot.height;
    const auto [low, high] = structurePriceSpan(viewport, top, bottom);
    const SkFont font = structureFont(kStructureLevelFontSize);
    // Gives the pixel row of a price, or false if it cannot be shown. Prices exactly on the edge
    // of the range are refused, and y is checked again because rounding can push a row out: with
    // the bottom at 300, 299.8 becomes 300.5.
    const auto rowY = [&](double price, float& y) {
        if (!std::isfinite(price) || !(price > low && price < high))
            return false;
        y = structurePixelRow(viewport.priceToY(price));
        return y >= top && y <= bottom;
    };
    const auto on = [&](const char* key) { return study.inputValue(key).b; };

    canvas.save();
    // The prior-day rows are drawn at once, with short labels set against the right edge. They
    // take no part in the overlap handling further down, so two close prices can have labels on
    // top of each other.
    if (on("priorday")) {
        const SessionLevelRow prior[] = {
            {study.priorValid, study.priorHigh, "PDH", 8, 4, withAlpha(frame_.theme.fgMuted, 0xA8)},
            {study.priorValid, study.priorLow, "PDL", 2, 4, withAlpha(frame_.theme.fgMuted, 0xA8)},
            {study.priorValid, study.priorClose, "PDC", 8, 3, withAlpha(frame_.theme.fgMuted, 0x88)},
            {study.todayOpenValid, study.todayOpen, "O", 1, 3, withAlpha(frame_.theme.accent, 0xA8)},
        };
        for (const SessionLevelRow& row : prior) {
            float y = 0;
            if (!row.shown || !rowY(row.price, y))
                continue;
            structureDashedLine(canvas, left, right, y, row.colour, row.dashOn, row.dashOff);
            const float width = structureTextWidth(font, row.label);
            structureText(canvas, row.label, right - kStructureRightInset - width, y - kStructureLabelLift, font,
                          row.colour);
        }
    }

    // The remaining levels are collected first and then drawn in one loop, because their labels
    // share a column. The order of adding is also the order in which labels get their place.
    std::vector<SessionLevelRow> rows;
    rows.reserve(size_t(frame_.periodLevels.size()) + 12);
    const auto add = [&](bool shown, double price, const char* label, qreal dashOn, qreal dashOff, uint32_t colour) {
        rows.push_back({shown, price, QByteArray(label), dashOn, dashOff, colour});
    };
    if (on("overnight") && study.overnightValid) {
        const uint32_t c = withAlpha(frame_.theme.fgMuted, 0x9C);
        add(true, study.overnightHigh, "Overnight High", 2, 4, c);
        add(true, study.overnightLow, "Overnight Low", 2, 4, c);
    }
    if (on("ib") && study.ibValid) {
        const uint32_t c = withAlpha(frame_.theme.fgSecondary, 0xA6);
        add(true, study.ibHigh, "IB High", 8, 4, c);
        add(true, study.ibLow, "IB Low", 8, 4, c);
    }
    if (on("london") && study.londonValid) {
        const uint32_t c = withAlpha(frame_.theme.fgSecondary, 0x96);
        add(true, study.londonHigh, "London High", 1, 3, c);
        // The middle is derived here from the two ends: 110 and 100 give 105.
        add(true, (study.londonHigh + study.londonLow) / 2, "London Mid", 1, 3, c);
        add(true, study.londonOpen, "London Open", 1, 3, c);
        add(true, study.londonLow, "London Low", 1, 3, c);
    }
    if (on("asian") && study.asianValid) {
        const uint32_t c = withAlpha(frame_.theme.fgMuted, 0x8C);
        add(true, study.asianHigh, "Asian High", 1, 3, c);
        add(true, (study.asianHigh + study.asianLow) / 2, "Asian Mid", 1, 3, c);
        add(true, study.asianLow, "Asian Low", 1, 3, c);
    }
    if (on("midnight") && study.midnightValid)
        add(true, study.midnightOpen, "MidNight", 8, 3, withAlpha(frame_.theme.fgDimmed, 0xA0));
    // Period levels are added whatever the study's inputs say. Kinds 0 and 1 have their own
    // colours and every other kind gets the accent.
    for (const ChartPeriodLevel& level : frame_.periodLevels) {
        const uint32_t c = level.kind == 0   ? withAlpha(frame_.theme.zoneNeutral, 0xB4)
                           : level.kind == 1 ? withAlpha(frame_.theme.fgSecondary, 0x7E)
                                             : withAlpha(frame_.theme.accent, 0x92);
        rows.push_back({true, level.price, QString::fromLatin1(level.label).toUtf8(), 2, 4, c});
    }

    QList<float> placed;
    // The column starts 58 percent into the plot, at x 580 for a plot 1000 wide from 0, away from
    // the prior-day labels at the right edge.
    const float labelX = left + kStructureLevelLabelShare * plot.width;
    for (const SessionLevelRow& row : rows) {
        float y = 0;
        if (!row.shown || !rowY(row.price, y))
            continue;
        structureDashedLine(canvas, left, right, y, row.colour, row.dashOn, row.dashOff);
        // Only the label's baseline may be moved to avoid the others; the line stays at its price.
        // The list of placed baselines has to be shared by all rows for this to work.
        const float baseline = placeLabelAvoidingOverlap(placed, y - kStructureLabelLift, 1, kStructureLabelGap);
        structureText(canvas, row.label, labelX, baseline, font, row.colour);
    }
    canvas.restore();
}

// -- swing structure --

void ChartStructurePainter::paintSwings(QPainter& canvas, const studies::SwingStructureStudy& study) const
{
    const int64_t count = frame_.visibleCount;
    if (frame_.loadedBars == 0 || count <= 0 || (study.pivots.empty() && study.breaks.empty()))
        return;
    const ChartViewport& viewport = frame_.viewport;
    const ChartPlotGeometry& plot = frame_.plot;
    const int64_t first = frame_.firstVisible;
    // Inclusive: first 100 with 50 bars in view gives 149.
    const int64_t last = first + count - 1;
    const float top = plot.top;
    const float bottom = plot.top + plot.height;
    // The triangles grow with the bars within limits: a bar width of 8 gives 3.6, and from 10
    // upwards it stays at 4.5.
    const float g = std::clamp(0.45f * viewport.barWidth, 2.5f, 4.5f);
    const auto visible = [&](int64_t bar) { return bar >= first && bar <= last; };

    canvas.save();
    // Pivots are tested by bar but not by price, so the clip is what keeps triangles and labels of
    // pivots above or below the view out of the neighbouring panes.
    canvas.setClipRect(QRectF(plot.left, top, plot.width, plot.height));
    // Gathered into one path for each colour, so each side needs a single fill. Highs take the
    // down colour and lows the up colour.
    QPainterPath highs;
    QPainterPath lows;
    for (const studies::SwingPivot& pivot : study.pivots) {
        if (!visible(pivot.bar) || !std::isfinite(pivot.price))
            continue;
        const float x = viewport.barToX(uint64_t(pivot.bar));
        const float y = viewport.priceToY(pivot.price);
        QPolygonF triangle;
        // The tip points at the pivot from 3 px away, from above for a high and from below for a
        // low, so the mark does not cover the bar's end.
        if (pivot.isHigh)
            triangle << QPointF(x - g, y - 3 - g) << QPointF(x + g, y - 3 - g) << QPointF(x, y - 3);
        else
            triangle << QPointF(x - g, y + 3 + g) << QPointF(x + g, y + 3 + g) << QPointF(x, y + 3);
        (pivot.isHigh ? highs : lows).addPolygon(triangle);
    }
    canvas.setPen(Qt::NoPen);
    if (!highs.isEmpty())
        canvas.fillPath(highs, QColor::fromRgba(withAlpha(frame_.theme.down, 0xC8)));
    if (!lows.isEmpty())
        canvas.fillPath(lows, QColor::fromRgba(withAlpha(frame_.theme.up, 0xC8)));

    const SkFont labelFont = structureFont(kStructureSwingFontSize);
    const uint32_t labelColour = withAlpha(frame_.theme.fgMuted, 0xC0);
    // Starts far to the left so that the first label always has room. Highs and lows keep separate
    // positions, since their labels sit on opposite sides of the bars.
    float lastHighX = -1e9f;
    float lastLowX = -1e9f;
    for (const studies::SwingPivot& pivot : study.pivots) {
        if (pivot.label == 0 || !visible(pivot.bar) || !std::isfinite(pivot.price))
            continue;
        const float x = viewport.barToX(uint64_t(pivot.bar));
        float& lastX = pivot.isHigh ? lastHighX : lastLowX;
        // The distance is taken from the last label drawn, not the last pivot: at x 100, 115 and
        // 125 the second is dropped and the third drawn. This relies on pivots running from left
        // to right, as one further left than the last label is dropped too.
        if (x < lastX + kStructureSwingLabelSpacing)
            continue;
        const float y = viewport.priceToY(pivot.price);
        const QByteArray text(studies::swingLabelText(pivot.label));
        const float width = structureTextWidth(labelFont, text);
        // Twice the triangle size plus a margin clears the mark. The offset below is larger
        // because text rises from its baseline.
        const float baseline = pivot.isHigh ? y - 3 - 2 * g - 4 : y + 3 + 2 * g + 10;
        structureText(canvas, text, x - width / 2, baseline, labelFont, labelColour);
        lastX = x;
    }

    const SkFont bosFont = structureFont(kStructureLevelFontSize);
    const QByteArray bos("BOS");
    for (const studies::StructureBreak& brk : study.breaks) {
        // Keeps every break whose span from pivot to breaking bar touches the view, even if both
        // ends lie outside it.
        if (brk.bar < first || brk.pivotBar > last || !std::isfinite(brk.level))
            continue;
        const float y = structurePixelRow(viewport.priceToY(brk.level));
        if (y < top || y > bottom)
            continue;
        const uint32_t base = brk.upward ? frame_.theme.up : frame_.theme.down;
        // The span is cut to the bars in view before mapping: with bars 100 to 149 visible, a
        // break from 80 to 120 is drawn from 100 to 120.
        const float x0 = viewport.barToX(uint64_t(std::max(brk.pivotBar, first)));
        const float x1 = viewport.barToX(uint64_t(std::min(brk.bar, last)));
        QPen pen(QColor::fromRgba(withAlpha(base, 0xA8)), 1.0);
        canvas.setPen(pen);
        canvas.drawLine(QPointF(x0, y), QPointF(x1, y));
        // The label marks the breaking bar itself, so a line that is cut off at the right of the
        // view goes without one.
        if (brk.bar <= last)
            structureText(canvas, bos, x1 + 4, brk.upward ? y - 2.5f : y + 8, bosFont, withAlpha(base, 0xD8));
    }
    canvas.restore();
}

// -- support and resistance zones --

void ChartStructurePainter::fillZones(QPainter& canvas, const studies::SrZonesStudy& study) const
{
    if (frame_.loadedBars == 0 || frame_.visibleCount <= 0 || study.zones.empty())
        return;
    const ChartViewport& viewport = frame_.viewport;
    const ChartPlotGeometry& plot = frame_.plot;
    const float left = plot.left;
    const float right = plot.left + plot.width;
    const float top = plot.top;
    const float bottom = plot.top + plot.height;
    const auto [low, high] = structurePriceSpan(viewport, top, bottom);
    canvas.save();
    for (const StructureZoneRect& rect : structureZoneRects(viewport, study, low, high)) {
        const float clampedTop = std::max(top, rect.top);
        const float clampedBottom = std::min(bottom, rect.bottom);
        // Skips a zone with no height left inside the plot after the cut.
        if (!(clampedTop < clampedBottom))
            continue;
        // The variants without bands keep only the edges.
        if (frame_.zoneBands)
            canvas.fillRect(QRectF(left, clampedTop, right - left, clampedBottom - clampedTop),
                            QColor::fromRgba(withAlpha(frame_.theme.zoneNeutral, 0x16)));
        canvas.setPen(QPen(QColor::fromRgba(withAlpha(frame_.theme.zoneNeutral, 0x40)), 1.0));
        // The edges are tested on the uncut rectangle. A zone running out of the plot thus gets no
        // line along the plot's border, which would look like a price bound.
        if (rect.top >= top) {
            const float y = structurePixelRow(rect.top);
            canvas.drawLine(QPointF(left, y), QPointF(right, y));
        }
        if (rect.bottom <= bottom) {
            const float y = structurePixelRow(rect.bottom);
            canvas.drawLine(QPointF(left, y), QPointF(right, y));
        }
    }
    canvas.restore();
}

void ChartStructurePainter::paintZoneLabels(QPainter& canvas, const studies::SrZonesStudy& study) const
{
    if (frame_.loadedBars == 0 || frame_.visibleCount <= 0 || study.zones.empty())
        return;
    const ChartViewport& viewport = frame_.viewport;
    const ChartPlotGeometry& plot = frame_.plot;
    const float right = plot.left + plot.width;
    const float top = plot.top;
    const float bottom = plot.top + plot.height;
    const auto [low, high] = structurePriceSpan(viewport, top, bottom);
    const SkFont font = structureFont(kStructureLevelFontSize);
    canvas.save();
    for (const StructureZoneRect& rect : structureZoneRects(viewport, study, low, high)) {
        if (rect.bottom <= top || rect.top >= bottom)
            continue;
        const QByteArray text = QByteArray::number(rect.zone->touches) + 'x';
        const float width = structureTextWidth(font, text);
        // Centres the count on the zone but keeps it in the plot: with a plot from 0 to 400, a
        // zone from 395 to 420 gives 410.5, held at 397. The inner max keeps the clamp's upper
        // bound from falling below its lower one in a plot less than 14 px high, which std::clamp
        // does not allow.
        const float baseline
            = std::clamp((rect.top + rect.bottom) * 0.5f + 3, top + 11, std::max(top + 11, bottom - 3));
        // The backing box leaves 5 px on either side of the text, so the count stays readable over
        // bars and lines.
        canvas.fillRect(QRectF(QPointF(right - width - 14, baseline - 9.5f), QPointF(right - 4, baseline + 3.5f)),
                        QColor::fromRgba(withAlpha(frame_.theme.bgPanel, 0xD8)));
        structureText(canvas, text, right - width - 9, baseline, font, withAlpha(frame_.theme.zoneNeutral, 0xE6));
    }
    canvas.restore();
}

void ChartStructurePainter::paintPeriodLevels(QPainter& canvas, const ChartStudyList* list, double low,
                                              double high) const
{
    const ChartPlotGeometry& plot = frame_.plot;
    // Written as a negated comparison so that a range containing NaN is refused as well.
    if (frame_.visibleCount <= 0 || plot.width <= 1 || plot.height <= 1 || !(low < high))
        return;
    if (sessionLevelsVisible(list))
        return;
    canvas.save();
    canvas.setClipRect(QRectF(plot.left, plot.top, plot.width, plot.height));
    ChartPeriodLevelLines::paint(canvas, frame_.viewport, plot, low, high, frame_.periodLevels);
    canvas.restore();
}

} // namespace veltrane
