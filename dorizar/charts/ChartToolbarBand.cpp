/*
 * Paints a row of chips and buttons across the top of the chart and records the x range of each as
 * it is drawn. Hit tests, presses and the overflow menu read those ranges back, so they answer for
 * the last paint. The painting helpers share a cursor that each moves right past what it drew,
 * which makes their call order the layout order. Tools that do not fit are left to the menu,
 * starting at the index the paint stored.
 */
#include "charts/ChartToolbarBand.h"

#include "charts/ChartPaint.h"
#include "services/Logger.h"
#include "ui/AliasedOutline.h"
#include "ui/ArgbColor.h"
#include "ui/ChartTheme.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include <QMenu>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kBandTop = 24.0f;
constexpr float kBandBottom = 46.0f;
// The size of the fixed arrays in paintSegments, which draws no more chips than this in one group.
constexpr int kBandMaxSegments = 16;
// A press this far right of the last chip still belongs to the band; past it the band is
// plot to grab.
constexpr float kBandSwallowPx = 8.0f;
constexpr uint32_t kBandActiveButtonText = 0xFF100C00u;
constexpr std::array<const char*, ChartToolbarBand::kTimeframeChips> kBandTimeframeChipIds = {"VOL", "1m", "5m",
                                                                                            "15m", "1h", "1D"};
// Parallel to the labels below. The numbers skip 8, so a chip's index is not its tool: chip 8,
// "RR", selects tool 9.
constexpr std::array<int, ChartToolbarBand::kToolChips> kBandToolChipTools = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14};
constexpr const char* kBandToolChipLabels[] = {"SEL",  "H",  "ZONE", "TREND", "FIB",  "RECT", "AVWAP",
                                               "MEAS", "RR", "VPVR", "GANN",  "CHAN", "FORK", "TEXT"};

SkFont bandFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 9;
    return font;
}

float bandTextWidth(const SkFont& font, const QByteArray& utf8)
{
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
}

void bandText(QPainter& painter, const QByteArray& utf8, float x, float baseline, const SkFont& font, uint32_t argb)
{
    drawSkText(&painter, utf8.constData(), x, baseline, font, QColor::fromRgba(argb));
}

// A range of -1 to -1 marks something not drawn. Both ends count as inside, so on an edge shared
// by two chips the one tested first wins.
bool bandInRange(const ChartBandRange& range, double x)
{
    if (range.x0 == -1 && range.x1 == -1)
        return false;
    return x >= range.x0 && x <= range.x1;
}

} // namespace

const std::array<const char*, ChartToolbarBand::kTimeframeChips>& ChartToolbarBand::timeframeChipIds()
{
    return kBandTimeframeChipIds;
}

const std::array<int, ChartToolbarBand::kToolChips>& ChartToolbarBand::toolChipTools()
{
    return kBandToolChipTools;
}

const char* ChartToolbarBand::toolChipLabel(int chip)
{
    return chip >= 0 && chip < kToolChips ? kBandToolChipLabels[chip] : "";
}

QString ChartToolbarBand::studiesLabel(int studies)
{
    return studies >= 1 ? translate(QStringLiteral("STUDIES %1")).arg(studies) : translate(QStringLiteral("+ STUDY"));
}

// A negative top makes every hit test miss, and an overflow index of kToolChips means no tool is
// left for the menu.
void ChartToolbarBand::clear()
{
    top_ = -1;
    bottom_ = -1;
    chartTypeChips_.fill(ChartBandRange{});
    timeframeChips_.fill(ChartBandRange{});
    studiesButton_ = ChartBandRange{};
    toolChips_.fill(ChartBandRange{});
    toolOverflowButton_ = ChartBandRange{};
    firstOverflowTool_ = kToolChips;
}

