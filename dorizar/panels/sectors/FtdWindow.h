// The period's largest settlement fails: fail quantity with a bar against the largest pile,
// their dollar value, how long they persisted (five days or more marked) and the fail-pile
// profile down the list. A clicked row hands its symbol to the dock's link group.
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

class FtdWindow : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString symbol;
        QString name;
        QString lastDate;
        double fails = 0.0;
        double dollarFails = 0.0;
        int days = 0;
    };
    using RowHit = SymbolRowHit;

    // "202403 a" -> "Mar '24 H1"; anything else unchanged.
    static QString formatPeriod(const QString& period);

    explicit FtdWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    const std::vector<Row>& rows() const { return rows_; }
    const std::vector<RowHit>& rowHits() const { return hits_; }
    const QString& period() const { return period_; }
    std::int64_t asOfMs() const { return asOfMs_; }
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
    QString period_;
    std::int64_t asOfMs_ = 0;
    RowsFeedStatus status_;
    ChangeFlashes<QString> flashes_;
};

} // namespace veltrane
