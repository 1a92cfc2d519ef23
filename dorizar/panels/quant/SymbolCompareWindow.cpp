/*
 * Recomputing and painting are kept apart here. Edits to the symbol or bar-count fields, and a
 * timer while the panel is visible, run onInputsChanged, which rebuilds the curves, the final
 * changes and the list of left-out fields, then marks the content dirty. paintContent works from
 * those stored results and picks the leader, the laggard and the least correlated pair itself. The
 * shared arrays are indexed by field (0 to 2), so a symbol, its curve and its colour stay matched
 * when another field drops out.
 */
#include "panels/quant/SymbolCompareWindow.h"

#include "panels/quant/AlignedBars.h"
#include "ui/PaintedText.h"
#include "ui/PlotFrame.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace veltrane {

namespace {

constexpr int kCompareTickMs = 2000;
// Serves both the layout and the painting: the header is shifted down by this height so that it
// starts below the input widgets.
constexpr int kInputBarHeight = 28;
const char* const kDefaultSymbols[3] = {"ES", "NQ", "BTC"};
const char kEmptyText[] = "Enter symbols above to overlay their normalized (rebased-to-100) curves.";

// Takes the field index, not the position among the drawn curves, so a symbol keeps its colour
// when an earlier field has no data.
QColor curveColour(std::size_t k)
{
    const UiPalette& palette = uiPalette();
    return k == 0 ? palette.positive : k == 1 ? palette.negative : palette.magenta;
}

// The sign is chosen before rounding and the magnitude is formatted separately: 1.234 gives
// "+1.23%", zero gives "+0.00%" and -0.004 gives "-0.00%".
QString signedPercent(double change)
{
    return QStringLiteral("%1%2%").arg(change < 0 ? QStringLiteral("-") : QStringLiteral("+"),
                                        QString::number(std::abs(change), 'f', 2));
}

} // namespace

