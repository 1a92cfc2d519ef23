// Put/call ratios by underlying, from the backend's options chains: ranked from the most
// put-heavy to the most call-heavy by volume, with a bar per ratio and a market summary.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QByteArray>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct PcrRow {
    QString symbol;
    double pcrVolume = 0.0;
    double pcrOi = 0.0;
    double putVolume = 0.0;
    double callVolume = 0.0;
};

inline constexpr const char* kPutCallRatioPath = "/api/panels/put-call-ratio";

class PutCallRatioWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 60000;
    static constexpr int kTimeoutMs = 9000;

    explicit PutCallRatioWindow(EngineHandle* engine, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const std::vector<PcrRow>& rows() const { return rows_; }
    const QString& summaryLine() const { return summaryLine_; }
    const QString& status() const { return status_; }
    const QString& errorText() const { return errorText_; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::vector<PcrRow> rows_;
    QString summaryLine_;
    QString status_;
    qint64 lastOkMs_ = 0;
    QString errorText_;
};

} // namespace veltrane
