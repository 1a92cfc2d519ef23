// Ladder frames on the raster path at 1200 x 900: a 40-level book with a busy session of
// prints, every row column on; frames that repaint the whole row layer, frames that
// repaint one changed row, frames whose bid scale moves (the bid rows repaint, the rest
// hold), frames where nothing changed, the frames of a busy live desk and frames where only
// the traded profile moves.
#include "BenchQtApp.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomPalette.h"
#include "dom/DomV2Window.h"
#include "marketdata/DepthBook.h"
#include "ui/OpaqueFramePresent.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPaintEngine>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace veltrane {
namespace {

constexpr int kDomWidth = 1200;
constexpr int kDomHeight = 900;
constexpr int kLevels = 40;

// Sizes that vary level by level like a futures book, with the one changed level shrunk.
std::shared_ptr<const DepthBook> benchBook(int64_t seq, int shrunkLevel = -1, int grownBid = -1, double bestBid = 5000.0)
{
    QJsonArray bids;
    QJsonArray asks;
    for (int i = 0; i < kLevels; ++i) {
        const int shrink = i == shrunkLevel ? 1 : 0;
        const int grow = i == grownBid ? 400 : 0;
        bids.append(QJsonObject{{QStringLiteral("price"), bestBid - 0.25 * i},
                                {QStringLiteral("size"), 8 + (i * 37) % 90 - shrink + grow}});
        asks.append(QJsonObject{{QStringLiteral("price"), bestBid + 0.25 + 0.25 * i},
                                {QStringLiteral("size"), 9 + (i * 53) % 110}});
    }
    return std::make_shared<const DepthBook>(parseDepthBook(QJsonObject{
        {QStringLiteral("bids"), bids}, {QStringLiteral("asks"), asks}, {QStringLiteral("seq"), double(seq)}}));
}

struct BenchLadder {
    std::unique_ptr<DomV2Window> window;
    QImage surface{kDomWidth, kDomHeight, QImage::Format_ARGB32_Premultiplied};
    int64_t seq = 1;

