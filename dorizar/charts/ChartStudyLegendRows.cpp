/*
 * Lays out, paints and hit-tests the legend rows of the overlay studies and the titles of the
 * study panes. layoutOver picks the bar whose values are shown and hands over to layout, which
 * fills the rows, the button ranges and the covered rectangle. paintKey, paint, pressAt and press
 * only read what the last layout stored, so a layout has to come before them in each frame. The
 * button offsets from the end of a row's text are written out in both layout and paint and must
 * change together, or presses miss the drawn icons.
 */
#include "charts/ChartStudyLegendRows.h"
#include "charts/ChartFrameKeys.h"

#include "studies/ChartStudyList.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "ui/Utf8Cut.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr float kLegendFontSize = 10.0f;
constexpr float kLegendRowStep = 13.0f;
// Distance from the plot's top to the first baseline while the crosshair is in the plot;
// kLegendTop applies otherwise.
constexpr float kLegendTopWithDataBox = 116.0f;
constexpr float kLegendTop = 14.0f;
// Rows react to the pointer only in this left share of the plot's width.
constexpr float kLegendHoverShare = 0.6f;
// A row's band is 15 high but rows step by 13, so neighbours overlap by 2: baselines 100 and 113
// give bands 89 to 104 and 102 to 117. At y 103 both rows are hovered, and the upper one's buttons
// are tried first.
constexpr float kLegendRowAbove = 11.0f;
constexpr float kLegendRowBelow = 4.0f;
// Backdrop width added for the buttons. The cross of a price row is centred 48 past the text and
// reaches 3.5 further, to 51.5; the second chevron of a title ends at 34.5.
constexpr float kLegendPriceRowExtra = 54.0f;
constexpr float kLegendTitleExtra = 38.0f;
constexpr float kLegendTitleHeight = 15.0f;
// Half the width of a button's range. With centres 17 apart, the gear covers 6 to 22 past the text
// and the eye 23 to 39, so ranges in a row do not overlap.
constexpr float kLegendButtonReach = 8.0f;
// Stands in for the panel's width while its rectangle is empty.
constexpr float kLegendTrendPanelWidth = 206.0f;
constexpr float kLegendMinRowsWidth = 160.0f;
// Counted in characters of the joined values, unlike the row limit below, which counts UTF-8
// bytes.
constexpr int kLegendMaxValuesBytes = 64;
// legendRowText cuts at the same number written as a literal; keep the two equal, since
// shortenLegendRow relies on this one for its ellipsis.
constexpr int kLegendMaxRowBytes = 95;
constexpr float kLegendStatsGap = 8.0f;
constexpr float kLegendMinStatsRoom = 24.0f;
constexpr float kLegendSkippedRowStep = 15.0f;
// Used only in the text about hidden panes; whether the limit was reached comes in with the layout
// inputs.
constexpr int kLegendPaneMaximum = 6;
// The colour a line without one is drawn in.
constexpr uint32_t kLegendFallbackColour = 0xff42a5f5;

// Measuring and drawing share this font, so that backdrops and button positions match the painted
// text.
SkFont legendFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kLegendFontSize;
    return font;
}

float legendTextWidth(const QByteArray& utf8)
{
    return measureSkText(legendFont(), utf8.constData(), std::size_t(utf8.size()));
}

// The label, two blanks and the values: at most 95 bytes, cut back to a whole UTF-8 character.
QByteArray legendRowText(const std::string& label, const QString& values)
{
    // The values stand last, so a long label costs values before it loses any of its own
    // characters.
    return cutToWholeUtf8(QByteArray::fromStdString(label) + "  " + values.toUtf8(), 95);
}

