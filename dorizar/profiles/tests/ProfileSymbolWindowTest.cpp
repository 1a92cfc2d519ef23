// The events both profile windows take through their shared frame: the wheel zooms the
// window's own view, a double click resets it, G shows or hides the levels, and each
// window's own key reaches it, while keys of the other window leave it alone.
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"

#include "ProfilesTestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

class ProfileSymbolWindowEvents : public testing_support::ProfileFixture {
protected:
    static void press(QWidget& window, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }

    static void wheel(QWidget& window, int delta)
    {
        QWheelEvent event(QPointF(100, 200), window.mapToGlobal(QPointF(100, 200)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
    }

    static void doubleClick(QWidget& window)
    {
        const QPointF at(100, 200);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, window.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
};

TEST_F(ProfileSymbolWindowEvents, EachWindowZoomsResetsAndTakesItsOwnKeys)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ProfileSymbolWindow>()> make;
        std::function<double(const ProfileSymbolWindow&)> view;  // the figure the wheel changes
        int ownKey;
        int otherKey;  // the other window's own key
        std::function<int(const ProfileSymbolWindow&)> keyed;  // what its own key changes
    };
    const Case cases[] = {
        {"footprint", [] { return std::make_unique<FootprintV2Window>(); },
         [](const ProfileSymbolWindow& w) { return double(static_cast<const FootprintV2Window&>(w).visibleBars()); },
         Qt::Key_N, Qt::Key_R,
         [](const ProfileSymbolWindow& w) { return int(static_cast<const FootprintV2Window&>(w).numbersOnly()); }},
        {"tpo", [] { return std::make_unique<TpoV2Window>(); },
         [](const ProfileSymbolWindow& w) { return double(static_cast<const TpoV2Window&>(w).zoom()); }, Qt::Key_R,
         Qt::Key_N, [](const ProfileSymbolWindow& w) { return static_cast<const TpoV2Window&>(w).renderMode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<ProfileSymbolWindow> window = c.make();
        window->resize(640, 420);
        const double initial = c.view(*window);
        wheel(*window, 120);
        EXPECT_NE(c.view(*window), initial);
        doubleClick(*window);
        EXPECT_EQ(c.view(*window), initial);

        const bool levels = window->showLevels;
        press(*window, Qt::Key_G);
        EXPECT_NE(window->showLevels, levels);

        const int keyed = c.keyed(*window);
        press(*window, c.otherKey);
        EXPECT_EQ(c.keyed(*window), keyed);
        press(*window, c.ownKey);
        EXPECT_NE(c.keyed(*window), keyed);
    }
}

} // namespace
} // namespace veltrane
