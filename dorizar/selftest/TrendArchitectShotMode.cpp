#include "selftest/TrendArchitectShotMode.h"

#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"
#include "studies/Study.h"
#include "studies/TrendArchitectPanel.h"
#include "studies/TrendArchitectStudy.h"
#include "ui/ChartTheme.h"
#include "ui/Typefaces.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace veltrane {

namespace {

constexpr int kTrendBars = 700;
constexpr int64_t kTrendStartSeconds = 1700000000;
constexpr int32_t kTrendBarSeconds = 90;
constexpr QSize kTrendPanelSize(300, 560);

const char* biasWord(bool bull)
{
    return bull ? "bull" : "bear";
}

} // namespace

std::vector<studies::Bar> trendArchitectShotBars()
{
    std::vector<studies::Bar> bars = randomWalkBars(kTrendBars, 5300.0, kTrendStartSeconds, kTrendBarSeconds);
    for (studies::Bar& bar : bars) {
        const double buyShare = bar.close >= bar.open ? 0.58 : 0.42;
        bar.buyVolume = buyShare * bar.volume;
        bar.sellVolume = (1 - buyShare) * bar.volume;
    }
    return bars;
}

QByteArray trendArchitectReadout(const studies::TrendPanelState& s, size_t barCount)
{
    // A bull regime holds sells back, a bear regime buys.
    char text[1024];
    const int length = std::snprintf(text, sizeof text,
        "trendarchitectshot (SYNTHETIC tape, %zu bars) — computed readout:\n"
        "  TREND STATE  bias=%s st=%s mt=%s lt=%s\n"
        "  MOM&QUAL     delta=%.0f%% srsiK=%.1f(prev %.1f) cco=%.1f er=%.3f\n"
        "  REGIME       supSell=%d supBuy=%d hurst=%.3f kaBull=%.2f kaBear=%.2f accel=%.5f\n"
        "  PRISM ADAPT  adaptive=%d ns=%d effLen=%d base=%d rails=%d/%d\n"
        "  AUTO-OPT     active=%d lens=%d/%d/%d eff=%d scores=%.2f/%.2f/%.2f adj=%d\n",
        barCount, biasWord(s.immediateBull), biasWord(s.shortBull), biasWord(s.mediumBull), biasWord(s.longBull),
        s.deltaStrength, s.stochK, s.stochKPrev, s.momentum, s.efficiency, s.bullRegime ? 1 : 0, s.bearRegime ? 1 : 0,
        s.hurst, s.bullAlignment, s.bearAlignment, s.trendAcceleration, s.adaptive ? 1 : 0, int(s.railReference),
        int(s.effectiveLookback), int(s.baseLength), int(s.fastRailLength), int(s.slowRailLength),
        s.optimizerActive ? 1 : 0, int(s.testLengthLow), int(s.scaledBase), int(s.testLengthHigh), int(s.chosenLength),
        s.scoreShort, s.scoreMid, s.scoreLong, int(s.chosenLength - s.scaledBase));
    return QByteArray(text, std::clamp(length, 0, int(sizeof text) - 1));
}

int runTrendArchitectShotMode(const QString& path)
{
    const std::vector<studies::Bar> bars = trendArchitectShotBars();
    studies::TrendArchitectStudy study;
    studies::StudyOutput output;
    const studies::StudyContext context{.bars = bars.data(),
                                        .count = bars.size(),
                                        .tickSize = 0.25,
                                        .lastBarClosed = true,
                                        .sessionHour = 0,
                                        .barSeconds = kTrendBarSeconds,
                                        .derived = nullptr};
    study.compute(context, 0, output);
    const studies::TrendPanelState& state = study.panelState();
    const QByteArray readout = trendArchitectReadout(state, bars.size());
    std::fwrite(readout.constData(), 1, size_t(readout.size()), stderr);

    // Pictured warming too: the picture's content line, not its absence, says it is not ready.
    bool saved = false;
    {
        const QSize size = shotSizeParameter("VELTRANE_TRENDARCHITECTSHOT", kTrendPanelSize);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            const ChartTheme& theme = defaultChartTheme();
            image.fill(QColor::fromRgba(theme.bg));
            {
                QPainter painter(&image);
                studies::drawTrendArchitectPanel(&painter, theme, monoTypeface(), 0, 0, float(size.width()),
                                                 float(size.height()), state);
            }
            saved = !path.isEmpty() && image.save(path);
        }
    }
    std::fprintf(stderr, "trendarchitectshot: %s -> %s (valid=%d)\n", saved ? "saved" : "FAILED",
                 path.toLocal8Bit().constData(), state.ready ? 1 : 0);
    reportShotContent(path, {{QStringLiteral("bars"), QString::number(bars.size())},
                             {QStringLiteral("state"), state.ready ? QStringLiteral("ready") : QStringLiteral("warming")}});
    return saved && state.ready ? 0 : 1;
}

} // namespace veltrane
