// The order ticket as the shell reaches it: the quantity box the sizing tools fill,
// the bracket fields the attached route allows, the route flags the shell writes,
// the edge-line refresh timer and the ticket's own log.
#pragma once

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace veltrane {

class EngineHandle;

class OrderEntryWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxQuantity = 9999;
    static constexpr int kEdgeRefreshDelayMs = 400;

    // A bracket template as the template panel hands it over.
    struct BracketTemplate {
        QString name;
        int qty = 0;
        double entryOffsetPct = 0.0;
        double tpR = 0.0;
        double slR = 0.0;
    };

    explicit OrderEntryWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent),
          engine_(engine),
          quantityBox_(new QSpinBox(this)),
          takeProfitBox_(new QDoubleSpinBox(this)),
          stopLossBox_(new QDoubleSpinBox(this)),
          edgeTimer_(new QTimer(this))
    {
        quantityBox_->setRange(1, kMaxQuantity);
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Qty"), quantityBox_);
        form->addRow(QStringLiteral("TP"), takeProfitBox_);
        form->addRow(QStringLiteral("SL"), stopLossBox_);
        edgeTimer_->setSingleShot(true);
        edgeTimer_->setInterval(kEdgeRefreshDelayMs);
        connect(edgeTimer_, &QTimer::timeout, this, &OrderEntryWindow::refreshEdgeHint);
    }

    EngineHandle* engine() const { return engine_; }
    QSpinBox* quantityBox() const { return quantityBox_; }
    QTimer* edgeRefreshTimer() const { return edgeTimer_; }
    const QStringList& logLines() const { return log_; }

    // A quantity from a sizing tool, capped by the quantity box; 0 or less is noted, not applied.
    void applySizedQuantity(int qty, const QString& source)
    {
        if (qty <= 0) {
            log_.append(QStringLiteral("[SIZED] %1 sent 0 — not applied").arg(source));
            return;
        }
        const int applied = std::min(qty, quantityBox_->maximum());
        quantityBox_->setValue(applied);
        quantityBox_->setFocus();
        quantityBox_->selectAll();
        if (applied == qty)
            log_.append(QStringLiteral("[SIZED] qty -> %1 (%2)").arg(applied).arg(source));
        else
            log_.append(QStringLiteral("[SIZED] qty -> %1 (%2 sized %3; box caps at %4)")
                            .arg(applied)
                            .arg(source)
                            .arg(qty)
                            .arg(quantityBox_->maximum()));
    }

    // The take-profit and stop-loss fields follow whether the attached route can bracket.
    void setRoute(bool canBracket, const QString& reason)
    {
        for (QDoubleSpinBox* box : {takeProfitBox_, stopLossBox_}) {
            box->setEnabled(canBracket);
            box->setToolTip(reason);
        }
    }
    bool bracketFieldsEnabled() const { return takeProfitBox_->isEnabled() && stopLossBox_->isEnabled(); }

    // Written by the shell's route sync; the place button and hint are restyled on request.
    bool liveLocked = false;
    QString entryReason;
    void updatePlaceButton() { ++placeButtonUpdates_; }
    void updateRouteHint() { ++routeHintUpdates_; }
    int placeButtonUpdates() const { return placeButtonUpdates_; }
    int routeHintUpdates() const { return routeHintUpdates_; }

    // Edits restart the edge timer; everything else only starts it when idle.
    void scheduleEdgeRefresh()
    {
        if (!edgeTimer_->isActive())
            edgeTimer_->start();
    }
    void refreshEdgeHint() { ++edgeRefreshes_; }
    int edgeRefreshes() const { return edgeRefreshes_; }

    void applyBracketTemplate(const BracketTemplate& values) { bracketTemplate_ = values; }
    const std::optional<BracketTemplate>& bracketTemplate() const { return bracketTemplate_; }

signals:
    void orderSubmitted(const QString& symbol, const QString& side, int qty, double limitPrice, double stopPrice,
                        const QString& orderType, const QString& tif, double tpPrice, double slPrice);

private:
    EngineHandle* engine_ = nullptr;
    QSpinBox* quantityBox_ = nullptr;
    QDoubleSpinBox* takeProfitBox_ = nullptr;
    QDoubleSpinBox* stopLossBox_ = nullptr;
    QTimer* edgeTimer_ = nullptr;
    QStringList log_;
    std::optional<BracketTemplate> bracketTemplate_;
    int placeButtonUpdates_ = 0;
    int routeHintUpdates_ = 0;
    int edgeRefreshes_ = 0;
};

} // namespace veltrane
