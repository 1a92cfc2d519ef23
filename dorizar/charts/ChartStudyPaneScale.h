// The value scale of one study pane: the range its values are drawn over by the pane rules
// and the mapping from a value to y inside the pane. The span it divides by is never below
// 1e-9, so a flat or collapsed range still maps every value to a finite y.
#pragma once

#include <cstdint>

namespace veltrane {

namespace studies {
struct StudyOutput;
} // namespace studies

class ChartStudyPaneScale {
public:
    // The fixed range, else the padded range of the values of bars first..first+count-1
    // ([-1, 1] when there are none), symmetric about 0 with a negative histogram or from 0
    // with a histogram; mapped onto the pane from `top`, `height` pixels tall.
    static ChartStudyPaneScale of(const studies::StudyOutput& output, int64_t first, int64_t count, float top,
                                  float height);

    double low() const { return low_; }
    double high() const { return high_; }
    bool contains(double value) const { return low_ <= value && value <= high_; }
    // high at the pane's top, low at its bottom.
    double yOf(double value) const;

private:
    ChartStudyPaneScale(double low, double high, float top, float height);

    double low_ = -1;
    double high_ = 1;
    double span_ = 2;
    float top_ = 0;
    float height_ = 0;
};

} // namespace veltrane
