// The study legend: one row per price-pane study at the plot's top left and a title on
// each study pane, with the values of the bar under the crosshair (or of the last bar).
// A hovered row offers its buttons, whose places the press handler reads back.
#include "charts/ChartCanvasV3.h"
#include "ui/Utf8Cut.h"

#include "studies/ChartStudyList.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace veltrane {

namespace {

constexpr float kLegendFontSize = 10.0f;
constexpr float kLegendRowStep = 13.0f;
constexpr float kLegendTopWithDataBox = 116.0f;
constexpr float kLegendTop = 14.0f;
constexpr float kLegendHoverShare = 0.6f;
constexpr float kLegendRowAbove = 11.0f;
constexpr float kLegendRowBelow = 4.0f;
constexpr float kLegendPriceRowExtra = 54.0f;
constexpr float kLegendTitleExtra = 38.0f;
constexpr float kLegendTitleHeight = 15.0f;
constexpr float kLegendButtonReach = 8.0f;
constexpr float kLegendTrendPanelWidth = 206.0f;
constexpr float kLegendMinRowsWidth = 160.0f;
constexpr int kLegendMaxValuesBytes = 64;
constexpr int kLegendMaxRowBytes = 95;
constexpr float kLegendStatsGap = 8.0f;
constexpr float kLegendMinStatsRoom = 24.0f;
constexpr float kLegendSkippedRowStep = 15.0f;
constexpr int kLegendPaneMaximum = 6;
// The colour a line without one is drawn in.
constexpr uint32_t kLegendFallbackColour = 0xff42a5f5;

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
    return cutToWholeUtf8(QByteArray::fromStdString(label) + "  " + values.toUtf8(), 95);
}

// Cuts whole characters from the end while the text is wider than room (down to one),
// then marks the cut with an ellipsis when it still fits the row's bytes.
void shortenLegendRow(QByteArray& text, float room)
{
    bool cut = false;
    while (text.size() > 1 && legendTextWidth(text) > room) {
        text.truncate(wholeUtf8Length(text, text.size() - 1));
        cut = true;
    }
    if (cut && text.size() + 3 <= kLegendMaxRowBytes)
        text += "\xe2\x80\xa6";
}

ChartCanvasV3::BandRange legendRange(float centre)
{
    return {centre - kLegendButtonReach, centre + kLegendButtonReach};
}

bool legendInRange(const ChartCanvasV3::BandRange& range, double x)
{
    return range.x0 <= x && x <= range.x1;
}

