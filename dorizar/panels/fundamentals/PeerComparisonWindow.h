// The Peer Comparison panel as the shell docks it; what it shows comes with the company
// fundamentals panels. It follows its link group, so it keeps the symbols the group hands it.
#pragma once

#include "ui/PendingPanel.h"

#include <QStringList>

namespace veltrane {

class PeerComparisonWindow : public PendingEngineSymbolPanel {
    Q_OBJECT
public:
    explicit PeerComparisonWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr)
        : PendingEngineSymbolPanel(QStringLiteral("Peer Comparison"), engine, symbolBus, parent)
    {
    }

    QStringList linkedSymbols;

public slots:
    void setSymbol(const QString& symbol) { linkedSymbols.append(symbol); }
};

} // namespace veltrane
