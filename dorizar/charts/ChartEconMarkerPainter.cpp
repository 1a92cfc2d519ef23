/*
 * Draws economic releases along the bottom of a chart plot and counts down to the next high-impact
 * one. paint turns event times into x positions through the frame, draws the markers that fit and
 * remembers the one under the pointer; the card and then the countdown pill go on top once the
 * loop is done. The clock given at construction stays fixed, so the choice of the next release and
 * the seconds shown agree. Box widths and right alignment come from text measured in the font it
 * is drawn in.
 */
#include "charts/ChartEconMarkerPainter.h"

#include "charts/ChartPaint.h"
#include "settings/DisplayZone.h"
#include "ui/ArgbColor.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"
#include "ui/Utf8Cut.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr int64_t kEconCountdownWindowMs = 1'800'000;
constexpr float kEconFontSize = 9.0f;
constexpr int kEconHighAlpha = 0xE0;
constexpr int kEconPlainAlpha = 0xA0;
constexpr int kEconPanelAlpha = 0xE6;
constexpr int kEconLabelAlpha = 0xE6;
constexpr float kEconCardHeight = 62.0f;
constexpr float kEconCardPadding = 7.0f;
// snprintf buffers of the title line and the countdown text, NUL included.
constexpr int kEconTitleBuffer = 96;
constexpr int kEconCountdownBuffer = 48;
constexpr int kEconLabelChars = 10;
constexpr char kEconMissingValue[] = "\u2014";

struct EconLabelPattern {
    const char* pattern;
    const char* label;
};

// Tried in order, with case; the first one the title holds names the countdown.
constexpr std::array<EconLabelPattern, 12> kEconLabelPatterns = {{
    {"FOMC", "FOMC"},
    {"Employment Situation", "NFP"},
    {"Consumer Price", "CPI"},
    {"Producer Price", "PPI"},
    {"Gross Domestic", "GDP"},
    {"Personal Income", "PCE"},
    {"Personal Consumption", "PCE"},
    {"Retail", "RETAIL"},
    {"ISM", "ISM"},
    {"Job Openings", "JOLTS"},
    {"Unemployment Insurance", "CLAIMS"},
    {"Michigan", "UMICH"},
}};

SkFont econFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kEconFontSize;
    return font;
}

float econTextWidth(const SkFont& font, const QByteArray& text)
{
    return measureSkText(font, text.constData(), size_t(text.size()));
}

void econText(QPainter& painter, const QByteArray& text, float x, float y, const SkFont& font, uint32_t argb)
{
    drawSkText(&painter, text.constData(), x, y, font, QColor::fromRgba(argb));
}

// The bytes a snprintf into a buffer of `size` keeps, never ending inside a character.
QByteArray econFitBuffer(QByteArray text, int size)
{
    return cutToWholeUtf8(std::move(text), size - 1);
}

} // namespace

QByteArray ChartEconMarkerPainter::valueText(const QString& text)
{
    // Trimming only decides whether the value is blank; a value with text goes out with its own
    // spaces.
    return text.trimmed().isEmpty() ? QByteArray(kEconMissingValue) : text.toUtf8();
}

QString ChartEconMarkerPainter::countdownLabel(const QString& title)
{
    for (const EconLabelPattern& entry : kEconLabelPatterns) {
        // Case matters: the "ism" in "Small Business Optimism" must not pass for ISM, so that
        // title falls through and gives SMALL.
        if (title.contains(QLatin1String(entry.pattern), Qt::CaseSensitive))
            return QString::fromLatin1(entry.label);
    }
    return title.section(QLatin1Char(' '), 0, 0).toUpper().left(kEconLabelChars);
}

int64_t ChartEconMarkerPainter::nextHighImpactMs() const
{
    const int64_t now = nowMs_;
    int64_t next = 0;
    for (const ChartEconEvent& event : events_) {
        // The list need not be sorted, as 0 stands for none found yet. An event at exactly the
        // clock time no longer counts.
        if (event.highImpact() && event.timeMs > now && (next == 0 || event.timeMs < next))
            next = event.timeMs;
    }
    return next;
}

