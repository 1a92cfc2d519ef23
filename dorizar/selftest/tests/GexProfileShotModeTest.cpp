#include "selftest/GexProfileShotMode.h"

#include "SelftestTestApp.h"
#include "selftest/ShotImageCheck.h"

#include "CapturedStream.h"
#include "ModeSandboxGuard.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {


constexpr qint64 kBase = 1752580800000; // a morning 08:00 in New York

TEST(GexProfileShotModeTest, SyntheticPictureHasItsStrikesPathTrailAndWindows)
{
    GexProfileFixture fixture = syntheticGexProfile(kBase);
    ASSERT_EQ(fixture.strikes.size(), 39);
    EXPECT_DOUBLE_EQ(fixture.strikes.first().strike, 7270.0);
    EXPECT_DOUBLE_EQ(fixture.strikes.last().strike, 7707.0);
    EXPECT_EQ(fixture.walls.size(), 9);
    ASSERT_EQ(fixture.spotHistory.size(), 160);
    EXPECT_DOUBLE_EQ(fixture.spotHistory.last().x(), double(kBase) + 9.54e6);
    EXPECT_DOUBLE_EQ(fixture.spotHistory.last().y(), 7535.0);
    EXPECT_EQ(fixture.wallTrail.size(), 160);
    EXPECT_DOUBLE_EQ(fixture.wallTrail[55].callWall, 7589.0);
    ASSERT_EQ(fixture.priors.size(), 5);
    EXPECT_DOUBLE_EQ(fixture.priors[4].t, double(kBase) + 9.54e6 - 30 * 60000.0);
    for (const GexStrike& row : fixture.strikes)
        EXPECT_DOUBLE_EQ(row.netGex, row.callGex - row.putGex);

    finishGexProfile(fixture);
    ASSERT_EQ(fixture.topStrikes.size(), 5);
    for (const QPointF& top : fixture.topStrikes)
        EXPECT_TRUE(top.x() != 7589.0 && top.x() != 7528.0 && top.x() != 7550.0);
    EXPECT_GE(std::abs(fixture.topStrikes[0].y()), std::abs(fixture.topStrikes[4].y()));
    EXPECT_EQ(fixture.positioning.strikes.size(), 39);
    EXPECT_LT(fixture.positioning.strikes[0].callSigned, 0.0) << "every third row is short";
    EXPECT_TRUE(fixture.summary.hasTotalGex);
}

TEST(GexProfileShotModeTest, ALivePayloadReplacesOnlyWhatItBrings)
{
    struct Case {
        const char* name;
        const char* json;
        bool applied;
        int strikes;
        int walls;
        double spot;
    };
    const Case cases[] = {
        {"no usable strikes keeps the synthetic picture",
         R"({"strikes":[{"strike":0},{"strike":-5}],"summary":{"spot_price":6100}})", false, 39, 9, 6100},
        {"strikes without walls keep the synthetic walls",
         R"({"strikes":[{"strike":6100,"net_gex":5},{"strike":6110}],"levels":[{"level_type":"gamma_zone","price":1}]})",
         true, 2, 9, 7535},
        {"strikes and walls replace both",
         R"({"strikes":[{"strike":6100}],"levels":[{"level_type":"call_wall","price":6150},{"level_type":"flip","price":6090}],"summary":{"spot_price":-1}})",
         true, 1, 2, 7535},
        {"not JSON changes nothing", "not json", false, 39, 9, 7535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GexProfileFixture fixture = syntheticGexProfile(kBase);
        EXPECT_EQ(applyLiveGexPayload(QByteArray(c.json), fixture), c.applied);
        EXPECT_EQ(fixture.strikes.size(), c.strikes);
        EXPECT_EQ(fixture.walls.size(), c.walls);
        EXPECT_DOUBLE_EQ(fixture.summary.spot, c.spot);
    }
    GexProfileFixture fixture = syntheticGexProfile(kBase);
    applyLiveGexPayload(R"({"strikes":[{"strike":1}],"levels":[{"level_type":"put_wall","price":2}]})", fixture);
    EXPECT_EQ(fixture.walls[0].label, QStringLiteral("PUT_WALL"));
    EXPECT_EQ(fixture.walls[0].type, DorizarGexLevel::PutWall);
}

TEST(GexProfileShotModeTest, ViewNamesAreExactWords)
{
    EXPECT_EQ(gexProfileViewMode(QStringLiteral("full")), 1);
    EXPECT_EQ(gexProfileViewMode(QStringLiteral("oi")), 6);
    EXPECT_EQ(gexProfileViewMode(QStringLiteral("charm")), 8);
    EXPECT_EQ(gexProfileViewMode(QStringLiteral("Full")), 0);
    EXPECT_EQ(gexProfileViewMode(QString()), 0);
}

TEST(GexProfileShotModeTest, TheInteractionPassLeavesAUserViewAndSaysSo)
{
    const ModeSandboxGuard sandbox;
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("gex.png"));
    qputenv("VELTRANE_GEXPROFILESHOT_INTERACT", "1");
    CapturedStream out;
    EXPECT_EQ(runGexProfileShotMode(&testing_support::selftestTestApp(), path, out.file()), 0) << out.text().constData();
    qunsetenv("VELTRANE_GEXPROFILESHOT_INTERACT");
    EXPECT_EQ(out.text(), QStringLiteral("gexprofileshot: saved -> %1 (39 strikes, 160 path)\n"
                                         "shotcontent: gex.png strikes=39\n"
                                         "shotcontent: gex.png.interact.png strikes=39\n")
                              .arg(path)
                              .toUtf8());
    const QImage first(path);
    ASSERT_EQ(first.size(), QSize(360, 900));
    EXPECT_GE(shotCensus(first).inkFraction, 0.05);
    EXPECT_NE(QImage(path + QStringLiteral(".interact.png")), first) << "the zoomed and dragged view differs";
    QFile verdict(path + QStringLiteral(".interact.txt"));
    ASSERT_TRUE(verdict.open(QIODevice::ReadOnly));
    const QByteArray text = verdict.readAll();
    EXPECT_TRUE(text.startsWith("zoom=")) << text.constData();
    EXPECT_TRUE(text.endsWith(" userView=1 verdict=PASS\n")) << text.constData();
}

} // namespace
} // namespace veltrane
