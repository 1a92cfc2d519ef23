/*
 * Shows housing metrics in three sections, fetched again once an hour by counting the ticks of a
 * one-second timer. Reading an answer rebuilds the rows and compares each value with the last one
 * seen under the same label, starting a flash where it changed. Painting groups the rows by
 * section and works out each flash from its deadline and the current time. The label is the key
 * that ties a row to its section, its previous value and its flash.
 */
#include "panels/economy/HousingWindow.h"

#include "panels/economy/EconomyPanelParts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QJsonArray>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr LiveDashboardTexts kHousingTexts{"/api/panels/housing", "HOUSING DASHBOARD", "Connecting...",
                                           "Awaiting housing data...", FailureWording::Hyphen};
constexpr int kHousingRowHeight = 17;
// A height in pixels, not a number of rows: the strip at the bottom that headings and rows must
// stay out of.
constexpr int kHousingFooterRows = 17;
// Indexed by the result of housingSectionOf, so the order here must match the numbers it returns.
constexpr std::array<const char*, 3> kHousingBands{"FINANCING", "HOME PRICES", "SUPPLY"};

} // namespace

HousingWindow::HousingWindow(EngineHandle* context, QWidget* parent)
    : LiveDashboardFrame(context, kHousingTexts, QString::fromLatin1(kHousingTexts.path), 0, parent)
{
    setMinimumSize(360, 280);
    // The window is the timer's parent, so Qt deletes the timer with it.
    clockTimer_ = new QTimer(this);
    connect(clockTimer_, &QTimer::timeout, this, &HousingWindow::onClockTick);
    clockTimer_->start(kClockIntervalMs);
}

HousingWindow::~HousingWindow() = default;

void HousingWindow::onClockTick()
{
    // 3600 ticks of 1000 ms make one hour between these refreshes.
    if (++clockTicks_ >= kTicksPerRefresh) {
        clockTicks_ = 0;
        refresh();
    }
    // Runs on each tick, not just on a refresh, because the header status and the row flashes
    // depend on the time as well as on the data.
    markContentDirty();
}

// The order of the tests decides labels that match twice: "Mortgage Index" is financing, not
// prices. Matching is case-sensitive, and a label that matches nothing falls into supply, so every
// row belongs to exactly one section.
int HousingWindow::housingSectionOf(const QString& label)
{
    if (label.contains(QLatin1String("Mortgage")) || label.contains(QLatin1String("Spread")))
        return 0;
    if (label.contains(QLatin1String("Price")) || label.contains(QLatin1String("Index")))
        return 1;
    return 2;
}

// Scans an optional sign, digits and at most one point, then converts just that prefix: "+0.12 pp"
// gives 0.12 and "1.2.3" gives 1.2. Text such as "n/a" stops the scan at once. On false the target
// is left untouched, so a caller's default survives.
bool HousingWindow::leadingNumber(const QString& text, double* number)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        ++i;
    const qsizetype digitsFrom = i;
    bool point = false;
    while (i < trimmed.size() && (trimmed[i].isDigit() || (trimmed[i] == u'.' && !point))) {
        if (trimmed[i] == u'.')
            point = true;
        ++i;
    }
    if (i == digitsFrom)
        return false;
    // The scan also lets a lone "." or "+." through; the conversion rejects those.
    bool ok = false;
    const double value = trimmed.left(i).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    *number = value;
    return true;
}

int HousingWindow::readRows(const QJsonObject& answer, std::int64_t nowMs)
{
    asOfText_ = jsonText(answer.value(QLatin1String("as_of")));
    asOfMs_ = saturatedMs(jsonNumber(answer.value(QLatin1String("as_of_ms"))));
    rows_ = readNamedRows<HousingMetric>(answer.value(QLatin1String("metrics")), "label",
                                         [this, nowMs](const QJsonObject& object, const QString& label) {
        HousingMetric metric;
        metric.label = label;
        metric.value = jsonText(object.value(QLatin1String("value")));
        metric.change = jsonText(object.value(QLatin1String("change")));
        metric.dir = jsonText(object.value(QLatin1String("dir")));
        metric.hasChangeNum = leadingNumber(metric.change, &metric.changeNum);
        // The old value must be looked up before the insert below replaces it. A label seen for
        // the first time has none and does not flash, nor does an unchanged or empty value.
        const auto old = lastValue_.constFind(metric.label);
        // Every direction other than "down" flashes as a rise, "flat" included.
        if (old != lastValue_.constEnd() && *old != metric.value && !metric.value.isEmpty())
            flash(metric.label, metric.dir == QLatin1String("down") ? -1 : 1, nowMs);
        // Empty values are remembered too, so a value that comes back after a blank one differs
        // from it and flashes.
        lastValue_.insert(metric.label, metric.value);
        return metric;
    });
    return static_cast<int>(rows_.size());
}

