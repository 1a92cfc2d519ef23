// The risk-parity calculator as the shell docks it: the basket the trader types and a
// recompute that runs on each change and on the shell's tick while the panel is shown.
// The allocation maths comes with the quant tools; until then the panel says so.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QStringList>

class QLineEdit;
class QSpinBox;

namespace veltrane {

class EngineHandle;

class RiskParityWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kDefaultLookbackDays = 60;

    explicit RiskParityWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }

    // The basket and look-back inputs; call once.
    void buildUi();
    // Reads the inputs again; the weights follow once the maths exists.
    void recompute();

    // Upper-cased, trimmed, duplicates and blanks dropped, in typed order.
    const QStringList& basket() const { return basket_; }
    int lookbackDays() const { return lookbackDays_; }
    int recomputeCount() const { return recomputeCount_; }
    QString pendingText() const;

    QLineEdit* basketEdit() const { return basketEdit_; }
    QSpinBox* lookbackBox() const { return lookbackBox_; }

    // "SPY, tlt ,,GLD spy" -> SPY, TLT, GLD.
    static QStringList parseBasket(const QString& text);

public slots:
    void onInputsChanged();
    // Recomputes and repaints, only while the panel is visible.
    void onTick();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    EngineHandle* engine_;
    QLineEdit* basketEdit_ = nullptr;
    QSpinBox* lookbackBox_ = nullptr;
    QStringList basket_;
    int lookbackDays_ = kDefaultLookbackDays;
    int recomputeCount_ = 0;
};

} // namespace veltrane
