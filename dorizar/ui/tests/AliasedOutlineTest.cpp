// The outline drawn as fills against the one-pixel cosmetic pen it stands for.
#include "ui/AliasedOutline.h"

#include "StyleTestSupport.h"
#include "ThreadNames.h"
#include "services/tests/ChildTestProcess.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Paints a pattern that changes from pixel to pixel, so translucent ink that lands one pixel off,
// or twice, gives a different colour. Pixel (60, 30) gets red 300 % 256 = 44 and green 330 % 256 =
// 74.
QImage backdrop(qreal ratio)
{
    // The size is in device pixels: ratio 2 allocates 1040 x 280, which a painter then sees as 520
    // x 140 once the ratio is set below.
    QImage image(QSize(520, 140) * ratio, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 5) % 256, (y * 11) % 256, 60));
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

TEST(AliasedOutlineTest, LeavesThePixelsAndThePenTheCosmeticPenWould)
{
    test::styleTestApp();
    struct Case {
        const char* name;
        QRectF rect;
        qreal ratio = 1.0;
        bool antialiased = false;
    };
    // QRectF keeps two corner points as given, so the right-to-left case has width 20.9 - 300.2 =
    // -279.3 and height -60.6. The two thin cases are 1.5 high and 0.5 wide, where opposite edges
    // meet or nearly meet.
    const std::vector<Case> cases = {
        {"half-pixel edges, the whole widget's frame", QRectF(QPointF(0.5, 0.5), QPointF(399.5, 119.5))},
        {"whole-pixel edges", QRectF(QPointF(124, 43), QPointF(254.249, 68.926))},
        {"a toolbar chip at a fractional x", QRectF(QPointF(37.731, 3), QPointF(291.418, 19))},
        {"fractional everywhere", QRectF(QPointF(10.51, 10.49), QPointF(30.53, 20.45))},
        {"given right to left", QRectF(QPointF(300.2, 90.7), QPointF(20.9, 30.1))},
        {"two rows tall: no inside", QRectF(QPointF(5, 5), QPointF(60, 6.5))},
        {"one column wide", QRectF(QPointF(5.2, 5), QPointF(5.7, 60))},
        {"ratio 2: the pen draws it", QRectF(QPointF(12.5, 8.5), QPointF(200.5, 60.5)), 2.0},
        {"antialiased: the pen draws it", QRectF(QPointF(12.3, 8.6), QPointF(200.1, 60.2)), 1.0, true},
    };
    for (const Case& c : cases) {
        // The translucent colours show up pixels covered twice: alpha 0x40 covers about 25%, but
        // two coats of it about 44%. Opaque white would hide that.
        for (const QRgb argb : {qRgba(200, 120, 40, 0x40), qRgba(90, 200, 240, 0x55), qRgb(255, 255, 255)}) {
            SCOPED_TRACE(std::string(c.name) + " alpha " + std::to_string(qAlpha(argb)));
            const QColor colour = QColor::fromRgba(argb);
            QImage expected = backdrop(c.ratio);
            // Both pictures must start from the same pixels, because translucent ink mixes with
            // what lies under it.
            QImage drawn = expected.copy();
            QPen penAfter;
            {
                QPainter painter(&expected);
                painter.setRenderHint(QPainter::Antialiasing, c.antialiased);
                QPen pen(colour, 1.0);
                pen.setCosmetic(true);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(c.rect);
                // Taken while the painter is still active; the block then ends the painter before
                // the picture is compared.
                penAfter = painter.pen();
            }
            {
                QPainter painter(&drawn);
                painter.setRenderHint(QPainter::Antialiasing, c.antialiased);
                // A new painter already has no brush, so the brush check below means something
                // only if another brush is set first.
                painter.setBrush(Qt::red);
                drawAliasedOutline(painter, c.rect, colour);
                EXPECT_EQ(painter.pen(), penAfter);
                EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
            }
            EXPECT_EQ(drawn, expected);
        }
    }
}

// Set only in the child process; the parent test passes it by this same constant.
constexpr const char* kOutlineChildVar = "VELTRANE_TEST_ALIASED_OUTLINE_THREADS";

// Only a process in which nothing has painted yet shows whether the outline started
// Qt's paint threads.
TEST(AliasedOutlineThreadsChild, AChipOutlineIsDrawnOnTheCallingThreadAlone)
{
    // In an ordinary run earlier tests may have painted already, so the count would prove nothing
    // there.
    if (!qEnvironmentVariableIsSet(kOutlineChildVar))
        GTEST_SKIP() << "runs in the child its parent starts";
    test::styleTestApp();
    // Counted after the application exists, so threads its setup may start are not blamed on the
    // outline.
    const int before = testing_support::qtPoolThreads();
    QImage target = backdrop(1.0);
    {
        QPainter painter(&target);
        // Twenty chips, 5 apart: the last runs from y = 98 to 114, still inside the 140-high
        // picture.
        for (int i = 0; i < 20; ++i)
            drawAliasedOutline(painter, QRectF(QPointF(10.37, 3 + i * 5), QPointF(480.9, 19 + i * 5)),
                               QColor::fromRgba(qRgba(200, 120, 40, 0x40)));
    }
    // The painter's block has closed by now, so any work left until the painter ends is counted
    // too.
    EXPECT_EQ(testing_support::qtPoolThreads(), before);
}

TEST(AliasedOutlineTest, AChipOutlineIsDrawnOnTheCallingThreadAlone)
{
    test::styleTestApp();
    // The child is named by a string, so renaming its suite or test means changing this line and
    // the next by hand. Only the variable's presence counts, not its value.
    testing_support::expectPassesInChild("AliasedOutlineThreadsChild.AChipOutlineIsDrawnOnTheCallingThreadAlone",
                                          {{QString::fromLatin1(kOutlineChildVar), QStringLiteral("1")}});
    testing_support::expectStartsEveryChild("AliasedOutlineThreadsChild", {"AChipOutlineIsDrawnOnTheCallingThreadAlone"});
}

} // namespace
} // namespace veltrane
