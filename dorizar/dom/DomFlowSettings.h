// The iceberg and stop-run detection's numbers as the user keeps them under dom/flow/,
// and the dialog that edits them.
#pragma once

#include "dom/DomFlowDetector.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

namespace veltrane {

struct DomFlowSettings {
    // A stored value that does not read as its type falls back to the default; what is
    // read comes back sanitised.
    static DomFlowConfig read();
    static void write(const DomFlowConfig& config);
    // The dialog over the detector's numbers: an accepted one's are kept, written and start
    // the detector afresh. True when it was accepted.
    static bool edit(DomFlowDetector& detector, QWidget* parent);
};

// "Iceberg / stop-run detection" over the numbers in force. What an accepted dialog asks
// for: the form's numbers over those it was opened with (the form edits only some), or
// the defaults after Restore Defaults.
class DomFlowSettingsDialog : public QDialog {
    Q_OBJECT
public:
    DomFlowSettingsDialog(const DomFlowConfig& current, QWidget* parent);
    DomFlowConfig chosen() const;

private:
    DomFlowConfig current_;
    bool restore_ = false;
    QCheckBox* enabled_ = nullptr;
    QSpinBox* minRefills_ = nullptr;
    QDoubleSpinBox* consumed_ = nullptr;
    QSpinBox* window_ = nullptr;
    QDoubleSpinBox* minShow_ = nullptr;
    QSpinBox* srLevels_ = nullptr;
    QSpinBox* srWindow_ = nullptr;
    QSpinBox* srPulled_ = nullptr;
};

} // namespace veltrane