// Cuts whole characters from the end while the text is wider than room (down to one),
// then marks the cut with an ellipsis when it still fits the row's bytes.
void shortenLegendRow(QByteArray& text, float room)
{
    bool cut = false;
    // Keeping at least one byte ends the loop even when `room` is narrower than a single
    // character.
    while (text.size() > 1 && legendTextWidth(text) > room) {
        text.truncate(wholeUtf8Length(text, text.size() - 1));
        cut = true;
    }
    // The ellipsis takes three bytes in UTF-8, so a cut row of 92 bytes still gets it and one of
    // 93 does not.
    if (cut && text.size() + 3 <= kLegendMaxRowBytes)
        text += "\xe2\x80\xa6";
}

ChartBandRange legendRange(float centre)
{
    return {centre - kLegendButtonReach, centre + kLegendButtonReach};
}

// Both ends belong to the range; for the empty range 0 to -1 no x passes.
bool legendInRange(const ChartBandRange& range, double x)
{
    return range.x0 <= x && x <= range.x1;
}

void drawLegendBackdrop(QPainter& painter, float x, float baseline, float textWidth, uint32_t panelArgb)
{
    painter.fillRect(QRectF(QPointF(x - 4, baseline - kLegendRowAbove), QPointF(x + textWidth + 4, baseline + 4)),
                     QColor::fromRgba(withAlpha(panelArgb, 0xE6)));
}

