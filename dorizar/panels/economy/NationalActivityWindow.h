#pragma once

// The national activity index card: the 3-month average against trend growth and the
// recession threshold, this month's value, the diffusion index and recent months.

#include "panels/economy/IndicatorCardFrame.h"

namespace veltrane {

struct NationalActivityFields {
    double ma3Value = 0;
    bool hasMa3Value = false;
    double cfnaiValue = 0;
    bool hasCfnaiValue = false;
    double diffusionValue = 0;
    bool hasDiffusionValue = false;
    QString regime;
    std::vector<double> spark;
};

class NationalActivityWindow : public IndicatorCardFrame {
    Q_OBJECT
public:
    explicit NationalActivityWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const NationalActivityFields& fields() const { return fields_; }

    // Below trend is red, up to the expansion line blue, beyond it the accent.
    static QColor activityTone(double value);

protected:
    bool readCard(const QJsonObject& answer) override;
    IndicatorCardContent content() const override;

private:
    NationalActivityFields fields_;
};

} // namespace veltrane