dense::ColoredText HousingWindow::headerStatus(std::int64_t nowMs) const
{
    // The pill with the data's age needs both rows and a live status; in other states the plain
    // status text is shown.
    if (!rows_.empty() && statusText() == QLatin1String(kFrameLive))
        return panelStatusPill(asOfMs_, true, QString(), nowMs);
    return {statusText(), uiPalette().textMuted};
}

void HousingWindow::paintBody(QPainter& painter, int, std::int64_t now)
{
    const UiPalette& palette = uiPalette();
    const int innerW = width() - 20;
    const int H = height();
    // A first pass finds each section's largest absolute change, so bars compare only within a
    // section. The tiny starting value keeps the later division defined when all changes are zero.
    std::array<double, 3> largest{1e-6, 1e-6, 1e-6};
    for (const HousingMetric& m : rows_)
        if (m.hasChangeNum) {
            double& section = largest[std::size_t(housingSectionOf(m.label))];
            section = std::max(section, std::abs(m.changeNum));
        }

    int y = dense::kPanelHeaderHeight + 4;
    // Runs on across sections and counts drawn rows only, so the row backgrounds do not start over
    // under each heading.
    int counter = 0;
    const QFont label = sizedFont(painter, 8.5, 400);
    const QFont change = sizedFont(painter, 7.5, 400);
    const QFont value = sizedFont(painter, 9.5, 700);
    for (int section = 0; section < 3; ++section) {
        const bool any = std::any_of(rows_.begin(), rows_.end(),
                                     [section](const HousingMetric& m) { return housingSectionOf(m.label) == section; });
        if (!any)
            continue;
        // Without 34 pixels left for this section, the remaining ones are dropped as well.
        if (y + 34 > H - kHousingFooterRows)
            break;
        y = dense::drawSectionHeader(painter, 10, y, innerW, QString::fromLatin1(kHousingBands[std::size_t(section)]), 15);
        for (const HousingMetric& m : rows_) {
            if (housingSectionOf(m.label) != section)
                continue;
            // Leaves only the row loop, but the check above needs more room than a row does, so
            // the next section stops there too.
            if (y + kHousingRowHeight > H - kHousingFooterRows)
                break;
            const QRect row(10, y, innerW, kHousingRowHeight);
            const std::int64_t until = flashDeadline(m.label);
            double intensity = 0;
            int sign = 0;
            if (until > now) {
                // Full strength until the last 400 ms, then a linear fade: 1000 ms left clamps to
                // 1.0, 100 ms left gives 0.25.
                intensity = std::clamp(static_cast<double>(until - now) / 400.0, 0.0, 1.0);
                sign = flashDir().value(m.label, 1);
            }
            dense::paintRowBackground(painter, row, counter, intensity, sign);
            const QColor tone = m.dir == QLatin1String("up")     ? palette.positive
                                : m.dir == QLatin1String("down") ? palette.negative
                                                                 : palette.textMuted;
            painter.setFont(label);
            painter.setPen(palette.textMuted);
            // The columns keep 4 pixels apart. At a width of 360, innerW is 340: the label spans
            // 14 to 156, the bar 160 to 250 and the value 254 to 346.
            drawText(painter, QRect(14, y, innerW - 198, kHousingRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             translateOrKeep(m.label));
            if (m.hasChangeNum) {
                // With changes of 0.20 and -0.05 in a section, the bars are 1.0 and -0.25. A
                // "flat" direction overrides the number and gives an empty bar.
                const double x = m.dir == QLatin1String("flat") ? 0.0 : m.changeNum / largest[std::size_t(section)];
                dense::fillSignedBar(painter, QRect(innerW - 180, y + 3, 90, 11), std::clamp(x, -1.0, 1.0));
            }
            painter.setFont(change);
            painter.setPen(m.change.isEmpty() ? palette.textDim : palette.textPrimary);
            // Uses the bar's column and is drawn after it, so the text stays readable on top.
            drawText(painter, QRect(innerW - 180, y, 90, kHousingRowHeight), Qt::AlignCenter,
                             m.change.isEmpty() ? QStringLiteral("-") : m.change);
            painter.setFont(value);
            painter.setPen(m.value.isEmpty() ? palette.textMuted : tone);
            drawText(painter, QRect(innerW - 86, y, 92, kHousingRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             m.value.isEmpty() ? QStringLiteral("-") : m.value);
            ++counter;
            y += kHousingRowHeight;
        }
        y += 4;
    }
}

LiveDashboardFooter HousingWindow::footer() const
{
    const UiPalette& palette = uiPalette();
    return {QStringLiteral("mortgage rates - home-price index - housing supply"),
            {{QStringLiteral("rose"), palette.positive}, {QStringLiteral("fell"), palette.negative}}};
}

} // namespace veltrane
