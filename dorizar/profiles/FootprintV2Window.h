// The footprint window as the shell reaches it.
#pragma once

#include "profiles/ProfileSymbolWindow.h"

namespace veltrane {

class FootprintV2Window : public ProfileSymbolWindow {
    Q_OBJECT
public:
    explicit FootprintV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : ProfileSymbolWindow(QStringLiteral("Footprint"), engine, parent)
    {
    }
};

} // namespace veltrane
