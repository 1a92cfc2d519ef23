// Clinical trials recently terminated or suspended, polled every six hours whether shown or
// not: the number halted, how many are mid or late phase, and the recent setbacks.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/news/DenseTape.h"

#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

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

class TrialSetbacksWindow : public PerfPanel {
    Q_OBJECT
public:
    PanelDataState dataState() const override { return state_.dataState(); }
    static constexpr int kRefetchIntervalMs = 21600000;
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 290;

    explicit TrialSetbacksWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~TrialSetbacksWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<TrialSetbackRow>& rows() const { return rows_; }
    int haltedCount() const { return haltedCount_; }
    int midLateCount() const { return midLateCount_; }
    const DenseTapeState& state() const { return state_; }
    const QString& statusText() const { return state_.status; }
    QTimer* refetchTimer() const { return refetchTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refetchTimer_ = nullptr;
    std::vector<TrialSetbackRow> rows_;
    int haltedCount_ = 0;
    int midLateCount_ = 0;
    DenseTapeState state_;
};

} // namespace veltrane
