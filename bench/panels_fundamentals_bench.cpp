// The company panels' costs: a full repaint of the fundamentals card at 800 x 470 (budget
// 2 ms) and of the security master with 40 former names at 360 x 320 (1 ms), a clean
// repaint of the card that only blits its cache (at least 20 times cheaper than the full
// one), and reading a full fundamentals answer (50 us). The corporate blueprint rebuilds its
// whole ring map on every frame of its 1420 ms reveal, and the screener paints 120 rows:
// each full paint must fit well inside one 16 ms frame.
#include "panels/fundamentals/CorporateBlueprintWindow.h"
#include "panels/fundamentals/FundamentalsWindow.h"
#include "panels/fundamentals/SecurityMasterWindow.h"
#include "panels/fundamentals/StockScreenerWindow.h"

#include "BenchBudget.h"
#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr double kFundamentalsFullPaintBudgetMs = 2.0;
constexpr double kSecurityMasterPaintBudgetMs = 1.0;
// A clean repaint costs at most a twentieth of a full one.
constexpr double kCleanOverFullPaintBudget = 1.0 / 20.0;
constexpr int kFullPaintReferenceRuns = 20;
constexpr double kFundamentalsReadBudgetUs = 50.0;
constexpr double kFundamentalsFrameBudgetMs = 16.0;

QByteArray fullFundamentalsAnswer()
{
    const QJsonObject overview{{"name", "Apple Inc."}, {"sector", "Technology"}, {"industry", "Consumer Electronics"},
                               {"exchange", "NASDAQ"}, {"market_cap", 3.2e12}, {"float_shares", 1.5e10},
                               {"avg_volume_30d", 5.4e7}, {"beta", 1.24}, {"short_interest_pct", 0.7},
                               {"week_52_high", 237.2}, {"week_52_low", 164.08}, {"employees", 161000}};
    const QJsonObject valuation{{"pe_ttm", 31.4}, {"pe_forward", 28.2}, {"peg", 2.1}, {"pb", 47.0}, {"ps", 8.2},
                                {"ev_ebitda", 23.9}, {"dividend_yield_pct", 0.44}, {"payout_ratio_pct", 14.8}};
    const QJsonObject profitability{{"revenue_ttm", 3.91e11}, {"revenue_growth_yoy_pct", 2.0}, {"eps_ttm", 6.1},
                                    {"eps_growth_yoy_pct", -0.8}, {"gross_margin_pct", 46.2},
                                    {"operating_margin_pct", 31.5}, {"net_margin_pct", 24.0}, {"roe_pct", 160.6},
                                    {"roa_pct", 28.4}, {"debt_to_equity", 1.87}, {"current_ratio", 0.87}};
    const QJsonObject consensus{{"rating_numeric", 1.9},   {"rating_label", "BUY"},  {"target_price", 245.0},
                                {"current_price", 222.6}, {"analyst_count", 41}};
    return QJsonDocument(QJsonObject{{"overview", overview},
                                     {"valuation", valuation},
                                     {"profitability", profitability},
                                     {"consensus", consensus}})
        .toJson(QJsonDocument::Compact);
}

// A panel holding an answer as if its request for AAPL had just come back.
template <class Panel>
void loadAnswer(Panel& panel, const QByteArray& body)
{
    panel.symbol = QStringLiteral("AAPL");
    panel.requestedSymbol = panel.symbol;
    panel.onFetched(body);
}

template <class Panel>
void paintOnce(Panel& panel, QImage& image)
{
    QPainter painter(&image);
    panel.paintContent(painter, QRect(QPoint(0, 0), image.size()));
}

template <class Panel>
void paintInto(benchmark::State& state, Panel& panel, QSize size, double budgetMs)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        paintOnce(panel, image);
    clock.stop();
    veltrane::bench::reportBudgetMs(state, clock.meanMs(double(state.iterations())), budgetMs);
}

void BM_FundamentalsFullPaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::FundamentalsWindow card(nullptr);
    loadAnswer(card, fullFundamentalsAnswer());
    if (!card.frame().hasData)
        state.SkipWithError("the answer was not taken");
    paintInto(state, card, QSize(800, 470), kFundamentalsFullPaintBudgetMs);
}
BENCHMARK(BM_FundamentalsFullPaint)->Unit(benchmark::kMicrosecond);

void BM_SecurityMasterFullPaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::SecurityMasterWindow master(nullptr);
    QJsonArray formerNames;
    for (int i = 0; i < 40; ++i)
        formerNames.append(QStringLiteral("Apple Computer Inc %1").arg(i));
    const QJsonObject answer{{"name", "Apple Inc."}, {"cik", "0000320193"}, {"figi", "BBG000B9XRY4"},
                             {"lei", "HWUPKR0MPOU8FGXBT394"}, {"sic", "3571"}, {"sector", "Technology"},
                             {"security_type", "Common Stock"}, {"exchange", "NASDAQ"}, {"jurisdiction", "US-CA"},
                             {"incorporated", "1977"}, {"hq", "Cupertino"}, {"former_names", formerNames}};
    loadAnswer(master, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    paintInto(state, master, QSize(360, 320), kSecurityMasterPaintBudgetMs);
}
BENCHMARK(BM_SecurityMasterFullPaint)->Unit(benchmark::kMicrosecond);

