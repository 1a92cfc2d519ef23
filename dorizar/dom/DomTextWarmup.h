// Where the ladder's text warm-up stands: the row height whose fonts were last laid out
// and drawn off the paint, the one under way and its next step (-1 when none runs).
#pragma once

namespace veltrane {

struct DomTextWarmup {
    float warmedRowH = 0;
    float rowH = 0;
    int step = -1;
};

} // namespace veltrane
