// The engine's handle on one Rithmic connection. Only the order plant's
// command queue exists so far; the drivers that consume it come later.
#pragma once

#include "veltrane/orders.h"

#include "rithmic/CommandQueue.h"
#include "rithmic/OrderPlantCommand.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace veltrane::ffi::rithmic {
using OrderPlantQueue = CommandQueue<OrderPlantCommand>;
}  // namespace veltrane::ffi::rithmic

// Global so that the C interface's opaque `RithmicHandle` names this type.
struct RithmicHandle {
    // Absent when the order plant was never set up or the handle was shut down.
    std::shared_ptr<veltrane::ffi::rithmic::OrderPlantQueue> orderPlant;

    // Queues a command on the order plant or throws: 4 "Rithmic handle is shut
    // down" without a queue, 100 with `droppedText` when the driver has exited.
    void queueOrderCommand(veltrane::ffi::rithmic::OrderPlantCommand command, std::string_view droppedText);
};
