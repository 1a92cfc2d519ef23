/*
 * Each reading comes from the replacement function if one is held, and otherwise from the system.
 */
#include "charts/ChartClocks.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <chrono>

namespace veltrane {

qint64 ChartClocks::wallMs() const
{
    return wall_ ? wall_() : QDateTime::currentMSecsSinceEpoch();
}

qint64 ChartClocks::steadyMs() const
{
    if (steady_)
        return steady_();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double ChartClocks::paintTookMs(const QElapsedTimer& took) const
{
    // Dividing nanoseconds as a double keeps the fraction: 1,250,000 ns is 1.25 ms.
    return paintCost_ ? paintCost_() : double(took.nsecsElapsed()) / 1e6;
}

} // namespace veltrane
