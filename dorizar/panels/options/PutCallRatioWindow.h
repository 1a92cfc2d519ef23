// Put/call ratios by underlying, from the backend's options chains: ranked from the most
// put-heavy to the most call-heavy by volume, with a bar per ratio and a market summary.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

class EngineHandle;

struct PcrRow {
    QString symbol;
    double pcrVolume = 0.0;
    double pcrOi = 0.0;
    double putVolume = 0.0;
    double callVolume = 0.0;
};

inline constexpr const char* kPutCallRatioPath = "/api/panels/put-call-ratio";

class PutCallRatioWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 60000;
    static constexpr int kTimeoutMs = 9000;

    explicit PutCallRatioWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<PcrRow>& rows() const { return rows_; }
    const QString& summaryLine() const { return summaryLine_; }
    const QString& status() const { return frame_.status; }
    const QString& errorText() const { return frame_.errorText; }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;

    std::vector<PcrRow> rows_;
    QString summaryLine_;
};

} // namespace veltrane
