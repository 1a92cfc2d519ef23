// What the statistics panels' tests share: the application and bar builders.
#pragma once

#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"

#include <veltrane/bars.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace veltrane::testing_support {

inline QApplication* statisticsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_statistics_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

inline int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 2024-01-02 00:00 UTC; bars follow one a day.
inline constexpr int64_t kFirstBarTime = 1'704'153'600;

// Daily bars whose close is given per index; high and low 1 % around the close, open the
// previous close, volume 1000.
inline std::vector<EngineBar> barsFromCloses(const std::vector<double>& closes)
{
    std::vector<EngineBar> bars;
    bars.reserve(closes.size());
    for (size_t i = 0; i < closes.size(); ++i) {
        const double close = closes[i];
        const double open = i == 0 ? close : closes[i - 1];
        bars.push_back({kFirstBarTime + static_cast<int64_t>(i) * 86400, open, std::max(open, close) * 1.01,
                        std::min(open, close) * 0.99, close, 1000.0, 0.0, 0.0});
    }
    return bars;
}

// close(i) = start + step * i.
inline std::vector<EngineBar> trendingBars(int count, double start, double step)
{
    std::vector<double> closes;
    for (int i = 0; i < count; ++i)
        closes.push_back(start + step * i);
    return barsFromCloses(closes);
}

// A panel with its painting reachable: the texts one paint draws, and the picture.
template <class Panel>
class PaintProbe : public Panel {
public:
    using Panel::Panel;
    using Panel::paintContent;

    QStringList paintedTexts()
    {
        TextKeepingDevice device(this->size());
        QPainter painter(&device);
        this->paintContent(painter, this->rect());
        return device.texts();
    }
    // A run in another font (Δ, σ) is a text item of its own: the items joined.
    QString paintedText() { return paintedTexts().join(QString()); }
    QImage picture()
    {
        QImage image(this->size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        this->paintContent(painter, this->rect());
        return image;
    }
};

// Stores the bars under a symbol never used before in this process (the bar cache keeps
// reads for 2 s) and returns it.
inline QString ingestFresh(EngineHandle& engine, const QString& prefix, const std::vector<EngineBar>& bars)
{
    static int serial = 0;
    const QString symbol = prefix + QString::number(++serial);
    engine.ingestBars(fnv1a64(symbol), bars);
    return symbol;
}

} // namespace veltrane::testing_support
