/*
 * Sums delta, gamma and theta of the open positions per underlying and paints them as a ranked
 * table under a header with the portfolio totals. The model's change signals and a repeating timer
 * both lead to recompute(), which rebuilds the rows and totals, compares each net delta with the
 * previous one and records flashes. Painting only reads that state, while a second, faster timer
 * repaints as long as a flash runs. Last deltas and flash records are keyed by underlying, so they
 * survive the rebuilding and sorting of the rows.
 */
#include "panels/options/AggregateGreeksWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "zorevav/PositionsModel.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr const char* kGreeksTitle = "PORTFOLIO GREEKS - BY UNDERLYING";
constexpr const char* kNoPositions = "NO POSITIONS";
constexpr const char* kNoOptionPositions = "No open option positions";
constexpr const char* kExposureSection = "EXPOSURE BY UNDERLYING";
constexpr const char* kGreeksCaption = "net position-weighted greeks - sorted by |delta|";
constexpr int kGreeksRowHeight = 17;

// The model's raw number of a cell: the displayed text is rounded (gamma to 4 decimals) and
// drifts when summed. Unreadable values count as 0.
double cellNumber(const QAbstractItemModel& model, int row, int column)
{
    const QVariant value = model.data(model.index(row, column), PositionsModel::SortValueRole);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// The sign is written for positive numbers too: 12.3456 with 2 decimals gives "+12.35", and 0
// gives "+0.00".
QString signedText(double value, int decimals)
{
    return QString::asprintf("%+.*f", decimals, value);
}

} // namespace

// The match is case-sensitive and needs the underscores on both sides, so a symbol that merely
// contains an underscore is returned whole.
QString greeksUnderlyingOf(const QString& symbol)
{
    if (symbol.contains(QLatin1String("_CALL_")) || symbol.contains(QLatin1String("_PUT_")))
        return symbol.section(QLatin1Char('_'), 0, 0);
    return symbol;
}

AggregateGreeksWindow::AggregateGreeksWindow(PositionsModel* positionsModel, QWidget* parent)
    : QWidget(parent), model_(positionsModel)
{
    // Qt does not clear the background of an opaque widget, so paintEvent() has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(820, 400);
    recomputeTimer_ = new QTimer(this);
    recomputeTimer_->setInterval(kRecomputeMs);
    connect(recomputeTimer_, &QTimer::timeout, this, [this] {
        // The timer skips a hidden window, but the model's signals below still recompute it.
        if (isVisible())
            recompute();
    });
    recomputeTimer_->start();
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kFlashTickMs);
    connect(flashTimer_, &QTimer::timeout, this, &AggregateGreeksWindow::onFlashTick);
    if (model_) {
        connect(model_, &QAbstractItemModel::dataChanged, this, &AggregateGreeksWindow::onModelChanged);
        connect(model_, &QAbstractItemModel::rowsInserted, this, &AggregateGreeksWindow::onModelChanged);
        connect(model_, &QAbstractItemModel::rowsRemoved, this, &AggregateGreeksWindow::onModelChanged);
        connect(model_, &QAbstractItemModel::modelReset, this, &AggregateGreeksWindow::onModelChanged);
    }
    // This first pass stores the starting deltas, so positions already in the model do not flash.
    // With a null model it leaves the table empty.
    recompute();
}

PositionsModel* AggregateGreeksWindow::positionsModel() const
{
    // The cast holds because model_ is set only in the constructor, from a PositionsModel. The
    // result is null once the model has been destroyed.
    return static_cast<PositionsModel*>(model_.data());
}

void AggregateGreeksWindow::onModelChanged()
{
    // Only a model signal moves this stamp. A recompute by the timer leaves it alone, so the
    // status pill is given the time of the last real change.
    lastChangeMs_ = dense::nowMs();
    recompute();
}

