#include "dom/LadderTextImages.h"

#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using Paint = std::function<void(QPainter&)>;

QImage paintedWith(const Paint& paint, const Paint& background = [](QPainter&) {})
{
    QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    background(painter);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paint(painter);
    painter.end();
    return image;
}

struct TextCase {
    const char* name;
    std::string text;
    bool bold;
    uint32_t argb;
};

struct BackgroundCase {
    const char* name;
    Paint paint;
};

// Over nothing, over one solid colour (where the blend differs from drawing over nothing)
// and over a bar edge that splits the text.
std::vector<BackgroundCase> backgrounds()
{
    return {
        {"transparent", [](QPainter&) {}},
        {"solid", [](QPainter& p) { p.fillRect(QRect(0, 0, 160, 40), QColor::fromRgba(0xff14091au)); }},
        {"translucent", [](QPainter& p) { p.fillRect(QRect(0, 0, 160, 40), QColor::fromRgba(0x80302040u)); }},
        {"split",
         [](QPainter& p) {
             p.fillRect(QRect(0, 0, 160, 40), QColor::fromRgba(0xff14091au));
             p.fillRect(QRect(0, 0, 18, 40), QColor::fromRgba(0xff2c7ae0u));
         }},
    };
}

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
    for (const BackgroundCase& b : backgrounds()) {
        const QImage blank = paintedWith([](QPainter&) {}, b.paint);
        LadderTextImages images;
        for (const TextCase& c : cases) {
            const SkFont font = makeMonoSkFont(9.5, c.bold);
            const QImage direct = paintedWith(
                [&](QPainter& p) { drawSkText(&p, c.text.c_str(), 7, 21, font, QColor::fromRgba(c.argb)); }, b.paint);
            const auto viaImages = [&] {
                return paintedWith([&](QPainter& p) { images.draw(p, c.text.c_str(), 7, 21, font, c.argb); },
                                   b.paint);
            };
            const QImage first = viaImages();
            const QImage again = viaImages();
            EXPECT_NE(direct, blank) << b.name << ", " << c.name;
            EXPECT_EQ(first, direct) << b.name << ", " << c.name;
            EXPECT_EQ(again, direct) << b.name << ", " << c.name;
        }
    }
}

TEST(LadderTextImagesTest, EmptiesItselfWhenFull)
{
    testing_support::domTestApp();
    const SkFont font = makeMonoSkFont(9.5, false);
    LadderTextImages images;
    QImage canvas(64, 24, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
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
