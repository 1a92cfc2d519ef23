#include "rithmic/RithmicHandle.h"

#include "Guard.h"

#include <string>
#include <utility>

void RithmicHandle::queueOrderCommand(veltrane::ffi::rithmic::OrderPlantCommand command,
                                      std::string_view droppedText) {
    namespace ffi = veltrane::ffi;
    if (!orderPlant) ffi::fail(ffi::kNotInitialized, "Rithmic handle is shut down");
    if (!orderPlant->offer(std::move(command))) ffi::fail(ffi::kInternalError, std::string(droppedText));
}
