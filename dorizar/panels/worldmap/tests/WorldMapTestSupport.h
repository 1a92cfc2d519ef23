// What the world map tests share: one widget application, a home of their own (the
// window reads and writes settings), no network, and a frame rendered on the raster path.
#pragma once

#include "panels/worldmap/WorldMapWindow.h"
#include "ui/UiPalette.h"

#include "IsolatedHomeFixture.h"
#include "LogTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace veltrane::worldmap_test {

inline QApplication* worldMapTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_worldmap_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

class WorldMapTest : public testing_support::IsolatedHomeFixture {
protected:
    void SetUp() override
    {
        worldMapTestApp();
        IsolatedHomeFixture::SetUp();
        awaitSharedGeometry();
    }

    // The process's outlines read, so every map a test builds has them from the start.
    static void awaitSharedGeometry()
    {
        WorldGeometryStore& store = WorldGeometryStore::shared();
        if (store.geometry())
            return;
        store.whenReady(QCoreApplication::instance(), [](const std::shared_ptr<const WorldGeometrySet>&) {});
        ASSERT_TRUE(QTest::qWaitFor([&store] { return store.geometry() != nullptr; }, 20000));
    }
    void TearDown() override
    {
        setThemeMode(0);
        IsolatedHomeFixture::TearDown();
    }

    std::unique_ptr<WorldMapWindow> makeMap(int width = 800, int height = 600)
    {
        auto map = std::make_unique<WorldMapWindow>(nullptr, nullptr);
        resizeMap(*map, width, height);
        return map;
    }

    // Delivers the resize at once, as a shown window gets it.
    static void resizeMap(WorldMapWindow& map, int width, int height)
    {
        QResizeEvent event(QSize(width, height), QSize(map.viewWidth, map.viewHeight));
        QCoreApplication::sendEvent(&map, &event);
    }

    // The frame once the flat map and the kept layers of its view are drawn: a moved view
    // first shows the kept images, while the pool draws the view itself.
    static QImage renderFrame(WorldMapWindow& map)
    {
        QImage image = renderOnce(map);
        const auto pending = [&map] { return map.flatBaseDrawPending() || map.layerDrawPending(); };
        if (!pending())
            return image;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pending(); }, 10000));
        return renderOnce(map);
    }

    static QImage renderOnce(WorldMapWindow& map)
    {
        QImage image(std::max(1, map.viewWidth), std::max(1, map.viewHeight), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        map.renderScene(painter);
        return image;
    }

    // Every panel over the map off, so the layer under test decides a pixel.
    static void quietPanels(WorldMapWindow& map)
    {
        map.showDayNight = false;
        map.showNewsPins = false;
        map.showIndexBoard = false;
        map.showQuoteRibbon = false;
        map.showMacroBrief = false;
        map.showSignals = false;
        map.showSessions = false;
        map.showAlerts = false;
    }

    testing_support::ScopedEnv noNet_{"VELTRANE_SHOT_NO_NET", "1"};
};

inline int contourCount(const QPainterPath& path)
{
    int count = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        count += path.elementAt(i).isMoveTo() ? 1 : 0;
    return count;
}

} // namespace veltrane::worldmap_test
