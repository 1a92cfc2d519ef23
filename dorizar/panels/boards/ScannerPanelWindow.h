// One list of the penny-scanner document in a dock of its own, bound to a list key (the
// preset id) and its title; a picked row's ticker goes out through symbolActivated.
#pragma once

#include "panels/boards/PennyScannerWindow.h"
#include "panels/framework/PerfPanel.h"

#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class ScannerPanelWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 280;
    static constexpr int kMinimumHeight = 200;
    static constexpr int kRefreshMs = 30000;

    ScannerPanelWindow(EngineHandle* engine, const QString& presetId, const QString& title, QWidget* parent = nullptr);
    ~ScannerPanelWindow() override;

    EngineHandle* engine() const { return engine_; }
    // The document's list key this instance shows.
    const QString& presetId() const { return presetId_; }
    const QString& title() const { return title_; }
    const QString& status() const { return status_; }
    const std::vector<PennyRow>& rows() const { return rows_; }
    const std::vector<PennyHit>& hits() const { return hits_; }
    QTimer* refreshTimer() const { return refreshTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    EngineHandle* engine_;
    QString presetId_;
    QString title_;
    QString status_;
    std::vector<PennyRow> rows_;
    std::vector<PennyHit> hits_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
};

} // namespace veltrane