    // With a session start the clock is pinned and the prints spread over six minutes from
    // it, so the footprint shows six bars; else they all print now.
    explicit BenchLadder(bool cumDepth = true, int64_t sessionStartMs = 0, bool warm = true)
    {
        bench::ensureCoreApp();
        if (sessionStartMs > 0)
            setDepthClockMs(sessionStartMs);
        window = std::make_unique<DomV2Window>();
        window->setHistoryFetchEnabled(false);
        window->setCumDepthEnabled(cumDepth);
        window->setReconTapeEnabled(true);
        window->ingestDepthBook(window->symbol(), benchBook(seq++));
        // A session of prints around the touch: profile, flow, recent prints and clusters.
        for (int i = 0; i < 600; ++i) {
            if (sessionStartMs > 0)
                setDepthClockMs(sessionStartMs + 600 * int64_t(i));
            const double price = 5000.0 + 0.25 * ((i * 7) % 24 - 12);
            window->ingestTradeAtTime(window->symbol(), price, 1 + (i * 13) % 40, i % 3 != 0, -1);
        }
        window->resize(kDomWidth, kDomHeight + DomV2Window::kOrderBarHeight);
        window->rebuildSurface();
        if (warm)
            paint(); // warm the text caches and the layer
    }
    // Out of line so that callgrind can count the measured frames alone:
    // --toggle-collect='veltrane::(anonymous namespace)::BenchLadder::frame()'.
    [[gnu::noinline]] void frame() { paint(); }
    void paint()
    {
        QPainter painter(&surface);
        window->renderScene(painter);
    }
};

void BM_DomRenderScene(benchmark::State& state)
{
    BenchLadder ladder;
    for (auto _ : state)
        ladder.frame();
    state.counters["frames"] = double(ladder.window->parts().frames.paints);
}
BENCHMARK(BM_DomRenderScene)->Unit(benchmark::kMicrosecond);

// A look setting flips every frame, so every frame repaints all rows with all cells.
void BM_DomRenderFullRowLayer(benchmark::State& state)
{
    BenchLadder ladder;
    const uint64_t before = ladder.window->parts().rowLayer.paintCount;
    bool blocks = false;
    for (auto _ : state) {
        blocks = !blocks;
        ladder.window->setReconTapeStyle(blocks ? DomV2Window::BlocksReference : DomV2Window::PhosphorEtch);
        ladder.frame();
    }
    state.counters["layerPaints"] = double(ladder.window->parts().rowLayer.paintCount - before);
}
BENCHMARK(BM_DomRenderFullRowLayer)->Unit(benchmark::kMicrosecond);

// One book level changes between frames: the layer repaints that row only.
void BM_DomRenderOneChangedRow(benchmark::State& state)
{
    BenchLadder ladder;
    bool shrunk = false;
    for (auto _ : state) {
        shrunk = !shrunk;
        ladder.window->ingestDepthBook(ladder.window->symbol(), benchBook(ladder.seq++, shrunk ? 7 : -1));
        ladder.frame();
    }
    state.counters["rowsPainted"] = double(ladder.window->parts().rowLayer.paintedRows.size());
}
BENCHMARK(BM_DomRenderOneChangedRow)->Unit(benchmark::kMicrosecond);

// Books 50 ms apart whose largest bid comes and goes: the bid scale moves every frame, as
// it does with a live book, and only rows drawn against it repaint. Cumulative depth off,
// as a new ladder has it: its running sums move every row with any size change.
void BM_DomRenderMovedBidScale(benchmark::State& state)
{
    BenchLadder ladder(false);
    int64_t now = 1'790'000'000'000;
    bool grown = false;
    const uint64_t before = ladder.window->parts().rowLayer.paintCount;
    size_t rows = 0;
    for (auto _ : state) {
        grown = !grown;
        now += 50;
        setDepthClockMs(now);
        ladder.window->ingestDepthBook(ladder.window->symbol(), benchBook(ladder.seq++, -1, grown ? 3 : -1));
        ladder.frame();
        rows += ladder.window->parts().rowLayer.paintedRows.size();
    }
    setDepthClockMs(0);
    const double paints = double(ladder.window->parts().rowLayer.paintCount - before);
    state.counters["layerPaints"] = paints;
    state.counters["rowsPerPaint"] = paints > 0 ? double(rows) / paints : 0;
    state.counters["visibleRows"] = double(ladder.window->parts().grid.visibleRows());
}
BENCHMARK(BM_DomRenderMovedBidScale)->Unit(benchmark::kMicrosecond);

// A busy desk's frames, 33 ms apart: eight prints around the touch between frames, 250 a
// second, and a book every third frame, 10 a second, whose inside sizes move. Argument 0:
// two prints in three are buys, so the forming minute's deltas outgrow the older ones';
// 1: each price is bought and sold alike in turn.
void BM_DomRenderLiveFrame(benchmark::State& state)
{
    const bool twoSided = state.range(0) == 1;
    int64_t now = 1'790'000'000'000;
    BenchLadder ladder(true, now);
    now += 600 * 600;
    int frame = 0;
    int print = 0;
    const uint64_t before = ladder.window->parts().rowLayer.paintCount;
    size_t rows = 0;
    for (auto _ : state) {
        now += 33;
        setDepthClockMs(now);
        for (int i = 0; i < 8; ++i, ++print) {
            // Two-sided: a buy and a sell of the same size at each price in turn.
            const int n = twoSided ? print / 2 : print;
            const double price = 5000.0 + 0.25 * ((n * 5) % 6 - 2);
            const bool buy = twoSided ? print % 2 == 0 : print % 3 != 1;
            ladder.window->ingestTrade(ladder.window->symbol(), price, 1 + (n * 7) % 12, buy);
        }
        if (++frame % 3 == 0)
            ladder.window->ingestDepthBook(ladder.window->symbol(), benchBook(ladder.seq++, frame % 2 ? 1 : -1, frame % 4 ? 0 : -1));
        const uint64_t paints = ladder.window->parts().rowLayer.paintCount;
        ladder.frame();
        if (ladder.window->parts().rowLayer.paintCount != paints)
            rows += ladder.window->parts().rowLayer.paintedRows.size();
    }
    setDepthClockMs(0);
    const double paints = double(ladder.window->parts().rowLayer.paintCount - before);
    state.counters["layerPaints"] = paints;
    state.counters["rowsPerPaint"] = paints > 0 ? double(rows) / paints : 0;
}
// A fixed count: the session moves on with every frame, so every run sees the same five seconds.
BENCHMARK(BM_DomRenderLiveFrame)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Iterations(150);

// The frames where the traded profile moves and the rest holds: the session printed a minute
// ago (its flow and recent-print cells are gone), and between frames one print at the
// busiest price, a buy then a sell, moves the volume scales of every traded row.
void BM_DomRenderProfileMove(benchmark::State& state)
{
    const int64_t start = 1'790'000'000'000;
    BenchLadder ladder(false, start);
    int64_t now = start + 600 * 600 + 60'000;
    const double poc = 5000.0 + 0.25 * ((599 * 7) % 24 - 12);
    // Recon clusters move with every print; the touch sits where the frames print, so that
    // no row's fade moves.
    ladder.window->setReconTapeEnabled(false);
    setDepthClockMs(now);
    ladder.window->ingestTrade(ladder.window->symbol(), poc, 1, true);
    ladder.paint();
    bool buy = true;
    size_t volumeRows = 0;
    const uint64_t before = ladder.window->parts().rowLayer.paintCount;
    for (auto _ : state) {
        now += 60;
        setDepthClockMs(now);
        ladder.window->ingestTrade(ladder.window->symbol(), poc, 40, buy);
        buy = !buy;
        ladder.frame();
        volumeRows += ladder.window->parts().rowLayer.volumeOnlyRows.size();
    }
    setDepthClockMs(0);
    const double paints = double(ladder.window->parts().rowLayer.paintCount - before);
    state.counters["layerPaints"] = paints;
    state.counters["volumeRowsPerPaint"] = paints > 0 ? double(volumeRows) / paints : 0;
}
BENCHMARK(BM_DomRenderProfileMove)->Unit(benchmark::kMicrosecond)->Iterations(100);

// Frames of a ladder whose book jumps 25 points between frames with a print at the new touch,
// so every frame's prices and many of its sizes are texts the ladder has not drawn before.
void BM_DomRenderNewPrices(benchmark::State& state)
{
    BenchLadder ladder;
    double bestBid = 5000.0;
    for (auto _ : state) {
        state.PauseTiming();
        bestBid += 25.0;
        ladder.window->ingestDepthBook(ladder.window->symbol(), benchBook(ladder.seq++, -1, -1, bestBid));
        ladder.window->ingestTradeAtTime(ladder.window->symbol(), bestBid, 3, true, -1);
        state.ResumeTiming();
        ladder.frame();
    }
}
BENCHMARK(BM_DomRenderNewPrices)->Unit(benchmark::kMicrosecond)->Iterations(20);

// A ladder's first frame with a book and prints, in a process that has drawn no ladder
// text yet: every row text and text image is new. Argument 1 lets the event loop turn
// first, as a shown ladder's does before its first book, so that the fonts are warmed
// off the frame. One frame a run: run each argument in a process of its own.
void BM_DomRenderFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        bench::ensureCoreApp();
        makeMonoSkFont(9, false); // the font database, which the process opens once
        BenchLadder ladder(true, 0, false);
        while (state.range(0) == 1 && ladder.window->parts().warmup.pending())
            QCoreApplication::processEvents();
        state.ResumeTiming();
        ladder.frame();
    }
}
BENCHMARK(BM_DomRenderFirstFrame)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Iterations(1);

