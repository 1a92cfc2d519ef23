// Gamma by expiry as the shell docks it: each expiry's walls and flip for one market.
// It keeps the market it shows; the fetch and the table come with the gamma panels.
#pragma once

#include "ui/PendingPanel.h"

namespace veltrane {

class GexExpiriesWindow : public PendingPanel {
    Q_OBJECT
public:
    explicit GexExpiriesWindow(QWidget* parent = nullptr) : PendingPanel(QStringLiteral("Gamma by Expiry"), parent) {}

    const QString& symbol() const { return symbol_; }
    // How often a new market was taken (each one refetches).
    int refetches() const { return refetches_; }

public slots:
    void setSymbol(const QString& symbol)
    {
        const QString clean = symbol.trimmed().toUpper();
        if (clean.isEmpty() || clean == symbol_)
            return;
        symbol_ = clean;
        ++refetches_;
    }

private:
    QString symbol_ = QStringLiteral("SPY");
    int refetches_ = 0;
};

} // namespace veltrane
