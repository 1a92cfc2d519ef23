#pragma once

// The application-wide polish of item views (row metrics, copy as tab-separated text).
// Installed once at start-up; the filter lets every event through until the panel
// framework gives it work.

#include <QAbstractItemView>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace veltrane {

// The table or tree that last took the keyboard focus anywhere in the application; null
// once that view is gone. Kept by the filter below.
inline QPointer<QAbstractItemView>& lastFocusedItemViewSlot()
{
    static QPointer<QAbstractItemView> view;
    return view;
}

inline QAbstractItemView* lastFocusedItemView()
{
    return lastFocusedItemViewSlot().data();
}

class TerminalPolishFilter : public QObject {
public:
    explicit TerminalPolishFilter(QObject* parent) : QObject(parent) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            if (auto* view = qobject_cast<QAbstractItemView*>(watched))
                lastFocusedItemViewSlot() = view;
        }
        return QObject::eventFilter(watched, event);
    }
};

inline void installTerminalPolish(QObject* app)
{
    if (!app)
        return;
    app->installEventFilter(new TerminalPolishFilter(app));
}

} // namespace veltrane