void BM_DomFrameLayout(benchmark::State& state)
{
    DomLayoutFlags flags;
    flags.depthProfileOn = true;
    flags.footprintOn = true;
    flags.mag7On = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(computeDomFrameLayout(kDomWidth, kDomHeight, flags));
}
BENCHMARK(BM_DomFrameLayout);

// A ladder's frame onto its window, as its paint event puts it there: the window's pixels
// are RGB, the repainted region the whole frame but its order bar's buttons. Arg 0 draws
// the frame through the painter, arg 1 presents it as opaque.
void BM_DomPresentFrame(benchmark::State& state)
{
    const QSize size(900, 1300);
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(20, 24, 30));
    QImage window(size, QImage::Format_RGB32);
    QRegion region(QRect(QPoint(0, 0), size));
    for (int i = 0; i < 8; ++i)
        region -= QRect(8 + i * 100, size.height() - 30, 90, 24);
    window.paintEngine()->setSystemClip(region);
    const bool opaque = state.range(0) == 1;
    for (auto _ : state) {
        QPainter painter(&window);
        if (opaque) {
            presentOpaqueFrame(painter, frame, region);
        } else {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(0, 0, frame);
        }
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
    }
    window.paintEngine()->setSystemClip(QRegion());
}
BENCHMARK(BM_DomPresentFrame)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);

} // namespace
} // namespace veltrane
