// The trade plan ticket: a trade written down before it is placed, with its R, dollar
// risk, expected R and score, committed to the settings group "plans" and marked taken
// or skipped. It places no orders.
#pragma once

#include "marketdata/InstrumentPriceBox.h"
#include "services/SettingsBehind.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace veltrane {

class TradePlanWindow : public QWidget {
    Q_OBJECT
public:
    explicit TradePlanWindow(QWidget* parent = nullptr);

    QLineEdit* symbolEdit() const { return symbol_; }
    QComboBox* setupBox() const { return setup_; }
    QDoubleSpinBox* entryBox() const { return entry_; }
    QDoubleSpinBox* stopBox() const { return stop_; }
    QDoubleSpinBox* targetBox() const { return target_; }
    QDoubleSpinBox* accountBox() const { return account_; }
    QSpinBox* qtyBox() const { return qty_; }
    QSpinBox* confidenceBox() const { return confidence_; }
    QTextEdit* notesEdit() const { return notes_; }
    QLabel* rLabel() const { return rLabel_; }
    QLabel* riskLabel() const { return riskLabel_; }
    QLabel* riskPctLabel() const { return riskPctLabel_; }
    QLabel* expectedLabel() const { return expectedLabel_; }
    QLabel* scoreLabel() const { return scoreLabel_; }
    QListWidget* planList() const { return list_; }

public slots:
    void onCommit();
    void onSelected(int row);
    void onMarkTaken();
    void onMarkSkipped();
    void recompute();

private:
    void buildUi();
    void reloadPlans();
    // The plan's keys, handed to the settings writer together.
    QList<SettingChange> planChanges(const QString& id, const QString& status) const;
    void markSelected(const char* status);

    QLineEdit* symbol_ = nullptr;
    QComboBox* setup_ = nullptr;
    InstrumentPriceBox* entry_ = nullptr;
    InstrumentPriceBox* stop_ = nullptr;
    InstrumentPriceBox* target_ = nullptr;
    QDoubleSpinBox* account_ = nullptr;
    QSpinBox* qty_ = nullptr;
    QSpinBox* confidence_ = nullptr;
    QTextEdit* notes_ = nullptr;
    QLabel* rLabel_ = nullptr;
    QLabel* riskLabel_ = nullptr;
    QLabel* riskPctLabel_ = nullptr;
    QLabel* expectedLabel_ = nullptr;
    QLabel* scoreLabel_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* commit_ = nullptr;
    QPushButton* taken_ = nullptr;
    QPushButton* skipped_ = nullptr;
};

// Reward-to-risk of a plan. Positive when the target lies beyond the entry away from
// the stop; a target on the stop's side gives a negative R, never a rosy one.
double tradePlanR(double entry, double stop, double target);

} // namespace veltrane
