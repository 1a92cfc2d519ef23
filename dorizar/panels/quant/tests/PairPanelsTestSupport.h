// Daily bars written straight into the engine's bars registry for the pair panels' tests.
#pragma once

#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace veltrane::testing_support {

inline constexpr int64_t kPairTestFirstDay = 20'000;

// One bar a day at 20:00 UTC, for `days` days from `firstDay`, its close `close(i)`.
inline void ingestDaily(const QString& symbol, int firstDay, int days, const std::function<double(int)>& close)
{
    std::vector<EngineBar> bars;
    for (int i = 0; i < days; ++i) {
        const double c = close(i);
        bars.push_back(EngineBar{(kPairTestFirstDay + firstDay + i) * 86'400LL + 72'000, c, c, c, c, 1, 0, 0});
    }
    EngineHandle().ingestBars(fnv1a64(symbol), bars);
}

inline void clearSeries(const QStringList& symbols)
{
    for (const QString& symbol : symbols)
        EngineHandle().ingestBars(fnv1a64(symbol), {});
}

// Pixels within a small distance of `colour` inside `area`.
inline int countNear(const QImage& image, const QRect& area, const QColor& colour)
{
    int n = 0;
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 20 && std::abs(pixel.green() - colour.green()) < 20 &&
                std::abs(pixel.blue() - colour.blue()) < 20)
                ++n;
        }
    }
    return n;
}

} // namespace veltrane::testing_support
