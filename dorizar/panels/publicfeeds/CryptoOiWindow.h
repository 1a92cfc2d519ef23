// Open interest of OKX's USDT perpetuals, largest first, with last price, 24-hour change
// and the total in US dollars; refetched every minute.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class QTimer;

namespace veltrane {

class ByodFetcher;
class EngineHandle;

struct OiEntry {
    QString instId;
    double oiUsd = 0.0;
    double oiCcy = 0.0;
};

struct OiRow {
    QString symbol;
    double oiUsd = 0.0;
    double oiCcy = 0.0;
    double last = 0.0;
    double change24h = 0.0; // percent
};

class CryptoOiWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit CryptoOiWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~CryptoOiWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;

    ByodFetcher* fetcher = nullptr;
    QTimer* refreshTimer = nullptr;
    QList<OiEntry> oiEntries;
    QHash<QString, QPair<double, double>> tickerByInst; // last, 24-hour open
    bool oiReceived = false;
    QList<OiRow> rows;
    double totalOiUsd = 0.0;

public slots:
    void refresh();
    void onFetched(const QString& tag, const QByteArray& body);
    void onFailed(const QString& tag, const QString& reason);

private:
    void rebuildRows();

    EngineHandle* engine_ = nullptr; // kept for the shell's construction; not read
};

} // namespace veltrane
