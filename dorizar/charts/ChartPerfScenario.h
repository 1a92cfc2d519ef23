// The pieces of the scripted performance scenario that need no chart of their own: the
// synthetic input it sends a widget, and the check that the cached chrome draws the same
// whether it is blitted whole or clipped.
#pragma once

#include <QEvent>
#include <QImage>
#include <QPointF>

#include <cstdint>
#include <functional>

class QWidget;

namespace veltrane {

class ChartPerfReport;

class ChartPerfScenario {
public:
    // Sent at once, as the trader's would arrive: the pointer's global place from the
    // widget's, the primary pointing device.
    static void sendMouse(QWidget& target, QEvent::Type type, QPointF at, Qt::MouseButton button,
                          Qt::MouseButtons buttons);
    static void sendWheel(QWidget& target, QPointF at, int delta, Qt::KeyboardModifiers modifiers);
    static void sendEscape(QWidget& target);

    // What the chrome check asks of the chart it runs on.
    struct ChromeProbe {
        // Forgets the chrome's cached image, so the next frame makes it anew.
        std::function<void()> dropCache;
        // Lets the chart paint its next frames.
        std::function<void()> refresh;
        // The chrome blits its whole cached image while set.
        std::function<void(bool)> setWholeBlit;
        // Frames that drew the chrome from its cache so far.
        std::function<uint64_t()> cacheHits;
        std::function<QImage()> grab;
    };
    // Up to two tries: the whole blit and the clipped one draw the same picture, both from
    // the cache. Writes one line to the report; a file report gets the two pictures saved
    // beside it when they differ. Leaves the clipped blit on.
    static bool checkChrome(const ChromeProbe& probe, const ChartPerfReport& report);
};

} // namespace veltrane
