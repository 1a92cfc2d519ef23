#pragma once

// The largest contract-awards tape as the catalog builds it: it keeps what it was made
// for (engine, backend path, heading) at its minimum size. The fetch and the rows come
// later.

#include "ui/PendingPanel.h"

#include <QString>

namespace veltrane {

class EngineHandle;

class AwardTapeWindow : public PendingPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 380;
    static constexpr int kMinimumHeight = 290;

    AwardTapeWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle, QWidget* parent = nullptr)
        : PendingPanel(bigTitle, parent), engine_(engine), endpoint_(endpoint), bigTitle_(bigTitle)
    {
        setMinimumSize(kMinimumWidth, kMinimumHeight);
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
