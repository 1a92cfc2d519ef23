// The trailing-stop panel as the shell reaches it: the symbol it trails, the paper
// book's working orders and position it is fed, the armed state, the answers to
// its stop moves, and the requests it makes of the shell.
#pragma once

#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>

namespace veltrane {

class EngineHandle;

class TrailStopWindow : public QWidget {
    Q_OBJECT
public:
    struct ModifyResult {
        qint64 orderId = 0;
        bool ok = false;
        QString reason;
    };

    explicit TrailStopWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                             QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine), symbol_(symbolBus ? symbolBus->symbol() : QString())
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("TRAIL STOP"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

    EngineHandle* engine() const { return engine_; }
    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol.trimmed(); }

    // Whether book data of `symbol` concerns the trailed symbol.
    bool matchesSymbol(const QString& symbol) const { return symbolsMatch(symbol_, symbol); }

    // The paper book's resting orders of the trailed symbol; `ordersChanged` marks a new list.
    QList<PaperOrder> workingOrders;
    bool ordersChanged = false;

    // A new list of working orders: the trail rule runs over it and the panel repaints.
    void setWorkingOrders(const QString& symbol, const QList<PaperOrder>& orders)
    {
        ordersSymbol_ = symbol;
        workingOrders = orders;
        ordersChanged = true;
        reevaluate();
        refreshIfChanged();
    }
    const QString& ordersSymbol() const { return ordersSymbol_; }

    void setPosition(const QString& symbol, const PaperPosition& position)
    {
        positionSymbol_ = symbol;
        position_ = position;
    }
    const QString& positionSymbol() const { return positionSymbol_; }
    const PaperPosition& position() const { return position_; }

    // Re-runs the trail rule over the orders and position; counted until the rule is built.
    void reevaluate() { ++reevaluations_; }
    // Repaints when the orders changed since the last refresh.
    void refreshIfChanged()
    {
        if (!ordersChanged)
            return;
        ordersChanged = false;
        ++repaints_;
        update();
    }
    int reevaluations() const { return reevaluations_; }
    int repaints() const { return repaints_; }

    void setZorevavArmed(bool armed) { armed_ = armed; }
    bool zorevavArmed() const { return armed_; }

    // A lockout disarms the trail; lifting it re-arms nothing.
    void setRiskLockout(bool locked)
    {
        riskLocked_ = locked;
        if (locked)
            armed_ = false;
    }
    bool riskLocked() const { return riskLocked_; }

    void noteModifyResult(qint64 orderId, bool ok, const QString& reason)
    {
        lastModifyResult_ = ModifyResult{orderId, ok, reason};
        ++modifyResults_;
    }
    const ModifyResult& lastModifyResult() const { return lastModifyResult_; }
    int modifyResults() const { return modifyResults_; }

signals:
    void bookRefreshRequested(const QString& symbol);
    void modifyOrderRequested(qint64 orderId, double newPrice);

private:
    EngineHandle* engine_ = nullptr;
    QString symbol_;
    QString ordersSymbol_;
    QString positionSymbol_;
    PaperPosition position_;
    bool armed_ = false;
    bool riskLocked_ = false;
    int reevaluations_ = 0;
    int repaints_ = 0;
    ModifyResult lastModifyResult_;
    int modifyResults_ = 0;
};

} // namespace veltrane
