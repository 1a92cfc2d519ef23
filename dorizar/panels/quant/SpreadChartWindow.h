// The ratio spread chart as the shell builds it in place: a plain widget holding the
// engine handle, whose controls `buildUi` makes and whose statistics `onInputsChanged`
// recomputes. The inputs, statistics and curve come with the quant panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class EngineHandle;

class SpreadChartWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit SpreadChartWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Spread Chart"), parent) {}

    EngineHandle* engine = nullptr;

    void buildUi() { ++uiBuilds; }
    int uiBuilds = 0;
    // How often the statistics were recomputed.
    int recomputes = 0;

public slots:
    void onInputsChanged() { ++recomputes; }
};

} // namespace veltrane
