// One tape of the largest awards of public spending, polled hourly whether shown or not: a
// headline figure with its label, a subtitle and the largest recent awards. One class serves
// every award panel of the catalogue, each with its own path and title.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/news/DenseTape.h"

#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct AwardRow {
    QString recipient;
    QString agency;
    QString amountText;
};

class AwardTapeWindow : public PerfPanel {
    Q_OBJECT
public:
    PanelDataState dataState() const override { return state_.dataState(); }
    static constexpr int kRefetchIntervalMs = 3600000;
    static constexpr int kMinimumWidth = 380;
    static constexpr int kMinimumHeight = 290;

    AwardTapeWindow(EngineHandle* engine, const QString& endpoint, const QString& bigTitle, QWidget* parent = nullptr);
    ~AwardTapeWindow() override;

    EngineHandle* engine() const { return engine_; }
    const QString& endpoint() const { return endpoint_; }
    const QString& bigTitle() const { return bigTitle_; }
    const std::vector<AwardRow>& rows() const { return rows_; }
    const QString& heroText() const { return heroText_; }
    const QString& heroLabel() const { return heroLabel_; }
    const QString& subtitle() const { return subtitle_; }
    const QString& footerCaption() const { return footer_; }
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
    QString endpoint_;
    QString bigTitle_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refetchTimer_ = nullptr;
    std::vector<AwardRow> rows_;
    QString heroText_;
    QString heroLabel_;
    QString subtitle_;
    QString footer_;
    DenseTapeState state_;
};

} // namespace veltrane
