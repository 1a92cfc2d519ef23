// What the ladder last read of its book and feed: the reference price the rows centre on,
// the best bid and ask, whether any book came, and the shell's word on the market feed
// shown over a missing book (3: no feed, until told).
#pragma once

namespace veltrane {

struct DomBookQuote {
    double reference = 0;
    double bid = 0;
    double ask = 0;
    bool hasBook = false;
    int feedState = 3;
};

} // namespace veltrane
