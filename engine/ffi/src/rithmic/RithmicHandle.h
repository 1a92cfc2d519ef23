// The engine's handle on one Rithmic connection: for each of its four plants
// the sender on the driver's command queue and the driver's status cell,
// either of which may be absent.
#pragma once

#include "veltrane/orders.h"

#include "Guard.h"
#include "rithmic/CommandQueue.h"
#include "rithmic/OrderPlantCommand.h"
#include "rithmic/PlantCommands.h"
#include "rithmic/PlantStatusCell.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrane::ffi::rithmic {

// Fixed numbers, shared with the desktop.
enum class Plant : int32_t { Ticker = 1, Order = 2, History = 3, Pnl = 4 };

// Stored as the last error when a command finds the plant's queue absent.
std::string_view plantAbsentText(Plant plant);

template <class Command>
struct PlantSlot {
    std::shared_ptr<CommandQueue<Command>> sender;  // absent: not configured (order plant: shut down)
    std::shared_ptr<const PlantStatusCell> status;  // absent: the plant publishes no state
};

// The queueing rule of every command: 4 with the plant's text without a
// sender, 100 with `droppedText` when the driver has exited (the command is
// dropped), otherwise the command is on the queue.
template <class Command>
void queueOnPlant(const PlantSlot<Command>& slot, Plant plant, Command command, std::string_view droppedText) {
    if (!slot.sender) fail(kNotInitialized, std::string(plantAbsentText(plant)));
    if (slot.sender->offer(std::move(command))) fail(kInternalError, std::string(droppedText));
}

using OrderPlantQueue = CommandQueue<OrderPlantCommand>;
using TickerPlantQueue = CommandQueue<TickerPlantCommand>;
using HistoryPlantQueue = CommandQueue<HistoryPlantCommand>;
using PnlPlantQueue = CommandQueue<PnlPlantCommand>;

}  // namespace veltrane::ffi::rithmic

// Global so that the C interface's opaque `RithmicHandle` names this type.
// Owned by whoever made it; the exports only read it.
struct RithmicHandle {
    veltrane::ffi::rithmic::PlantSlot<veltrane::ffi::rithmic::TickerPlantCommand> ticker;
    veltrane::ffi::rithmic::PlantSlot<veltrane::ffi::rithmic::OrderPlantCommand> order;
    veltrane::ffi::rithmic::PlantSlot<veltrane::ffi::rithmic::HistoryPlantCommand> history;
    veltrane::ffi::rithmic::PlantSlot<veltrane::ffi::rithmic::PnlPlantCommand> pnl;

    // Releasing the order plant's sender shuts the handle down: every order
    // command is refused from then on.
    void shutDown() { order.sender.reset(); }

    // Null for a number outside 1 to 4 or a plant without a cell.
    const veltrane::ffi::rithmic::PlantStatusCell* statusCell(int32_t plant) const;

    void queueOrderCommand(veltrane::ffi::rithmic::OrderPlantCommand command, std::string_view droppedText) {
        queueOnPlant(order, veltrane::ffi::rithmic::Plant::Order, std::move(command), droppedText);
    }
};
