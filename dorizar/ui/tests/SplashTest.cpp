/*
 * Renders the splash pictures and windows to images and samples single pixels, so the coordinates
 * in these tests are tied to the layouts. The fixture makes the shared application, clears the
 * phosphor preferences and holds the grain off, which lets two paintings with the same arguments
 * be compared exactly. The video splash is tested both as a grabbed window and through its
 * blocking event loop, steered by a ready file, a process id and timers. Tests of plain functions
 * use TEST and do without the fixture.
 */
#include "ui/SplashPixmap.h"
#include "ui/SplashScreen.h"
#include "ui/SplashVideoWindow.h"

#include "StyleTestSupport.h"
#include "services/tests/LogTestSupport.h"
#include "ui/PhosphorGlow.h"
#include "ui/UiPrefs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSplashScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

const QString kVersion = QStringLiteral("1.10.241");

class SplashTest : public ::testing::Test {
protected:
    SplashTest()
    {
        // Comes first: QPixmap needs a running application, and the settings folder must be fixed
        // before the first QSettings.
        test::styleTestApp();
        testing_support::TestSettings settings;
        // Other tests may leave these keys set; the last case of the grain test leaves minimal
        // mode on.
        for (const char* key : {kPhosphorKey, kPhosphorIntensityKey, kMinimalModeKey})
            settings.remove(QLatin1String(key));
        // The grain would add noise to every pixel compared below.
        overridePhosphorSuppressedForTest(true);
        // Comes after the keys and the override, so that nothing worked out under the earlier
        // state is used again.
        resetPhosphorCaches();
    }
    ~SplashTest() override
    {
        overridePhosphorSuppressedForTest(std::nullopt);
        resetPhosphorCaches();
    }
};

