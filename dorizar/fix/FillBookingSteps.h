#pragma once

// The points a broker fill's booking passes, in the order the stores must take it: the
// journal commits the fill, the live fill book is saved with its key, then the session's
// inbound mark may move past the report. Each is passed where the booking really gets
// there, on whatever thread or completion that is, so a process killed at one of them
// leaves exactly the stores before it written. The restart tests' fill driver watches them
// to aim its kills; nobody else does.

#include <cstdint>
#include <functional>

namespace veltrane {

enum class FillBookingStep : uint8_t {
    JournalCommitted = 0, // the fill (or the journal's refusal of a key it holds) is on disk
    LiveBookSaved = 1,    // the live fill book holds the fill and its key on disk
    InboundMarkDue = 2,   // the shell is done with the report; the session's mark moves next
};

// One observer for the process; an empty function removes it. It is called on the thread
// that reaches the step.
void setFillBookingObserver(std::function<void(FillBookingStep)> observer);
void passFillBookingStep(FillBookingStep step);

} // namespace veltrane