void AggregateGreeksWindow::recompute()
{
    rows_.clear();
    totalDelta_ = totalGamma_ = totalTheta_ = 0.0;
    if (!model_) {
        update();
        return;
    }
    const QAbstractItemModel& model = *model_;
    // Maps an underlying to its index in rows_. Indexes stay good while push_back reallocates the
    // vector, but not after the sort below.
    QHash<QString, qsizetype> at;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString symbol = model.data(model.index(row, PositionsModel::SymbolColumn)).toString();
        // A quantity that cannot be read comes back as 0, so such a row is skipped like a closed
        // position.
        if (symbol.isEmpty() || cellNumber(model, row, PositionsModel::QtyColumn) == 0.0)
            continue;
        // The cells are added as they stand, with no multiplication by quantity here. Two ES legs
        // with deltas 12.5 and -4.0 give one row with 2 legs and a net delta of 8.5.
        const double delta = cellNumber(model, row, PositionsModel::DeltaColumn);
        const double gamma = cellNumber(model, row, PositionsModel::GammaColumn);
        const double theta = cellNumber(model, row, PositionsModel::ThetaColumn);
        const QString underlying = greeksUnderlyingOf(symbol);
        auto found = at.constFind(underlying);
        if (found == at.cend()) {
            found = at.insert(underlying, qsizetype(rows_.size()));
            rows_.push_back({underlying});
        }
        UnderlyingExposure& entry = rows_[size_t(*found)];
        ++entry.legs;
        entry.delta += delta;
        entry.gamma += gamma;
        entry.theta += theta;
        totalDelta_ += delta;
        totalGamma_ += gamma;
        totalTheta_ += theta;
    }
    // Size decides, not sign: -40 ranks above 25. Equal sizes have no guaranteed order.
    std::sort(rows_.begin(), rows_.end(), [](const UnderlyingExposure& a, const UnderlyingExposure& b) {
        return std::abs(a.delta) > std::abs(b.delta);
    });

    const std::int64_t now = dense::nowMs();
    for (const UnderlyingExposure& row : rows_) {
        const auto last = lastDelta_.constFind(row.underlying);
        // An underlying seen for the first time has nothing to compare with and does not flash;
        // the tolerance hides rounding noise from summing. A move from 8.5 to 8.0 stores direction
        // -1 and a deadline 120 ms ahead.
        if (last != lastDelta_.cend() && std::abs(*last - row.delta) > 1e-9) {
            flashDeadline_.insert(row.underlying, now + kFlashMs);
            flashDirection_.insert(row.underlying, row.delta > *last ? 1 : -1);
        }
        lastDelta_.insert(row.underlying, row.delta);
    }
    // Expired deadlines stay in the hash, so the timer can start here with nothing flashing; the
    // next tick then stops it.
    if (!flashDeadline_.isEmpty() && !flashTimer_->isActive())
        flashTimer_->start();
    update();
}

bool AggregateGreeksWindow::isFlashing() const
{
    const std::int64_t now = dense::nowMs();
    return std::any_of(flashDeadline_.cbegin(), flashDeadline_.cend(), [now](std::int64_t d) { return d > now; });
}

void AggregateGreeksWindow::onFlashTick()
{
    // The repaint comes before the check so that the last tick clears the highlight. With a 33 ms
    // tick and a 120 ms flash, the fourth tick, at about 132 ms, paints the plain row and stops
    // the timer.
    update();
    if (!isFlashing())
        flashTimer_->stop();
}

void AggregateGreeksWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect(), palette.appBackground);
    const int w = width();
    const std::int64_t now = dense::nowMs();
    // Zero counts as positive here.
    const auto signColour = [&](double v) { return v >= 0 ? palette.positive : palette.negative; };

    QString status = QString::fromLatin1(kNoPositions);
    QColor statusColour = palette.textMuted;
    std::vector<dense::StatItem> stats;
    if (!rows_.empty()) {
        const dense::ColoredText pill = dense::panelStatusPill(lastChangeMs_, true, QString(), now);
        status = pill.text;
        statusColour = pill.color;
        stats = {{QStringLiteral("NET DELTA"), signedText(totalDelta_, 2), palette.textPrimary},
                 {QStringLiteral("NET GAMMA"), signedText(totalGamma_, 3), signColour(totalGamma_)},
                 {QStringLiteral("NET THETA / DAY"), signedText(totalTheta_, 2), signColour(totalTheta_)}};
    }
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, w, QString::fromLatin1(kGreeksTitle), QString(),
                                                             stats, status, statusColour);
    if (rows_.empty()) {
        dense::drawEmptyState(painter, QRect(16, headerBottom, w - 32, height() - headerBottom),
                              QString::fromLatin1(kNoOptionPositions));
        return;
    }

    const int tableWidth = w - 20;
    int y = dense::drawSectionHeader(painter, 10, headerBottom + 4, tableWidth, QString::fromLatin1(kExposureSection), 15);
    // The fixed columns take 96 and 52 pixels and the margins 20, which makes 168. At a width of
    // 820, E is 217 and the last column takes the rounding remainder, 218, so the columns add up
    // to the table width of 800.
    const int E = (w - 168) / 3;
    const int rest = w - 168 - 2 * E;
    const int widths[] = {96, 52, E, E, rest};
    const char* labels[] = {"Underlying", "Legs", "Net D", "Net G", "Net T"};
    painter.setFont(uiFont(8.5, true));
    painter.setPen(palette.accent);
    int x = 10;
    for (int c = 0; c < 5; ++c) {
        const int align = (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        drawText(painter, QRect(x, y, widths[c] - 3, 16), align, translate(QString::fromLatin1(labels[c])));
        x += widths[c];
    }
    painter.fillRect(QRect(10, y + 16, tableWidth, 1), palette.hairline);

    // Bars are relative to the largest net delta: with -40 and 10 they fill 1.0 and 0.25 of the
    // cell. If every delta is 0 the scale stays 0, and the test at the bar avoids dividing by it.
    double scale = 0.0;
    for (const UnderlyingExposure& row : rows_)
        scale = std::max(scale, std::abs(row.delta));
    int rowY = y + 19;
    // Rows that would reach into the bottom 17 pixels are not drawn, though the header totals
    // still include them.
    for (size_t i = 0; i < rows_.size() && rowY + kGreeksRowHeight <= height() - 17; ++i, rowY += kGreeksRowHeight) {
        const UnderlyingExposure& row = rows_[i];
        dense::paintFlashRow(painter, QRect(10, rowY, tableWidth, kGreeksRowHeight), int(i),
                             flashDeadline_.value(row.underlying), flashDirection_.value(row.underlying), now);
        painter.setFont(uiFont(9, true));
        painter.setPen(palette.accent);
        // The left edges 10, 106 and 158 used in this loop are the running sums of the header's
        // column widths, so a change to widths must be made here as well.
        drawText(painter, QRect(10, rowY, 93, kGreeksRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.underlying);
        painter.setFont(uiFont(9, false));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(106, rowY, 49, kGreeksRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(row.legs));
        const QRect deltaCell(158, rowY, E, kGreeksRowHeight);
        const QColor deltaColour = signColour(row.delta);
        // The bar is painted before the number so that the text stays on top of it.
        dense::fillBarFraction(painter, deltaCell.adjusted(2, 2, -2, -2), scale > 0 ? std::abs(row.delta) / scale : 0.0,
                               deltaColour);
        painter.setFont(uiFont(9, true));
        painter.setPen(deltaColour);
        drawText(painter, deltaCell.adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, signedText(row.delta, 2));
        painter.setFont(uiFont(9, false));
        painter.setPen(signColour(row.gamma));
        drawText(painter, QRect(158 + E, rowY, E - 3, kGreeksRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         signedText(row.gamma, 3));
        painter.setPen(signColour(row.theta));
        drawText(painter, QRect(158 + 2 * E, rowY, rest - 3, kGreeksRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         signedText(row.theta, 2));
    }
    dense::drawLegendFooter(painter, rect(), QString::fromLatin1(kGreeksCaption),
                            {{QStringLiteral("long/+"), palette.positive}, {QStringLiteral("short/-"), palette.negative}});
}

} // namespace veltrane