QPen legendPen(uint32_t argb, qreal width)
{
    QPen pen(QColor::fromRgba(argb), width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

} // namespace

struct ChartCanvasV3::LegendLayout {
    struct Row {
        quint64 id = 0;
        QByteArray text;
        float x = 0;
        float baseline = 0;
        float width = 0;
        uint32_t colour = 0;
        bool hovered = false;
        bool paneTitle = false;
        bool upActive = false;
        bool downActive = false;
        bool chevrons = false;
    };
    bool shown = false;
    int64_t readoutBar = 0;
    bool crosshairInPlot = false;
    bool hoverZone = false;
    float left = 0;
    QList<Row> rows;
    QByteArray hiddenText;
    float hiddenX = 0;
    float hiddenBaseline = 0;
};

QString ChartCanvasV3::legendValuesText(const studies::StudyOutput& output, int64_t bar, bool paneTitle)
{
    QString joined;
    for (const studies::Subgraph& line : output.subgraphs) {
        const double v = bar >= 0 && bar < int64_t(line.values.size()) ? line.values[size_t(bar)]
                                                                        : std::numeric_limits<double>::quiet_NaN();
        const QString text = !std::isfinite(v) ? QStringLiteral("--")
                                               : QString::asprintf(paneTitle ? "%.1f" : "%.2f", v);
        if (joined.size() + text.size() + 2 > kLegendMaxValuesBytes)
            continue;
        if (!joined.isEmpty())
            joined += QLatin1Char(' ');
        joined += text;
    }
    return joined;
}

bool ChartCanvasV3::trendPanelShown()
{
    if (!studyList_ || trendPanelHiddenRead())
        return false;
    const auto& entries = studyList_->entries();
    return std::any_of(entries.begin(), entries.end(), [](const ChartStudyList::Entry& entry) {
        return entry.visible && entry.study && entry.study->typeId() == "trendarchitect";
    });
}

void ChartCanvasV3::drawLegendBackdrop(QPainter& painter, float x, float baseline, float textWidth)
{
    painter.fillRect(QRectF(QPointF(x - 4, baseline - kLegendRowAbove), QPointF(x + textWidth + 4, baseline + 4)),
                     QColor::fromRgba(withAlpha(look_.theme.bgPanel, 0xE6)));
}

int64_t ChartCanvasV3::legendReadoutBar() const
{
    const int64_t last = loadedBars() - 1;
    const float x = float(hover_.crosshairX);
    const float y = float(hover_.crosshairY);
    if (hover_.crosshairX < 0 || x < plot_.left || x > plot_.left + plot_.width || y < 0 || y >= float(height()))
        return last;
    const double fractionalFirst = double(frame_.firstVisibleBar) + view_.fraction;
    const double at =
        std::floor(std::max(0.0, (x - plot_.left) / std::max(frame_.barSpacingPx, 0.0001f) + fractionalFirst));
    const int64_t lastVisible = int64_t(frame_.firstVisibleBar) + frame_.visibleBarCount - 1;
    return std::min(int64_t(at), lastVisible);
}

void ChartCanvasV3::layoutStudyLegend(LegendLayout& layout)
{
    legend_.rowHits.clear();
    legend_.paneTitleHits.clear();
    legend_.rect = QRectF();
    if (!studyList_ || studyList_->entries().empty() || frame_.visibleBarCount <= 0 || loadedBars() <= 0)
        return;
    layout.shown = true;
    layout.readoutBar = legendReadoutBar();
    const float cx = float(hover_.crosshairX);
    const float cy = float(hover_.crosshairY);
    const bool pointer = hover_.crosshairX >= 0 && hover_.crosshairY >= 0;
    layout.crosshairInPlot = pointer && cx >= plot_.left && cx <= plot_.left + plot_.width && cy >= plot_.top
        && cy <= plot_.top + plot_.height;
    layout.hoverZone = pointer && cx >= plot_.left && cx <= plot_.left + kLegendHoverShare * plot_.width;

    layout.left = plot_.left + 6;
    float firstBaseline = plot_.top + (layout.crosshairInPlot ? kLegendTopWithDataBox : kLegendTop);
    if (trendPanelShown()) {
        const float panel = trendPanel_.rect.isEmpty() ? kLegendTrendPanelWidth : float(trendPanel_.rect.width());
        if (plot_.width - panel - 14 >= kLegendMinRowsWidth)
            layout.left = plot_.left + 6 + panel + 8;
        else if (!trendPanel_.rect.isEmpty())
            // No room beside the panel: the rows go below it rather than over its titles.
            firstBaseline = std::max(firstBaseline, float(trendPanel_.rect.bottom()) + kLegendRowAbove + 4);
    }
    const auto hovered = [&](float top, float bottom) { return layout.hoverZone && cy >= top && cy <= bottom; };

    // Rows keep clear of the Session Stats box at the plot's top right.
    const QRectF& stats = sessionStatsRect;
    const auto legendRowBesideStats = [&stats](float rowBaseline) {
        return stats.left() < stats.right() && stats.top() < stats.bottom()
            && rowBaseline + kLegendRowBelow >= stats.top() && rowBaseline - kLegendRowAbove <= stats.bottom();
    };
    float baseline = firstBaseline;
    for (const ChartStudyList::Entry* entry : studyList_->overlayEntries()) {
        if (baseline + kLegendRowBelow > plot_.top + plot_.height)
            break;
        const quint64 id = entry->id;
        LegendLayout::Row row;
        row.id = id;
        row.text = legendRowText(entry->legend, legendValuesText(entry->output, layout.readoutBar, false));
        if (legendRowBesideStats(baseline)) {
            const float room = float(sessionStatsRect.left()) - kLegendStatsGap - layout.left;
            if (room < kLegendMinStatsRoom) {
                baseline += kLegendSkippedRowStep;
                continue;
            }
            shortenLegendRow(row.text, room);
        }
        row.x = layout.left;
        row.baseline = baseline;
        row.width = legendTextWidth(row.text);
        const uint32_t lineColour = entry->output.subgraphs.empty() ? 0 : entry->output.subgraphs.front().color;
        row.colour = entry->output.subgraphs.empty() ? look_.theme.fgSecondary
            : lineColour != 0                        ? lineColour
                                                     : kLegendFallbackColour;
        row.hovered = hovered(baseline - kLegendRowAbove, baseline + kLegendRowBelow);
        if (row.hovered) {
            const float gear = row.x + row.width + 14;
            legend_.rowHits.append({id, baseline - kLegendRowAbove, baseline + kLegendRowBelow, legendRange(gear),
                                   legendRange(gear + 17), legendRange(gear + 34)});
        }
        // The gamma levels, drawn under the legend, keep clear of its rows' backdrops.
        legend_.rect |= QRectF(QPointF(row.x - 4, baseline - kLegendRowAbove),
                                   QPointF(row.x + row.width + 4, baseline + kLegendRowBelow));
        layout.rows.append(row);
        baseline += kLegendRowStep;
    }

    const QList<StudyPaneRect>& panes = frame_.studyPanes.rects;
    for (qsizetype i = 0; i < panes.size(); ++i) {
        const ChartStudyList::Entry* entry = studyList_->entry(panes[i].studyId);
        if (entry == nullptr)
            continue;
        LegendLayout::Row row;
        row.id = entry->id;
        row.paneTitle = true;
        row.text = legendRowText(entry->legend, legendValuesText(entry->output, layout.readoutBar, true));
        row.x = plot_.left + 6;
        row.baseline = panes[i].top + 11;
        row.width = legendTextWidth(row.text);
        row.colour = look_.theme.fgSecondary;
        row.hovered = hovered(panes[i].top, panes[i].top + kLegendTitleHeight);
        row.chevrons = row.hovered && panes.size() > 1;
        row.upActive = i > 0;
        row.downActive = i + 1 < panes.size();
        if (row.chevrons) {
            const float up = row.x + row.width + 14;
            const BandRange none{0, -1};
            legend_.paneTitleHits.append({entry->id, panes[i].top, panes[i].top + kLegendTitleHeight,
                                   row.upActive ? legendRange(up) : none,
                                   row.downActive ? legendRange(up + 17) : none});
        }
        layout.rows.append(row);
    }

    const int hidden = frame_.studyPanes.hiddenCount;
    if (hidden > 0) {
        const QString reason = frame_.studyPanes.limitReached
            ? translate(QStringLiteral("%1 pane maximum")).arg(kLegendPaneMaximum)
            : translate(QStringLiteral("chart too short"));
        layout.hiddenText = hiddenStudyPanesText(hidden, reason).toUtf8();
        layout.hiddenBaseline = panes.isEmpty() ? plot_.top + plot_.height - 8 : panes.last().top + 11;
        layout.hiddenX =
            std::max(plot_.left + 6, plot_.left + plot_.width - 6 - legendTextWidth(layout.hiddenText));
    }
}

uint64_t ChartCanvasV3::studyLegendKey(const LegendLayout& layout) const
{
    uint64_t key = kKeySeed;
    for (const LegendLayout::Row& row : layout.rows)
        key = foldKey(key, row.hovered ? row.id : 0);
    key = foldKey(key, uint64_t(frame_.studyPanes.hiddenCount));
    key = foldKey(key, frame_.studyPanes.limitReached ? 1 : 0);
    key = foldScaled(key, layout.left, 100);
    // The rows beside the Session Stats box are cut to its left edge.
    key = foldScaled(key, sessionStatsRect.left(), 100);
    key = foldScaled(key, sessionStatsRect.top(), 100);
    key = foldScaled(key, sessionStatsRect.bottom(), 100);
    key = foldKey(key, uint64_t(layout.readoutBar));
    key = foldKey(key, layout.crosshairInPlot ? 1 : 0);
    key = foldKey(key, layout.hoverZone ? 1 : 0);
    key = foldKey(key, look_.fingerprint);
    key = foldKey(key, uint64_t(seriesStyle_.candleStyle));
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        key = foldKey(key, entry.id);
        key = foldKey(key, entry.visible ? 1 : 0);
        key = foldKey(key, uint64_t(int64_t(entry.paneOrder)));
    }
    key = foldKey(key, studyBuild_.generation);
    key = foldKey(key, studyBuild_.resultsVersion);
    key = foldScaled(key, plot_.top, 100);
    key = foldScaled(key, plot_.left, 100);
    key = foldKey(key, uint64_t(width()));
    for (const StudyPaneRect& pane : frame_.studyPanes.rects) {
        key = foldKey(key, pane.studyId);
        key = foldScaled(key, pane.top, 100);
    }
    return key;
}

