// Ten US-dollar stablecoins against their 1.00 peg from CoinGecko's public markets API,
// once a minute: deviation and 24-hour range in basis points, and a verdict over the set.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QColor>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class ByodFetcher;
class EngineHandle;

inline constexpr char kCoinGeckoHostKey[] = "byod/coingecko_host";
inline constexpr char kCoinGeckoDefaultHost[] = "https://api.coingecko.com";

struct PegRow {
    QString symbol;
    QString name;
    double price = 0.0;
    double deviationBps = 0.0;
    double rangeBps = 0.0;
    double change24hPct = 0.0;
    double marketCapB = 0.0;
};

// Red from 50 bps off the peg, amber from 10, blue below.
QColor pegDeviationColor(double deviationBps);
// "CRISIS" from 200 bps, "DE-PEGGED" from 50, "DRIFTING" from 15, else "PEGGED".
QString pegStateWord(double maxAbsDeviationBps);

class StablecoinPegWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit StablecoinPegWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~StablecoinPegWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;

    ByodFetcher* fetcher = nullptr;
    QTimer* refreshTimer = nullptr;
    std::vector<PegRow> rows;
    QString stateWord;
    double maxAbsDeviationBps = 0.0;
    double totalMarketCapB = 0.0;

public slots:
    void refresh();
    void onFetched(const QString& tag, const QByteArray& body);
    void onFailed(const QString& tag, const QString& reason);

private:
    EngineHandle* engine_ = nullptr; // kept for the shell's construction; not read
};

} // namespace veltrane
