/*
 * Simulates geometric Brownian motion price paths and paints them as a faint fan with percentile
 * bands, a median, a barrier line and a hover read-out. The spin boxes feed inputs(),
 * simulateMonteCarlo() fills a plain run, and hold() moves the result into the panel that
 * paintContent() draws from. Both RE-SIM runs and the fan image are made on the thread pool from
 * copied or shared data, and come back to the panel through calls queued on the application
 * object. Members are touched only on the GUI thread: a generation number decides which run is
 * accepted, and a key decides which image is. Each accepted run raises heldRun, which changes the
 * key and so makes the next paint ask for a new image.
 */
#include "panels/quant/MonteCarloWindow.h"
#include "ui/dense/DenseFormats.h"

#include "ui/PaintedText.h"
#include "ui/PlotFrame.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace veltrane {

namespace {

// Turns yearly drift and volatility into daily ones; one simulated step is one trading day, so 30
// days here is 30 steps and not a calendar month.
constexpr double kTradingDays = 252.0;
// Shared by the input strip's fixed height and paintContent, which moves the header down by the
// same amount so that the strip does not cover it.
constexpr int kStripHeight = 28;
// An upper limit on the lines drawn, not the exact number: drawFanPaths turns it into a whole
// stride.
constexpr std::size_t kFanPathsDrawn = 250;

const char kStripStyle[] =
    "QLabel { color: #a0a5aa; font-size: 8pt; font-family: 'Tahoma','Verdana','Segoe UI','Arial',sans-serif; }"
    "QSpinBox, QDoubleSpinBox { background: #0a0a0c; color: #f0f0f0; border: 1px solid #1a1a1e;"
    " border-radius: 0px; padding: 1px 3px; }"
    "QPushButton { background: #0a0a0c; color: #a0a5aa; border: 1px solid #1a1a1e; border-radius: 0px;"
    " padding: 1px 10px; }"
    "QPushButton:hover { color: #f0f0f0; border: 1px solid #ff6b35; }";

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QString dollars(double value)
{
    return dense::moneyText(value);
}

QList<double> asList(const std::vector<double>& values)
{
    return QList<double>(values.begin(), values.end());
}

// The range is set before the value because a spin box clamps to its current range: with Qt's
// default maximum of 99.99, a start value of 100 would be cut.
QDoubleSpinBox* doubleBox(QWidget* parent, double lo, double hi, double value, int width)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(lo, hi);
    box->setDecimals(2);
    box->setValue(value);
    box->setFixedWidth(width);
    return box;
}

// As in doubleBox, the range must come first: the default maximum of 99 would turn 200 paths into
// 99.
QSpinBox* intBox(QWidget* parent, int lo, int hi, int value, int width)
{
    auto* box = new QSpinBox(parent);
    box->setRange(lo, hi);
    box->setValue(value);
    box->setFixedWidth(width);
    return box;
}

} // namespace

int monteCarloHoverIndex(int x, int panelWidth, int steps)
{
    // The 36 and 46 are the same left edge and width reduction that paintContent uses for its box,
    // so a change to one has to be made in the other.
    const int boxLeft = 36;
    const int boxWidth = panelWidth - 46;
    const int xa = boxLeft + 3;
    const int xb = boxLeft + boxWidth - 1 - std::min(int(0.3 * boxWidth), 80);
    // Four pixels of slack at either end make the first and last day easier to hit; the clamp
    // below turns that slack into day 0 or the last day. The xb <= xa test also keeps the division
    // from a zero or negative span.
    if (xb <= xa || x < xa - 4 || x > xb + 4)
        return -1;
    const double t = std::clamp(double(x - xa) / double(xb - xa), 0.0, 1.0);
    return std::clamp(int(std::round(t * double(steps - 1))), 0, steps - 1);
}

