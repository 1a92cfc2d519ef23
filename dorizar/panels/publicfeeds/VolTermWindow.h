// The S&P 500 volatility-index term structure from Cboe's public history files: VIX9D,
// VIX, VIX3M, VIX6M and VIX1Y as a curve labelled contango, backwardation or flat, with
// VVIX, SKEW and DSPX tiles; refetched every five minutes, drawn in with an entry motion.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class ByodFetcher;
class EngineHandle;

inline constexpr char kCboeHostKey[] = "byod/cboe_host";
inline constexpr char kCboeDefaultHost[] = "https://cdn.cboe.com";

struct IndexReading {
    double value = 0.0;
    QString date;
    bool ok = false;
};

struct CurvePoint {
    QString label;
    double value = 0.0;
};

// The newest row whose last field is a positive number; the header line is never read.
IndexReading parseIndexHistoryCsv(const QByteArray& body);
QString indexHistoryPath(const QString& symbol);
// Red for "backwardation", blue for "contango", muted otherwise.
QColor curveStateColor(const QString& state);
// 64-bit FNV-1a over round(value × 10) + 4096 of each point.
quint64 volCurveHash(const std::vector<CurvePoint>& curve);

class VolTermWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit VolTermWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~VolTermWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;
    void setAnimT(double t);
    int curvePointCount() const { return int(curve.size()); }

    ByodFetcher* fetcher = nullptr;
    QTimer* refreshTimer = nullptr;
    QHash<QString, IndexReading> readings;
    int pending = 0;
    QString firstError;
    std::vector<CurvePoint> curve;
    double extraValues[3] = {0.0, 0.0, 0.0};
    bool extraOk[3] = {false, false, false};
    QString asOfDate;
    QString stateWord;
    double animT = 1.0;
    qint64 animStartMs = 0;
    double animDurationMs = 1400.0;
    quint64 curveHash = 0;
    QTimer* animTimer = nullptr;

public slots:
    void refresh();
    void onFetched(const QString& tag, const QByteArray& body);
    void onFailed(const QString& tag, const QString& reason);

private:
    void recordReading(const QString& tag, double value, const QString& date, bool ok);
    void rebuildCurve();
    void onAnimTick();

    EngineHandle* engine_ = nullptr; // kept for the shell's construction; not read
};

} // namespace veltrane
