// Chart tests: one QApplication, a private home (settings, data folder, open log), a
// pinned chart clock and depth clock, and a stand-in owner that answers the chart's
// history requests from bodies the test stores, as the shell does.
#pragma once

#include "charts/ChartCanvasParts.h"
#include "charts/ChartCanvasV3.h"
#include "charts/ChartPriceScale.h"
#include "charts/ChartTimeScale.h"
#include "charts/ChartViewport.h"
#include "services/SettingsBehind.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"

#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSettings>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane::testing_support {

inline QApplication& chartTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "chart-tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the process is ending anyway.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// 2026-03-05 14:30:00 UTC, a Thursday.
inline constexpr int64_t kChartNowMs = 1772721000000;
inline constexpr int64_t kMinuteMs = 60'000;

// The bar sizes the chart tests load.
inline constexpr int kOneBar = 1;
inline constexpr int kFiftyBars = 50;
inline constexpr int kFiveHundredBars = 500;
inline constexpr int kTwentyThousandBars = 20000;

// Bars of `stepMs` whose last one starts at lastMs; times written in seconds, or in ms
// when `timesInMs`. Prices walk up by a tick a bar from 5000.
struct BarSeries {
    int count = kFiftyBars;
    int64_t lastMs = kChartNowMs - 60000;
    int64_t stepMs = 60000;
    bool timesInMs = false;
    double firstClose = 5000.0;

    int64_t firstMs() const { return lastMs - int64_t(count - 1) * stepMs; }
    int64_t timeMsOf(int index) const { return firstMs() + int64_t(index) * stepMs; }
};

inline QJsonObject barJson(const BarSeries& series, int index)
{
    const int64_t ms = series.timeMsOf(index);
    const double close = series.firstClose + 0.25 * index;
    return QJsonObject{
        {QStringLiteral("time"), series.timesInMs ? double(ms) : double(ms / 1000)},
        {QStringLiteral("open"), close - 0.25},
        {QStringLiteral("high"), close + 0.5},
        {QStringLiteral("low"), close - 0.75},
        {QStringLiteral("close"), close},
        {QStringLiteral("volume"), 100.0 + index},
    };
}

inline QByteArray historyBody(const BarSeries& series)
{
    QJsonArray bars;
    for (int i = 0; i < series.count; ++i)
        bars.append(barJson(series, i));
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

// Answers `historyRequested` by storing the body kept for that symbol, and
// `olderHistoryRequested` by prepending `olderPageBars` bars before the oldest stored one.
class ChartStandInOwner : public QObject {
public:
    explicit ChartStandInOwner(ChartCanvasV3& chart) : chart_(chart)
    {
        connect(&chart, &ChartCanvasV3::historyRequested, this,
                [this](const QString& symbol, const QString& timeframe) {
                    ++historyRequests;
                    const auto found = series.constFind(symbol.toUpper());
                    if (answerHistory && found != series.constEnd())
                        SnapshotStore::instance().ingestHistory(symbol, storeTimeframeKey(timeframe),
                                                                historyBody(*found));
                });
        connect(&chart, &ChartCanvasV3::olderHistoryRequested, this,
                [this](const QString& symbol, const QString& timeframe, qint64) {
                    ++olderRequests;
                    const auto found = series.find(symbol.toUpper());
                    if (found == series.end() || olderPageBars <= 0) {
                        chart_.noteOlderHistoryResult(olderPageBars);
                        return;
                    }
                    found->count += olderPageBars;
                    SnapshotStore::instance().ingestHistory(symbol, storeTimeframeKey(timeframe),
                                                            historyBody(*found));
                    chart_.noteOlderHistoryResult(olderPageBars);
                });
    }

    QHash<QString, BarSeries> series;
    bool answerHistory = true;
    int olderPageBars = 0;
    int historyRequests = 0;
    int olderRequests = 0;

private:
    ChartCanvasV3& chart_;
};

// The mapping the chart draws its last frame with: the displayed price range over the plot.
inline ChartViewport chartShownViewport(const ChartCanvasV3& chart)
{
    const ChartCanvasParts parts = chart.parts();
    return parts.priceScale.displayedViewport(parts.timeScale.view(), parts.plotGeometry);
}

// A GL canvas that never starts: a test draws the GPU frames itself, through the owner.
inline ChartGpuHooks gpuHooksThatNeverPresent()
{
    ChartGpuHooks hooks;
    hooks.policy = [] {
        GpuRenderPolicy policy;
        policy.glCandidate = true;
        return policy;
    };
    hooks.persistedVerdict = [] {
        GpuProbeVerdict verdict;
        verdict.verdict = kGpuVerdictSafe;
        return verdict;
    };
    hooks.scheduleSelfTest = [] {};
    hooks.createCanvas = [](SkiaGlCanvasOwner*, QWidget* parent) { return new QWidget(parent); };
    hooks.startGl = [](QWidget*) {};
    hooks.hasPresented = [](QWidget*) { return false; };
    return hooks;
}

class ChartOwnerFixture : public IsolatedHomeFixture {
protected:
    ChartOwnerFixture()
    {
        chartTestApp();
        // An option study fetches its chain: without a stand-in of the test's own, the
        // request is refused at once on loopback instead of waiting on a name lookup.
        if (qEnvironmentVariableIsEmpty("VELTRANE_BACKEND_URL"))
            qputenv("VELTRANE_BACKEND_URL", "http://127.0.0.1:9");
    }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        SnapshotStore::instance().clear();
        setDepthClockMs(kChartNowMs);
    }

    void TearDown() override
    {
        owner.reset();
        chart.reset();
        settle();
        SnapshotStore::instance().clear();
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    // A hidden chart on the pinned clock with its stand-in owner.
    ChartCanvasV3& makeChart()
    {
        chart = std::make_unique<ChartCanvasV3>();
        chart->steer().clocks.setWall([this] { return clockMs; });
        prepareChart(*chart);
        owner = std::make_unique<ChartStandInOwner>(*chart);
        settle();
        return *chart;
    }

    // Steers what the fixture's chart depends on beyond the clocks, before it is shown.
    virtual void prepareChart(ChartCanvasV3&) {}

    // Stores the bars for the chart's symbol and timeframe and lets the build arrive.
    void loadBars(const BarSeries& series)
    {
        owner->series.insert(chart->symbol().toUpper(), series);
        SnapshotStore::instance().ingestHistory(chart->symbol(), storeTimeframeKey(chart->parts().identity.timeframe),
                                                historyBody(series));
        settle();
    }

    // A shown raster chart of `size` on the steady test clock; the caller loads its bars.
    ChartCanvasV3& makeShownRasterChart(QSize size = QSize(572, 400))
    {
        testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 0);
        ChartCanvasV3& c = makeChart();
        c.steer().clocks.setSteady([this] { return steadyMs; });
        c.resize(size);
        c.show();
        settle();
        return c;
    }

    // Frames a second apart until the range has eased and no interaction is recent.
    void settleFrames(ChartCanvasV3& c)
    {
        for (int i = 0; i < 30; ++i) {
            steadyMs += 1000;
            c.grab();
            if (!c.parts().priceScale.isEasing() && !c.parts().motion.recentInteraction)
                return;
        }
        ADD_FAILURE() << "the frame never settled";
    }

    // Queued build results, the settings writer's answers and deferred deletes arrive.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            waitForSettingsBehind();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    int64_t clockMs = kChartNowMs;
    qint64 steadyMs = 1'000'000;
    std::unique_ptr<ChartCanvasV3> chart;
    std::unique_ptr<ChartStandInOwner> owner;
};

} // namespace veltrane::testing_support
