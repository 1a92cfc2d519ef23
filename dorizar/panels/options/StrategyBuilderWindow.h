// The options strategy builder as the shell reaches it: one signal per leg of a
// submitted combo, one after every chain build, and the live chain mid of a working leg.
// The builder's table and chain come with the options panels.
#pragma once

#include "ui/PendingPanel.h"

#include <QHash>
#include <QString>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class StrategyBuilderWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit StrategyBuilderWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                                   QWidget* parent = nullptr)
        : PendingPanel(QStringLiteral("Strategy Builder"), parent), engine_(engine), symbolBus_(symbolBus)
    {
    }

    // The mid of a working leg from the current, fresh chain; 0 when there is none.
    double liveChainMid(const QString& symbol) const { return chainMids.value(symbol, 0.0); }

    // The working legs' fresh mids as the chain build leaves them.
    QHash<QString, double> chainMids;

signals:
    void legSubmitted(const QString& symbol, const QString& side, int qty, double price, const QString& orderType,
                      const QString& tif, double tpPrice, double slPrice);
    void chainMidsRefreshed();

private:
    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
};

} // namespace veltrane
