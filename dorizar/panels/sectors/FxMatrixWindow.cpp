/*
 * Polls for a square table of currency changes and a list of currency strengths, then paints them
 * as a heat grid with a row of tiles beneath. readAnswer unpacks the flat cell list into values_,
 * row by row, with labels_ naming both axes; an empty labels_ means there is no grid to paint. It
 * also reports the values to flashes_, which paintContent later asks, by the same cell index,
 * whether a cell is still tinted. The flash timer is started from readAnswer and its ticks go to
 * onFlashTick, while a separate one-second tick repaints the panel between answers.
 */
#include "panels/sectors/FxMatrixWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kFxMatrixPath[] = "/api/panels/fx-matrix";
constexpr int kFxMatrixRefreshMs = 60000;
constexpr int kFxMatrixAgeMs = 1000;
constexpr int kFxMatrixFlashFrameMs = 33;
constexpr double kFxMatrixFlashFadeMs = 400.0;
constexpr double kFxMatrixFlashMove = 0.000001;
// Lower limit for the cell scale and the strength bar scale, so that neither division meets a zero
// when the values are all 0.
constexpr double kFxMatrixMinScale = 0.001;
constexpr char kFxMatrixTitle[] = "FX MATRIX - G8 CROSS STRENGTH";
constexpr char kFxMatrixTitleWindow[] = "FX MATRIX - G8 CROSS STRENGTH  -  %1";
constexpr char kFxMatrixAwaiting[] = "Awaiting FX data...";
constexpr char kFxMatrixSection[] = "BASE \\ QUOTE  -  CELL = BASE VS QUOTE CHANGE %";
constexpr char kFxMatrixStrengthSection[] = "CURRENCY STRENGTH  -  STRONGEST TO WEAKEST";
constexpr char kFxMatrixCaption[] =
    "heat +/-%1% full-scale - cell = base vs quote change % - diagonal = base vs itself";
// Marks a cell without a value. It has to be tested with std::isnan, because NaN does not compare
// equal even to itself.
constexpr double kFxMatrixNoValue = std::numeric_limits<double>::quiet_NaN();

} // namespace

FxMatrixWindow::FxMatrixWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {QString::fromLatin1(kFxMatrixPath), kFxMatrixRefreshMs, PanelGeneration::First,
                   FailureWording::EmDash, Hidden::Waits},
                  parent)
{
    setMinimumSize(720, 440);
    // Tells Qt that the widget covers all its own pixels, which is why paintContent must begin by
    // filling the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The status pill is computed from the time of the last good answer and the current time, so
    // it needs repainting even when no new data arrives.
    setTick(kFxMatrixAgeMs, [this] { markContentDirty(); });
    // The window owns the timer as its parent. It stays idle until readAnswer sees a flash.
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kFxMatrixFlashFrameMs);
    connect(flashTimer_, &QTimer::timeout, this, &FxMatrixWindow::onFlashTick);
}

// Takes the largest magnitude among the known cells: -1.8 and 0.6 give 1.8. Values on the diagonal
// count too, although no heat is painted for them.
double FxMatrixWindow::fullScale() const
{
    double scale = kFxMatrixMinScale;
    for (double value : values_) {
        if (!std::isnan(value))
            scale = std::max(scale, std::abs(value));
    }
    return scale;
}

