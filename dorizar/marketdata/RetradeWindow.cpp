#include "marketdata/RetradeWindow.h"

namespace veltrane {

RetradeWindow retradeWindowFor(int64_t openMs, int64_t closeMs)
{
    if (openMs <= 0 || closeMs <= 0 || closeMs < openMs)
        return {};
    RetradeWindow window;
    window.valid = true;
    window.fromMs = openMs - kRetradeLeadInMs;
    window.toMs = closeMs + kRetradeFollowMs;
    // Compared as a held time so an extreme close cannot overflow the sum.
    if (closeMs - openMs > kRetradeMaxSpanMs - kRetradeLeadInMs - kRetradeFollowMs) {
        window.toMs = openMs + kRetradeMaxSpanMs - kRetradeLeadInMs;
        window.exitBeyondWindow = window.toMs < closeMs;
    }
    return window;
}

} // namespace veltrane
