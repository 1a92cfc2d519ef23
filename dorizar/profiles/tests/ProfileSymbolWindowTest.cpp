// The events both profile windows take through their shared frame: the wheel zooms the
// window's own view, a double click resets it, G shows or hides the levels, and each
// window's own key reaches it, while keys of the other window leave it alone.
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"

#include "marketdata/InstrumentCatalogue.h"

#include "FootprintTestSupport.h"
#include "ProfilesTestSupport.h"
#include "TpoTestSupport.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A footprint or TPO window built on its instrument's kind's default tick builds its rows
// again on the tick of the record when the record comes, from the history it holds.
TEST_F(ProfileSymbolWindowEvents, ARecordThatComesAfterTheBuildRebuildsTheRowsOnItsTick)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ProfileSymbolWindow>()> make;
        QByteArray body;
        std::function<double(const ProfileSymbolWindow&)> builtTick;
    };
    const Case cases[] = {
        {"footprint", [] { return std::make_unique<FootprintV2Window>(); }, testing_support::profileHistoryBody(3),
         [](const ProfileSymbolWindow& w) {
             const auto& built = static_cast<const FootprintV2Window&>(w).workspace();
             return built && built->result() ? built->result()->tick_size : 0.0;
         }},
        {"tpo", [] { return std::make_unique<TpoV2Window>(); }, testing_support::tpoHistoryBody(2),
         [](const ProfileSymbolWindow& w) {
             // A TPO row merges ticks: its height over the ticks it merges.
             const TpoV2Workspace* built = static_cast<const TpoV2Window&>(w).workspace();
             if (!built || built->sessions().empty())
                 return 0.0;
             return built->sessions().back().session->tick_size / std::max<uint32_t>(built->result()->aggregation, 1);
         }},
    };
    const QString perp = QStringLiteral("SOL-PERP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentCatalogue::instance().forget();
        const std::unique_ptr<ProfileSymbolWindow> window = c.make();
        window->setPollingEnabled(false);
        window->resize(900, 600);
        window->setSymbol(perp);
        storeHistory(perp, c.body);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.builtTick(*window) > 0; }));
        ASSERT_NEAR(c.builtTick(*window), 0.01, 1e-12) << "its kind's default before the record";

        InstrumentCatalogue::instance().noteMasterRecord(perp, 0.05);
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(c.builtTick(*window) - 0.05) < 1e-12; }))
            << "built on " << c.builtTick(*window);
    }
    InstrumentCatalogue::instance().forget();
}

} // namespace
} // namespace veltrane