void ChartToolbarBand::paint(QPainter& painter, const ChartTheme& theme, float width, float height,
                             const ChartBandContent& content)
{
    // Comes before the size check, so a chart that has become too small keeps no clickable ranges
    // from an earlier paint.
    clear();
    if (height < float(kMinHeight) || width < float(kMinWidth))
        return;
    top_ = kBandTop;
    bottom_ = kBandBottom;
    painter.fillRect(QRectF(QPointF(0, kBandTop), QPointF(width, kBandBottom)), QColor::fromRgba(theme.bgPanel));
    QPen rule(QColor::fromRgba(theme.borderStrong), 1.0);
    rule.setCosmetic(true);
    rule.setCapStyle(Qt::FlatCap);
    // The half pixel puts the line on the centre of a pixel row, at y = 46.5, so it covers one row
    // instead of straddling two.
    const qreal row = std::round(kBandBottom) + 0.5;
    drawAxisLine(painter, QPointF(0, row), QPointF(width, row), rule);
    cursor_ = 8;

    const QString types[kChartTypeChips] = {translate(QStringLiteral("CANDLE")), translate(QStringLiteral("LINE")),
                                            translate(QStringLiteral("AREA")), translate(QStringLiteral("BASE"))};
    paintSegments(painter, theme, types, kChartTypeChips, content.chartType, chartTypeChips_.data());
    // Film mode has the chart-type chips alone; the other ranges stay cleared.
    if (content.film)
        return;

    QString timeframes[kTimeframeChips];
    // Stays -1, with no chip lit, when the current timeframe has no chip.
    int selectedTimeframe = -1;
    for (int i = 0; i < kTimeframeChips; ++i) {
        timeframes[i] = QLatin1String(kBandTimeframeChipIds[std::size_t(i)]);
        if (selectedTimeframe < 0 && timeframes[i] == content.timeframe)
            selectedTimeframe = i;
    }
    paintSegments(painter, theme, timeframes, kTimeframeChips, selectedTimeframe, timeframeChips_.data());
    // Added to the 12 px paintSegments leaves behind it, making a 24 px gap before the studies
    // button.
    cursor_ += 12;
    paintTools(painter, theme, width, content);
}

// Tries the full row first. Failing that, it keeps the studies button if the overflow button fits
// beside it, then as many leading tool chips as there is room for, and ends with the overflow
// button.
void ChartToolbarBand::paintTools(QPainter& painter, const ChartTheme& theme, float width,
                                  const ChartBandContent& content)
{
    const QString button = studiesLabel(content.studies);
    const bool studiesOn = content.studies >= 1;
    QString tools[kToolChips];
    int selectedTool = -1;
    for (int i = 0; i < kToolChips; ++i) {
        tools[i] = QLatin1String(kBandToolChipLabels[i]);
        if (kBandToolChipTools[std::size_t(i)] == content.tool)
            selectedTool = i;
    }
    // What does not fit before the band's right edge goes into the "»" menu, the studies
    // button last of all: nothing is drawn cut by the edge.
    const SkFont font = bandFont();
    const float edge = width - 4;
    // The 14 here and the 16 below repeat the padding of paintButton and paintSegments. They must
    // change together, or the fit would be judged on widths other than those drawn.
    const float studiesWidth = bandTextWidth(font, button.toUtf8()) + 14;
    float toolsWidth = 0;
    for (const QString& tool : tools)
        toolsWidth += bandTextWidth(font, tool.toUtf8()) + 16;
    // The 5 is the gap paintButton leaves after itself and the 12 is the one added before the
    // tools.
    if (cursor_ + studiesWidth + 5 + 12 + toolsWidth <= edge) {
        paintButton(painter, theme, button, studiesOn, studiesButton_);
        cursor_ += 12;
        paintSegments(painter, theme, tools, kToolChips, selectedTool, toolChips_.data());
        return;
    }
    const QString more = QStringLiteral("\u00bb");
    const float moreWidth = bandTextWidth(font, more.toUtf8()) + 14;
    if (cursor_ + studiesWidth + 5 + moreWidth <= edge)
        paintButton(painter, theme, button, studiesOn, studiesButton_);
    // The chips and the gap before them, then the button 12 px after the last chip.
    const float room = edge - moreWidth - 12;
    float used = cursor_ + 12;
    int fitting = 0;
    // A positive right edge shows that the studies button was drawn just above, as paint cleared
    // its range first. Without it no tool chip is tried either, so all of them go to the menu.
    if (studiesButton_.x1 > 0) {
        for (; fitting < kToolChips; ++fitting) {
            // With room up to 400, a start at 300 and chips 34, 22, 40 and 46 wide, the sums are
            // 334, 356, 396 and 442, so three chips fit.
            used += bandTextWidth(font, tools[fitting].toUtf8()) + 16;
            if (used > room)
                break;
        }
    }
    if (fitting > 0) {
        cursor_ += 12;
        paintSegments(painter, theme, tools, fitting, selectedTool < fitting ? selectedTool : -1, toolChips_.data());
    }
    firstOverflowTool_ = fitting;
    // Lit when the current tool is hidden in the menu; a selectedTool of -1 never lights it. If
    // even this button does not fit, its range stays cleared and no menu can open.
    if (cursor_ + moreWidth <= edge)
        paintButton(painter, theme, more, selectedTool >= fitting, toolOverflowButton_);
}

