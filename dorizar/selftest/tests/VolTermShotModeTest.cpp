/*
 * Films the volatility term panel offscreen from index histories written to a fixture folder, then
 * checks the printed verdict and the pictures. The fixture points the fetcher at that folder
 * through the environment before each test and undoes it afterwards. One test supplies a full
 * curve and expects four frames, and the other supplies none and expects a failure without files.
 */
#include "selftest/VolTermShotMode.h"

#include "CapturedStream.h"
#include "marketdata/ByodFetcher.h"
#include "selftest/ShotImageCheck.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Qt allows one application object per process, so an existing one is reused. The cast gives null
// for a plain QCoreApplication as well as for none.
QApplication& volTermShotTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // QApplication keeps references to argc and argv for its whole life, so they have to be
    // static.
    static int argc = 1;
    static char name[] = "dorizar_selftest_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after widgets crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The panel's index histories come from a fixture folder in place of Cboe's site; a
// feed address where nothing listens answers the rest at once.
class VolTermShotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fixtures.isValid());
        qputenv("VELTRANE_BYOD_FIXTURES", fixtures.path().toUtf8());
        qputenv("VELTRANE_DIRECT_FEED_URL", "http://127.0.0.1:1");
        // The variables are set first and the folder is reread after them. TearDown repeats the
        // reread so that later tests do not keep this fixture's folder.
        ByodFetcher::rereadFixtureFolder();
    }
    void TearDown() override
    {
        qunsetenv("VELTRANE_BYOD_FIXTURES");
        qunsetenv("VELTRANE_DIRECT_FEED_URL");
        ByodFetcher::rereadFixtureFolder();
    }
    void writeIndex(const char* tag, double close)
    {
        QFile file(fixtures.filePath(ByodFetcher::fixtureFileName(QString::fromLatin1(tag))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the later of the two days carries the given close, and the other prices are all 1.
        file.write("DATE,OPEN,HIGH,LOW,CLOSE\n06/27/2024,1,1,1,1\n06/28/2024,1,1,1," + QByteArray::number(close) + "\n");
    }
    QTemporaryDir fixtures;
};

TEST_F(VolTermShotTest, ACurveThatComesInIsFilmedAtFourFrames)
{
    const struct {
        const char* tag;
        double close;
    } curve[] = {{"VIX9D", 11.8}, {"VIX", 12.6}, {"VIX3M", 13.9}, {"VIX6M", 15.1}, {"VIX1Y", 16.2}};
    for (const auto& point : curve)
        writeIndex(point.tag, point.close);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString base = out.filePath(QStringLiteral("volterm"));
    CapturedStream stream;
    // The frame suffix goes before the extension, so volterm.png becomes volterm_t15.png and so
    // on.
    EXPECT_EQ(runVolTermShotMode(&volTermShotTestApp(), base + QStringLiteral(".png"), 10000, stream.file()), 0);
    EXPECT_EQ(stream.text(), QByteArray("voltermshot: PASS 5 points\n"));
    for (const char* frame : {"_t15", "_t40", "_t70", "_t100"}) {
        const QImage picture(base + QLatin1String(frame) + QStringLiteral(".png"));
        ASSERT_FALSE(picture.isNull()) << frame;
        EXPECT_EQ(picture.size(), QSize(640, 420));
        // A picture of the right size can still be blank, so more than 2% of the sampled points
        // must carry ink.
        EXPECT_GT(sampledInkFraction(picture), 0.02) << frame;
    }
}

TEST_F(VolTermShotTest, NoCurveWithinTheWaitFailsWithoutAPicture)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    CapturedStream stream;
    EXPECT_EQ(runVolTermShotMode(&volTermShotTestApp(), out.filePath(QStringLiteral("none")), 500, stream.file()), 1);
    EXPECT_EQ(stream.text(), QByteArray("voltermshot: FAIL no CBOE curve within 30 s\n"));
    // The folder must hold no file at all, so a failed run cannot be mistaken for a filmed one.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace veltrane
