#include "ui/PaintedPatch.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"
#include "StyleTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

constexpr QSize kImageSize(120, 48);
const QRect kArea(10, 6, 90, 30);

// A translucent box with text on it, all inside kArea, as a readout over a chart draws it.
void paintReadout(QPainter& painter, const QString& value)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 11.0f;
    painter.fillRect(QRectF(12.5, 8.25, 84.5, 25.5), QColor(20, 30, 60, 0xE6));
    const QByteArray text = value.toUtf8();
    drawSkText(&painter, text.constData(), 18.3f, 25.5f, font, QColor(200, 210, 230, 0xE6));
}

// Chart-like pixels under the readout: a gradient, a bar crossing it and, where asked, a
// mark beside it.
QImage backdrop(QImage::Format format, int barX, int markX = -1)
{
    QImage image(kImageSize, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 2, y * 4, 90));
    QPainter painter(&image);
    painter.fillRect(QRect(barX, 0, 7, image.height()), QColor(40, 200, 90));
    if (markX >= 0)
        painter.fillRect(QRect(markX, 20, 4, 4), QColor(250, 250, 0));
    return image;
}

struct Frame {
    QImage::Format format = QImage::Format_RGB32;
    int barX = 30;
    int markX = -1;
    uint64_t key = 1;
    QString value = QStringLiteral("18.25");
    bool antialiased = false;
    bool clipped = false;
};

// The readout painted on the frame's backdrop, through `patch` or, without one, directly.
QImage painted(const Frame& frame, PaintedPatch* patch)
{
    QImage image = backdrop(frame.format, frame.barX, frame.markX);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, frame.antialiased);
    if (frame.clipped)
        painter.setClipRect(QRect(QPoint(0, 0), kImageSize));
    const auto paint = [&](QPainter& p) { paintReadout(p, frame.value); };
    if (patch != nullptr)
        patch->draw(painter, kArea, frame.key, paint);
    else
        paint(painter);
    painter.end();
    return image;
}

TEST(PaintedPatchTest, TheSamePaintOverTheSamePixelsIsCopiedAndAnythingElseIsPainted)
{
    test::styleTestApp();
    const Frame first;
    const struct {
        const char* name;
        Frame second;
        bool copied;
    } cases[] = {
        {"the same", first, true},
        {"a bar moved under the box", {.barX = 50}, false},
        {"a mark beside the area", {.markX = 108}, true},
        {"another key", {.key = 2}, false},
        {"antialiased", {.antialiased = true}, false},
        {"a clipped painter", {.clipped = true}, false},
    };
    for (const auto& c : cases) {
        PaintedPatch patch;
        const QImage kept = painted(first, &patch);
        EXPECT_EQ(kept, painted(first, nullptr)) << c.name << ": the first paint is the paint";
        // The value changes with the key, as a caller's key stands for what it shows.
        Frame second = c.second;
        if (second.key != first.key)
            second.value = QStringLiteral("19.50");
        const QImage shown = painted(second, &patch);
        EXPECT_EQ(shown, painted(second, nullptr)) << c.name;
        EXPECT_EQ(patch.copies(), c.copied ? 1u : 0u) << c.name;
        // Kept again in the memory of the first keeping, and copied from there.
        EXPECT_EQ(painted(second, &patch), shown) << c.name << ", again";
        EXPECT_EQ(patch.copies(), (c.copied ? 1u : 0u) + (second.clipped ? 0u : 1u)) << c.name << ", again";
    }
}

TEST(PaintedPatchTest, APatchKeptOnOneFormatIsNotCopiedOntoTheOther)
{
    test::styleTestApp();
    PaintedPatch patch;
    painted({.format = QImage::Format_RGB32}, &patch);
    // Opaque pixels hold the same bytes in both formats.
    const Frame premultiplied{.format = QImage::Format_ARGB32_Premultiplied};
    EXPECT_EQ(painted(premultiplied, &patch), painted(premultiplied, nullptr));
    EXPECT_EQ(patch.copies(), 0u);
    painted(premultiplied, &patch);
    EXPECT_EQ(patch.copies(), 1u) << "kept anew for the format it met";
}

TEST(PaintedPatchTest, AnAreaOffTheTargetIsPaintedEveryTime)
{
    test::styleTestApp();
    PaintedPatch patch;
    for (int i = 0; i < 2; ++i) {
        QImage image = backdrop(QImage::Format_RGB32, 30);
        QImage direct = image;
        QPainter painter(&image);
        patch.draw(painter, kArea.translated(40, 0), 1, [](QPainter& p) { paintReadout(p, QStringLiteral("7")); });
        painter.end();
        QPainter directPainter(&direct);
        paintReadout(directPainter, QStringLiteral("7"));
        directPainter.end();
        EXPECT_EQ(image, direct);
    }
    EXPECT_EQ(patch.copies(), 0u);
}

} // namespace
} // namespace veltrane
