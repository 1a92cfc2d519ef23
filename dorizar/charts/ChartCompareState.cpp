/*
 * Holds the compare symbol and its table of closes, and turns them into closes, spreads and a pane
 * scale. A table comes in by takeBody, noteSubmitted and install, in that order; the token is
 * nonzero in between and holds off a second build.
 */
#include "charts/ChartCompareState.h"

#include "charts/ChartBuildJob.h"
#include "charts/CompareSeriesData.h"

#include <algorithm>
#include <limits>

namespace veltrane {

namespace {

constexpr double kSpreadPadShare = 0.1;
constexpr double kSpreadMinSpan = 1e-9;

} // namespace

bool ChartCompareState::hasData() const
{
    return data_ && !data_->closes.isEmpty();
}

bool ChartCompareState::setSymbol(const QString& symbol, const QString& chartSymbol)
{
    // Naming the chart's own symbol turns comparing off: on a chart of "ABC", " abc " becomes an
    // empty symbol.
    QString next = symbol.trimmed().toUpper();
    if (next == chartSymbol.toUpper())
        next.clear();
    if (next == symbol_)
        return false;
    symbol_ = next;
    clear();
    return true;
}

void ChartCompareState::clear()
{
    data_.reset();
    bytes_.clear();
    pendingBytes_.clear();
    ++generation_;
    token_ = 0;
}

bool ChartCompareState::setSpread(bool on)
{
    if (on == spread_)
        return false;
    ++generation_;
    spread_ = on;
    return true;
}

bool ChartCompareState::takeBody(const QByteArray& body)
{
    // bytes_ changes only when a table is installed or cleared, so a body whose build failed can
    // be taken again.
    if (!canBuild() || body.isEmpty() || body == bytes_)
        return false;
    pendingBytes_ = body;
    return true;
}

void ChartCompareState::noteSubmitted(qulonglong token)
{
    token_ = token;
    ++buildsSubmitted_;
}

bool ChartCompareState::install(std::shared_ptr<const CompareSeriesData> data)
{
    // Frees the way for the next build even if this one gave nothing; a table already installed
    // then stays.
    token_ = 0;
    const bool installs = isActive() && data && !data->closes.isEmpty();
    if (installs) {
        data_ = std::move(data);
        bytes_ = pendingBytes_;
        ++generation_;
    }
    pendingBytes_.clear();
    return installs;
}

double ChartCompareState::closeAt(double rawBarTime) const
{
    return data_ ? data_->closes.value(barTimeMs(rawBarTime), 0.0) : 0.0;
}

double ChartCompareState::spreadAt(double ownClose, double rawBarTime) const
{
    const double c = closeAt(rawBarTime);
    return ownClose > 0 && c > 0 ? ownClose - c : std::numeric_limits<double>::quiet_NaN();
}

ChartSpreadScale ChartCompareState::spreadScale(double low, double high)
{
    // A flat spread of 5 becomes 4 to 6, and with the padding of 0.2 runs from 3.8 to 6.2.
    if (low == high) {
        low -= 1;
        high += 1;
    }
    const double pad = kSpreadPadShare * (high - low);
    ChartSpreadScale scale;
    scale.top = high + pad;
    scale.bottom = low - pad;
    scale.span = std::max(scale.top - scale.bottom, kSpreadMinSpan);
    return scale;
}

} // namespace veltrane
