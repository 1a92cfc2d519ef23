/*
 * Turns the toolbar's inputs into two estimates of ruin and paints them side by side. Each change
 * of an input calls recompute, which takes a snapshot of the inputs, applies the closed form at
 * once and starts a simulation on the pool; applySimulation later stores the result if it still
 * belongs to the newest run. A shared atomic run counter ties these together: raising it makes
 * older workers stop and their results void. Painting reads only the stored snapshot and results,
 * never the input boxes.
 */
#include "panels/statistics/RiskOfRuinWindow.h"

#include "services/PoolTask.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "panels/statistics/AnalysisColours.h"
#include "ui/dense/DenseKit.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

// Used both as the toolbar widget's fixed height and as the offset of the painted header, so that
// the painting starts just below the toolbar.
constexpr int kToolbarHeight = 28;
constexpr int kRowHeight = 17;
// Equity starts at 1 and is multiplied trade by trade, so with risks below the whole account it
// would only approach zero. Ruin therefore needs a threshold above zero.
constexpr double kRuinEquity = 0.01; // a 99 % drawdown

constexpr char kToolbarStyle[] =
    "QLabel{color:#a0a5aa;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;}"
    "QDoubleSpinBox,QSpinBox{background:#0a0a0c;color:#f0f0f0;border:1px solid #1a1a1e;border-radius:0;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 3px;}"
    "QPushButton{background:#0a0a0c;color:#a0a5aa;border:1px solid #1a1a1e;border-radius:0;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 10px;}"
    "QPushButton:hover{color:#f0f0f0;border-color:#ff6b35;}";

QDoubleSpinBox* addDoubleInput(QHBoxLayout* row, QWidget* parent, const char* label, double low, double high,
                               double value, int width)
{
    row->addWidget(new QLabel(QString::fromLatin1(label), parent));
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setValue(value);
    box->setFixedWidth(width);
    row->addWidget(box);
    return box;
}

QString rText(double value, int decimals)
{
    return QStringLiteral("%1R").arg(value, 0, 'f', decimals);
}

// A negative mean is the simulation's mark for "no path ended this way", not a number of trades.
QString tradesText(int64_t mean)
{
    return mean < 0 ? translate(QStringLiteral("none in 10k")) : QString::number(mean);
}

} // namespace

// With the default inputs the edge is 1.5·0.55 − 0.45·1 = 0.375 R and sigma is √(0.45·1.375² +
// 0.55·1.125²) = 1.24 R. The ruin figure is (0.625 / 1.375) to the power 1 / 0.005 = 200, which is
// practically zero. A smaller risk per trade raises the exponent and so lowers the figure.
RuinClosedForm ruinClosedForm(const RuinInputs& in)
{
    RuinClosedForm out;
    const double p = in.winProbability;
    out.edge = in.avgWin * p - (1.0 - p) * in.avgLoss;
    // Without a positive edge the formula's base would be 1 or more, so ruin is set to certain,
    // and zero edge counts as no edge.
    if (out.edge <= 0) {
        out.vince = 1.0;
    } else {
        // An edge above 1 R makes the numerator negative, and a negative base with a fractional
        // exponent gives NaN. The clamp turns that case into a ruin figure of 0.
        const double base = std::clamp((1.0 - out.edge) / (1.0 + out.edge), 0.0, 1.0);
        out.vince = std::pow(base, 1.0 / std::max(in.riskFraction, 1e-6));
    }
    const double lossSpread = -in.avgLoss - out.edge;
    const double winSpread = in.avgWin - out.edge;
    out.sigma = std::sqrt((1.0 - p) * lossSpread * lossSpread + p * winSpread * winSpread);
    return out;
}

