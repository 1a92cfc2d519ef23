#include "selftest/ChartShotSupport.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"

#include "IsolatedHomeFixture.h"
#include "SelftestTestApp.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

class ChartDrawnContentTest : public testing_support::IsolatedHomeFixture {
protected:
    ChartDrawnContentTest() { testing_support::selftestTestApp(); }
    void TearDown() override
    {
        SnapshotStore::instance().clear();
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }
};

// The ES walk with each bar changed by `change`.
QByteArray changedWalk(const std::function<void(QJsonObject&)>& change)
{
    QJsonArray bars = QJsonDocument::fromJson(esBarWalkJson(false)).object().value(QStringLiteral("ohlc")).toArray();
    for (qsizetype i = 0; i < bars.size(); ++i) {
        QJsonObject bar = bars.at(i).toObject();
        change(bar);
        bars.replace(i, bar);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

TEST_F(ChartDrawnContentTest, AChartPlacesItsBarsAtTheirTimesAndPricesThemOnItsScale)
{
    testing_support::TestSettings().setValue(QLatin1String(kRenderGpuModeKey), 0);
    setDepthClockMs(kChartShotClockMs);
    struct Case {
        const char* name;
        QByteArray history;
        int placedAtLeast;
        int placedAtMost;
        const char* priced;
    };
    const Case cases[] = {
        {"the walk as drawn", esBarWalkJson(false), 100, kChartShotTapeBars, "yes"},
        {"every bar at one time",
         changedWalk([](QJsonObject& bar) { bar.insert(QStringLiteral("time"), double(kChartShotTapeStartMs)); }), 0, 1,
         "yes"},
        {"prices below zero",
         changedWalk([](QJsonObject& bar) {
             for (const char* key : {"open", "high", "low", "close"})
                 bar.insert(QLatin1String(key), bar.value(QLatin1String(key)).toDouble() - 6000.0);
         }),
         100, kChartShotTapeBars, "no"},
        {"no bars", QByteArrayLiteral("{\"ohlc\":[]}"), 0, 0, "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SnapshotStore::instance().clear();
        ChartCanvasV3 chart;
        chart.resize(1440, 860);
        chart.show();
        SnapshotStore::instance().ingestHistory(chart.symbol(), storeTimeframeKey(chart.parts().identity.timeframe),
                                                c.history);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        // Each grab lays out and draws a frame, as the shot modes' settling does.
        for (int i = 0; i < 20; ++i)
            chart.grab();
        const QList<QPair<QString, QString>> facts = chartDrawnContent(chart);
        ASSERT_EQ(facts.size(), 2);
        EXPECT_EQ(facts[0].first, QStringLiteral("placed"));
        EXPECT_GE(facts[0].second.toInt(), c.placedAtLeast);
        EXPECT_LE(facts[0].second.toInt(), c.placedAtMost);
        EXPECT_EQ(facts[1], qMakePair(QStringLiteral("priced"), QString::fromLatin1(c.priced)));
    }
}

} // namespace
} // namespace veltrane
