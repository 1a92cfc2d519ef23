#pragma once

namespace veltrane {

// What the terminal says when a forecast request lays out the preparation board instead.
inline constexpr char kForecastBoardReply[] =
    "I don't call the move — I've laid out the pre-market board for %1, linked to it. Read the structure yourself.";

} // namespace veltrane
