#pragma once

// The housing dashboard: mortgage rates and spreads, home-price indexes and supply, each as
// label, value and change with a bar against the section's largest change.

#include "panels/economy/LiveDashboardFrame.h"

#include <vector>

namespace veltrane {

struct HousingMetric {
    QString label;
    QString value;
    QString change;
    QString dir;
    double changeNum = 0;
    bool hasChangeNum = false;
};

class HousingWindow : public LiveDashboardFrame {
    Q_OBJECT
public:
    static constexpr int kClockIntervalMs = 1000;
    static constexpr int kTicksPerRefresh = 3600;

    explicit HousingWindow(EngineHandle* context, QWidget* parent = nullptr);
    ~HousingWindow() override;

    const std::vector<HousingMetric>& rows() const { return rows_; }
    const QString& asOfText() const { return asOfText_; }
    qint64 asOfMs() const { return asOfMs_; }
    int clockTicks() const { return clockTicks_; }
    const QTimer* clockTimer() const { return clockTimer_; }

    // 0 financing, 1 home prices, 2 supply.
    static int housingSectionOf(const QString& label);
    // The number the change text starts with, sign included; false when it starts with none.
    static bool leadingNumber(const QString& text, double* number);

protected:
    int readRows(const QJsonObject& answer, std::int64_t nowMs) override;
    bool holdsRows() const override { return !rows_.empty(); }
    dense::ColoredText headerStatus(std::int64_t nowMs) const override;
    void paintBody(QPainter& painter, int top, std::int64_t nowMs) override;
    LiveDashboardFooter footer() const override;

private:
    void onClockTick();

    QTimer* clockTimer_ = nullptr;
    std::vector<HousingMetric> rows_;
    QString asOfText_;
    qint64 asOfMs_ = 0;
    int clockTicks_ = 0;
    QHash<QString, QString> lastValue_;
};

} // namespace veltrane
