/*
 * Reads sector performance from a polled route, ranks it by one-month relative strength and paints
 * it as a heat table in two groups, cyclicals above defensives. When an answer arrives, its ticker
 * order is compared with the previous one to choose an entry animation, a reorder animation or
 * none. The animation only marks the content dirty; painting reads its progress and works out how
 * far each row is revealed or shifted. Group order, row positions and animation timings are tied
 * together, so the order built for comparison has to match the order painted.
 */
#include "panels/sectors/SectorRotationWindow.h"

#include "panels/sectors/PanelAnimationHooks.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kRotationPath[] = "/api/panels/sector-rotation";
constexpr int kRotationRefreshMs = 60000;
constexpr int kRotationFrameMs = 16;
constexpr char kRotationTitle[] = "SECTOR ROTATION — RS vs SPY";
constexpr char kRotationNoDataState[] = "no_data";
constexpr char kRotationAwaiting[] = "Awaiting sector rotation data…";
constexpr char kRotationCaption[] = "SPY 1M %1 · %2 · RS = sector − SPY · heat normalised per column";
// Keeps every column's scale above zero, since heatPosition divides by it.
constexpr double kRotationMinScale = 0.001;
constexpr int kRotationSectionHeight = 15;
constexpr int kRotationRowHeight = 21;
constexpr int kRotationFooterReserve = 17;
constexpr int kRotationGroupGap = 4;
// Row k starts at 60 * (k + 1) ms and takes 420 ms to reveal. With 11 rows the last one ends at
// 1080 ms, inside the total of 11 * 60 + 480 = 1140 ms.
constexpr double kRotationEntryStepMs = 60.0;
constexpr double kRotationEntryRevealMs = 420.0;
constexpr double kRotationEntryTailMs = 480.0;
constexpr double kRotationReorderMs = 620.0;
constexpr double kRotationRevealTextBlend = 0.6;

// A missing key, a null or a number sent as a string all read as 0.0, which is painted as "+0.0%"
// in the middle heat colour.
double rotationNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString rotationPercent(double value)
{
    return QString::asprintf("%+.1f%%", value);
}

// Applied to the time that remains, the cube makes movement start fast and settle gently.
double rotationCube(double v)
{
    return v * v * v;
}

} // namespace

// Sectors without a ticker are dropped, because the ticker identifies a row when orders are
// compared. Sorting covers both groups together; the split into cyclicals and defensives happens
// later and keeps this order within each group.
SectorRotationWindow::Document SectorRotationWindow::readDocument(const QJsonObject& root)
{
    Document document;
    const QJsonArray sectors = root.value(QLatin1String("sectors")).toArray();
    document.sectors.reserve(static_cast<std::size_t>(sectors.size()));
    for (const QJsonValue& element : sectors) {
        const QJsonObject object = element.toObject();
        Sector sector;
        sector.ticker = object.value(QLatin1String("ticker")).toString();
        if (sector.ticker.isEmpty())
            continue;
        sector.name = object.value(QLatin1String("name")).toString();
        sector.cyclical = object.value(QLatin1String("cyclical")).toBool(false);
        sector.change1d = rotationNumber(object, "change_1d_pct");
        sector.change5d = rotationNumber(object, "change_5d_pct");
        sector.change1mo = rotationNumber(object, "change_1mo_pct");
        sector.change3mo = rotationNumber(object, "change_3mo_pct");
        sector.change6mo = rotationNumber(object, "change_6mo_pct");
        sector.rs1mo = rotationNumber(object, "rs_1mo_vs_spy");
        sector.rs3mo = rotationNumber(object, "rs_3mo_vs_spy");
        document.sectors.push_back(std::move(sector));
    }
    // Unstable on purpose: equal strengths have no fixed order.
    std::sort(document.sectors.begin(), document.sectors.end(),
              [](const Sector& a, const Sector& b) { return a.rs1mo > b.rs1mo; });
    document.regime = root.value(QLatin1String("regime")).toString();
    document.spyChange1mo = rotationNumber(root, "spy_change_1mo_pct");
    document.dataState = root.value(QLatin1String("data_state")).toString();
    return document;
}

