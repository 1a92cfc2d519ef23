// The ownership panel on the GUI thread: reading a large 13F answer (<= 10 ms for 2,000
// holders and 50 excluded filers) and painting a 1280 x 720 frame of each view over 2,000
// holders, filtering, sorting and scales included (<= 4 ms).
#include "panels/ownership/InstitutionalOwnershipWindow.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QByteArray largeHoldingsAnswer()
{
    QJsonArray holders;
    for (int i = 0; i < 2000; ++i) {
        holders.append(QJsonObject{{"manager_name", QStringLiteral("Manager %1 Capital").arg(i)},
                                   {"manager_kind", i % 3 ? "PASSIVE" : "HEDGEFUND"},
                                   {"quarter", i % 7 ? "2024-Q3" : "2024-Q2"},
                                   {"shares", 1e5 + (i * 7919LL) % 100000},
                                   {"shares_prior", i % 5 ? 1e5 + (i * 104729LL) % 90000 : 0.0},
                                   {"market_value_usd", 1e7 + (i * 15485863LL) % 100000000},
                                   {"portfolio_pct", (i % 150) / 10.0},
                                   {"float_pct", (i % 80) / 10.0}});
    }
    QJsonArray excluded;
    for (int i = 0; i < 50; ++i)
        excluded.append(QJsonObject{{"name", QStringLiteral("Late %1").arg(i)}, {"reason", "late"}, {"as_of", "2024-Q1"}});
    const QJsonObject summary{{"total_holders", 2000}, {"new_positions", 400}, {"added_positions", 800},
                              {"reduced_positions", 700}, {"sold_out_positions", 30}, {"total_value_usd", 2.1e12},
                              {"net_shares_change", 1.5e6}};
    return QJsonDocument(QJsonObject{{"quarter", "2024-Q3"}, {"quarter_prior", "2024-Q2"}, {"holders", holders},
                                     {"excluded", excluded}, {"summary", summary}})
        .toJson(QJsonDocument::Compact);
}

// A panel holding the answer; its own requests are switched off.
std::unique_ptr<veltrane::InstitutionalOwnershipWindow> loadedOwnershipPanel(const QByteArray& body)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    auto panel = std::make_unique<veltrane::InstitutionalOwnershipWindow>(nullptr);
    panel->setSymbol(QStringLiteral("AAPL"));
    panel->onFetched(body);
    qunsetenv("VELTRANE_SHOT_NO_NET");
    return panel;
}

void BM_OwnershipReadAnswer(benchmark::State& state)
{
    const QByteArray body = largeHoldingsAnswer();
    auto panel = loadedOwnershipPanel(body);
    for (auto _ : state)
        panel->onFetched(body);
    benchmark::DoNotOptimize(panel->holders().size());
}
BENCHMARK(BM_OwnershipReadAnswer)->Unit(benchmark::kMillisecond);

void BM_OwnershipPaintView(benchmark::State& state)
{
    auto panel = loadedOwnershipPanel(largeHoldingsAnswer());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_1 + static_cast<int>(state.range(0)), Qt::NoModifier);
    QCoreApplication::sendEvent(panel.get(), &key);
    QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        panel->paintContent(painter, frame.rect());
    }
}
BENCHMARK(BM_OwnershipPaintView)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
