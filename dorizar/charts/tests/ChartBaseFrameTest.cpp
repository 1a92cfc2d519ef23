// The base a full render keeps for the live pass: a copy the surface's later paints leave
// alone, kept in memory it already has, and put back only where asked.
#include "charts/ChartBaseFrame.h"

#include <QImage>
#include <QRegion>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QImage baseFrameSurface(QSize size, QColor colour, qreal dpr = 1.0)
{
    QImage image(size, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(colour);
    return image;
}

TEST(ChartBaseFrame, KeepsACopyTheSurfacesLaterPaintsLeaveAlone)
{
    QImage surface = baseFrameSurface(QSize(40, 30), Qt::red, 2.0);
    QImage spare;
    ChartBaseFrame base;
    base.keep(surface, spare);
    surface.fill(Qt::blue);
    ASSERT_FALSE(base.isNull());
    EXPECT_EQ(base.image().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(base.image().devicePixelRatio(), 2.0);

    // The next full render lands in the same memory, and it is that render's frame.
    const uchar* memory = base.image().constBits();
    base.keep(surface, spare);
    EXPECT_EQ(base.image().constBits(), memory);
    EXPECT_EQ(base.image().pixelColor(5, 5), QColor(Qt::blue));

    // A base somebody still holds is never written into: they keep the frame they took.
    const QImage held = base.image();
    surface.fill(Qt::green);
    base.keep(surface, spare);
    EXPECT_EQ(held.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(base.image().pixelColor(5, 5), QColor(Qt::green));

    base.clear();
    EXPECT_TRUE(base.isNull());
}

TEST(ChartBaseFrame, TakesTheSpareOfTheSurfacesLayoutOnlyWhenItsOwnDiffers)
{
    const QImage surface = baseFrameSurface(QSize(40, 30), Qt::red);
    QImage spare = baseFrameSurface(QSize(40, 30), Qt::black);
    const uchar* spareMemory = spare.constBits();
    ChartBaseFrame base;
    base.keep(surface, spare);
    EXPECT_EQ(base.image().constBits(), spareMemory);
    EXPECT_TRUE(spare.isNull()) << "the spare is the base now";
    EXPECT_EQ(base.image().pixelColor(1, 1), QColor(Qt::red));

    QImage otherSpare = baseFrameSurface(QSize(40, 30), Qt::black);
    base.keep(surface, otherSpare);
    EXPECT_FALSE(otherSpare.isNull()) << "its own memory fits: the spare stays for later";

    QImage smallSpare = baseFrameSurface(QSize(10, 10), Qt::black);
    const QImage larger = baseFrameSurface(QSize(60, 30), Qt::yellow);
    base.keep(larger, smallSpare);
    EXPECT_EQ(base.image().size(), QSize(60, 30));
    EXPECT_FALSE(smallSpare.isNull()) << "a spare of another layout is of no use";
}

struct ChartBaseFrameRestoreCase {
    const char* name;
    qreal dpr;
    QSize baseSize;
    QRect region;
    // Device pixels inside and just outside what comes back.
    QPoint restored;
    QPoint untouched;
};

class ChartBaseFrameRestore : public ::testing::TestWithParam<ChartBaseFrameRestoreCase> {};

TEST_P(ChartBaseFrameRestore, PutsTheBaseBackOnlyOverTheRegion)
{
    const ChartBaseFrameRestoreCase& c = GetParam();
    const QSize surfaceSize(int(80 * c.dpr), int(60 * c.dpr));
    QImage surface = baseFrameSurface(surfaceSize, Qt::red, c.dpr);
    QImage spare;
    ChartBaseFrame base;
    QImage source = baseFrameSurface(c.baseSize.isValid() ? c.baseSize : surfaceSize, Qt::red, c.dpr);
    base.keep(source, spare);
    surface.fill(Qt::blue);

    base.restoreInto(surface, QRegion(c.region), c.dpr);
    EXPECT_EQ(surface.pixelColor(c.restored), QColor(Qt::red)) << c.name;
    EXPECT_EQ(surface.pixelColor(c.untouched), QColor(Qt::blue)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChartBaseFrameRestore,
    ::testing::Values(
        ChartBaseFrameRestoreCase{"same layout", 1.0, QSize(), QRect(10, 10, 20, 5), QPoint(29, 14), QPoint(30, 14)},
        // Logical pixels cover two device rows and columns each.
        ChartBaseFrameRestoreCase{"same layout at 2x", 2.0, QSize(), QRect(10, 10, 20, 5), QPoint(59, 29),
                                  QPoint(60, 29)},
        ChartBaseFrameRestoreCase{"another layout", 1.0, QSize(100, 60), QRect(10, 10, 20, 5), QPoint(29, 14),
                                  QPoint(29, 15)}),
    [](const ::testing::TestParamInfo<ChartBaseFrameRestoreCase>& info) {
        return std::string(info.param.name == std::string("same layout") ? "SameLayout"
                           : info.param.dpr == 2.0                        ? "SameLayoutAt2x"
                                                                          : "AnotherLayout");
    });

} // namespace
} // namespace veltrane
