#pragma once

// Tests only: a RithmicHandle whose plants are in-memory queues and status
// cells the test writes itself, standing in for the plant drivers.

#include "rithmic/RithmicHandle.h"

#include <memory>
#include <optional>
#include <vector>

namespace veltrane::ffi::rithmic::testing {

class RithmicTestHandle {
public:
    struct Plants {
        bool ticker = true;
        bool order = true;
        bool history = true;
        bool pnl = true;
        bool statusCells = true;
    };

    RithmicTestHandle() : RithmicTestHandle(Plants{}) {}
    explicit RithmicTestHandle(Plants plants) {
        handle_.ticker = makeSlot<TickerPlantCommand>(plants.ticker, plants.statusCells, tickerStatus_);
        handle_.order = makeSlot<OrderPlantCommand>(plants.order, plants.statusCells, orderStatus_);
        handle_.history = makeSlot<HistoryPlantCommand>(plants.history, plants.statusCells, historyStatus_);
        handle_.pnl = makeSlot<PnlPlantCommand>(plants.pnl, plants.statusCells, pnlStatus_);
        // The queues outlive a shut-down handle so a test can see nothing arrived.
        orders_ = handle_.order.sender;
    }

    RithmicHandle* get() { return &handle_; }
    RithmicHandle& handle() { return handle_; }

    // What the plant's driver would publish; null when the plant has no cell.
    PlantStatusCell* status(Plant plant) {
        switch (plant) {
        case Plant::Ticker: return tickerStatus_.get();
        case Plant::Order: return orderStatus_.get();
        case Plant::History: return historyStatus_.get();
        case Plant::Pnl: return pnlStatus_.get();
        }
        return nullptr;
    }

    // The order plant's driver exits: its queue closes.
    void endOrderDriver() {
        if (orders_) orders_->close();
    }

    std::vector<OrderPlantCommand> drainOrders() {
        std::vector<OrderPlantCommand> commands;
        if (!orders_) return commands;
        while (auto command = orders_->take()) commands.push_back(std::move(*command));
        return commands;
    }

private:
    template <class Command>
    static PlantSlot<Command> makeSlot(bool configured, bool withCell, std::shared_ptr<PlantStatusCell>& cell) {
        PlantSlot<Command> slot;
        if (configured) slot.sender = std::make_shared<CommandQueue<Command>>();
        if (withCell) {
            cell = std::make_shared<PlantStatusCell>(PlantConnectionState::Disconnected);
            slot.status = cell;
        }
        return slot;
    }

    std::shared_ptr<PlantStatusCell> tickerStatus_;
    std::shared_ptr<PlantStatusCell> orderStatus_;
    std::shared_ptr<PlantStatusCell> historyStatus_;
    std::shared_ptr<PlantStatusCell> pnlStatus_;
    std::shared_ptr<OrderPlantQueue> orders_;
    RithmicHandle handle_;
};

}  // namespace veltrane::ffi::rithmic::testing
