// What the statistics panels' tests share: the application and bar builders.
#pragma once

#include <veltrane/bars.h>

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace veltrane::testing_support {

inline QApplication* statisticsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_statistics_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

inline int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 2024-01-02 00:00 UTC; bars follow one a day.
inline constexpr int64_t kFirstBarTime = 1'704'153'600;

// Daily bars whose close is given per index; high and low 1 % around the close, open the
// previous close, volume 1000.
inline std::vector<EngineBar> barsFromCloses(const std::vector<double>& closes)
{
    std::vector<EngineBar> bars;
    bars.reserve(closes.size());
    for (size_t i = 0; i < closes.size(); ++i) {
        const double close = closes[i];
        const double open = i == 0 ? close : closes[i - 1];
        bars.push_back({kFirstBarTime + static_cast<int64_t>(i) * 86400, open, std::max(open, close) * 1.01,
                        std::min(open, close) * 0.99, close, 1000.0, 0.0, 0.0});
    }
    return bars;
}

// close(i) = start + step * i.
inline std::vector<EngineBar> trendingBars(int count, double start, double step)
{
    std::vector<double> closes;
    for (int i = 0; i < count; ++i)
        closes.push_back(start + step * i);
    return barsFromCloses(closes);
}

} // namespace veltrane::testing_support