QPen legendPen(uint32_t argb, qreal width)
{
    QPen pen(QColor::fromRgba(argb), width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

// The bar under the crosshair, or the last loaded bar when the crosshair is away. The vertical
// test covers the whole chart height, so pointing into a study pane below the plot also picks a
// bar.
int64_t ChartStudyLegendRows::readoutBarOf(const ReadoutView& view)
{
    const float x = float(view.crosshairX);
    const float y = float(view.crosshairY);
    const ChartPlotGeometry& plot = view.plot;
    if (view.crosshairX < 0 || x < plot.left || x > plot.left + plot.width || y < 0 || y >= view.chartHeight)
        return view.lastLoadedBar;
    // With the plot starting at 50, a spacing of 8 and first bar 100, x 90 gives 40 / 8 + 100 =
    // 105, held to the last visible bar. The small minimum spacing avoids a division by zero, and
    // the outer maximum keeps a position before the first bar at 0.
    const double at = std::floor(std::max(0.0, (x - plot.left) / std::max(view.barSpacing, 0.0001f) + view.firstBar));
    return std::min(int64_t(at), view.lastVisibleBar);
}

QString ChartStudyLegendRows::valuesText(const studies::StudyOutput& output, int64_t bar, bool paneTitle)
{
    QString joined;
    for (const studies::Subgraph& line : output.subgraphs) {
        // A bar outside the line's values is treated like a non-finite value, and both show as
        // "--".
        const double v = bar >= 0 && bar < int64_t(line.values.size()) ? line.values[size_t(bar)]
                                                                        : std::numeric_limits<double>::quiet_NaN();
        // 12.346 shows as 12.3 in a pane title and as 12.35 in a legend row.
        const QString text = !std::isfinite(v) ? QStringLiteral("--")
                                               : QString::asprintf(paneTitle ? "%.1f" : "%.2f", v);
        // A value that would pass the limit is left out, but the loop goes on, as a shorter one
        // may still fit: after 55 characters an 8-character value is skipped (65), while a "--" is
        // taken (59).
        if (joined.size() + text.size() + 2 > kLegendMaxValuesBytes)
            continue;
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += text;
    }
    return joined;
}

// Leaves nothing to paint or press. `laidOut_` is not reset and keeps the inputs of the last
// layout.
void ChartStudyLegendRows::clear()
{
    shown_ = false;
    readoutBar_ = 0;
    crosshairInPlot_ = false;
    hoverZone_ = false;
    left_ = 0;
    rows_.clear();
    hiddenText_.clear();
    hiddenX_ = 0;
    hiddenBaseline_ = 0;
    rowHits_.clear();
    paneTitleHits_.clear();
    rect_ = QRectF();
}

// Folds together what the painting depends on. Anything new that paint or layout reads has to be
// folded in here as well, or the kept painting would outlive a change of it.
uint64_t ChartStudyLegendRows::paintKey(const ChartStudyList& list, const QList<StudyPaneRect>& panes,
                                        const PaintInputs& in) const
{
    using Keys = ChartFrameKeys;
    uint64_t key = Keys::kSeed;
    // An unhovered row folds 0, so the key changes with the hovered row and also with the number
    // of rows.
    for (const Row& row : rows_)
        key = Keys::fold(key, row.hovered ? row.id : 0);
    key = Keys::fold(key, uint64_t(laidOut_.hiddenPanes));
    key = Keys::fold(key, laidOut_.paneLimitReached ? 1 : 0);
    key = Keys::foldScaled(key, left_, 100);
    // The rows beside the Session Stats box are cut to its left edge.
    key = Keys::foldScaled(key, laidOut_.sessionStatsRect.left(), 100);
    key = Keys::foldScaled(key, laidOut_.sessionStatsRect.top(), 100);
    key = Keys::foldScaled(key, laidOut_.sessionStatsRect.bottom(), 100);
    key = Keys::fold(key, uint64_t(readoutBar_));
    key = Keys::fold(key, crosshairInPlot_ ? 1 : 0);
    key = Keys::fold(key, hoverZone_ ? 1 : 0);
    key = Keys::fold(key, in.themeFingerprint);
    key = Keys::fold(key, uint64_t(in.candleStyle));
    for (const ChartStudyList::Entry& entry : list.entries()) {
        key = Keys::fold(key, entry.id);
        key = Keys::fold(key, entry.visible ? 1 : 0);
        key = Keys::fold(key, uint64_t(int64_t(entry.paneOrder)));
    }
    // These two stand for the legend labels and the study values; the row texts themselves are not
    // folded.
    key = Keys::fold(key, in.studyGeneration);
    key = Keys::fold(key, in.resultsVersion);
    key = Keys::foldScaled(key, laidOut_.plot.top, 100);
    key = Keys::foldScaled(key, laidOut_.plot.left, 100);
    key = Keys::fold(key, uint64_t(in.widgetWidth));
    for (const StudyPaneRect& pane : panes) {
        key = Keys::fold(key, pane.studyId);
        key = Keys::foldScaled(key, pane.top, 100);
    }
    return key;
}

// `in` is taken by value because the readout bar is filled in here. Without a list, studies, bars
// in view or a loaded bar the previous rows are cleared, so no old button stays pressable.
void ChartStudyLegendRows::layoutOver(const ChartStudyList* list, const QList<StudyPaneRect>& panes,
                                      const ReadoutView& view, bool barsInView, Inputs in)
{
    if (list == nullptr || list->entries().empty() || !barsInView || view.lastLoadedBar < 0) {
        clear();
        return;
    }
    in.readoutBar = readoutBarOf(view);
    layout(*list, panes, in);
}

void ChartStudyLegendRows::layout(const ChartStudyList& list, const QList<StudyPaneRect>& panes, const Inputs& in)
{
    clear();
    // Kept for paintKey, which runs without the inputs at hand.
    laidOut_ = in;
    if (list.entries().empty())
        return;
    const ChartPlotGeometry& plot = in.plot;
    shown_ = true;
    readoutBar_ = in.readoutBar;
    const float cx = float(in.crosshairX);
    const float cy = float(in.crosshairY);
    // A negative crosshair coordinate means that there is no pointer over the chart.
    const bool pointer = in.crosshairX >= 0 && in.crosshairY >= 0;
    crosshairInPlot_ = pointer && cx >= plot.left && cx <= plot.left + plot.width && cy >= plot.top
        && cy <= plot.top + plot.height;
    // Only x is tested here, so that the titles of panes below the plot can be hovered too.
    hoverZone_ = pointer && cx >= plot.left && cx <= plot.left + kLegendHoverShare * plot.width;

    left_ = plot.left + 6;
    float firstBaseline = plot.top + (crosshairInPlot_ ? kLegendTopWithDataBox : kLegendTop);
    if (in.trendPanelShown) {
        const QRectF& trendPanel = in.trendPanelRect;
        const float panel = trendPanel.isEmpty() ? kLegendTrendPanelWidth : float(trendPanel.width());
        // The 14 is the left margin of 6 plus the gap of 8. In a plot 600 wide a panel of 206
        // leaves 380, enough for the rows, which then start 220 from the plot's left edge.
        if (plot.width - panel - 14 >= kLegendMinRowsWidth)
            left_ = plot.left + 6 + panel + 8;
        else if (!trendPanel.isEmpty())
            // No room beside the panel: the rows go below it rather than over its titles.
            firstBaseline = std::max(firstBaseline, float(trendPanel.bottom()) + kLegendRowAbove + 4);
    }
    const auto hovered = [&](float top, float bottom) { return hoverZone_ && cy >= top && cy <= bottom; };

    // Rows keep clear of the Session Stats box at the plot's top right.
    const QRectF& stats = in.sessionStatsRect;
    // True when the row's band touches the box vertically. A box without area affects no row.
    const auto legendRowBesideStats = [&stats](float rowBaseline) {
        return stats.left() < stats.right() && stats.top() < stats.bottom()
            && rowBaseline + kLegendRowBelow >= stats.top() && rowBaseline - kLegendRowAbove <= stats.bottom();
    };
    float baseline = firstBaseline;
    for (const ChartStudyList::Entry* entry : list.overlayEntries()) {
        // Rows that would reach below the plot are dropped, along with all that follow.
        if (baseline + kLegendRowBelow > plot.top + plot.height)
            break;
        const quint64 id = entry->id;
        Row row;
        row.id = id;
        row.text = legendRowText(entry->legend, valuesText(entry->output, readoutBar_, false));
        if (legendRowBesideStats(baseline)) {
            const float room = float(stats.left()) - kLegendStatsGap - left_;
            // With rows starting at 220, a box at 300 leaves 72 and the text is shortened to it; a
            // box at 250 leaves 22, so this place is skipped. The study is then not listed, and
            // the next one tries further down.
            if (room < kLegendMinStatsRoom) {
                baseline += kLegendSkippedRowStep;
                continue;
            }
            shortenLegendRow(row.text, room);
        }
        row.x = left_;
        row.baseline = baseline;
        row.width = legendTextWidth(row.text);
        const uint32_t lineColour = entry->output.subgraphs.empty() ? 0 : entry->output.subgraphs.front().color;
        // A study without lines takes the plain text colour; one whose first line has colour 0
        // takes the fallback.
        row.colour = entry->output.subgraphs.empty() ? in.plainColour
            : lineColour != 0                        ? lineColour
                                                     : kLegendFallbackColour;
        row.hovered = hovered(baseline - kLegendRowAbove, baseline + kLegendRowBelow);
        if (row.hovered) {
            const float gear = row.x + row.width + 14;
            // Only a hovered row gets button ranges, which matches paint drawing the icons on
            // hovered rows only.
            rowHits_.append({id, baseline - kLegendRowAbove, baseline + kLegendRowBelow, legendRange(gear),
                                   legendRange(gear + 17), legendRange(gear + 34)});
        }
        // The gamma levels, drawn under the legend, keep clear of its rows' backdrops.
        rect_ |= QRectF(QPointF(row.x - 4, baseline - kLegendRowAbove),
                                   QPointF(row.x + row.width + 4, baseline + kLegendRowBelow));
        rows_.append(row);
        baseline += kLegendRowStep;
    }

    // A pane whose study is not in the list gets no title, but it still counts when deciding which
    // neighbours can move up or down.
    for (qsizetype i = 0; i < panes.size(); ++i) {
        const ChartStudyList::Entry* entry = list.entry(panes[i].studyId);
        if (entry == nullptr)
            continue;
        Row row;
        row.id = entry->id;
        row.paneTitle = true;
        row.text = legendRowText(entry->legend, valuesText(entry->output, readoutBar_, true));
        // Unlike the legend rows, titles ignore the trend panel and start at the plot's left
        // margin.
        row.x = plot.left + 6;
        row.baseline = panes[i].top + 11;
        row.width = legendTextWidth(row.text);
        row.colour = in.plainColour;
        row.hovered = hovered(panes[i].top, panes[i].top + kLegendTitleHeight);
        // A single pane has nowhere to move, so its title shows no chevrons even when hovered.
        row.chevrons = row.hovered && panes.size() > 1;
        row.upActive = i > 0;
        row.downActive = i + 1 < panes.size();
        if (row.chevrons) {
            const float up = row.x + row.width + 14;
            // The chevron of the first or last pane is still drawn, dimmed, but its empty range
            // cannot be pressed.
            const ChartBandRange none{0, -1};
            paneTitleHits_.append({entry->id, panes[i].top, panes[i].top + kLegendTitleHeight,
                                   row.upActive ? legendRange(up) : none,
                                   row.downActive ? legendRange(up + 17) : none});
        }
        rows_.append(row);
    }

    const int hidden = in.hiddenPanes;
    if (hidden > 0) {
        const QString reason = in.paneLimitReached
            ? translate(QStringLiteral("%1 pane maximum")).arg(kLegendPaneMaximum)
            : translate(QStringLiteral("chart too short"));
        hiddenText_ = hiddenStudyPanesText(hidden, reason).toUtf8();
        // Without panes the note sits 8 above the plot's bottom; otherwise it shares the title
        // line of the last pane.
        hiddenBaseline_ = panes.isEmpty() ? plot.top + plot.height - 8 : panes.last().top + 11;
        // Aligned to the right margin, but never starting left of the titles when the text is
        // wider than the plot.
        hiddenX_ =
            std::max(plot.left + 6, plot.left + plot.width - 6 - legendTextWidth(hiddenText_));
    }
}

void ChartStudyLegendRows::paint(QPainter& painter, const ChartTheme& theme) const
{
    const SkFont font = legendFont();
    painter.save();
    for (const Row& row : rows_) {
        const float extra = row.hovered ? (row.paneTitle ? kLegendTitleExtra : kLegendPriceRowExtra) : 0;
        drawLegendBackdrop(painter, row.x, row.baseline, row.width + extra, theme.bgPanel);
        drawSkText(&painter, row.text.constData(), row.x, row.baseline, font, QColor::fromRgba(row.colour));
        if (!row.hovered)
            continue;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        const float y = row.baseline - 3;
        // Same offsets as in layout: 14 past the text for the first button and 17 more for each
        // further one.
        const float first = row.x + row.width + 14;
        if (row.paneTitle) {
            if (!row.chevrons)
                continue;
            const auto chevron = [&](float x, bool up, bool active) {
                painter.setPen(legendPen(active ? withAlpha(theme.fg, 0xC0) : theme.fgDimmed, 1.3));
                // y grows downwards, so the up chevron has its tip at y - 1.9 and its feet at y +
                // 1.6; the down chevron mirrors this.
                const float tip = up ? -1.9f : 1.9f;
                const float foot = up ? 1.6f : -1.6f;
                const QPointF points[] = {{x - 3.5, y + foot}, {x, y + tip}, {x + 3.5, y + foot}};
                painter.drawPolyline(points, 3);
            };
            chevron(first, true, row.upActive);
            chevron(first + 17, false, row.downActive);
            continue;
        }
        // Gear: a ring with four spokes and a hub.
        const uint32_t gearColour = withAlpha(theme.accent, 0xD0);
        painter.setPen(legendPen(gearColour, 1.2));
        painter.drawEllipse(QPointF(first, y), 2.8, 2.8);
        // The spokes run from 3 to 4.8 out from the centre, starting just outside the ring's
        // radius of 2.8.
        for (const QPointF spoke : {QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1)})
            painter.drawLine(QPointF(first, y) + 3 * spoke, QPointF(first, y) + 4.8 * spoke);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(gearColour));
        painter.drawEllipse(QPointF(first, y), 0.9, 0.9);
        // Eye: an oval with its pupil.
        const float eye = first + 17;
        // The hub left a filled brush behind; without this reset the eye's oval would be painted
        // solid and hide its pupil.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(legendPen(0xC0F0F0F0u, 1.2));
        painter.drawEllipse(QPointF(eye, y), 5.0, 3.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xC0F0F0F0u));
        painter.drawEllipse(QPointF(eye, y), 1.3, 1.3);
        // Remove: a cross.
        const float cross = eye + 17;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(legendPen(withAlpha(theme.down, 0xD8), 1.4));
        painter.drawLine(QPointF(cross - 3.5, y - 3.5), QPointF(cross + 3.5, y + 3.5));
        painter.drawLine(QPointF(cross - 3.5, y + 3.5), QPointF(cross + 3.5, y - 3.5));
    }
    if (!hiddenText_.isEmpty()) {
        const float width = legendTextWidth(hiddenText_);
        drawLegendBackdrop(painter, hiddenX_, hiddenBaseline_, width, theme.bgPanel);
        drawSkText(&painter, hiddenText_.constData(), hiddenX_, hiddenBaseline_, font,
                   QColor::fromRgba(theme.fgDimmed));
    }
    painter.restore();
}

