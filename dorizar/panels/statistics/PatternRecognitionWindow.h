// Swing pivots of a symbol's last 250 bars, labelled HH/HL/LH/LL against the previous pivot
// of their side, the swing structure they add up to, and double tops and bottoms. A plain
// widget that paints itself and drives its own timers.
#pragma once

#include <veltrane/bars.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QTimer;

namespace veltrane {

class EngineHandle;
class SymbolBus;

enum SwingKind : int { SwingHH = 0, SwingHL = 1, SwingLH = 2, SwingLL = 3 };
// "HH", "HL", "LH", "LL"; "?" for any other value.
QString swingLabel(int kind);

struct SwingPoint {
    int bar = 0;
    double price = 0;
    bool isHigh = false;
    int kind = SwingHH;
};

struct DoublePattern {
    int firstBar = 0;
    int secondBar = 0;
    double firstPrice = 0;
    double secondPrice = 0;
    bool isTop = false;
};

// Pivots of `pivotLength` bars each side, labelled, in bar order (a high before a low).
std::vector<SwingPoint> findSwings(const std::vector<EngineBar>& bars, int pivotLength);
// Same-side pivots within `window` bars and `proximityPercent` of each other, by secondBar.
std::vector<DoublePattern> findDoublePatterns(const std::vector<SwingPoint>& swings, int window,
                                              double proximityPercent);

class PatternRecognitionWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBarCount = 250;
    static constexpr int kRefreshMs = 1000;
    static constexpr int kBeatsPerAnalysis = 5;
    static constexpr int kFlashMs = 33;
    static constexpr int kFlashLengthMs = 120;
    static inline const QString kDefaultSymbol = QStringLiteral("AAPL");

    explicit PatternRecognitionWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    bool hasData() const { return !closes_.empty(); }
    const std::vector<double>& closes() const { return closes_; }
    const std::vector<SwingPoint>& swings() const { return swings_; }
    const std::vector<DoublePattern>& patterns() const { return patterns_; }
    const QHash<int, std::int64_t>& flashes() const { return flashes_; }
    bool flashing() const;
    bool staleBars() const { return stale_; }
    // "UPTREND", "DOWNTREND" or "RANGING" over all swings.
    QString structure() const;
    // The clock the flashes and the header's age read (ms since the epoch).
    void setClock(std::function<std::int64_t()> now) { now_ = std::move(now); }

signals:
    // The symbol field took a symbol other than the one before, for the bar feed to watch.
    void symbolEdited(const QString& symbol);

public slots:
    void onParamsChanged();
    void analyseSwings();
    // The refresh timer's beat: while shown, every fifth beat analyses, the others repaint.
    void onRefreshBeat();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onBusSymbol(const QString& symbol);
    void onFlashBeat();
    int drawTable(QPainter& painter, int top) const;
    void drawChart(QPainter& painter, const QRect& area) const;

    EngineHandle* engine_ = nullptr;
    QLineEdit* symbolField_ = nullptr;
    QSpinBox* pivotBox_ = nullptr;
    QDoubleSpinBox* proximityBox_ = nullptr;
    QSpinBox* windowBox_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    QString symbol_ = kDefaultSymbol;
    int pivotLength_ = 5;
    double proximityPercent_ = 1.0;
    int window_ = 30;
    std::vector<double> closes_;
    std::vector<SwingPoint> swings_;
    std::vector<DoublePattern> patterns_;
    std::int64_t analysedAt_ = 0;
    QSet<int> previousBars_;
    QHash<int, std::int64_t> flashes_;
    int beats_ = 0;
    bool stale_ = false;
    std::function<std::int64_t()> now_;
};

} // namespace veltrane
