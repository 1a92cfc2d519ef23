// The market-profile (TPO) window as the shell reaches it.
#pragma once

#include "profiles/ProfileSymbolWindow.h"

namespace veltrane {

class TpoV2Window : public ProfileSymbolWindow {
    Q_OBJECT
public:
    explicit TpoV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : ProfileSymbolWindow(QStringLiteral("TPO"), engine, parent)
    {
    }
};

} // namespace veltrane
