#include "shell/DockPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kFloatMaxWidth = 1000;
constexpr int kFloatMaxHeight = 640;
constexpr int kFloatMargin = 80;
constexpr int kCascadeStart = 60;
constexpr int kCascadeStep = 34;
constexpr int kCascadePositions = 6;
constexpr double kPoppedShare = 0.7;

void showOnTop(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

ScreenAreas connectedScreenAreas()
{
    ScreenAreas areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    areas.available.reserve(screens.size());
    for (const QScreen* screen : screens)
        areas.available.append(screen->availableGeometry());
    areas.primary = std::max(int(screens.indexOf(QGuiApplication::primaryScreen())), 0);
    return areas;
}

QRect restoredGeometryInside(const QRect& geometry, const ScreenAreas& screens)
{
    if (screens.available.isEmpty() || !geometry.isValid())
        return geometry;
    QRect area = screens.available.value(screens.primary, screens.available.first());
    qint64 mostShared = 0;
    for (const QRect& candidate : screens.available) {
        const QRect shared = candidate.intersected(geometry);
        const qint64 size = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (size > mostShared) {
            mostShared = size;
            area = candidate;
        }
    }
    QRect inside(geometry.topLeft(), geometry.size().boundedTo(area.size()));
    inside.moveLeft(std::clamp(inside.left(), area.left(), area.right() - inside.width() + 1));
    inside.moveTop(std::clamp(inside.top(), area.top(), area.bottom() - inside.height() + 1));
    return inside;
}

void keepRestoredWindowInside(QWidget& window)
{
    if (window.isMaximized() || window.isFullScreen())
        return;
    const QRect inside = restoredGeometryInside(window.geometry(), connectedScreenAreas());
    if (inside != window.geometry())
        window.setGeometry(inside);
}

QRect screenAreaOrPrimary(const ScreenAreas& screens, int screenIndex)
{
    if (screenIndex >= 0 && screenIndex < screens.available.size())
        return screens.available[screenIndex];
    return screens.available.value(screens.primary);
}

QRect screenAvailableGeometry(int screenIndex)
{
    return screenAreaOrPrimary(connectedScreenAreas(), screenIndex);
}

int screenIndexOf(const QWidget* widget)
{
    if (!widget)
        return 0;
    const int index = int(QGuiApplication::screens().indexOf(widget->screen()));
    return std::max(index, 0);
}

void placeOnScreenGrid(QWidget* window, int screenIndex, int column, int row, int columns, int rows)
{
    placeOnScreenGrid(window, screenAvailableGeometry(screenIndex), column, row, columns, rows);
}

void placeOnScreenGrid(QWidget* window, const QRect& area, int column, int row, int columns, int rows)
{
    if (!window || columns < 1 || rows < 1)
        return;
    window->setGeometry(screenGridCell(area, column, row, columns, rows));
    showOnTop(window);
}

QRect cascadeFloatGeometry(const QRect& area, int cascadeIndex)
{
    const int width = std::min(area.width() - kFloatMargin, kFloatMaxWidth);
    const int height = std::min(area.height() - kFloatMargin, kFloatMaxHeight);
    const int offset = (cascadeIndex % kCascadePositions + kCascadePositions) % kCascadePositions * kCascadeStep;
    // The right and bottom edges win over the cascade on a small screen.
    const int x = std::max(area.left(), std::min(area.right() - width, area.left() + kCascadeStart + offset));
    const int y = std::max(area.top(), std::min(area.bottom() - height, area.top() + kCascadeStart + offset));
    return QRect(x, y, width, height);
}

QRect screenGridCell(const QRect& area, int column, int row, int columns, int rows)
{
    const int cellWidth = area.width() / columns;
    const int cellHeight = area.height() / rows;
    return QRect(area.left() + column * cellWidth, area.top() + row * cellHeight, cellWidth, cellHeight);
}

QRect poppedDockGeometry(const QRect& area)
{
    const int width = int(area.width() * kPoppedShare);
    const int height = int(area.height() * kPoppedShare);
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

QList<DetachedDockCell> detachedDockCells(int dockCount, int monitorCount)
{
    const int monitors = std::max(monitorCount, 1);
    QList<DetachedDockCell> cells;
    cells.reserve(std::max(dockCount, 0));
    for (int k = 0; k < dockCount; ++k) {
        const int monitor = k % monitors;
        // Monitor s holds docks s, s + m, s + 2m, ...
        const int onMonitor = (dockCount - monitor + monitors - 1) / monitors;
        const int columns = int(std::ceil(std::sqrt(double(onMonitor))));
        const int rows = int(std::ceil(double(onMonitor) / columns));
        const int j = k / monitors;
        cells.append({monitor, j % columns, j / columns, columns, rows});
    }
    return cells;
}

} // namespace veltrane
