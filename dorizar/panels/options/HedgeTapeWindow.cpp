/*
 * Charges each live price move against the current gamma curve and keeps the implied dealer
 * contracts in minute rows plus a running total. A timer, a symbol change or a direct call
 * replaces the curve, while prints arrive separately and are booked with whatever curve is in
 * place at that moment; booked rows are not recomputed. Painting only reads this state: a headline
 * for the last price, a plot of contracts per point, and the rows from newest to oldest.
 */
#include "panels/options/HedgeTapeWindow.h"

#include "marketdata/Symbols.h"
#include "settings/DisplayZone.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr const char* kTapeTitle = "Hedge Tape";
constexpr const char* kNotCovered = "NOT COVERED";
constexpr const char* kModel = "MODEL";
constexpr const char* kNoGrid = "NO GRID";
constexpr const char* kCoverageNotice = "The hedge tape covers ES and NQ (and their micros).";
constexpr const char* kWaitingGrid = "Waiting for the gamma book's projection grid";
constexpr const char* kWaitingPrint = "Waiting for the first print";
constexpr const char* kNotObserved = "Model-implied dealer hedging from our gamma book. Not observed flow.";
// Both %1 places take the root, since a multi-argument arg() replaces every occurrence of a
// marker. The minus sign here is not ASCII, which is why this text goes through the UTF-8
// translation helper.
constexpr const char* kHeadline = "%1 at %2: on +1 pt the book %3 %4 %1, on −1 pt the reverse";
constexpr const char* kLongGamma = "Long gamma here: hedging leans against the move";
constexpr const char* kShortGamma = "Short gamma here: hedging leans with the move";
constexpr const char* kOutsideGrid = "Price is outside the model grid (%1 to %2)";
constexpr const char* kGridSection = "CONTRACTS PER +1 PT ACROSS THE GRID";
constexpr const char* kTapeSection = "THE TAPE · ONE ROW A MINUTE, NEWEST FIRST";
constexpr const char* kFooter = "Model-implied, not observed flow · %1 contracts to stay delta-flat · IV held, OI frozen";
constexpr const char* kOffGrid = "off grid";
constexpr const char* kRowTextOffGrid = "OFF GRID";
constexpr int kTapeRowHeight = 16;

// Zero marks a market that is not covered. onSpotPrice refuses prints while the value is zero, and
// paintContent returns early for an empty root, so neither divides by it.
double pointValueOf(const QString& root)
{
    if (root == QLatin1String("ES"))
        return 50.0;
    if (root == QLatin1String("NQ"))
        return 20.0;
    return 0.0;
}

// The rounding of rowText: half away from zero, a plain integer.
QString plainRounded(double value)
{
    // The clamp keeps the value just inside the 64-bit range, about ±9.22e18, because llround has
    // no defined result beyond it.
    return QString::number(qlonglong(std::llround(std::clamp(value, -9.2e18, 9.2e18))));
}

QColor contractsColor(double value)
{
    const UiPalette& palette = uiPalette();
    // The 0.5 limit matches the rounding in formatHedgeContracts: 0.4 is written as "0" and stays
    // muted, while 0.5 rounds to 1 and takes a colour.
    if (!std::isfinite(value) || std::abs(value) < 0.5)
        return palette.textMuted;
    return value > 0 ? palette.positive : palette.negative;
}

} // namespace

QString eminiRootFor(const QString& symbol)
{
    const QString root = miniRootFor(symbol);
    return root == QLatin1String("ES") || root == QLatin1String("NQ") ? root : QString();
}

QString formatHedgeContracts(double contracts)
{
    if (!std::isfinite(contracts))
        return QString::fromUtf8("—");
    // Tests the rounded size before choosing a word, so 0.3 gives "0" and not "BUY 0". The
    // direction is carried by the word alone, which is why the number is formatted from its
    // absolute value.
    if (std::llround(std::min(std::abs(contracts), 9.2e18)) == 0)
        return QStringLiteral("0");
    return (contracts > 0 ? QStringLiteral("BUY ") : QStringLiteral("SELL "))
           + dense::formatGroupedInteger(std::abs(contracts));
}

