/*
 * Reads yield-curve answers into sorted tenor points, spreads, forwards and histories, and runs
 * the clock of the staged entry. The first usable answer, a click, and a show with points present
 * each start a run, which the timer carries from 0 to 1 in animT_ while asking for repaints.
 * Clicking also flips the comparison between one day and one week, which changes what priorYield()
 * returns. Each event that changes the kept picture layers raises layerGeneration_, so that layers
 * painted under an older number are painted again.
 */
#include "panels/rates/YieldCurveWindow.h"

#include "marketdata/DepthBook.h"
#include "panels/sectors/PanelAnimationHooks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kYieldCurvePath[] = "/api/panels/yield-curve";
constexpr char kYieldCurveTraceEnv[] = "VELTRANE_YC_TRACE";
constexpr int kYieldCurveMinWidth = 560;
constexpr int kYieldCurveMinHeight = 380;
constexpr int kYieldCurveMinHistoryPairs = 4;
// A tenor past a century is no tenor: it would squeeze every real one to the chart's left edge.
constexpr double kYieldCurveMaxMonths = 1200;
constexpr int kYieldCurveTraceEvery = 12;

// Ticks of every run of every panel, for the trace's thinning.
int yieldCurveTickCount = 0;

// NaN keeps a missing figure apart from a true zero; the spread and forward tiles show dashes for
// it.
double yieldCurveNumberOrNaN(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

double yieldCurveNumberOrZero(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

// The change at the last point within half a month of `months`; 0 when there is none.
double yieldCurveChangeAt(const std::vector<YieldPoint>& points, double months)
{
    double change = 0;
    for (const YieldPoint& point : points) {
        if (std::abs(point.months - months) <= 0.5)
            change = point.change1dBps;
    }
    return change;
}

} // namespace

// The other five figures copy forward1y1y_, which works because the class declares it ahead of
// them: members are initialised in declaration order, not in the order written here.
YieldCurveWindow::YieldCurveWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {kYieldCurvePath, kRefreshIntervalMs, PanelGeneration::First, FailureWording::EmDash,
                   Hidden::Waits},
                  parent),
      forward1y1y_(std::numeric_limits<double>::quiet_NaN()), forward5y5y_(forward1y1y_), spread2s10s_(forward1y1y_),
      spread3m10y_(forward1y1y_), spread5s30s_(forward1y1y_), spread2s10sChange1d_(forward1y1y_)
{
    setMinimumSize(kYieldCurveMinWidth, kYieldCurveMinHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends mouse moves only while a button is held, and the crosshair would
    // not follow a plain hover.
    setAttribute(Qt::WA_MouseTracking);
}

std::optional<ParsedTenor> YieldCurveWindow::parseTenor(const QString& text)
{
    if (text.size() < 2)
        return std::nullopt;
    const QChar unit = text.at(0).toUpper();
    bool ok = false;
    const double number = QStringView(text).mid(1).toDouble(&ok);
    if (!ok || !std::isfinite(number) || number <= 0)
        return std::nullopt;
    double months = 0;
    QChar suffix;
    if (unit == u'M') {
        months = number;
        suffix = u'M';
    } else if (unit == u'Y') {
        months = 12 * number;
        suffix = u'Y';
    } else {
        return std::nullopt;
    }
    // A fraction counts in the position but not in the label: "Y1.5" gives 18 months and "1Y".
    // "Y101" is 1212 months and is refused.
    if (months > kYieldCurveMaxMonths)
        return std::nullopt;
    // Bounded above, so the truncation is a plain small integer.
    return ParsedTenor{months, QString::number(static_cast<int>(std::trunc(number))) + suffix};
}

// The cases with both changes on one side of zero must come first, since the plain steepening test
// would catch them too. Changes of 2 and 5 give bear steepening, -5 and -2 bull steepening, -1 and
// 3 plain steepening, 3 and 1 flattening.
QString YieldCurveWindow::regimeFor(double d2, double d10)
{
    if (d2 > 0 && d10 > 0 && d10 > d2)
        return QStringLiteral("Bear steepening");
    if (d2 < 0 && d10 < 0 && d10 > d2)
        return QStringLiteral("Bull steepening");
    if (d10 > d2)
        return QStringLiteral("Steepening");
    if (d10 < d2)
        return QStringLiteral("Flattening");
    return QStringLiteral("Stable");
}

bool YieldCurveWindow::readAnswer(const QJsonObject& answer)
{
    const QJsonValue country = answer.value(QLatin1String("country"));
    country_ = country.isString() ? country.toString() : QString();

    std::vector<YieldPoint> points;
    for (const QJsonValue& element : answer.value(QLatin1String("points")).toArray()) {
        const QJsonObject object = element.toObject();
        const std::optional<ParsedTenor> tenor = parseTenor(object.value(QLatin1String("tenor")).toString());
        if (!tenor)
            continue;
        points.push_back({tenor->label, tenor->months, yieldCurveNumberOrZero(object, "yield_pct"),
                          yieldCurveNumberOrZero(object, "change_bps"),
                          yieldCurveNumberOrZero(object, "change_1w_bps")});
    }
    // The chart takes the first and last points as the ends of its axis and wipes from left to
    // right, so ascending months are a precondition of the painting.
    std::sort(points.begin(), points.end(),
              [](const YieldPoint& a, const YieldPoint& b) { return a.months < b.months; });
    points_ = std::move(points);

    const QJsonObject spreads = answer.value(QLatin1String("spreads")).toObject();
    spread2s10s_ = yieldCurveNumberOrNaN(spreads, "two_ten");
    spread3m10y_ = yieldCurveNumberOrNaN(spreads, "three_month_ten");
    spread5s30s_ = yieldCurveNumberOrNaN(spreads, "five_thirty");
    spread2s10sChange1d_ = yieldCurveNumberOrNaN(spreads, "two_ten_change_1d");
    const QJsonObject forwards = answer.value(QLatin1String("forwards")).toObject();
    forward1y1y_ = yieldCurveNumberOrNaN(forwards, "one_one");
    forward5y5y_ = yieldCurveNumberOrNaN(forwards, "five_five");

    spreadHistory_.clear();
    // An entry that is not a number becomes 0 instead of being skipped, so the later ones keep
    // their place in the series.
    for (const QJsonValue& element : answer.value(QLatin1String("spread_history")).toArray())
        spreadHistory_.push_back(element.isDouble() ? element.toDouble() : 0.0);

    history_.clear();
    for (const QJsonValue& element : answer.value(QLatin1String("history")).toArray()) {
        const QJsonObject object = element.toObject();
        YieldHistoryCurve curve;
        curve.label = object.value(QLatin1String("label")).toString();
        for (const QJsonValue& pointValue : object.value(QLatin1String("points")).toArray()) {
            const QJsonObject point = pointValue.toObject();
            if (const std::optional<ParsedTenor> tenor = parseTenor(point.value(QLatin1String("tenor")).toString()))
                curve.points.emplace_back(tenor->months, yieldCurveNumberOrZero(point, "yield_pct"));
        }
        std::sort(curve.points.begin(), curve.points.end());
        // Curves with fewer than four readable tenors are dropped. The painting relies on this
        // when it takes the front point of each kept curve.
        if (curve.points.size() >= kYieldCurveMinHistoryPairs)
            history_.push_back(std::move(curve));
    }
    // After the reversal the answer's last curve has index 0, and the painting draws index 0 first
    // and faintest.
    std::reverse(history_.begin(), history_.end());

    return !points_.empty();
}

void YieldCurveWindow::afterAnswer()
{
    ++layerGeneration_;
    // Only the first answer plays the entry; later refreshes just have the layers painted anew.
    if (!hasAnswer_) {
        hasAnswer_ = true;
        startEntryAnimation();
    }
}

void YieldCurveWindow::afterFailure(const QString& /*reason*/)
{
    // The header, with its status text, is part of a kept layer, so a failure has to make that
    // layer stale.
    ++layerGeneration_;
}

QString YieldCurveWindow::modeWord() const
{
    return oneDayMode_ ? QStringLiteral("1-DAY") : QStringLiteral("1-WEEK");
}

double YieldCurveWindow::priorYield(const YieldPoint& point) const
{
    // Changes are in basis points and yields in percent: 4.25 with a change of +5 gives 4.20.
    return point.yieldPct - (oneDayMode_ ? point.change1dBps : point.change1wBps) / 100.0;
}

std::pair<double, double> YieldCurveWindow::keyChanges() const
{
    return {yieldCurveChangeAt(points_, 24), yieldCurveChangeAt(points_, 120)};
}

bool YieldCurveWindow::animationRunning() const
{
    return animTimer_ && animTimer_->isActive();
}

void YieldCurveWindow::startEntryAnimation()
{
    const int n = static_cast<int>(points_.size());
    // The last change bar starts 22 ms per earlier point after 1660 and grows for 200, so the run
    // outlasts it. With 11 points it ends at 2080 of 2222 ms.
    animRunMs_ = 22.0 * n + 1660 + 200 + 120;
    ++layerGeneration_;
    // When the hook supplies the position, one repaint is enough, and neither start time nor timer
    // is touched.
    if (panelshotAnimT(&animT_)) {
        markContentDirty();
        return;
    }
    ycTrace(QString::asprintf("START run=%.0fms points=%d visible=%d", animRunMs_, n, isVisible() ? 1 : 0));
    animStartMs_ = depthClockMs();
    animT_ = 0;
    if (!animTimer_) {
        animTimer_ = new QTimer(this);
        animTimer_->setInterval(kAnimIntervalMs);
        connect(animTimer_, &QTimer::timeout, this, &YieldCurveWindow::onAnimTick);
    }
    // A click during a run moves only the start time; the running timer simply carries on.
    if (!animTimer_->isActive())
        animTimer_->start();
    markContentDirty();
}

void YieldCurveWindow::onAnimTick()
{
    // Progress comes from elapsed time and not from counted ticks, so late ticks skip ahead
    // instead of stretching the run.
    animT_ = std::clamp(static_cast<double>(depthClockMs() - animStartMs_) / animRunMs_, 0.0, 1.0);
    const bool first = yieldCurveTickCount % kYieldCurveTraceEvery == 0;
    ++yieldCurveTickCount;
    if (first || animT_ >= 1.0)
        ycTrace(QString::asprintf("tick t=%.2f", animT_));
    if (animT_ >= 1.0) {
        if (animTimer_)
            animTimer_->stop();
        // The grabbed picture belongs to its own run; a later run must not show it again.
        clickSnapshot_ = QPixmap();
    }
    markContentDirty();
}

void YieldCurveWindow::ycTrace(const QString& line)
{
    const QString path = qEnvironmentVariable(kYieldCurveTraceEnv);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line.toUtf8() + '\n');
}

void YieldCurveWindow::mousePressEvent(QMouseEvent* event)
{
    if (points_.empty())
        return QWidget::mousePressEvent(event);
    // The picture on screen is the one last painted: kept, not painted again.
    clickSnapshot_ = cachedFrame();
    // The flip comes after the snapshot, which has to show the mode being left.
    oneDayMode_ = !oneDayMode_;
    startEntryAnimation();
}

void YieldCurveWindow::mouseMoveEvent(QMouseEvent* event)
{
    hoverX_ = event->position().x();
    markContentDirty();
}

void YieldCurveWindow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // A negative hoverX_ means no pointer over the panel, so there is no crosshair to remove and
    // no repaint is needed.
    if (hoverX_ < 0)
        return;
    hoverX_ = -1;
    markContentDirty();
}

void YieldCurveWindow::showEvent(QShowEvent* event)
{
    if (!points_.empty())
        startEntryAnimation();
    PolledPanel::showEvent(event);
}

} // namespace veltrane
