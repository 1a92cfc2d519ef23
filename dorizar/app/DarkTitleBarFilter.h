#pragma once

// Dark title bars for top-level windows. The window manager draws Linux title bars in
// its own theme, so there is nothing to set here; the filter stays so that every window
// passes the same start-up path on every platform.

#include <QObject>

namespace veltrane {

class DarkTitleBarFilter : public QObject {
public:
    explicit DarkTitleBarFilter(QObject* parent) : QObject(parent) {}

    // Never consumes an event.
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

} // namespace veltrane
