#include "studies/TrendArchitectKernels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane::studies {

namespace {

constexpr size_t kKernelAtrLength = 14;
constexpr size_t kKernelMaxIntervalPairs = 300;
constexpr double kKernelQuarticPivotFloor = 1e-10;
constexpr double kKernelHurstFlatDeviation = 1e-10;
constexpr double kKernelAtrFloor = 0.0001;

} // namespace

double trueRange(const Bar* bars, size_t k)
{
    const Bar& bar = bars[k];
    const double range = bar.high - bar.low;
    if (k == 0)
        return range;
    const double previousClose = bars[k - 1].close;
    return std::max({range, std::abs(bar.high - previousClose), std::abs(bar.low - previousClose)});
}

double trendAtr14(const Bar* bars, size_t k, double& running)
{
    const double tr = trueRange(bars, k);
    if (k + 1 < kKernelAtrLength) {
        running = (double(k) * running + tr) / double(k + 1);
    } else if (k + 1 == kKernelAtrLength) {
        double sum = 0;
        for (size_t i = 0; i < kKernelAtrLength; ++i)
            sum += trueRange(bars, i);
        running = sum / double(kKernelAtrLength);
    } else {
        running = (double(kKernelAtrLength - 1) * running + tr) / double(kKernelAtrLength);
    }
    return running > 0 ? running : kKernelAtrFloor;
}

double meanTrueRange(const Bar* bars, size_t k, int64_t n)
{
    if (n <= 0)
        return 0;
    const size_t count = std::min(size_t(n), k + 1);
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += trueRange(bars, k - i);
    return sum / double(count);
}

int64_t medianBarInterval(const Bar* bars, size_t count)
{
    if (bars == nullptr || count < 3)
        return 0;
    std::array<int64_t, kKernelMaxIntervalPairs> steps{};
    size_t found = 0;
    const size_t pairs = std::min(count - 1, kKernelMaxIntervalPairs);
    for (size_t i = count - pairs; i < count; ++i) {
        const int64_t step = bars[i].time - bars[i - 1].time;
        if (step > 0)
            steps[found++] = step;
    }
    if (found == 0)
        return 0;
    const auto middle = steps.begin() + std::ptrdiff_t(found / 2);
    std::nth_element(steps.begin(), middle, steps.begin() + std::ptrdiff_t(found));
    return std::max<int64_t>(*middle, 1);
}

double gaussianAverage(const double* newestFirst, size_t m, double offset, double sigma)
{
    if (m < 1)
        return 0;
    const double centre = offset * double(m - 1);
    const double spread = double(m) / sigma;
    double weighted = 0;
    double weights = 0;
    for (size_t j = 0; j < m; ++j) {
        const double position = double(m - 1 - j);
        const double z = (position - centre) / spread;
        const double w = std::exp(-0.5 * z * z);
        weighted += w * newestFirst[j];
        weights += w;
    }
    return weights > 0 ? weighted / weights : newestFirst[0];
}

namespace {

constexpr int kQuarticTerms = 5;
using QuarticPowerSums = std::array<double, 2 * kQuarticTerms - 1>;

// Sums of x^0..x^8 over x = i / (m - 1): they depend on m alone, and the study asks for a
// handful of lengths over and over, so each thread keeps the last few.
const QuarticPowerSums& quarticPowerSums(size_t m)
{
    struct Slot {
        size_t m = 0;
        QuarticPowerSums sums{};
    };
    thread_local std::array<Slot, 8> cachedSums{};
    thread_local size_t nextSlot = 0;
    for (const Slot& slot : cachedSums) {
        if (slot.m == m)
            return slot.sums;
    }
    Slot& slot = cachedSums[nextSlot];
    nextSlot = (nextSlot + 1) % cachedSums.size();
    slot.m = m;
    slot.sums.fill(0);
    const double last = double(m - 1);
    for (size_t i = 0; i < m; ++i) {
        const double x = double(i) / last;
        double p = 1;
        for (double& sum : slot.sums) {
            sum += p;
            p *= x;
        }
    }
    return slot.sums;
}

} // namespace