bool FxMatrixWindow::readAnswer(const QJsonObject& root)
{
    const QJsonArray cells = root.value(QLatin1String("cells")).toArray();
    const QJsonArray strengths = root.value(QLatin1String("strengths")).toArray();
    windowLabel_ = root.value(QLatin1String("window_label")).toString();

    strengths_.clear();
    for (const QJsonValue& element : strengths) {
        const QJsonObject object = element.toObject();
        StrengthRow row;
        row.currency = object.value(QLatin1String("currency")).toString();
        if (row.currency.isEmpty())
            continue;
        row.strength = object.value(QLatin1String("strength")).toDouble(0.0);
        const QJsonValue rank = object.value(QLatin1String("rank"));
        const double rankNumber = rank.toDouble(0.0);
        // A rank must be a whole number below 1e9 in magnitude, which keeps the cast within int.
        // Otherwise it becomes 0 and sorts ahead of rank 1.
        row.rank = rank.isDouble() && rankNumber == std::floor(rankNumber) && std::abs(rankNumber) < 1e9
                       ? static_cast<int>(rankNumber)
                       : 0;
        strengths_.push_back(std::move(row));
    }

    const qsizetype count = cells.size();
    // Finds the side of the square; the added 0.5 keeps a root from landing just below a whole
    // number. 64 cells give 8, while 60 give 7, and as 7 * 7 is not 60 the grid is refused and
    // labels_ stays empty.
    const int n = static_cast<int>(std::floor(std::sqrt(static_cast<double>(count) + 0.5)));
    labels_.clear();
    // Fills the grid with no-value marks first, so nothing from the previous answer survives in a
    // cell that this one leaves blank.
    values_.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), kFxMatrixNoValue);
    if (n > 0 && count == static_cast<qsizetype>(n) * n) {
        labels_.assign(static_cast<std::size_t>(n), QString());
        for (int i = 0; i < count; ++i) {
            const QJsonObject cell = cells.at(i).toObject();
            // Cell i lies in row i / n and column i % n, so with n = 8 cell 10 is row 1, column 2.
            // Both axes write into the same labels_, which relies on bases and quotes coming in
            // the same order; the first non-empty name for a slot stays.
            QString& rowLabel = labels_[static_cast<std::size_t>(i / n)];
            const QString base = cell.value(QLatin1String("base")).toString();
            if (rowLabel.isEmpty() && !base.isEmpty())
                rowLabel = base;
            QString& columnLabel = labels_[static_cast<std::size_t>(i % n)];
            const QString quote = cell.value(QLatin1String("quote")).toString();
            if (columnLabel.isEmpty() && !quote.isEmpty())
                columnLabel = quote;
            const QJsonValue change = cell.value(QLatin1String("change_pct"));
            // A JSON null keeps the no-value mark and is painted as a dash. An absent key is not
            // null to Qt, so it is stored as 0.
            if (!change.isNull())
                values_[static_cast<std::size_t>(i)] = change.toDouble(0.0);
        }
    }

    const std::int64_t now = dense::nowMs();
    bool flashed = false;
    for (int i = 0; i < static_cast<int>(values_.size()); ++i) {
        const double value = values_[static_cast<std::size_t>(i)];
        if (std::isnan(value))
            continue;
        // The |= matters: a short-circuiting || would stop calling note after the first flash, and
        // later cells would go unrecorded.
        flashed |= flashes_.note(i, value, kFxMatrixFlashMove, now);
    }
    // Starting a running QTimer restarts its interval, so a timer already at work is left alone.
    if (flashed && !flashTimer_->isActive())
        flashTimer_->start();
    // One named strength is enough for the answer to count as good. The grid does not enter into
    // it, and the members have been replaced by this point whatever is returned.
    return !strengths_.empty();
}

void FxMatrixWindow::onFlashTick()
{
    // Uses the same clock as readAnswer and paintContent, since flash end times are compared with
    // it.
    flashes_.frame(this, flashTimer_, dense::nowMs());
}

