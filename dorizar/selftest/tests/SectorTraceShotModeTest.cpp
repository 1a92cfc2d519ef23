/*
 * Runs the sector trace screenshot mode inside the test process and judges it by its return value,
 * its printed line and the pictures it leaves on disk. The naming rules for the frames are tested
 * first, because the filming test builds the same names by hand to find its pictures. Tests that
 * run the mode share one QApplication and clear its environment switches when they end.
 */
#include "selftest/SectorTraceShotMode.h"

#include "CapturedStream.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The mode pins capture and no-network for the rest of its run; a test puts them back.
struct ShotSwitchesRestored {
    // Done in a destructor so that it also happens when a failed ASSERT returns from the test
    // early; otherwise later tests in this process would inherit the switches.
    ~ShotSwitchesRestored()
    {
        qunsetenv("VELTRANE_CAPTURE");
        qunsetenv("VELTRANE_SHOT_NO_NET");
    }
};

QApplication& sectorShotTestApp()
{
    // Qt allows one application object per process, so one made by another test is reused.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // QApplication keeps referring to argc and argv for its whole life, so they must be static,
    // not locals.
    static int argc = 1;
    static char name[] = "dorizar_selftest_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after widgets crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

TEST(SectorTraceShotTest, FramesAreNamedAfterTheBaseAndTheWholeHundredths)
{
    // Only a lower-case .png ending is cut off: "/tmp/shot.PNG" stays whole and becomes the base
    // itself.
    const struct {
        const char* value;
        const char* base;
    } bases[] = {{"/tmp/shot.png", "/tmp/shot"}, {"/tmp/shot", "/tmp/shot"}, {"/tmp/shot.PNG", "/tmp/shot.PNG"}};
    for (const auto& b : bases)
        EXPECT_EQ(frameBasePath(QString::fromLatin1(b.value)), QString::fromLatin1(b.base)) << b.value;
    EXPECT_EQ(framePath(QStringLiteral("b"), QStringLiteral("_grid"), 0.2), QStringLiteral("b_grid_t20.png"));
    EXPECT_EQ(framePath(QStringLiteral("b"), QStringLiteral("_rot"), 0.5), QStringLiteral("b_rot_t50.png"));
    EXPECT_EQ(framePath(QStringLiteral("b"), QString(), 0.15), QStringLiteral("b_t15.png"));
    EXPECT_EQ(framePath(QStringLiteral("b"), QString(), 0.7), QStringLiteral("b_t70.png"));
    EXPECT_EQ(framePath(QStringLiteral("b"), QString(), 1.0), QStringLiteral("b_t100.png"));
}

TEST(SectorTraceShotTest, WithoutItsPayloadTheModeFailsAtOnce)
{
    const ShotSwitchesRestored restore;
    CapturedStream out;
    EXPECT_EQ(runSectorTraceShotMode(&sectorShotTestApp(), QStringLiteral("/tmp/none"), QString(), out.file()), 1);
    EXPECT_EQ(out.text(), QByteArray("sectortraceshot: FAIL no json\n"));
}

TEST(SectorTraceShotTest, BothPanelsAreFilmedFromTheFileAtEveryFrame)
{
    const ShotSwitchesRestored restore;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("sector"));
    CapturedStream out;
    EXPECT_EQ(runSectorTraceShotMode(&sectorShotTestApp(), base + QStringLiteral(".png"),
                                     QStringLiteral(VELTRANE_SELFTEST_FIXTURE_DIR "/sector-rotation.json"), out.file()),
              0);
    EXPECT_EQ(out.text(), QByteArray("sectortraceshot: PASS\n"));
    for (const char* frame : {"_grid_t20", "_grid_t50", "_grid_t100", "_rot_t20", "_rot_t50", "_rot_t100"}) {
        const QImage picture(base + QLatin1String(frame) + QStringLiteral(".png"));
        ASSERT_FALSE(picture.isNull()) << frame;
        // A picture that loads but is blank must fail too, so more than 2% of the sampled pixels
        // have to count as ink.
        EXPECT_GT(sampledInkFraction(picture), 0.02) << frame;
    }
    EXPECT_EQ(QImage(base + QStringLiteral("_grid_t100.png")).size(), QSize(900, 330));
    EXPECT_EQ(QImage(base + QStringLiteral("_rot_t100.png")).size(), QSize(760, 420));
}

} // namespace
} // namespace veltrane
