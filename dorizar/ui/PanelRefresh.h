// The two ways a painted panel keeps itself current: on every change of a table model it
// reads, and on a repeating timer that acts only while the panel is visible.
#pragma once

#include <QAbstractItemModel>
#include <QTimer>
#include <QWidget>

namespace veltrane {

// `slot` runs on every cell, row and reset change of the model; nothing for a null model.
// The connections end with `context`.
template <class Slot>
void connectModelChanges(const QAbstractItemModel* model, const QObject* context, Slot slot)
{
    if (!model)
        return;
    QObject::connect(model, &QAbstractItemModel::dataChanged, context, slot);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, slot);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, slot);
    QObject::connect(model, &QAbstractItemModel::modelReset, context, slot);
}

// A started repeating timer owned by `widget` whose ticks run `fn` only while the widget
// is visible; a hidden widget does not follow the passage of time.
template <class Fn>
QTimer* startVisibleTimer(QWidget* widget, int intervalMs, Fn fn)
{
    auto* timer = new QTimer(widget);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, widget, [widget, fn] {
        if (widget->isVisible())
            fn();
    });
    timer->start();
    return timer;
}

} // namespace veltrane
