/*
 * Checks how animation frames are named and films the sector trace panels offscreen from a JSON
 * fixture. The shot mode takes its input from an environment variable, so each test that runs it
 * sets or clears that variable first. The tests compare the printed lines and the picture files in
 * a temporary folder.
 */
#include "selftest/AnimatedPanelShots.h"

#include "SelftestTestApp.h"
#include "selftest/ShotImageCheck.h"

#include "CapturedStream.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {


// The ending is matched by case: ".PNG" stays in the name and the frame suffix follows it. The
// infix goes between the stem and "_t", so "/o/s.png" with "_grid" at 20 gives
// "/o/s_grid_t20.png".
TEST(AnimatedPanelShotsTest, FramePathsDropOnlyAnExactPngEnding)
{
    struct Case {
        const char* value;
        const char* infix;
        int hundredths;
        const char* path;
    };
    const Case cases[] = {
        {"/o/vol.png", "", 15, "/o/vol_t15.png"},
        {"/o/vol", "", 100, "/o/vol_t100.png"},
        {"/o/vol.PNG", "", 40, "/o/vol.PNG_t40.png"},
        {"/o/s.png", "_grid", 20, "/o/s_grid_t20.png"},
        {"/o/s", "_rot", 50, "/o/s_rot_t50.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(animationFramePath(QString::fromLatin1(c.value), QString::fromLatin1(c.infix), c.hundredths),
                  QString::fromLatin1(c.path));
}

TEST(AnimatedPanelShotsTest, SectorTraceFilmsBothPanelsFromTheFileAlone)
{
    QTemporaryDir temp;
    // The path is built from the test program's place, so the test does not depend on the working
    // directory.
    const QString fixture = QFileInfo(veltrane::testing_support::besideTestProgram(VELTRANE_SELFTEST_WRAPPER)).dir().absoluteFilePath(
        QStringLiteral("../dorizar/selftest/tests/fixtures/sector-rotation.json"));
    qputenv("VELTRANE_SECTORTRACESHOT_JSON", fixture.toUtf8());
    CapturedStream out;
    EXPECT_EQ(runSectorTraceShotMode(&testing_support::selftestTestApp(), temp.filePath(QStringLiteral("s.png")), out.file()), 0);
    // Each frame pair says what its panels hold, eleven funds each, then the verdict.
    QByteArray expected;
    // The whole output is compared, so the order counts: grid before rotation within each frame,
    // and frames from 20 to 100.
    for (const char* frame : {"20", "50", "100"})
        expected += QByteArray("shotcontent: s_grid_t") + frame + ".png live=11\nshotcontent: s_rot_t" + frame +
                    ".png sectors=11\n";
    EXPECT_EQ(out.text(), expected + "sectortraceshot: PASS\n");
    for (const char* frame : {"20", "50", "100"}) {
        SCOPED_TRACE(frame);
        const QImage grid(temp.filePath(QStringLiteral("s_grid_t%1.png").arg(QLatin1String(frame))));
        const QImage rotation(temp.filePath(QStringLiteral("s_rot_t%1.png").arg(QLatin1String(frame))));
        EXPECT_EQ(grid.size(), QSize(900, 330));
        EXPECT_EQ(rotation.size(), QSize(760, 420));
    }
    // Each frame is pinned at its own progress.
    EXPECT_NE(QImage(temp.filePath(QStringLiteral("s_rot_t100.png"))), QImage(temp.filePath(QStringLiteral("s_rot_t20.png"))));
    EXPECT_NE(QImage(temp.filePath(QStringLiteral("s_grid_t100.png"))), QImage(temp.filePath(QStringLiteral("s_grid_t20.png"))));
    // Differing frames alone could still include an empty last one; this asks for ink on at least
    // 5% of it.
    EXPECT_GE(shotCensus(QImage(temp.filePath(QStringLiteral("s_grid_t100.png")))).inkFraction, 0.05);
    // The environment is shared by the whole process, so the variable must not reach later tests.
    qunsetenv("VELTRANE_SECTORTRACESHOT_JSON");
}

TEST(AnimatedPanelShotsTest, SectorTraceWithoutItsFileFailsAndFilmsNothing)
{
    QTemporaryDir temp;
    qunsetenv("VELTRANE_SECTORTRACESHOT_JSON");
    CapturedStream out;
    EXPECT_EQ(runSectorTraceShotMode(&testing_support::selftestTestApp(), temp.filePath(QStringLiteral("s")), out.file()), 1);
    EXPECT_EQ(out.text(), QByteArray("sectortraceshot: FAIL no json\n"));
    // The failure has to come before any frame is written.
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

} // namespace
} // namespace veltrane
