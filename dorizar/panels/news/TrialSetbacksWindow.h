// Clinical trials recently terminated or suspended, polled every six hours whether shown or
// not: the number halted, how many are mid or late phase, and the recent setbacks.
#pragma once

#include "panels/news/DenseTapePanel.h"

#include <QString>

#include <vector>

namespace veltrane {

struct TrialSetbackRow {
    QString date;
    QString phase;
    QString status;
    QString sponsor;
    QString title;
};

// "P2", "P3" or "P4" anywhere in the phase text.
bool isMidLatePhase(const QString& phase);
// The date whole when shorter than ten characters, else its last five.
QString trialDateText(const QString& date);

class TrialSetbacksWindow : public DenseTapePanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 21600000;
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 290;

    explicit TrialSetbacksWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<TrialSetbackRow>& rows() const { return rows_; }
    int haltedCount() const { return haltedCount_; }
    int midLateCount() const { return midLateCount_; }

protected:
    bool readAnswer(const QJsonObject& answer) override;
    TapeHeadline headline() const override;
    int rowCount() const override { return int(rows_.size()); }
    void paintRow(QPainter& painter, int index, int top, int contentWidth) const override;
    TapeFooter footer() const override;

private:
    std::vector<TrialSetbackRow> rows_;
    int haltedCount_ = 0;
    int midLateCount_ = 0;
};

} // namespace veltrane