// The order matters: simulate() reads the spin boxes, so buildUi() has to create them first.
// Running the first simulation on this thread means there is a result to paint from the start, and
// the default 200 paths of 30 days are only 6000 steps.
MonteCarloWindow::MonteCarloWindow(QWidget* parent) : PerfPanel(parent), rng(steadyClockSeed())
{
    setMinimumSize(640, 480);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, uiPalette().appBackground);
    setPalette(background);
    // Without tracking, Qt sends move events only while a button is held, and the hover read-out
    // would not follow the mouse.
    setMouseTracking(true);
    buildUi();
    simulate();
}

MonteCarloWindow::~MonteCarloWindow() = default;

// The strip is the only widget in the layout and the trailing stretch keeps it at the top; the
// area below stays free for paintContent. The widgets get a parent, so Qt deletes them with the
// panel.
void MonteCarloWindow::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(kStripHeight);
    strip->setStyleSheet(adaptStyleSheetToTheme(QString::fromLatin1(kStripStyle)));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    // The ranges here are the simulation's preconditions: a spot and a volatility above zero, at
    // least one day and at least ten paths. simulateMonteCarlo does not check its inputs itself.
    spotSpin = doubleBox(strip, 0.01, 1'000'000, 100, 72);
    muSpin = doubleBox(strip, -50, 50, 8, 64);
    sigmaSpin = doubleBox(strip, 0.1, 200, 25, 64);
    daysSpin = intBox(strip, 1, 365, 30, 54);
    pathsSpin = intBox(strip, 10, 5000, 200, 64);
    barrierSpin = doubleBox(strip, 0.01, 1'000'000, 110, 72);
    resimButton = new QPushButton(QStringLiteral("RE-SIM"), strip);
    resimButton->setFixedHeight(20);
    const std::array<std::pair<const char*, QWidget*>, 6> fields{{{"SPOT", spotSpin},
                                                                   {"MU%", muSpin},
                                                                   {"SIGMA%", sigmaSpin},
                                                                   {"DAYS", daysSpin},
                                                                   {"PATHS", pathsSpin},
                                                                   {"BARRIER", barrierSpin}}};
    for (const auto& [label, box] : fields) {
        row->addWidget(new QLabel(QString::fromLatin1(label), strip));
        row->addWidget(box);
    }
    row->addWidget(resimButton);
    row->addStretch();
    layout->addWidget(strip);
    layout->addStretch();
    // Editing a box starts no run; inputs() reads the boxes when the button is clicked.
    connect(resimButton, &QPushButton::clicked, this, &MonteCarloWindow::onResimulate);
}

// Any percentile other than 10, 16, 84 or 90 returns the median, so an unknown number is not
// reported as an error.
const std::vector<double>& MonteCarloWindow::band(int percentile) const
{
    switch (percentile) {
    case 10:
        return p10;
    case 16:
        return p16;
    case 84:
        return p84;
    case 90:
        return p90;
    default:
        return p50;
    }
}

// A large run (5000 paths of a year) takes a few hundred ms: it goes to the thread pool with
// a copy of the generator, and the copy's state comes back with the result, so the panel's
// one sequence goes on. A newer RE-SIM supersedes a run still out.
void MonteCarloWindow::onResimulate()
{
    // Raised before the job starts, so isSimulating() is true from here on and a result still on
    // its way no longer matches.
    const quint64 generation = ++pendingGeneration;
    // The panel may be destroyed while the job runs. The job only carries this guard along; it is
    // tested in the queued call, on the thread where the panel lives and dies.
    QPointer<MonteCarloWindow> guard(this);
    // The boxes and the generator are read here, on the GUI thread, while the captures are built.
    // The lambda is mutable because the simulation writes its results into run and advances
    // random.
    QThreadPool::globalInstance()->start([guard, generation, run = inputs(), random = rng]() mutable {
        simulateMonteCarlo(run, random);
        // The run is moved behind a shared pointer so the queued call carries a pointer and not
        // the paths: 5000 paths of 365 days are 5000 × 366 doubles, about 14.6 MB.
        auto result = std::make_shared<std::pair<MonteCarloRun, MonteCarloRandom>>(std::move(run), random);
        // The context is qApp and not the panel, since the panel may already be gone when the pool
        // thread makes this call.
        QMetaObject::invokeMethod(
            qApp,
            [guard, generation, result] {
                if (!guard || generation != guard->pendingGeneration)
                    return;
                // Only an accepted run moves the panel's generator forward. Two quick clicks both
                // start from the same state, and the dropped run leaves no trace in the sequence.
                guard->rng = result->second;
                guard->heldGeneration = generation;
                guard->hold(std::move(result->first));
                guard->markContentDirty();
            },
            Qt::QueuedConnection);
    });
}