// Plays each path until it is ruined, reaches the target or runs out of trades, so a path counts
// for at most one outcome and the two probabilities need not add up to 1. Ruin is measured on
// compounded equity but the target on the plain sum of R. At the defaults it takes 919 straight
// losses at a factor of 0.995 to fall to 1 %, and 34 straight wins of 1.5 R to reach 50 R. The
// generator is taken by value, so the draws here do not advance the caller's copy.
RuinSimulation simulateRuin(const RuinInputs& in, MonteCarloRandom random, const std::function<bool()>& keepGoing)
{
    RuinSimulation out;
    const int horizon = std::max(in.horizon, 0);
    const double p = in.winProbability;
    const double winGrowth = 1.0 + in.riskFraction * in.avgWin;
    // This can be zero or negative, for example 1 − 0.10·20 = −1. The equity then falls below the
    // ruin threshold on the first loss and the path ends there, so the sign never flips back.
    const double lossGrowth = 1.0 - in.riskFraction * in.avgLoss;
    out.samplePath.reserve(static_cast<size_t>(std::min(horizon, kMaxSamplePath)));
    int64_t ruined = 0, reached = 0, ruinSum = 0, targetSum = 0;
    for (int path = 0; path < kRuinPaths; ++path) {
        // An empty function means the run cannot be cancelled. A cancelled result keeps its
        // default probabilities and means, so callers must look at the flag before using it.
        if (keepGoing && !keepGoing()) {
            out.cancelled = true;
            return out;
        }
        double equity = 1.0;
        double cumulative = 0.0;
        for (int k = 0; k < horizon; ++k) {
            if (uniform53(random) < p) {
                equity *= winGrowth;
                cumulative += in.avgWin;
            } else {
                equity *= lossGrowth;
                cumulative -= in.avgLoss;
            }
            // The deciding trade counts: a path ruined on its first trade took one trade.
            if (equity <= kRuinEquity) {
                ++ruined;
                ruinSum += k + 1;
                break;
            }
            if (cumulative >= in.target) {
                ++reached;
                targetSum += k + 1;
                break;
            }
        }
        // The sample has its own loop because the main one stops at ruin or target. This walk
        // ignores both and runs for the full horizon, up to kMaxSamplePath trades. It is filled
        // whenever the horizon is positive, which lets the painter use an empty sample as the sign
        // that no result has arrived.
        if (path == 0) {
            // From a copy, so the main run draws the same sequence as without the sample.
            MonteCarloRandom sample = random;
            double walk = 0.0;
            for (int k = 0; k < std::min(horizon, kMaxSamplePath); ++k) {
                walk += uniform53(sample) < p ? in.avgWin : -in.avgLoss;
                out.samplePath.push_back(walk);
            }
        }
    }
    out.ruinProbability = static_cast<double>(ruined) / kRuinPaths;
    out.targetProbability = static_cast<double>(reached) / kRuinPaths;
    // The mean is an integer division and drops the fraction: 2000 trades over 3 ruined paths give
    // 666. The test for zero paths also prevents a division by zero.
    out.meanTradesToRuin = ruined > 0 ? ruinSum / ruined : -1;
    out.meanTradesToTarget = reached > 0 ? targetSum / reached : -1;
    return out;
}

QString ruinPercentText(double value, int decimals)
{
    return QStringLiteral("%1%").arg(value * 100.0, 0, 'f', decimals);
}

// The toolbar must exist before recompute, which reads the input boxes.
RiskOfRuinWindow::RiskOfRuinWindow(QWidget* parent) : PerfPanel(parent)
{
    setMinimumSize(640, 480);
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildToolbar();
    recompute();
}

// The counter is owned jointly with the workers, so it is still valid for a run that outlasts the
// window.
RiskOfRuinWindow::~RiskOfRuinWindow()
{
    // A run still on the pool stops at its next path.
    latestRun->fetch_add(1);
}

