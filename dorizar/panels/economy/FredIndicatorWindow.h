#pragma once

// The single-series indicator panel as the catalog builds it: it keeps what it was made
// for (engine, backend path, heading). Fetching and painting the series come later.

#include "ui/PendingPanel.h"

#include <QString>

namespace veltrane {

class EngineHandle;

class FredIndicatorWindow : public PendingPanel {
    Q_OBJECT
public:
    FredIndicatorWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle,
                        QWidget* parent = nullptr)
        : PendingPanel(bigTitle, parent), engine_(engine), endpoint_(endpoint), bigTitle_(bigTitle)
    {
    }

    EngineHandle* engine() const { return engine_; }
    const QString& endpoint() const { return endpoint_; }
    const QString& bigTitle() const { return bigTitle_; }

private:
    EngineHandle* engine_;
    QString endpoint_;
    QString bigTitle_;
};

} // namespace veltrane
