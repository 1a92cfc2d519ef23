// Session statistics: high, low, range, VWAP and initial balance of the last six sessions of
// the active symbol, newest first, cut from the engine's bars at the symbol's daily roll.
// The current session is highlighted and a row flashes when its high moves.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

struct EngineBar;
class QTimer;

namespace veltrane {

class EngineHandle;
class SymbolBus;

struct SessionLevels {
    QString label;
    double hod = 0.0;
    double lod = 0.0;
    double range = 0.0;
    double vwap = 0.0;
    double ibHigh = 0.0;
    double ibLow = 0.0;
    bool isToday = false;
};

class SessionStatsWindow : public QWidget {
    Q_OBJECT
public:
    // A run of consecutive bars of one session day. Kept inside the window: the replay
    // area's SessionSpan is another thing.
    struct SessionSpan {
        int64_t day = 0;
        int first = 0;
        int last = 0;
    };

    // Runs of consecutive bars of one session day, short runs (under half the median)
    // dropped except the last; a day that recurs after another gives a run of its own.
    static std::vector<SessionSpan> sessionSpans(const std::vector<EngineBar>& bars, int rollHour);
    // At most six rows, the last kept run first. `nowSec` decides which row is "Today".
    static std::vector<SessionLevels> sessionLevels(const std::vector<EngineBar>& bars, int rollHour, int64_t nowSec);

    static constexpr int kMaxRows = 6;
    static constexpr int kBucketCount = 2000;
    static constexpr int64_t kFlashMs = 120;
    static constexpr int64_t kLoadingMs = 12000;

    SessionStatsWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }
    const QString& symbol() const { return symbol_; }
    const std::vector<SessionLevels>& rows() const { return rows_; }
    int64_t flashDeadline(const QString& key) const { return flashDeadlines_.value(key, 0); }
    int flashDirection(const QString& key) const { return flashDirections_.value(key, 0); }
    bool isFlashTimerActive() const;
    // Wall clock in ms since the epoch; tests pin it.
    void setClock(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

    void recompute();

public slots:
    void onSymbolChanged(const QString& symbol);
    void onTick();
    void onFlashTick();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void noteLevels(int64_t now);

    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    QString symbol_;
    uint64_t seriesId_ = 0;
    std::vector<SessionLevels> rows_;
    int rollHour_ = 0;
    int64_t lastBarTimeMs_ = 0;
    int64_t emptySinceMs_ = 0;
    QHash<QString, double> values_;
    QHash<QString, int64_t> flashDeadlines_;
    QHash<QString, int> flashDirections_;
    QTimer* tickTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    std::function<int64_t()> nowMs_;
};

} // namespace veltrane