void FxMatrixWindow::paintContent(QPainter& painter, const QRect& area)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(area, palette.panelBackground);
    const int width = area.width();
    const int height = area.height();
    const std::int64_t now = dense::nowMs();

    const int n = static_cast<int>(labels_.size());
    const QString& status = frame_.status;
    const bool hasData = n >= 1 && status == QLatin1String(kFrameLive);
    const bool failed =
        status.startsWith(QLatin1String(kFrameOffline)) || status.startsWith(QLatin1String(kFrameStale));
    const auto pill = panelStatusPill(frame_.lastOkMs, hasData, failed ? status : QString(), now);
    const QString title = windowLabel_.isEmpty() ? translate(QString::fromUtf8(kFxMatrixTitle))
                                                 : translate(QString::fromUtf8(kFxMatrixTitleWindow)).arg(windowLabel_);
    const int hb = dense::drawPanelHeader(painter, width, title, pill.text, pill.color, QString(), true);

    // The test is for a missing grid, not for the status, so cells already held stay on screen
    // when the status turns offline or stale, with the pill telling of the failure.
    if (n == 0) {
        const QString text =
            status.startsWith(QLatin1String(kFrameOffline)) ? status : QString::fromLatin1(kFxMatrixAwaiting);
        painter.setFont(dense::painterFont(painter, 9.5, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(16, hb, width - 32, height - hb), Qt::AlignCenter | Qt::TextWordWrap, translate(text));
        return;
    }

    const int sb = dense::drawSectionHeader(painter, 10, hb + 4, width - 20, QString::fromUtf8(kFxMatrixSection), 15);
    const int y0 = sb + 17;
    // Without strengths there are no tiles to draw, and the 45 pixels they would take go to the
    // cells.
    const int extra = strengths_.empty() ? 45 : 0;
    // The 70 pixels are the 60 left of the grid and a margin of 10. At width 720, 8 currencies get
    // 81 pixels a column; 20 would get 32, so the floor of 40 applies.
    const int cellWidth = std::max(40, (width - 70) / n);
    const int cellHeight = std::max(17, (height - sb - 85 + extra) / n);
    const double scale = fullScale();
    const QFont labelFont = dense::painterFont(painter, 8, 700);
    const QFont valueFont = dense::painterFont(painter, 9, 400);

    painter.setFont(labelFont);
    painter.setPen(palette.accentPressed);
    for (int c = 0; c < n; ++c)
        drawText(painter, QRect(60 + c * cellWidth, sb, cellWidth, 17), Qt::AlignCenter, labels_[static_cast<std::size_t>(c)]);

    for (int r = 0; r < n; ++r) {
        const int y = y0 + r * cellHeight;
        painter.setFont(labelFont);
        painter.setPen(palette.accentPressed);
        drawText(painter, QRect(10, y, 50, cellHeight), Qt::AlignCenter, labels_[static_cast<std::size_t>(r)]);
        painter.setFont(valueFont);
        for (int c = 0; c < n; ++c) {
            const int index = r * n + c;
            const QRect box(60 + c * cellWidth, y, cellWidth - 1, cellHeight - 1);
            // The diagonal is handled before the value is looked up, so a change sent for a
            // currency against itself is not shown.
            if (c == r) {
                painter.fillRect(box, palette.panelBackground);
                painter.setPen(palette.accentPressed);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box.adjusted(0, 0, -1, -1));
                continue;
            }
            const double value = values_[static_cast<std::size_t>(index)];
            if (std::isnan(value)) {
                dense::fillHeatCell(painter, box, 0.5);
                painter.setPen(palette.textMuted);
                drawText(painter, box, Qt::AlignCenter, QStringLiteral("-"));
                continue;
            }
            // Maps -scale to 0, no change to 0.5 and +scale to 1. With a scale of 1.2, a change of
            // 0.6 gives 0.75; a cell without a value uses the neutral 0.5.
            dense::fillHeatCell(painter, box, std::clamp(value / scale, -1.0, 1.0) * 0.5 + 0.5);
            const std::int64_t end = flashes_.endMs(index);
            if (end > now) {
                QColor tint = flashes_.direction(index) < 0 ? palette.negative : palette.positive;
                // The tint holds at 0.37 opacity until 400 ms remain, then fades evenly: with 200
                // ms left it is 0.185. It lies over the heat colour and under the number.
                tint.setAlphaF(static_cast<float>(0.37 * std::min(static_cast<double>(end - now) / kFxMatrixFlashFadeMs, 1.0)));
                painter.fillRect(box, tint);
            }
            painter.setPen(palette.textPrimary);
            drawText(painter, box.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                             QString::asprintf("%+.2f", value));
        }
    }

    // Smoothing is switched off so the one-pixel grid lines stay sharp. They are drawn after the
    // cells, since their positions fall on the cells' left and top edges and a later fill would
    // cover them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(palette.hairline);
    for (int k = 0; k <= n; ++k) {
        painter.drawLine(60 + k * cellWidth, y0, 60 + k * cellWidth, y0 + n * cellHeight);
        painter.drawLine(60, y0 + k * cellHeight, 60 + n * cellWidth, y0 + k * cellHeight);
    }
    painter.drawLine(10, y0, 60, y0);
    painter.setRenderHint(QPainter::Antialiasing, true);

    if (!strengths_.empty()) {
        // Sorts a copy, so strengths_ keeps the order of the answer. The stable sort leaves
        // currencies of equal rank in that order.
        std::vector<StrengthRow> order = strengths_;
        std::stable_sort(order.begin(), order.end(), [](const StrengthRow& a, const StrengthRow& b) { return a.rank < b.rank; });
        // The tiles have a scale of their own, apart from the grid's: strengths of 0.9 and -0.45
        // give a full bar and a half bar the other way.
        double barScale = kFxMatrixMinScale;
        for (const StrengthRow& row : order)
            barScale = std::max(barScale, std::abs(row.strength));
        const int sb2 = dense::drawSectionHeader(painter, 10, sb + n * cellHeight + 21, width - 20,
                                                 QString::fromUtf8(kFxMatrixStrengthSection), 15);
        // Eight tiles at width 720 are 87 pixels wide each; the floor of 48 takes over when there
        // are many.
        const int tileWidth = std::max(48, (width - 20) / std::max(static_cast<int>(order.size()), 1));
        for (std::size_t k = 0; k < order.size(); ++k) {
            const StrengthRow& row = order[k];
            const QRect tile(10 + static_cast<int>(k) * tileWidth, sb2, tileWidth - 2, 30);
            dense::fillSignedBar(painter, tile, std::clamp(row.strength / barScale, -1.0, 1.0));
            painter.setFont(labelFont);
            painter.setPen(palette.accentPressed);
            drawText(painter, QRect(tile.x(), tile.y(), tile.width(), 15), Qt::AlignCenter,
                             QStringLiteral("%1 %2").arg(QString::number(row.rank), row.currency));
            painter.setFont(valueFont);
            painter.setPen(row.strength > 0 ? palette.positive : row.strength < 0 ? palette.negative : palette.textMuted);
            drawText(painter, QRect(tile.x(), tile.y() + 14, tile.width(), 16), Qt::AlignCenter,
                             QString::asprintf("%+.2f", row.strength));
        }
    }

    // The caption names the change at which the heat colour is full, so a scale of 1.8 reads as
    // "+/-1.80%".
    dense::drawLegendFooter(painter, area,
                            translate(QString::fromLatin1(kFxMatrixCaption)).arg(QString::asprintf("%.2f", scale)),
                            {{translate(QStringLiteral("base stronger")), palette.positive},
                             {translate(QStringLiteral("base weaker")), palette.negative}},
                            true);
}

} // namespace veltrane
