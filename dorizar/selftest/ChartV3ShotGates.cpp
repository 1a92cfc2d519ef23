// The chart shot's interaction gates: each drives the built chart with synthetic input,
// writes its report beside the picture and ends the mode with its own status.
#include "selftest/ChartV3ShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "journal/LevelObject.h"
#include "paper/PaperOrder.h"
#include "selftest/ChartGateInput.h"
#include "selftest/CheckReporter.h"
#include "selftest/ChartShotSupport.h"

#include <QFile>
#include <QImage>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr int kWheelNotch = 120;
constexpr int kZoomSteps = 14;
constexpr double kStormCentreY = 0.55;

const char* yesNo(bool on)
{
    return on ? "yes" : "no";
}

const char* passFail(bool passed)
{
    return passed ? "PASS" : "FAIL";
}

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void writeReport(const QString& path, const QString& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

bool savePicture(ChartCanvasV3& chart, const QString& path)
{
    return !path.isEmpty() && chart.grab().toImage().save(path);
}

QPointF at(const ChartCanvasV3& chart, double fx, double fy)
{
    return QPointF(chart.width() * fx, chart.height() * fy);
}

// A press on even rounds, a double-click on odd ones.
void downByParity(ChartCanvasV3& chart, int round, const QPointF& point)
{
    harnessMouse(&chart, round % 2 == 1 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, point);
}

QPointF jitter(const QPointF& centre, int round)
{
    return centre + QPointF(round % 3 - 1, round % 2 == 1 ? 1 : -1);
}

void click(ChartCanvasV3& chart, const QPointF& point)
{
    harnessPress(&chart, point);
    harnessRelease(&chart, point);
}

QImage grabArgb(ChartCanvasV3& chart)
{
    return chart.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

LevelObject plainLevel(const ChartCanvasV3& chart, qint64 id, double price)
{
    LevelObject level;
    level.id = id;
    level.symbol = chart.symbol();
    level.kind = LevelObject::kPlainLevel;
    level.price1 = price;
    return level;
}

} // namespace

std::optional<int> runZoomCycleGate(ChartCanvasV3& chart, const QString& path)
{
    const QPointF pointer = at(chart, 0.45, 0.5);
    harnessHover(&chart, pointer);
    harnessPump(&chart, 0);
    const bool edgeBefore = chart.liveEdgeVisible();
    const int64_t before = chart.visibleBars();
    harnessWheelCycle(&chart, -kWheelNotch, kZoomSteps, pointer);
    const int64_t out = chart.visibleBars();
    harnessWheelCycle(&chart, kWheelNotch, kZoomSteps, pointer);
    const int64_t in = chart.visibleBars();
    const bool edgeAfter = chart.liveEdgeVisible();
    const bool engaged = zoomCycleEngaged(before, out, in);
    const size_t bars = size_t(std::max<int64_t>(chart.barCount(), 0));
    const size_t from = size_t(chart.viewFrom());

    writeReport(chartGateReportPath(path, ".zoomcycle.txt"),
                QStringLiteral("bars=%1 viewFrom=%2\nvisibleBefore=%3 visibleOut=%4 visibleIn=%5\n"
                               "liveEdgeBefore=%6 liveEdgeAfter=%7 zoomEngaged=%8\n")
                    .arg(QString::number(bars), QString::number(from), QString::number(before), QString::number(out),
                         QString::number(in), QLatin1String(yesNo(edgeBefore)), QLatin1String(yesNo(edgeAfter)),
                         QLatin1String(yesNo(engaged))));
    if (!edgeAfter || !engaged) {
        savePicture(chart, path);
        std::fprintf(stderr, "chartv3shot: ZOOMCYCLE FAIL — %s (bars=%zu from=%zu vis %zu->%zu->%zu)\n",
                     !edgeAfter ? "live edge left the view" : "zoom never engaged", bars, from, size_t(before),
                     size_t(out), size_t(in));
        std::fflush(stderr);
        return kZoomCycleFailed;
    }
    std::fprintf(stderr, "chartv3shot: ZOOMCYCLE PASS — live edge held (vis %zu->%zu->%zu)\n", size_t(before),
                 size_t(out), size_t(in));
    std::fflush(stderr);
    return std::nullopt;
}

void printAlertMenu(const ChartCanvasV3& chart)
{
    for (const QString& entry : chart.alertMenuEntries())
        std::fprintf(stderr, "alertmenu: %s\n", entry.toUtf8().constData());
    std::fflush(stderr);
}

int runClickStormGate(ChartCanvasV3& chart, const QString& path, bool alertMenu)
{
    constexpr int kSettleMs = 700;
    harnessPump(&chart, 300);
    const int64_t before = harnessLitPixels(&chart);
    const QPointF c = at(chart, 0.5, kStormCentreY);
    int64_t after[5] = {};

    for (int i = 0; i < 6; ++i) {
        downByParity(chart, i, c);
        harnessPump(&chart, 25);
        harnessRelease(&chart, c);
        harnessPump(&chart, 25);
    }
    harnessPump(&chart, kSettleMs);
    after[0] = harnessLitPixels(&chart);

    for (int i = 0; i < 6; ++i) {
        const QPointF p = jitter(c, i);
        const QPointF q = p + QPointF(2, 1);
        downByParity(chart, i, p);
        harnessPump(&chart, 15);
        harnessDragMove(&chart, q);
        harnessPump(&chart, 15);
        harnessRelease(&chart, q);
        harnessPump(&chart, 20);
    }
    harnessPump(&chart, kSettleMs);
    after[1] = harnessLitPixels(&chart);

    const QPointF s = c + QPointF(-60, 0);
    harnessPress(&chart, s);
    for (int k = 1; k <= 4; ++k) {
        harnessDragMove(&chart, s + QPointF(22 * k, 0));
        harnessPump(&chart, 9);
    }
    harnessRelease(&chart, s + QPointF(88, 0));
    harnessPump(&chart, 60);
    harnessPress(&chart, c);
    harnessPump(&chart, 12);
    harnessRelease(&chart, c);
    harnessPump(&chart, 12);
    harnessMouse(&chart, QEvent::MouseButtonDblClick, c);
    harnessPump(&chart, 12);
    harnessRelease(&chart, c);
    harnessPump(&chart, kSettleMs);
    after[2] = harnessLitPixels(&chart);

    for (int i = 0; i < 30; ++i) {
        const QPointF p = jitter(c, i);
        downByParity(chart, i, p);
        for (int k = 1; k <= 2; ++k) {
            harnessDragMove(&chart, p + QPointF(1.5 * k, 5.0 * k));
            harnessPump(&chart, 9);
        }
        harnessRelease(&chart, p + QPointF(3, 10));
        harnessPump(&chart, 17);
    }
    harnessPump(&chart, kSettleMs);
    after[3] = harnessLitPixels(&chart);

    harnessMouse(&chart, QEvent::MouseButtonDblClick, c);
    harnessRelease(&chart, c);
    harnessPress(&chart, c);
    harnessDragMove(&chart, c + QPointF(2, 6));
    harnessRelease(&chart, c + QPointF(2, 6));
    harnessPump(&chart, kSettleMs);
    after[4] = harnessLitPixels(&chart);

    bool passed[5];
    bool all = true;
    for (int i = 0; i < 5; ++i) {
        passed[i] = clickStormPhasePasses(after[i], before);
        all = all && passed[i];
    }
    writeReport(chartGateReportPath(path, ".clickstorm.txt"),
                QStringLiteral("pixelsBefore=%1 afterSameSpot=%2 afterJitter=%3 afterFlingDblclick=%4 "
                               "afterSloppyStorm=%5 afterResetRace=%6\n")
                        .arg(QString::number(before), QString::number(after[0]), QString::number(after[1]),
                             QString::number(after[2]), QString::number(after[3]), QString::number(after[4])) +
                    QStringLiteral("sameSpot=%1 jitter=%2 flingDblclick=%3 sloppyStorm=%4 resetRace=%5\n")
                        .arg(QLatin1String(passFail(passed[0])), QLatin1String(passFail(passed[1])),
                             QLatin1String(passFail(passed[2])), QLatin1String(passFail(passed[3])),
                             QLatin1String(passFail(passed[4]))));
    savePicture(chart, path);
    std::fprintf(stderr,
                 "chartv3shot: CLICKSTORM same=%s jitter=%s fling=%s sloppy=%s race=%s (%lld -> %lld -> %lld -> %lld "
                 "-> %lld -> %lld px)\n",
                 passFail(passed[0]), passFail(passed[1]), passFail(passed[2]), passFail(passed[3]),
                 passFail(passed[4]), static_cast<long long>(before), static_cast<long long>(after[0]),
                 static_cast<long long>(after[1]), static_cast<long long>(after[2]),
                 static_cast<long long>(after[3]), static_cast<long long>(after[4]));
    std::fflush(stderr);
    if (alertMenu)
        printAlertMenu(chart);
    return all ? 0 : kClickStormFailed;
}

std::optional<int> runClearAllGate(ChartCanvasV3& chart)
{
    CheckReporter clearallCheck(QStringLiteral("clearall"));
    int batches = 0;
    int singles = 0;
    QList<qint64> batchIds;
    qint64 singleId = 0;
    const auto batchProbe = QObject::connect(&chart, &ChartCanvasV3::levelDeleteBatchRequested, &chart,
                                             [&](const QList<qint64>& ids) {
                                                 ++batches;
                                                 batchIds = ids;
                                             });
    const auto singleProbe = QObject::connect(&chart, &ChartCanvasV3::levelDeleteRequested, &chart, [&](qint64 id) {
        ++singles;
        singleId = id;
    });

    chart.setDrawingAuthoring(true);
    chart.setLevels({plainLevel(chart, 11, 5000), plainLevel(chart, 12, 5010), plainLevel(chart, 13, 5020)});
    int asked = chart.requestDeleteAllLevels();
    clearallCheck.check(asked == 3 && batches == 1 && batchIds == QList<qint64>{11, 12, 13} && singles == 0,
                        QStringLiteral("three drawings -> one batch of all three ids"));

    chart.setLevels({plainLevel(chart, 21, 5030)});
    asked = chart.requestDeleteAllLevels();
    clearallCheck.check(asked == 1 && singles == 1 && singleId == 21 && batches == 1,
                        QStringLiteral("one drawing -> the plain single delete"));

    chart.setLevels({});
    asked = chart.requestDeleteAllLevels();
    clearallCheck.check(asked == 0 && singles == 1 && batches == 1, QStringLiteral("no drawings -> nothing asked"));

    chart.setLevels({plainLevel(chart, 31, 5040), plainLevel(chart, 32, 5050)});
    chart.setDrawingAuthoring(false);
    asked = chart.requestDeleteAllLevels();
    clearallCheck.check(asked == 0 && singles == 1 && batches == 1, QStringLiteral("authoring off -> nothing asked"));

    chart.setDrawingAuthoring(true);
    chart.setChromeLocked(true);
    asked = chart.requestDeleteAllLevels();
    clearallCheck.check(asked == 0 && singles == 1 && batches == 1,
                        QStringLiteral("chrome-locked (film) chart -> nothing asked"));
    chart.setChromeLocked(false);
    chart.setLevels({});
    QObject::disconnect(batchProbe);
    QObject::disconnect(singleProbe);

    const int failures = clearallCheck.failures();
    std::fprintf(stderr, "clearall: %s (%d failure(s))\n", failures == 0 ? "PASSED" : "FAILED", failures);
    std::fflush(stderr);
    if (failures != 0)
        return kClearAllFailed;
    return std::nullopt;
}

int runGestureGate(ChartCanvasV3& chart, const QString& path)
{
    const int w = chart.width();
    const int h = chart.height();
    const QPointF p0 = at(chart, 0.5, kStormCentreY);
    harnessPump(&chart, 300);

    // 1. The forming bar's readout follows the last trade.
    const int64_t last = chart.barCount() - 1;
    const double c0 = chart.readoutValues(last).close;
    const double live = (c0 > 0 ? c0 : 100.0) + 5.0;
    chart.setLastTrade(QStringLiteral("ES"), live, 1, true);
    harnessPump(&chart, 120);
    const double c1 = chart.readoutValues(last).close;
    const double mid = chart.readoutValues(int64_t(chart.viewFrom()) + chart.visibleBars() / 2).close;
    const bool readout = std::abs(c1 - live) < 0.51 && std::abs(c1 - c0) > 0.5 && mid > 0;

    // 2. A wheel step during a drag never starts a zoom. The zoom moves in whole steps, so
    // a zoom is a change of the visible span; the same step with no drag held must zoom,
    // or the rule would hold of a wheel that does nothing.
    const int64_t spanBefore = chart.visibleBars();
    harnessPress(&chart, p0);
    const bool dragHeld = chart.gestureInProgress();
    harnessWheel(&chart, kWheelNotch);
    harnessPump(&chart, 40);
    const bool zoomedInDrag = chart.zoomGlideActive() || chart.visibleBars() != spanBefore;
    harnessRelease(&chart, p0);
    harnessPump(&chart, 120);
    const int64_t spanReleased = chart.visibleBars();
    harnessWheel(&chart, kWheelNotch);
    harnessPump(&chart, 40);
    const bool zoomedFree = chart.visibleBars() != spanReleased;
    harnessWheel(&chart, -kWheelNotch);
    harnessPump(&chart, 120);
    const bool wheelVsDrag = dragHeld && !zoomedInDrag && zoomedFree;

    // 3. Ctrl-wheel narrows the price band after a free pan locked it.
    harnessPress(&chart, p0);
    for (int i = 0; i < 2; ++i) {
        harnessDragMove(&chart, p0 + QPointF(0, h * 0.1));
        harnessPump(&chart, 30);
    }
    harnessRelease(&chart, p0 + QPointF(0, h * 0.1));
    harnessPump(&chart, 120);
    const bool lock = chart.priceScaleLocked();
    const double band0 = chart.priceSpan();
    harnessWheel(&chart, kWheelNotch, Qt::ControlModifier);
    harnessPump(&chart, 150);
    const double band1 = chart.priceSpan();
    const bool ctrlWheel = lock && band0 > 0 && band1 < 0.92 * band0;
    chart.resetView();
    harnessPump(&chart, 150);

    // 4. Candles stay inside their clip after a deep vertical pan.
    harnessPress(&chart, p0);
    for (int i = 0; i < 2; ++i) {
        harnessDragMove(&chart, p0 + QPointF(0, h * 0.4));
        harnessPump(&chart, 30);
    }
    harnessRelease(&chart, p0 + QPointF(0, h * 0.4));
    harnessPump(&chart, 200);
    const QRect clip = chart.candleClipRect();
    const int64_t bleed = candleBleedPixels(grabArgb(chart), clip);
    const bool clipPassed = clip.width() > 1 && clip.height() > 1 && clip.top() >= 10 && bleed < 40;
    harnessPump(&chart, 120);

    // 5. Dragging the time axis stretches the bars; a double-click there restores them.
    const int64_t stretchBefore = chart.visibleBars();
    const QPointF axis(w * 0.4, h - 8);
    harnessPress(&chart, axis);
    for (int k = 1; k <= 6; ++k)
        harnessDragMove(&chart, axis + QPointF(20 * k, 0));
    harnessRelease(&chart, axis + QPointF(120, 0));
    harnessPump(&chart, 150);
    const int64_t stretched = chart.visibleBars();
    harnessMouse(&chart, QEvent::MouseButtonDblClick, axis);
    harnessRelease(&chart, axis);
    harnessPump(&chart, 150);
    const int64_t restored = chart.visibleBars();
    const bool timeAxis = stretched != 0 && stretched < stretchBefore && stretched < restored;

    // 6. Alert lines drag to a new price and disarm on a click.
    QString movedAlert;
    double movedAlertPrice = 0;
    QString disarmedAlert;
    auto alertMove = QObject::connect(&chart, &ChartCanvasV3::alertMoveRequested, &chart,
                                      [&](const QString& id, double price) {
                                          movedAlert = id;
                                          movedAlertPrice = price;
                                      });
    auto alertDisarm = QObject::connect(&chart, &ChartCanvasV3::alertDisarmRequested, &chart,
                                        [&](const QString& id) { disarmedAlert = id; });
    chart.resetView();
    harnessPump(&chart, 150);
    double lo = chart.priceLow();
    double hi = chart.priceHigh();
    const double alertHiPrice = lo + (hi - lo) * 0.7;
    chart.setAlertLines({{QStringLiteral("alert-hi"), alertHiPrice}, {QStringLiteral("alert-lo"), lo + (hi - lo) * 0.3}});
    harnessPump(&chart, 150);
    const int hits = chart.alertObjectCount();
    bool moved = false;
    if (const int y = chart.alertLabelY(QStringLiteral("alert-hi")); y > 0) {
        const QPointF grip(w * 0.45, y);
        harnessPress(&chart, grip);
        for (int k = 1; k <= 4; ++k)
            harnessDragMove(&chart, grip + QPointF(0, 4.5 * k));
        harnessRelease(&chart, grip + QPointF(0, 18));
        harnessPump(&chart, 120);
        moved = movedAlert == QLatin1String("alert-hi") && movedAlertPrice > 0
                && std::abs(movedAlertPrice - alertHiPrice) > 1e-6;
    }
    for (int i = 0; i < chart.alertObjectCount() && disarmedAlert.isEmpty(); ++i) {
        const QRect rect = chart.alertObjectRect(i);
        if (rect.isNull())
            continue;
        click(chart, rect.center());
        harnessPump(&chart, 60);
    }
    const bool alertObject = hits == 2 && moved && !disarmedAlert.isEmpty();
    chart.setAlertLines({});
    harnessPump(&chart, 60);
    QObject::disconnect(alertMove);
    QObject::disconnect(alertDisarm);

    // 7. A working order drags to a lower price, then a click on its tag cancels it.
    quint64 modifiedId = 0;
    double modifiedPrice = 0;
    quint64 cancelledId = 0;
    bool cancelBeforeModify = false;
    auto modify = QObject::connect(&chart, &ChartCanvasV3::modifyOrderRequested, &chart,
                                   [&](quint64 id, double price) {
                                       modifiedId = id;
                                       modifiedPrice = price;
                                   });
    auto cancel = QObject::connect(&chart, &ChartCanvasV3::cancelOrderRequested, &chart, [&](quint64 id) {
        if (modifiedId == 0)
            cancelBeforeModify = true;
        cancelledId = id;
    });
    chart.resetView();
    harnessPump(&chart, 150);
    lo = chart.priceLow();
    hi = chart.priceHigh();
    PaperOrder order;
    order.id = 42;
    order.symbol = QStringLiteral("ES");
    order.buy = true;
    order.qty = 1;
    order.price = lo + (hi - lo) * 0.6;
    order.kind = QStringLiteral("STP");
    chart.setWorkingOrders({order});
    harnessPump(&chart, 150);
    bool orderMoved = false;
    bool orderCancelled = false;
    if (chart.orderObjectCount() == 1) {
        const QPointF tag = chart.orderObjectRect(0).center();
        harnessPress(&chart, tag);
        for (int k = 1; k <= 4; ++k)
            harnessDragMove(&chart, tag + QPointF(0, 5 * k));
        harnessRelease(&chart, tag + QPointF(0, 20));
        harnessPump(&chart, 120);
        orderMoved = modifiedId == 42 && !cancelBeforeModify && cancelledId == 0 && modifiedPrice > 0
                     && modifiedPrice < order.price;
        click(chart, chart.orderObjectRect(0).center());
        harnessPump(&chart, 60);
        orderCancelled = cancelledId == 42;
    }
    const bool orderObject = orderMoved && orderCancelled;
    chart.setWorkingOrders({});
    harnessPump(&chart, 60);
    QObject::disconnect(modify);
    QObject::disconnect(cancel);

    // 8. Study templates: foreign, newer and empty ones are refused; a round trip restores.
    const QByteArray refusedTemplates[] = {
        QByteArrayLiteral("{not json at all"),
        QByteArrayLiteral("{\"format\":\"someone.else\",\"version\":1}"),
        QByteArrayLiteral("{\"format\":\"veltrane.studies\",\"version\":99,\"studies\":[{\"type\":\"rsi\"}]}"),
        QByteArrayLiteral("{\"format\":\"veltrane.studies\",\"version\":1,\"studies\":[]}"),
    };
    QString rejects;
    bool allRefused = true;
    for (const QByteArray& bytes : refusedTemplates) {
        QString error;
        const bool accepted = chart.importStudyTemplate(bytes, error);
        rejects += accepted ? QLatin1Char('x') : QLatin1Char('R');
        allRefused = allRefused && !accepted;
    }
    chart.clearStudies();
    harnessPump(&chart, 80);
    const bool emptyRefused = chart.exportStudyTemplate().isEmpty();
    chart.addStudy(QStringLiteral("rsi"));
    harnessPump(&chart, 120);
    const int added = chart.studyCount();
    const QByteArray exported = chart.exportStudyTemplate();
    chart.clearStudies();
    harnessPump(&chart, 120);
    const int wiped = chart.studyCount();
    QString importError;
    const bool imported = chart.importStudyTemplate(exported, importError);
    harnessPump(&chart, 120);
    const int back = chart.studyCount();
    const bool studyTemplate = allRefused && emptyRefused && added >= 1 && wiped == 0 && imported && back == added;
    chart.clearStudies();
    harnessPump(&chart, 80);

    // 9. A symbol switch ends the drag in progress.
    chart.resetView();
    harnessPump(&chart, 120);
    harnessPress(&chart, p0);
    const bool dragBefore = chart.gestureInProgress();
    chart.setSymbol(QStringLiteral("NQ"));
    const bool symbolSwitch = dragBefore && !chart.gestureInProgress();
    harnessRelease(&chart, p0);

    const QString report =
        QStringLiteral("readoutForming c0=%1 c1=%2 live=%3 mid=%4 -> %5\n")
            .arg(shortest(c0), shortest(c1), shortest(live), shortest(mid), QLatin1String(passFail(readout))) +
        QStringLiteral("wheelVsDrag dragHeld=%1 zoomGlide=%2 -> %3\n")
            .arg(QLatin1String(yesNo(dragHeld)), QLatin1String(yesNo(zoomedInDrag)),
                 QLatin1String(passFail(wheelVsDrag))) +
        QStringLiteral("ctrlWheelAfterFreePan lock=%1 band %2->%3 -> %4\n")
            .arg(QLatin1String(yesNo(lock)), shortest(band0), shortest(band1), QLatin1String(passFail(ctrlWheel))) +
        QStringLiteral("candleClip clip=(%1,%2,%3,%4) bleedPx=%5 -> %6\n")
            .arg(QString::number(clip.left()), QString::number(clip.top()), QString::number(clip.width()),
                 QString::number(clip.height()), QString::number(bleed), QLatin1String(passFail(clipPassed))) +
        QStringLiteral("studyTemplate rejects=%1 emptyRefused=%2 add=%3 wipe=%4 imported=%5 back=%6 -> %7\n")
            .arg(rejects, QLatin1String(emptyRefused ? "y" : "n"), QString::number(added), QString::number(wiped),
                 QLatin1String(imported ? "y" : "n"), QString::number(back), QLatin1String(passFail(studyTemplate))) +
        QStringLiteral("alertObject hits=%1 moved=%2->%3 disarmed=%4 -> %5\n")
            .arg(QString::number(hits), movedAlert.isEmpty() ? QStringLiteral("-") : movedAlert,
                 shortest(movedAlertPrice), disarmedAlert.isEmpty() ? QStringLiteral("-") : disarmedAlert,
                 QLatin1String(passFail(alertObject))) +
        QStringLiteral("orderObject moved=%1->%2 cancelled=%3 -> %4\n")
            .arg(QString::number(modifiedId), shortest(modifiedPrice), QString::number(cancelledId),
                 QLatin1String(passFail(orderObject))) +
        QStringLiteral("timeAxisStretch visible %1->%2, dblclick->%3 -> %4\n")
            .arg(QString::number(stretchBefore), QString::number(stretched), QString::number(restored),
                 QLatin1String(passFail(timeAxis))) +
        QStringLiteral("symbolSwitchReset before=%1 after=%2 -> %3\n")
            .arg(QLatin1String(yesNo(dragBefore)), QLatin1String(yesNo(chart.gestureInProgress())),
                 QLatin1String(passFail(symbolSwitch)));
    writeReport(chartGateReportPath(path, ".gesturegate.txt"), report);
    savePicture(chart, path);
    std::fprintf(stderr, "chartv3shot: GESTUREGATE readout=%s wheelVsDrag=%s ctrlWheel=%s clip=%s(bleed=%lld) symSwitch=%s\n",
                 passFail(readout), passFail(wheelVsDrag), passFail(ctrlWheel), passFail(clipPassed),
                 static_cast<long long>(bleed), passFail(symbolSwitch));
    std::fflush(stderr);
    const bool all = readout && wheelVsDrag && ctrlWheel && clipPassed && timeAxis && alertObject && orderObject
                     && studyTemplate && symbolSwitch;
    return all ? 0 : kGestureGateFailed;
}

int runDrawingGate(ChartCanvasV3& chart, const QString& path)
{
    QStringList lines;
    int failures = 0;
    const auto drawingGateCheck = [&](bool passed, const char* label) {
        lines.append(QStringLiteral("%1 -> %2\n").arg(QLatin1String(label), QLatin1String(passFail(passed))));
        if (!passed)
            ++failures;
    };
    const auto tool = [](int number) { return ChartCanvasV3::DrawTool(number); };

    chart.setDrawingAuthoring(true);
    chart.setMagnetEnabled(true);
    harnessPump(&chart, 250);

    const QPointF a1 = at(chart, 0.42, 0.5);
    chart.setDrawTool(tool(3));
    drawingGateCheck(chart.hasDrawingResidue(), "trendline-armed");
    click(chart, a1);
    harnessPump(&chart, 40);
    const bool pending = chart.anchorCount() > 0;
    harnessEscape(&chart);
    harnessPump(&chart, 40);
    drawingGateCheck(pending, "anchorA-armed-by-press");
    drawingGateCheck(chart.anchorCount() == 0, "esc-clears-anchor");
    drawingGateCheck(int(chart.drawTool()) == 0, "esc-disarms-to-select");
    drawingGateCheck(!chart.hasDrawingResidue(), "esc-zero-residual");
    chart.setDrawTool(tool(3));
    drawingGateCheck(chart.anchorCount() == 0, "next-placement-clean");
    harnessEscape(&chart);

    const int64_t lastBar = std::max<int64_t>(chart.barCount() - 1, 0);
    const int64_t m = std::min<int64_t>(int64_t(chart.viewFrom()) + chart.visibleBars() / 2, lastBar);
    const auto probe = chart.magnetProbe(m);
    drawingGateCheck(probe.has_value(), "magnet-probe-ran");
    drawingGateCheck(probe && probe->snapped, "magnet-engaged");
    drawingGateCheck(probe && probe->snapped && probe->exact, "magnet-on-exact-bar-high");
    chart.setMagnetEnabled(false);
    const auto off = chart.magnetProbe(m);
    drawingGateCheck(!(off && off->snapped), "magnet-off-no-snap");
    chart.setMagnetEnabled(true);

    std::optional<LevelObject> created;
    const auto recording = QObject::connect(&chart, &ChartCanvasV3::levelCreateRequested, &chart,
                                            [&](const LevelObject& level) { created = level; });
    const QPointF a = at(chart, 0.42, 0.52);
    const QPointF b = at(chart, 0.58, 0.40);

    created.reset();
    chart.setDrawTool(tool(15));
    click(chart, a);
    harnessPump(&chart, 80);
    drawingGateCheck(created && created->kind == LevelObject::kVertical, "vertical-kind");
    drawingGateCheck(created && created->t1_ms >= 1, "vertical-has-time-anchor");
    drawingGateCheck(created && !created->alert_armed, "vertical-never-arms-alert");

    created.reset();
    chart.setDrawTool(tool(16));
    click(chart, a);
    harnessPump(&chart, 60);
    drawingGateCheck(!created, "arrow-first-click-does-not-emit");
    click(chart, b);
    harnessPump(&chart, 80);
    drawingGateCheck(created && created->kind == LevelObject::kArrow, "arrow-kind");
    const LevelObject arrow = created.value_or(LevelObject{});
    drawingGateCheck(arrow.t1_ms >= 1 && arrow.t2_ms >= 1 && arrow.price1 > 0 && arrow.price2 > 0,
                     "arrow-has-both-anchors");

    created.reset();
    chart.setDrawTool(tool(17));
    click(chart, a);
    harnessPump(&chart, 80);
    drawingGateCheck(created && created->kind == LevelObject::kNote, "pricelabel-is-a-text-object");
    const QString note = created ? created->note.trimmed() : QString();
    drawingGateCheck(!note.isEmpty(), "pricelabel-note-prefilled");
    bool noteRead = false;
    const double notePrice = note.toDouble(&noteRead);
    drawingGateCheck(noteRead && notePrice > 0, "pricelabel-note-is-the-price");
    const LevelObject lastCreated = created.value_or(LevelObject{});
    QObject::disconnect(recording);
    chart.setDrawTool(ChartCanvasV3::kDisabledTool);

    const QImage bare = grabArgb(chart);
    LevelObject vertical;
    vertical.id = 9001;
    vertical.symbol = chart.symbol();
    vertical.kind = LevelObject::kVertical;
    vertical.t1_ms = lastCreated.t1_ms;
    vertical.price1 = lastCreated.price1;
    LevelObject pointer = vertical;
    pointer.id = 9002;
    pointer.kind = LevelObject::kArrow;
    pointer.t2_ms = pointer.t1_ms;
    pointer.price2 = pointer.price1;
    chart.setLevels({vertical, pointer});
    harnessPump(&chart, 150);
    drawingGateCheck(grabArgb(chart) != bare, "vertical-actually-draws");

    LevelObject trend;
    trend.id = 9003;
    trend.symbol = chart.symbol();
    trend.kind = LevelObject::kTrend;
    trend.t1_ms = arrow.t1_ms;
    trend.t2_ms = arrow.t2_ms;
    trend.price1 = arrow.price1;
    trend.price2 = arrow.price2;
    chart.setLevels({trend});
    harnessPump(&chart, 150);
    const QImage plainTrend = grabArgb(chart);
    trend.params_json = QStringLiteral("{\"ext\":1}");
    chart.setLevels({trend});
    harnessPump(&chart, 150);
    drawingGateCheck(grabArgb(chart) != plainTrend, "extend-right-actually-extends");
    chart.setLevels({});

    writeReport(chartGateReportPath(path, ".drawinggate.txt"), lines.join(QString()));
    savePicture(chart, path);
    std::fprintf(stderr, "chartv3shot: DRAWINGGATE %s (%d failure(s))\n", failures == 0 ? "ALL PASS" : "FAILED",
                 failures);
    std::fflush(stderr);
    return failures == 0 ? 0 : kDrawingGateFailed;
}

int runExportCheck(ChartCanvasV3& chart)
{
    constexpr int kRounds = 6;
    CheckReporter chartexportCheck(QStringLiteral("chartexport"));
    const auto check = [&](bool passed, const char* label) { chartexportCheck.check(passed, QLatin1String(label)); };

    chart.resetFrameCaches();
    runEventPasses(kRounds);
    const QImage baseline = chart.grab().toImage();
    check(!baseline.isNull(), "baseline-render");
    chart.resetFrameCaches();
    runEventPasses(kRounds);
    check(chart.grab().toImage() == baseline, "CONTROL-forced-rerender-reproduces-baseline");
    const QImage exported = chart.grabImage(2.0f);
    check(!exported.isNull(), "export-produced-an-image");
    check(exported.width() == 2 * baseline.width(), "export-is-2x-wide");
    check(exported.height() == 2 * baseline.height(), "export-is-2x-tall");
    runEventPasses(kRounds);
    const QImage after = chart.grab().toImage();
    check(!after.isNull(), "post-export-render");
    check(after.size() == baseline.size(), "live-size-restored");
    check(after == baseline, "live-surface-BYTE-IDENTICAL-after-export");

    const int status = chartexportCheck.failures();
    std::fprintf(stderr, "chartexport: exit %d\n", status);
    std::fflush(stderr);
    return status;
}

} // namespace veltrane