bool ChartEconMarkerPainter::countdownDue() const
{
    const int64_t next = nextHighImpactMs();
    // Inclusive at the edge: 1,800,000 ms ahead is due, 1,800,001 is not. paintCountdown has to
    // keep the same edge.
    return next != 0 && next - nowMs_ <= kEconCountdownWindowMs;
}

void ChartEconMarkerPainter::paint(QPainter& painter, const Frame& frame) const
{
    const ChartPlotGeometry& plot = frame.plot;
    // Written as negated comparisons so that a NaN size also returns here.
    if (events_.isEmpty() || !(plot.width > 1) || !(plot.height > 0))
        return;
    const float bottom = plot.top + plot.height;
    const float px = float(frame.pointer.x());
    const float py = float(frame.pointer.y());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const ChartEconEvent* hovered = nullptr;
    float hoverX = 0;
    for (const ChartEconEvent& event : events_) {
        if (event.timeMs <= 0)
            continue;
        const float x = frame.timeToX(event.timeMs);
        // The pennant's tip lies at most 7.5 to the right of x after rounding, so the 8 left free
        // keeps it inside the plot.
        if (!std::isfinite(x) || x < plot.left + 2 || x > plot.left + plot.width - 8)
            continue;
        const QColor colour = QColor::fromRgba(event.highImpact() ? withAlpha(frame.theme.down, kEconHighAlpha)
                                                                  : withAlpha(frame.theme.fgMuted, kEconPlainAlpha));
        // At a scale of 1, a stem centred on a half coordinate fills one pixel column; on a whole
        // one antialiasing would smear it over two.
        const qreal xr = std::round(x) + 0.5;
        QPen stem(colour, 1);
        stem.setCosmetic(true);
        painter.setPen(stem);
        painter.drawLine(QPointF(xr, bottom - 11), QPointF(xr, bottom - 1));
        QPainterPath pennant;
        pennant.moveTo(xr + 0.5, bottom - 11);
        pennant.lineTo(xr + 6.5, bottom - 8.5);
        pennant.lineTo(xr + 0.5, bottom - 6);
        pennant.closeSubpath();
        painter.fillPath(pennant, colour);
        // The hit area is wider than the drawing, and a later event replaces an earlier one. With
        // markers at 100 and then 105 in the list, a pointer at 103 picks the second, which is
        // also painted on top.
        if (px >= x - 4 && px <= x + 9 && py >= bottom - 14 && py <= bottom) {
            hovered = &event;
            hoverX = x;
        }
    }
    painter.restore();
    if (hovered != nullptr)
        paintCard(painter, frame, *hovered, hoverX);
    paintCountdown(painter, frame);
}

