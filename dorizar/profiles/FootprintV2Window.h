// The footprint window as the shell reaches it: its symbol and the dealer-gamma levels
// the shell hands it, with the switch that shows them.
#pragma once

#include "marketdata/DorizarGexLevel.h"
#include "profiles/ProfileSymbolWindow.h"

#include <QList>

namespace veltrane {

class FootprintV2Window : public ProfileSymbolWindow {
    Q_OBJECT
public:
    explicit FootprintV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : ProfileSymbolWindow(QStringLiteral("Footprint"), engine, parent)
    {
    }

    // Set directly by the shell, which repaints after.
    QList<DorizarGexLevel> levelMarkers;
    bool showLevels = true;
};

} // namespace veltrane
