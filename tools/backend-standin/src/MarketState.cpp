#include "MarketState.h"

#include <QLatin1String>

namespace veltrane::standin {

bool walkEndsAtLevel(const char* walkKey)
{
    static const char* const kHeld[] = {
        "liquidity/vix",          kPolicyWalk, "/api/panels/eur-usd", "/api/panels/eur-gbp",
        "/api/panels/eur-jpy",    "/api/panels/eur-chf",        "/api/panels/eur-aud", "/api/panels/eur-cad",
        "/api/panels/eur-cny",    "/api/panels/eur-sek",        "/api/panels/eur-nok", "/api/panels/eur-mxn",
        "/api/panels/eur-zar",    "/api/panels/eur-try",        "/api/panels/wti-spot",
    };
    for (const char* held : kHeld) {
        if (QLatin1String(held) == QLatin1String(walkKey))
            return true;
    }
    return false;
}

}  // namespace veltrane::standin
