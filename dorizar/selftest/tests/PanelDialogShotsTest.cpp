/*
 * Runs the modes that save a picture of one panel or dialog and checks their return value, their
 * printed line and the saved file. The fixed panel shots share a table, while the dialog shot
 * takes its name and optional size from environment variables, which the tests set before the call
 * and clear afterwards. Pictures go to temporary folders. The checks read the file back from disk,
 * so a mode that claims success without writing anything is caught.
 */
#include "selftest/PanelDialogShots.h"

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


TEST(PanelDialogShotsTest, EachShotSavesAPictureWithInkAndSaysWhere)
{
    const ModeSandboxGuard sandbox;
    QTemporaryDir temp;
    struct Case {
        const char* name;
        int (*run)(QApplication*, const QString&, std::FILE*);
        const char* line; // %1 is the path
        // A default QSize is -1 by -1 and counts as empty, which is how the marquee and risklock
        // rows skip the size check.
        QSize size;       // empty: not fixed
    };
    const Case cases[] = {
        {"wallboard", runWallBoardShotMode, "WALLBOARDSHOT: wrote %1\n", QSize(1920, 1080)},
        {"marquee", runMarqueeShotMode, "MARQUEESHOT: wrote %1 (", QSize()},
        {"spotlight", runSpotlightShotMode, "SPOTLIGHTSHOT: wrote %1\n", QSize(1280, 800)},
        {"risklock", runRiskLockShotMode, "risklockshot -> %1 ok=1\n", QSize()},
        {"pnl", runPnlStripShotMode, "pnlshot -> %1 ok=1\n", QSize(980, 120)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = temp.filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));
        CapturedStream out;
        EXPECT_EQ(c.run(&testing_support::selftestTestApp(), path, out.file()), 0);
        // The start of the output is compared and not the whole, because the marquee line goes on
        // after its opening bracket. The path is put in for %1 first, so the mode must name the
        // very file it was given.
        EXPECT_TRUE(out.text().startsWith(QString::fromLatin1(c.line).arg(path).toUtf8())) << out.text().constData();
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        if (!c.size.isEmpty()) {
            EXPECT_EQ(image.size(), c.size);
        }
        // A picture of the right size can still be blank, so at least 2 percent of it must be ink.
        EXPECT_GE(shotCensus(image).inkFraction, 0.02);
    }
}

TEST(PanelDialogShotsTest, TheMarqueeIsAsWideAsItsSymbols)
{
    QTemporaryDir temp;
    CapturedStream out;
    const QString path = temp.filePath(QStringLiteral("m.png"));
    ASSERT_EQ(runMarqueeShotMode(&testing_support::selftestTestApp(), path, out.file()), 0);
    const QImage image(path);
    EXPECT_EQ(image.height(), 32);
    // Each symbol takes 132 pixels of width, so a picture of 264 pixels holds two, the fewest
    // accepted here. A remainder would mean a symbol cut off or padding added.
    EXPECT_EQ(image.width() % 132, 0);
    EXPECT_GE(image.width() / 132, 2);
}

TEST(PanelDialogShotsTest, ADialogOutsideTheTableShowsNothingAndFails)
{
    const ModeSandboxGuard sandbox;
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("d.png"));
    // The names are empty, unknown, a path leading to a known name, and a known name in capitals.
    // All four are refused, so a name has to match exactly, letter case included.
    for (const char* name : {"", "bogus", "../data_sources", "DATA_SOURCES"}) {
        SCOPED_TRACE(name);
        qputenv("VELTRANE_DIALOGSHOT_NAME", name);
        CapturedStream out;
        EXPECT_EQ(runDialogShotMode(&testing_support::selftestTestApp(), path, out.file()), 1);
        // The whole output is compared, so the refusal is the one line printed.
        EXPECT_EQ(out.text(), QStringLiteral("dialogshot: FAIL unknown name '%1'\n").arg(QLatin1String(name)).toUtf8());
        EXPECT_FALSE(QFile::exists(path));
    }
    // The environment belongs to the process, and a name left behind would reach the tests that
    // run after this one.
    qunsetenv("VELTRANE_DIALOGSHOT_NAME");
}

TEST(PanelDialogShotsTest, ANamedDialogIsJudgedAtItsOwnOrTheGivenSize)
{
    const ModeSandboxGuard sandbox;
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("d.png"));
    // No size is set for this first run, so the dialog comes out at its own 600 by 640.
    qputenv("VELTRANE_DIALOGSHOT_NAME", "data_sources");
    {
        CapturedStream out;
        EXPECT_EQ(runDialogShotMode(&testing_support::selftestTestApp(), path, out.file()), 0) << out.text().constData();
        EXPECT_TRUE(out.text().startsWith("dialogshot[data_sources]: PASS whitefrac=")) << out.text().constData();
        EXPECT_EQ(QImage(path).size(), QSize(600, 640));
    }
    // The size is given as width x height. The second run writes to the same path, so reading 700
    // by 660 there proves that the earlier picture was replaced.
    qputenv("VELTRANE_DIALOGSHOT_SIZE", "700x660");
    {
        CapturedStream out;
        EXPECT_EQ(runDialogShotMode(&testing_support::selftestTestApp(), path, out.file()), 0) << out.text().constData();
        EXPECT_EQ(QImage(path).size(), QSize(700, 660));
    }
    qunsetenv("VELTRANE_DIALOGSHOT_SIZE");
    qunsetenv("VELTRANE_DIALOGSHOT_NAME");
}

} // namespace
} // namespace veltrane
