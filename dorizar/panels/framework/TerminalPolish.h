#pragma once

// The application-wide polish of item views (row metrics, copy as tab-separated text).
// Installed once at start-up; the filter lets every event through until the panel
// framework gives it work.

#include <QObject>

namespace veltrane {

class TerminalPolishFilter : public QObject {
public:
    explicit TerminalPolishFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return QObject::eventFilter(watched, event); }
};

inline void installTerminalPolish(QObject* app)
{
    if (!app)
        return;
    app->installEventFilter(new TerminalPolishFilter(app));
}

} // namespace veltrane
