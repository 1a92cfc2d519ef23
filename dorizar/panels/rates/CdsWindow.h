// A tape of recent credit-default-swap trades from the DTCC swap data repository: time,
// reference, notional (flagged when capped) and the action.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kCdsPath[] = "/api/panels/cds";

struct CdsTrade {
    QString time;
    QString reference;
    QString product;
    QString action;
    double notional = 0;
    bool capped = false;
};

class CdsWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 1800000;

    explicit CdsWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<CdsTrade>& trades() const { return trades_; }
    const QString& date() const { return date_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    QString date_;
    std::vector<CdsTrade> trades_;
};

} // namespace veltrane
