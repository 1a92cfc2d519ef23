// The daily consolidated short-sale volume file: each stock's short share of volume on a heat
// scale from the answer's lowest to its highest, with volumes and the exempt share. Rows
// whose short share moved flash; a clicked row hands its symbol to the dock's link group.
#pragma once

#include "panels/sectors/ChangeFlashes.h"
#include "panels/sectors/RowsFeedStatus.h"
#include "panels/sectors/SymbolRowHits.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class ShortVolumeWindow : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString symbol;
        double shortPct = 0.0;
        double exemptPct = 0.0;
        double shortVolume = 0.0;
        double totalVolume = 0.0;
    };
    using RowHit = SymbolRowHit;

    // "yyyymmdd" as "yyyy-mm-dd", empty as "-", anything else unchanged.
    static QString formatFileDate(const QString& date);

    explicit ShortVolumeWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<RowHit>& rowHits() const { return hits_; }
    const QString& fileDate() const { return fileDate_; }
    const QString& statusText() const { return status_.text; }
    std::int64_t flashEndMs(const QString& symbol) const { return flashes_.endMs(symbol); }
    int flashDirection(const QString& symbol) const { return flashes_.direction(symbol); }
    QTimer* refreshTimer() const { return refreshTimer_; }

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onFlashTick();

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    std::vector<Row> rows_;
    std::vector<RowHit> hits_;
    QString fileDate_;
    RowsFeedStatus status_;
    ChangeFlashes<QString> flashes_;
};

} // namespace veltrane