// Which button lies under the point, judged by the ranges of the last layout. Legend rows are
// tried before pane titles, and a row whose band matches but whose buttons do not lets the search
// go on.
ChartStudyLegendRows::Press ChartStudyLegendRows::pressAt(const QPointF& point) const
{
    using Ask = Press::Ask;
    const double x = point.x();
    const double y = point.y();
    for (const ChartLegendRowHit& row : rowHits_) {
        if (y < row.top || y > row.bottom)
            continue;
        if (legendInRange(row.gear, x))
            return {Ask::Settings, row.id};
        if (legendInRange(row.eye, x))
            return {Ask::Visibility, row.id};
        if (legendInRange(row.remove, x))
            return {Ask::Remove, row.id};
    }
    for (const ChartPaneTitleHit& title : paneTitleHits_) {
        if (y < title.top || y > title.bottom)
            continue;
        if (title.up.x0 < title.up.x1 && legendInRange(title.up, x))
            return {Ask::PaneUp, title.id};
        if (title.down.x0 < title.down.x1 && legendInRange(title.down, x))
            return {Ask::PaneDown, title.id};
    }
    return {};
}

QString hiddenStudyPanesText(int hidden, const QString& reason)
{
    // translateCount is expected to fill in the count, because arg replaces the lowest place
    // marker left: with %1 still open, the reason would land there instead of in %2.
    return translateCount(QStringLiteral("+%1 study not shown - %2"), QStringLiteral("+%1 study panes not shown - %2"),
                          hidden)
        .arg(reason);
}

// True means that a button took the press. Settings, removal and pane moves are left to the
// callbacks; only the visibility flag is changed here.
bool ChartStudyLegendRows::press(const QPointF& point, const QPoint& global, ChartStudyList* list,
                                 const Actions& actions) const
{
    const Press press = pressAt(point);
    switch (press.ask) {
    case Press::Ask::Nothing:
        return false;
    case Press::Ask::Settings:
        actions.settings(press.id, global);
        return true;
    case Press::Ask::Visibility:
        // If the list or the entry has gone since the layout, nothing is flipped, yet the callback
        // still runs and the press counts as taken.
        if (ChartStudyList::Entry* entry = list ? list->entry(press.id) : nullptr)
            entry->visible = !entry->visible;
        actions.visibilityFlipped();
        return true;
    case Press::Ask::Remove:
        actions.remove(press.id);
        return true;
    case Press::Ask::PaneUp:
        // -1 moves the pane one place up, +1 one place down.
        actions.movePane(press.id, -1);
        return true;
    case Press::Ask::PaneDown:
        actions.movePane(press.id, +1);
        return true;
    }
    // Every listed case returns, so this is reached only with a value outside the enum.
    return false;
}

} // namespace veltrane