HedgeTapeWindow::HedgeTapeWindow(QWidget* parent) : PerfPanel(parent)
{
    setMinimumSize(420, 360);
    // Promises Qt that every pixel is painted, so paintContent has to fill its whole rectangle
    // before drawing anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kProjectionPollMs);
    connect(refreshTimer_, &QTimer::timeout, this, &HedgeTapeWindow::pullProjection);
    refreshTimer_->start();
    // Comes after the timer is set up. The projection provider is still unset here, so the pull
    // inside setSymbol does nothing and the first grid arrives with a later pull or a direct
    // setProjection.
    setSymbol(QStringLiteral("ES"));
}

void HedgeTapeWindow::setSymbol(const QString& symbol)
{
    const QString root = veltrane::eminiRootFor(symbol);
    const QString clean = symbol.trimmed().toUpper();
    if (clean == symbol_ && root == root_)
        return;
    symbol_ = clean;
    // A contract roll or a micro of the same market keeps the tape.
    if (root != root_) {
        // Root, point value, tape and curve change together. Contracts already totalled were
        // divided by the old point value, and the old grid covers another market's prices, so
        // keeping either would mix two markets.
        root_ = root;
        pointValue_ = pointValueOf(root);
        resetTape();
        curve_ = {};
    }
    // Asks at once, so a new market need not wait for the next 15-second tick. With the same root
    // the curve was kept and is simply refreshed.
    pullProjection();
    markContentDirty();
}

PanelDataState HedgeTapeWindow::dataState() const
{
    if (root_.isEmpty())
        return PanelDataState::Empty;
    return curve_.usable() ? PanelDataState::Live : PanelDataState::Loading;
}

void HedgeTapeWindow::pullProjection()
{
    if (projectionProvider && !root_.isEmpty())
        setProjection(projectionProvider(root_));
}

void HedgeTapeWindow::setProjection(const GexProjection& projection)
{
    // An unusable projection replaces a good curve with the empty one. The panel then shows its
    // waiting state and moves are counted as off grid until a usable grid arrives, but the rows
    // and the total stay.
    curve_ = GammaCurve::fromProjection(projection);
    markContentDirty();
}

void HedgeTapeWindow::onSpotPrice(double price, qint64 ms)
{
    // An infinite print would be taken as the next move's start and poison the total.
    if (!(price > 0.0) || !std::isfinite(price) || !(pointValue_ > 0.0))
        return;
    // Integer division floors to the start of the minute: 125000 ms becomes 120000. Only the
    // newest row is compared, so prints are expected in time order, and a minute without prints
    // gets no row.
    const qint64 minuteMs = ms / kMinuteMs * kMinuteMs;
    if (rows_.isEmpty() || rows_.last().minuteMs != minuteMs) {
        // A new row opens at the previous print, not at its own first one, so the move across the
        // minute boundary is charged to the new minute. If the last print was 5000 and the next
        // minute starts at 5002, the row opens at 5000 and shows a move of 2. The very first print
        // has no predecessor and books no move.
        const double open = lastPrice_ > 0.0 ? lastPrice_ : price;
        rows_.append({minuteMs, open, open, 0.0, 0});
        // Dropping old rows leaves totalHedge_ alone, so after 240 rows the total covers more than
        // the rows still held.
        if (rows_.size() > kMaxMinuteRows)
            rows_.remove(0, rows_.size() - kMaxMinuteRows);
    }
    // Taken after the append and the trim, since both can move the list's elements and invalidate
    // an earlier reference.
    HedgeTapeRow& row = rows_.last();
    if (lastPrice_ > 0.0 && price != lastPrice_) {
        // The move is priced as a whole from the last print. It is NaN if either end lies outside
        // the grid or there is no usable curve, and such a move adds nothing to the row or the
        // total.
        const double flow = curve_.hedgeFlow(lastPrice_, price);
        if (!std::isfinite(flow)) {
            ++row.offGridMoves;
        } else {
            // Converts delta units to futures contracts: for ES, a flow of -100000 divided by 50
            // is -2000, shown as "SELL 2,000".
            const double contracts = flow / pointValue_;
            row.hedge += contracts;
            totalHedge_ += contracts;
        }
    }
    row.last = price;
    // Advances even when the move was off grid, so that stretch is skipped for good and the next
    // move starts from this print.
    lastPrice_ = price;
    markContentDirty();
}