void ChartEconMarkerPainter::paintCard(QPainter& painter, const Frame& frame, const ChartEconEvent& event,
                                       float hoverX) const
{
    const ChartPlotGeometry& plot = frame.plot;
    const float bottom = plot.top + plot.height;
    const int64_t sec = event.timeMs / 1000;
    const std::tm when = toDisplayBrokenDownTime(sec);
    char zone[kDisplayZoneLabelSize];
    displayZoneLabelC(sec, zone);
    char clock[16];
    std::snprintf(clock, sizeof clock, " \u00B7 %02d:%02d ", when.tm_hour, when.tm_min);
    // The cut is at 95 bytes. Clock and zone come last, so a long title loses them first.
    const QByteArray title = econFitBuffer(event.title.toUtf8() + clock + zone, kEconTitleBuffer);
    const std::array<std::pair<QByteArray, QByteArray>, 3> rows = {{
        {QByteArrayLiteral("EXP"), valueText(event.expected)},
        {QByteArrayLiteral("PRIOR"), valueText(event.prior)},
        {QByteArrayLiteral("ACT"), valueText(event.actual)},
    }};

    const SkFont font = econFont();
    float labelWidth = 0;
    float valueWidth = 0;
    for (const auto& [label, value] : rows) {
        labelWidth = std::max(labelWidth, econTextWidth(font, label));
        valueWidth = std::max(valueWidth, econTextWidth(font, value));
    }
    // The 7 is the least gap between label and value, the 14 the padding of both sides. Labels 27
    // and values 30 wide with a title of 150 give max(64, 150) + 14 = 164.
    const float width = std::max(labelWidth + valueWidth + 7, econTextWidth(font, title)) + 14;
    if (plot.width < width + 6)
        return;
    const float plotRight = plot.left + plot.width;
    const float centred = hoverX - width / 2;
    // Centres the card on the marker and pushes it in from either edge. The width check above
    // leaves 6 to spare, so a card held 2 off the right edge still starts 4 or more past the left
    // one.
    const float left = centred > plotRight - width - 2 ? plotRight - width - 2 : std::max(plot.left + 2, centred);
    // Ends the card 16 above the plot's bottom, clear of the stems. A plot from 50 to 450 gives
    // 450 - 16 - 62 = 372; in a low plot the top edge wins.
    const float top = std::max(bottom - 16 - kEconCardHeight, plot.top + 2);
    const QRectF card(left, top, width, kEconCardHeight);

    painter.save();
    painter.fillRect(card, QColor::fromRgba(withAlpha(frame.theme.bgPanel, kEconPanelAlpha)));
    QPen border(QColor::fromRgba(frame.theme.borderStrong), 1);
    border.setCosmetic(true);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(card);
    painter.restore();
    econText(painter, title, left + kEconCardPadding, top + 14.5f, font,
             event.highImpact() ? frame.theme.down : frame.theme.fgSecondary);
    float baseline = top + 27.5f;
    for (const auto& [label, value] : rows) {
        econText(painter, label, left + kEconCardPadding, baseline, font, withAlpha(frame.theme.fgMuted, kEconLabelAlpha));
        econText(painter, value, left + width - kEconCardPadding - econTextWidth(font, value), baseline, font,
                 frame.theme.fgSecondary);
        baseline += 13;
    }
}

void ChartEconMarkerPainter::paintCountdown(QPainter& painter, const Frame& frame) const
{
    const ChartPlotGeometry& plot = frame.plot;
    const int64_t next = nextHighImpactMs();
    if (next == 0)
        return;
    // Rounds up, so 1 ms left shows 0:01 and 0:00 never appears. The half-hour edge survives the
    // rounding: 1,799,001 ms gives 1800 s and passes, 1,800,001 gives 1801 and does not.
    const int64_t seconds = (next - nowMs_ + 999) / 1000;
    if (seconds < 0 || seconds * 1000 > kEconCountdownWindowMs)
        return;
    // When several high-impact releases share the time, the first in the list gives the name.
    const auto found = std::find_if(events_.cbegin(), events_.cend(), [next](const ChartEconEvent& event) {
        return event.highImpact() && event.timeMs == next;
    });
    if (found == events_.cend())
        return;
    const QByteArray label = countdownLabel(found->title).toUtf8();
    char buffer[kEconCountdownBuffer];
    // 754 seconds print as T-12:34. The label holds at most ten UTF-16 units, or 30 bytes, so with
    // the eight of " T-30:00" it fits the buffer.
    std::snprintf(buffer, sizeof buffer, "%s T-%lld:%02lld", label.constData(), static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    const QByteArray text(buffer);

    const SkFont font = econFont();
    const float textWidth = econTextWidth(font, text);
    float right = frame.countdownRight;
    if (!frame.cornerPill.isEmpty()) {
        const float pillWidth = econTextWidth(font, frame.cornerPill.toUtf8());
        // Keeps the pill left of the corner text: a plot from 0 to 800 and a text 60 wide give 800
        // - 11 - 60 - 6 = 723, unless countdownRight is further left.
        right = std::min(right, plot.left + plot.width - 11 - pillWidth - 6);
    }
    const float x = right - textWidth;
    if (x < plot.left + 2)
        return;
    const float y = plot.top + 13;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(withAlpha(frame.theme.bgPanel, kEconPanelAlpha)));
    painter.drawRoundedRect(QRectF(QPointF(x - 5, y - 10), QPointF(x + textWidth + 5, y + 5)), 3, 3);
    painter.restore();
    econText(painter, text, x, y, font, frame.theme.down);
}

} // namespace veltrane
