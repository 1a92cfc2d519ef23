// The FDA's latest drug actions and product recalls, polled hourly whether shown or not,
// counted and listed with their kind styling. Companies show as filed; nothing is clickable.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QColor>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct FdaEventRow {
    QString kind;
    QString label;
    QString date;
    QString company;
    QString detail;
};

struct FdaKindStyle {
    QColor color;
    bool bold = false;
};
FdaKindStyle fdaKindStyle(const QString& kind);

class FdaCatalystWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 3600000;
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 320;

    explicit FdaCatalystWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~FdaCatalystWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<FdaEventRow>& rows() const { return rows_; }
    int drugActionCount() const { return drugActions_; }
    int recallCount() const { return recalls_; }
    const QString& statusText() const { return statusText_; }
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
    std::vector<FdaEventRow> rows_;
    int drugActions_ = 0;
    int recalls_ = 0;
    QString statusText_;
};

} // namespace veltrane
