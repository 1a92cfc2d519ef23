// The spotlight overlay as the window shows it: where the veil ends around the target, and
// that an empty target leaves the window untouched.
#include "settings/onboarding/SpotlightOverlay.h"

#include "OnboardingTestSupport.h"

#include <QImage>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A white window with the overlay on it, rendered whole.
struct SpotlightWindow {
    SpotlightWindow()
    {
        window.resize(200, 150);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.show();
    }
    QImage render() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QApplication& app = testing_support::onboardingTestApp();
    QWidget window;
    SpotlightOverlay* overlay = new SpotlightOverlay(&window);
};

bool spotlightVeiled(const QImage& image, QPoint at)
{
    const QColor c = image.pixelColor(at);
    // 8,4,14 at alpha 165 over white comes out near 95,93,99.
    return c.red() < 120 && c.green() < 120 && c.blue() < 120;
}

TEST(SpotlightOverlayTest, VeilStopsThreePixelsAroundTheTarget)
{
    SpotlightWindow w;
    const QRect target(50, 40, 60, 40); // spans x 50..110, y 40..80
    w.overlay->spotlight(target, 1000);
    ASSERT_EQ(w.overlay->geometry(), QRect(0, 0, 200, 150));
    const QImage image = w.render();

    struct Probe {
        QPoint at;
        bool veiled;
    };
    const Probe probes[] = {
        {{10, 10}, true},   // far from the target
        {{80, 60}, false},  // inside the target
        {{45, 60}, true},   // 5 px left of it: outside a 3 px hole and its ring
        {{114, 60}, true},  // 4 px right of it
        {{80, 35}, true},   // 5 px above it
        {{80, 84}, true},   // 4 px below it
        {{49, 60}, false},  // inside the hole, clear of the ring
        {{110, 60}, false},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(spotlightVeiled(image, probe.at), probe.veiled) << probe.at.x() << "," << probe.at.y();

    // The ring runs along the hole's edge, 3 px out from the target.
    const QColor ring = image.pixelColor(46, 60);
    EXPECT_GT(ring.red(), 150);
    EXPECT_LT(ring.green(), 150);
    EXPECT_GT(ring.blue(), 100);
}

TEST(SpotlightOverlayTest, EmptyTargetLeavesTheWindowUnveiled)
{
    SpotlightWindow w;
    w.overlay->spotlight(QRect(), 1000);
    ASSERT_TRUE(w.overlay->isVisible());
    const QImage image = w.render();
    for (const QPoint at : {QPoint(0, 0), QPoint(100, 75), QPoint(199, 149)})
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::white)) << at.x() << "," << at.y();
}

TEST(SpotlightOverlayTest, DurationOfZeroOrLessIsTheDefaultAndANewCallReplacesTheTarget)
{
    SpotlightWindow w;
    struct Case {
        int duration;
        int interval;
    };
    for (const Case c : {Case{0, 8000}, Case{-5, 8000}, Case{1500, 1500}}) {
        w.overlay->spotlight(QRect(10, 10, 20, 20), c.duration);
        EXPECT_TRUE(w.overlay->hideTimerActive());
        EXPECT_EQ(w.overlay->hideTimerIntervalMs(), c.interval) << c.duration;
    }
    w.overlay->spotlight(QRect(40, 40, 30, 30), 2000);
    EXPECT_EQ(w.overlay->target(), QRect(40, 40, 30, 30));
    w.overlay->dismiss();
    EXPECT_FALSE(w.overlay->isVisible());
    EXPECT_FALSE(w.overlay->hideTimerActive());
    EXPECT_EQ(w.overlay->target(), QRect(40, 40, 30, 30)) << "the target is kept";
}

TEST(SpotlightOverlayTest, ATargetAtTheEdgeIsCutOffThereAndClicksReachTheWidgetsBelow)
{
    SpotlightWindow w;
    auto* below = new QWidget(&w.window);
    below->setGeometry(0, 0, 60, 50);
    below->show();
    w.overlay->spotlight(QRect(0, 0, 60, 50), 1000);
    const QImage image = w.render();
    EXPECT_FALSE(spotlightVeiled(image, {1, 1})) << "the hole reaches the corner";
    EXPECT_TRUE(spotlightVeiled(image, {150, 120}));
    EXPECT_EQ(w.window.childAt(QPoint(20, 20)), below);
    EXPECT_EQ(w.window.childAt(QPoint(150, 120)), nullptr) << "the veil takes no clicks";
}

TEST(SpotlightOverlayTest, WithoutAParentItKeepsItsGeometryAndStillHides)
{
    testing_support::onboardingTestApp();
    SpotlightOverlay overlay;
    overlay.setGeometry(5, 5, 80, 60);
    overlay.spotlight(QRect(10, 10, 20, 20), 1);
    EXPECT_EQ(overlay.geometry(), QRect(5, 5, 80, 60));
    EXPECT_TRUE(QTest::qWaitFor([&overlay] { return !overlay.isVisible(); }));
}

} // namespace
} // namespace veltrane
