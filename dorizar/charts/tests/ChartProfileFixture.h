// Chart tests of the volume profiles, value areas and gamma painters: bars of a chosen
// price, range and volume, a theme whose candles are transparent (so the layer image
// holds only what the test looks at), and colour probes of the layer image.
#pragma once

#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrane::testing_support {

// One bar: open and close at mid, high and low `range` either side.
struct ProfileTestBar {
    int64_t ms = 0;
    double mid = 5000;
    double range = 0;
    double volume = 0;
    double buy = 0;
    double sell = 0;
};

inline QByteArray profileHistoryBody(const QList<ProfileTestBar>& bars)
{
    QJsonArray rows;
    for (const ProfileTestBar& bar : bars) {
        rows.append(QJsonObject{
            {QStringLiteral("time"), double(bar.ms / 1000)},
            {QStringLiteral("open"), bar.mid},
            {QStringLiteral("high"), bar.mid + bar.range},
            {QStringLiteral("low"), bar.mid - bar.range},
            {QStringLiteral("close"), bar.mid},
            {QStringLiteral("volume"), bar.volume},
            {QStringLiteral("buy_volume"), bar.buy},
            {QStringLiteral("sell_volume"), bar.sell},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), rows}}).toJson(QJsonDocument::Compact);
}

inline int64_t utcMs(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch();
}

// A pixel as the layer image holds it (premultiplied) against a plain ARGB colour, each
// channel within `tolerance`: storing a translucent colour premultiplied rounds it.
inline bool argbClose(QRgb premultiplied, uint32_t expected, int tolerance = 6)
{
    const QRgb actual = qUnpremultiply(premultiplied);
    const auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(qAlpha(actual), int(expected >> 24)) && close(qRed(actual), int((expected >> 16) & 0xFF))
        && close(qGreen(actual), int((expected >> 8) & 0xFF)) && close(qBlue(actual), int(expected & 0xFF));
}

inline ::testing::AssertionResult argbNear(QRgb premultiplied, uint32_t expected, int tolerance = 6)
{
    if (argbClose(premultiplied, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QString::number(qUnpremultiply(premultiplied), 16).toStdString()
                                         << " is not " << QString::number(expected, 16).toStdString();
}

class ChartProfileFixture : public ChartOwnerFixture {
protected:
    // Candles in transparent colours (in the climax-body style, which has no glow): the
    // layer image then holds only the profiles, the value areas and the ladder.
    static ChartTheme clearCandleTheme()
    {
        ChartTheme theme;
        for (uint32_t* colour : {&theme.up, &theme.upBorder, &theme.down, &theme.downBorder, &theme.doji,
                                 &theme.dojiBorder, &theme.haNeutralUpFill, &theme.haNeutralUpWick,
                                 &theme.haNeutralDownFill, &theme.haNeutralDownWick})
            *colour = 0;
        for (uint32_t& colour : theme.climax)
            colour = 0;
        return theme;
    }

    // A shown raster chart at the timeframe holding the bars, its frames settled.
    ChartCanvasV3& chartWithBars(const QList<ProfileTestBar>& bars, const QString& timeframe = QStringLiteral("1m"),
                                 QSize size = QSize(572, 400))
    {
        ChartCanvasV3& c = makeShownRasterChart(size);
        c.setTheme(clearCandleTheme());
        c.setCandleStyle(3);
        c.setTimeframe(timeframe);
        settle();
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                profileHistoryBody(bars));
        settle();
        settleFrames(c);
        return c;
    }

    // A frame drawn, then the main layer rasterised at once.
    static const QImage& layerImage(ChartCanvasV3& c)
    {
        c.grab();
        c.rasterizeMainLayer();
        return c.parts().layerPictures.image;
    }

    static ChartViewport layerViewport(const ChartCanvasV3& c)
    {
        return c.parts().layerPictures.viewport(c.parts().timeScale.view(), c.parts().plotGeometry);
    }

    // Pixels of the image near the colour within the rectangle (logical pixels).
    static int countNear(const QImage& image, uint32_t argb, const QRectF& area, int tolerance = 6)
    {
        const qreal dpr = image.devicePixelRatio();
        const QRect device = QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr)
                                 .toAlignedRect()
                                 .intersected(image.rect());
        int found = 0;
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = device.left(); x <= device.right(); ++x)
                found += argbClose(image.pixel(x, y), argb, tolerance) ? 1 : 0;
        }
        return found;
    }
};

} // namespace veltrane::testing_support
