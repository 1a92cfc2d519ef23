// The feed half of a filings tape: one path fetched at once and every ten minutes
// whether shown or not, read by one reader, kept as the tape's state. The activist stakes
// panel and the catalog's filings tapes differ only in their path, reader and texts.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/ownership/FilingsTape.h"

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class FilingsTapePanel : public PerfPanel {
    Q_OBJECT
public:
    PanelDataState dataState() const override { return panelDataStateOf(tape_.lastOkMs > 0, tape_.hasData, !tape_.lastError.isEmpty()); }
    FilingsTapePanel(EngineHandle* engine, const QString& path, FilingsReader reader, QWidget* parent);

    EngineHandle* engine() const { return engine_; }
    QTimer* refreshTimer() const { return timer_; }
    const QString& path() const { return path_; }
    const FilingsTapeState& tape() const { return tape_; }
    const QList<FilingRow>& rows() const { return tape_.rows; }
    int newCount() const { return tape_.newCount; }
    const QString& status() const { return tape_.status; }
    const QString& lastError() const { return tape_.lastError; }
    qint64 lastOkMs() const { return tape_.lastOkMs; }
    bool hasData() const { return tape_.hasData; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

private:
    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* timer_ = nullptr;
    QString path_;
    FilingsReader reader_;
    FilingsTapeState tape_;
};

} // namespace veltrane
