// Everything one Study Wind Tunnel run needs, copied or shared when it starts, so the run
// never touches the window that started it.
#pragma once

#include "studies/FiringCondition.h"
#include "studies/StudyEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane::studies {

struct WindTunnelJob {
    std::vector<StudySpec> specs{};
    uint64_t studyId = 0;
    int32_t line = 0;
    int32_t secondLine = -1;
    double tickSize = 0.25;
    int32_t rollHour = 0;
    int32_t barSeconds = 60;
    FiringCondition condition{};
    bool isLong = true;
    std::shared_ptr<const std::vector<Bar>> bars{};
    bool studyOnRealBars = true;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int32_t>> progressDone = std::make_shared<std::atomic<int32_t>>(0);
    std::shared_ptr<std::atomic<int32_t>> progressTotal = std::make_shared<std::atomic<int32_t>>(0);
};

} // namespace veltrane::studies