void ChartCanvasV3::drawStudyLegend(QPainter& painter)
{
    LegendLayout layout;
    layoutStudyLegend(layout);
    if (!layout.shown)
        return;
    if (panDragging || motion_.kineticActive || motion_.spacingAnimActive) {
        legend_.legendKey = uint64_t(-1);
        paintStudyLegend(painter, layout);
        return;
    }
    drawCachedPaint(painter, studyLegendKey(layout), legend_.legendKey, legend_.legendPicture, legend_.legendImage,
                    [this, &layout](QPainter& p) { paintStudyLegend(p, layout); });
}

void ChartCanvasV3::paintStudyLegend(QPainter& painter, const LegendLayout& layout)
{
    const SkFont font = legendFont();
    painter.save();
    for (const LegendLayout::Row& row : layout.rows) {
        const float extra = row.hovered ? (row.paneTitle ? kLegendTitleExtra : kLegendPriceRowExtra) : 0;
        drawLegendBackdrop(painter, row.x, row.baseline, row.width + extra);
        drawSkText(&painter, row.text.constData(), row.x, row.baseline, font, QColor::fromRgba(row.colour));
        if (!row.hovered)
            continue;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        const float y = row.baseline - 3;
        const float first = row.x + row.width + 14;
        if (row.paneTitle) {
            if (!row.chevrons)
                continue;
            const auto chevron = [&](float x, bool up, bool active) {
                painter.setPen(legendPen(active ? withAlpha(look_.theme.fg, 0xC0) : look_.theme.fgDimmed, 1.3));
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
        const uint32_t gearColour = withAlpha(look_.theme.accent, 0xD0);
        painter.setPen(legendPen(gearColour, 1.2));
        painter.drawEllipse(QPointF(first, y), 2.8, 2.8);
        for (const QPointF spoke : {QPointF(1, 0), QPointF(0, 1), QPointF(-1, 0), QPointF(0, -1)})
            painter.drawLine(QPointF(first, y) + 3 * spoke, QPointF(first, y) + 4.8 * spoke);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(gearColour));
        painter.drawEllipse(QPointF(first, y), 0.9, 0.9);
        // Eye: an oval with its pupil.
        const float eye = first + 17;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(legendPen(0xC0F0F0F0u, 1.2));
        painter.drawEllipse(QPointF(eye, y), 5.0, 3.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xC0F0F0F0u));
        painter.drawEllipse(QPointF(eye, y), 1.3, 1.3);
        // Remove: a cross.
        const float cross = eye + 17;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(legendPen(withAlpha(look_.theme.down, 0xD8), 1.4));
        painter.drawLine(QPointF(cross - 3.5, y - 3.5), QPointF(cross + 3.5, y + 3.5));
        painter.drawLine(QPointF(cross - 3.5, y + 3.5), QPointF(cross + 3.5, y - 3.5));
    }
    if (!layout.hiddenText.isEmpty()) {
        const float width = legendTextWidth(layout.hiddenText);
        drawLegendBackdrop(painter, layout.hiddenX, layout.hiddenBaseline, width);
        drawSkText(&painter, layout.hiddenText.constData(), layout.hiddenX, layout.hiddenBaseline, font,
                   QColor::fromRgba(look_.theme.fgDimmed));
    }
    painter.restore();
}