// Leaves the curve in place and requests no repaint; both callers mark the content dirty
// themselves. With lastPrice_ at zero, the next print starts a fresh tape without a move.
void HedgeTapeWindow::resetTape()
{
    rows_.clear();
    lastPrice_ = 0.0;
    totalHedge_ = 0.0;
}

void HedgeTapeWindow::clearTape()
{
    resetTape();
    markContentDirty();
}

QString HedgeTapeWindow::rowText(int indexFromNewest) const
{
    if (indexFromNewest < 0 || indexFromNewest >= rows_.size())
        return {};
    const HedgeTapeRow& row = rows_[rows_.size() - 1 - indexFromNewest];
    const QString time = QDateTime::fromMSecsSinceEpoch(row.minuteMs, QTimeZone::utc()).toString(QStringLiteral("HH:mm"));
    // One off-grid move hides the minute's whole hedge, because the sum would be incomplete. Its
    // on-grid part is still in row.hedge and in the total. The time in this text is UTC, whereas
    // the painted table uses the display zone.
    const QString hedge = row.offGridMoves > 0 ? QString::fromLatin1(kRowTextOffGrid) : plainRounded(row.hedge);
    return QStringLiteral("%1 | %2 | %3 | %4 | %5")
        .arg(time, QString::number(row.last, 'f', 2), formatSignedPoints(row.last - row.open), hedge,
             plainRounded(totalHedge_));
}

void HedgeTapeWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);
    const int width = rect.width();
    const int height = rect.height();
    const int W = width - 20;
    const bool usable = curve_.usable();

    QString status = translate(QString::fromLatin1(kNoGrid));
    if (root_.isEmpty())
        status = QString::fromLatin1(kNotCovered);
    else if (usable)
        status = QString::fromLatin1(kModel);
    const int h = dense::drawPanelHeader(painter, width, QString::fromLatin1(kTapeTitle), status,
                                         usable ? palette.accent : palette.textMuted);

    // Everything below divides by the point value and by the grid's width and reads its first and
    // last spot, so it needs both a covered market and a usable curve.
    if (root_.isEmpty() || !usable) {
        dense::drawEmptyState(painter, QRect(10, h + 5, W, height - (h + 5) - 30),
                              QString::fromUtf8(root_.isEmpty() ? kCoverageNotice : kWaitingGrid));
        dense::drawLegendFooter(painter, rect, QString::fromLatin1(kNotObserved), {});
        return;
    }

    const QList<double>& spot = curve_.spot;
    const qsizetype n = spot.size();
    const QFont normal = dense::painterFont(painter, 8, 400);
    painter.setFont(normal);
    // Before the first print the middle of the grid stands in, which only gives valueAt a valid
    // argument; the headline below also requires a real last price.
    const double reference = lastPrice_ > 0.0 ? lastPrice_ : (spot.first() + spot.last()) / 2.0;
    const double g = curve_.valueAt(reference);
    int bandY = h + 5;
    const int lineFlags = Qt::AlignLeft | Qt::AlignVCenter;
    if (std::isfinite(g) && lastPrice_ > 0.0) {
        // Dealers trade against their gamma. For ES with g = 100000, a rise of one point means
        // -100000 / 50 = -2000, so the headline says the book sells 2,000.
        const double perPoint = -g / pointValue_;
        painter.setPen(palette.textSecondary);
        drawText(painter, QRect(10, h + 5, W, 14), lineFlags,
                         translateUtf8(kHeadline)
                             .arg(root_, QString::number(lastPrice_, 'f', 2),
                                  translate(perPoint < 0 ? QStringLiteral("sells") : QStringLiteral("buys")),
                                  dense::formatGroupedInteger(std::abs(perPoint))));
        painter.setPen(g >= 0 ? palette.positive : palette.negative);
        drawText(painter, QRect(10, h + 19, W, 14), lineFlags,
                         translateUtf8(g >= 0 ? kLongGamma : kShortGamma));
        bandY = h + 35;
    } else {
        painter.setPen(palette.textMuted);
        const QString text = lastPrice_ > 0.0 ? translateUtf8(kOutsideGrid)
                                                    .arg(QString::number(spot.first(), 'f', 0),
                                                         QString::number(spot.last(), 'f', 0))
                                              : translateUtf8(kWaitingPrint);
        drawText(painter, QRect(10, h + 5, W, 14), lineFlags, text);
        bandY = h + 23;
    }

    const int s = dense::drawSectionHeader(painter, 10, bandY, W, QString::fromLatin1(kGridSection), 15);
    const QRect plot(56, s + 4, W - 52, 70);
    std::vector<double> values(static_cast<size_t>(n));
    // The plotted value has the same sign and unit as the headline: contracts per +1 point,
    // positive for buying. Since lo and hi both start at 0, the dashed zero line falls within the
    // plotted range even when all values share a sign.
    double lo = 0.0;
    double hi = 0.0;
    for (qsizetype i = 0; i < n; ++i) {
        values[size_t(i)] = -curve_.gammaPerPoint[i] / pointValue_;
        lo = std::min(lo, values[size_t(i)]);
        hi = std::max(hi, values[size_t(i)]);
    }
    // A curve that is zero everywhere would leave no vertical range to scale by, so the range is
    // widened to -1 to +1.
    if (hi - lo < 1e-9) {
        hi += 1.0;
        lo -= 1.0;
    }
    const auto X = [&](double x) { return plot.left() + plot.width() * (x - spot.first()) / (spot.last() - spot.first()); };
    const auto Y = [&](double v) { return valueToY(plot, lo, hi, v); };
    painter.fillRect(plot, palette.panelBackground);
    painter.setPen(QPen(palette.border, 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), Y(0)), QPointF(plot.right(), Y(0)));
    QPainterPath path;
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF point(X(spot[i]), Y(values[size_t(i)]));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.setPen(QPen(palette.accent, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    // A flip of 0 means there is none, and it fails this test by itself because the first spot is
    // above 0. The last-price line below relies on the same fact before the first print.
    const bool flipShown = spot.first() < curve_.flip && curve_.flip < spot.last();
    if (flipShown) {
        painter.setPen(QPen(palette.textMuted, 1, Qt::DotLine));
        painter.drawLine(QPointF(X(curve_.flip), plot.bottom()), QPointF(X(curve_.flip), plot.top()));
    }
    if (spot.first() <= lastPrice_ && lastPrice_ <= spot.last()) {
        painter.setPen(QPen(palette.textPrimary, 1));
        painter.drawLine(QPointF(X(lastPrice_), plot.bottom()), QPointF(X(lastPrice_), plot.top()));
    }
    painter.setFont(normal);
    painter.setPen(palette.textDim);
    const QString hiText = (hi > 0 ? QStringLiteral("+") : QString()) + dense::formatGroupedInteger(hi);
    drawText(painter, QRect(10, plot.bottom() - plot.height() - 1, 44, 12), Qt::AlignRight | Qt::AlignTop, hiText);
    drawText(painter, QRect(10, plot.bottom() - 11, 44, 12), Qt::AlignRight | Qt::AlignBottom, dense::formatGroupedInteger(lo));
    drawText(painter, QRect(plot.left() + 4, plot.top() + 1, 120, 12), Qt::AlignLeft | Qt::AlignTop,
                     translate(QStringLiteral("buys on +1 pt")));
    drawText(painter, QRect(plot.left() + 4, plot.bottom() - 12, 120, 12), Qt::AlignLeft | Qt::AlignBottom,
                     translate(QStringLiteral("sells on +1 pt")));
    drawText(painter, QRect(plot.left(), plot.bottom() + 1, 60, 12), Qt::AlignLeft | Qt::AlignTop,
                     dense::formatGroupedInteger(spot.first()));
    drawText(painter, QRect(plot.right() - 60, plot.bottom() + 1, 60, 12), Qt::AlignRight | Qt::AlignTop,
                     dense::formatGroupedInteger(spot.last()));
    if (flipShown) {
        drawText(painter, QRectF(X(curve_.flip) - 60, plot.bottom() + 1, 120, 12), Qt::AlignCenter,
                         translateUtf8("γ flips %1").arg(QString::number(curve_.flip, 'f', 1)));
    }

    const int t = dense::drawSectionHeader(painter, 10, s + 90, W, QString::fromUtf8(kTapeSection), 15);
    // The time column takes 64 pixels, the next three get a quarter of the remainder each, and the
    // last absorbs the rounding: W = 401 gives 84, 84, 84 and 85.
    const int c = std::max(60, (W - 64) / 4);
    const std::vector<int> widths{64, c, c, c, W - 64 - 3 * c};
    const std::vector<Qt::Alignment> aligns{Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};
    const int r = dense::drawColumnHeaders(painter, 10, t + 1, W,
                                           {QStringLiteral("TIME"), QStringLiteral("LAST"), QStringLiteral("MOVE"),
                                            QStringLiteral("DEALERS"), QStringLiteral("SINCE START")},
                                           widths, -1, aligns, 4, 6);
    if (rows_.isEmpty()) {
        dense::drawEmptyState(painter, QRect(10, r, W, height - r - 30), QString::fromLatin1(kWaitingPrint));
    } else {
        // Rebuilds each row's closing total by walking back from the current one. With a total of
        // 500 and a newest hedge of -200, the first row shows 500 and the second 700. This needs
        // no stored totals and stays right after old rows are trimmed.
        double running = totalHedge_;
        int y = r;
        // The limit of 46 is one 16-pixel row plus 30 pixels kept free at the bottom for the
        // footer.
        for (qsizetype k = 0; k < rows_.size() && y <= height - 46; ++k, y += kTapeRowHeight) {
            const HedgeTapeRow& row = rows_[rows_.size() - 1 - k];
            dense::paintRowBackground(painter, QRect(10, y, W, kTapeRowHeight), int(k), 0.0, 0);
            painter.setFont(dense::painterFont(painter, 8, k == 0 ? 700 : 400));
            int x = 10;
            // Each call moves x on by the column's width, so the cells have to be drawn from left
            // to right in column order.
            const auto cell = [&](int column, const QColor& colour, const QString& text) {
                const int w = column == 4 ? W - (x - 10) : widths[size_t(column)];
                painter.setPen(colour);
                drawText(painter, QRect(x + 4, y, w - 10, kTapeRowHeight), int(aligns[size_t(column)]) | Qt::AlignVCenter, text);
                x += w;
            };
            const QDateTime at = toDisplayTime(QDateTime::fromMSecsSinceEpoch(row.minuteMs, QTimeZone::utc()));
            cell(0, palette.textSecondary, at.toString(QStringLiteral("HH:mm")));
            cell(1, palette.textPrimary, QString::number(row.last, 'f', 2));
            const double move = row.last - row.open;
            cell(2, move > 0 ? palette.positive : move < 0 ? palette.negative : palette.textMuted, formatSignedPoints(move));
            if (row.offGridMoves > 0)
                cell(3, palette.textDim, translate(QString::fromLatin1(kOffGrid)));
            else
                cell(3, contractsColor(row.hedge), formatHedgeContracts(row.hedge));
            cell(4, contractsColor(running), formatHedgeContracts(running));
            // Subtracts the hedge even for a row marked off grid, because its on-grid moves did
            // enter the total.
            running -= row.hedge;
        }
    }
    dense::drawLegendFooter(painter, rect, translateUtf8(kFooter).arg(root_), {}, true);
}

} // namespace veltrane