// Measures all labels before drawing, because the outline around the group needs the total width.
// `out` must have room for `count` ranges, and a `selected` of -1 lights none.
void ChartToolbarBand::paintSegments(QPainter& painter, const ChartTheme& theme, const QString* labels, int count,
                                     int selected, ChartBandRange* out)
{
    count = std::clamp(count, 0, kBandMaxSegments);
    const SkFont font = bandFont();
    const float t = top_;
    const float x = cursor_;
    std::array<QByteArray, kBandMaxSegments> texts;
    std::array<float, kBandMaxSegments> widths{};
    float total = 0;
    for (int i = 0; i < count; ++i) {
        texts[std::size_t(i)] = labels[i].toUtf8();
        widths[std::size_t(i)] = bandTextWidth(font, texts[std::size_t(i)]) + 16;
        total += widths[std::size_t(i)];
    }
    drawAliasedOutline(painter, QRectF(QPointF(x, t + 3), QPointF(x + total, t + 19)),
                       QColor::fromRgba(withAlpha(theme.accent, 0x40)));
    float left = x;
    for (int i = 0; i < count; ++i) {
        const float right = left + widths[std::size_t(i)];
        const bool on = i == selected;
        if (on) {
            painter.fillRect(QRectF(QPointF(left + 1, t + 4), QPointF(right - 1, t + 18)),
                             QColor::fromRgba(withAlpha(theme.accent, 0x22)));
            QPen underline(QColor::fromRgba(theme.accent), 2.0);
            underline.setCapStyle(Qt::FlatCap);
            painter.setPen(underline);
            painter.drawLine(QPointF(left + 4, t + 17.5), QPointF(right - 4, t + 17.5));
        }
        if (i > 0) {
            QPen separator(QColor::fromRgba(withAlpha(theme.accent, 0x28)), 1.0);
            separator.setCosmetic(true);
            painter.setPen(separator);
            painter.drawLine(QPointF(left, t + 4), QPointF(left, t + 18));
        }
        bandText(painter, texts[std::size_t(i)], left + 8, t + 15, font, on ? theme.accent : theme.fgMuted);
        // Neighbouring chips share an edge, so no x within the group falls between two of them.
        out[i] = {left, right};
        left = right;
    }
    cursor_ = x + total + 12;
}

// The recorded range includes the 7 px of padding on each side: a 40 px label at cursor 100 takes
// 100..154 and leaves the cursor at 159.
void ChartToolbarBand::paintButton(QPainter& painter, const ChartTheme& theme, const QString& label, bool active,
                                   ChartBandRange& out)
{
    const SkFont font = bandFont();
    const QByteArray text = label.toUtf8();
    const float t = top_;
    const float x = cursor_;
    const float w = bandTextWidth(font, text) + 14;
    const QRectF box(QPointF(x, t + 3), QPointF(x + w, t + 19));
    if (active) {
        painter.fillRect(box, QColor::fromRgba(theme.accent));
    } else {
        painter.fillRect(box, QColor::fromRgba(withAlpha(theme.accent, 0x1E)));
        drawAliasedOutline(painter, box, QColor::fromRgba(withAlpha(theme.accent, 0x55)));
    }
    bandText(painter, text, x + 7, t + 15, font, active ? kBandActiveButtonText : theme.fgMuted);
    out = {x, x + w};
    cursor_ += w + 5;
}