bool ChartCanvasV3::pressStudyLegend(const QPointF& position, const QPoint& globalPosition)
{
    const double x = position.x();
    const double y = position.y();
    for (const LegendRowHit& row : legend_.rowHits) {
        if (y < row.top || y > row.bottom)
            continue;
        if (legendInRange(row.gear, x)) {
            emit studyConfigRequested(row.id, globalPosition);
            return true;
        }
        if (legendInRange(row.eye, x)) {
            if (ChartStudyList::Entry* entry = studyList_ ? studyList_->entry(row.id) : nullptr)
                entry->visible = !entry->visible;
            invalidateLayers();
            update();
            return true;
        }
        if (legendInRange(row.remove, x)) {
            removeStudy(row.id);
            update();
            return true;
        }
    }
    for (const PaneTitleHit& title : legend_.paneTitleHits) {
        if (y < title.top || y > title.bottom)
            continue;
        if (title.up.x0 < title.up.x1 && legendInRange(title.up, x)) {
            moveStudyPane(title.id, -1);
            return true;
        }
        if (title.down.x0 < title.down.x1 && legendInRange(title.down, x)) {
            moveStudyPane(title.id, +1);
            return true;
        }
    }
    return false;
}

QString hiddenStudyPanesText(int hidden, const QString& reason)
{
    return translateCount(QStringLiteral("+%1 study not shown - %2"), QStringLiteral("+%1 study panes not shown - %2"),
                          hidden)
        .arg(reason);
}

} // namespace veltrane