void RiskOfRuinWindow::buildToolbar()
{
    auto* toolbar = new QWidget(this);
    toolbar->setFixedHeight(kToolbarHeight);
    toolbar->setStyleSheet(QString::fromLatin1(kToolbarStyle));
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    winPercent = addDoubleInput(row, toolbar, "WIN%", 1, 99, 55, 58);
    winR = addDoubleInput(row, toolbar, "WIN-R", 0.10, 20.00, 1.50, 54);
    lossR = addDoubleInput(row, toolbar, "LOSS-R", 0.10, 20.00, 1.00, 54);
    riskPercent = addDoubleInput(row, toolbar, "RISK%", 0.05, 10.00, 0.50, 58);
    targetR = addDoubleInput(row, toolbar, "TGT-R", 1, 1000, 50, 64);
    row->addWidget(new QLabel(QStringLiteral("HORIZON"), toolbar));
    horizonTrades = new QSpinBox(toolbar);
    horizonTrades->setRange(50, 10000);
    horizonTrades->setSingleStep(100);
    horizonTrades->setValue(1000);
    horizonTrades->setFixedWidth(64);
    row->addWidget(horizonTrades);
    resimButton = new QPushButton(QStringLiteral("RE-SIM"), toolbar);
    resimButton->setFixedHeight(20);
    row->addWidget(resimButton);
    row->addStretch();

    // Connected only after the boxes have their start values, so filling them does not start a
    // simulation each; the constructor starts the first one itself.
    const auto rerun = [this] {
        recompute();
        update();
    };
    for (QDoubleSpinBox* box : {winPercent, winR, lossR, riskPercent, targetR})
        connect(box, &QDoubleSpinBox::valueChanged, this, rerun);
    connect(horizonTrades, &QSpinBox::valueChanged, this, rerun);
    connect(resimButton, &QPushButton::clicked, this, rerun);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    // The stretch takes up the remaining height and keeps the toolbar at the top, leaving the
    // space below for the painted content.
    layout->addStretch();
}

// The earlier simulation stays in place until the new one is applied, so for a while the new
// closed form is shown beside the previous Monte Carlo figures; simulating() reports that
// interval.
void RiskOfRuinWindow::recompute()
{
    used.winProbability = winPercent->value() / 100.0;
    used.avgWin = winR->value();
    used.avgLoss = lossR->value();
    used.riskFraction = riskPercent->value() / 100.0;
    used.target = targetR->value();
    used.horizon = horizonTrades->value();
    closed = ruinClosedForm(used);
    markContentDirty();

    // Up to 10^8 simulated trades: never on the GUI thread.
    const uint64_t run = latestRun->fetch_add(1) + 1;
    pending = true;
    // The worker gets its own copies of the counter's pointer and of the inputs, so it touches no
    // member of the window while the GUI thread changes them.
    const std::shared_ptr<std::atomic<uint64_t>> latest = latestRun;
    const RuinInputs inputs = used;
    runOnPool(
        this,
        [inputs, run, latest] {
            return simulateRuin(inputs, seededMonteCarloRandom(), [&] { return latest->load() == run; });
        },
        [this, run](RuinSimulation result) { applySimulation(run, std::move(result)); });
}

void RiskOfRuinWindow::applySimulation(uint64_t run, RuinSimulation result)
{
    // Both tests are needed: an older run may have finished its last path before the newer one
    // began and so is not marked cancelled. Returning early leaves pending set, because the newest
    // run is still due.
    if (run != latestRun->load() || result.cancelled)
        return;
    simulated = std::move(result);
    pending = false;
    markContentDirty();
}

// Uses the closed form alone, so the header's colour is settled before the simulation returns. The
// limit of 0.05 is repeated in verdictText; keep the two equal, or colour and verdict would
// disagree.
bool RiskOfRuinWindow::alarm() const
{
    return closed.edge <= 0 || closed.vince >= 0.05;
}

QString RiskOfRuinWindow::verdictText() const
{
    if (closed.edge <= 0)
        return QStringLiteral("NEGATIVE EDGE · RUIN CERTAIN");
    return closed.vince >= 0.05 ? QStringLiteral("HIGH RISK") : QStringLiteral("SURVIVABLE");
}

void RiskOfRuinWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const QColor blue = analysisColour(AnalysisRole::Blue);
    const QColor red = analysisColour(AnalysisRole::Red);
    const QColor text = analysisColour(AnalysisRole::Text);
    const QColor muted = analysisColour(AnalysisRole::Muted);
    const QColor dim = analysisColour(AnalysisRole::Dim);
    const QColor alarmColor = alarm() ? red : blue;
    const QColor edgeColor = closed.edge > 0 ? blue : red;
    painter.fillRect(rect, analysisColour(AnalysisRole::Surface));

    std::vector<dense::StatItem> stats;
    // The figures wait for the first simulation, although the closed form is ready earlier; the
    // verdict is passed to the header in either case.
    if (!simulated.samplePath.empty()) {
        stats = {{QStringLiteral("P(RUIN) VINCE"), ruinPercentText(closed.vince, 3), alarmColor},
                 {QStringLiteral("WIN RATE"), ruinPercentText(used.winProbability, 1), QColor()},
                 {QStringLiteral("EDGE / TRADE"), rText(closed.edge, 3), edgeColor}};
    }
    painter.save();
    painter.translate(0, kToolbarHeight);
    // The header is drawn in coordinates shifted down by the toolbar, so its returned height needs
    // the same shift to be valid after restore.
    const int headerBottom = kToolbarHeight +
                             dense::drawPanelHeaderWithStats(painter, rect.width(), QStringLiteral("Risk of Ruin"), {},
                                                             stats, verdictText(), alarmColor);
    painter.restore();

    if (simulated.samplePath.empty()) {
        dense::drawEmptyState(painter, QRect(0, headerBottom, rect.width(), rect.height() - headerBottom),
                              QStringLiteral("Set an edge to simulate ruin paths…"));
        return;
    }

    const int width = rect.width() - 20;
    // Draws the lines one below the other and returns the y under the last, from which the next
    // section is placed. A label flagged as translated is used as it is, because it already holds
    // filled-in numbers and would not match a translation key.
    const auto rows = [&](int x, int y, int w, const std::vector<dense::StatItem>& lines) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const QRect row(x, y, w, kRowHeight);
            dense::paintRowBackground(painter, row, static_cast<int>(i), 0.0, 0);
            dense::drawTranslatedLabelValueRow(painter, row,
                                               lines[i].labelTranslated ? lines[i].label : translate(lines[i].label),
                                               lines[i].value, lines[i].color);
            y += kRowHeight;
        }
        return y;
    };

    int y = dense::drawSectionHeader(painter, 10, headerBottom + 4, width, QStringLiteral("RUIN PROBABILITY"), 15);
    const QString targetLabel = ruinTargetLabel(QString::number(used.target, 'f', 0), used.horizon);
    y = rows(10, y, width,
             {{QStringLiteral("P(ruin) · closed-form Vince"), ruinPercentText(closed.vince, 3), alarmColor},
              {QStringLiteral("P(ruin) · Monte Carlo (10k)"), ruinPercentText(simulated.ruinProbability, 2),
               simulated.ruinProbability >= 0.05 ? red : blue},
              {targetLabel, ruinPercentText(simulated.targetProbability, 2), blue, true}});

    // Two equal columns with a gap of 10. At a width of 640 each is 305 wide, the right one starts
    // at 325 and ends at 630, level with the full-width section above.
    const int column = (width - 10) / 2;
    const int columnsTop = y + 4;
    int left = dense::drawSectionHeader(painter, 10, columnsTop, column, QStringLiteral("EDGE PROFILE"), 15);
    left = rows(10, left, column,
                {{QStringLiteral("Edge / trade"), rText(closed.edge, 3), edgeColor},
                 {QStringLiteral("Per-trade sigma"), rText(closed.sigma, 3), text},
                 {QStringLiteral("Avg win / Avg loss"),
                  QStringLiteral("%1R / %2R").arg(QString::number(used.avgWin, 'f', 2), QString::number(used.avgLoss, 'f', 2)),
                  text},
                 {QStringLiteral("Risk per trade"), ruinPercentText(used.riskFraction, 2), text}});
    const int rightX = column + 20;
    int right = dense::drawSectionHeader(painter, rightX, columnsTop, column, QStringLiteral("EXPECTED TRADES"), 15);
    right = rows(rightX, right, column,
                 {{QStringLiteral("E[trades to ruin | ruin]"), tradesText(simulated.meanTradesToRuin),
                   simulated.meanTradesToRuin < 0 ? muted : red},
                  {QStringLiteral("E[trades to target | hit]"), tradesText(simulated.meanTradesToTarget),
                   simulated.meanTradesToTarget < 0 ? muted : blue},
                  {QStringLiteral("Horizon"), ruinHorizonText(used.horizon), text}});

    // The path starts below the longer column and is left out altogether when the panel is too low
    // for it.
    const int pathTop = std::max(left, right) + 4;
    if (pathTop + 60 < rect.height() - 17) {
        const int sectionBottom = dense::drawSectionHeader(painter, 10, pathTop, width,
                                                           QStringLiteral("SAMPLE EQUITY PATH (CUMULATIVE R)"), 15);
        const int boxHeight = std::min(rect.height() - sectionBottom - 21, 120);
        if (boxHeight > 36) {
            const QRectF box(12, sectionBottom, width - 4, boxHeight);
            painter.fillRect(box, analysisColour(AnalysisRole::Inset));
            painter.setPen(QPen(analysisColour(AnalysisRole::Border), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            const auto [lowest, highest] = std::minmax_element(simulated.samplePath.begin(), simulated.samplePath.end());
            // The scale always includes zero and the target, and reaches at least half a target
            // below zero. With a target of 50 it spans at least −25 to 50, so both dashed lines
            // fall inside the box however short the walk is.
            const double bottom = std::min(-0.5 * used.target, *lowest);
            double top = std::max(used.target, *highest);
            if (top - bottom < 1e-6)
                top = bottom + 1;
            const auto yOf = [&](double v) { return box.bottom() - (v - bottom) / (top - bottom) * box.height(); };
            painter.setPen(QPen(blue, 1, Qt::DashLine));
            painter.drawLine(QPointF(box.left(), yOf(used.target)), QPointF(box.right(), yOf(used.target)));
            painter.setPen(QPen(dim, 1, Qt::DashLine));
            painter.drawLine(QPointF(box.left(), yOf(0)), QPointF(box.right(), yOf(0)));
            const std::vector<double>& path = simulated.samplePath;
            // At least 1, so a walk of a single value does not divide by zero.
            const double span = std::max<double>(static_cast<double>(path.size()) - 1, 1);
            painter.setPen(QPen(path.back() >= 0 ? blue : red, 1.5));
            for (size_t j = 1; j < path.size(); ++j)
                painter.drawLine(QPointF(box.left() + box.width() * (j - 1) / span, yOf(path[j - 1])),
                                 QPointF(box.left() + box.width() * j / span, yOf(path[j])));
            painter.setPen(dim);
            QFont caption = painter.font();
            caption.setPointSizeF(8);
            painter.setFont(caption);
            drawText(painter, QPointF(box.left() + 5, box.top() + 13), translate(QStringLiteral("first MC walk · target rail blue")));
        }
    }

    dense::drawLegendFooter(painter, rect, QStringLiteral("gambler-ruin on a fixed edge — closed-form + 10k Monte Carlo"),
                            {{QStringLiteral("ruin / risk"), red}, {QStringLiteral("safe / target"), blue}});
}

QString ruinHorizonText(int trades)
{
    return translateCount(QStringLiteral("%1 trade"), QStringLiteral("%1 trades"), trades);
}

// The count is the second placeholder here, so the form is chosen by countedForm and both places
// are filled afterwards.
QString ruinTargetLabel(const QString& target, int trades)
{
    return countedForm(QStringLiteral("P(reach %1R target / %2 trade)"), QStringLiteral("P(reach %1R target / %2 trades)"),
                       trades)
        .arg(target, QString::number(trades));
}

} // namespace veltrane
