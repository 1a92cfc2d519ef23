// The live level-touch detector as the shell's print consumers reach it. Until
// the levels store and the touch classifier are built it keeps the prints it
// was fed, so the feeding can be checked.
#pragma once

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

    const std::vector<Tick>& recentTicks() const { return ticks_; }
    int64_t tickCount() const { return tickCount_; }
    // Forgets what was fed (tests share the one instance).
    void clearRecorded()
    {
        ticks_.clear();
        tickCount_ = 0;
    }

    LevelTouchEngine(const LevelTouchEngine&) = delete;
    LevelTouchEngine& operator=(const LevelTouchEngine&) = delete;

private:
    LevelTouchEngine() { ticks_.reserve(kKeptTicks); }

    std::vector<Tick> ticks_;
    int64_t tickCount_ = 0;
};

} // namespace veltrane
