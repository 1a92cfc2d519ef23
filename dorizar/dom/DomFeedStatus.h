// What a ladder without a book says about its feed: two centred lines, why there is no
// ladder yet and what happens next.
#pragma once

#include <QString>

#include <utility>

class QPainter;

namespace veltrane {

class DomFeedStatus {
public:
    // The shell's word on the market feed; any other is no feed.
    enum State : int { Connected = 0, Reconnecting = 1, SessionExpired = 2, None = 3 };

    // The headline and the line under it, in the language shown.
    static std::pair<QString, QString> lines(int state);
    // Both lines centred on a frame of `width` by `height`.
    static void paint(QPainter& painter, int state, double width, double height);
};

} // namespace veltrane
