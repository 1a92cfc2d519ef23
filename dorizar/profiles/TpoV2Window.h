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

    const QString& timeframe() const { return timeframe_; }
    // The profile is rebuilt per timeframe; the build itself comes with the TPO panel.
    void rebuildWorkspace() { ++rebuilds_; }
    int rebuildCount() const { return rebuilds_; }

public slots:
    // An empty or unchanged timeframe changes nothing.
    void setTimeframe(const QString& timeframe)
    {
        if (timeframe.isEmpty() || timeframe == timeframe_)
            return;
        timeframe_ = timeframe;
        rebuildWorkspace();
        update();
    }

private:
    QString timeframe_;
    int rebuilds_ = 0;
};

} // namespace veltrane