double tailCorrelation(const std::vector<double>& a, const std::vector<double>& b)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t m = std::min(a.size(), b.size());
    if (m < 2)
        return nan;
    // Both pointers skip the surplus at the front, so the newest values are paired. With sizes 5
    // and 3, m is 3 and x starts at a[2] while y starts at b[0].
    const auto* x = a.data() + (a.size() - m);
    const auto* y = b.data() + (b.size() - m);
    double mx = 0;
    double my = 0;
    for (std::size_t i = 0; i < m; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(m);
    my /= double(m);
    double sxx = 0;
    double syy = 0;
    double sxy = 0;
    for (std::size_t i = 0; i < m; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // Written as a negated comparison so that a NaN sum is rejected along with a zero one; the
    // division below would otherwise have no meaningful result.
    if (!(sxx > 0) || !(syy > 0))
        return nan;
    // Plain sums are enough, because the sample count would cancel between the numerator and the
    // root.
    return sxy / std::sqrt(sxx * syy);
}

SymbolCompareWindow::SymbolCompareWindow(EngineHandle* engineHandle, QWidget* parent)
    : PerfPanel(parent), engine(engineHandle)
{
    setMinimumSize(640, 420);
    // Qt does not clear the background before a paint with this attribute, so paintContent has to
    // fill its whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* inputBar = new QWidget(this);
    inputBar->setFixedHeight(kInputBarHeight);
    dense::applyFormStyle(inputBar);
    auto* row = new QHBoxLayout(inputBar);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    for (std::size_t k = 0; k < 3; ++k) {
        row->addWidget(new QLabel(translate(QStringLiteral("SYM%1")).arg(QChar(u'A' + char16_t(k))), inputBar));
        auto* edit = new QLineEdit(QString::fromLatin1(kDefaultSymbols[k]), inputBar);
        edit->setMaxLength(8);
        edit->setFixedWidth(58);
        row->addWidget(edit);
        symbolEdits[k] = edit;
    }
    row->addWidget(new QLabel(QStringLiteral("BARS"), inputBar));
    barsSpin = new QSpinBox(inputBar);
    barsSpin->setRange(20, 480);
    barsSpin->setValue(60);
    barsSpin->setFixedWidth(64);
    row->addWidget(barsSpin);
    row->addStretch();
    layout->addWidget(inputBar);
    // An empty widget takes up the stretch and keeps the input bar at the top, leaving the area
    // below it for the painted content.
    layout->addWidget(new QWidget(this), 1);

    // Slots run in connection order, so the curves are recomputed before barSymbolsEdited goes
    // out. Bars that arrive in answer to the signal are picked up by a later tick.
    for (QLineEdit* edit : symbolEdits) {
        connect(edit, &QLineEdit::editingFinished, this, &SymbolCompareWindow::onInputsChanged);
        connect(edit, &QLineEdit::editingFinished, this, [this] { emit barSymbolsEdited(barSymbols()); });
    }
    connect(barsSpin, &QSpinBox::valueChanged, this, &SymbolCompareWindow::onInputsChanged);
    tickTimer = new QTimer(this);
    connect(tickTimer, &QTimer::timeout, this, &SymbolCompareWindow::onTick);
    tickTimer->start(kCompareTickMs);
    // Computes the first result at once instead of after the first timer interval. It needs all
    // the input widgets to exist, hence its place at the end.
    onInputsChanged();
}

SymbolCompareWindow::~SymbolCompareWindow() = default;

// Blank fields are skipped and duplicates are kept, so a position in the list is not a field
// index: "es", "" and " btc" give ES and BTC.
QStringList SymbolCompareWindow::barSymbols() const
{
    QStringList list;
    for (QLineEdit* edit : symbolEdits) {
        const QString symbol = edit->text().trimmed().toUpper();
        if (!symbol.isEmpty())
            list << symbol;
    }
    return list;
}

// A hidden panel does no work on the timer, so after being shown again it can hold older curves
// until the next tick.
void SymbolCompareWindow::onTick()
{
    if (isVisible())
        onInputsChanged();
}

// Rebuilds all results from the current inputs. Each exit marks the content dirty, so the early
// returns also lead to a repaint. Without an engine the stored results are left as they are.
void SymbolCompareWindow::onInputsChanged()
{
    if (!engine) {
        markContentDirty();
        return;
    }
    const std::size_t window = std::size_t(barsSpin->value());
    std::array<std::vector<TimedClose>, 3> series;
    // Old results are cleared before the blank check, so emptying a field also removes its curve.
    // A field without bars keeps an empty series and drops out below.
    for (std::size_t k = 0; k < 3; ++k) {
        symbols[k] = symbolEdits[k]->text().trimmed().toUpper();
        rebased[k].clear();
        lastChange[k] = 0;
        if (k == 0)
            unaligned.clear();
        if (symbols[k].isEmpty())
            continue;
        if (std::optional<std::vector<TimedClose>> bars = recentTimedCloses(*engine, symbols[k]))
            series[k] = std::move(*bars);
    }
    std::vector<std::size_t> participants;
    for (std::size_t k = 0; k < 3; ++k)
        if (series[k].size() >= 2)
            participants.push_back(k);
    if (participants.empty()) {
        markContentDirty();
        return;
    }
    // A field whose bars share fewer than two times with the fields before it is left out
    // and named, rather than blanking every curve (a quote-seeded series has its own times).
    std::set<int64_t> common;
    // The first field with enough bars sets the reference times, so field order matters. With
    // times {1,2,3,4}, {3,4,5} and {1,2}, the second field narrows the set to {3,4}, and the third
    // is then left out although it shares two times with the first.
    for (const TimedClose& bar : series[participants.front()])
        common.insert(bar.time);
    std::vector<std::size_t> aligned{participants.front()};
    for (std::size_t p = 1; p < participants.size(); ++p) {
        std::set<int64_t> times;
        for (const TimedClose& bar : series[participants[p]])
            if (common.count(bar.time))
                times.insert(bar.time);
        if (times.size() < 2) {
            unaligned.push_back(participants[p]);
            continue;
        }
        // The set only shrinks, so each field accepted earlier still has a bar at every remaining
        // time; the lookups below rely on this.
        common = std::move(times);
        aligned.push_back(participants[p]);
    }
    participants = std::move(aligned);
    // The set is ordered, so the times run from oldest to newest and the surplus is cut from the
    // front. The window counts shared bars: with 75 shared times and a window of 60, the first 15
    // go.
    std::vector<int64_t> times(common.begin(), common.end());
    if (times.size() > window)
        times.erase(times.begin(), times.end() - std::ptrdiff_t(window));
    // Still possible with a single field, because repeated bar times collapse into one entry of
    // the set.
    if (times.size() < 2) {
        markContentDirty();
        return;
    }
    for (std::size_t k : participants) {
        // Inserting an existing key replaces its value, so the last close wins when a time occurs
        // twice.
        QMap<int64_t, double> closeAt;
        for (const TimedClose& bar : series[k])
            closeAt.insert(bar.time, bar.close);
        const double base = closeAt.value(times.front());
        // Rejects zero, negative and NaN bases, which cannot serve as the 100 level. Such a field
        // gets no curve and is not listed as unaligned either.
        if (!(base > 0))
            continue;
        std::vector<double>& curve = rebased[k];
        curve.reserve(times.size());
        // Closes of 50, 51 and 49 become 100, 102 and 98, and the change is then -2, already in
        // percent. All curves get the same length, so equal indexes mean equal times.
        for (int64_t t : times)
            curve.push_back(closeAt.value(t) * 100.0 / base);
        lastChange[k] = curve.back() - 100.0;
    }
    markContentDirty();
}

void SymbolCompareWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.panelBackground);

    std::vector<std::size_t> valid;
    for (std::size_t k = 0; k < 3; ++k)
        if (rebased[k].size() >= 2)
            valid.push_back(k);
    // This is the requested window as set in the box; the curves may hold fewer points when fewer
    // times are shared.
    const int bars = barsSpin->value();
    QColor statusColour = palette.textMuted;
    std::vector<dense::HeaderStat> stats;
    if (valid.empty()) {
        statusText = compareLeadText(QString(), QString(), 0, bars);
    } else {
        std::size_t leader = valid.front();
        std::size_t laggard = valid.front();
        // The comparisons are strict, so ties keep the earlier field. When all changes are equal,
        // leader and laggard are the same field and the spread is shown without a value.
        for (std::size_t k : valid) {
            if (lastChange[k] > lastChange[leader])
                leader = k;
            if (lastChange[k] < lastChange[laggard])
                laggard = k;
        }
        statusText = compareLeadText(symbols[leader], signedPercent(lastChange[leader]), int(valid.size()), bars);
        statusColour = lastChange[leader] >= 0 ? palette.positive : palette.negative;

        double lowest = std::numeric_limits<double>::quiet_NaN();
        QString lowestPair;
        for (std::size_t a = 0; a < valid.size(); ++a) {
            for (std::size_t b = a + 1; b < valid.size(); ++b) {
                const double r = tailCorrelation(rebased[valid[a]], rebased[valid[b]]);
                // NaN in `lowest` means no pair has been accepted yet, so the first usable
                // correlation is taken and later ones must be strictly lower. Pairs with a flat
                // curve give NaN and are passed over.
                if (std::isnan(r) || (!std::isnan(lowest) && !(r < lowest)))
                    continue;
                lowest = r;
                lowestPair = QStringLiteral("%1/%2").arg(symbols[valid[a]], symbols[valid[b]]);
            }
        }
        if (leader != laggard)
            stats.push_back({translate(QStringLiteral("REL SPREAD %1 vs %2")).arg(symbols[leader], symbols[laggard]),
                             translate(QStringLiteral("%1 pp"))
                                 .arg(QString::number(lastChange[leader] - lastChange[laggard], 'f', 2)),
                             {},
                             true});
        else
            stats.push_back({translate(QStringLiteral("REL SPREAD")), QString(), {}, true});
        if (!std::isnan(lowest))
            stats.push_back({translate(QStringLiteral("MIN CORR %1")).arg(lowestPair),
                             QString::number(lowest, 'f', 2), lowest < 0 ? palette.magenta : palette.positive, true});
        else
            stats.push_back({translate(QStringLiteral("MIN CORR")), QString(), {}, true});
    }
    statTexts.clear();
    for (const dense::HeaderStat& stat : stats)
        statTexts << stat.label + QLatin1Char('=') + stat.value;

    // The header is drawn from y = 0 in shifted coordinates, so the bar height must be added to
    // the returned bottom edge once the painter is restored.
    painter.save();
    painter.translate(0, kInputBarHeight);
    const int headerBottom = dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("SYMBOL COMPARE"),
                                                             QString(), stats, statusText, statusColour);
    painter.restore();
    const int y0 = headerBottom + kInputBarHeight;
    if (valid.empty()) {
        dense::drawEmptyState(painter, QRect(0, y0, rect.width(), rect.height() - y0), QString::fromLatin1(kEmptyText));
        return;
    }

    // Starting both bounds at 100 keeps the base level inside the range. A NaN value fails both
    // comparisons and leaves the bounds unchanged.
    double hi = 100;
    double lo = 100;
    for (std::size_t k : valid) {
        for (double v : rebased[k]) {
            hi = std::max(hi, v);
            lo = std::min(lo, v);
        }
    }

    const int ly = y0 + 4;
    painter.setFont(dense::painterFont(painter, 7.5, 400));
    int x = 10;
    for (std::size_t k : valid) {
        const QString text = QStringLiteral("%1  %2").arg(symbols[k], signedPercent(lastChange[k]));
        const int w = painter.fontMetrics().horizontalAdvance(text);
        if (x + w + 16 > rect.width() - 12)
            break;
        painter.setPen(QPen(curveColour(k), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(x, ly + 9), QPointF(x + 12, ly + 9));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(x + 16, ly, w + 4, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += w + 30;
    }
    // Continues on the legend's row from the x it reached; as there, the first text that does not
    // fit ends the loop.
    for (std::size_t k : unaligned) {
        const QString text = translate(QStringLiteral("%1: no bar times shared with the others")).arg(symbols[k]);
        const int w = painter.fontMetrics().horizontalAdvance(text);
        if (x + w > rect.width() - 12)
            break;
        painter.setPen(palette.textDim);
        drawText(painter, QRect(x, ly, w + 4, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += w + 30;
    }

    painter.setFont(dense::painterFont(painter, 7, 400));
    // Adds 8% of the range on each side, but at least 0.5. A range of 90 to 110 gets 1.6 and
    // becomes 88.4 to 111.6; flat curves at 100 get 99.5 to 100.5.
    const double pad = std::max((hi - lo) * 0.08, 0.5);
    double yMax = hi + pad;
    const double yMin = lo - pad;
    if (yMax - yMin < 1e-9)
        yMax = yMin + 1;
    // The space kept free on the right holds the value pills, which start 2 pixels beyond the plot
    // and are 54 wide.
    const QRectF plot(rect.left() + 6, ly + 24, std::max(rect.width() - 8 - 56, 0),
                      std::max(double(rect.bottom() - (ly + 20) - 4 - 10), 0.0));
    if (plot.width() < 50 || plot.height() < 50)
        return;
    const PlotFrame frame{plot, yMin, yMax};
    painter.fillRect(plot, palette.insetBackground);
    const QList<double> ticks = drawPlotGrid(painter, frame, 0);
    const QColor axis(160, 165, 170);
    if (yMin < 100 && 100 < yMax) {
        const double y = std::round(frame.yFor(100)) + 0.5;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor dashed = axis;
        dashed.setAlpha(128);
        painter.setPen(QPen(dashed, 1, Qt::DashLine, Qt::SquareCap));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.restore();
        painter.setPen(axis);
        drawText(painter, QRectF(plot.left() + 4, y - 13, plot.width() - 8, 12), Qt::AlignLeft | Qt::AlignVCenter,
                         translate(QStringLiteral("100 base")));
    }

    painter.save();
    // The margin of 2 pixels keeps strokes along the edge from being cut. The clip must be lifted
    // before the end dots and pills, which reach outside the plot.
    painter.setClipRect(plot.adjusted(-2, -2, 2, 2));
    for (std::size_t k : valid) {
        const std::vector<double>& curve = rebased[k];
        const double count = double(curve.size());
        QPainterPath path;
        int points = 0;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            if (!std::isfinite(curve[i]))
                continue;
            // Points are spaced evenly by index, not by time: 5 points over 200 pixels fall at 0,
            // 50, 100, 150 and 200. Valid curves have at least two values, so the divisor is never
            // zero.
            const QPointF p(plot.left() + double(i) * plot.width() / (count - 1), frame.yFor(curve[i]));
            if (points++ == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        if (points < 2)
            continue;
        painter.setPen(QPen(curveColour(k), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
    drawPlotBackground(painter, plot);
    drawPlotYLabels(painter, frame, ticks, 1);

    struct Tag {
        double y;
        QColor colour;
        QString text;
    };
    std::vector<Tag> tags;
    for (std::size_t k : valid) {
        const double y = frame.yFor(rebased[k].back());
        // The larger dot in the background colour goes first and leaves a ring around the coloured
        // one, setting it off from the lines.
        dense::drawDot(painter, plot.left() + plot.width(), y, palette.insetBackground, 3.6);
        dense::drawDot(painter, plot.left() + plot.width(), y, curveColour(k), 2.2);
        tags.push_back({y, curveColour(k), QString::number(rebased[k].back(), 'f', 1)});
    }
    // Sorting from top to bottom lets the loop below resolve collisions by pushing pills downwards
    // only; the stable sort keeps field order for equal heights.
    std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.y < b.y; });
    const double tagLo = plot.top() + 9;
    const double tagHi = plot.top() + plot.height() - 9;
    std::optional<double> previous;
    for (const Tag& tag : tags) {
        // Pills are 18 high, so their centres stay 9 inside the plot and 18 apart: wanted
        // positions 100, 105 and 110 become 100, 118 and 136. The second clamp takes priority over
        // the spacing, which keeps the last pills within the plot.
        double y = std::min(std::max(tag.y, tagLo), tagHi);
        if (previous && y < *previous + 18)
            y = *previous + 18;
        y = std::min(y, tagHi);
        dense::drawTagPill(painter, QRect(int(plot.left() + plot.width()) + 2, int(y) - 9, 54, 18), tag.colour,
                           tag.text);
        previous = y;
    }
}

QString compareLeadText(const QString& leader, const QString& change, int symbols, int bars)
{
    if (symbols == 0)
        return translateCount(QStringLiteral("— · %1 bar"), QStringLiteral("— · %1 bars"), bars);
    // The bar count, not the symbol count, is passed as the number that goes with the singular and
    // plural forms; it is also the fourth filled value.
    return translateCountFilled(QStringLiteral("LEAD %1 %2  ·  %3 sym · %4 bar"),
                                QStringLiteral("LEAD %1 %2  ·  %3 sym · %4 bars"), bars,
                                {leader, change, QString::number(symbols), QString::number(bars)});
}

} // namespace veltrane
