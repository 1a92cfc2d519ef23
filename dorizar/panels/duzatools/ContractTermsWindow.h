// The contract terms panel ("Contract Specs": tick size, multiplier, sessions) as the
// shell reaches it: it keeps every symbol it is handed, in order, until it shows the
// terms of the last one.
#pragma once

#include "ui/PendingPanel.h"

#include <QString>
#include <QStringList>

namespace veltrane {

class ContractSpecsWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit ContractSpecsWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Contract Specs"), parent) {}

    QString symbol;
    QStringList symbolsSet;

public slots:
    void setSymbol(const QString& newSymbol)
    {
        symbol = newSymbol;
        symbolsSet.append(newSymbol);
    }
};

} // namespace veltrane
