#include "dom/LadderTextImages.h"

#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace veltrane {
namespace {

QImage paintedWith(const std::function<void(QPainter&)>& paint)
{
    QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paint(painter);
    painter.end();
    return image;
}

int inkedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != 0 ? 1 : 0;
    return n;
}

struct TextCase {
    const char* name;
    std::string text;
    bool bold;
    uint32_t argb;
};

TEST(LadderTextImagesTest, DrawsWhatDrawSkTextDraws)
{
    testing_support::domTestApp();
    const TextCase cases[] = {
        {"price", "5007.50", false, 0xffc8c8d0u},
        {"bold size, translucent", "116", true, 0xd8ffffffu},
        {"signed volume", "+1.2K", false, 0xff3b82f6u},
        {"non-ASCII goes straight through", "\u00b112", false, 0xffffffffu},
        {"too long to keep", std::string(LadderTextImages::kMaxLength + 1, '8'), false, 0xffffffffu},
    };
    for (const TextCase& c : cases) {
        const SkFont font = makeMonoSkFont(9.5, c.bold);
        const QImage direct = paintedWith(
            [&](QPainter& p) { drawSkText(&p, c.text.c_str(), 7, 21, font, QColor::fromRgba(c.argb)); });
        LadderTextImages images;
        const auto viaImages = [&] {
            return paintedWith([&](QPainter& p) { images.draw(p, c.text.c_str(), 7, 21, font, c.argb); });
        };
        const QImage first = viaImages();
        const QImage again = viaImages();
        EXPECT_GT(inkedPixels(direct), 10) << c.name;
        EXPECT_EQ(first, direct) << c.name;
        EXPECT_EQ(again, direct) << c.name;
    }
}

TEST(LadderTextImagesTest, EmptiesItselfWhenFull)
{
    testing_support::domTestApp();
    const SkFont font = makeMonoSkFont(9.5, false);
    LadderTextImages images;
    QImage canvas(64, 24, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    for (std::size_t i = 0; i < LadderTextImages::kMaxImages + 5; ++i) {
        images.draw(painter, std::to_string(i).c_str(), 2, 16, font, 0xffffffffu);
        ASSERT_LE(images.size(), LadderTextImages::kMaxImages) << i;
    }
    painter.end();
    EXPECT_LT(images.size(), LadderTextImages::kMaxImages);

    const QImage direct = paintedWith([&](QPainter& p) { drawSkText(&p, "77", 7, 21, font, Qt::white); });
    EXPECT_EQ(paintedWith([&](QPainter& p) { images.draw(p, "77", 7, 21, font, 0xffffffffu); }), direct);
}

} // namespace
} // namespace veltrane
