// The economic calendar as the shell reaches it: its table model. Fetching, the time
// filter and the empty-view line come with the overview panels.
#pragma once

#include "panels/framework/EconCalendarModel.h"

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {

class SymbolBus;

class EconCalendarWindow : public QWidget {
    Q_OBJECT
public:
    explicit EconCalendarWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), symbolBus_(symbolBus), model_(this)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Calendar"), this));
    }

    EconCalendarModel* model() { return &model_; }

private:
    SymbolBus* symbolBus_ = nullptr;
    EconCalendarModel model_;
};

} // namespace veltrane