MonteCarloRun MonteCarloWindow::inputs() const
{
    MonteCarloRun run;
    run.spot = spotSpin->value();
    run.muPct = muSpin->value();
    run.sigmaPct = sigmaSpin->value();
    run.days = daysSpin->value();
    run.pathCount = pathsSpin->value();
    run.barrier = barrierSpin->value();
    return run;
}

// Takes over the run's vectors and leaves its inputs behind. The paths go into a new shared
// object, so a fan job still drawing the previous ones keeps them alive and unchanged.
void MonteCarloWindow::hold(MonteCarloRun&& run)
{
    paths = std::make_shared<const MonteCarloPaths>(std::move(run.paths));
    // Part of the fan key: without it, a new run with the same plot size and value range would go
    // on showing the old fan.
    ++heldRun;
    p10 = std::move(run.p10);
    p16 = std::move(run.p16);
    p50 = std::move(run.p50);
    p84 = std::move(run.p84);
    p90 = std::move(run.p90);
    touchProbability = run.touchProbability;
}

// Draws from rng itself and not from a copy, so the next run, here or on the pool, continues after
// the numbers used here.
void MonteCarloWindow::simulate()
{
    MonteCarloRun run = inputs();
    simulateMonteCarlo(run, rng);
    hold(std::move(run));
}

void simulateMonteCarlo(MonteCarloRun& run, MonteCarloRandom& random)
{
    const double s0 = run.spot;
    const double mu = run.muPct / 100.0;
    const double sigma = run.sigmaPct / 100.0;
    const int days = run.days;
    const int n = run.pathCount;
    const double barrier = run.barrier;
    // The sigma²/2 term offsets the upward pull of exponentiating a random step, so the expected
    // price grows at mu. With 8% and 25%: (0.08 - 0.03125) / 252 = 0.000193 a day.
    const double drift = (mu - sigma * sigma / 2) * (1 / kTradingDays);
    // Volatility grows with the square root of time: 0.25 / √252 is about 0.0157 a day.
    const double vol = sigma * std::sqrt(1 / kTradingDays);
    // The side of the spot decides which crossing counts. A barrier equal to the spot is treated
    // as a lower one, touched by a close at or below it.
    const bool upBarrier = barrier > s0;

    // Every path gets days + 1 values filled with the spot, so index 0 is day 0 and the loop
    // starts at 1.
    run.paths.assign(std::size_t(n), std::vector<double>(std::size_t(days) + 1, s0));
    // Created anew for each call, so the inputs and the generator's state alone determine the
    // result and nothing carries over from an earlier run.
    std::normal_distribution<double> normal(0.0, 1.0);
    int touched = 0;
    for (std::vector<double>& path : run.paths) {
        bool hit = false;
        for (int i = 1; i <= days; ++i) {
            // Multiplying by an exponential keeps the price above zero whatever the draw. With the
            // defaults, a draw of 1 takes 100 to 100 × exp(0.000193 + 0.015749), about 101.61.
            path[std::size_t(i)] = path[std::size_t(i) - 1] * std::exp(drift + vol * normal(random));
            if (!hit)
                hit = upBarrier ? path[std::size_t(i)] >= barrier : path[std::size_t(i)] <= barrier;
        }
        // A path counts once however often it crosses. Day 0 is not tested, only the simulated
        // closes.
        touched += hit ? 1 : 0;
    }
    run.touchProbability = double(touched) / double(std::max(n, 1));

    // The 16th and 84th percentiles lie about one standard deviation either side of the median of
    // a normal distribution, which is why the cone is labelled ±σ.
    const std::array<std::pair<std::vector<double>*, double>, 5> series{
        {{&run.p10, 0.1}, {&run.p16, 0.16}, {&run.p50, 0.5}, {&run.p84, 0.84}, {&run.p90, 0.9}}};
    for (const auto& [values, q] : series)
        values->assign(std::size_t(days) + 1, 0.0);
    std::vector<double> day(run.paths.size());
    // Each day is sorted on its own, so a percentile series joins different paths from day to day
    // and is not itself a simulated path.
    for (int i = 0; i <= days; ++i) {
        for (std::size_t p = 0; p < run.paths.size(); ++p)
            day[p] = run.paths[p][std::size_t(i)];
        std::sort(day.begin(), day.end());
        for (const auto& [values, q] : series) {
            // Picks an actual value without interpolating: for 200 paths the sorted indexes are
            // 20, 32, 100, 168 and 180.
            const int rank = std::min(n - 1, int(double(n) * q));
            (*values)[std::size_t(i)] = day[std::size_t(rank)];
        }
    }
}

void MonteCarloWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(rect, palette.panelBackground);
    const bool held = !paths->empty() && !p50.empty();
    const double spot = spotSpin->value();
    const double barrier = barrierSpin->value();
    const int days = daysSpin->value();

    QString status = QStringLiteral("—");
    QColor statusColour = palette.textMuted;
    std::vector<dense::HeaderStat> cells;
    if (held) {
        const double last = p50.back();
        // Flat here is a path without drift, not a book without a position.
        QString word = translateKeyed(QStringLiteral("FLAT"), QStringLiteral("FLAT (no drift)"));
        statusColour = palette.textPrimary;
        if (last > spot) {
            word = translate(QStringLiteral("DRIFT UP"));
            statusColour = palette.positive;
        } else if (last < spot) {
            word = translate(QStringLiteral("DRIFT DOWN"));
            statusColour = palette.negative;
        }
        status = monteCarloStatusText(word, paths->size());
        cells = {{QStringLiteral("P90"), dollars(p90.back()), palette.positive},
                 {QStringLiteral("P50"), dollars(p50.back()), palette.magenta},
                 {QStringLiteral("P10"), dollars(p10.back()), palette.negative},
                 {QStringLiteral("P(TOUCH)"), QStringLiteral("%1%").arg(touchProbability * 100, 0, 'f', 1),
                  palette.negative}};
    }
    painter.save();
    // The header draws from y = 0, so the painter is shifted for it alone; the strip's height is
    // then added to the returned height because everything after restore() uses panel coordinates.
    painter.translate(0, kStripHeight);
    const int top =
        dense::drawPanelHeaderWithStats(painter, w, QStringLiteral("Monte Carlo"), QString(), cells, status, statusColour) +
        kStripHeight;
    painter.restore();
    if (!held) {
        dense::drawEmptyState(painter, QRect(0, top, w, h - top), QStringLiteral("Set parameters to simulate forecast paths…"));
        return;
    }

    const QRectF box(36, top + 4, w - 46, h - 18 - (top + 4));
    if (box.width() < 60 || box.height() < 60)
        return;
    painter.fillRect(box, palette.insetBackground);
    painter.setPen(QPen(palette.hairline, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    // Values per path in the held run, day 0 included. Fewer than two would give a zero divisor
    // where an index is turned into an x position.
    const int n = int(paths->front().size());
    if (n < 2)
        return;

    // The range comes from the 10/90 band and not from the paths, so a few extreme paths cannot
    // flatten the picture; they run out of the frame and are clipped.
    double lo = 1e9;
    double hi = -1e9;
    for (int i = 0; i < n && i < int(p10.size()) && i < int(p90.size()); ++i) {
        lo = std::min({lo, p10[std::size_t(i)], p90[std::size_t(i)]});
        hi = std::max({hi, p10[std::size_t(i)], p90[std::size_t(i)]});
    }
    // Widened so that the barrier line and the spot's dot fall inside the plot even when they lie
    // outside the band.
    lo = std::min({lo, barrier, spot});
    hi = std::max({hi, barrier, spot});
    if (hi - lo < 1e-6)
        hi = lo + 1;
    const double step = dense::niceStep(dense::niceStep(hi - lo, true) * 0.25, false);
    // Both ends move outward to whole multiples of the step: with a step of 5, a range of 93.2 to
    // 118.7 becomes 90 to 120.
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;

    painter.setFont(dense::painterFont(painter, 8.5, 700));
    const int labelWidth = painter.fontMetrics().horizontalAdvance(dollars(hi));
    // Room on the right for the price pills: the label's width plus padding and at least 56, but
    // no more than 34% of the box, so the plot keeps most of the width.
    const int gutter = std::min(int(0.34 * box.width()), std::max(labelWidth + 13, 56));
    const double x0 = box.left() + 3;
    const double y0 = box.top() + 4;
    const double fw = box.width() - gutter - 3;
    const double fh = box.height() - 20;
    if (fw < 8 || fh < 8)
        return;
    const QRectF frameRect(x0, y0, fw, fh);
    const PlotFrame frame{frameRect, lo, hi};
    const QList<double> ticks = drawPlotGrid(painter, frame, 0);

    painter.save();
    painter.setClipRect(frameRect);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The image is sized in device pixels and rounded up, so it is sharp on scaled screens and
    // covers the whole frame.
    const QSize fanPixels(int(std::ceil(fw * dpr)), int(std::ceil(fh * dpr)));
    paintFan(painter, frameRect,
             MonteCarloFanKey{fanPixels, dpr, lo, hi, heldRun, withAlpha(palette.positive, 14).rgba(),
                              palette.accent.rgba()});
    // The median is drawn here and not in the fan image, so it fits the current run and range even
    // while an older image is still stretched beneath it.
    drawPlotSeries(painter, frame, asList(p50), palette.magenta, PlotStyle::Line, 1.6);
    painter.restore();

    const double barrierY = frame.yFor(barrier);
    QPen dashed(palette.negative, 1);
    dashed.setDashPattern({4, 4});
    painter.setPen(dashed);
    painter.drawLine(QPointF(x0, barrierY), QPointF(x0 + fw, barrierY));
    painter.setFont(dense::painterFont(painter, 6.8, 400));
    painter.setPen(palette.negative);
    drawText(painter, QRectF(x0 + 4, barrierY - 12, 140, 11), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("barrier %1")).arg(barrier, 0, 'f', 2));

    QPen dayZero(withAlpha(palette.accent, 192), 1.2);
    dayZero.setDashPattern({2, 3});
    painter.setPen(dayZero);
    painter.drawLine(QPointF(x0, y0 + fh), QPointF(x0, y0));
    dense::drawDot(painter, x0, frame.yFor(spot), palette.insetBackground, 3.6);
    dense::drawDot(painter, x0, frame.yFor(spot), palette.accent, 2.2);

    painter.setPen(withAlpha(palette.accent, 204));
    drawText(painter, QRectF(x0 + 4, y0 + 1, fw - 6, 11), Qt::AlignLeft | Qt::AlignVCenter,
                     monteCarloHeadText(paths->size(), days));
    drawPlotBackground(painter, frameRect);
    drawPlotYLabels(painter, frame, ticks, 0);

    struct Tag {
        double y;
        QColor colour;
        double value;
    };
    std::array<Tag, 3> tags{{{frame.yFor(p90.back()), palette.positive, p90.back()},
                             {frame.yFor(p50.back()), palette.magenta, p50.back()},
                             {frame.yFor(p10.back()), palette.negative, p10.back()}}};
    // The dots mark the true end values, so they are drawn before the pills are moved apart below.
    for (const Tag& tag : tags) {
        dense::drawDot(painter, x0 + fw, tag.y, palette.insetBackground, 3.4);
        dense::drawDot(painter, x0 + fw, tag.y, tag.colour, 2);
    }
    // Top to bottom, because the loop below only pushes pills downward from the one before.
    std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.y < b.y; });
    double previous = -1e9;
    for (const Tag& tag : tags) {
        double c = std::clamp(tag.y, y0 + 9, y0 + fh - 9);
        // Pills are 18 high, so their centres need that distance: ends at 100, 105 and 110 become
        // 100, 118 and 136. The min afterwards gives the plot's lower edge priority over the
        // spacing.
        if (c < previous + 18)
            c = previous + 18;
        c = std::min(c, y0 + fh - 9);
        dense::drawTagPill(painter, QRect(int(x0 + fw) + 2, int(c) - 9, gutter - 2, 18), tag.colour, dollars(tag.value));
        previous = c;
    }

    painter.setFont(dense::painterFont(painter, 7, 400));
    painter.setPen(palette.textDim);
    drawText(painter, QRectF(x0, y0 + fh + 2, 60, 12), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("day 0")));
    drawText(painter, QRectF(x0 + fw - 60, y0 + fh + 2, 60, 12), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QStringLiteral("day %1")).arg(days));

    // The upper check is needed because hoverIndex may come from a longer run than the one now
    // held.
    if (hoverIndex >= 0 && hoverIndex < n)
        paintHover(painter, frameRect, lo, hi, n);

    dense::drawLegendFooter(
        painter, rect,
        monteCarloFooterText(paths->size()),
        {{translate(QStringLiteral("P90 up")), palette.positive},
         {translate(QStringLiteral("median")), palette.magenta},
         {translate(QStringLiteral("P10 / barrier")), palette.negative}},
        true);
}

