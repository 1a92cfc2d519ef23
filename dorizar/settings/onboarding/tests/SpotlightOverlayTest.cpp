// The spotlight overlay as the window shows it: where the veil ends around the target, and
// that an empty target leaves the window untouched.
#include "settings/onboarding/SpotlightOverlay.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QApplication& spotlightApp()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dorizar_settings_onboarding_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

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

    QApplication& app = spotlightApp();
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

} // namespace
} // namespace veltrane
