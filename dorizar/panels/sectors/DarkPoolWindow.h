// Off-exchange volume by venue as the shell docks it: it follows its link group's symbol.
// The venue table comes with the positioning panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class DarkPoolWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit DarkPoolWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Dark Pool Venues"), engine, symbolBus, parent)
    {
    }

    // The symbol the venues are shown for; empty until one is given.
    const QString& symbol() const { return symbol_; }

public slots:
    void setSymbol(const QString& symbol) { symbol_ = symbol; }

private:
    QString symbol_;
};

} // namespace veltrane