namespace {

// The band between two percentile series; a point that is not finite would break the polygon
// and is left out.
QPolygonF bandPolygon(const PlotFrame& frame, const std::vector<double>& upper, const std::vector<double>& lower)
{
    // Runs along the upper series from left to right and back along the lower one, which makes a
    // closed ring. The x position comes from the index, so a point left out does not shift the
    // others.
    const int n = int(std::min(upper.size(), lower.size()));
    const auto xOf = [&](int i) { return frame.rect.left() + double(i) / double(std::max(n - 1, 1)) * frame.rect.width(); };
    QPolygonF polygon;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(upper[std::size_t(i)]))
            polygon << QPointF(xOf(i), frame.yFor(upper[std::size_t(i)]));
    for (int i = n - 1; i >= 0; --i)
        if (std::isfinite(lower[std::size_t(i)]))
            polygon << QPointF(xOf(i), frame.yFor(lower[std::size_t(i)]));
    return polygon;
}

// Past a few hundred the alpha-14 fan looks the same, so an even sample of the paths is drawn.
void drawFanPaths(QPainter& painter, const PlotFrame& frame, const MonteCarloPaths& paths, const QColor& colour)
{
    // Needs at least one path with two or more values, which drawMonteCarloFan checks first. The x
    // positions start at 0 because the frame covers the image from its origin.
    const int n = int(paths.front().size());
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    QPolygonF line(n);
    // Division rounded up: 5000 paths give a stride of 20 and 250 lines, 300 give 2 and 150 lines,
    // and 200 give 1, so all are drawn.
    const std::size_t stride = (paths.size() + kFanPathsDrawn - 1) / kFanPathsDrawn;
    for (std::size_t p = 0; p < paths.size(); p += stride) {
        if (int(paths[p].size()) != n)
            continue;
        for (int i = 0; i < n; ++i)
            line[i] = QPointF(double(i) / double(n - 1) * frame.rect.width(), frame.yFor(paths[p][std::size_t(i)]));
        painter.drawPolyline(line);
    }
}

} // namespace