bool quarticFitLast(const double* newestFirst, size_t m, double& fitted)
{
    constexpr int kTerms = kQuarticTerms;
    if (m <= 4)
        return false;
    // The moments x^0..x^4 times y, oldest at x = 0, newest at 1.
    const QuarticPowerSums& powers = quarticPowerSums(m);
    std::array<double, kTerms> moments{};
    const double step = 1.0 / double(m - 1);
    for (size_t i = 0; i < m; ++i) {
        const double x = double(i) * step;
        const double y = newestFirst[m - 1 - i];
        const double x2 = x * x;
        moments[0] += y;
        moments[1] += x * y;
        moments[2] += x2 * y;
        moments[3] += x2 * x * y;
        moments[4] += x2 * x2 * y;
    }
    std::array<std::array<double, kTerms + 1>, kTerms> a{};
    for (int r = 0; r < kTerms; ++r) {
        for (int c = 0; c < kTerms; ++c)
            a[size_t(r)][size_t(c)] = powers[size_t(r + c)];
        a[size_t(r)][kTerms] = moments[size_t(r)];
    }
    for (int col = 0; col < kTerms - 1; ++col) {
        int pivot = col;
        for (int r = col + 1; r < kTerms; ++r) {
            if (std::abs(a[size_t(r)][size_t(col)]) > std::abs(a[size_t(pivot)][size_t(col)]))
                pivot = r;
        }
        std::swap(a[size_t(col)], a[size_t(pivot)]);
        const double head = a[size_t(col)][size_t(col)];
        if (std::abs(head) <= kKernelQuarticPivotFloor)
            continue;
        for (int r = col + 1; r < kTerms; ++r) {
            const double factor = a[size_t(r)][size_t(col)] / head;
            for (int c = col; c <= kTerms; ++c)
                a[size_t(r)][size_t(c)] -= factor * a[size_t(col)][size_t(c)];
        }
    }
    std::array<double, kTerms> coefficients{};
    for (int r = kTerms - 1; r >= 0; --r) {
        const double diagonal = a[size_t(r)][size_t(r)];
        if (std::abs(diagonal) <= kKernelQuarticPivotFloor)
            continue;
        double rest = a[size_t(r)][kTerms];
        for (int c = r + 1; c < kTerms; ++c)
            rest -= a[size_t(r)][size_t(c)] * coefficients[size_t(c)];
        coefficients[size_t(r)] = rest / diagonal;
    }
    fitted = coefficients[0] + coefficients[1] + coefficients[2] + coefficients[3] + coefficients[4];
    return true;
}

double hurstExponent(const double* values, size_t n)
{
    if (n < 4)
        return 0.5;
    double mean = 0;
    for (size_t i = 0; i < n; ++i)
        mean += values[i];
    mean /= double(n);
    double running = 0;
    double highest = -1e18;
    double lowest = 1e18;
    double squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const double deviation = values[i] - mean;
        running += deviation;
        highest = std::max(highest, running);
        lowest = std::min(lowest, running);
        squares += deviation * deviation;
    }
    const double s = std::sqrt(squares / double(n));
    if (!(s > kKernelHurstFlatDeviation) || !((highest - lowest) / s > 0))
        return 0.5;
    const double h = std::log((highest - lowest) / s) / std::log(double(n));
    return std::clamp(h, 0.0, 1.0);
}

double recencyWeightedMean(const int32_t* grades, size_t n)
{
    if (n == 0)
        return 0;
    double weighted = 0;
    double weights = 0;
    for (size_t i = 0; i < n; ++i) {
        const double share = double(i + 1) / double(n);
        const double w = share * share;
        weighted += w * grades[i];
        weights += w;
    }
    return weights > 0 ? weighted / weights : 0;
}

int32_t lengthInFives(double length)
{
    const long long fives = std::llround(length / 5.0);
    const long long rounded = 5 * fives;
    return rounded < 6 ? 5 : int32_t(rounded);
}

} // namespace veltrane::studies
