// Drawing tests: a laid-out hidden chart over bars of the test's own shape, drawings
// placed at bar and price positions, and the drawing painter run on its own image.
#pragma once

#include "ChartOwnerFixture.h"

#include "charts/ChartBuildJob.h"
#include "charts/ChartCanvasV3.h"
#include "journal/LevelObject.h"
#include "marketdata/SnapshotStore.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::testing_support {

// One plain bar of a test series.
struct TestBar {
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 100;
};

// Closes swinging 60 points around 5000 every 25 bars, so there are highs and lows to find.
inline std::vector<TestBar> swingingBars(int count = 50)
{
    std::vector<TestBar> bars;
    for (int i = 0; i < count; ++i) {
        const double close = 5000 + 60 * std::sin(i * 0.25);
        bars.push_back({close - 1, close + 3, close - 4, close, 100.0 + i});
    }
    return bars;
}

class DrawingChartFixture : public ChartOwnerFixture {
protected:
    static constexpr int64_t kStepMs = 60'000;

    int64_t firstBarMs() const { return kChartNowMs - int64_t(barsShown_) * kStepMs; }
    int64_t barMs(int index) const { return firstBarMs() + int64_t(index) * kStepMs; }

    // A hidden 800 x 600 chart laid out over `bars` (one-minute bars ending a minute ago).
    ChartCanvasV3& chartOver(const std::vector<TestBar>& bars)
    {
        ChartCanvasV3& c = makeChart();
        c.resize(800, 600);
        barsShown_ = int(bars.size());
        QJsonArray rows;
        for (int i = 0; i < int(bars.size()); ++i) {
            const TestBar& b = bars[std::size_t(i)];
            rows.append(QJsonObject{{QStringLiteral("time"), double(barMs(i) / 1000)},
                                    {QStringLiteral("open"), b.open},
                                    {QStringLiteral("high"), b.high},
                                    {QStringLiteral("low"), b.low},
                                    {QStringLiteral("close"), b.close},
                                    {QStringLiteral("volume"), b.volume}});
        }
        const QByteArray body
            = QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), rows}}).toJson(QJsonDocument::Compact);
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe), body);
        settle();
        c.prepareFrame();
        return c;
    }

    ChartViewport shown() const
    {
        return chart->viewport(chart->parts().timeScale.view(), chart->parts().priceScale.displayLow(),
                               chart->parts().priceScale.displayHigh());
    }
    QRectF plotRect() const
    {
        const ChartPlotGeometry& p = chart->parts().plotGeometry;
        return {p.left, p.top, p.width, p.height};
    }
    float xOfBar(int index) const { return shown().barToX(uint64_t(index)); }
    float yOf(double price) const { return shown().priceToY(price); }
    // A price this share of the way up the displayed range.
    double priceAt(double share) const
    {
        return chart->parts().priceScale.displayLow()
            + share * (chart->parts().priceScale.displayHigh() - chart->parts().priceScale.displayLow());
    }
    QPointF pointOf(int bar, double price) const { return {xOfBar(bar), yOf(price)}; }

    // A stored-looking drawing (id given) in the palette's yellow.
    static LevelObject drawing(int64_t id, int32_t kind)
    {
        LevelObject obj;
        obj.id = id;
        obj.symbol = QStringLiteral("ES");
        obj.kind = kind;
        obj.color_index = 2;
        return obj;
    }

    // The drawing painter alone, on the chart's background.
    QImage paintDrawings()
    {
        QImage image(chart->width(), chart->height(), QImage::Format_RGB32);
        image.fill(QColor::fromRgba(chart->parts().look.theme.bg));
        QPainter painter(&image);
        chart->drawDrawings(painter);
        painter.end();
        return image;
    }

    QRgb bg() const { return QColor::fromRgba(chart->parts().look.theme.bg).rgb(); }

    int barsShown_ = 0;
};

// The pixel is `ink` laid over the background with some coverage (antialiasing, alpha).
inline bool inkedWith(const QImage& image, const QPointF& at, uint32_t ink, QRgb background, double minShare = 0.3)
{
    const QColor pixel = image.pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
    const QColor target = QColor::fromRgba(ink);
    const QColor base = QColor::fromRgb(background);
    const int dr = target.red() - base.red();
    const int dg = target.green() - base.green();
    const int db = target.blue() - base.blue();
    const int span = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
    if (span == 0)
        return false;
    const auto share = [&](int channel, int from, int delta) { return delta == 0 ? 0.0 : double(channel - from) / delta; };
    const double t = std::abs(dr) == span   ? share(pixel.red(), base.red(), dr)
                     : std::abs(dg) == span ? share(pixel.green(), base.green(), dg)
                                            : share(pixel.blue(), base.blue(), db);
    if (t < minShare || t > 1.05)
        return false;
    return std::abs(pixel.red() - (base.red() + t * dr)) <= 24 && std::abs(pixel.green() - (base.green() + t * dg)) <= 24
        && std::abs(pixel.blue() - (base.blue() + t * db)) <= 24;
}

// Some pixel of the rectangle carries the ink.
inline bool inkedIn(const QImage& image, const QRectF& area, uint32_t ink, QRgb background, double minShare = 0.3)
{
    for (int y = int(area.top()); y <= int(area.bottom()); ++y) {
        for (int x = int(area.left()); x <= int(area.right()); ++x) {
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height()
                && inkedWith(image, QPointF(x + 0.5, y + 0.5), ink, background, minShare))
                return true;
        }
    }
    return false;
}

} // namespace veltrane::testing_support