std::array<double, SectorRotationWindow::kShownColumns> SectorRotationWindow::shownValues(const Sector& sector)
{
    // The order here must match the labels in paintGroup and the widths in paintContent, which use
    // the same index shifted by one for the name column.
    return {sector.change1d, sector.change5d, sector.change1mo, sector.change3mo, sector.change6mo, sector.rs1mo};
}

// Each column is scaled by its own largest absolute value, so a quiet day column still shows
// contrast beside a six-month one.
std::array<double, SectorRotationWindow::kShownColumns> SectorRotationWindow::heatScales(
    const std::vector<Sector>& sectors)
{
    std::array<double, kShownColumns> scales;
    scales.fill(kRotationMinScale);
    for (const Sector& sector : sectors) {
        const auto values = shownValues(sector);
        for (int i = 0; i < kShownColumns; ++i)
            scales[i] = std::max(scales[i], std::abs(values[i]));
    }
    return scales;
}

// Maps a change to 0..1 with no change at 0.5. With a scale of 4, a value of 2 gives 0.75 and -4
// gives 0.
double SectorRotationWindow::heatPosition(double value, double scale)
{
    return std::clamp(value / scale, -1.0, 1.0) * 0.5 + 0.5;
}

SectorRotationWindow::SectorRotationWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {QString::fromLatin1(kRotationPath), kRotationRefreshMs, PanelGeneration::First,
                   FailureWording::EmDash, Hidden::Waits},
                  parent),
      animation_(this, kRotationFrameMs, [this] { markContentDirty(); })
{
    setMinimumSize(760, 360);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QStringList SectorRotationWindow::tickerOrder() const
{
    QStringList order;
    order.reserve(static_cast<qsizetype>(rows_.size()));
    // Cyclicals come first, as in paintContent, so an index in this list equals the `position` a
    // row gets when painted.
    for (const bool cyclical : {true, false}) {
        for (const Sector& sector : rows_) {
            if (sector.cyclical == cyclical)
                order.append(sector.ticker);
        }
    }
    return order;
}

bool SectorRotationWindow::readAnswer(const QJsonObject& answer)
{
    Document document = readDocument(answer);
    // The rows must be in place before the order is built and an animation started, as both read
    // rows_.
    rows_ = std::move(document.sectors);
    regime_ = document.regime;
    spyChange1mo_ = document.spyChange1mo;
    answerNoData_ = document.dataState == QLatin1String(kRotationNoDataState);

    const QStringList newOrder = tickerOrder();
    // An answer without rows leaves the remembered order alone. When rows return, they animate
    // only if their order differs from the last one held.
    if (!newOrder.isEmpty()) {
        if (tickerOrder_.isEmpty()) {
            startAnimation(1);
        } else if (newOrder != tickerOrder_) {
            // Records where each ticker stood in the old order, so painting can slide it from
            // there; this has to happen before tickerOrder_ is replaced.
            previousPositions_.clear();
            for (int i = 0; i < tickerOrder_.size(); ++i)
                previousPositions_.insert(tickerOrder_.at(i), i);
            startAnimation(2);
        }
        tickerOrder_ = newOrder;
    }
    return !rows_.empty();
}

void SectorRotationWindow::afterAnswer()
{
    // Rows the answer itself calls not current stay shown, under "NO DATA".
    if (answerNoData_)
        frame_.status = QString::fromUtf8(kFrameNoData);
}

void SectorRotationWindow::startAnimation(int mode)
{
    // Mode 1 is the entry, whose length grows with the number of rows; mode 2 is the reorder,
    // which takes 620 ms however many rows move.
    animation_.start(mode, mode == 1 ? kRotationEntryStepMs * static_cast<double>(rows_.size()) + kRotationEntryTailMs
                                     : kRotationReorderMs);
}

void SectorRotationWindow::setAnimT(double t)
{
    // The mode and duration stay as last started, so `t` selects a moment within that animation.
    animation_.pin(t);
}

void SectorRotationWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const int width = rect.width();
    const int height = rect.height();

    QString status = frame_.status;
    QColor statusColour = palette.textMuted;
    // Held rows get the age pill in place of the plain status word, also after a failed poll.
    if (!rows_.empty()) {
        const dense::ColoredText pill = panelStatusPill(frame_.lastOkMs, frame_.status == QLatin1String(kFrameLive),
                                                        frame_.errorText, dense::nowMs());
        status = pill.text;
        statusColour = pill.color;
    }
    const int top = dense::drawPanelHeader(painter, width, QString::fromUtf8(kRotationTitle), status, statusColour);

    if (rows_.empty()) {
        // Without rows the header's word is the frame's own.
        const QString notice =
            status.startsWith(QLatin1String(kFrameOffline)) ? status : QString::fromUtf8(kRotationAwaiting);
        dense::drawEmptyState(painter, QRect(16, top, width - 32, height - top), notice);
        return;
    }

    layout_.x = 10;
    layout_.width = width - 20;
    layout_.height = height;
    // The fixed columns take 396 pixels and the name column the rest, so the sum equals the layout
    // width: at 760 pixels, 344 + 396 = 740.
    layout_.columnWidths = {width - 416, 64, 64, 64, 64, 64, 76};
    layout_.scales = heatScales(rows_);
    // Derived from progress and duration instead of the clock, so a pinned progress paints the
    // same frame each time.
    layout_.elapsedMs = animation_.elapsedMs();
    // A capture run shows the finished table unless pin() has asked for a particular moment.
    layout_.finished = animation_.progress() >= 1.0 || (dense::captureMode() && !animation_.pinned());

    int y = top + 4;
    // Both counters run on through the two groups: `position` matches the index in tickerOrder,
    // and the stripes keep alternating across the group boundary.
    int position = 0;
    int stripe = 0;
    paintGroup(painter, true, y, position, stripe);
    paintGroup(painter, false, y, position, stripe);

    const QString regime = regime_.isEmpty() ? QStringLiteral("—") : translateOrKeep(regime_);
    const QString caption = translate(QString::fromUtf8(kRotationCaption)).arg(rotationPercent(spyChange1mo_), regime);
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("outperform")), palette.positive},
                             {translate(QStringLiteral("underperform")), palette.negative}},
                            true);
}

