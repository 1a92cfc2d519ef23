// Glowing labels repaint every frame: drawing a cached glow must cost at most a tenth
// of building it (compare BM_PhosphorGlowCachedDraw with BM_PhosphorGlowBuild).
#include "ui/PhosphorGlow.h"

#include "BenchQtApp.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

const QString kGlowLabel = QStringLiteral("LIVE 12,345.67");
const QRectF kLabelRect(0, 0, 200, 40);
const QColor kGlowColour(255, 107, 53);

QFont glowLabelFont()
{
    QFont font;
    font.setPixelSize(13);
    return font;
}

void BM_PhosphorGlowBuild(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    const QFont font = glowLabelFont();
    const int radius = veltrane::glowBlurRadius(QFontMetricsF(font).height());
    for (auto _ : state) {
        const veltrane::GlowImage glow =
            veltrane::buildGlowImage(kGlowLabel, font, kGlowColour, radius, 0.5, Qt::AlignCenter);
        benchmark::DoNotOptimize(glow.image.constBits());
    }
}
BENCHMARK(BM_PhosphorGlowBuild);

void BM_PhosphorGlowCachedDraw(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    veltrane::overridePhosphorSuppressedForTest(false);
    veltrane::resetPhosphorCaches();
    const QFont font = glowLabelFont();
    QImage target(200, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    QPainter painter(&target);
    veltrane::drawPhosphorText(&painter, kLabelRect, Qt::AlignCenter, kGlowLabel, font, kGlowColour, 1.0);
    if (veltrane::phosphorGlowCacheSize() != 1) {
        state.SkipWithError("the glow is off in this environment");
        return;
    }
    for (auto _ : state)
        veltrane::drawPhosphorText(&painter, kLabelRect, Qt::AlignCenter, kGlowLabel, font, kGlowColour, 1.0);
    painter.end();
    veltrane::overridePhosphorSuppressedForTest(std::nullopt);
}
BENCHMARK(BM_PhosphorGlowCachedDraw);

} // namespace
