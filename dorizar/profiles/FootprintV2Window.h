// The footprint window as the shell reaches it: its symbol and the dealer-gamma levels
// the shell hands it, with the switch that shows them.
#pragma once

#include "marketdata/DorizarGexLevel.h"
#include "profiles/ProfileSymbolWindow.h"

#include <QList>
#include <QSettings>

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

    bool numbersOnly() const { return numbersOnly_; }
    void setNumbersOnly(bool on)
    {
        numbersOnly_ = on;
        QSettings().setValue(QStringLiteral("footprint/numbersOnly"), on);
        update();
    }

private:
    bool numbersOnly_ = false;
};

} // namespace veltrane