// Uses only its arguments and paints on a QImage, which Qt allows outside the GUI thread, unlike a
// QPixmap.
QImage drawMonteCarloFan(const MonteCarloFan& fan, const MonteCarloFanKey& key)
{
    QImage image(key.pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!fan.paths || fan.paths->empty() || fan.paths->front().size() < 2 || key.pixels.isEmpty())
        return image;
    // Set before the painter is opened, so drawing uses logical units: 1000 × 600 pixels at a
    // ratio of 2 is a frame of 500 × 300, and pen widths match the rest of the panel.
    image.setDevicePixelRatio(key.dpr);
    const PlotFrame frame{QRectF(QPointF(0, 0), QSizeF(key.pixels) / key.dpr), key.lo, key.hi};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawFanPaths(painter, frame, *fan.paths, QColor::fromRgba(key.pathColour));
    const QColor accent = QColor::fromRgba(key.coneColour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(accent, 18));
    // The wide band goes first and the narrow one over it; where they overlap the two tints add
    // up, so the middle of the cone looks denser.
    painter.drawPolygon(bandPolygon(frame, fan.p90, fan.p10));
    painter.setBrush(withAlpha(accent, 32));
    painter.drawPolygon(bandPolygon(frame, fan.p84, fan.p16));
    drawPlotSeries(painter, frame, asList(fan.p90), withAlpha(accent, 102), PlotStyle::Line, 1.1);
    drawPlotSeries(painter, frame, asList(fan.p10), withAlpha(accent, 102), PlotStyle::Line, 1.1);
    drawPlotSeries(painter, frame, asList(fan.p84), withAlpha(accent, 204), PlotStyle::Line, 1.1);
    drawPlotSeries(painter, frame, asList(fan.p16), withAlpha(accent, 204), PlotStyle::Line, 1.1);
    return image;
}