void SectorRotationWindow::paintGroup(QPainter& painter, bool cyclical, int& y, int& position, int& stripe)
{
    const bool any = std::any_of(rows_.begin(), rows_.end(), [cyclical](const Sector& s) { return s.cyclical == cyclical; });
    if (!any)
        return;
    const int bottom = layout_.height - kRotationFooterReserve;
    // With less than 36 pixels left above the footer the group is skipped and `y` stays put.
    if (bottom < y + kRotationSectionHeight + kRotationRowHeight)
        return;
    const UiPalette& palette = uiPalette();
    const int x = layout_.x;
    const int w = layout_.width;
    y = dense::drawSectionHeader(painter, x, y, w, QLatin1String(cyclical ? "CYCLICALS" : "DEFENSIVES"),
                                 kRotationSectionHeight);

    static const char* const kLabels[] = {"Sector", "1D", "5D", "1M", "3M", "6M", "RS 1M"};
    std::array<int, kShownColumns + 1> lefts{};
    int left = x;
    for (int i = 0; i <= kShownColumns; ++i) {
        // A running sum of the widths gives the left edges, with index 0 for the name column and
        // value column i at index i + 1.
        lefts[i] = left;
        left += layout_.columnWidths[i];
    }
    QFont labelFont = painter.font();
    labelFont.setWeight(QFont::Bold);
    labelFont.setPointSizeF(7.5);
    painter.setFont(labelFont);
    painter.setPen(palette.accentPressed);
    for (int i = 0; i <= kShownColumns; ++i) {
        const QRect box(lefts[i] + (i == 0 ? 18 : 0), y, layout_.columnWidths[i], kRotationSectionHeight);
        drawText(painter, box, (i == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                         translate(QLatin1String(kLabels[i])));
    }
    y += kRotationSectionHeight;

    QFont rowFont = painter.font();
    rowFont.setWeight(QFont::Normal);
    rowFont.setPointSizeF(8.5);
    QFont dotFont = rowFont;
    dotFont.setPointSizeF(10.0);
    const QColor blended = dense::lerpColor(palette.textPrimary, palette.accent, kRotationRevealTextBlend);

    for (const Sector& sector : rows_) {
        if (sector.cyclical != cyclical)
            continue;
        // Rows that do not fit are left out. The space then remaining is also too small for a
        // following group, so `position` cannot fall out of step with tickerOrder.
        if (bottom < y + kRotationRowHeight)
            break;
        const int k = position++;
        double offset = 0.0;
        double reveal = 1.0;
        if (!layout_.finished && animation_.mode() == 1) {
            // Row 2 starts at 180 ms. At 390 ms it is halfway through its 420 ms, and the easing
            // turns 0.5 into a reveal of 1 - 0.125 = 0.875.
            const double v = std::clamp(
                (layout_.elapsedMs - (kRotationEntryStepMs * k + kRotationEntryStepMs)) / kRotationEntryRevealMs, 0.0,
                1.0);
            reveal = 1.0 - rotationCube(1.0 - v);
            // A row that has not started yet still takes up its height and its stripe, so the rows
            // below do not jump when it appears.
            if (reveal <= 0.0) {
                y += kRotationRowHeight;
                ++stripe;
                continue;
            }
        } else if (!layout_.finished && animation_.mode() == 2) {
            const double s = std::clamp(layout_.elapsedMs / kRotationReorderMs, 0.0, 1.0);
            // A ticker that was not in the old order falls back to its present position and does
            // not slide.
            const int previous = previousPositions_.value(sector.ticker, k);
            // A row going from position 5 to 2 starts 3 * 21 = 63 pixels below its place; halfway
            // through the time it is about 8 pixels away.
            offset = (previous - k) * kRotationRowHeight * rotationCube(1.0 - s);
        }

        painter.save();
        // Only this row is shifted; the restore at the end of the loop returns the painter to the
        // unshifted table.
        if (offset != 0.0)
            painter.translate(0.0, offset);
        dense::paintRowBackground(painter, QRect(x, y, w, kRotationRowHeight), stripe++, 0.0, 0);

        painter.setFont(dotFont);
        painter.setPen(sector.cyclical ? palette.positive : palette.magenta);
        drawText(painter, QRect(x + 2, y, 14, kRotationRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("●"));

        painter.setFont(rowFont);
        painter.setPen(palette.textPrimary);
        const QString label = QStringLiteral("%1  %2").arg(sector.ticker, translateOrKeep(sector.name));
        const int firstWidth = layout_.columnWidths[0];
        drawText(painter, QRect(x + 16, y, firstWidth - 18, kRotationRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(label, Qt::ElideRight, std::max(0, firstWidth - 20)));

        const auto values = shownValues(sector);
        const QColor valueColour = reveal < 1.0 ? blended : palette.textPrimary;
        for (int i = 0; i < kShownColumns; ++i) {
            const QRect cell(lefts[i + 1], y, layout_.columnWidths[i + 1], kRotationRowHeight);
            // A cell appears once the sweep has passed its centre. At a width of 760 the 1D cell
            // is centred at 386, so it shows from a reveal of about 0.51.
            if (reveal < 1.0 && cell.left() + cell.width() / 2.0 > x + w * reveal)
                continue;
            dense::fillHeatCell(painter, cell.adjusted(1, 1, -1, -1), heatPosition(values[i], layout_.scales[i]));
            painter.setPen(valueColour);
            drawText(painter, cell, Qt::AlignCenter, rotationPercent(values[i]));
        }
        if (reveal < 1.0) {
            const double lineY = y + kRotationRowHeight - 1.5;
            // The reveal that uncovers the cells also places the marker's head, which keeps the
            // two in step. The line is level, as drawAnimatedMarker needs for its direct raster
            // path.
            drawAnimatedMarker(painter, QPointF(x, lineY), QPointF(x + w, lineY), reveal, palette.accentPressed, 1.0);
        }
        painter.restore();
        y += kRotationRowHeight;
    }
    y += kRotationGroupGap;
}

} // namespace veltrane
