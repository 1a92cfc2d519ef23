#pragma once

// The weekly jobless claims card: initial claims with their weekly change, the 4-week
// average and continuing claims, and a chart of recent weeks.

#include "panels/economy/IndicatorCardFrame.h"

namespace veltrane {

struct JoblessClaimsFields {
    double initialValue = 0;
    double initialWowChange = 0;
    bool hasInitialValue = false;
    bool hasInitialWow = false;
    double ma4Value = 0;
    bool hasMa4Value = false;
    double continuingValue = 0;
    double continuingWowChange = 0;
    bool hasContinuingValue = false;
    bool hasContinuingWow = false;
    std::vector<double> spark;
};

class JoblessClaimsWindow : public IndicatorCardFrame {
    Q_OBJECT
public:
    explicit JoblessClaimsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const JoblessClaimsFields& fields() const { return fields_; }

protected:
    bool readCard(const QJsonObject& answer) override;
    IndicatorCardContent content() const override;

private:
    JoblessClaimsFields fields_;
};

} // namespace veltrane