// Returns None for a press the chart may use itself, and Gap for one the band takes without acting
// on it.
ChartBandHit ChartToolbarBand::hitAt(const QPointF& pos, bool film) const
{
    // The top is negative when the last paint drew no band, so nothing can be hit then.
    if (top_ < 0 || pos.y() < top_ || pos.y() > bottom_)
        return {};
    const double x = pos.x();
    for (int i = 0; i < kChartTypeChips; ++i)
        if (bandInRange(chartTypeChips_[std::size_t(i)], x))
            return {ChartBandHit::Kind::ChartType, i};
    if (!film) {
        for (int i = 0; i < kTimeframeChips; ++i)
            if (bandInRange(timeframeChips_[std::size_t(i)], x))
                return {ChartBandHit::Kind::Timeframe, i};
    }
    if (bandInRange(studiesButton_, x))
        return {ChartBandHit::Kind::Studies, -1};
    for (int i = 0; i < kToolChips; ++i) {
        const ChartBandRange& chip = toolChips_[std::size_t(i)];
        if (chip.x1 > chip.x0 && bandInRange(chip, x))
            return {ChartBandHit::Kind::Tool, i};
    }
    if (bandInRange(toolOverflowButton_, x))
        return {ChartBandHit::Kind::Overflow, -1};
    // Gaps between chips never start a pan; the empty band right of them does.
    float last = -1;
    for (const ChartBandRange& chip : chartTypeChips_)
        last = std::max(last, chip.x1);
    for (const ChartBandRange& chip : timeframeChips_)
        last = std::max(last, chip.x1);
    last = std::max(last, studiesButton_.x1);
    last = std::max(last, toolOverflowButton_.x1);
    for (const ChartBandRange& chip : toolChips_)
        last = std::max(last, chip.x1);
    // With the last chip ending at 600, a press at 608 is still a gap and one at 609 is not. A
    // press left of the first chip is a gap as well.
    if (x > last + kBandSwallowPx)
        return {};
    return {ChartBandHit::Kind::Gap, -1};
}

// Calls the one action that matches the hit and returns true when the band has used the press,
// which includes a gap where no action runs.
bool ChartToolbarBand::press(const QPointF& pos, bool film, const Actions& actions) const
{
    const ChartBandHit hit = hitAt(pos, film);
    switch (hit.kind) {
    case ChartBandHit::Kind::None:
        return false;
    case ChartBandHit::Kind::Gap:
        logFormat(LogLevel::Debug, "chartv3 press: toolbar band consume (x={})", pos.x());
        return true;
    case ChartBandHit::Kind::ChartType:
        actions.chartType(hit.index);
        return true;
    case ChartBandHit::Kind::Timeframe:
        actions.timeframe(QString::fromLatin1(timeframeChipIds()[std::size_t(hit.index)]));
        return true;
    case ChartBandHit::Kind::Studies:
        // The menu is placed at the button's left edge and the band's bottom, in the coordinates
        // the band was painted in.
        actions.studiesMenu(QPoint(int(studiesButton_.x0), int(bottom_)));
        return true;
    case ChartBandHit::Kind::Tool:
        actions.tool(toolChipTools()[std::size_t(hit.index)]);
        return true;
    case ChartBandHit::Kind::Overflow:
        actions.overflowMenu(QPoint(int(toolOverflowButton_.x0), int(bottom_)));
        return true;
    }
    return false;
}

// `at` is a screen position, as QMenu::popup takes global coordinates, and the studies entry
// passes the same point on.
QMenu* ChartToolbarBand::openOverflowMenu(QWidget* parent, QPoint at, int studies, int currentTool,
                                          const std::function<void(QPoint at)>& studiesMenu,
                                          const std::function<void(int tool)>& tool) const
{
    // The last paint drew no overflow button, so there is nothing to open.
    if (toolOverflowButton_.x1 <= toolOverflowButton_.x0)
        return nullptr;
    auto* menu = new QMenu(parent);
    // The menu deletes itself once closed, so the returned pointer must not be deleted by the
    // caller or used after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("chartToolOverflowMenu"));
    // Offered here only when the studies button itself did not fit in the band.
    if (studiesButton_.x1 <= studiesButton_.x0) {
        QAction* action = menu->addAction(studiesLabel(studies));
        // The callbacks are captured by value because popup returns at once and the action fires
        // after this method has ended, when its reference parameters may be gone.
        QObject::connect(action, &QAction::triggered, menu, [studiesMenu, at] { studiesMenu(at); });
        menu->addSeparator();
    }
    // Starts at the first chip the paint left out, so no tool appears in both the band and the
    // menu.
    for (int i = firstOverflowTool_; i < kToolChips; ++i) {
        const int chipTool = toolChipTools()[std::size_t(i)];
        QAction* action = menu->addAction(QLatin1String(toolChipLabel(i)));
        action->setCheckable(true);
        action->setChecked(chipTool == currentTool);
        QObject::connect(action, &QAction::triggered, menu, [tool, chipTool] { tool(chipTool); });
    }
    menu->popup(at);
    return menu;
}

} // namespace veltrane
