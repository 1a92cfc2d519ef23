// The live level-touch detector as the shell's print consumers reach it. Until
// the touch classifier is built it keeps the prints it was fed and the levels it
// was handed, so the feeding can be checked.
#pragma once

#include "journal/LevelObject.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrane {

class LevelTouchEngine {
public:
    struct Tick {
        QString symbol;
        double price = 0.0;
    };

    // Prints kept for inspection; the older half goes when the list is full.
    static constexpr std::size_t kKeptTicks = 4096;

    // The process-wide detector, made on first use (GUI thread only).
    static LevelTouchEngine& instance()
    {
        static LevelTouchEngine engine;
        return engine;
    }

    void onTick(const QString& symbol, double price)
    {
        if (ticks_.size() == kKeptTicks)
            ticks_.erase(ticks_.begin(), ticks_.begin() + kKeptTicks / 2);
        ticks_.push_back(Tick{symbol, price});
        ++tickCount_;
    }

    // Replaces the armed levels of a symbol. Until touches are classified the last list
    // handed over is kept, with a count of the hand-overs.
    void setLevels(const QString& symbol, const QList<LevelObject>& levels)
    {
        levelsSymbol_ = symbol;
        levels_ = levels;
        ++setLevelsCalls_;
    }
    const QString& levelsSymbol() const { return levelsSymbol_; }
    const QList<LevelObject>& levels() const { return levels_; }
    int setLevelsCalls() const { return setLevelsCalls_; }

    const std::vector<Tick>& recentTicks() const { return ticks_; }
    int64_t tickCount() const { return tickCount_; }
    // Forgets what was fed (tests share the one instance).
    void clearRecorded()
    {
        ticks_.clear();
        tickCount_ = 0;
        levelsSymbol_.clear();
        levels_.clear();
        setLevelsCalls_ = 0;
    }

    LevelTouchEngine(const LevelTouchEngine&) = delete;
    LevelTouchEngine& operator=(const LevelTouchEngine&) = delete;

private:
    LevelTouchEngine() { ticks_.reserve(kKeptTicks); }

    std::vector<Tick> ticks_;
    int64_t tickCount_ = 0;
    QString levelsSymbol_;
    QList<LevelObject> levels_;
    int setLevelsCalls_ = 0;
};

} // namespace veltrane
