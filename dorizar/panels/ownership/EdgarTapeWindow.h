// One filings tape of the panel catalog: the document at its path shown in the filings
// tape layout, with the hero label, sub line and legend the document brings. Refreshes
// every ten minutes whether shown or not.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/ownership/FilingsTape.h"

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class EdgarTapeWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 290;

    EdgarTapeWindow(EngineHandle* engine, const QString& path, const QString& title, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    QTimer* refreshTimer() const { return timer_; }
    const QString& path() const { return path_; }
    const QString& title() const { return title_; }
    // The names the catalog's series panels share.
    const QString& endpoint() const { return path_; }
    const QString& bigTitle() const { return title_; }
    const QList<FilingRow>& rows() const { return tape_.rows; }
    int newCount() const { return tape_.newCount; }
    const QString& heroLabel() const { return tape_.heroLabel; }
    const QString& sub() const { return tape_.sub; }
    const QString& footer() const { return tape_.footer; }
    const QString& status() const { return tape_.status; }
    const QString& lastError() const { return tape_.lastError; }
    qint64 lastOkMs() const { return tape_.lastOkMs; }
    bool hasData() const { return tape_.hasData; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* timer_ = nullptr;
    QString path_;
    QString title_;
    FilingsTapeState tape_;
};

} // namespace veltrane
