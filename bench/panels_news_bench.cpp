// The headline feed's table rebuild with 200 held headlines, which runs on every fetch,
// symbol change and filter change.
#include "panels/news/NewsFeedWindow.h"

#include "BenchQtApp.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

void BM_NewsFeedFilterRebuild200(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    qputenv("VELTRANE_SHOT_NO_NET", "1");
    veltrane::NewsFeedWindow feed(nullptr);
    QJsonArray headlines;
    for (int i = 0; i < 200; ++i)
        headlines.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("n%1").arg(i)},
                                     {QStringLiteral("title"), QStringLiteral("Headline %1 about ES and NQ").arg(i)},
                                     {QStringLiteral("time"), QStringLiteral("2024-03-11T13:30:00Z")}});
    feed.onFetched(QJsonDocument(QJsonObject{{QStringLiteral("headlines"), headlines}}).toJson());
    feed.onSymbolChanged(QStringLiteral("ES"));
    for (auto _ : state) {
        feed.onFilterChanged();
        benchmark::DoNotOptimize(feed.headlines().size());
    }
}
BENCHMARK(BM_NewsFeedFilterRebuild200)->Unit(benchmark::kMillisecond);

} // namespace
