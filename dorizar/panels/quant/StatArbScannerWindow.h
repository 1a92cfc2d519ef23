// The "Stat-Arb" panel: fourteen fixed symbol pairs ranked by the z-score of their 100-day
// price spread, with its mean-reversion half-life, the legs' return correlation and a signal.
// A click on a pair asks for its spread chart.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
struct AlignedBars;

struct StatArbRow {
    QString symA;
    QString symB;
    double lastSpread = 0;
    double mean = 0;
    double sd = 0;
    double z = 0;
    double halfLife = 0;
    double corr = 0;
    std::vector<double> spread;
};

struct StatArbPair {
    const char* a;
    const char* b;
};

inline constexpr std::array<StatArbPair, 14> statArbPairs{{{"ES", "NQ"},
                                                           {"ES", "YM"},
                                                           {"ES", "RTY"},
                                                           {"NQ", "YM"},
                                                           {"CL", "RB"},
                                                           {"CL", "BZ"},
                                                           {"GC", "SI"},
                                                           {"ZN", "ZB"},
                                                           {"BTC", "ETH"},
                                                           {"BTC", "SOL"},
                                                           {"ETH", "SOL"},
                                                           {"EUR", "GBP"},
                                                           {"USD", "JPY"},
                                                           {"AUD", "NZD"}}};

// The statistics of one pair from its window of aligned closes (A first).
StatArbRow statArbRowFor(const QString& symA, const QString& symB, const std::vector<double>& a,
                         const std::vector<double>& b);
QString statArbSignalText(double z);

class StatArbScannerWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatArbScannerWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~StatArbScannerWindow() override;

    void rescan();
    // Every leg of the basket, for the bar feed to fill.
    static QStringList barSymbols();

    const std::vector<StatArbRow>& scannedRows() const { return rows; }
    int hiddenPairCount() const { return hiddenPairs; }
    bool isFlashing() const;

signals:
    void pairSelected(const QString& symA, const QString& symB);

public slots:
    void onTick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void noteChanges(const StatArbRow& row, int64_t now);

    EngineHandle* engine = nullptr;
    QTimer* tickTimer = nullptr;
    QTimer* flashTimer = nullptr;
    std::vector<StatArbRow> rows;
    int hiddenPairs = 0;
    int64_t lastScanMs = 0;
    QHash<QString, double> lastAbsZ;
    QHash<QString, int64_t> flashUntil;
    QHash<QString, int> flashDir;
    int listTop = 0;
    int rowHeight = 0;
};

// The footer once `hidden` pairs share too few bars.
QString statArbHiddenCaption(int hidden);

} // namespace veltrane
