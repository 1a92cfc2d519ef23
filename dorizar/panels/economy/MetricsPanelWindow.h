#pragma once

// One generic list of macro indicators from one backend path: label, latest reading and
// change against the prior one, with an alert level per reading. The shell makes one per
// list (energy inventories, recession watch, money market funds, federal debt cost).

#include "panels/economy/LiveDashboardFrame.h"

#include <vector>

namespace veltrane {

struct MetricRow {
    QString label;
    QString value;
    QString change;
    QString dir;
    QString level;
};

class MetricsPanelWindow : public LiveDashboardFrame {
    Q_OBJECT
public:
    MetricsPanelWindow(EngineHandle* context, const QString& path, const QString& title, int refreshIntervalMs,
                       QWidget* parent = nullptr);
    ~MetricsPanelWindow() override;

    const QString& title() const { return title_; }
    const QString& sourceText() const { return sourceText_; }
    const QString& asOfText() const { return asOfText_; }
    const std::vector<MetricRow>& rows() const { return rows_; }
    qint64 lastOkMs() const { return lastOkMs_; }
    const QString& lastError() const { return lastError_; }

protected:
    int readRows(const QJsonObject& answer, std::int64_t nowMs) override;
    void noteFailure(const QString& reason) override { lastError_ = reason; }
    bool holdsRows() const override { return !rows_.empty(); }
    dense::ColoredText headerStatus(std::int64_t nowMs) const override;
    void paintBody(QPainter& painter, int top, std::int64_t nowMs) override;
    LiveDashboardFooter footer() const override;
    QString headerTitle() const override { return title_; }

private:
    QString title_;
    QString sourceText_;
    QString asOfText_;
    std::vector<MetricRow> rows_;
    QHash<QString, QString> lastValue_;
    qint64 lastOkMs_ = 0;
    QString lastError_;
};

} // namespace veltrane
