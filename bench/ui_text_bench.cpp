// Text on every frame: a cached ASCII width must beat measuring the whole string at
// least five times over.
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QFontMetricsF>
#include "BenchQtApp.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Fonts need a GUI application; the shared one is made on first use.
bool ensureGuiApp()
{
    veltrane::bench::ensureCoreApp();
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

veltrane::SkFont skLabelFont()
{
    veltrane::SkFont font;
    font.typeface = veltrane::monoTypeface();
    font.size = 11.0f;
    return font;
}

const std::string kTextLabel = "12,345.67";

void BM_MeasureSkTextCachedAscii(benchmark::State& state)
{
    if (!ensureGuiApp()) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    const veltrane::SkFont font = skLabelFont();
    veltrane::measureSkText(font, kTextLabel.data(), kTextLabel.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(veltrane::measureSkText(font, kTextLabel.data(), kTextLabel.size()));
}
BENCHMARK(BM_MeasureSkTextCachedAscii);

void BM_MeasureWholeString(benchmark::State& state)
{
    if (!ensureGuiApp()) {
        state.SkipWithError("needs a QGuiApplication");
        return;
    }
    const QFont font = veltrane::toQFont(skLabelFont());
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QString label = QString::fromStdString(kTextLabel);
    for (auto _ : state)
        benchmark::DoNotOptimize(QFontMetricsF(font, &device).horizontalAdvance(label));
}
BENCHMARK(BM_MeasureWholeString);

} // namespace