void MonteCarloWindow::paintFan(QPainter& painter, const QRectF& frameRect, const MonteCarloFanKey& key)
{
    // The image of this key lands pixel for pixel; an older one is stretched over the plot.
    if (!fanImage.isNull() && key == fanKey)
        painter.drawImage(frameRect.topLeft(), fanImage);
    else if (!fanImage.isNull())
        painter.drawImage(frameRect, fanImage);
    // The second test keeps repaints, such as those from hovering, from queuing the same image
    // again while it is still being drawn.
    if (!(key == fanKey) && !(requestedFan && *requestedFan == key))
        requestFan(key);
}

// Thousands of faint lines and the cone's antialiased bands cost the GUI thread more than a
// frame: they are drawn on the pool, and the image comes back by queued call. Only the newest
// request's image is taken.
void MonteCarloWindow::requestFan(const MonteCarloFanKey& key)
{
    // Recorded before the job starts: the queued call compares its key with this one, so an image
    // for an older size, range or run is dropped.
    requestedFan = key;
    QPointer<MonteCarloWindow> guard(this);
    // The paths are shared by pointer and the four percentile series are copied, so a later hold()
    // cannot change what the job reads.
    QThreadPool::globalInstance()->start([guard, key, fan = MonteCarloFan{paths, p10, p16, p84, p90}] {
        auto image = std::make_shared<QImage>(drawMonteCarloFan(fan, key));
        QThread* const drawnOn = QThread::currentThread();
        QMetaObject::invokeMethod(
            qApp,
            [guard, key, image, drawnOn] {
                if (!guard || !guard->requestedFan || !(*guard->requestedFan == key))
                    return;
                guard->fanImage = std::move(*image);
                guard->fanKey = key;
                guard->fanThread = drawnOn;
                ++guard->fanDrawnCount;
                guard->markContentDirty();
            },
            Qt::QueuedConnection);
    });
}

