// One stored document: nothing, or a copy of the last text set.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::core {

class DocumentSlot {
public:
    // Copies `text` in and releases the previous copy, both under the lock.
    void replace(std::string_view text);
    // Back to holding nothing.
    void clear();
    std::optional<std::string> read() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
};

}  // namespace veltrane::core
