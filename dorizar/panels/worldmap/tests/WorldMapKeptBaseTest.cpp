// The flat map copied from the image kept for its view gives the pixels of replaying the
// recorded picture, and the image is drawn again exactly when something it shows changed.
#include "WorldMapTestSupport.h"

#include <QPicture>

#include <functional>

namespace veltrane {
namespace {

class WorldMapKeptBaseTest : public worldmap_test::WorldMapTest {};

WorldMarketQuote keptBaseQuote(const char* symbol, double change)
{
    WorldMarketQuote quote;
    quote.symbol = QLatin1String(symbol);
    quote.change = change;
    quote.valid = true;
    return quote;
}

// The flat map as the frame drew it before it kept an image: the background filled, then
// the picture and the countries replayed under the view's pan and scale.
QImage replayedFlatBase(const WorldMapWindow& map, QImage::Format format, QPoint shift, const QColor& background)
{
    QImage image(map.viewWidth, map.viewHeight, format);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.translate(shift);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, map.viewWidth, map.viewHeight), background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing, true);
    map.replayBasePicture(painter);
    return image;
}

QImage servedFlatBase(WorldMapWindow& map, QImage::Format format, QPoint shift, const QColor& background)
{
    // As the frame does before its base map.
    if (map.basePictureDirty || !map.basePicture)
        map.rebuildBasePicture();
    QImage image(map.viewWidth, map.viewHeight, format);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.translate(shift);
    map.paintFlatBase(painter, background);
    return image;
}

int keptBaseDifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += rowA[x] != rowB[x] ? 1 : 0;
    }
    return count;
}

TEST_F(WorldMapKeptBaseTest, KeptFlatMapGivesTheSamePixelsAsReplayingThePicture)
{
    struct Case {
        const char* name;
        std::function<void(WorldMapWindow&)> change;
        QImage::Format format;
        QPoint shift;
        QColor background;
        bool redrawn;
    };
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const QColor dark(0x02, 0x02, 0x02);
    const QColor white(Qt::white);
    const Case cases[] = {
        {"the view of the first frame", [](WorldMapWindow&) {}, argb, {}, dark, false},
        {"zoomed in and panned", [](WorldMapWindow& m) { m.flatZoom = 2.0; m.panX = -300.0; m.panY = -50.0; }, argb, {}, dark, true},
        {"panned sideways by whole pixels", [](WorldMapWindow& m) { m.panX -= 17.0; }, argb, {}, dark, true},
        {"panned up by part of a pixel", [](WorldMapWindow& m) { m.panY -= 0.25; }, argb, {}, dark, true},
        {"zoom alone", [](WorldMapWindow& m) { m.flatZoom = 3.3; }, argb, {}, dark, true},
        {"the globe and back", [](WorldMapWindow& m) {
             m.globeMode = true;
             worldmap_test::WorldMapTest::renderFrame(m);
             m.globeMode = false;
         }, argb, {}, dark, false},
        {"another background over the same picture", [](WorldMapWindow&) {}, argb, {}, white, true},
        {"theme switched as the shell does", [](WorldMapWindow& m) {
             setThemeMode(1);
             m.basePictureDirty = true;
         }, argb, {}, white, true},
        {"map mode", [](WorldMapWindow& m) {
             m.worldMarkets = {keptBaseQuote("SPX", 0.04), keptBaseQuote("DAX", -0.02)};
             m.setChoroplethMode(Equity);
         }, argb, {}, white, true},
        {"tones of the current mode", [](WorldMapWindow& m) {
             m.worldMarkets = {keptBaseQuote("SPX", -0.04)};
             m.rebuildCountryTones();
         }, argb, {}, white, true},
        {"a picture put in from outside", [](WorldMapWindow& m) {
             auto picture = std::make_shared<QPicture>();
             QPainter recorder(picture.get());
             recorder.fillRect(QRectF(100.0, 200.0, 900.0, 400.0), QColor(40, 120, 200, 170));
             recorder.end();
             m.basePicture = picture;
         }, argb, {}, white, true},
        {"a resize", [](WorldMapWindow& m) {
             resizeMap(m, 1001, 499);
             m.clampPan();
         }, argb, {}, white, true},
        {"a target under a transform is replayed", [](WorldMapWindow&) {}, argb, {7, -3}, white, false},
        {"the kept view after a replayed frame", [](WorldMapWindow&) {}, argb, {}, white, false},
        {"another image format", [](WorldMapWindow&) {}, QImage::Format_RGB32, {}, white, true},
    };
    auto map = makeMap(801, 601);
    map->globeMode = false;
    renderFrame(*map);
    ASSERT_EQ(map->keptBaseRedraws(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(*map);
        const int redraws = map->keptBaseRedraws();
        const QImage served = servedFlatBase(*map, c.format, c.shift, c.background);
        EXPECT_EQ(map->keptBaseRedraws(), redraws + (c.redrawn ? 1 : 0));
        EXPECT_EQ(keptBaseDifferingPixels(served, replayedFlatBase(*map, c.format, c.shift, c.background)), 0);
    }
}

} // namespace
} // namespace veltrane