// The caller guarantees that hoverIndex lies in 0 to n - 1 and that n is at least 2; the
// percentile series are indexed without a further check.
void MonteCarloWindow::paintHover(QPainter& painter, const QRectF& frameRect, double lo, double hi, int n)
{
    const UiPalette& palette = uiPalette();
    const PlotFrame frame{frameRect, lo, hi};
    const std::size_t h = std::size_t(hoverIndex);
    const double hx = frameRect.left() + double(hoverIndex) / double(n - 1) * frameRect.width();
    painter.setPen(QPen(withAlpha(palette.magenta, 136), 1, Qt::DashLine));
    painter.drawLine(QPointF(hx, frameRect.bottom()), QPointF(hx, frameRect.top()));
    const std::array<std::pair<double, QColor>, 3> dots{
        {{p90[h], palette.positive}, {p50[h], palette.magenta}, {p10[h], palette.negative}}};
    for (const auto& [value, colour] : dots) {
        dense::drawDot(painter, hx, frame.yFor(value), palette.insetBackground, 3.4);
        dense::drawDot(painter, hx, frame.yFor(value), colour, 1.9);
    }
    const std::array<QString, 3> lines{QStringLiteral("P90  %1").arg(dollars(p90[h])),
                                       QStringLiteral("P50  %1").arg(dollars(p50[h])),
                                       QStringLiteral("P10  %1").arg(dollars(p10[h]))};
    const QString footer = translate(QStringLiteral("day %1")).arg(hoverIndex);
    painter.setFont(dense::painterFont(painter, 7.5, 700));
    int widest = painter.fontMetrics().horizontalAdvance(footer);
    for (const QString& line : lines)
        widest = std::max(widest, painter.fontMetrics().horizontalAdvance(line));
    const double bw = widest + 14;
    const double bh = 3 * 13 + 17;
    const double right = frameRect.left() + frameRect.width();
    double bx = hx + 10;
    // The box flips to the left of the line when it would cross the right edge: with right = 549,
    // hx = 500 and bw = 90, it moves from 510 to 400. The next step keeps it inside the frame.
    if (hx + 10 + bw > right)
        bx = hx - 10 - bw;
    bx = bx > right - bw ? right - bw : std::max(bx, frameRect.left());
    const double by = std::min(frameRect.top() + 14, frameRect.top() + frameRect.height() - bh);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(withAlpha(palette.raisedBackground, 242));
    painter.drawRoundedRect(QRectF(bx, by, bw, bh), 3, 3);
    // dots and lines list the same three percentiles in the same order, so k pairs each text with
    // its colour.
    for (std::size_t k = 0; k < lines.size(); ++k) {
        painter.setPen(dots[k].second);
        drawText(painter, QRectF(bx + 7, by + 3 + 13.0 * double(k), bw - 12, 13), Qt::AlignLeft | Qt::AlignVCenter,
                         lines[k]);
    }
    painter.setFont(dense::painterFont(painter, 6.8, 400));
    painter.setPen(palette.textDim);
    // The offset of 42 is the 3 of padding plus three rows of 13, which puts the day just under
    // the prices.
    drawText(painter, QRectF(bx + 7, by + 42, bw - 12, 12), Qt::AlignLeft | Qt::AlignVCenter, footer);
}

void MonteCarloWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!paths->empty() && !p50.empty() && paths->front().size() >= 2) {
        const int index = monteCarloHoverIndex(int(event->position().x()), width(), int(paths->front().size()));
        // Repaints only when the day changes, not on every pixel of mouse movement.
        if (index != hoverIndex) {
            hoverIndex = index;
            markContentDirty();
        }
    }
    PerfPanel::mouseMoveEvent(event);
}

// No move event arrives once the mouse has left the panel, so the read-out has to be cleared here
// or it would stay on the last day.
void MonteCarloWindow::leaveEvent(QEvent* event)
{
    if (hoverIndex != -1) {
        hoverIndex = -1;
        markContentDirty();
    }
    PerfPanel::leaveEvent(event);
}

QString monteCarloHeadText(qsizetype paths, int days)
{
    // The d after %2 is literal text: 200 paths over 30 days read "200 paths · 30d" in the
    // untranslated wording.
    return translateCount(QStringLiteral("MONTE-CARLO · %1 path · %2d"), QStringLiteral("MONTE-CARLO · %1 paths · %2d"), paths)
        .arg(days);
}

QString monteCarloStatusText(const QString& drift, qsizetype paths)
{
    // Passing both strings to one arg call replaces the two markers in a single pass, so a percent
    // sign inside a translated word is not taken for a marker.
    return QStringLiteral("%1 \u00b7 %2").arg(drift, translateCount(QStringLiteral("%1 PATH"), QStringLiteral("%1 PATHS"), paths));
}

QString monteCarloFooterText(qsizetype paths)
{
    return translateCount(QStringLiteral("geometric Brownian motion fan — %1 path · empirical ±σ percentile cone"),
                          QStringLiteral("geometric Brownian motion fan — %1 paths · empirical ±σ percentile cone"), paths);
}

} // namespace veltrane
