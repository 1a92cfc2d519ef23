// Perpetual funding of twelve majors from OKX's public API: the 8-hour rate, its APR, the
// market's bias over all rows and the countdown to the next funding. Paints itself every
// second (the countdowns tick) and refetches every minute.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class QTimer;

namespace veltrane {

class ByodFetcher;
class EngineHandle;

struct FundingRow {
    QString symbol;
    double rate8h = 0.0;
    double apr = 0.0;
    double binanceRate = 0.0;
    bool hasBinance = false;
    double bybitRate = 0.0;
    bool hasBybit = false;
    double okxRate = 0.0;
    bool hasOkx = false;
    double last = 0.0;
    qint64 nextFundingMs = 0;
};

// BTC, ETH, SOL, XRP, DOGE, BNB, ADA, AVAX, LINK, LTC, DOT, TRX.
const QStringList& fundingMajors();

// "%02lld:%02lld:%02lld" of a duration in ms; hours are not wrapped at 24.
QString formatFundingCountdown(qint64 ms);

class CryptoFundingWindow : public QWidget {
    Q_OBJECT
public:
    explicit CryptoFundingWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~CryptoFundingWindow() override;

    ByodFetcher* fetcher = nullptr;
    QTimer* secondTimer = nullptr;
    QTimer* flashTimer = nullptr;
    QList<FundingRow> rows;
    QMap<QString, QPair<double, qint64>> fundingByInst;
    QHash<QString, double> lastByInst;
    QHash<QString, double> prevRate;
    QHash<QString, qint64> flashUntil;
    QHash<QString, int> flashDir;
    int expectedReplies = 0;
    int repliesDone = 0;
    QString bias;
    double avgApr = 0.0;
    int secondsSinceRefresh = 0;

public slots:
    void refresh();
    void onFetched(const QString& tag, const QByteArray& body);
    void onFailed(const QString& tag, const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildRows();
    void onSecond();
    void onFlashFrame();

    EngineHandle* engine_ = nullptr; // kept for the shell's construction; not read
};

} // namespace veltrane
