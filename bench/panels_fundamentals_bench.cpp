// The company panels' costs: a full repaint of the fundamentals card at 800 x 470 (budget
// 2 ms) and of the security master with 40 former names at 360 x 320 (1 ms), a clean
// repaint of the card that only blits its cache (at least 20 times cheaper than the full
// one), and reading a full fundamentals answer (50 us).
#include "panels/fundamentals/FundamentalsWindow.h"
#include "panels/fundamentals/SecurityMasterWindow.h"

#include "BenchQtApp.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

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
void paintInto(benchmark::State& state, Panel& panel, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        panel.paintContent(painter, QRect(QPoint(0, 0), size));
    }
}

void BM_FundamentalsFullPaint(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::FundamentalsWindow card(nullptr);
    loadAnswer(card, fullFundamentalsAnswer());
    if (!card.hasData)
        state.SkipWithError("the answer was not taken");
    paintInto(state, card, QSize(800, 470));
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
    paintInto(state, master, QSize(360, 320));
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
    for (auto _ : state)
        card.render(&target);
    if (card.regenCount() != regenerated)
        state.SkipWithError("the cache was regenerated during clean repaints");
}
BENCHMARK(BM_FundamentalsCleanRepaint)->Unit(benchmark::kMicrosecond);

void BM_FundamentalsReadAnswer(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::FundamentalsWindow card(nullptr);
    const QByteArray body = fullFundamentalsAnswer();
    card.symbol = QStringLiteral("AAPL");
    card.requestedSymbol = card.symbol;
    for (auto _ : state)
        card.onFetched(body);
}
BENCHMARK(BM_FundamentalsReadAnswer)->Unit(benchmark::kMicrosecond);

} // namespace