// What a repaint without a state change costs: the cache is copied, the card not drawn.
void BM_FundamentalsCleanRepaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::FundamentalsWindow card(nullptr);
    loadAnswer(card, fullFundamentalsAnswer());
    card.resize(800, 470);
    card.show();
    QCoreApplication::processEvents();
    QImage target(card.size(), QImage::Format_ARGB32_Premultiplied);
    card.render(&target);
    const int regenerated = card.regenCount();
    // Rendered into an image, as a repaint would, without the window system's flush.
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        card.render(&target);
    clock.stop();
    if (card.regenCount() != regenerated)
        state.SkipWithError("the cache was regenerated during clean repaints");
    // Full paints of the same card after the timed loop, for the ratio.
    QImage full(card.size(), QImage::Format_ARGB32_Premultiplied);
    const double fullMs = veltrane::bench::meanMsOf(kFullPaintReferenceRuns, [&] { paintOnce(card, full); });
    const double ratio = clock.meanMs(double(state.iterations())) / fullMs;
    state.counters["clean_over_full"] = ratio;
    veltrane::bench::reportBudgetRatio(state, ratio, kCleanOverFullPaintBudget);
}
BENCHMARK(BM_FundamentalsCleanRepaint)->Unit(benchmark::kMicrosecond);

void BM_FundamentalsReadAnswer(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::FundamentalsWindow card(nullptr);
    const QByteArray body = fullFundamentalsAnswer();
    card.symbol = QStringLiteral("AAPL");
    card.requestedSymbol = card.symbol;
    veltrane::bench::BudgetClock clock;
    clock.start();
    for (auto _ : state)
        card.onFetched(body);
    clock.stop();
    veltrane::bench::reportBudgetUs(state, clock.meanUs(double(state.iterations())), kFundamentalsReadBudgetUs);
}
BENCHMARK(BM_FundamentalsReadAnswer)->Unit(benchmark::kMicrosecond);

// A company with a full EX-21 exhibit, holders, mentions and an LEI tree, halfway through
// its reveal, where the links, comets, spokes and growing boxes are all drawn.
void BM_CorporateBlueprintRevealFrame(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::CorporateBlueprintWindow blueprint(nullptr, nullptr);
    QJsonArray subsidiaries;
    const char* places[] = {"Delaware", "Ireland", "Cayman Islands", "Netherlands", "Singapore", "Japan", "Brazil"};
    for (int i = 0; i < 60; ++i)
        subsidiaries.append(QJsonObject{{"name", QStringLiteral("Acme Widgets %1 Holdings LLC").arg(i)},
                                        {"jurisdiction", places[i % 7]},
                                        {"offshore", i % 7 == 2}});
    const QJsonObject answer{{"symbol", "ACME"},
                             {"identity", QJsonObject{{"name", "Acme Corp"}, {"cik", "0000000042"},
                                                      {"sic_description", "Widgets"}, {"incorporated", "DE"},
                                                      {"hq", "Austin, TX"}}},
                             {"profile", QJsonObject{{"wikidata_id", "Q1"}, {"founded", "1999"}, {"employees", 12000},
                                                     {"ceo", "R. Roe"}, {"industry", "Widgets"}}},
                             {"ownership", QJsonObject{{"insiders_pct", 4.2}, {"institutions_pct", 71.3}}},
                             {"subsidiaries", subsidiaries}};
    blueprint.symbol = QStringLiteral("ACME");
    blueprint.requestedSymbol = blueprint.symbol;
    blueprint.onFetched(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    for (int i = 0; i < 12; ++i)
        blueprint.holders.append({QStringLiteral("Manager %1").arg(i), 1e6, 9e5, 1.5});
    for (int i = 0; i < 9; ++i)
        blueprint.mentions.append({QStringLiteral("Named Co %1").arg(i), QStringLiteral("NC%1").arg(i), 3});
    blueprint.lei = QStringLiteral("5493001KJTIIGC8Y1R12");
    blueprint.leiChildren = {QStringLiteral("Acme One"), QStringLiteral("Acme Two"), QStringLiteral("Acme Three")};
    blueprint.leiChildrenTotal = 9;
    blueprint.revealTimer->stop();
    blueprint.revealT = 0.5;
    if (!blueprint.loaded)
        state.SkipWithError("the answer was not taken");
    paintInto(state, blueprint, QSize(1100, 650), kFundamentalsFrameBudgetMs);
}
BENCHMARK(BM_CorporateBlueprintRevealFrame)->Unit(benchmark::kMicrosecond);

void BM_StockScreenerFullPaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::StockScreenerWindow screener(nullptr, nullptr);
    QJsonArray rows;
    for (int i = 0; i < 120; ++i)
        rows.append(QJsonObject{{"ticker", QStringLiteral("T%1").arg(i)}, {"name", QStringLiteral("Company %1 Inc").arg(i)},
                                {"revenue", 1e9 * (120 - i)}, {"revenueGrowth", i % 5 - 2.0}, {"grossMargin", 40.0},
                                {"opMargin", 20.0}, {"netMargin", i % 3 - 1.0}, {"roe", 15.0}, {"fcf", 1e8 * (i % 7 - 3)},
                                {"fcfMargin", 8.0}, {"debtToEquity", 0.6}, {"currentRatio", 1.4}, {"fScore", 6},
                                {"zDoublePrime", 3.2}});
    screener.onFetched(QJsonDocument(QJsonObject{{"rows", rows}, {"matched", 120}, {"universe", 4100}})
                        .toJson(QJsonDocument::Compact));
    if (screener.rows.size() != 120)
        state.SkipWithError("the answer was not taken");
    paintInto(state, screener, QSize(1000, 1400), kFundamentalsFrameBudgetMs);
}
BENCHMARK(BM_StockScreenerFullPaint)->Unit(benchmark::kMicrosecond);

} // namespace
