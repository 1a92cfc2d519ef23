// The bar-panel fixture with bars of the test's own making and a few pixel probes.
#pragma once

#include "panels/statistics/tests/BarPanelFixture.h"

#include "marketdata/BarCache.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

namespace veltrane::testing_support {

class IndicatorPanelFixture : public BarPanelFixture {
protected:
    ~IndicatorPanelFixture() override { BarCache::instance().setEngineRead({}); }

    // A series of the test's own: numbered through the process, so no two tests in any
    // file share a symbol in the bar cache.
    QString feedBars(const std::vector<EngineBar>& bars, const char* suffix = "")
    {
        static int next = 0;
        const QString symbol = QStringLiteral("T%1%2").arg(++next).arg(QLatin1String(suffix));
        engine.ingestBars(fnv1a64(symbol), bars);
        return symbol;
    }
    QString feed(const std::vector<double>& closes, const char* suffix = "")
    {
        return feedBars(barsFromCloses(closes), suffix);
    }

    // Pixels of the area for which the test holds.
    static int countPixels(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& test)
    {
        int count = 0;
        const QRect inside = area.intersected(image.rect());
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                count += test(image.pixelColor(x, y));
        return count;
    }

    static bool near(const QColor& c, const QColor& target, int tolerance = 24)
    {
        return std::abs(c.red() - target.red()) <= tolerance && std::abs(c.green() - target.green()) <= tolerance
               && std::abs(c.blue() - target.blue()) <= tolerance;
    }
};

} // namespace veltrane::testing_support
