#include "selftest/ChartGateInput.h"
#include "selftest/ChartV3ShotMode.h"

#include "marketdata/DorizarGexLevel.h"
#include "marketdata/GexRecords.h"

#include "studies/PluginTrustStore.h"
#include "studies/StudyRegistry.h"

#include "CapturedStream.h"
#include "IsolatedHomeFixture.h"
#include "TestPaths.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ChartV3ShotModeTest, SizeNeedsExactlyTwoPositiveParts)
{
    struct Case {
        const char* text;
        std::optional<QSize> expected;
    };
    for (const Case& c : {Case{"1200x700", QSize(1200, 700)}, Case{"1200", std::nullopt}, Case{"", std::nullopt},
                          Case{"1200x700x2", std::nullopt}, Case{"0x700", std::nullopt},
                          Case{"wide x tall", std::nullopt}, Case{" 800 x 600 ", QSize(800, 600)}})
        EXPECT_EQ(chartShotSize(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(ChartV3ShotModeTest, PayoffStructureIsOneLessFromTwo)
{
    EXPECT_EQ(payoffStructure(-3), 0);
    EXPECT_EQ(payoffStructure(1), 0);
    EXPECT_EQ(payoffStructure(2), 1);
    EXPECT_EQ(payoffStructure(3), 2);
}

TEST(ChartV3ShotModeTest, GammaFixturesDropWhatBreaksTheirRules)
{
    const QList<GexStrike> strikes = chartShotGexStrikes(
        R"([{"strike":0,"net_gex":5},{"strike":5300,"call_gex":2,"put_gex":-1,"net_gex":1,"call_gex_vol":3,"put_gex_vol":4}])");
    ASSERT_EQ(strikes.size(), 1);
    EXPECT_DOUBLE_EQ(strikes[0].strike, 5300);
    EXPECT_DOUBLE_EQ(strikes[0].putGex, -1);
    EXPECT_DOUBLE_EQ(strikes[0].putGexVol, 4);

    const QList<GexPriorWindow> priors = chartShotGexPriors(
        R"([{"window_min":5,"strikes":[[5300,1.5],[0,2],[5310],["x",1]]},{"window_min":15,"strikes":[[0,1],[1,2,3]]}])");
    ASSERT_EQ(priors.size(), 1) << "a window whose pairs are all malformed is dropped whole";
    EXPECT_EQ(priors[0].minutes, 5);
    EXPECT_EQ(priors[0].strikes, (QList<QPointF>{QPointF(5300, 1.5)}));

    EXPECT_EQ(chartShotGexTops(R"([{"strike":5300,"gamma":2},{"strike":-1,"gamma":3}])"),
              (QList<QPointF>{QPointF(5300, 2)}));
    const QList<DorizarGexLevel> levels = chartShotGexLevels(R"([{"price":5350,"label":"CALL WALL","kind":0},{"price":0}])");
    ASSERT_EQ(levels.size(), 1);
    EXPECT_EQ(levels[0].label, QStringLiteral("CALL WALL"));
    for (const char* broken : {"", "{not json", "{\"price\":5300}"}) {
        EXPECT_TRUE(chartShotGexLevels(broken).isEmpty()) << broken;
        EXPECT_TRUE(chartShotGexStrikes(broken).isEmpty()) << broken;
        EXPECT_TRUE(chartShotGexPriors(broken).isEmpty()) << broken;
    }
}

TEST(ChartV3ShotModeTest, ClickStormKeepsThirtyPercentAndZoomMustRoundTrip)
{
    EXPECT_FALSE(clickStormPhasePasses(2900, 10000));
    EXPECT_TRUE(clickStormPhasePasses(3000, 10000));
    EXPECT_TRUE(clickStormPhasePasses(0, 0));

    EXPECT_TRUE(zoomCycleEngaged(120, 1331, 107));
    EXPECT_FALSE(zoomCycleEngaged(120, 240, 100)) << "out must be more than twice before";
    EXPECT_FALSE(zoomCycleEngaged(120, 300, 150)) << "in must be below half of out";
}

TEST(ChartV3ShotModeTest, LitPixelsCountOnlyTheCentralArea)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(qRgb(10, 10, 12));
    EXPECT_EQ(litPixelCount(image), 0);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(20, 20, qRgb(31, 30, 30)); // 91: lit
    image.setPixel(22, 20, qRgb(30, 30, 30)); // 90: not lit
    image.setPixel(21, 20, qRgb(255, 255, 255)); // an odd column is not sampled
    image.setPixel(80, 80, qRgb(255, 255, 255)); // the upper bound is excluded
    EXPECT_EQ(litPixelCount(image), 1);
    EXPECT_EQ(litPixelCount(QImage()), 0);
}

TEST(ChartV3ShotModeTest, CandleBleedCountsCandleColoursInTheStripBelowTheClip)
{
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(qRgb(10, 10, 12));
    const QRect clip(10, 10, 100, 100);
    for (int x = 10; x < 110; x += 2)
        image.setPixel(x, 50, qRgb(40, 200, 60)); // inside the clip: never bleed
    EXPECT_EQ(candleBleedPixels(image, clip), 0);
    for (int x = 10; x < 30; x += 2) {
        image.setPixel(x, 112, qRgb(40, 200, 60));  // candle green
        image.setPixel(x, 114, qRgb(220, 50, 60));  // candle red
        image.setPixel(x, 116, qRgb(200, 200, 200)); // grey: neither
    }
    EXPECT_EQ(candleBleedPixels(image, clip), 20);
    EXPECT_EQ(candleBleedPixels(image, QRect()), 0);
}

using ChartShotPluginTest = testing_support::IsolatedHomeFixture;

// A folder named in the environment is outside input: its library runs only once trusted.
TEST_F(ChartShotPluginTest, AStudiesFolderLoadsOnlyLibrariesTheUserTrusts)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString library = folder.filePath(QStringLiteral("study_test_plugin_good.so"));
    ASSERT_TRUE(QFile::copy(veltrane::testing_support::besideTestProgram(VELTRANE_TEST_PLUGIN_GOOD), library));

    CapturedStream out;
    EXPECT_EQ(loadChartShotPlugins(folder.path(), out.file()), 0);
    EXPECT_TRUE(out.text().contains("chartv3shot: untrusted study plug-in not loaded: ")) << out.text().toStdString();
    EXPECT_EQ(studies::StudyRegistry::instance().create("test.good"), nullptr);

    // Trusted as the study editor would: its digest in the folder's trust file.
    QFile trustFile(folder.filePath(QStringLiteral("trusted.json")));
    ASSERT_TRUE(trustFile.open(QIODevice::WriteOnly));
    trustFile.write("{\"trusted\":[\"" + studies::fileSha256Hex(library).toLatin1() + "\"]}");
    trustFile.close();
    EXPECT_EQ(loadChartShotPlugins(folder.path(), out.file()), 1);
    EXPECT_NE(studies::StudyRegistry::instance().create("test.good"), nullptr);
    EXPECT_EQ(loadChartShotPlugins(QString(), out.file()), 0);
}

} // namespace
} // namespace veltrane