QImage solidImage(const QSize& size, const QColor& colour)
{
    // RGB32 ignores alpha, so the picture is opaque. The fill is needed because a new QImage holds
    // uninitialised memory.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The defaults draw the bare design: a negative progress leaves the bar out, and empty images mean
// no logo and no photo. The result is a QImage because that type can be compared pixel by pixel.
QImage design(int variant, double progress = -1.0, const SplashImages& images = {}, const QString& status = {})
{
    return paintSplashPixmap(kVersion, variant, status, progress, images).toImage();
}

bool isAccentOrange(const QColor& c)
{
    // The ranges leave room for shading. (255, 120, 0) passes, while the empty track (32, 32, 40)
    // already fails on red.
    return c.red() > 230 && c.green() >= 95 && c.green() <= 140 && c.blue() < 70;
}

bool isDarkNeutral(const QColor& c)
{
    // The last term rejects a tint: (8, 9, 12) passes with a difference of exactly 4, and (8, 9,
    // 13) does not.
    return c.red() < 24 && c.green() < 24 && c.blue() < 26 && std::abs(c.red() - c.blue()) <= 4;
}

void expectNear(const QColor& actual, const QColor& expected, int tolerance)
{
    // The tolerance is inclusive. A failure is reported at these lines, so callers in a loop need
    // a SCOPED_TRACE to tell which case it was.
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

TEST_F(SplashTest, EveryVariantIs600By360AndUnknownVariantsPaintAsClassic)
{
    const QImage classic = design(0);
    for (int variant = 0; variant <= 4; ++variant) {
        SCOPED_TRACE(variant);
        const QImage image = design(variant);
        EXPECT_EQ(image.size(), QSize(600, 360));
        if (variant != 0) {
            EXPECT_NE(image, classic);
        }
    }
    // Equality covers every pixel, so it holds only while painting the same input twice gives the
    // same picture.
    EXPECT_EQ(design(7), classic);
    EXPECT_EQ(design(-1), classic);
    // design() passes a SplashImages on every call, so the function is called directly to leave
    // that argument at its default.
    EXPECT_EQ(paintSplashPixmap(kVersion, 4, QString(), 0.0).size(), QSize(600, 360)) << "with the resource pictures";
}

TEST_F(SplashTest, ProgressBarFillsItsShareOfTheTrack)
{
    // The two sample points lie symmetrically in the 600 wide picture (182 + 417 = 599). A
    // half-full bar therefore covers the left one and leaves the right one showing the track.
    const QColor track(32, 32, 40);
    struct Case {
        const char* name;
        double progress;
        std::optional<QColor> leftEnd;  // (182, 333); nullopt: no bar at all
        std::optional<QColor> rightEnd; // (417, 333)
    };
    const Case cases[] = {
        {"beyond full", 1.7, std::nullopt, std::nullopt},
        {"half", 0.5, std::nullopt, track},
        {"empty", 0.0, track, track},
        {"negative draws nothing", -0.2, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = design(0, c.progress);
        const QColor left = image.pixelColor(182, 333);
        const QColor right = image.pixelColor(417, 333);
        // With a positive progress the left end must be orange whatever leftEnd holds; leftEnd is
        // read only for zero and below. Here an empty rightEnd means that the orange reaches the
        // right end, as with 1.7, which paints as a full bar.
        if (c.progress > 0) {
            EXPECT_TRUE(isAccentOrange(left)) << left.name().toStdString();
            if (c.rightEnd)
                EXPECT_EQ(right, *c.rightEnd);
            else
                EXPECT_TRUE(isAccentOrange(right)) << right.name().toStdString();
        } else if (c.leftEnd) {
            EXPECT_EQ(left, *c.leftEnd);
            // Read without a check, so a row that sets leftEnd for a progress of zero or less must
            // set rightEnd too.
            EXPECT_EQ(right, *c.rightEnd);
        } else {
            // With no bar, the background shows, which is neither track nor orange.
            EXPECT_NE(left, track);
            EXPECT_FALSE(isAccentOrange(left));
        }
    }
}

TEST_F(SplashTest, MissingLogoDrawsNothing)
{
    // The bounds below, over 150 with the logo and under 80 without, both exclude the accent
    // orange, whose green lies between 95 and 140.
    const QImage green = solidImage(QSize(64, 64), QColor(0, 255, 0));
    // A picture that is present but has no visible pixel, unlike the null image of a missing logo.
    QImage transparent(64, 64, QImage::Format_ARGB32_Premultiplied);
    transparent.fill(Qt::transparent);
    const struct {
        int variant;
        QPoint logoCentre;
    } cases[] = {{0, {300, 100}}, {1, {300, 100}}, {2, {150, 166}}, {3, {300, 139}}, {4, {300, 90}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        // The first image is the logo and the second the photo of variant 4; a null image stands
        // for a missing one.
        const QColor withLogo = design(c.variant, 0, {green, {}}).pixelColor(c.logoCentre);
        EXPECT_GT(withLogo.green(), 150);
        const QImage missing = design(c.variant, 0, {});
        EXPECT_LT(missing.pixelColor(c.logoCentre).green(), 80);
        // The halo belongs to the logo, so with no picture the logo step leaves no mark.
        if (c.variant == 3 || c.variant == 4) {
            EXPECT_EQ(missing, design(c.variant, 0, {transparent, {}}));
        }
    }
}

TEST_F(SplashTest, SkylineFallsBackToTheBackgroundAndCoversWithThePhoto)
{
    // A tall photo: scaled to cover, only its middle third stays in view.
    QImage tall(100, 300, QImage::Format_RGB32);
    tall.fill(QColor(255, 0, 0));
    // Covering 600 by 360 scales the 100 wide photo by 6, so 360 / 6 = 60 of its rows are visible,
    // centred at 120 to 179. The green band runs from 100 to 199, which leaves 20 green rows on
    // either side and keeps smooth scaling from mixing in red.
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
            tall.setPixelColor(x, y, QColor(0, 255, 0));

    const QPoint sample(40, 120); // clear of logo, words and frame
    const QColor missing = design(4, 0, {}).pixelColor(sample);
    EXPECT_TRUE(isDarkNeutral(missing)) << missing.name().toStdString();
    const QColor photo = design(4, 0, {{}, tall}).pixelColor(sample);
    // Far below the photo's 255, so the design may darken it, yet well above the 24 that
    // isDarkNeutral allows.
    EXPECT_GT(photo.green(), 60);
    EXPECT_LT(photo.red(), 20) << "the red ends were cropped away";
    // This point shows photo row 120 + 30 / 6 = 125. A crop that began at the top would show row 5
    // here, which is red.
    const QColor topLeft = design(4, 0, {{}, tall}).pixelColor(3, 30);
    EXPECT_LT(topLeft.red(), 20);
}

TEST(SplashCoverTest, SourceRectKeepsTheAspectAndCentres)
{
    // The target aspect is 600 / 360 = 5 / 3. The tall source keeps its width and 100 / (5 / 3) =
    // 60 rows, starting at (300 - 60) / 2 = 120. The wide one keeps its height and 360 * 5 / 3 =
    // 600 columns, starting at (2000 - 600) / 2 = 700. An empty source has no aspect and gives an
    // empty rectangle.
    const struct {
        const char* name;
        QSizeF source;
        QRectF expected;
    } cases[] = {
        {"same aspect", {1200, 720}, {0, 0, 1200, 720}},
        {"tall", {100, 300}, {0, 120, 100, 60}},
        {"wide", {2000, 360}, {700, 0, 600, 360}},
        {"empty", {0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(coverSourceRect(c.source, QSizeF(600, 360)), c.expected);
    }
}

TEST_F(SplashTest, GrainIsAddedOnlyWhileThePhosphorEffectIsOn)
{
    // Painted while the fixture still suppresses the effect, so it is the picture without grain.
    const QImage plain = design(1);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool grain;
    };
    const Case cases[] = {
        {"effect on", [] {}, true},
        {"setting off", [] { testing_support::TestSettings().setValue(QLatin1String(kPhosphorKey), false); }, false},
        {"intensity zero", [] { testing_support::TestSettings().setValue(QLatin1String(kPhosphorIntensityKey), 0); }, false},
        {"minimal mode", [] { testing_support::TestSettings().setValue(QLatin1String(kMinimalModeKey), true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from unset keys; otherwise the setting of the case before would also
        // count.
        for (const char* key : {kPhosphorKey, kPhosphorIntensityKey, kMinimalModeKey})
            testing_support::TestSettings().remove(QLatin1String(key));
        c.arrange();
        // With the override at false the preferences decide. The caches are reset after both
        // changes and before painting, so that the new state is what gets painted.
        overridePhosphorSuppressedForTest(false);
        resetPhosphorCaches();
        const QImage image = design(1);
        overridePhosphorSuppressedForTest(true);

        // Below the top line's halo, the only difference the effect makes is the grain.
        int changed = 0;
        for (int y = 20; y < 360; ++y) {
            for (int x = 0; x < 600; ++x) {
                const QColor a = image.pixelColor(x, y);
                const QColor b = plain.pixelColor(x, y);
                // ASSERT ends the whole test at the first bad pixel instead of reporting up to
                // 204,000 of them. Together the two checks say that grain only brightens red, by 2
                // at most.
                ASSERT_LE(std::abs(a.red() - b.red()), 2) << x << "," << y;
                ASSERT_GE(a.red(), b.red());
                changed += a != b;
            }
        }
        // 340 rows of 600 pixels are compared, so the limit is about half a percent of them.
        EXPECT_EQ(changed > 1000, c.grain);
    }
}

TEST_F(SplashTest, InProcessSplashClampsProgressAndShowsItsStatus)
{
    ISplash* splash = makeSplashScreen(kVersion);
    // The splash is deleted in the course of finish, so only this guarded pointer, which turns
    // null by itself, may be read afterwards.
    QPointer<QWidget> widget = splash->widget();
    ASSERT_TRUE(qobject_cast<QSplashScreen*>(widget.data()));
    EXPECT_EQ(widget->size(), QSize(600, 360));
    EXPECT_EQ(widget->font().pointSize(), 8);
    EXPECT_EQ(widget->font().families().value(0), QStringLiteral("Tahoma"));

    splash->setProgress(1.7);
    EXPECT_TRUE(isAccentOrange(widget->grab().toImage().pixelColor(417, 333)));
    splash->setProgress(-0.2);
    EXPECT_EQ(widget->grab().toImage().pixelColor(182, 333), QColor(32, 32, 40)) << "stored as 0: an empty track";
    // NaN fails every comparison, so a clamp built from comparisons alone could let it through. It
    // has to end as an empty track, like 0.
    splash->setProgress(std::nan(""));
    EXPECT_EQ(widget->grab().toImage().pixelColor(182, 333), QColor(32, 32, 40));

    // Rows 312 to 325 lie above the bar sampled at row 333, so a change here comes from the status
    // text.
    const QImage before = widget->grab().toImage().copy(0, 312, 600, 14);
    splash->setStatus(QStringLiteral("Building workspace…"));
    EXPECT_NE(widget->grab().toImage().copy(0, 312, 600, 14), before);

    splash->finish(nullptr);
    // No event loop runs in this test, so an object passed to deleteLater would stay alive.
    // Sending the deferred deletes by hand, for all receivers, lets the deletion be seen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

TEST_F(SplashTest, FinishOnTheMainWindowClosesAndDeletesTheSplash)
{
    ISplash* splash = makeSplashScreen(kVersion);
    QPointer<QWidget> widget = splash->widget();
    // Shown first, so that the later check for invisibility proves the splash was closed.
    widget->show();
    QWidget mainWindow;
    // Away from the pointer: an enter event would make Qt create a pointing device that
    // the shared application object cannot destroy at exit.
    mainWindow.setGeometry(200, 200, 320, 200);
    mainWindow.show();

    splash->finish(&mainWindow);
    // Checked before the deferred deletes are sent: closing happens within finish, while the
    // object may live a little longer.
    EXPECT_FALSE(widget->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

// A frames folder with named files: "red", "blue" write a picture, "junk" bytes that
// are no picture.
QString makeFramesFolder(const QTemporaryDir& dir, const std::vector<std::pair<QString, QString>>& files)
{
    const QString folder = dir.filePath(QStringLiteral("splash_frames"));
    QDir().mkpath(folder);
    for (const auto& [name, content] : files) {
        const QString path = folder + QLatin1Char('/') + name;
        if (content == QLatin1String("junk")) {
            QFile file(path);
            // EXPECT rather than ASSERT, because ASSERT returns no value and so cannot be used in
            // a function that returns a QString.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a picture");
            continue;
        }
        // Any content other than "red" and "junk" gives a blue picture.
        const QColor colour = content == QLatin1String("red") ? QColor(220, 0, 0) : QColor(0, 0, 220);
        // The format is given explicitly, so even f001.png holds JPEG data and a rejected file is
        // rejected for its name. The folder lasts only as long as the caller's QTemporaryDir.
        EXPECT_TRUE(solidImage(QSize(160, 90), colour).save(path, "JPG"));
    }
    return folder;
}

SplashChildOptions quietOptions(const QString& framesFolder)
{
    SplashChildOptions options;
    options.framesFolder = framesFolder;
    // One hour, for both intervals, so that no timer changes the frame or ends the window while a
    // test looks at it.
    options.frameIntervalMs = 3600000;
    options.watchIntervalMs = 3600000;
    return options;
}

TEST_F(SplashTest, ChildWindowPlaysTheFirstFrameOrShowsTheDarkFill)
{
    const QColor darkFill(7, 9, 12); // (8, 9, 12) under the shading at mid-height
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QString>> files;
        bool missingFolder;
        int frames;
        std::optional<QColor> firstFrame;
    };
    const Case cases[] = {
        {"no folder", {}, true, 0, std::nullopt},
        {"empty folder", {}, false, 0, std::nullopt},
        {"unreadable frame", {{QStringLiteral("f001.jpg"), QStringLiteral("junk")}}, false, 0, std::nullopt},
        {"other names",
         {{QStringLiteral("g001.jpg"), QStringLiteral("red")}, {QStringLiteral("f001.png"), QStringLiteral("red")}},
         false, 0, std::nullopt},
        {"name order",
         {{QStringLiteral("f002.jpg"), QStringLiteral("blue")},
          {QStringLiteral("f001.jpg"), QStringLiteral("red")},
          {QStringLiteral("f000.jpg"), QStringLiteral("junk")}},
         false, 2, QColor(220, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder =
            c.missingFolder ? dir.filePath(QStringLiteral("absent")) : makeFramesFolder(dir, c.files);
        // Counts decoded pictures, not files: the last case has three files, but f000.jpg is junk,
        // which leaves 2. The blue f002.jpg is written before the red f001.jpg, so red comes first
        // only if the names are sorted.
        EXPECT_EQ(loadSplashFrames(folder).size(), c.frames);

        SplashVideoWindow window(kVersion, QString(), 0, quietOptions(folder));
        const QImage image = window.grab().toImage();
        ASSERT_EQ(image.size(), QSize(720, 405));
        // At the left edge, halfway down the 405 rows.
        const QColor sample = image.pixelColor(6, 202);
        // The colour itself is not compared; having one selects the check for red. Over 100 tells
        // a shaded 220 from blue, whose red is 0. A row with another first colour would need its
        // own check.
        if (c.firstFrame)
            EXPECT_GT(sample.red(), 100);
        else
            expectNear(sample, darkFill, 2);
    }
}

// A process id that existed and has been reaped.
qint64 goneProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    EXPECT_TRUE(process.waitForStarted());
    // Read while QProcess still knows the child, since processId() gives 0 once it has finished,
    // and 0 stands for no parent. waitForFinished then reaps the child; an unreaped one would
    // still count as existing.
    const qint64 pid = process.processId();
    EXPECT_TRUE(process.waitForFinished());
    return pid;
}

TEST(SplashParentTest, ParentIsAliveUntilItsProcessIsGone)
{
    // Ids of zero and below mean that there is no parent to watch, which counts as alive. The last
    // id does not fit in 32 bits: cut down to them, 1 << 40 becomes 0 and would wrongly read as no
    // parent.
    const struct {
        const char* name;
        qint64 pid;
        bool alive;
    } cases[] = {
        {"no parent", 0, true},
        {"negative id", -4, true},
        {"this process", static_cast<qint64>(::getpid()), true},
        {"init, perhaps not ours to signal", 1, true},
        {"reaped process", goneProcessId(), false},
        {"id beyond any process", qint64{1} << 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parentProcessAlive(c.pid), c.alive);
    }
}

TEST_F(SplashTest, ChildQuitsOnReadinessParentDeathOrTimeOut)
{
    // The limits build on each other: a child that should quit early must do so within 10 s, the
    // stuck timer steps in at 15 s, and the long time-out lies beyond both at 20 s. So an early
    // quit cannot be the time-out in disguise.
    constexpr int kLongTimeOutMs = 20000;
    constexpr int kShortTimeOutMs = 300;
    struct Case {
        const char* name;
        bool readyAppears;
        qint64 parentPid;
        int timeOutMs;
        bool expectTimeOut;
    };
    const Case cases[] = {
        {"ready file appears", true, static_cast<qint64>(::getpid()), kLongTimeOutMs, false},
        {"ready file without a parent id", true, 0, kLongTimeOutMs, false},
        {"parent gone", false, goneProcessId(), kLongTimeOutMs, false},
        {"time-out with the parent alive", false, static_cast<qint64>(::getpid()), kShortTimeOutMs, true},
        {"time-out without a parent id", false, 0, kShortTimeOutMs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString readyFile = dir.filePath(QStringLiteral("veltrane-splash.ready"));
        SplashChildOptions options;
        options.framesFolder = dir.filePath(QStringLiteral("no_frames"));
        options.closeAfterMs = c.timeOutMs;
        options.watchIntervalMs = 10;

        QTimer ready;
        ready.setSingleShot(true);
        // Fires inside the event loop of runSplashChild, so the file appears while the child is
        // already watching.
        QObject::connect(&ready, &QTimer::timeout, [&] {
            QFile file(readyFile);
            if (file.open(QIODevice::WriteOnly))
                file.write("1");
        });
        if (c.readyAppears)
            ready.start(100);
        QTimer stuck; // ends a child that never quits, so the test fails instead of hanging
        stuck.setSingleShot(true);
        // Exit code 99 fails the check for 0 below. Both timers are local to the case, so neither
        // can fire into the next one.
        QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        stuck.start(15000);

        QElapsedTimer clock;
        clock.start();
        // Blocks until the child quits. Readiness, a dead parent and the time-out all return 0, so
        // the elapsed time has to tell them apart.
        const int result = runSplashChild(kVersion, readyFile, c.parentPid, options);
        const qint64 took = clock.elapsed();
        EXPECT_EQ(result, 0);
        if (c.expectTimeOut)
            EXPECT_GE(took, c.timeOutMs);
        else
            EXPECT_LT(took, 10000);
    }
}

TEST_F(SplashTest, SplashShotWritesTheWindowImageInsteadOfShowingIt)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("splash.png"));
    SplashChildOptions options = quietOptions(dir.filePath(QStringLiteral("no_frames")));
    {
        // The block ends this ScopedEnv before the second one sets the same variable.
        const ScopedEnv env(kSplashShotVariable, shot.toStdString());
        EXPECT_EQ(runSplashChild(kVersion, QString(), 0, options), 0);
    }
    const QImage image(shot);
    EXPECT_EQ(image.size(), QSize(720, 405));

    // The folder "absent" is not created, and saving an image does not create folders, so the
    // write fails.
    const ScopedEnv env(kSplashShotVariable, dir.filePath(QStringLiteral("absent/splash.png")).toStdString());
    EXPECT_EQ(runSplashChild(kVersion, QString(), 0, options), 1) << "an image that was not written is a failure";
}

} // namespace
} // namespace veltrane
