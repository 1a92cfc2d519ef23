#include "selftest/GpuParityMode.h"

#include "CapturedStream.h"
#include "IsolatedHomeFixture.h"
#include "SelftestTestApp.h"

#include <QImage>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QImage filled(QRgb colour)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

TEST(GpuParityModeTest, IdenticalPicturesPassAndOnePixelSeventeenOffFails)
{
    const QImage cpu = filled(qRgb(10, 20, 30));
    const ParityResult same = compareParity(cpu, cpu);
    EXPECT_EQ(same.maxDelta, 0);
    EXPECT_EQ(same.differing, 0);
    EXPECT_TRUE(same.passed());

    QImage gpu = cpu;
    gpu.setPixel(5, 5, qRgb(10, 36, 30));
    const ParityResult within = compareParity(cpu, gpu);
    EXPECT_EQ(within.maxDelta, 16);
    EXPECT_EQ(within.differing, 1);
    EXPECT_EQ(within.overTolerance, 0);
    EXPECT_TRUE(within.passed());

    gpu.setPixel(6, 5, qRgb(27, 20, 30));
    const ParityResult over = compareParity(cpu, gpu);
    EXPECT_EQ(over.maxDelta, 17);
    EXPECT_EQ(over.overTolerance, 1);
    EXPECT_FALSE(over.passed());
}

TEST(GpuParityModeTest, TwoPercentDifferingFailsEvenWithinTolerance)
{
    const QImage cpu = filled(qRgb(10, 20, 30));
    QImage gpu = cpu;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 2; ++y)
            gpu.setPixel(x, y, qRgb(11, 20, 30));
    EXPECT_DOUBLE_EQ(compareParity(cpu, gpu).differingPct, 2.0);
    EXPECT_FALSE(compareParity(cpu, gpu).passed());
    EXPECT_FALSE(compareParity(cpu, QImage()).passed()) << "a missing picture never passes";
}

TEST(GpuParityModeTest, PercentilesRoundTheirIndexOverTheSortedTimes)
{
    EXPECT_DOUBLE_EQ(framePercentile({}, 95), 0);
    EXPECT_DOUBLE_EQ(framePercentile({4, 1, 3, 2}, 50), 3); // round(1.5) = 2
    EXPECT_DOUBLE_EQ(framePercentile({4, 1, 3, 2}, 95), 4);
    EXPECT_DOUBLE_EQ(framePercentile({7}, 50), 7);
}

class GpuParityModeRunTest : public testing_support::IsolatedHomeFixture {
protected:
    GpuParityModeRunTest() { testing_support::selftestTestApp(); }
};

// The offscreen platform has no OpenGL: the run says so and ends unavailable, never PASS.
TEST_F(GpuParityModeRunTest, WithoutOpenGlTheLegIsUnavailableNeverAPass)
{
    CapturedStream out;
    EXPECT_EQ(runGpuParityMode(false, QString(), out.file()), kGpuLegUnavailable);
    const std::string text = out.text().toStdString();
    EXPECT_NE(text.find("GPU GL leg UNAVAILABLE: "), std::string::npos) << text;
    EXPECT_EQ(text.find("PASS"), std::string::npos) << text;
}

} // namespace
} // namespace veltrane
