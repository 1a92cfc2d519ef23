// The catalog's energy, power, metals and farm panels against the backend stand-in: every
// entry whose endpoint the stand-in's commodity answers serve is built by its own factory,
// reads the answer with its own reader and ends live with its data.
#include "shell/MainShellWindow.h"

#include "panels/economy/FredIndicatorWindow.h"
#include "panels/economy/MacroSheetWindow.h"
#include "marketdata/PanelDataFetcher.h"

#include "CommodityReplies.h"
#include "StandinShellFixture.h"

#include <QStringList>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace veltrane {
namespace {

// The family's entries; an entry missing here, or one here without an answer, fails.
const QStringList kCommodityIds = {
    QStringLiteral("agSheet"),         QStringLiteral("brentSpot"),         QStringLiteral("coalGen"),
    QStringLiteral("copperPpi"),       QStringLiteral("cornExports"),       QStringLiteral("cornStocks"),
    QStringLiteral("electricityGen"),  QStringLiteral("ethanolProduction"), QStringLiteral("gasGen"),
    QStringLiteral("gasPrice"),        QStringLiteral("gasStorageTable"),   QStringLiteral("gasolineCrack"),
    QStringLiteral("gieStorageTable"), QStringLiteral("grainTransport"),    QStringLiteral("lumberPpi"),
    QStringLiteral("nuclearGen"),      QStringLiteral("powerBoard"),        QStringLiteral("solarGen"),
    QStringLiteral("soybeanExports"),  QStringLiteral("soybeanStocks"),     QStringLiteral("wheatExports"),
    QStringLiteral("wheatStocks"),     QStringLiteral("windGen"),           QStringLiteral("wtiSpot"),
};

class CommodityPanelsTest : public testing_support::StandinShellFixture {
protected:
    bool answeredByCommodities(const QString& endpoint)
    {
        standin::HttpRequest request;
        request.method = "GET";
        request.target = endpoint.toUtf8();
        return standin::commodityReply(request, backend->market()).has_value();
    }

    static QString endpointOf(const QWidget* panel)
    {
        if (const auto* series = qobject_cast<const FredIndicatorWindow*>(panel))
            return series->endpoint();
        if (const auto* sheet = qobject_cast<const MacroSheetWindow*>(panel))
            return sheet->endpoint();
        return {};
    }

    static bool showsLiveData(const QWidget* panel)
    {
        if (const auto* series = qobject_cast<const FredIndicatorWindow*>(panel))
            return series->frame().status == QLatin1String("LIVE") && series->model().live &&
                   !series->model().spark.empty();
        const auto* sheet = qobject_cast<const MacroSheetWindow*>(panel);
        return sheet && sheet->failures() == 0 && !sheet->series().isEmpty() &&
               std::all_of(sheet->series().begin(), sheet->series().end(),
                           [](const MacroSeriesRow& row) { return row.hasValue; });
    }

    // A failed fetch ends the wait at once: the panel will not go live by itself.
    static bool reportedFailure(const QWidget* panel)
    {
        if (const auto* series = qobject_cast<const FredIndicatorWindow*>(panel))
            return series->frame().status.startsWith(QLatin1String("OFFLINE"));
        const auto* sheet = qobject_cast<const MacroSheetWindow*>(panel);
        return sheet && sheet->failures() > 0;
    }
};

TEST_F(CommodityPanelsTest, EveryCatalogPanelOfTheFamilyEndsLiveOnTheStandInsAnswer)
{
    // The family is found with the backend out of reach: every other panel asks at
    // construction and is closed at once, and a request closed in flight can be sent again
    // by the network stack on a new connection, which the stand-in would count twice.
    QStringList found;
    {
        const testing_support::ScopedEnv unreachable("VELTRANE_BACKEND_URL", "http://127.0.0.1:9");
        for (const QString& id : shell->catalogIds()) {
            std::unique_ptr<QWidget> panel(shell->instantiateCatalogPanel(id, &engine));
            const QString endpoint = endpointOf(panel.get());
            if (!endpoint.isEmpty() && answeredByCommodities(endpoint))
                found.append(id);
        }
    }
    for (const QString& id : std::as_const(found)) {
        std::unique_ptr<QWidget> panel(shell->instantiateCatalogPanel(id, &engine));
        const QString endpoint = endpointOf(panel.get());
        SCOPED_TRACE(id.toStdString() + " " + endpoint.toStdString());
        // A transfer the fetcher tries again (a busy machine's dropped connection) is a
        // second request of the same ask; the panel itself asks once.
        int transferRetries = 0;
        for (PanelDataFetcher* fetcher : panel->findChildren<PanelDataFetcher*>())
            fetcher->setRetryScheduler([&transferRetries, fetcher](int delayMs, std::function<void()> action) {
                ++transferRetries;
                QTimer::singleShot(delayMs, fetcher, std::move(action));
            });
        // A sheet fetches when it is shown; a series panel already asked at construction.
        panel->resize(900, 520);
        panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return showsLiveData(panel.get()) || reportedFailure(panel.get()); }, 15000));
        EXPECT_TRUE(showsLiveData(panel.get()));
        EXPECT_EQ(backend->recorder().requests(endpoint).size(), 1 + transferRetries);
    }
    std::sort(found.begin(), found.end());
    QStringList expected = kCommodityIds;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

} // namespace
} // namespace veltrane
